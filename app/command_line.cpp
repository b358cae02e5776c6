#include "app/command_line.h"

#include <cstring>
#include <ostream>

#include "listing/exclusions.h"
#include "platform/dos_names.h"
#include "platform/dos_path.h"

namespace {
constexpr char kEndOfOptions[] = "--";
constexpr char kDifferences[] = "--differences";
constexpr char kNoMouse[] = "--no-mouse";
constexpr char kCompare[] = "--compare";
constexpr char kContent[] = "--content";
constexpr char kIgnoreHourShift[] = "--ignore-hour-shift";
constexpr char kTimeTolerance[] = "--time-tolerance=";

// True when the option comes before the first `--`.
bool HasFlag(int argc, char** argv, const char* flag) {
  for (int i = 1; i < argc && std::strcmp(argv[i], kEndOfOptions) != 0; ++i) {
    if (std::strcmp(argv[i], flag) == 0) return true;
  }
  return false;
}

bool IsExcludeOption(const char* argument) {
  return std::strncmp(argument, kExcludeOption, sizeof kExcludeOption - 1) == 0;
}

bool IsToleranceOption(const char* argument) {
  return std::strncmp(argument, kTimeTolerance, sizeof kTimeTolerance - 1) == 0;
}

// A pattern as the DOS view spells names.
std::string DosPattern(std::string_view pattern) {
  return UpperName(pattern);
}
}  // namespace

CommandLineAction ReadCommandLine(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], kEndOfOptions) == 0) break;
    if (std::strcmp(argv[i], "--help") == 0) return CommandLineAction::kHelp;
    if (std::strcmp(argv[i], "--version") == 0) return CommandLineAction::kVersion;
  }
  for (int i = 1; i < argc && std::strcmp(argv[i], kEndOfOptions) != 0; ++i) {
    if (std::strcmp(argv[i], "--report") == 0) return CommandLineAction::kReport;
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
    if (!options_ended &&
        (IsExcludeOption(argv[i]) || std::strcmp(argv[i], kDifferences) == 0 ||
         std::strcmp(argv[i], kNoMouse) == 0 || std::strcmp(argv[i], kCompare) == 0 ||
         std::strcmp(argv[i], kContent) == 0 || std::strcmp(argv[i], kIgnoreHourShift) == 0 ||
         IsToleranceOption(argv[i]))) {
      continue;
    }
    paths.push_back(PathArgumentText(argv[i]));
  }
  return paths;
}

std::vector<std::string> ExclusionArguments(int argc, char** argv, const char* environment) {
  std::vector<std::string> patterns;
  if (environment != nullptr) {
    for (const std::string& pattern : SplitExclusionText(environment)) {
      patterns.push_back(DosPattern(pattern));
    }
  }
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], kEndOfOptions) == 0) break;
    if (!IsExcludeOption(argv[i])) continue;
    std::string_view pattern = argv[i] + sizeof kExcludeOption - 1;
    if (!pattern.empty()) patterns.push_back(DosPattern(pattern));
  }
  return patterns;
}

bool DifferencesOnlyOption(int argc, char** argv) {
  return HasFlag(argc, argv, kDifferences);
}

bool CompareModeOption(int argc, char** argv) {
  return HasFlag(argc, argv, kCompare);
}

bool ReadSeconds(const char* text, std::int64_t& seconds) {
  if (*text == '\0') return false;
  seconds = 0;
  for (const char* p = text; *p != '\0'; ++p) {
    if (*p < '0' || *p > '9' || seconds > 2147483647LL / 10) return false;
    seconds = seconds * 10 + (*p - '0');
  }
  return true;
}

