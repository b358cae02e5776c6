/*
 * Reads the program's arguments: which kind of run they ask for, the path arguments, the exclusion
 * patterns, the on/off flags, the version rules, and the usage and version text. Every reader
 * starts at argv[1] and treats only the arguments before the first "--" as options. PathArguments
 * alone goes on past it and takes every later argument as a path. Options are checked against
 * kScreenOptions, where a name ending in '=' matches by prefix and carries its value in the same
 * argument. ReadCommandLine settles help, version, report and plan/sync first, and only then asks
 * CommandLineError whether an unknown option makes the run an error.
 */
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
constexpr char kNoTrash[] = "--no-trash";
constexpr char kCompare[] = "--compare";
constexpr char kContent[] = "--content";
constexpr char kNoCache[] = "--no-cache";
constexpr char kIgnoreHourShift[] = "--ignore-hour-shift";
constexpr char kModes[] = "--modes";
// The trailing '=' marks this as a valued option both in kScreenOptions and for IsToleranceOption.
constexpr char kTimeTolerance[] = "--time-tolerance=";

// True when the option comes before the first `--`.
bool HasFlag(int argc, char** argv, const char* flag) {
  // The loop stops at the first "--", so a flag written after it is a path and does not count.
  for (int i = 1; i < argc && std::strcmp(argv[i], kEndOfOptions) != 0; ++i) {
    if (std::strcmp(argv[i], flag) == 0) return true;
  }
  return false;
}

bool IsExcludeOption(const char* argument) {
  // sizeof counts the terminating NUL, hence the minus one: "--exclude=" has sizeof 11, and its 10
  // characters are compared as a prefix.
  return std::strncmp(argument, kExcludeOption, sizeof kExcludeOption - 1) == 0;
}

bool IsToleranceOption(const char* argument) {
  // The same prefix test for "--time-tolerance=": the 17 characters before the NUL must match, and
  // the digits that follow are the value.
  return std::strncmp(argument, kTimeTolerance, sizeof kTimeTolerance - 1) == 0;
}

// The options of a screen run. A name ending in '=' takes its value in the same
// argument; any other is the whole argument. A new option is one more row here.
constexpr const char* kScreenOptions[] = {
    "--help", "--version", "--report", kNoMouse,         kNoTrash,       kDifferences,   kCompare,
    kContent, kNoCache,    kModes,     kIgnoreHourShift, kExcludeOption, kTimeTolerance,
};

// The option of the table this argument is, or null.
const char* ScreenOption(const char* argument) {
  // A table name ending in '=' matches any argument that starts with it, so "--exclude=.git"
  // matches kExcludeOption. "--exclude" alone does not match, because the comparison reaches the
  // missing '='. Every other name needs an exact match, so "--modesx" is no option.
  for (const char* name : kScreenOptions) {
    const std::size_t length = std::strlen(name);
    const bool takes_value = name[length - 1] == '=';
    if (takes_value ? std::strncmp(argument, name, length) == 0
                    : std::strcmp(argument, name) == 0) {
      return name;
    }
  }
  return nullptr;
}

// A pattern as the DOS view spells names.
std::string DosPattern(std::string_view pattern) {
  // Patterns from the environment and from the command line go through this one spelling, so both
  // are matched in the same case.
  return UpperName(pattern);
}
}  // namespace

// The order of the scans sets precedence. --help or --version before "--" wins over --report, and
// --report wins over --plan or --sync in either form; "qim --report --help" gives kHelp. The 7
// compared characters are exactly "--plan=" and "--sync=". Only when none of these is present does
// CommandLineError choose between kError and kRun, and its message is dropped here.
CommandLineAction ReadCommandLine(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], kEndOfOptions) == 0) break;
    if (std::strcmp(argv[i], "--help") == 0) return CommandLineAction::kHelp;
    if (std::strcmp(argv[i], "--version") == 0) return CommandLineAction::kVersion;
  }
  for (int i = 1; i < argc && std::strcmp(argv[i], kEndOfOptions) != 0; ++i) {
    if (std::strcmp(argv[i], "--report") == 0) return CommandLineAction::kReport;
  }
  for (int i = 1; i < argc && std::strcmp(argv[i], kEndOfOptions) != 0; ++i) {
    if (std::strcmp(argv[i], "--plan") == 0 || std::strncmp(argv[i], "--plan=", 7) == 0 ||
        std::strcmp(argv[i], "--sync") == 0 || std::strncmp(argv[i], "--sync=", 7) == 0) {
      return CommandLineAction::kSync;
    }
  }
  std::string error;
  return CommandLineError(argc, argv, error) ? CommandLineAction::kError : CommandLineAction::kRun;
}

