#pragma once

#include <string>
#include <string_view>

class PathName;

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

// Makes sure a destination directory exists, creating missing ones from the top down
// after telling the user (who may abandon). 0 when it exists or was created; 1 when it
// exists as something else, the user abandoned, or creating failed (reported).
// A created directory takes the spelling of the text the user typed for the path; where
// that is all upper case, the spelling of the source directory at the same place (a copy
// into a tree that lacks it); else its upper-case DOS name.
int MMakeDestDirI(PathName* path, std::string_view typed = {}, PathName* source = nullptr);
