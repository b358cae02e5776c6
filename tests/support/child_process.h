#pragma once

#include <functional>
#include <string>

// Runs a function in a forked child with its standard error captured and standard
// input from /dev/null; the child ends with the function's status (0 if it returns).
struct ChildResult {
  int exit_code = -1;  // -1 when the child did not exit normally
  std::string err;
};

ChildResult RunInChild(const std::function<int()>& body);
