/*
 * Tests the tree-synchronising planner and runner from the command line and through the library.
 * Qim turns one-letter words into temporary tree paths and sends them through the same option
 * reader and planner the program uses, returning status, standard output and error text. Planned
 * builds a plan straight from the compared trees, so a test can change the trees before SyncRun
 * carries the plan out. The cases cover plan lines and totals, conflicts, preset rules leaving the
 * trees identical by diff, items changed since planning, a stopped run, read-only targets, the
 * trash, links, exclusions and JSON lines.
 */
#include "files/sync_plan.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/sync_command.h"
#include "app/tree_report.h"
#include "core/lru_heap.h"
#include "files/compared_trees.h"
#include "files/sync_run.h"
#include "files/tree_compare.h"
#include "listing/exclusions.h"
#include "platform/dos_path.h"
#include "platform/trash.h"
#include "report_run.h"
#include "support/scoped_env.h"
#include "support/temp_tree.h"

namespace sync_plan_test {

// Base modification time for every test file. A version is made newer by adding seconds or
// minutes, such as kT0 + 60, so results do not depend on the clock when the test runs.
const time_t kT0 = LocalTime(2024, 5, 1, 12, 0, 4);

// The write comes first because writing the file sets its modification time; SetMtime afterwards
// fixes it to `when`.
void Put(TempTree& tree, const std::string& path, const std::string& content, time_t when) {
  tree.File(path, content);
  tree.SetMtime(path, when);
}

using Outcome = ReportRun;

// Runs `qim WORDS...`: a one-letter word names the tree of that letter.
Outcome Qim(const TempTree& tree, std::vector<std::string> args) {
  // Any one-character word becomes the path of that tree wherever it stands, so {"--plan", "a",
  // "b"} reaches the program as two tree paths.
  std::vector<std::string> words = {"qim"};
  for (std::string& arg : args) words.push_back(arg.size() == 1 ? tree.Path(arg) : arg);
  // "--report" is accepted only as the first word; any other first word goes through the sync
  // option reader.
  if (words[1] == "--report") return RunReportWords(std::move(words));
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  Outcome run;
  SyncOptions options;
  // A rejected command line gives status 2 with the reader's message in err and skips planning,
  // which OptionErrors relies on.
  if (ReadSyncOptionsI(static_cast<int>(words.size()), argv.data(), options, run.err) != 0) {
    run.status = 2;
    return run;
  }
  std::ostringstream out, err;
  // The tests below expect 0 when there is nothing to do or a sync ran cleanly, 1 when actions or
  // conflicts are left, and 2 when actions failed.
  run.status = PlanTreesI(options, out, err);
  // Empties the program-wide LRU heap after every plan, as the tests that use Planned also do by
  // hand, so nothing held by one run is carried into the next call.
  LRUHeap::Program().MDiscardAllV();
  run.out = out.str();
  run.err = err.str();
  return run;
}

// Tree names in order, for example 3 gives "a", "b", "c".
std::vector<std::string> Letters(int count) {
  std::vector<std::string> letters;
  for (int t = 0; t < count; ++t) letters.push_back(std::string(1, static_cast<char>('a' + t)));
  return letters;
}

// Appends the tree letters after the options, for example With({"--report"}, 2) gives {"--report",
// "a", "b"}.
std::vector<std::string> With(std::vector<std::string> options, int trees) {
  for (const std::string& letter : Letters(trees)) options.push_back(letter);
  return options;
}

// Trees that differ in every way a plan handles: tree i has its own newer version of
// "f<i>", lacks "m<i>" and holds a directory "only<i>" no other has; "d/deep/<i>" is
// missing in some; a shared directory has a file the first tree changed.
void MakeTrees(TempTree& t, int count, bool extras) {
  for (int i = 0; i < count; ++i) {
    const std::string root = std::string(1, static_cast<char>('a' + i)) + "/";
    for (int j = 0; j < count; ++j) {
      const std::string n = std::to_string(j);
      // Only tree j has the newer f<j>, 600 seconds later, so under newest each tree is the source
      // of exactly one f file.
      Put(t, root + "f" + n, j == i ? "changed in " + n : "base", j == i ? kT0 + 600 : kT0);
      // Tree i lacks only m<i>, so every m file must be copied into exactly one tree.
      if (j != i) Put(t, root + "m" + n, "missing in " + n, kT0);
      // Deep files exist only where i + j is even: with three trees, a holds 0 and 2, b holds 1,
      // and c holds 0 and 2. Each carries the same time in every tree, kT0 + j.
      if ((i + j) % 2 == 0) Put(t, root + "d/deep/" + n, "deep " + n, kT0 + j);
    }
    // The first tree's shared/s is 60 seconds newer than the copies in the other trees.
    Put(t, root + "shared/s", i == 0 ? "first changed" : "s", i == 0 ? kT0 + 60 : kT0);
    // A nested directory held by one tree alone, which a mirror rule deletes and newest copies
    // out.
    if (extras) Put(t, root + "only" + std::to_string(i) + "/x/y", "only", kT0);
  }
}

// Compares tree a with every other tree. With --no-dereference, links are compared as links and
// not followed, and exit status 0 means no difference was found.
void ExpectSameByDiff(const TempTree& t, int count) {
  for (int i = 1; i < count; ++i) {
    const std::string command = "diff -rq --no-dereference '" + t.Path("a") + "' '" +
                                t.Path(std::string(1, static_cast<char>('a' + i))) + "'";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
  }
}

// For each rule and tree count: the trees differ at first (report 1), the plan lists work (1), the
// run with --yes succeeds and prints exactly the plan's lines, and afterwards the report, diff and
// a fresh plan all find nothing.
TEST(SyncPlan, PresetsMakeTheTreesCompareTheSame) {
  struct Case {
    const char* rule;
    bool extras;  // update never deletes: its trees hold nothing tree K lacks
  };
  const Case cases[] = {
      {"newest", true}, {"mirror=1", true}, {"mirror=2", true}, {"update=1", false}};
  for (int count : {2, 3, 5}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.rule) + " on " + std::to_string(count) + " trees");
      TempTree t;
      MakeTrees(t, count, c.extras);
      // After this setup tree a holds every path with a version at least as new as any other
      // tree's, so copying outward from tree 1 alone can make the trees equal.
      if (std::string(c.rule) == "update=1") {
        // Tree 1 holds the newest of everything.
        Put(t, "a/shared/s", "first changed", kT0 + 6000);
        for (int j = 0; j < count; ++j) Put(t, "a/f" + std::to_string(j), "newest", kT0 + 6000);
        Put(t, "a/m0", "missing in 0", kT0);
        for (int j = 0; j < count; ++j) {
          Put(t, "a/d/deep/" + std::to_string(j), "deep " + std::to_string(j), kT0 + j);
        }
      }
      EXPECT_EQ(Qim(t, With({"--report"}, count)).status, 1);
      const Outcome plan = Qim(t, With({std::string("--plan=") + c.rule}, count));
      EXPECT_EQ(plan.status, 1) << plan.err;
      const Outcome run = Qim(t, With({std::string("--sync=") + c.rule, "--yes"}, count));
      EXPECT_EQ(run.status, 0) << run.err;
      // The run prints the same lines as the plan for the same trees and rule.
      EXPECT_EQ(run.out, plan.out);
      const Outcome after = Qim(t, With({"--report"}, count));
      EXPECT_EQ(after.status, 0) << after.out;
      ExpectSameByDiff(t, count);
      // An empty plan prints no lines at all, not even totals.
      EXPECT_EQ(Qim(t, With({std::string("--plan=") + c.rule}, count)).out, "");
    }
  }
}

