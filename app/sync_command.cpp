/*
 * Runs the screenless --plan and --sync commands. ReadSyncOptionsI takes the sync-only flags and
 * hands every other argument to ReadReportOptionsI. RunSyncCommand then sets the trash choice and
 * end-signal handling, builds the program packages and calls PlanTreesI. PlanTreesI reads every
 * tree and refuses on any read problem or any tree inside an archive. It then compares the trees,
 * builds and prints the plan, and runs it with SyncRun only when both --sync and --yes were given.
 * The three status constants below are the only values these functions return.
 */
#include "app/sync_command.h"

#include <cstring>
#include <nlohmann/json.hpp>
#include <ostream>
#include <vector>

#include "app/program_packages.h"
#include "core/errors.h"
#include "core/lru_heap.h"
#include "files/compared_trees.h"
#include "files/program_paths.h"
#include "files/sync_run.h"
#include "files/tree_compare.h"
#include "listing/exclusions.h"
#include "platform/dos_path.h"
#include "platform/end_signals.h"
#include "platform/process_basics.h"
#include "platform/trash.h"

namespace {
// ReadSyncOptionsI returns only 0 or kTrouble; PlanTreesI and RunSyncCommand may return any of the
// three.
constexpr int kNothingToDo = 0;
constexpr int kSomethingLeft = 1;
constexpr int kTrouble = 2;
using Act = SyncAction::Kind;
using Seen = SyncSeen::Kind;
using Json = nlohmann::json;

// When text begins with prefix, rest is set just past it: "--plan=mirror=2" with "--plan=" leaves
// rest at "mirror=2". On a mismatch rest is left untouched.
bool StartsWith(const char* text, const char* prefix, const char*& rest) {
  const std::size_t n = std::strlen(prefix);
  if (std::strncmp(text, prefix, n) != 0) return false;
  rest = text + n;
  return true;
}

// The exclusions of a plan hold while it is made and run.
class PlanExclusions {
 public:
  explicit PlanExclusions(const std::vector<std::string>& patterns) {
    InstallExclusionsI(patterns);
  }
  // Installing an empty list when the object leaves scope keeps a plan's exclusions from
  // outlasting it, on early returns too.
  ~PlanExclusions() { InstallExclusionsI({}); }
  PlanExclusions(const PlanExclusions&) = delete;
  PlanExclusions& operator=(const PlanExclusions&) = delete;
};

// Used only by the JSON lines. Every kind other than the two directory kinds counts as a file,
// named a link when is_link is set.
const char* KindName(const SyncSeen& seen) {
  switch (seen.kind) {
    case Seen::kDirectory:
      return "directory";
    case Seen::kDirectoryLink:
      return "directory link";
    default:
      return seen.is_link ? "file link" : "file";
  }
}

// Only a real directory gets the trailing slash; a directory link is shown without one.
std::string ShownPath(const SyncItem& item, const SyncSeen& seen) {
  return EscapeReportText(item.path) + (seen.kind == Seen::kDirectory ? "/" : "");
}

// Joins the 1-based numbers of the trees whose action is a conflict; conflicts in trees 0 and 2
// give "1,3".
std::string ConflictTrees(const SyncItem& item) {
  std::string trees;
  for (std::size_t t = 0; t < item.actions.size(); ++t) {
    if (item.actions[t].kind != Act::kConflict) continue;
    if (!trees.empty()) trees += ',';
    trees += std::to_string(t + 1);
  }
  return trees;
}

// Trees are printed 1-based, so from 0 into tree 2 prints "copy 1>3". A copy shows its source
// entry's bytes, a delete the bytes of the entry it removes. Other kinds print nothing, since a
// conflict gets its own line.
void PrintLine(const SyncItem& item, std::size_t t, std::ostream& out) {
  const SyncAction& action = item.actions[t];
  if (action.kind == Act::kCopy) {
    const SyncSeen& from = item.seen[action.from];
    out << "copy\t" << action.from + 1 << '>' << t + 1 << '\t' << from.bytes << '\t'
        << ShownPath(item, from) << '\n';
  } else if (action.kind == Act::kDelete) {
    const SyncSeen& seen = item.seen[t];
    out << "delete\t" << t + 1 << '\t' << seen.bytes << '\t' << ShownPath(item, seen) << '\n';
  }
}

void PrintJson(const SyncItem& item, std::size_t t, std::ostream& out) {
  const SyncAction& action = item.actions[t];
  Json line;
  // Unlike the text line, the path has no trailing slash; the kind field tells a directory apart
  // instead.
  if (action.kind == Act::kCopy) {
    const SyncSeen& from = item.seen[action.from];
    line = {
        {"action", "copy"},    {"from", action.from + 1}, {"to", t + 1},
        {"bytes", from.bytes}, {"kind", KindName(from)},  {"path", EscapeReportText(item.path)}};
  } else if (action.kind == Act::kDelete) {
    const SyncSeen& seen = item.seen[t];
    line = {{"action", "delete"},
            {"tree", t + 1},
            {"bytes", seen.bytes},
            {"kind", KindName(seen)},
            {"path", EscapeReportText(item.path)}};
  } else {
    // A conflict or empty action writes no JSON line here.
    return;
  }
  out << line.dump() << '\n';
}

void PrintConflict(const SyncItem& item, bool json, std::ostream& out) {
  // The text form reuses the comma string; the JSON form lists the same tree numbers as an array
  // of integers.
  if (!json) {
    out << "conflict\t" << ConflictTrees(item) << '\t' << item.conflict << '\t'
        << EscapeReportText(item.path) << '\n';
    return;
  }
  Json trees = Json::array();
  for (std::size_t t = 0; t < item.actions.size(); ++t) {
    if (item.actions[t].kind == Act::kConflict) trees.push_back(t + 1);
  }
  out << Json{{"action", "conflict"},
              {"trees", trees},
              {"reason", item.conflict},
              {"path", EscapeReportText(item.path)}}
             .dump()
      << '\n';
}

// How many PATH arguments the command line has.
int CountPaths(int argc, char** argv) {
  // Counts every argument not starting with "--", and everything after a bare "--", which itself
  // is not counted: "a -- --b" gives 2.
  int paths = 0;
  bool only_paths = false;
  for (int i = 1; i < argc; ++i) {
    if (only_paths || std::strncmp(argv[i], "--", 2) != 0) {
      ++paths;
    } else if (std::strcmp(argv[i], "--") == 0) {
      only_paths = true;
    }
  }
  return paths;
}
}  // namespace

