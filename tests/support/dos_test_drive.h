#pragma once

#include <string>

// Gives a test a DOS view of its own: the default drive table plus one drive letter mapped
// to a host directory (usually a TempTree root), selected as the current drive. The
// default table comes back, and the cached directory names are forgotten, when it goes.
class ScopedDosDrive {
 public:
  ScopedDosDrive(char letter, const std::string& host_root);
  ~ScopedDosDrive();
  ScopedDosDrive(const ScopedDosDrive&) = delete;
  ScopedDosDrive& operator=(const ScopedDosDrive&) = delete;
};