int VersionRuleArguments(int argc, char** argv, VersionRules& rules, std::string& error) {
  for (int i = 1; i < argc && std::strcmp(argv[i], kEndOfOptions) != 0; ++i) {
    if (std::strcmp(argv[i], kContent) == 0) {
      rules.content = true;
    } else if (std::strcmp(argv[i], kIgnoreHourShift) == 0) {
      rules.ignore_hour_shift = true;
    } else if (IsToleranceOption(argv[i])) {
      const char* value = argv[i] + sizeof kTimeTolerance - 1;
      if (!ReadSeconds(value, rules.tolerance_seconds)) {
        error = std::string("invalid time tolerance: ") + value;
        return 2;
      }
    }
  }
  return 0;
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
  out << "Usage: qim [OPTION...] [PATH...]\n"
         "       qim --report [OPTION...] PATH...\n"
         "Shows the directory trees at the PATHs side by side in one merged list:\n"
         "each name once, each version of it on a line, and which trees hold it.\n"
         "A PATH is a directory or a place inside an archive (.zip, .arj, .lzh, .zoo,\n"
         ".arc, .tar and .tar.gz/.bz2/.xz/.zst, .7z, .rar, .cab, .iso, or a single\n"
         ".gz, .bz2 or .xz file), as a host path (~/a, /srv/b, rel1/) or a DOS path\n"
         "(C:\\SRC, D:X); a trailing / names the directory itself. None means the\n"
         "current directory. A name's type comes from its last dot (app-1.2.3.zip is\n"
         "a .zip archive) or a known two-part extension (.tar.gz). Delete, copy,\n"
         "rename and view act only on the entry a line was read from; one changed\n"
         "on disk since is left alone.\n"
         "The list follows what other programs change in the shown trees.\n"
         "Long work shows its progress; Esc stops a copy, a delete or a viewer search.\n"
         "Press F1 inside QIM for the manual.\n"
         "\n"
         "  --help     show this text and exit\n"
         "  --version  show the version and exit\n"
         "  --exclude=PATTERN\n"
         "             leave names that match PATTERN (a file mask such as *.o or\n"
         "             .git) out of every listing, total and copy; repeatable.\n"
         "             Alt-L shows and edits the list inside QIM\n"
         "  --no-mouse leave the mouse to the terminal (its own text selection);\n"
         "             without it the wheel scrolls, a click moves the cursor, a\n"
         "             double click is Enter, a click outside a popup is Esc\n"
         "  --differences\n"
         "             start with the entries that are the same in every PATH\n"
         "             hidden, in compare mode also the directories marked = (Alt-H\n"
         "             switches that; F6 and F5 go to the next and previous\n"
         "             difference; Alt-W shows by diff -u what changed in a file\n"
         "             between two of its copies)\n"
         "  --compare  start in compare mode: every directory (archive folders too)\n"
         "             gets a mark after its attributes for whether all below it\n"
         "             (under the file mask) is the same in the PATHs that hold it:\n"
         "             = same, # different (or a PATH lacks it), ? not known yet,\n"
         "             ! could not be read. The marks are worked out in the\n"
         "             background; Alt-T switches the mode\n"
         "  --content  start with content checks: versions of a file with equal sizes\n"
         "             and other times are compared by their bytes in the background,\n"
         "             and those of equal bytes share one line, ending in =; compare\n"
         "             mode's marks, Alt-H, F6 and F5 follow the same rule. Alt-B\n"
         "             switches the checks\n"
         "  --time-tolerance=SECONDS\n"
         "             times at most SECONDS apart count as the same version\n"
         "  --ignore-hour-shift\n"
         "             times a whole number of hours apart (1 to 24, within the\n"
         "             tolerance) count as the same version, as time zones and\n"
         "             daylight saving shift them\n"
         "  --         end of options: every argument after it is a PATH\n"
         "\n"
         "--report prints, without the screen, every name below the PATHs that is\n"
         "not the same in all the trees, one line each: its path below the PATHs\n"
         "(\"/\" between names; backslash, tab, line end, control characters and\n"
         "bytes that are not UTF-8 written as \\\\, \\t, \\n, \\r, \\xHH), then a\n"
         "tab and a field per PATH: \"-\" when that tree lacks the name, \"DIR\" for\n"
         "a directory, \"LINK\" for a link to one (never walked into), else\n"
         "\"vN SIZE YYYY-MM-DD HH:MM:SS ASHR\" (N numbers the versions from the\n"
         "newest; trees with one N hold the same version). Exit status 0 same,\n"
         "1 different, 2 error.\n"
         "  --mask=MASK           compare only the files MASK selects (\"*.C\")\n"
         "  --content             equal sizes with other times: compare the bytes\n"
         "  --time-tolerance=N    times at most N seconds apart are the same\n"
         "  --ignore-hour-shift   times whole hours apart (1 to 24) are the same\n"
         "  --exclude=PATTERN     leave matching names out, and all below them\n"
         "  --                    every argument after it is a PATH\n"
         "\n"
         "Environment: QIM_EXCLUDE (exclusion patterns before those of --exclude,\n"
         "separated by ;), QIM_DRIVES (drive letters, e.g. D=/srv/data;E=/media/usb),\n"
         "QIM_CHDIR_FILE (where Exit to directory writes its directory), COMSPEC or\n"
         "SHELL (the shell of Alt-O), TMPDIR (temporary files), QIM_MOUSE=0 (as\n"
         "--no-mouse).\n"
         "TERM must name a terminal that can move its cursor; otherwise QIM says\n"
         "why in one line and exits with status 3. Names, typed text and UTF-8\n"
         "files show in any script (letters in upper case in names); other bytes\n"
         "show as code page 437 glyphs.\n";
}

void PrintVersion(std::ostream& out) {
  out << "qim " << QIM_VERSION << "\n";
}
