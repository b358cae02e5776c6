#pragma once

#include <cstdint>

#include "platform/dir_watch.h"

// What a key wait reports of work done elsewhere: changes to watched paths, a burst of
// them as one report, and background tasks that ended, each at once.
class ChangeNews {
 public:
  // Leaves the changes seen so far unreported.
  void Skip();
  // 0 when a report is due now, -1 when nothing waits, else the milliseconds to go.
  int DueInMs();

 private:
  std::uint64_t seen_watch_ = 0;
  std::uint64_t seen_background_ = 0;
  ChangeDebounce debounce_;
};
