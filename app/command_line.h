#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

#include "listing/version_rules.h"

// What the command line asks for before the screen starts: the arguments are paths,
// except the options (`--help`, `--version`, `--no-mouse`, `--exclude=PATTERN`, ... and
// `--report`, `--plan` or `--sync` with their own; a directory of such a name stays
// reachable as ./--help); `--` ends the options, and every argument after it is a path.
// Any other argument that starts with "--" before `--` is an error (kError), as is an
// option that takes a value given without its '='.
enum class CommandLineAction { kRun, kHelp, kVersion, kReport, kSync, kError };

CommandLineAction ReadCommandLine(int argc, char** argv);
// True, with the reason in `error`, when an argument before `--` starts with "--" and is
// no option of a screen run.
bool CommandLineError(int argc, char** argv, std::string& error);

// False when `--no-mouse` comes before `--` or the QIM_MOUSE value is "0": the
// terminal's mouse reporting then stays off.
bool MouseWanted(int argc, char** argv, const char* qim_mouse);

// The path arguments in order (the first `--` and the options before it left out),
// each as its DOS text.
std::vector<std::string> PathArguments(int argc, char** argv);

// The environment variable of exclusion patterns, separated by ";".
inline constexpr const char* kExcludeVariable = "QIM_EXCLUDE";
inline constexpr char kExcludeOption[] = "--exclude=";

// The exclusion patterns of the environment's list (null for none), then of every
// --exclude=PATTERN before `--` (one pattern each, empty ones left out), each in DOS
// form: code page 437, ASCII letters in upper case.
std::vector<std::string> ExclusionArguments(int argc, char** argv, const char* environment);

// False with `--no-trash` before the first `--`: what a copy replaces is removed instead
// of going to the trash. It is no path argument.
bool TrashWanted(int argc, char** argv);

// True when `--differences` comes before the first `--`: the main window starts with
// the entries that are the same in every path hidden. It is no path argument.
bool DifferencesOnlyOption(int argc, char** argv);
// True when `--compare` comes before the first `--`: the main window starts in compare
// mode. It is no path argument.
bool CompareModeOption(int argc, char** argv);
// True when `--no-cache` comes before the first `--`: content verdicts are neither read
// from nor written to the cache file. It is no path argument.
bool NoCacheOption(int argc, char** argv);
// The rules of `--content`, `--time-tolerance=SECONDS` and `--ignore-hour-shift` before
// the first `--`, set in `rules`: 0, or 2 with the reason when the tolerance is no count
// of seconds. They are no path arguments.
int VersionRuleArguments(int argc, char** argv, VersionRules& rules, std::string& error);

// A count of seconds for the time tolerance: digits only, at most about 68 years.
bool ReadSeconds(const char* text, std::int64_t& seconds);

// The DOS text of one path argument. In host form a run of '/' is one separator and a
// trailing '/' names the directory itself ("rel1/" is "rel1"); backslashes keep their
// DOS meaning ("C:\\X\\" keeps its empty last component).
std::string PathArgumentText(std::string_view argument);

void PrintUsage(std::ostream& out);
void PrintVersion(std::ostream& out);
