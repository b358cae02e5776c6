#pragma once

#include <string>
#include <string_view>

// The archiver programs ship with QIM: in the build tree beside the program under
// tools/bin, installed under <prefix>/libexec/qim. So does the user manual: QIM.DOC
// beside the program in the build tree, installed under <prefix>/share/qim.

// The archivers' directory for a program in the host directory `program_dir`: the first
// of <dir>/tools/bin and <dir>/../libexec/qim that exists, or empty.
std::string ArchiverDirectoryFor(std::string_view program_dir);

// Puts the running program's archivers' directory at the front of PATH, so that they are
// found before any program of the same name. 0, ENOENT when there is none, or an errno.
int PutArchiversOnPathI();

// The user manual's host path for a program in the host directory `program_dir`: the
// first of <dir>/QIM.DOC, <dir>/../share/qim/QIM.DOC and the configured data directory's
// QIM.DOC that exists; when none does, <dir>/QIM.DOC.
std::string HelpFileFor(std::string_view program_dir);
