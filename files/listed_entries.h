#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "files/file_ops.h"
#include "listing/file_entry.h"

class DosDirectory;
class FileDir;
class PathName;
struct DosTreeEntry;

// Making sure an operation acts on the entry the user saw. A listing remembers, for every
// version and path, which host entry it was read from; before an operation acts, it finds
// each name again and goes on only while the name leads to that same entry. A DOS name
// can come to mean another entry without anything visible: when a colliding host name
// comes or goes, the aliases (README~1, README~2) move to other entries. Names a listing
// does not show in a directory, and places inside archives, are not checked.

// What the listing shows under a name in a directory: true with the identity of the entry
// read there and its size.
bool FindListedEntry(FileDir* shown, PathName* directory, std::string_view name,
                     EntryIdentity& identity, std::int64_t& size);

// The entries a mask selected in an open directory (`found`) against the listing: 0 when
// each that the listing shows is still the entry shown, and every name shown there that
// the mask selects was found; otherwise 1 with the first name that is not, in `changed`.
int CompareListedI(FileDir* shown, PathName* directory, const std::vector<DosTreeEntry>& found,
                   std::string_view mask, std::string& changed);

// One name of an open directory against the listing: 0 when the listing does not show it
// there, when it still leads to the entry shown, or when it is gone and `gone_counts` is
// false; otherwise 1 with the name in `changed`.
int CompareListedNameI(FileDir* shown, PathName* directory, const DosDirectory& dir,
                       std::string_view name, bool gone_counts, std::string& changed);

// Unless kQuiet, tells the user that the entry changed on disk and nothing was done; then
// forgets the listings of the directory, so that they are read again. kEntryChanged.
int ReportEntryChangedI(PathName* directory, std::string_view name, Notices notices);

// A copy of the entries a mask selects from one open directory into another: the entries
// to copy, and the destination entries of their names, against the listing. 0, or
// kEntryChanged after the report.
int CheckListedCopyI(FileDir* shown, PathName* source, const DosDirectory& source_dir,
                     PathName* destination, const DosDirectory& destination_dir,
                     std::string_view mask, Notices notices);

// The same checks for callers without an open directory, reporting a change: 0, or
// kEntryChanged. The entries a mask selects in a directory; one named entry.
int MCheckListedEntriesI(FileDir* shown, PathName* directory, std::string_view mask);
int MCheckListedEntryI(FileDir* shown, PathName* directory, std::string_view name);

// True when host names of a directory share DOS names, so that a change there can give
// other entries other DOS names. False inside archives.
bool MNamesCollideI(PathName* directory);
