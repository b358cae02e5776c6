#include "files/tree_compare.h"

#include <algorithm>
#include <utility>

#include "listing/exclusions.h"
#include "listing/file_entry.h"
#include "platform/host_file_read.h"

namespace {
constexpr std::uint8_t kDirectory = 0x10;

}  // namespace

TreeComparison::TreeComparison(std::vector<const TreeSnapshot*> trees, const VersionRules& rules,
                               std::string_view mask, ContentFn content)
    : trees_(std::move(trees)),
      rules_(rules),
      mask_(mask),
      selects_all_(mask == "*.*" || mask == "*"),
      content_(std::move(content)) {}

long TreeComparison::Run(const Visitor& visit) {
  differences_ = 0;
  std::vector<std::uint32_t> roots(trees_.size(), 0);
  CompareDirectories(roots, visit);
  return differences_;
}

std::string TreeComparison::RelativePath(const TreeSnapshot& tree, std::uint32_t entry) {
  std::vector<std::uint32_t> chain;
  for (std::uint32_t e = entry; e != 0; e = tree.parent(e)) chain.push_back(e);
  std::string path;
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    if (!path.empty()) path += '/';
    path += tree.host_name(*it);
  }
  return path;
}

bool TreeComparison::Selected(std::size_t tree, std::uint32_t entry) const {
  const TreeSnapshot& t = *trees_[tree];
  // An excluded directory is not walked into either.
  if (IsExcludedName(t.name(entry))) return false;
  return selects_all_ || t.IsDirectory(entry) || mask_.Matches(t.name(entry));
}

VersionFacts TreeComparison::Facts(std::size_t tree, std::uint32_t entry) const {
  const TreeSnapshot::Entry& e = trees_[tree]->entry(entry);
  VersionFacts facts;
  facts.date = e.date;
  facts.time = e.time;
  facts.mtime = e.mtime;
  facts.size = static_cast<std::int64_t>(e.size);
  facts.attributes = e.attributes;
  return facts;
}

void TreeComparison::SortIntoVersions(const std::vector<std::uint32_t>& entries,
                                      std::vector<std::size_t>& leader) {
  const std::size_t count = trees_.size();
  const std::size_t kNone = count;
  leader.assign(count, kNone);
  // Only regular files have contents to compare.
  constexpr std::uint8_t kNotRegular = 0x04 | kDirectory;
  std::vector<Copy> copies;
  for (std::size_t t = 0; t < count; ++t) {
    const std::uint32_t entry = entries[t];
    if (entry == kAbsent || trees_[t]->IsDirectory(entry) || leader[t] != kNone) continue;
    leader[t] = t;
    const VersionFacts facts = Facts(t, entry);
    const bool regular = (trees_[t]->entry(entry).attributes & kNotRegular) == 0;
    copies.assign(1, Copy{t, entry});
    for (std::size_t u = t + 1; u < count; ++u) {
      const std::uint32_t other = entries[u];
      if (other == kAbsent || trees_[u]->IsDirectory(other) || leader[u] != kNone) continue;
      const VersionRules::Verdict verdict = rules_.Compare(Facts(u, other), facts);
      if (verdict == VersionRules::Verdict::kSame) {
        leader[u] = t;
      } else if (verdict == VersionRules::Verdict::kSameIfContentsEqual && regular && content_ &&
                 (trees_[u]->entry(other).attributes & kNotRegular) == 0) {
        copies.push_back(Copy{u, other});
      }
    }
    if (copies.size() < 2) continue;
    // The bytes decide among the copies of this size: each joins the first of its kind;
    // one that could not be read, or changed while it was read, is a version of its own.
    const ContentGroups groups = content_(copies);
    for (std::size_t c = 0; c < copies.size(); ++c) {
      const int error = groups.error[c];
      if (error == kHostFileChanged) {
        ++content_changes_;
      } else if (error != 0) {
        ++content_errors_;
      }
      const std::size_t first = static_cast<std::size_t>(groups.group[c]);
      leader[copies[c].tree] = error == 0 && first < c ? copies[first].tree : copies[c].tree;
    }
  }
}

