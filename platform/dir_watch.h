#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Watches the directories (and archive files) that listings were read from, through
// inotify, so that a listing can tell that something in it changed although the
// directory's own times did not (a file rewritten in place).
//
// Each watched path has a count of the changes reported for it. A listing keeps the mark
// taken before it read the path, and stays good while the mark holds. When the system's
// watch limit is reached no further path is watched (said once in the log): such paths
// have no mark, and listings of them are read again whenever they are entered.

// A watch and its change count when the mark was taken; serial 0 is no watch.
struct DirWatchMark {
  std::uint64_t serial = 0;
  std::uint64_t changes = 0;
};

// Starts watching the path (a DOS path text) if it is not watched yet, and returns its
// mark as of now; serial 0 when it cannot be watched.
DirWatchMark DirWatchMarkNow(std::string_view dos_text);
// True while the mark's watch is alive and nothing was reported for it since the mark.
// Reads what the kernel holds first, without waiting.
bool DirWatchUnchanged(const DirWatchMark& mark);
// Stops watching every path not in the list (DOS path texts).
void DirWatchKeepOnly(const std::vector<std::string>& dos_texts);
// Stops every watch and forgets them; the next mark starts afresh.
void DirWatchReset();

// The descriptor a key wait sleeps on besides the terminal; -1 when nothing is watched.
int DirWatchFd();
// Reads what the kernel reported so far, without waiting. True when a watched path
// changed.
bool DirWatchCollect();
// How many times a collection found a change: a wait that saw it move since it last
// looked has something new to report.
std::uint64_t DirWatchNews();
// How many paths are watched.
int DirWatchCount();

// Spreads a burst of changes into one report: due once the changes have been quiet for a
// moment, or a little longer after the first one, whichever comes first.
class ChangeDebounce {
 public:
  static constexpr int kQuietMs = 100;
  static constexpr int kLongestMs = 500;

  // A change was seen now.
  void Note();
  // -1 when nothing is waiting, 0 when the report is due, else the milliseconds to go.
  int WaitMs() const;
  void Clear() { waiting_ = false; }

 private:
  bool waiting_ = false;
  std::int64_t first_ms_ = 0;
  std::int64_t last_ms_ = 0;
};
