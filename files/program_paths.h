#pragma once

#include <string>
#include <string_view>

// The archiver programs ship with QIM: in the build tree beside the program under
// tools/bin, installed under <prefix>/libexec/qim.

// The archivers' directory for a program in the host directory `program_dir`: the first
// of <dir>/tools/bin and <dir>/../libexec/qim that exists, or empty.
std::string ArchiverDirectoryFor(std::string_view program_dir);

// Puts the running program's archivers' directory at the front of PATH, so that they are
// found before any program of the same name. 0, ENOENT when there is none, or an errno.
int PutArchiversOnPathI();
