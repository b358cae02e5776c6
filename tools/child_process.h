#pragma once

#include <string>
#include <vector>

// Runs helper programs (lsar, unar) the safe way: an argument vector, never a
// shell; the program found on PATH skipping empty and relative elements, so
// nothing in the working directory is ever run; standard input /dev/null.

struct ChildRun {
  std::vector<std::string> argv;     // argv[0] is the program name or path
  std::vector<std::string> set_env;  // "NAME=value" entries added or replaced
  std::string working_directory;     // empty: the current one
  int stdout_fd = -1;                // >= 0: the child writes its output there
};

struct ChildResult {
  bool started = false;
  int exit_code = -1;       // -1 when killed by a signal or not started
  std::string start_error;  // why it could not be started
  std::string output;       // standard output, unless stdout_fd was given
  std::string errors;       // standard error
};

// Full path of an executable program found on PATH (or "/usr/bin:/bin" when
// PATH is unset); empty when there is none. A name with '/' is taken as it is.
std::string FindProgramOnPath(const std::string& name);

ChildResult RunChild(const ChildRun& run);
