#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "listing/version_rules.h"

class ComparedTrees;
class TreeComparison;

// How a plan makes the trees match:
// - newest: every tree gets the newest version of each file and the names it lacks;
//   nothing is deleted;
// - mirror=K: every tree becomes like tree K; names K lacks are deleted;
// - update=K: a tree gets K's version where K's is newer or the tree lacks the name;
//   nothing is deleted and nothing newer is replaced.
struct SyncRule {
  enum class Kind { kNewest, kMirror, kUpdate };
  Kind kind = Kind::kNewest;
  std::size_t tree = 0;  // mirror and update: the tree, counted from 0
};

// Reads "newest", "mirror=K" or "update=K" (K from 1 to the count of trees): true, or
// false with the reason.
bool ReadSyncRule(std::string_view text, std::size_t tree_count, SyncRule& rule,
                  std::string& error);
// The rule as it is written ("mirror=2").
std::string SyncRuleText(const SyncRule& rule);

// What one tree held under a name when the plan was made, and so what a run expects to
// find there before it acts. A tree that gets a directory copied in by an earlier action
// of the plan is seen holding the copy's entries.
struct SyncSeen {
  enum class Kind : std::uint8_t { kOutside, kAbsent, kFile, kDirectory, kDirectoryLink };
  Kind kind = Kind::kOutside;  // kOutside: the directory above is not in the tree
  bool is_link = false;        // a file reached through a symbolic link
  std::int64_t mtime = 0;
  std::uint64_t size = 0;
  std::uint64_t bytes = 0;  // a file's size, or all that a directory holds
  std::uint32_t files = 0;  // 1 for a file, or the files a directory holds
  // A directory: the sum of SyncEntryPrint over all it holds, so that a run can tell
  // whether anything below it changed before it deletes or replaces it.
  std::uint64_t print = 0;
};

// One entry's share of a directory's print: its host name, kind, size and time.
std::uint64_t SyncEntryPrint(std::string_view host_name, bool directory, bool link,
                             std::uint64_t size, std::int64_t mtime);

struct SyncAction {
  enum class Kind : std::uint8_t { kLeave, kCopy, kDelete, kConflict };
  Kind kind = Kind::kLeave;
  std::size_t from = 0;  // kCopy: the tree copied from
};

// One name that is not the same in all the trees, and what the plan does in each.
struct SyncItem {
  std::string path;      // below the roots: host names joined by '/'
  std::string dos_path;  // below the roots: DOS names joined by '\'
  std::vector<SyncSeen> seen;
  std::vector<SyncAction> actions;
  const char* conflict = nullptr;  // why the rule cannot decide, for a conflict

  bool HasWork() const;
};

// What a plan does to one tree.
struct SyncTotals {
  long copies = 0;  // entries copied in (a directory counts once)
  std::uint64_t copy_bytes = 0;
  long deletes = 0;
  std::uint64_t delete_bytes = 0;
  long conflicts = 0;
};

// A synchronization plan: the comparison walk of the trees under the mask and exclusions
// of the run, with one action per tree for every difference. A conflict leaves every tree
// it involves alone. Directories are copied and deleted whole; one whose removal would take
// names the comparison leaves out (excluded, or not selected by the mask) with it is a
// conflict instead.
class SyncPlan {
 public:
  // Makes the plan; the comparison's version rules decide what is the same.
  void Build(const ComparedTrees& trees, TreeComparison& comparison, const VersionRules& rules,
             std::string_view mask, const SyncRule& rule);

  const std::vector<SyncItem>& items() const { return items_; }
  std::vector<SyncItem>& items() { return items_; }
  std::size_t tree_count() const { return tree_count_; }
  // Totals per tree, worked out from the items' current actions.
  std::vector<SyncTotals> Totals() const;
  // True when the plan has neither actions nor conflicts.
  bool Empty() const;

 private:
  std::vector<SyncItem> items_;
  std::size_t tree_count_ = 0;
};