// Tree c is empty. A copy line reads action, from>to, bytes and path, with a directory path ending
// in "/". A total line reads tree, copies, copy bytes, deletes, delete bytes and conflicts.
TEST(SyncPlan, LinesSayWhatEachTreeGets) {
  TempTree t;
  Put(t, "a/new.txt", "newer", kT0 + 60);
  Put(t, "b/new.txt", "old", kT0);
  Put(t, "a/dir/one", "1", kT0);
  Put(t, "a/dir/two", "22", kT0);
  Put(t, "b/gone", "12345", kT0);
  t.Dir("c");
  const Outcome newest = Qim(t, {"--plan", "a", "b", "c"});
  EXPECT_EQ(newest.status, 1);
  // Under newest the total for tree 3 is three copies of 3 + 5 + 5 = 13 bytes, since it receives
  // dir/, gone and new.txt. Tree 2 receives dir/ and new.txt, 3 + 5 = 8 bytes.
  EXPECT_EQ(newest.out,
            "copy\t1>2\t3\tdir/\n"
            "copy\t1>3\t3\tdir/\n"
            "copy\t2>1\t5\tgone\n"
            "copy\t2>3\t5\tgone\n"
            "copy\t1>2\t5\tnew.txt\n"
            "copy\t1>3\t5\tnew.txt\n"
            "total\t1\t1\t5\t0\t0\t0\n"
            "total\t2\t2\t8\t0\t0\t0\n"
            "total\t3\t3\t13\t0\t0\t0\n");
  // Tree 2 is the model, so tree 1 loses dir/ (3 bytes deleted) and gets b's older 3-byte new.txt.
  // Its total is 2 copies, 5 + 3 = 8 bytes, and 1 delete of 3 bytes.
  const Outcome mirror = Qim(t, {"--plan=mirror=2", "a", "b", "c"});
  EXPECT_EQ(mirror.out,
            "delete\t1\t3\tdir/\n"
            "copy\t2>1\t5\tgone\n"
            "copy\t2>3\t5\tgone\n"
            "copy\t2>1\t3\tnew.txt\n"
            "copy\t2>3\t3\tnew.txt\n"
            "total\t1\t2\t8\t1\t3\t0\n"
            "total\t2\t0\t0\t0\t0\t0\n"
            "total\t3\t2\t8\t0\t0\t0\n");
  // Update never replaces a newer file nor deletes.
  const Outcome update = Qim(t, {"--plan=update=2", "a", "b", "c"});
  // Tree 1 keeps both its newer new.txt and dir/, which tree 2 lacks; only the missing gone is
  // copied into it.
  EXPECT_EQ(update.out,
            "copy\t2>1\t5\tgone\n"
            "copy\t2>3\t5\tgone\n"
            "copy\t2>3\t3\tnew.txt\n"
            "total\t1\t1\t5\t0\t0\t0\n"
            "total\t2\t0\t0\t0\t0\t0\n"
            "total\t3\t2\t8\t0\t0\t0\n");
  // The empty tree 3 has nothing to give, so the plan is empty and the status is 0.
  EXPECT_EQ(Qim(t, {"--plan=update=3", "a", "b", "c"}).status, 0);
}

