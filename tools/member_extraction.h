#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "tools/archive_reader.h"
#include "tools/listing_format.h"

// Extraction into the working directory: a member asked for is written under the last
// component of its listed name, a directory's members below the directory's own name;
// paths are cleaned (ListedName) and no directory on them may be a link, so no member
// path can reach outside it.

// The form in which requested and listed names are compared: ASCII letters in
// upper case, '\' as '/', no blanks at either end, no '/' at the end.
std::string MemberKey(std::string_view name);

// The name as QIM's DOS view shows it: each '/'- or '\'-separated component as the
// DOS name of a host entry of that name (upper case, code page 437 where it can be),
// joined with '/'.
std::string DosMemberName(std::string_view name);

struct ExtractionResult {
  std::vector<std::string> extracted;  // file names written
  std::vector<std::string> errors;     // one message per failure
};

// Extracts the members named in `requested` (every file member when it is
// empty); names are matched by MemberKey against the listed names and their DOS
// names. A directory named (stored or only implied by its members) comes out whole:
// made under its own name (one there already is kept and filled), with every member
// below it at its place; a directory component that is not a directory (a link) stops
// what lies below it. A member's
// data is written to a private new file first and moved into place only when
// complete; an existing regular file of that name is replaced (never a link,
// a directory or a read-only file).
ExtractionResult ExtractMembers(ArchiverKind kind, const std::string& archive,
                                const std::vector<ArchiveMember>& members,
                                const std::vector<std::string>& requested);

// The names in a list file's text: one per line, CR LF or LF, blank lines skipped.
std::vector<std::string> ListFileNames(std::string_view text);