void PrintSyncPlan(const SyncPlan& plan, bool json, std::ostream& out) {
  // Each item prints its conflict line first, then its actions in tree order.
  for (const SyncItem& item : plan.items()) {
    if (item.conflict != nullptr) PrintConflict(item, json, out);
    for (std::size_t t = 0; t < item.actions.size(); ++t) {
      if (json) {
        PrintJson(item, t, out);
      } else {
        PrintLine(item, t, out);
      }
    }
  }
  // With nothing to do the output ends here, so no total lines follow.
  if (plan.Empty()) return;
  const std::vector<SyncTotals> totals = plan.Totals();
  for (std::size_t t = 0; t < totals.size(); ++t) {
    const SyncTotals& total = totals[t];
    if (json) {
      out << Json{{"action", "total"},           {"tree", t + 1},
                  {"copies", total.copies},      {"copy_bytes", total.copy_bytes},
                  {"deletes", total.deletes},    {"delete_bytes", total.delete_bytes},
                  {"conflicts", total.conflicts}}
                 .dump()
          << '\n';
    } else {
      out << "total\t" << t + 1 << '\t' << total.copies << '\t' << total.copy_bytes << '\t'
          << total.deletes << '\t' << total.delete_bytes << '\t' << total.conflicts << '\n';
    }
  }
}

int ReadSyncOptionsI(int argc, char** argv, SyncOptions& options, std::string& error) {
  // The options of the comparison are read as --report reads them.
  std::vector<char*> rest = {argv[0]};
  bool only_paths = false, plan = false;
  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i];
    const char* value = nullptr;
    if (only_paths || std::strncmp(arg, "--", 2) != 0) {
      rest.push_back(argv[i]);
    } else if (std::strcmp(arg, "--") == 0) {
      only_paths = true;
      rest.push_back(argv[i]);
    } else if (std::strcmp(arg, "--plan") == 0) {
      plan = true;
    } else if (StartsWith(arg, "--plan=", value)) {
      plan = true;
      options.rule = value;
    } else if (StartsWith(arg, "--sync=", value)) {
      options.run = true;
      options.rule = value;
    } else if (std::strcmp(arg, "--yes") == 0) {
      options.yes = true;
    } else if (std::strcmp(arg, "--json") == 0) {
      options.json = true;
    } else if (std::strcmp(arg, "--no-trash") == 0) {
      options.trash = false;
    } else {
      rest.push_back(argv[i]);
    }
  }
  // One test covers both mistakes: both set, or neither. A bare "--sync" without "=RULE" falls
  // through to rest, so it reaches the second message.
  if (plan == options.run) {
    error = plan ? "--plan and --sync exclude each other" : "--sync needs a RULE: --sync=RULE";
    return kTrouble;
  }
  // Counted on the full argv so that the message names --plan or --sync.
  if (CountPaths(argc, argv) < 2) {
    error = std::string(plan ? "--plan" : "--sync") + " needs at least two PATHs";
    return kTrouble;
  }
  // The null entry ends rest like a real argv; the count passed excludes it.
  rest.push_back(nullptr);
  if (ReadReportOptionsI(static_cast<int>(rest.size()) - 1, rest.data(), options.report, error)) {
    return kTrouble;
  }
  // The rule is checked against the number of paths here, so mirror=3 with two PATHs fails before
  // RunSyncCommand builds any package. PlanTreesI parses it again.
  SyncRule rule;
  if (!ReadSyncRule(options.rule, options.report.paths.size(), rule, error)) return kTrouble;
  return 0;
}

