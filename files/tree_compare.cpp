#include "files/tree_compare.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "listing/exclusions.h"
#include "listing/file_entry.h"
#include "platform/host_file_read.h"

namespace {
constexpr std::uint8_t kDirectory = 0x10;

// Only regular files have contents to compare.
constexpr std::uint8_t kNotRegular = 0x04 | kDirectory;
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
  // Roots taken as links (a link compared in its parent) are compared as links.
  bool any_link = false, all_links = true;
  for (const TreeSnapshot* tree : trees_) {
    any_link = any_link || tree->entry(0).is_link;
    all_links = all_links && tree->entry(0).is_link;
  }
  if (any_link) {
    bool same = all_links;
    for (std::size_t t = 1; t < trees_.size() && same; ++t) {
      same = Relate(t, 0, 0, 0) == VersionRules::Verdict::kSame;
    }
    if (same) return 0;
    Difference difference;
    difference.entries = roots;
    difference.versions.assign(trees_.size(), 0);
    ++differences_;
    visit(difference);
    return differences_;
  }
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

VersionRules::Verdict TreeComparison::Relate(std::size_t tree_a, std::uint32_t a,
                                             std::size_t tree_b, std::uint32_t b) const {
  using Verdict = VersionRules::Verdict;
  // Another spelling of the name is another version, whatever it holds.
  if (SpelledApart(tree_a, a, tree_b, b)) return Verdict::kDifferent;
  const bool link_a = trees_[tree_a]->entry(a).is_link;
  const bool link_b = trees_[tree_b]->entry(b).is_link;
  // Links are the same when they hold the same target text, as `rsync -l` compares them.
  if (link_a || link_b) {
    return link_a && link_b &&
                   std::strcmp(trees_[tree_a]->link_target(a), trees_[tree_b]->link_target(b)) == 0
               ? Verdict::kSame
               : Verdict::kDifferent;
  }
  // Permission bits, where asked for and both trees are on disk.
  if (rules_.modes && trees_[tree_a]->spelled() && trees_[tree_b]->spelled() &&
      trees_[tree_a]->entry(a).mode != trees_[tree_b]->entry(b).mode) {
    return Verdict::kDifferent;
  }
  const Verdict verdict = rules_.Compare(Facts(tree_a, a), Facts(tree_b, b));
  if (verdict != Verdict::kSameIfContentsEqual) return verdict;
  const bool regular = (trees_[tree_a]->entry(a).attributes & kNotRegular) == 0 &&
                       (trees_[tree_b]->entry(b).attributes & kNotRegular) == 0;
  return regular && content_ ? verdict : Verdict::kDifferent;
}

void TreeComparison::SortIntoVersions(const std::vector<std::uint32_t>& entries,
                                      std::vector<std::size_t>& leader) {
  const std::size_t count = trees_.size();
  const std::size_t kNone = count;
  leader.assign(count, kNone);
  auto held = [&](std::size_t t) {
    const std::uint32_t entry = entries[t];
    return entry != kAbsent && entry != kUnknown && !trees_[t]->IsRealDirectory(entry);
  };
  std::vector<Copy> copies;
  for (std::size_t t = 0; t < count; ++t) {
    if (!held(t) || leader[t] != kNone) continue;
    leader[t] = t;
    copies.assign(1, Copy{t, entries[t]});
    for (std::size_t u = t + 1; u < count; ++u) {
      if (!held(u) || leader[u] != kNone) continue;
      const VersionRules::Verdict verdict = Relate(u, entries[u], t, entries[t]);
      if (verdict == VersionRules::Verdict::kSame) {
        leader[u] = t;
      } else if (verdict == VersionRules::Verdict::kSameIfContentsEqual) {
        copies.push_back(Copy{u, entries[u]});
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

bool TreeComparison::SpelledApart(std::size_t tree_a, std::uint32_t a, std::size_t tree_b,
                                  std::uint32_t b) const {
  // Names inside archives are only DOS names: they spell nothing.
  if (!trees_[tree_a]->spelled() || !trees_[tree_b]->spelled()) return false;
  return std::strcmp(trees_[tree_a]->host_name(a), trees_[tree_b]->host_name(b)) != 0;
}

void TreeComparison::CompareDirectories(const std::vector<std::uint32_t>& directories,
                                        const Visitor& visit) {
  const std::size_t count = trees_.size();
  // Per tree the children in the order of the DOS names their host names map to (an
  // alias beside the name it stands in for), the next of them and the end; a tree that
  // does not take part has an empty range. Without aliases that is the stored order.
  std::vector<std::vector<std::uint32_t>> order(count);
  std::vector<std::uint32_t> next(count, 0), end(count, 0);
  std::size_t taking_part = 0;
  // A tree whose directory could not be read (wholly) cannot say what is below it: it
  // takes no part, and its field is unknown rather than absent.
  std::vector<bool> unknown(count, false);
  for (std::size_t t = 0; t < count; ++t) {
    if (directories[t] == kAbsent || directories[t] == kUnknown) {
      unknown[t] = directories[t] == kUnknown;
      continue;
    }
    const TreeSnapshot::Entry& dir = trees_[t]->entry(directories[t]);
    if (dir.error != 0) {
      unknown[t] = true;
      continue;
    }
    if (dir.has_aliases) {
      const TreeSnapshot& tree = *trees_[t];
      for (std::uint32_t c = 0; c < dir.child_count; ++c) order[t].push_back(dir.first_child + c);
      std::stable_sort(order[t].begin(), order[t].end(), [&tree](std::uint32_t a, std::uint32_t b) {
        return FileEntry::CompareNamesI(tree.base_name(a), tree.base_name(b)) < 0;
      });
      end[t] = dir.child_count;
    } else {
      next[t] = dir.first_child;
      end[t] = dir.first_child + dir.child_count;
    }
    ++taking_part;
  }
  if (taking_part == 0) return;
  auto child = [&order](std::size_t t, std::uint32_t i) {
    return order[t].empty() ? i : order[t][i];
  };

  std::vector<std::vector<std::uint32_t>> run(count);
  std::vector<std::uint32_t> entries(count);
  std::vector<const char*> spellings;
  for (;;) {
    // The smallest name still to come.
    const char* name = nullptr;
    for (std::size_t t = 0; t < count; ++t) {
      while (next[t] < end[t] && !Selected(t, child(t, next[t]))) ++next[t];
      if (next[t] >= end[t]) continue;
      const char* candidate = trees_[t]->base_name(child(t, next[t]));
      if (name == nullptr || FileEntry::CompareNamesI(candidate, name) < 0) name = candidate;
    }
    if (name == nullptr) return;

    // Each tree's entries of that name: one, or several where host names collided.
    bool several = false;
    for (std::size_t t = 0; t < count; ++t) {
      run[t].clear();
      for (; next[t] < end[t]; ++next[t]) {
        const std::uint32_t e = child(t, next[t]);
        if (FileEntry::CompareNamesI(trees_[t]->base_name(e), name) != 0) break;
        if (Selected(t, e)) run[t].push_back(e);
      }
      several = several || run[t].size() > 1;
    }
    if (!several) {
      for (std::size_t t = 0; t < count; ++t) {
        entries[t] = !run[t].empty() ? run[t][0] : unknown[t] ? kUnknown : kAbsent;
      }
      CompareName(entries, taking_part, visit);
      continue;
    }
    // A tree holds several spellings of the name: each spelling is paired with the same
    // spelling in the other trees, one line each.
    spellings.clear();
    for (std::size_t t = 0; t < count; ++t) {
      for (std::uint32_t e : run[t]) spellings.push_back(trees_[t]->host_name(e));
    }
    std::sort(spellings.begin(), spellings.end(),
              [](const char* a, const char* b) { return std::strcmp(a, b) < 0; });
    spellings.erase(
        std::unique(spellings.begin(), spellings.end(),
                    [](const char* a, const char* b) { return std::strcmp(a, b) == 0; }),
        spellings.end());
    for (const char* spelling : spellings) {
      for (std::size_t t = 0; t < count; ++t) {
        entries[t] = unknown[t] ? kUnknown : kAbsent;
        for (std::uint32_t e : run[t]) {
          if (std::strcmp(trees_[t]->host_name(e), spelling) == 0) entries[t] = e;
        }
      }
      CompareName(entries, taking_part, visit);
    }
  }
}

void TreeComparison::CompareName(const std::vector<std::uint32_t>& entries, std::size_t taking_part,
                                 const Visitor& visit) {
  const std::size_t count = trees_.size();
  Difference difference;
  difference.entries = entries;
  difference.versions.assign(count, 0);
  std::vector<std::uint32_t> below(count, kAbsent);
  std::size_t holders = 0, directories_held = 0;
  bool spelled_apart = false;
  std::size_t first_directory = 0;
  for (std::size_t t = 0; t < count; ++t) {
    const std::uint32_t entry = entries[t];
    if (entry == kUnknown) below[t] = kUnknown;
    if (entry == kAbsent || entry == kUnknown) continue;
    if (holders++ == 0) difference.holder = t;
    // A link is never walked into: it is a version of its own, as a file is.
    if (trees_[t]->IsRealDirectory(entry)) {
      if (directories_held++ == 0) {
        first_directory = t;
      } else {
        // Directories spelled differently are not the same entry, though compared below.
        spelled_apart =
            spelled_apart || SpelledApart(t, entry, first_directory, entries[first_directory]);
      }
      below[t] = entry;
    }
  }

  // Sort the files and links into versions: each joins the first version it is the same as.
  std::vector<std::size_t> leader;
  SortIntoVersions(entries, leader);
  std::vector<std::size_t> groups;  // the first tree of each version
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
      const std::size_t ta = groups[a], tb = groups[b];
      const std::uint32_t ea = difference.entries[ta], eb = difference.entries[tb];
      const bool link_a = trees_[ta]->entry(ea).is_link, link_b = trees_[tb]->entry(eb).is_link;
      // Links after files, by their target text.
      if (link_a || link_b) {
        if (link_a != link_b) return link_b;
        return std::strcmp(trees_[ta]->link_target(ea), trees_[tb]->link_target(eb)) < 0;
      }
      return VersionRules::NewestFirst(Facts(ta, ea), Facts(tb, eb)) < 0;
    });
    std::vector<int> number(groups.size());
    for (std::size_t rank = 0; rank < order.size(); ++rank) {
      number[order[rank]] = static_cast<int>(rank) + 1;
    }
    for (std::size_t t = 0; t < count; ++t) {
      if (difference.versions[t] != 0) difference.versions[t] = number[difference.versions[t] - 1];
    }
  }

  // A file or a link against a directory.
  const bool mixed = directories_held != 0 && directories_held != holders;
  if (holders != taking_part || mixed || groups.size() > 1 || spelled_apart) {
    ++differences_;
    visit(difference);
  }
  std::size_t walked = 0;
  for (std::size_t t = 0; t < count; ++t) {
    walked += below[t] != kAbsent && below[t] != kUnknown ? 1 : 0;
  }
  if (walked >= 2) CompareDirectories(below, visit);
}
