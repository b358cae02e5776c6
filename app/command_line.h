#pragma once

#include <iosfwd>

// What the command line asks for before the screen starts: the arguments are paths,
// except `--help`, `--version` and `--report` with its options (a directory of that
// name stays reachable as ./--help).
enum class CommandLineAction { kRun, kHelp, kVersion, kReport };

CommandLineAction ReadCommandLine(int argc, char** argv);

void PrintUsage(std::ostream& out);
void PrintVersion(std::ostream& out);
