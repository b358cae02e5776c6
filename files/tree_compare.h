#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "files/content_hash.h"
#include "listing/version_rules.h"
#include "platform/mask.h"
#include "platform/tree_snapshot.h"

// Compares whole directory trees, read into snapshots, name by name and level by level:
// the names of a directory are merged across the trees as a listing merges them, each
// file's copies are sorted into versions by the version rules, and every name that is not
// the same in all trees is handed to a visitor. A directory held by several trees is
// compared below among those that hold it; its own times do not count, since what it holds
// is compared. A version carries the host spelling of its name: trees that spell one DOS
// name differently hold different versions of it (directories so spelled differ, and are
// compared below). Where a tree holds several spellings of one name (aliases), each is
// paired with the same spelling in the other trees. A symbolic link is never walked into: it is a
// version of its own, the same as another link only when both hold the same target text, and it
// differs from a file or a directory. The mask selects files (and links); directories are always
// walked.
class TreeComparison {
 public:
  static constexpr std::uint32_t kAbsent = 0xFFFFFFFF;
  static constexpr std::uint32_t kUnknown = 0xFFFFFFFE;

  // One name that differs. Per tree: the entry holding the name (kAbsent when the tree
  // lacks it, or does not take part below a directory it lacks; kUnknown below one of its
  // directories that could not be read) and the number of its version (1 the newest; 0
  // for a directory or a tree without the name).
  struct Difference {
    std::size_t holder = 0;  // a tree that holds the name, for its path
    std::vector<std::uint32_t> entries;
    std::vector<int> versions;
  };
  using Visitor = std::function<void(const Difference&)>;

  // One tree's copy of a name.
  struct Copy {
    std::size_t tree = 0;
    std::uint32_t entry = 0;
  };
  // With content checks: how the copies of one name, of equal sizes and attributes (in
  // tree order), compare by their bytes, as GroupByContent says for files on disk.
  using ContentFn = std::function<ContentGroups(const std::vector<Copy>& copies)>;

  TreeComparison(std::vector<const TreeSnapshot*> trees, const VersionRules& rules,
                 std::string_view mask, ContentFn content);

  // Visits every difference, depth first in name order: the number of differences.
  long Run(const Visitor& visit);
  // How many files could not be read for their contents, and how many changed while
  // they were read (each then counts as a version of its own).
  long content_errors() const { return content_errors_; }
  long content_changes() const { return content_changes_; }

  // The path of an entry below its tree's root: host names joined with '/'.
  static std::string RelativePath(const TreeSnapshot& tree, std::uint32_t entry);

 private:
  void CompareDirectories(const std::vector<std::uint32_t>& directories, const Visitor& visit);
  // Compares the entries (per tree, or kAbsent, kUnknown) of one name, and below them.
  void CompareName(const std::vector<std::uint32_t>& entries, std::size_t taking_part,
                   const Visitor& visit);
  // Whether two entries spell their name differently on their hosts.
  bool SpelledApart(std::size_t tree_a, std::uint32_t a, std::size_t tree_b, std::uint32_t b) const;
  bool Selected(std::size_t tree, std::uint32_t entry) const;
  VersionFacts Facts(std::size_t tree, std::uint32_t entry) const;
  // Whether two files or links hold the same version: the same, different, or the same
  // when their bytes are (then both are regular files and content checks are on).
  VersionRules::Verdict Relate(std::size_t tree_a, std::uint32_t a, std::size_t tree_b,
                               std::uint32_t b) const;
  // Per tree holding a file or link of the name: the first tree whose version it is.
  void SortIntoVersions(const std::vector<std::uint32_t>& entries,
                        std::vector<std::size_t>& leader);

  std::vector<const TreeSnapshot*> trees_;
  VersionRules rules_;
  MaskMatcher mask_;
  bool selects_all_;  // "*.*" selects every name: no need to match
  ContentFn content_;
  long differences_ = 0;
  long content_errors_ = 0;
  long content_changes_ = 0;
};
