#include "app/tree_marks.h"

#include <deque>
#include <memory>

#include "files/compared_trees.h"
#include "files/content_cache.h"
#include "files/content_hash.h"
#include "files/tree_compare.h"
#include "platform/tree_snapshot.h"

namespace {

// Ends a comparison at its first difference: the mark needs no more.
struct FirstDifference {};
// Ends it at a difference found after a file's bytes could not be read.
struct UnreadFile {};

}  // namespace

TreeMarks::TreeMarks()
    : compare_([](const std::vector<std::string>& hosts, const std::string& mask,
                  const VersionRules& rules, const std::atomic<bool>& cancel) {
        return CompareTrees(hosts, mask, rules, &cancel);
      }) {}

TreeMarks::~TreeMarks() {
  {
    std::lock_guard<std::mutex> lock(arrived_lock_);
    CancelRunningUnless(nullptr);
  }
  worker_.Replace({});
}

void TreeMarks::Restart(std::string mask, const VersionRules& rules) {
  ++generation_;
  marks_.clear();
  mask_ = std::move(mask);
  rules_ = rules;
  worker_.Replace({});
  archived_.clear();
  std::lock_guard<std::mutex> lock(arrived_lock_);
  CancelRunningUnless(nullptr);
  arrived_.clear();
}

void TreeMarks::CancelRunningUnless(const std::string* wanted) {
  if (!running_cancel_ || (wanted != nullptr && *wanted == running_name_)) return;
  running_cancel_->store(true);
}

void TreeMarks::Ask(std::vector<Request> requests) {
  std::deque<WorkThread::Task> tasks;
  archived_.clear();
  for (Request& request : requests) {
    if (!request.texts.empty()) archived_.push_back(std::move(request));
  }
  std::erase_if(requests, [](const Request& request) { return !request.texts.empty(); });
  {
    std::lock_guard<std::mutex> lock(arrived_lock_);
    const Request* still = nullptr;
    for (const Request& request : requests) {
      if (running_cancel_ && request.name == running_name_) still = &request;
    }
    CancelRunningUnless(still != nullptr ? &still->name : nullptr);
    for (Request& request : requests) {
      // The one running goes on: no second walk of it.
      if (&request == still) continue;
      tasks.push_back([this, generation = generation_, request = std::move(request), mask = mask_,
                       rules = rules_] { RunRequest(generation, request, mask, rules); });
    }
  }
  worker_.Replace(std::move(tasks));
}

void TreeMarks::RunRequest(std::uint64_t generation, const Request& request,
                           const std::string& mask, const VersionRules& rules) {
  auto cancel = std::make_shared<std::atomic<bool>>(false);
  {
    std::lock_guard<std::mutex> lock(arrived_lock_);
    running_name_ = request.name;
    running_cancel_ = cancel;
  }
  const char mark = compare_(request.hosts, mask, rules, *cancel);
  std::lock_guard<std::mutex> lock(arrived_lock_);
  running_cancel_.reset();
  running_name_.clear();
  // Cut short: no answer, and the directory is asked for again when it comes near.
  if (cancel->load() || mark == kUnknown) return;
  arrived_.push_back({generation, {request.name, mark}});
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

bool TreeMarks::CompareArchivedI(const std::function<bool()>& stop) {
  bool changed = false;
  while (!archived_.empty() && !stop()) {
    const Request request = std::move(archived_.front());
    archived_.pop_front();
    marks_[request.name] = CompareReadTreesI(request.texts, mask_, rules_);
    changed = true;
  }
  return changed;
}

char TreeMarks::CompareReadTreesI(const std::vector<std::string>& texts, const std::string& mask,
                                  const VersionRules& rules) {
  ComparedTrees trees;
  std::vector<ComparedTrees::Problem> problems;
  // A directory or an archive listing that could not be read: not known.
  if (trees.ReadI(texts, problems) != 0) return kUnreadable;
  // Files inside archives are not extracted for their contents, as in the list: versions
  // whose times differ count as different.
  VersionRules plain = rules;
  plain.content = false;
  return Verdict(trees.snapshots(), mask, plain, nullptr);
}

char TreeMarks::CompareTrees(const std::vector<std::string>& hosts, const std::string& mask,
                             const VersionRules& rules, const std::atomic<bool>* cancel) {
  std::vector<std::unique_ptr<TreeSnapshot>> snapshots;
  std::vector<const TreeSnapshot*> trees;
  for (const std::string& host : hosts) {
    snapshots.push_back(std::make_unique<TreeSnapshot>());
    TreeWalkJob job;
    job.snapshot = snapshots.back().get();
    job.cancel = cancel;
    // The directory is an entry of its listing: a link there is compared as a link.
    job.root_link_as_entry = true;
    WalkHostTree(job, host);
    if (cancel != nullptr && cancel->load()) return kUnknown;
    if (job.error != 0) return kUnreadable;
    // A directory below that could not be read would look empty and differ from its
    // other copies: the answer is not known.
    for (std::uint32_t e = 0; e < job.snapshot->size(); ++e) {
      if (job.snapshot->entry(e).error != 0) return kUnreadable;
    }
    trees.push_back(job.snapshot);
  }
  const std::function<bool()> stop = [cancel] { return cancel != nullptr && cancel->load(); };
  const char mark = Verdict(
      trees, mask, rules, [&hosts, &trees, &stop](const std::vector<TreeComparison::Copy>& copies) {
        std::vector<std::string> paths;
        for (const TreeComparison::Copy& copy : copies) {
          paths.push_back(hosts[copy.tree] + '/' +
                          TreeComparison::RelativePath(*trees[copy.tree], copy.entry));
        }
        return GroupByContent(paths, &ContentCache::Session(), stop);
      });
  return stop() ? kUnknown : mark;
}

char TreeMarks::Verdict(const std::vector<const TreeSnapshot*>& trees, const std::string& mask,
                        const VersionRules& rules, TreeComparison::ContentFn content) {
  // With content checks, the bytes of files of equal sizes are compared.
  TreeComparison comparison(trees, rules, mask, std::move(content));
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
  return comparison.content_errors() != 0 ? kUnreadable : kSame;
}
