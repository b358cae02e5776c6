#pragma once

#include <string>
#include <vector>

#include "listing/exclusions.h"

// Installs exclusion patterns for the life of a scope; none are in force after it.
class ScopedExclusions {
 public:
  explicit ScopedExclusions(const std::vector<std::string>& patterns) {
    installed_ = InstallExclusionsI(patterns);
  }
  ~ScopedExclusions() { InstallExclusionsI({}); }
  ScopedExclusions(const ScopedExclusions&) = delete;
  ScopedExclusions& operator=(const ScopedExclusions&) = delete;

  // 0 when the patterns were installed.
  int installed() const { return installed_; }

 private:
  int installed_;
};
