#pragma once

#include <atomic>
#include <deque>
#include <functional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "files/tree_compare.h"
#include "listing/version_rules.h"
#include "platform/tree_snapshot.h"
#include "platform/work_queue.h"

// The marks of compare mode: for each directory entry of the shown listing, whether
// everything below it is the same in the paths that hold it. A background thread walks
// and compares the trees; its verdicts are taken in on the main thread, at idle time.
class TreeMarks {
 public:
  static constexpr char kSame = '=';
  static constexpr char kDiffers = '#';
  static constexpr char kUnknown = '?';
  static constexpr char kUnreadable = '!';

  // One directory to compare: its name in the listing and the host path of each copy;
  // or, when a copy lies inside an archive, the path text of each copy instead.
  struct Request {
    std::string name;
    std::vector<std::string> hosts;
    std::vector<std::string> texts;  // non-empty: read on the main thread
  };

  // What a task runs for a request: CompareTrees, or a stand-in in tests. It ends early
  // with kUnknown once `cancel` turns true.
  using CompareFn =
      std::function<char(const std::vector<std::string>& hosts, const std::string& mask,
                         const VersionRules& rules, const std::atomic<bool>& cancel)>;

  TreeMarks();
  explicit TreeMarks(CompareFn compare) : compare_(std::move(compare)) {}
  TreeMarks(const TreeMarks&) = delete;
  TreeMarks& operator=(const TreeMarks&) = delete;

  // Forgets every mark and drops the queued work: another listing, mask or rule set.
  void Restart(std::string mask, const VersionRules& rules);
  // Sets a mark known without a walk (a copy missing, a path that does not resolve).
  void Set(const std::string& name, char mark) { marks_[name] = mark; }
  bool Known(const std::string& name) const { return marks_.count(name) != 0; }
  // Queues these comparisons in order, dropping what was queued before. A comparison
  // already running goes on when its directory is asked for again, else it is cut short.
  void Ask(std::vector<Request> requests);
  // Takes in the verdicts that arrived: true when a mark changed.
  bool Collect();
  // Compares the queued requests with copies inside archives, in order, until none is
  // left or `stop` says so (a key waits): the archivers run on the main thread only.
  // True when a mark was set.
  bool CompareArchivedI(const std::function<bool()>& stop);
  // True while comparisons are queued or running.
  bool Busy() { return worker_.Busy(); }

  const std::unordered_map<std::string, char>& marks() const { return marks_; }

  // Compares the trees at the host paths below each other: kSame, kDiffers or
  // kUnreadable; kUnknown when `cancel` turned true on the way. Runs on any thread.
  static char CompareTrees(const std::vector<std::string>& hosts, const std::string& mask,
                           const VersionRules& rules, const std::atomic<bool>* cancel = nullptr);
  // The same for path texts, directories or places inside archives, each read whole
  // through the archivers' listings. Main thread only.
  static char CompareReadTreesI(const std::vector<std::string>& texts, const std::string& mask,
                                const VersionRules& rules);

 private:
  // The mark for read trees; with content checks in the rules, `content` compares the
  // bytes of files (as for TreeComparison). A file whose bytes could not be read
  // leaves the mark unknown for sure (kUnreadable).
  static char Verdict(const std::vector<const TreeSnapshot*>& trees, const std::string& mask,
                      const VersionRules& rules, TreeComparison::ContentFn content);
  CompareFn compare_;
  std::deque<Request> archived_;                 // requests for the main thread, in order
  std::unordered_map<std::string, char> marks_;  // main thread only
  std::string mask_ = "*.*";
  VersionRules rules_;
  // Last: its destructor cuts the running comparison short and waits for it before the
  // rest goes.
  WorkQueue<char> worker_;
};
