#pragma once

#include <string>
#include <string_view>

// The archiver programs and the user manual ship with QIM: in the build tree beside
// the program (tools/bin, QIM.DOC), installed under <prefix>/libexec/qim and
// <prefix>/share/qim.

// The archivers' directory for a program in the host directory `program_dir`: the first
// of <dir>/tools/bin and <dir>/../libexec/qim that exists, or empty.
std::string ArchiverDirectoryFor(std::string_view program_dir);

// Puts the running program's archivers' directory at the front of PATH, so that they are
// found before any program of the same name. 0, ENOENT when there is none, or an errno.
int PutArchiversOnPathI();

// The user manual QIM.DOC for a program in the host directory `program_dir`: the first
// of <dir>/QIM.DOC, <dir>/../share/qim/QIM.DOC and <data_dir>/QIM.DOC that is a file, or
// empty. So an installed program finds its manual wherever its prefix was moved.
std::string ManualPathFor(std::string_view program_dir, std::string_view data_dir);

// The running program's manual, with the data directory it was built for.
std::string ManualPath();