// Every case uses the same four pairs: x of one time and different sizes, y a file against a
// directory, w the same content with b's copy read-only, and z plainly newer in a. Each case
// checks its own conflict line.
TEST(SyncPlan, ConflictsAreShownAndLeftAlone) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string conflict;  // the plan's line
  };
  const Case cases[] = {
      {"same time, other sizes",
       {"--sync=newest", "--yes", "a", "b"},
       "conflict\t1,2\tsame time, other sizes\tx\n"},
      {"update against a file of its time",
       {"--sync=update=1", "--yes", "a", "b"},
       "conflict\t1,2\tsame time, other sizes\tx\n"},
      {"file against directory",
       {"--sync=newest", "--yes", "a", "b"},
       "conflict\t1,2\ta file and a directory\ty\n"},
      {"read-only against writable",
       {"--sync=newest", "--yes", "a", "b"},
       "conflict\t1,2\tsame time and size, other attributes\tw\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempTree t;
    Put(t, "a/x", "abc", kT0);
    Put(t, "b/x", "abcd", kT0);
    Put(t, "a/y", "file", kT0);
    Put(t, "b/y/inside", "i", kT0);
    Put(t, "a/z", "newer", kT0 + 60);
    Put(t, "b/z", "old", kT0);
    Put(t, "a/w", "same", kT0);
    Put(t, "b/w", "same", kT0);
    t.Chmod("b/w", 0444);
    const Outcome run = Qim(t, c.args);
    EXPECT_EQ(run.status, 1) << run.err;
    // The conflict line may stand anywhere among the plan lines, so it is searched for rather than
    // compared whole.
    EXPECT_NE(run.out.find(c.conflict), std::string::npos) << run.out;
    EXPECT_NE(run.err.find("conflicts left"), std::string::npos) << run.err;
    EXPECT_EQ(t.Read("a/x"), "abc");
    EXPECT_EQ(t.Read("b/x"), "abcd");
    EXPECT_EQ(t.Read("a/y"), "file");
    EXPECT_EQ(t.Read("b/y/inside"), "i");
    // What is not in conflict is still done.
    EXPECT_EQ(t.Read("b/z"), "newer");
  }
}

