#include "app/tree_marks.h"

#include <deque>
#include <memory>

#include "files/content_hash.h"
#include "files/tree_compare.h"
#include "platform/tree_snapshot.h"

namespace {

// Ends a comparison at its first difference: the mark needs no more.
struct FirstDifference {};
// Ends it at a difference found after a file's bytes could not be read.
struct UnreadFile {};

}  // namespace

void TreeMarks::Restart(std::string mask, const VersionRules& rules) {
  ++generation_;
  ++reading_;
  marks_.clear();
  mask_ = std::move(mask);
  rules_ = rules;
  worker_.Replace({});
  std::lock_guard<std::mutex> lock(arrived_lock_);
  arrived_.clear();
}

void TreeMarks::Ask(std::vector<Request> requests) {
  std::deque<WorkThread::Task> tasks;
  for (Request& request : requests) {
    tasks.push_back([this, generation = generation_, reading = reading_.load(),
                     request = std::move(request), mask = mask_, rules = rules_] {
      const char mark =
          CompareTrees(request.hosts, mask, rules, [this, reading] { return reading != reading_; });
      std::lock_guard<std::mutex> lock(arrived_lock_);
      arrived_.push_back({generation, {request.name, mark}});
    });
  }
  worker_.Replace(std::move(tasks));
}

bool TreeMarks::Collect() {
  std::vector<std::pair<std::uint64_t, std::pair<std::string, char>>> arrived;
  {
    std::lock_guard<std::mutex> lock(arrived_lock_);
    arrived.swap(arrived_);
  }
  bool changed = false;
  for (auto& [generation, verdict] : arrived) {
    // A verdict for a listing left since is dropped.
    if (generation != generation_) continue;
    char& mark = marks_[verdict.first];
    changed = changed || mark != verdict.second;
    mark = verdict.second;
  }
  return changed;
}

char TreeMarks::CompareTrees(const std::vector<std::string>& hosts, const std::string& mask,
                             const VersionRules& rules, const std::function<bool()>& stop) {
  std::vector<std::unique_ptr<TreeSnapshot>> snapshots;
  std::vector<const TreeSnapshot*> trees;
  bool unreadable = false;
  for (const std::string& host : hosts) {
    snapshots.push_back(std::make_unique<TreeSnapshot>());
    TreeWalkJob job;
    job.snapshot = snapshots.back().get();
    WalkHostTree(job, host);
    if (job.error != 0) return kUnreadable;
    // A directory below that could not be read: the answer is not known for sure.
    for (std::uint32_t e = 0; e < job.snapshot->size() && !unreadable; ++e) {
      unreadable = job.snapshot->entry(e).error != 0;
    }
    trees.push_back(job.snapshot);
  }
  // With content checks, the bytes of files that differ only in their times are read.
  TreeComparison comparison(
      trees, rules, mask,
      [&hosts, &trees, &stop](std::size_t tree, std::uint32_t entry, std::uint64_t& hash) {
        return HashHostFileI(hosts[tree] + '/' + TreeComparison::RelativePath(*trees[tree], entry),
                             hash, stop);
      });
  try {
    comparison.Run([&comparison](const TreeComparison::Difference&) {
      // After a file that could not be read, a difference may be that file's.
      if (comparison.content_errors() != 0) throw UnreadFile{};
      throw FirstDifference{};
    });
  } catch (const FirstDifference&) {
    return kDiffers;
  } catch (const UnreadFile&) {
    return kUnreadable;
  }
  // A file whose bytes could not be read leaves the answer open as well.
  return unreadable || comparison.content_errors() != 0 ? kUnreadable : kSame;
}
