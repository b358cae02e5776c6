#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "files/sync_plan.h"

class PathName;

// What a run of a plan did, counted in actions (one per tree and name).
struct SyncOutcome {
  long done = 0;
  long skipped = 0;  // the entry was not what the plan saw any more
  long failed = 0;
  long conflicts = 0;  // left for the user
  long left = 0;       // not reached: the run was stopped
  bool stopped = false;
};

// How far a run got, before each action.
struct SyncProgress {
  long actions_done = 0;
  long actions_total = 0;
  std::uint64_t bytes_done = 0;
  std::uint64_t bytes_total = 0;
  const SyncItem* item = nullptr;
  std::size_t tree = 0;
};

// Carries out a plan's actions in order with the operations of Copy and Delete: before
// each one, the entries it reads and replaces are checked against what the plan saw
// (kind, size and modification time; for a directory that goes, all it holds), and one
// that changed since is skipped. Copies go through a temporary name, keep times and
// modes and make links again as links; a read-only target is refused.
class SyncRun {
 public:
  // Before each action: false stops the run there.
  using ProgressFn = std::function<bool(const SyncProgress&)>;
  // An action that was skipped or failed, with why.
  using NoticeFn = std::function<void(const SyncItem&, std::size_t tree, const std::string&)>;

  // The roots are the trees' DOS texts, in the plan's order.
  SyncRun(const SyncPlan& plan, std::vector<std::string> roots);

  SyncOutcome RunI(const ProgressFn& progress, const NoticeFn& notice);

 private:
  int ActI(const SyncItem& item, std::size_t tree, std::string& why);
  std::string TextOf(std::size_t tree, const SyncItem& item) const;

  const SyncPlan& plan_;
  std::vector<std::string> roots_;
};

// Takes away an entry the plan deletes or replaces, a directory with all it holds: into
// the trash when it is used, else deleted. 0, or an errno.
int DiscardForPlanI(PathName* path);
