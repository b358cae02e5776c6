#pragma once

#include <cstddef>
#include <string>
#include <vector>

class PathName;

// Extracts the named members (entry names, not directories) of a directory inside an
// archive straight into a destination directory, without their archive directories, in
// as few archiver runs as the archive type allows: one run with a list file, or as many
// members per command line as fit. `copied` counts the members of the runs that
// succeeded. 0, or non-zero when a run failed or the list file could not be written.
// A command line carries at most `argument_bytes` of member names (each with one
// separator), but always one member.
inline constexpr size_t kMemberArgumentBytes = 32 * 1024;
int ExtractMembersI(PathName* source, const std::vector<std::string>& names, PathName* destination,
                    int& copied, size_t argument_bytes = kMemberArgumentBytes);

// Copies what the mask selects in a directory inside an archive into a destination
// directory through ExtractMembersI: a directory comes out with all it holds, to any
// depth, spelled as in the archive. `copied` counts the entries selected. 0, or non-zero
// when a run failed.
int CopyArchiveEntriesI(PathName* source, PathName* destination, const char* mask, int& copied);
