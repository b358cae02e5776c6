#pragma once

#include <iosfwd>
#include <string>

#include "app/tree_report.h"
#include "files/sync_plan.h"

// `qim --plan[=RULE] PATH...` and `qim --sync=RULE [--yes] PATH...`: the synchronization
// plan of the trees, without the screen. RULE is newest (the default of --plan),
// mirror=K or update=K. The plan is printed one action a line, fields separated by tabs,
// the path last (escaped as --report escapes it, a directory's ending in "/"):
//   copy<TAB>FROM>TO<TAB>BYTES<TAB>PATH
//   delete<TAB>TREE<TAB>BYTES<TAB>PATH
//   conflict<TAB>TREES<TAB>REASON<TAB>PATH      (TREES as 1,3)
// then, when there is anything to do, one line per tree:
//   total<TAB>TREE<TAB>COPIES<TAB>COPY_BYTES<TAB>DELETES<TAB>DELETE_BYTES<TAB>CONFLICTS
// With --json the same as one JSON object a line. --plan exits 0 when there is nothing
// to do, 1 with a plan, 2 on an error. --sync runs the plan only with --yes (else it
// exits 1 when there is a plan) and exits 0 when all was done, 1 when conflicts are
// left or something was skipped or stopped, 2 when an action failed or on an error.

struct SyncOptions {
  ReportOptions report;  // paths, mask, version rules, exclusions
  std::string rule = "newest";
  bool run = false;  // --sync
  bool yes = false;
  bool json = false;
  bool trash = true;  // what the run deletes or replaces goes to the trash
};

// Reads the options of a command line holding --plan or --sync: 0, or 2 with the reason.
int ReadSyncOptionsI(int argc, char** argv, SyncOptions& options, std::string& error);

// Makes, prints and (for --sync --yes) runs the plan inside the program's packages; the
// exit status.
int PlanTreesI(const SyncOptions& options, std::ostream& out, std::ostream& err);

// Runs a command line holding --plan or --sync; the exit status.
int RunSyncCommand(int argc, char** argv, std::ostream& out, std::ostream& err);

// The plan as the lines above, or as JSON lines.
void PrintSyncPlan(const SyncPlan& plan, bool json, std::ostream& out);
