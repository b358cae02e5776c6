#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "listing/version_rules.h"
#include "platform/work_thread.h"

// The marks of compare mode: for each directory entry of the shown listing, whether
// everything below it is the same in the paths that hold it. A background thread walks
// and compares the trees; its verdicts are taken in on the main thread, at idle time.
class TreeMarks {
 public:
  static constexpr char kSame = '=';
  static constexpr char kDiffers = '#';
  static constexpr char kUnknown = '?';
  static constexpr char kUnreadable = '!';

  // One directory to compare: its name in the listing and the host path of each copy.
  struct Request {
    std::string name;
    std::vector<std::string> hosts;
  };

  TreeMarks() = default;
  // Stops the bytes being read for a comparison: nobody waits for its verdict.
  ~TreeMarks() { ++reading_; }
  TreeMarks(const TreeMarks&) = delete;
  TreeMarks& operator=(const TreeMarks&) = delete;

  // Forgets every mark and drops the queued work: another listing, mask or rule set.
  void Restart(std::string mask, const VersionRules& rules);
  // Sets a mark known without a walk (a copy missing, a path that does not resolve).
  void Set(const std::string& name, char mark) { marks_[name] = mark; }
  bool Known(const std::string& name) const { return marks_.count(name) != 0; }
  // Queues these comparisons in order, dropping what was queued before.
  void Ask(std::vector<Request> requests);
  // Takes in the verdicts that arrived: true when a mark changed.
  bool Collect();
  // True while comparisons are queued or running.
  bool Busy() { return worker_.Busy(); }

  const std::unordered_map<std::string, char>& marks() const { return marks_; }

  // Compares the trees at the host paths below each other: kSame, kDiffers or
  // kUnreadable. Runs on any thread. Once `stop` says so, no more file contents are read
  // and the verdict is not to be used.
  static char CompareTrees(const std::vector<std::string>& hosts, const std::string& mask,
                           const VersionRules& rules, const std::function<bool()>& stop = nullptr);

 private:
  std::unordered_map<std::string, char> marks_;  // main thread only
  std::string mask_ = "*.*";
  VersionRules rules_;
  std::uint64_t generation_ = 0;
  std::atomic<std::uint64_t> reading_ = 0;  // moves on when the running work is not wanted
  std::mutex arrived_lock_;
  std::vector<std::pair<std::uint64_t, std::pair<std::string, char>>> arrived_;
  WorkThread worker_;  // last: joined before the rest goes
};
