#include "app/command_line.h"

#include <cstring>
#include <ostream>

#include "platform/dos_path.h"

namespace {
constexpr char kEndOfOptions[] = "--";
constexpr char kNoMouse[] = "--no-mouse";
}  // namespace

CommandLineAction ReadCommandLine(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], kEndOfOptions) == 0) break;
    if (std::strcmp(argv[i], "--help") == 0) return CommandLineAction::kHelp;
    if (std::strcmp(argv[i], "--version") == 0) return CommandLineAction::kVersion;
  }
  return CommandLineAction::kRun;
}

bool MouseWanted(int argc, char** argv, const char* qim_mouse) {
  if (qim_mouse != nullptr && std::strcmp(qim_mouse, "0") == 0) return false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], kEndOfOptions) == 0) break;
    if (std::strcmp(argv[i], kNoMouse) == 0) return false;
  }
  return true;
}

std::vector<std::string> PathArguments(int argc, char** argv) {
  std::vector<std::string> paths;
  bool options_ended = false;
  for (int i = 1; i < argc; ++i) {
    if (!options_ended && std::strcmp(argv[i], kEndOfOptions) == 0) {
      options_ended = true;
      continue;
    }
    if (!options_ended && std::strcmp(argv[i], kNoMouse) == 0) continue;
    paths.push_back(PathArgumentText(argv[i]));
  }
  return paths;
}

std::string PathArgumentText(std::string_view argument) {
  std::string text;
  text.reserve(argument.size());
  for (char c : argument) {
    if (c == '/' && !text.empty() && text.back() == '/') continue;
    text += c;
  }
  // "/" alone is the root; "rel1/" the directory rel1.
  if (text.size() > 1 && text.back() == '/') text.pop_back();
  return DosTextFromHostArgument(text);
}

void PrintUsage(std::ostream& out) {
  out << "Usage: qim [PATH...]\n"
         "Shows the directory trees at the PATHs side by side in one merged list:\n"
         "each name once, each version of it on a line, and which trees hold it.\n"
         "A PATH is a directory or a place inside an archive (.zip, .arj, .lzh, .zoo,\n"
         ".arc, .tar and .tar.gz/.bz2/.xz/.zst, .7z, .rar, .cab, .iso, or a single\n"
         ".gz, .bz2 or .xz file), as a host path (~/a, /srv/b, rel1/) or a DOS path\n"
         "(C:\\SRC, D:X); a trailing / names the directory itself. None means the\n"
         "current directory. A name's type comes from its last dot (app-1.2.3.zip is\n"
         "a .zip archive) or a known two-part extension (.tar.gz).\n"
         "Press F1 inside QIM for the manual.\n"
         "\n"
         "  --help      show this text and exit\n"
         "  --version   show the version and exit\n"
         "  --no-mouse  leave the mouse to the terminal (its own text selection);\n"
         "              without it the wheel scrolls, a click moves the cursor, a\n"
         "              double click is Enter, a click outside a popup is Esc\n"
         "  --          end of options: every argument after it is a PATH\n"
         "\n"
         "Environment: QIM_DRIVES (drive letters, e.g. D=/srv/data;E=/media/usb),\n"
         "QIM_CHDIR_FILE (where Exit to directory writes its directory), COMSPEC or\n"
         "SHELL (the shell of Alt-O), TMPDIR (temporary files), QIM_MOUSE=0 (as\n"
         "--no-mouse).\n";
}

void PrintVersion(std::ostream& out) {
  out << "qim " << QIM_VERSION << "\n";
}
