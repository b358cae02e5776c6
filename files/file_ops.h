#pragma once

#include <string_view>

class FileDir;
class Pane;
class PathName;

// Copying, deleting and renaming the entries of directories, and counting the entries a
// mask selects. The commands ask their questions first; these operations report their
// own failures and tell the directory listings what they changed. Directory trees are
// walked through directory handles and never through a symbolic link: a delete removes
// a link itself, a copy makes it again as a link.

// Whether a file operation tells the user what it is doing and what went wrong, or works
// without notices and messages.
enum class Notices { kShow, kQuiet };

// The result of an operation that did nothing because an entry it was to act on is not
// the one the listing shows under its name any more (gone, replaced, written to, or its
// DOS name now leads to another entry). The user was told (unless kQuiet) and the
// listings of the directory were forgotten, to be read again.
inline constexpr int kEntryChanged = 2;

// Copies one file. The copy is written under a temporary name beside the destination and
// takes the destination's name only when complete, with the source's permission bits
// and modification time; an existing destination is replaced then, unless it is
// read-only. 0, or -1 after a report.
int CopyFileI(std::string_view source, std::string_view destination);

// Copies the entries of a directory, or of a place inside an archive, that the mask
// selects into the destination directory; directories with everything in them, each
// replacing a destination directory of its name. 0 on success; non-zero after a failure,
// when the mask is missing or blank, when the source does not exist, or when nothing was
// copied with a mask other than "*.*". kQuiet: no notices or messages. With the listing
// shown, first the entries to copy and those they replace are checked against it:
// kEntryChanged when one is not what it shows.
int MCopyEntriesI(PathName* source, PathName* destination, const char* mask, Notices notices,
                  FileDir* listing = nullptr);

// Deletes the entries of a directory that the mask selects, directories with everything
// in them. Without a mask the path itself goes (its name is the mask, its parent the
// directory). 0 on success; non-zero when something could not be deleted, or when
// nothing matched a mask other than "*.*". With the listing shown, first the entries to
// delete are checked against it: kEntryChanged when one is not what it shows.
int MDeleteEntriesI(PathName* directory, const char* mask, Notices notices,
                    FileDir* listing = nullptr);

// Renames (or moves within a drive) the entry old_name of a directory to new_name, never
// replacing an existing entry. 0, or non-zero after a report. With the listing shown,
// kEntryChanged when old_name no longer leads to the entry it shows.
int MRenameEntryI(PathName* directory, const char* old_name, const char* new_name,
                  FileDir* listing = nullptr);

// The entries of a directory the mask selects, a directory counting 2 and anything else
// 1. An empty or missing mask counts the path itself.
int MCountMatchesI(PathName* directory, const char* mask);

// How the messages and notices of these operations are shown. The defaults use the
// confirmation and notice panes while the screen is up, and the diagnostic stream (for
// messages) otherwise. Null restores a default.
// A Continue message: 1 when the user abandoned it.
using FileOpsMessageFn = int (*)(const char* text);
void SetFileOpsMessage(FileOpsMessageFn show);
int ShowFileOpsMessageI(const char* text);
// Instead of the notice that stays up while a directory is copied or deleted: called
// with its text, then with null when it goes.
using FileOpsNoticeFn = void (*)(const char* text);
void SetFileOpsNotice(FileOpsNoticeFn show);

// Shows a progress notice for as long as it lives.
class FileOpsNotice {
 public:
  explicit FileOpsNotice(const char* text);
  ~FileOpsNotice();
  FileOpsNotice(const FileOpsNotice&) = delete;
  FileOpsNotice& operator=(const FileOpsNotice&) = delete;

 private:
  Pane* pane_ = nullptr;
  bool hooked_ = false;
};