void TreeComparison::CompareDirectories(const std::vector<std::uint32_t>& directories,
                                        const Visitor& visit) {
  const std::size_t count = trees_.size();
  // Per tree the next child and the end of its directory's children; a tree that does not
  // take part has an empty range.
  std::vector<std::uint32_t> next(count, 0), end(count, 0);
  std::size_t taking_part = 0;
  for (std::size_t t = 0; t < count; ++t) {
    if (directories[t] == kAbsent) continue;
    const TreeSnapshot::Entry& dir = trees_[t]->entry(directories[t]);
    next[t] = dir.first_child;
    end[t] = dir.first_child + dir.child_count;
    ++taking_part;
  }
  if (taking_part == 0) return;

  Difference difference;
  difference.entries.assign(count, kAbsent);
  difference.versions.assign(count, 0);
  std::vector<std::uint32_t> below(count, kAbsent);
  std::vector<std::size_t> groups;  // the first tree of each version
  std::vector<std::size_t> leader;

  for (;;) {
    // The smallest name still to come.
    const char* name = nullptr;
    for (std::size_t t = 0; t < count; ++t) {
      while (next[t] < end[t] && !Selected(t, next[t])) ++next[t];
      if (next[t] >= end[t]) continue;
      const char* candidate = trees_[t]->name(next[t]);
      if (name == nullptr || FileEntry::CompareNamesI(candidate, name) < 0) name = candidate;
    }
    if (name == nullptr) return;

    std::size_t holders = 0, directories_held = 0, links_held = 0;
    for (std::size_t t = 0; t < count; ++t) {
      difference.entries[t] = kAbsent;
      difference.versions[t] = 0;
      below[t] = kAbsent;
      if (next[t] >= end[t] || FileEntry::CompareNamesI(trees_[t]->name(next[t]), name) != 0)
        continue;
      const std::uint32_t entry = next[t]++;
      difference.entries[t] = entry;
      if (holders++ == 0) difference.holder = t;
      if (trees_[t]->IsDirectory(entry)) {
        ++directories_held;
        if (trees_[t]->entry(entry).is_link) {
          ++links_held;
        } else {
          below[t] = entry;
        }
      }
    }

    // Sort the files into versions: each joins the first version it is the same as.
    SortIntoVersions(difference.entries, leader);
    groups.clear();
    for (std::size_t t = 0; t < count; ++t) {
      if (leader[t] == count) continue;
      if (leader[t] == t) {
        groups.push_back(t);
        difference.versions[t] = static_cast<int>(groups.size());
      } else {
        difference.versions[t] = difference.versions[leader[t]];
      }
    }
    // Numbered newest first.
    if (groups.size() > 1) {
      std::vector<int> order(groups.size());
      for (std::size_t g = 0; g < groups.size(); ++g) order[g] = static_cast<int>(g);
      std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        return VersionRules::NewestFirst(Facts(groups[a], difference.entries[groups[a]]),
                                         Facts(groups[b], difference.entries[groups[b]])) < 0;
      });
      std::vector<int> number(groups.size());
      for (std::size_t rank = 0; rank < order.size(); ++rank) {
        number[order[rank]] = static_cast<int>(rank) + 1;
      }
      for (std::size_t t = 0; t < count; ++t) {
        if (difference.versions[t] != 0)
          difference.versions[t] = number[difference.versions[t] - 1];
      }
    }

    // A file against a directory, or a directory against a link to one.
    const bool mixed = (directories_held != 0 && directories_held != holders) ||
                       (links_held != 0 && links_held != directories_held);
    if (holders != taking_part || mixed || groups.size() > 1) {
      ++differences_;
      visit(difference);
    }
    std::size_t walked = 0;
    for (std::size_t t = 0; t < count; ++t) walked += below[t] != kAbsent ? 1 : 0;
    if (walked >= 2) CompareDirectories(below, visit);
  }
}