// Without --yes, sync only prints its plan and returns 1: tree 2 would get one copy of 3 bytes.
TEST(SyncPlan, WithoutYesNothingIsDone) {
  TempTree t;
  Put(t, "a/x", "abc", kT0);
  t.Dir("b");
  const Outcome run = Qim(t, {"--sync=mirror=1", "a", "b"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "copy\t1>2\t3\tx\ntotal\t1\t0\t0\t0\t0\t0\ntotal\t2\t1\t3\t0\t0\t0\n");
  EXPECT_FALSE(t.Exists("b/x"));
}

// --plan or --sync anywhere selects sync, even after a tree; words after "--" are not read as
// options; "--planet" does not match "--plan"; and a leading --report wins over a later --plan.
TEST(SyncPlan, CommandLineChoosesThePlan) {
  const std::vector<std::pair<std::vector<std::string>, CommandLineAction>> cases = {
      {{"--plan", "a", "b"}, CommandLineAction::kSync},
      {{"--plan=mirror=2", "a", "b"}, CommandLineAction::kSync},
      {{"a", "--sync=newest", "b"}, CommandLineAction::kSync},
      {{"--", "--plan", "b"}, CommandLineAction::kRun},
      {{"--planet", "b"}, CommandLineAction::kError},
      {{"--report", "--plan", "b"}, CommandLineAction::kReport},
  };
  for (const auto& [args, action] : cases) {
    std::vector<std::string> words = {"qim"};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    EXPECT_EQ(ReadCommandLine(static_cast<int>(words.size()), argv.data()), action) << args[0];
  }
}

// Rejected in turn: a mirror tree number of 0 or above the tree count, update without a tree, an
// unknown rule, trailing characters after the number, a single tree, --sync without a rule, --plan
// together with --sync, and an unknown option.
TEST(SyncPlan, OptionErrors) {
  TempTree t;
  t.Dir("a");
  t.Dir("b");
  t.Dir("c");
  const std::vector<std::vector<std::string>> bad = {
      {"--plan=mirror=0", "a", "b"},  {"--plan=mirror=3", "a", "b"},
      {"--plan=update", "a", "b"},    {"--plan=oldest", "a", "b"},
      {"--plan=mirror=1x", "a", "b"}, {"--plan", "a"},
      {"--sync", "a", "b"},           {"--plan", "--sync=newest", "a", "b"},
      {"--plan", "--bogus", "a", "b"}};
  for (const auto& args : bad) {
    const Outcome run = Qim(t, args);
    EXPECT_EQ(run.status, 2) << args[0] << " " << args[1];
    EXPECT_FALSE(run.err.empty());
  }
  EXPECT_EQ(Qim(t, {"--plan=update=3", "a", "b", "c"}).status, 0);
  // "missing" is longer than one letter, so it is passed as it stands and names no existing tree.
  EXPECT_EQ(Qim(t, {"--plan", "a", "b", "missing"}).status, 2);
}

// Makes the plan of the trees as --sync does, for running it after a change.
struct Planned {
  // The trees as read when the plan was built; the plan is made from them.
  ComparedTrees trees;
  SyncPlan plan;
  // DOS text of entry 0 of each tree, used by SyncRun as the tree roots.
  std::vector<std::string> roots;

  // Reads the trees from their DOS texts and expects no failure status, parses the rule against
  // the number of trees, then compares with default version rules and the "*.*" pattern before
  // building the plan.
  Planned(const TempTree& t, const std::vector<std::string>& letters, const char* rule_text) {
    std::vector<std::string> texts;
    for (const std::string& letter : letters)
      texts.push_back(DosTextFromHostArgument(t.Path(letter)));
    std::vector<ComparedTrees::Problem> problems;
    EXPECT_EQ(trees.ReadI(texts, problems), 0);
    SyncRule rule;
    std::string error;
    EXPECT_TRUE(ReadSyncRule(rule_text, letters.size(), rule, error)) << error;
    VersionRules rules;
    TreeComparison comparison(trees.snapshots(), rules, "*.*", nullptr);
    plan.Build(trees, comparison, rules, "*.*", rule);
    for (std::size_t i = 0; i < trees.count(); ++i)
      roots.push_back(trees.EntryPathU(i, 0)->DosText());
  }

  // Runs without a progress callback. Each notice reads path, one-based tree number and reason,
  // for example "x 2 changed since the plan, left alone".
  SyncOutcome Run(std::vector<std::string>* notices = nullptr) {
    SyncRun run(plan, roots);
    return run.RunI(nullptr, [&](const SyncItem& item, std::size_t tree, const std::string& why) {
      if (notices != nullptr)
        notices->push_back(item.path + " " + std::to_string(tree + 1) + " " + why);
    });
  }
};

// The plan copies x and y from a to b. Whatever happens to x after planning, whether b/x is
// rewritten, a/x is rewritten or b/x is removed, x is skipped while y is still copied.
TEST(SyncPlan, WhatChangedSinceThePlanIsSkipped) {
  struct Case {
    const char* name;
    std::function<void(TempTree&)> change;
    std::string b_x;  // what b/x holds afterwards
  };
  const Case cases[] = {
      {"target written to", [](TempTree& t) { Put(t, "b/x", "mine now", kT0 + 10); }, "mine now"},
      {"source written to", [](TempTree& t) { Put(t, "a/x", "newest!", kT0 + 900); }, "old"},
      {"target deleted", [](TempTree& t) { std::remove(t.Path("b/x").c_str()); }, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempTree t;
    Put(t, "a/x", "new", kT0 + 60);
    Put(t, "b/x", "old", kT0);
    Put(t, "a/y", "y", kT0);
    Planned planned(t, {"a", "b"}, "newest");
    ASSERT_EQ(planned.plan.items().size(), 2u);
    c.change(t);
    std::vector<std::string> notices;
    const SyncOutcome outcome = planned.Run(&notices);
    EXPECT_EQ(outcome.skipped, 1);
    EXPECT_EQ(outcome.done, 1);
    EXPECT_EQ(notices, std::vector<std::string>{"x 2 changed since the plan, left alone"});
    if (c.b_x.empty()) {
      EXPECT_FALSE(t.Exists("b/x"));
    } else {
      EXPECT_EQ(t.Read("b/x"), c.b_x);
    }
    EXPECT_EQ(t.Read("b/y"), "y");
    LRUHeap::Program().MDiscardAllV();
  }
  // A name that appeared where the plan saw none is not overwritten either.
  TempTree t;
  Put(t, "a/x", "new", kT0);
  t.Dir("b");
  Planned planned(t, {"a", "b"}, "newest");
  Put(t, "b/x", "arrived", kT0 + 5);
  EXPECT_EQ(planned.Run().skipped, 1);
  EXPECT_EQ(t.Read("b/x"), "arrived");
  LRUHeap::Program().MDiscardAllV();
}

// With an empty tree 1 as the model, the plan deletes b/d and b/gone. Any change below b/d, even a
// rename, makes the whole directory be skipped, while gone is still deleted.
TEST(SyncPlan, ADirectoryThatChangedBelowIsNotDeleted) {
  const std::vector<std::pair<const char*, std::function<void(TempTree&)>>> changes = {
      {"a file added deep down", [](TempTree& t) { Put(t, "b/d/e/new", "new", kT0); }},
      {"a file written to", [](TempTree& t) { Put(t, "b/d/e/f", "other", kT0 + 5); }},
      {"a file renamed",
       [](TempTree& t) {
         ASSERT_EQ(std::rename(t.Path("b/d/e/f").c_str(), t.Path("b/d/e/g").c_str()), 0);
       }},
  };
  for (const auto& [name, change] : changes) {
    SCOPED_TRACE(name);
    TempTree t;
    t.Dir("a");
    Put(t, "b/d/e/f", "f", kT0);
    Put(t, "b/d/top", "t", kT0);
    Put(t, "b/gone", "g", kT0);
    Planned planned(t, {"a", "b"}, "mirror=1");
    change(t);
    std::vector<std::string> notices;
    const SyncOutcome outcome = planned.Run(&notices);
    EXPECT_EQ(outcome.done, 1);
    EXPECT_EQ(notices, std::vector<std::string>{"d 2 changed since the plan, left alone"});
    EXPECT_TRUE(t.Exists("b/d/top"));
    EXPECT_FALSE(t.Exists("b/gone"));
    LRUHeap::Program().MDiscardAllV();
  }
}

// The callback is asked before each action and a false return stops the run. It returns true at 0
// done and false at 1 done, so seen_done is {0, 1}. Three 3-byte files give bytes_total 9.
TEST(SyncPlan, AStoppedRunLeavesTheRestUndone) {
  TempTree t;
  for (const char* name : {"a/1", "a/2", "a/3"}) Put(t, name, name, kT0);
  t.Dir("b");
  Planned planned(t, {"a", "b"}, "newest");
  SyncRun run(planned.plan, planned.roots);
  std::vector<long> seen_done;
  const SyncOutcome outcome = run.RunI(
      [&](const SyncProgress& progress) {
        seen_done.push_back(progress.actions_done);
        EXPECT_EQ(progress.actions_total, 3);
        EXPECT_EQ(progress.bytes_total, 9u);
        return progress.actions_done < 1;
      },
      nullptr);
  EXPECT_TRUE(outcome.stopped);
  EXPECT_EQ(outcome.done, 1);
  EXPECT_EQ(outcome.left, 2);
  EXPECT_EQ(seen_done, (std::vector<long>{0, 1}));
  EXPECT_TRUE(t.Exists("b/1"));
  EXPECT_FALSE(t.Exists("b/2"));
  EXPECT_FALSE(t.Exists("b/3"));
  LRUHeap::Program().MDiscardAllV();
}

// Replacing read-only b/x and deleting read-only b/extra both fail, giving status 2; neither
// file's content changes.
TEST(SyncPlan, ReadOnlyTargetsAreRefused) {
  TempTree t;
  Put(t, "a/x", "new", kT0 + 60);
  Put(t, "b/x", "old", kT0);
  t.Chmod("b/x", 0444);
  Put(t, "b/extra", "keep", kT0);
  t.Chmod("b/extra", 0444);
  const Outcome run = Qim(t, {"--sync=mirror=1", "--yes", "a", "b"});
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.err.find("0 done, 0 skipped, 2 failed"), std::string::npos) << run.err;
  EXPECT_EQ(t.Read("b/x"), "old");
  EXPECT_EQ(t.Read("b/extra"), "keep");
}

// What a run deletes or replaces goes to the trash, a directory whole; without the trash
// it is gone.
TEST(SyncPlan, WhatARunTakesAwayGoesToTheTrash) {
  // Runs with and without the trash. XDG_DATA_HOME points inside the tree so the trash lands in
  // data/Trash, and trash use is switched off again right after the run so later tests do not use
  // it.
  for (bool trash : {true, false}) {
    SCOPED_TRACE(trash);
    TempTree t;
    ScopedEnv data_home("XDG_DATA_HOME", t.Path("data"));
    t.Dir("data");
    Put(t, "a/x", "new", kT0 + 60);
    Put(t, "b/x", "old", kT0);
    Put(t, "b/extra/inside", "mine", kT0);
    Put(t, "a/kind", "a file", kT0);
    Put(t, "b/kind/sub", "a directory where a file arrives", kT0);
    SetTrashUsed(trash);
    const Outcome run = Qim(t, {"--sync=mirror=1", "--yes", "a", "b"});
    SetTrashUsed(false);
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_EQ(t.Read("b/x"), "new");
    EXPECT_FALSE(t.Exists("b/extra"));
    EXPECT_EQ(t.Read("b/kind"), "a file");
    EXPECT_EQ(t.Exists("data/Trash/files/extra/inside"), trash);
    EXPECT_EQ(t.Exists("data/Trash/files/kind/sub"), trash);
    // The trashinfo file records the original path of what was removed.
    EXPECT_EQ(t.Exists("data/Trash/info/extra.trashinfo"), trash);
    if (trash) {
      EXPECT_NE(t.Read("data/Trash/info/extra.trashinfo").find("Path=" + t.Path("b/extra")),
                std::string::npos);
    }
  }
}

// A link to a file, a link to a directory and a dangling link are each copied as a link. The link
// text "../a" is kept unchanged, and a report afterwards finds the trees equal.
TEST(SyncPlan, LinksStayLinks) {
  TempTree t;
  Put(t, "a/target.txt", "t", kT0);
  Put(t, "b/target.txt", "t", kT0);
  t.Symlink("a/to_file", "target.txt");
  t.Symlink("a/to_dir", "../a");
  t.Symlink("a/dangling", "nowhere");
  t.Dir("b");
  const Outcome run = Qim(t, {"--sync=mirror=1", "--yes", "a", "b"});
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  for (const char* name : {"to_file", "to_dir", "dangling"}) {
    struct stat st {};
    ASSERT_EQ(lstat(t.Path(std::string("b/") + name).c_str(), &st), 0) << name;
    EXPECT_TRUE(S_ISLNK(st.st_mode)) << name;
  }
  char text[64] = {};
  ASSERT_GT(readlink(t.Path("b/to_dir").c_str(), text, sizeof text - 1), 0);
  EXPECT_STREQ(text, "../a");
  EXPECT_EQ(Qim(t, {"--report", "a", "b"}).status, 0);
}

// Names matching *.o are neither copied, replaced nor deleted, even under mirror; b/dir cannot be
// deleted because it holds an excluded name, so it becomes a conflict.
TEST(SyncPlan, ExcludedNamesAreNeverTouched) {
  TempTree t;
  Put(t, "a/keep.o", "a object", kT0 + 60);
  Put(t, "b/keep.o", "b object", kT0);
  Put(t, "b/only_b.o", "b only", kT0);
  Put(t, "b/dir/build.o", "inside", kT0);
  Put(t, "b/dir/source.c", "c", kT0);
  Put(t, "a/x.c", "x", kT0);
  const Outcome run = Qim(t, {"--sync=mirror=1", "--yes", "--exclude=*.o", "a", "b"});
  // The directory would go with an excluded name in it: a conflict, kept whole.
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_NE(run.out.find("conflict\t1,2\tholds names left out of the comparison\tdir\n"),
            std::string::npos)
      << run.out;
  EXPECT_EQ(t.Read("b/keep.o"), "b object");
  EXPECT_EQ(t.Read("b/only_b.o"), "b only");
  EXPECT_EQ(t.Read("b/dir/build.o"), "inside");
  EXPECT_EQ(t.Read("b/x.c"), "x");
  // Directories copied in leave excluded names out.
  Put(t, "a/new/sub.o", "o", kT0);
  Put(t, "a/new/sub.c", "c", kT0);
  // Newest copies new/ into b without sub.o, and b's dir into a without build.o.
  EXPECT_EQ(Qim(t, {"--sync=newest", "--yes", "--exclude=*.o", "a", "b"}).status, 0);
  EXPECT_TRUE(t.Exists("b/new/sub.c"));
  EXPECT_FALSE(t.Exists("b/new/sub.o"));
  EXPECT_TRUE(t.Exists("a/dir/source.c"));
  EXPECT_FALSE(t.Exists("a/dir/build.o"));
  EXPECT_EQ(t.Read("b/keep.o"), "b object");
}

// The tab in "x\tname" is shown in the JSON path as a backslash followed by t. Mirror from tree 1
// deletes b's d (2 bytes) and copies s (2 bytes) and x (3 bytes), so tree 2's totals are 2 copies
// of 5 bytes and 2 bytes deleted.
TEST(SyncPlan, JsonLinesParseBack) {
  TempTree t;
  Put(t, "a/x\tname", "new", kT0 + 60);
  Put(t, "b/x\tname", "old!", kT0);
  Put(t, "b/d/e", "12", kT0);
  Put(t, "a/s", "ab", kT0);
  Put(t, "b/s", "abc", kT0);
  const Outcome run = Qim(t, {"--plan=mirror=1", "--json", "a", "b"});
  EXPECT_EQ(run.status, 1);
  std::istringstream lines(run.out);
  std::vector<nlohmann::json> parsed;
  for (std::string line; std::getline(lines, line);) parsed.push_back(nlohmann::json::parse(line));
  ASSERT_EQ(parsed.size(), 5u) << run.out;
  EXPECT_EQ(
      parsed[0],
      nlohmann::json(
          {{"action", "delete"}, {"tree", 2}, {"bytes", 2}, {"kind", "directory"}, {"path", "d"}}));
  EXPECT_EQ(parsed[1]["path"], "s");
  EXPECT_EQ(parsed[2], nlohmann::json({{"action", "copy"},
                                       {"from", 1},
                                       {"to", 2},
                                       {"bytes", 3},
                                       {"kind", "file"},
                                       {"path", "x\\tname"}}));
  EXPECT_EQ(parsed[3], nlohmann::json({{"action", "total"},
                                       {"tree", 1},
                                       {"copies", 0},
                                       {"copy_bytes", 0},
                                       {"deletes", 0},
                                       {"delete_bytes", 0},
                                       {"conflicts", 0}}));
  EXPECT_EQ(parsed[4]["copies"], 2);
  EXPECT_EQ(parsed[4]["copy_bytes"], 5);
  EXPECT_EQ(parsed[4]["delete_bytes"], 2);
  // Under newest the two files of one time are a conflict.
  const Outcome newest = Qim(t, {"--plan", "--json", "a", "b"});
  std::istringstream first(newest.out);
  std::string line;
  ASSERT_TRUE(std::getline(first, line));
  ASSERT_TRUE(std::getline(first, line));
  EXPECT_EQ(nlohmann::json::parse(line), nlohmann::json({{"action", "conflict"},
                                                         {"trees", {1, 2}},
                                                         {"reason", "same time, other sizes"},
                                                         {"path", "s"}}));
}

}  // namespace sync_plan_test
