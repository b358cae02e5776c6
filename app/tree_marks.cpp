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

void TreeMarks::Restart(std::string mask, const VersionRules& rules) {
  marks_.clear();
  mask_ = std::move(mask);
  rules_ = rules;
  archived_.clear();
  // The running comparison is cut short and its verdict dropped, even when the next
  // request asks for the same directory: it is walked again.
  worker_.Restart();
}

void TreeMarks::Ask(std::vector<Request> requests) {
  std::vector<WorkQueue<char>::Request> work;
  archived_.clear();
  for (Request& request : requests) {
    if (!request.texts.empty()) {
      archived_.push_back(std::move(request));
      continue;
    }
    work.push_back({request.name, [this, hosts = std::move(request.hosts), mask = mask_,
                                   rules = rules_](const std::atomic<bool>& cancel) {
                      const char mark = compare_(hosts, mask, rules, cancel);
                      // Cut short: no answer; the directory is asked for again when it
                      // comes near.
                      return mark == kUnknown ? std::nullopt : std::optional<char>(mark);
                    }});
  }
  worker_.Ask(std::move(work));
}

bool TreeMarks::Collect() {
  bool changed = false;
  for (auto& [name, verdict] : worker_.Collect()) {
    char& mark = marks_[name];
    changed = changed || mark != verdict;
    mark = verdict;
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
