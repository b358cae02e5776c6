#pragma once

#include <string>
#include <string_view>

#include "core/ref.h"
#include "files/file_ops.h"
#include "paths/path_name.h"
#include "platform/dos_tree.h"

// What copy and delete share: walking an open directory's entries by name.

// "X:\\DIR" + "\\" + name, without doubling a root's backslash.
std::string JoinDosText(std::string_view directory, std::string_view name);

// The path of an entry of a directory.
Ref<PathName> ChildPath(PathName* directory, std::string_view name);

// The outcome of deleting the entries of an open directory.
struct DeleteOutcome {
  int deleted = 0;        // entries deleted
  int kept = 0;           // names the exclusions leave out, kept inside deleted directories
  bool failed = false;    // stopped at a failure
  bool reported = false;  // that failure was reported to the user
};

// What a delete does with the names the listings leave out.
enum class ExcludedNames {
  kDelete,  // they go like any other
  kLeave,   // not selected: they stay
  kKeep,    // inside a deleted directory: they stay, counted as kept, with the directory
};

// Deletes the entries of an open directory that the mask selects, directories with
// everything in them, stopping at the first failure. `directory` is its path, for the
// messages and for the listings told of each change. Inside a deleted directory the
// names the listings leave out always stay, and so does the directory that holds them:
// the user never saw them.
void DeleteInV(DosDirectory& dir, PathName* directory, std::string_view mask, Notices notices,
               DeleteOutcome& outcome, ExcludedNames excluded = ExcludedNames::kDelete);

// Deletes one entry of an open directory, a directory with everything in it.
void DeleteEntryV(DosDirectory& dir, PathName* directory, const DosTreeEntry& entry,
                  Notices notices, DeleteOutcome& outcome);