int PlanTreesI(const SyncOptions& options, std::ostream& out, std::ostream& err) {
  const ReportOptions& report = options.report;
  SyncRule rule;
  std::string error;
  if (!ReadSyncRule(options.rule, report.paths.size(), rule, error)) {
    err << "qim: " << error << "\n";
    return kTrouble;
  }
  // The exclusions apply while the trees are read, compared and run, and are removed on every
  // return path.
  PlanExclusions exclusions(report.exclusions);
  std::vector<std::string> texts;
  // Each PATH argument is converted from its host form before the trees are read.
  for (const std::string& path : report.paths) texts.push_back(DosTextFromHostArgument(path));
  ComparedTrees trees;
  std::vector<ComparedTrees::Problem> problems;
  const int read = trees.ReadI(texts, problems);
  for (const ComparedTrees::Problem& problem : problems) {
    std::string path = report.paths[problem.tree];
    // Entry 0 is the tree root itself; any other entry appends its path relative to that root.
    if (problem.entry != 0) {
      path += '/' + TreeComparison::RelativePath(trees.tree(problem.tree), problem.entry);
    }
    // kListingUnusable is not a platform code, so it gets its own text. A platform code with no
    // text shows as "unreadable".
    const char* reason = problem.error == ComparedTrees::kListingUnusable
                             ? "the archive listing is unusable"
                             : PlatformErrorText(problem.error);
    err << "qim: " << EscapeReportText(path) << ": " << (reason != nullptr ? reason : "unreadable")
        << "\n";
  }
  // A plan made from part of a tree could delete or replace what it did not see.
  if (read != 0) return kTrouble;
  // Trees inside an archive are refused only after all of them have been read.
  for (std::size_t t = 0; t < trees.count(); ++t) {
    if (trees.InArchive(t)) {
      err << "qim: " << EscapeReportText(report.paths[t])
          << ": a place inside an archive cannot be synchronized\n";
      return kTrouble;
    }
  }
  // The comparison calls back into trees to compare the contents of the files it lists; failures
  // are counted in content_errors.
  TreeComparison comparison(trees.snapshots(), report.rules, report.mask,
                            [&trees](const std::vector<TreeComparison::Copy>& copies) {
                              return trees.CompareContentI(copies, nullptr);
                            });
  SyncPlan plan;
  plan.Build(trees, comparison, report.rules, report.mask, rule);
  // Any content error stops the command before printing, so a plan built on an incomplete
  // comparison is never shown or run.
  if (comparison.content_errors() != 0) return kTrouble;
  PrintSyncPlan(plan, options.json, out);
  // Flushed so the plan is fully written before the run's messages on err.
  out.flush();
  if (plan.Empty()) return kNothingToDo;
  if (!options.run) return kSomethingLeft;
  if (!options.yes) {
    err << "qim: nothing done; --yes runs the plan\n";
    return kSomethingLeft;
  }

  // One root per tree, in tree order, taken from each tree's entry 0.
  std::vector<std::string> roots;
  for (std::size_t t = 0; t < trees.count(); ++t)
    roots.push_back(trees.EntryPathU(t, 0)->DosText());
  SyncRun run(plan, roots);
  const SyncOutcome outcome = run.RunI(
      // Asked to end: the run stops between files.
      [](const SyncProgress&) { return !EndSignalled(); },
      [&](const SyncItem& item, std::size_t tree, const std::string& why) {
        err << "qim: " << EscapeReportText(item.path) << " (tree " << tree + 1 << "): " << why
            << "\n";
      });
  err << "qim: " << outcome.done << " done, " << outcome.skipped << " skipped, " << outcome.failed
      << " failed, " << outcome.conflicts << " conflicts left";
  if (outcome.stopped) err << ", stopped with " << outcome.left << " not done";
  err << "\n";
  // A failed action outranks skipped items, leftover conflicts and a stop.
  if (outcome.failed != 0) return kTrouble;
  if (outcome.skipped != 0 || outcome.conflicts != 0 || outcome.stopped) return kSomethingLeft;
  return kNothingToDo;
}

int RunSyncCommand(int argc, char** argv, std::ostream& out, std::ostream& err) {
  SyncOptions options;
  std::string error;
  // Options are read first, so a bad command line exits 2 before the archivers, the trash setting
  // or any package is touched.
  if (ReadSyncOptionsI(argc, argv, options, error) != 0) {
    err << "qim: " << error << "\n";
    return kTrouble;
  }
  PutArchiversOnPathI();
  SetTrashUsed(options.trash);
  int status;
  {
    // A signal stops the run between files and lets an unfinished copy go.
    ScopedEndSignals end_signals;
    ProgramPackages packages;
    SetErrorNotice(nullptr);
    status = PlanTreesI(options, out, err);
    // The program's LRU heap is emptied while the packages are still alive, before they are
    // destroyed at the closing brace.
    LRUHeap::Program().MDiscardAllV();
  }
  return status;
}
