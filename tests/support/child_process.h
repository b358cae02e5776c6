#pragma once

#include <cstdio>
#include <functional>
#include <string>

// Runs a function in a forked child with its standard error captured and standard
// input from /dev/null; the child ends with the function's status (0 if it returns).
struct ChildResult {
  int exit_code = -1;  // -1 when the child did not exit normally
  int signal = 0;      // the signal that ended it, if one did
  std::string err;
};

ChildResult RunInChild(const std::function<int()>& body);

// Inside RunInChild: a failed check ends the child with its line as the status.
#define CHILD_CHECK(cond)                                                     \
  do {                                                                        \
    if (!(cond)) {                                                            \
      std::fprintf(stderr, "%s:%d: failed: %s\n", __FILE__, __LINE__, #cond); \
      return __LINE__ % 250 + 1;                                              \
    }                                                                         \
  } while (0)