// Checks the arguments before "--" in order and stops at the first bad one. An argument not
// starting with "--" (a path, or "-x") and a table option both pass. For any other argument, the
// argument with '=' appended is looked up in the table to tell a valued option given without its
// value from an unknown one.
bool CommandLineError(int argc, char** argv, std::string& error) {
  for (int i = 1; i < argc && std::strcmp(argv[i], kEndOfOptions) != 0; ++i) {
    const char* argument = argv[i];
    if (std::strncmp(argument, "--", 2) != 0 || ScreenOption(argument) != nullptr) continue;
    // "--exclude .git": the value belongs in the same argument.
    const std::string with_value = std::string(argument) + "=";
    for (const char* name : kScreenOptions) {
      if (with_value == name) {
        error = std::string("option ") + argument + " takes its value after '=': " + name + "...";
        return true;
      }
    }
    error = std::string("unknown option: ") + argument;
    return true;
  }
  return false;
}

bool MouseWanted(int argc, char** argv, const char* qim_mouse) {
  // Only the exact value "0" turns the mouse off. An unset variable (null), an empty value or any
  // other text leaves the decision to --no-mouse.
  if (qim_mouse != nullptr && std::strcmp(qim_mouse, "0") == 0) return false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], kEndOfOptions) == 0) break;
    if (std::strcmp(argv[i], kNoMouse) == 0) return false;
  }
  return true;
}

// Before the first "--", table options are skipped and every other argument is a path. After it,
// every argument is a path, including a second "--". Each path goes through PathArgumentText, so
// the list holds DOS text in command-line order.
std::vector<std::string> PathArguments(int argc, char** argv) {
  std::vector<std::string> paths;
  bool options_ended = false;
  for (int i = 1; i < argc; ++i) {
    if (!options_ended && std::strcmp(argv[i], kEndOfOptions) == 0) {
      options_ended = true;
      continue;
    }
    if (!options_ended && ScreenOption(argv[i]) != nullptr) continue;
    paths.push_back(PathArgumentText(argv[i]));
  }
  return paths;
}

std::vector<std::string> ExclusionArguments(int argc, char** argv, const char* environment) {
  std::vector<std::string> patterns;
  if (environment != nullptr) {
    // Patterns from the environment come first, in their listed order, so those from --exclude
    // follow them.
    for (const std::string& pattern : SplitExclusionText(environment)) {
      patterns.push_back(DosPattern(pattern));
    }
  }
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], kEndOfOptions) == 0) break;
    if (!IsExcludeOption(argv[i])) continue;
    // The pattern starts right after the prefix; "--exclude=" with nothing after it gives an empty
    // view, which is skipped.
    std::string_view pattern = argv[i] + sizeof kExcludeOption - 1;
    if (!pattern.empty()) patterns.push_back(DosPattern(pattern));
  }
  return patterns;
}

bool TrashWanted(int argc, char** argv) {
  return !HasFlag(argc, argv, kNoTrash);
}

bool DifferencesOnlyOption(int argc, char** argv) {
  return HasFlag(argc, argv, kDifferences);
}

bool CompareModeOption(int argc, char** argv) {
  return HasFlag(argc, argv, kCompare);
}

bool NoCacheOption(int argc, char** argv) {
  return HasFlag(argc, argv, kNoCache);
}

