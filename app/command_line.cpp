#include "app/command_line.h"

#include <cstring>
#include <ostream>

CommandLineAction ReadCommandLine(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0) return CommandLineAction::kHelp;
    if (std::strcmp(argv[i], "--version") == 0) return CommandLineAction::kVersion;
  }
  return CommandLineAction::kRun;
}

void PrintUsage(std::ostream& out) {
  out << "Usage: qim [PATH...]\n"
         "Shows the directory trees at the PATHs side by side in one merged list:\n"
         "each name once, each version of it on a line, and which trees hold it.\n"
         "A PATH is a directory or a place inside a .zip, .arj, .lzh, .zoo or .arc\n"
         "archive, as a host path (~/a, /srv/b) or a DOS path (C:\\SRC, D:X); none\n"
         "means the current directory. Press F1 inside QIM for the manual.\n"
         "\n"
         "  --help     show this text and exit\n"
         "  --version  show the version and exit\n"
         "\n"
         "Environment: QIM_DRIVES (drive letters, e.g. D=/srv/data;E=/media/usb),\n"
         "QIM_CHDIR_FILE (where Exit to directory writes its directory), COMSPEC or\n"
         "SHELL (the shell of Alt-O), TMPDIR (temporary files).\n"
         "TERM must name a terminal that can move its cursor; otherwise QIM says\n"
         "why in one line and exits with status 3.\n";
}

void PrintVersion(std::ostream& out) {
  out << "qim " << QIM_VERSION << "\n";
}
