#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/ref.h"
#include "paths/path_name.h"

// Path texts and default directories for running programs and copying. Texts are DOS
// path texts; results are absolute where they say so, normalised and in upper case.

// The directory and the name joined with one backslash, then normalised: "\.." takes the
// component before it along (never the drive), "\." goes; upper case.
std::string MJoinPathPChar(std::string_view directory, std::string_view name);

// The drive-qualified absolute form: the text's drive or the current one, its current
// directory in front unless the text starts with a backslash. A root is "X:\".
std::string MFullPathPChar(std::string_view path);

// The current directory of the drive of a path text (null or no drive: the current
// drive) as a full path.
std::string MCurrentDirPChar(const char* path);

// Makes a directory the current drive's current directory, selecting its drive. 0, or the
// errno after the report "setting default directory to" (the old drive stays current).
int MSetDefaultDirI(std::string_view directory);

// Makes sure a destination directory exists, creating the missing ones from the top down
// after telling the user once, naming the destination (the user may abandon). 0 when it
// exists or was created; 1 when it or a directory above it exists as something else, the
// user abandoned, or creating failed (reported; what was made goes again).
// A created directory takes the spelling of the text the user typed for the path; where
// that is all upper case, the spelling of the source directory at the same place (a copy
// into a tree that lacks it); else its upper-case DOS name.
// `created`, when given, receives the directories made, top first, so that a copy that
// fails can take them back with MRemoveCreatedDirsV.
int MMakeDestDirI(PathName* path, std::string_view typed = {}, PathName* source = nullptr,
                  std::vector<Ref<PathName>>* created = nullptr);

// Removes directories MMakeDestDirI made, the deepest first, as far as they are empty.
void MRemoveCreatedDirsV(const std::vector<Ref<PathName>>& created);