bool ReadSeconds(const char* text, std::int64_t& seconds) {
  // An empty text is no count.
  if (*text == '\0') return false;
  seconds = 0;
  for (const char* p = text; *p != '\0'; ++p) {
    // The limit is checked before each digit is added. A count already above 214748364 is refused,
    // so every accepted value is at most 2147483649 and the int64 cannot overflow. For example,
    // "86400" gives 86400, while "12a" is refused at 'a'. When the text is refused, seconds may
    // hold the digits read so far.
    if (*p < '0' || *p > '9' || seconds > 2147483647LL / 10) return false;
    seconds = seconds * 10 + (*p - '0');
  }
  return true;
}

// Each flag option only sets its rule to true and never clears one, so a repeated flag changes
// nothing. With several --time-tolerance= values, each valid one overwrites the last. The first
// invalid value stops the scan with status 2 and the message in error. Arguments that are no
// version rule are ignored here.
int VersionRuleArguments(int argc, char** argv, VersionRules& rules, std::string& error) {
  for (int i = 1; i < argc && std::strcmp(argv[i], kEndOfOptions) != 0; ++i) {
    if (std::strcmp(argv[i], kContent) == 0) {
      rules.content = true;
    } else if (std::strcmp(argv[i], kIgnoreHourShift) == 0) {
      rules.ignore_hour_shift = true;
    } else if (std::strcmp(argv[i], kModes) == 0) {
      rules.modes = true;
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
    // Runs of '/' shrink to one: "a//b///" is built as "a/b/". Backslashes are copied as they are.
    if (c == '/' && !text.empty() && text.back() == '/') continue;
    text += c;
  }
  // "/" alone is the root; "rel1/" the directory rel1.
  if (text.size() > 1 && text.back() == '/') text.pop_back();
  return DosTextFromHostArgument(text);
}

// The text spells out the options of kScreenOptions, the --report and --plan/--sync forms that
// ReadCommandLine recognises, and the environment variables. It must be changed together with
// those readers when an option is added or renamed.
void PrintUsage(std::ostream& out) {
  out << "Usage: qim [OPTION...] [PATH...]\n"
         "       qim --report [OPTION...] PATH...\n"
         "       qim --plan[=RULE] [--json] [OPTION...] PATH...\n"
         "       qim --sync=RULE [--yes] [--json] [OPTION...] PATH...\n"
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
         "Long work shows its progress; Esc stops a copy, a delete, a viewer search\n"
         "or a running archiver (with all it started).\n"
         "Press F1 inside QIM for the manual.\n"
         "With many PATHs the path list takes at most a third of the screen:\n"
         "Alt-U/Alt-J scroll it, Alt-P folds it, Alt-K lists every path. Right and\n"
         "Left move a column cursor whose PATH's version of the entry shows under\n"
         "the list; Alt-G shows each entry as one row of version numbers per PATH.\n"
         "\n"
         "  --help     show this text and exit\n"
         "  --version  show the version and exit\n"
         "  --exclude=PATTERN\n"
         "             leave names that match PATTERN (a file mask such as *.o or\n"
         "             .git) out of every listing, total and copy; no delete or\n"
         "             copy removes or replaces them; repeatable. Alt-L shows and\n"
         "             edits the list inside QIM\n"
         "  --no-mouse leave the mouse to the terminal (its own text selection);\n"
         "             without it the wheel scrolls, a click moves the cursor, a\n"
         "             double click is Enter, a click outside a popup is Esc\n"
         "  --no-trash what a copy replaces (a file, a link, or a file where a\n"
         "             directory arrives) is removed, not moved to the trash of its\n"
         "             file system (~/.local/share/Trash or .Trash-UID on others);\n"
         "             so is what a --sync run deletes or replaces\n"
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
         "  --content  start with content checks: the bytes decide. Copies of a file\n"
         "             with equal sizes are compared byte for byte in the background,\n"
         "             equal times or not: copies of equal bytes share one line (= when\n"
         "             their times differ), copies of one version with other bytes get\n"
         "             lines of their own marked #, ! a copy unreadable or changed\n"
         "             while read; compare mode's marks, Alt-H, F6 and F5 follow the\n"
         "             same rule. Answers are cached in $XDG_CACHE_HOME/qim/ (else\n"
         "             ~/.cache/qim/) by each file's identity. Alt-B switches the checks\n"
         "  --no-cache neither read nor write that cache file\n"
         "  --time-tolerance=SECONDS\n"
         "             times at most SECONDS apart count as the same version\n"
         "             (default 0: versions are the same only with equal sizes,\n"
         "             attributes and modification times to the second; 2 gives\n"
         "             FAT's two-second steps)\n"
         "  --ignore-hour-shift\n"
         "             times a whole number of hours apart (1 to 24, within the\n"
         "             tolerance) count as the same version, as time zones and\n"
         "             daylight saving shift them\n"
         "  --modes    compare permission bits beyond read-only too (an executable\n"
         "             bit lost in a backup): in compare mode's marks and --report\n"
         "  --         end of options: every argument after it is a PATH\n"
         "Any other argument starting with -- before it is an error (status 2), and\n"
         "so is a PATH that cannot be shown at start.\n"
         "\n"
         "--report prints, without the screen, every name below the PATHs that is\n"
         "not the same in all the trees, one line each: its path below the PATHs\n"
         "(\"/\" between names; backslash, tab, line end, control characters and\n"
         "bytes that are not UTF-8 written as \\\\, \\t, \\n, \\r, \\xHH), then a\n"
         "tab and a field per PATH: \"-\" when that tree lacks the name, \"?\" below\n"
         "a directory of it that cannot be read, \"DIR\" for a directory, \"vN LINK\n"
         "TARGET\" for a symbolic link (never followed; the same only with the same\n"
         "target text), else \"vN SIZE YYYY-MM-DD HH:MM:SS ASHR\" (the full\n"
         "modification time; N numbers the versions from the newest, trees with one\n"
         "N hold the same version); a tree that spells the name otherwise holds\n"
         "another version, its field ending in \" as SPELLING\". Exit status 0 same,\n"
         "1 different, 2 error (a damaged archive listed only in part too).\n"
         "  --mask=MASK           compare only the files MASK selects (\"*.C\")\n"
         "  --content             equal sizes: the bytes decide, equal times or not\n"
         "  --no-cache            with --content: no cache file read or written\n"
         "  --time-tolerance=N    times at most N seconds apart are the same\n"
         "  --ignore-hour-shift   times whole hours apart (1 to 24) are the same\n"
         "  --modes               permission bits differ too (fields end in 0755)\n"
         "  --exclude=PATTERN     leave matching names out, and all below them\n"
         "  --                    every argument after it is a PATH\n"
         "\n"
         "--plan prints, for every name not the same in all the PATHs (two or more\n"
         "directories), one action per tree that makes them match; --sync=RULE\n"
         "prints the plan and runs it only with --yes. RULE (--report's options\n"
         "hold too):\n"
         "  newest      (default of --plan) every tree gets the newest version and\n"
         "              every name it lacks; nothing is deleted\n"
         "  mirror=K    every tree becomes like tree K (1 the first PATH); names K\n"
         "              lacks are deleted\n"
         "  update=K    a tree gets K's version where that is newer or missing\n"
         "A conflict (newest versions of one time, a file against a directory, a\n"
         "directory to remove holding excluded names) is shown and left alone.\n"
         "Lines, tab-separated, path last (escaped as above, directories end in /):\n"
         "\"copy FROM>TO BYTES PATH\", \"delete TREE BYTES PATH\", \"conflict TREES\n"
         "REASON PATH\", then per tree \"total TREE COPIES COPY_BYTES DELETES\n"
         "DELETE_BYTES CONFLICTS\"; --json prints JSON objects instead. A run skips\n"
         "what changed since the plan and never replaces a read-only file. Exit\n"
         "status of --plan: 0 nothing to do, 1 a plan, 2 error; of --sync: 0 all\n"
         "done, 1 conflicts, skips or no --yes, 2 a failure or error. On the\n"
         "screen, Alt-Y shows the plan as a list to change and run.\n"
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
  // Prints the QIM_VERSION macro's value after the program name, followed by one line end.
  out << "qim " << QIM_VERSION << "\n";
}
