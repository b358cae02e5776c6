#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/ref.h"
#include "files/content_hash.h"
#include "files/tree_compare.h"
#include "paths/path_name.h"
#include "platform/tree_snapshot.h"

// The trees of a comparison, each read whole from its path: a directory tree through the
// platform's walk (all of them at the same time), a place inside an archive through the
// archiver's listing. Also compares the bytes of their files for content checks.
class ComparedTrees {
 public:
  ComparedTrees() = default;
  ComparedTrees(const ComparedTrees&) = delete;
  ComparedTrees& operator=(const ComparedTrees&) = delete;

  // A directory that could not be read: the tree, its entry (0 the root) and the errno,
  // or kListingUnusable for a place inside an archive; or kListingPartial for a tree
  // inside an archive that could be read only in part (entry 0).
  struct Problem {
    std::size_t tree = 0;
    std::uint32_t entry = 0;
    int error = 0;
  };
  static constexpr int kListingUnusable = -1;
  static constexpr int kListingPartial = -2;

  // Reads the trees at the paths (DOS texts): 0; 1 when a directory below a root could not
  // be read or an archive only in part; 2 when a root could not. `problems` then says
  // which.
  int ReadI(const std::vector<std::string>& texts, std::vector<Problem>& problems);

  std::size_t count() const { return trees_.size(); }
  const TreeSnapshot& tree(std::size_t index) const { return trees_[index]->snapshot; }
  std::vector<const TreeSnapshot*> snapshots() const;
  // True when the tree is a place inside an archive.
  bool InArchive(std::size_t index) const { return trees_[index]->in_archive; }

  // The path of an entry of a tree (files below the root are never taken as archives).
  Ref<PathName> EntryPathU(std::size_t tree, std::uint32_t entry) const;

  // The host path of an entry of a tree on disk; empty inside an archive.
  std::string HostPath(std::size_t tree, std::uint32_t entry) const;

  // How copies compare by their bytes (as TreeComparison asks): files on disk as
  // GroupByContent compares them, with the cache when given; members of archives by a
  // hash of their bytes, read through the block cache (on the main thread only).
  ContentGroups CompareContentI(const std::vector<TreeComparison::Copy>& copies,
                                ContentCache* cache);
  // Compares the copies of each question of files on disk ahead, several at a time on
  // worker threads; CompareContentI then answers them from what was found.
  void CompareAhead(const std::vector<std::vector<TreeComparison::Copy>>& questions,
                    ContentCache* cache);

 private:
  struct Tree {
    Ref<PathName> root;
    std::string host_root;  // empty inside an archive, or when it could not be resolved
    bool in_archive = false;
    bool damaged = false;  // the archiver met damage: the tree is what it read before
    TreeSnapshot snapshot;
  };
  // The xxHash of a file's bytes, read through the block cache: 0, or an errno.
  int HashContentI(std::size_t tree, std::uint32_t entry, std::uint64_t& hash);
  static std::uint64_t Key(const TreeComparison::Copy& copy) {
    return (static_cast<std::uint64_t>(copy.tree) << 32) | copy.entry;
  }
  void ReadArchiveDirectoryI(Tree& tree, PathName* path, std::uint32_t directory);

  std::vector<std::unique_ptr<Tree>> trees_;
  // What CompareAhead found, by the first copy of each question.
  std::unordered_map<std::uint64_t, ContentGroups> ahead_;
};
