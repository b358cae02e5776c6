#pragma once

#include <string>
#include <vector>

class LocalFile;

// Running other programs: the archivers, with their output captured in a file, and the
// interactive command shell. A command is an argument vector, run directly (never through
// a shell, never split at blanks); its first word is a program searched on PATH (never in
// the current directory), or, when it holds a drive, a backslash or a slash, a DOS path.

// Run status: 0 the program ran (its exit code is in `code`); -1 it could not be run
// (`code` holds the errno); -2 it was stopped before its end, by Esc or an ending
// signal (`code` is 0), and the user has been told what was stopped.
inline constexpr int kRunStarted = 0;
inline constexpr int kRunNotStarted = -1;
inline constexpr int kRunStopped = -2;

// Runs a command and waits for it. Its standard input is /dev/null; with an output file,
// its standard output and error both go into that file, created or emptied. With a working
// directory, that directory is made the default for the run and the default directories
// are put back afterwards; the program starts in the host directory of the default
// directory either way. The program gets the DOS view in its environment. The swap flag
// is accepted for the archive table's sake: every run is a plain spawn that waits. A
// program ended by a signal counts as exit code 128 + the signal. Esc (while the screen is
// up) and an ending signal stop the program and whatever it started at once.
int MRunProgramI(const std::vector<std::string>& command, LocalFile* output,
                 const char* working_directory, int swap, int& code);

// Runs a command with feedback: the "Running:" notice while it runs, a report when it
// cannot be started, and the captured output in a viewer when it ended with a non-zero
// exit code. A null command runs the command shell interactively on the terminal (the
// console handed over around it) without notice or capture. Returns the status.
int MRunShowI(const std::vector<std::string>* command, LocalFile* output,
              const char* working_directory, int swap);
// The same, also giving the exit code (or the errno when the program could not be run).
int MRunShowI(const std::vector<std::string>* command, LocalFile* output,
              const char* working_directory, int swap, int& code);

// Checks that n file handles can be had (n < 0: as many as possible, up to 64), discarding
// cache entries to free them: the number that could be had. Failing short of a positive n
// reports "reserving file handles".
int MReserveHandlesI(int n);

// "shell to dOs": frees as many handles as possible, runs the shell, then empties the
// whole cache so that every listing, open file and extracted member is read again.
// The shell starts in the DOS directory given (null: the current one). Returns the run
// status.
int MShellToDosI(const char* directory = nullptr);

// The text a command is shown as: its words joined with blanks.
std::string CommandLineText(const std::vector<std::string>& command);
