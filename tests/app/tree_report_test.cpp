/*
 * Tests the tree report. Most tests build temporary trees with set contents and times, run the
 * report through RunReportWords, and compare the status, standard output and error stream exactly:
 * 0 when the trees are the same, 1 when lines were printed, 2 when something could not be read or
 * the options were bad. Each output line is a path, a tab, and one cell per tree: a file's
 * version, size, time and attributes, DIR, a LINK with its target text, ? when unknown, or - when
 * absent. Other tests cover the content cache of verdicts, agreement with diff, cmp and rsync on
 * generated trees, escaping, option parsing, exclusions, and archives through the built program
 * run with popen. Shared process state, the ContentCache session, the read hook and environment
 * variables, is cleared or scoped by the tests that depend on it.
 */
#include "app/tree_report.h"

#include <grp.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/lru_heap.h"
#include "files/content_cache.h"
#include "listing/exclusions.h"
#include "platform/host_file_read.h"
#include "project_files.h"
#include "report_run.h"
#include "support/scoped_env.h"
#include "support/temp_tree.h"

namespace tree_report_test {

// The report prints kT0 as kStamp, so an offset from kT0 prints shifted to match: kT0 + 60 prints
// as 2024-05-01 12:01:04.
const time_t kT0 = LocalTime(2024, 5, 1, 12, 0, 4);
const std::string kStamp = "2024-05-01 12:00:04";

// The time is set after the content because writing the file moves its modification time to the
// moment of the write.
void Put(TempTree& tree, const std::string& path, const std::string& content, time_t when) {
  tree.File(path, content);
  tree.SetMtime(path, when);
}

using Outcome = ReportRun;

// An argument of one character is a tree letter, so "a" becomes tree.Path("a"). Options start with
// "--" and full paths are longer, so both pass unchanged.
Outcome Report(const TempTree& tree, std::vector<std::string> args) {
  std::vector<std::string> words = {"qim", "--report"};
  for (std::string& arg : args) {
    // Trees are named by their letter; everything else is an option.
    words.push_back(arg.size() == 1 ? tree.Path(arg) : arg);
  }
  return RunReportWords(std::move(words));
}

// One table row. make builds the trees, args are given to Report, and status and out must match
// exactly. The error stream must be empty for every row.
struct Case {
  const char* name;
  std::function<void(TempTree&)> make;
  std::vector<std::string> args;
  int status;
  std::string out;
};

// Builds one expected file cell. File(2, 3) gives "v2 3 2024-05-01 12:00:04 A---", and a stamp
// argument replaces the time for files set away from kT0.
std::string File(int version, int size, const std::string& stamp = kStamp) {
  return "v" + std::to_string(version) + " " + std::to_string(size) + " " + stamp + " A---";
}

// Versions are numbered newest first within a line, and a tree whose copy equals another's shares
// that copy's number.
TEST(TreeReport, TableOfTrees) {
  const std::vector<Case> cases = {
      {"same trees",
       [](TempTree& t) {
         for (const char* root : {"a", "b"}) {
           Put(t, std::string(root) + "/x.txt", "abc", kT0);
           Put(t, std::string(root) + "/d/y", "12", kT0);
         }
       },
       {"a", "b"},
       0,
       ""},
      {"changed file, newest first",
       [](TempTree& t) {
         // b is a minute newer, so it is v1 and a is v2, even though a comes first.
         Put(t, "a/x.txt", "abc", kT0);
         Put(t, "b/x.txt", "abcd", kT0 + 60);
       },
       {"a", "b"},
       1,
       "x.txt\t" + File(2, 3) + "\t" + File(1, 4, "2024-05-01 12:01:04") + "\n"},
      {"missing file",
       [](TempTree& t) {
         Put(t, "a/x.txt", "abc", kT0);
         t.Dir("b");
       },
       {"a", "b"},
       1,
       "x.txt\t" + File(1, 3) + "\t-\n"},
      {"missing directory is one line",
       [](TempTree& t) {
         // A directory missing from b gives one line for the directory alone; d/y and d/e/z below
         // it are not listed.
         Put(t, "a/d/y", "12", kT0);
         Put(t, "a/d/e/z", "1", kT0);
         t.Dir("b");
       },
       {"a", "b"},
       1,
       "d\tDIR\t-\n"},
      {"directory in two of three trees is compared below",
       [](TempTree& t) {
         // Where d is a directory in a and b but missing from c, d/y is still compared between a
         // and b, and c's cell is -.
         Put(t, "a/d/y", "12", kT0);
         Put(t, "b/d/y", "123", kT0);
         t.Dir("c");
       },
       {"a", "b", "c"},
       1,
       "d\tDIR\tDIR\t-\nd/y\t" + File(2, 2) + "\t" + File(1, 3) + "\t-\n"},
      {"extra tree lacking a file",
       [](TempTree& t) {
         Put(t, "a/x.txt", "abc", kT0);
         Put(t, "b/x.txt", "abc", kT0);
         t.Dir("c");
       },
       {"a", "b", "c"},
       1,
       "x.txt\t" + File(1, 3) + "\t" + File(1, 3) + "\t-\n"},
      {"versions numbered newest first, equal ones sharing a number",
       [](TempTree& t) {
         // b and d have equal size and time, so both are v1; a at kT0 is v2 and c, a minute
         // earlier, is v3.
         Put(t, "a/x", "1", kT0);
         Put(t, "b/x", "22", kT0 + 60);
         Put(t, "c/x", "333", kT0 - 60);
         Put(t, "d/x", "22", kT0 + 60);
       },
       {"a", "b", "c", "d"},
       1,
       "x\t" + File(2, 1) + "\t" + File(1, 2, "2024-05-01 12:01:04") + "\t" +
           File(3, 3, "2024-05-01 11:59:04") + "\t" + File(1, 2, "2024-05-01 12:01:04") + "\n"},
      {"file against directory",
       [](TempTree& t) {
         Put(t, "a/x", "abc", kT0);
         t.Dir("b/x");
       },
       {"a", "b"},
       1,
       "x\t" + File(1, 3) + "\tDIR\n"},
      {"mask selects files, directories are walked",
       [](TempTree& t) {
         // The mask picks files only. d is walked although its name does not match *.c, x.txt
         // differs but is masked out, and y.c is equal.
         Put(t, "a/x.txt", "abc", kT0);
         Put(t, "b/x.txt", "abcd", kT0);
         Put(t, "a/d/z.c", "1", kT0);
         Put(t, "b/d/z.c", "12", kT0);
         Put(t, "a/y.c", "1", kT0);
         Put(t, "b/y.c", "1", kT0);
       },
       {"--mask=*.c", "a", "b"},
       1,
       "d/z.c\t" + File(2, 1) + "\t" + File(1, 2) + "\n"},
      {"mask leaves out every difference",
       [](TempTree& t) {
         // Nothing matches the mask, so the differing x.txt is not reported and the status is 0.
         Put(t, "a/x.txt", "abc", kT0);
         Put(t, "b/x.txt", "abcd", kT0);
       },
       {"--mask=*.C", "a", "b"},
       0,
       ""},
      {"times one second apart are two versions",
       [](TempTree& t) {
         // With no tolerance option, a single second apart is enough to make two versions.
         Put(t, "a/x", "abc", kT0);
         Put(t, "b/x", "abd", kT0 + 1);
       },
       {"a", "b"},
       1,
       "x\t" + File(2, 3) + "\t" + File(1, 3, "2024-05-01 12:00:05") + "\n"},
      {"two-second steps with --time-tolerance=2",
       [](TempTree& t) {
         // At a tolerance of 2, times one second apart count as equal, so the same-size files are
         // the same.
         Put(t, "a/x", "abc", kT0);
         Put(t, "b/x", "abc", kT0 + 1);
       },
       {"--time-tolerance=2", "a", "b"},
       0,
       ""},
      {"times before 1980 are not clamped",
       [](TempTree& t) {
         // The times are printed as set; the report does not pull them into a narrower range.
         Put(t, "a/x", "abc", LocalTime(1960, 1, 1, 0, 0, 0));
         Put(t, "b/x", "abc", LocalTime(1970, 1, 2, 0, 0, 0));
       },
       {"a", "b"},
       1,
       "x\t" + File(2, 3, "1960-01-01 00:00:00") + "\t" + File(1, 3, "1970-01-02 00:00:00") + "\n"},
      {"times after 2107 are not clamped",
       [](TempTree& t) {
         Put(t, "a/x", "abc", LocalTime(2108, 1, 1, 0, 0, 0));
         Put(t, "b/x", "abc", LocalTime(2200, 1, 1, 0, 0, 0));
       },
       {"a", "b"},
       1,
       "x\t" + File(2, 3, "2108-01-01 00:00:00") + "\t" + File(1, 3, "2200-01-01 00:00:00") + "\n"},
      {"equal contents, other times: different without --content",
       [](TempTree& t) {
         // Without --content the time decides, so equal bytes a minute apart are still two
         // versions.
         Put(t, "a/x", "abc", kT0);
         Put(t, "b/x", "abc", kT0 + 60);
       },
       {"a", "b"},
       1,
       "x\t" + File(2, 3) + "\t" + File(1, 3, "2024-05-01 12:01:04") + "\n"},
      {"equal contents, other times: the same with --content",
       [](TempTree& t) {
         Put(t, "a/x", "abc", kT0);
         Put(t, "b/x", "abc", kT0 + 60);
       },
       {"--content", "a", "b"},
       0,
       ""},
      {"other contents of one size stay different with --content",
       [](TempTree& t) {
         // Different bytes keep the files apart, and the newer copy b is v1.
         Put(t, "a/x", "abc", kT0);
         Put(t, "b/x", "abd", kT0 + 60);
       },
       {"--content", "a", "b"},
       1,
       "x\t" + File(2, 3) + "\t" + File(1, 3, "2024-05-01 12:01:04") + "\n"},
      // Release trees give every file one date: the bytes decide with --content.
      {"equal size and time, other bytes: the same without --content",
       [](TempTree& t) {
         // Without --content only size and time are compared, so the different bytes go unseen.
         Put(t, "a/core.js", "abc", kT0);
         Put(t, "b/core.js", "abd", kT0);
       },
       {"a", "b"},
       0,
       ""},
      {"equal size and time, other bytes: different with --content",
       [](TempTree& t) {
         // With --content and equal times, a is v1 and b v2: among equal times the copy in the
         // earlier tree takes the lower number here.
         Put(t, "a/core.js", "abc", kT0);
         Put(t, "b/core.js", "abd", kT0);
       },
       {"--content", "a", "b"},
       1,
       "core.js\t" + File(1, 3) + "\t" + File(2, 3) + "\n"},
      {"equal size and time, equal bytes: the same with --content",
       [](TempTree& t) {
         Put(t, "a/x", "abc", kT0);
         Put(t, "b/x", "abc", kT0);
       },
       {"--content", "a", "b"},
       0,
       ""},
      {"empty files are the same with --content",
       [](TempTree& t) {
         // Two empty files are equal by content, even a minute apart.
         Put(t, "a/x", "", kT0);
         Put(t, "b/x", "", kT0 + 60);
       },
       {"--content", "a", "b"},
       0,
       ""},
      {"three trees, two alike: the bytes number the versions",
       [](TempTree& t) {
         // a and c hold the same bytes and share v1; b differs and is v2.
         Put(t, "a/x", "abc", kT0);
         Put(t, "b/x", "abd", kT0);
         Put(t, "c/x", "abc", kT0);
       },
       {"--content", "a", "b", "c"},
       1,
       "x\t" + File(1, 3) + "\t" + File(2, 3) + "\t" + File(1, 3) + "\n"},
      {"a difference in the last byte of a large file",
       [](TempTree& t) {
         // 3 * 1024 * 1024 + 17 is 3145745 bytes, all 'q'; only the final byte differs between the
         // trees, so the comparison must reach the end of the file.
         std::string big(3 * 1024 * 1024 + 17, 'q');
         Put(t, "a/x", big, kT0);
         big.back() = 'r';
         Put(t, "b/x", big, kT0);
       },
       {"--content", "a", "b"},
       1,
       "x\t" + File(1, 3 * 1024 * 1024 + 17) + "\t" + File(2, 3 * 1024 * 1024 + 17) + "\n"},
      {"tolerance with --content: close times, other bytes differ",
       [](TempTree& t) {
         // The tolerance makes the times equal, but with --content the bytes still decide. b, ten
         // seconds newer, prints as 12:00:14 and is v1.
         Put(t, "a/x", "abc", kT0);
         Put(t, "b/x", "abd", kT0 + 10);
       },
       {"--content", "--time-tolerance=10", "a", "b"},
       1,
       "x\t" + File(2, 3) + "\t" + File(1, 3, "2024-05-01 12:00:14") + "\n"},
      {"hour shift with --content: shifted times, other bytes differ",
       [](TempTree& t) {
         // b is an hour earlier, printed 11:00:04 and numbered v2; the hour shift does not hide
         // the byte difference.
         Put(t, "a/x", "abc", kT0);
         Put(t, "b/x", "abd", kT0 - 3600);
       },
       {"--content", "--ignore-hour-shift", "a", "b"},
       1,
       "x\t" + File(1, 3) + "\t" + File(2, 3, "2024-05-01 11:00:04") + "\n"},
      {"tolerance: exactly N seconds apart is the same",
       [](TempTree& t) {
         // The tolerance bound is inclusive: kT0 and kT0 + 10 are the same at --time-tolerance=10.
         Put(t, "a/x", "abc", kT0);
         Put(t, "b/x", "abc", kT0 + 10);
       },
       {"--time-tolerance=10", "a", "b"},
       0,
       ""},
      {"tolerance: N + 1 seconds apart differs",
       [](TempTree& t) {
         // At kT0 + 11 the difference is 11 seconds, one more than allowed, so it is reported.
         Put(t, "a/x", "abc", kT0);
         Put(t, "b/x", "abc", kT0 + 11);
       },
       {"--time-tolerance=10", "a", "b"},
       1,
       "x\t" + File(2, 3) + "\t" + File(1, 3, "2024-05-01 12:00:15") + "\n"},
      {"an hour apart differs without the option",
       [](TempTree& t) {
         // 3600 seconds apart is an ordinary difference unless --ignore-hour-shift is given.
         Put(t, "a/x", "abc", kT0);
         Put(t, "b/x", "abc", kT0 + 3600);
       },
       {"a", "b"},
       1,
       "x\t" + File(2, 3) + "\t" + File(1, 3, "2024-05-01 13:00:04") + "\n"},
      {"hour shift: two hours apart is the same",
       [](TempTree& t) {
         // Two whole hours are absorbed as well, so the shift is not limited to one hour.
         Put(t, "a/x", "abc", kT0);
         Put(t, "b/x", "abc", kT0 - 7200);
       },
       {"--ignore-hour-shift", "a", "b"},
       0,
       ""},
      {"hour shift and a second more differs",
       [](TempTree& t) {
         // 3603 seconds is one hour plus 3 seconds; with no tolerance the 3 seconds remain and the
         // files differ.
         Put(t, "a/x", "abc", kT0);
         Put(t, "b/x", "abc", kT0 + 3603);
       },
       {"--ignore-hour-shift", "a", "b"},
       1,
       "x\t" + File(2, 3) + "\t" + File(1, 3, "2024-05-01 13:00:07") + "\n"},
      {"hour shift within the tolerance",
       [](TempTree& t) {
         // After the hour is set aside, the 3 seconds left fall within --time-tolerance=3, so the
         // files are the same.
         Put(t, "a/x", "abc", kT0);
         Put(t, "b/x", "abc", kT0 + 3603);
       },
       {"--ignore-hour-shift", "--time-tolerance=3", "a", "b"},
       0,
       ""},
      {"a link to a directory is not a directory, and is not walked",
       [](TempTree& t) {
         // b/d is a link to real, so it is compared as a LINK against a's directory. Both loop
         // links point to ".", are equal, and are not followed, so the walk does not recurse into
         // itself.
         Put(t, "a/real/f", "1", kT0);
         Put(t, "a/d/f", "1", kT0);
         Put(t, "b/real/f", "1", kT0);
         t.Symlink("b/d", "real");
         t.Symlink("a/loop", ".");
         t.Symlink("b/loop", ".");
       },
       {"a", "b"},
       1,
       "d\tDIR\tv1 LINK real\n"},
      {"links to other targets differ, dangling ones too",
       [](TempTree& t) {
         // Links compare by target text, whether or not the target exists: one against two and
         // nowhere against elsewhere each give two versions.
         t.Dir("a/one");
         t.Dir("a/two");
         t.Dir("b/one");
         t.Dir("b/two");
         t.Symlink("a/d", "one");
         t.Symlink("b/d", "two");
         t.Symlink("a/gone", "nowhere");
         t.Symlink("b/gone", "elsewhere");
       },
       {"a", "b"},
       1,
       "d\tv1 LINK one\tv2 LINK two\ngone\tv2 LINK nowhere\tv1 LINK elsewhere\n"},
      {"links with the same target text are the same",
       [](TempTree& t) {
         // Both l links read "f", so they are the same although f itself differs. A tab in a
         // target prints as \t.
         Put(t, "a/f", "abc", kT0);
         Put(t, "b/f", "abcd", kT0 + 60);
         t.Symlink("a/l", "f");
         t.Symlink("b/l", "f");
         t.Symlink("a/tab", "x\ty");
         t.Symlink("b/tab", "x\tz");
       },
       {"a", "b"},
       1,
       "f\t" + File(2, 3) + "\t" + File(1, 4, "2024-05-01 12:01:04") +
           "\ntab\tv1 LINK x\\ty\tv2 LINK x\\tz\n"},
      {"a link to a file against the file",
       [](TempTree& t) {
         // A link against a regular file is two versions, even when the link's target holds the
         // same bytes.
         Put(t, "a/f", "abc", kT0);
         Put(t, "b/real", "abc", kT0);
         Put(t, "a/real", "abc", kT0);
         t.Symlink("b/f", "real");
       },
       {"a", "b"},
       1,
       "f\t" + File(1, 3) + "\tv2 LINK real\n"},
      {"one name spelled in other cases: two versions",
       [](TempTree& t) {
         // Names that differ only in case are matched as one name, and a tree that spells it
         // otherwise gets "as" and its spelling. The spelling alone makes README two versions;
         // docs and Docs stay DIR on both sides.
         Put(t, "a/README", "abc", kT0);
         Put(t, "b/readme", "abc", kT0);
         Put(t, "a/docs/f", "1", kT0);
         Put(t, "b/Docs/f", "1", kT0);
       },
       {"a", "b"},
       1,
       "docs\tDIR\tDIR as Docs\nREADME\t" + File(1, 3) + "\t" + File(2, 3) + " as readme\n"},
      {"a backslash against an underscore",
       [](TempTree& t) {
         // The backslash name in a pairs with the underscore name in b, and the backslash prints
         // doubled.
         Put(t, "a/a\\b.txt", "abc", kT0);
         Put(t, "b/a_b.txt", "abc", kT0);
       },
       {"a", "b"},
       1,
       "a\\\\b.txt\t" + File(1, 3) + "\t" + File(2, 3) + " as a_b.txt\n"},
      // A UTF-8 name has a DOS name of its own: two names, each in one tree.
      {"a name in another encoding",
       [](TempTree& t) {
         // The lone byte prints escaped as \x82, and the UTF-8 name prints as it is.
         Put(t, "a/caf\x82.txt", "abc", kT0);
         Put(t, "b/caf\xC3\xA9.txt", "abc", kT0);
       },
       {"a", "b"},
       1,
       "caf\\x82.txt\t" + File(1, 3) + "\t-\ncaf\xC3\xA9.txt\t-\t" + File(1, 3) + "\n"},
      {"each spelling is paired with its own where a tree holds several",
       [](TempTree& t) {
         // a holds both README and readme. Its readme pairs with b's equal readme and is not
         // reported, which leaves README only in a.
         Put(t, "a/README", "abc", kT0);
         Put(t, "a/readme", "1", kT0);
         Put(t, "b/readme", "1", kT0);
       },
       {"a", "b"},
       1,
       "README\t" + File(1, 3) + "\t-\n"},
      {"a real x~1 against the alias of x",
       [](TempTree& t) {
         // a's x, which clashes with a's X, is not paired with b's real file x~1; each gets a line
         // of its own with - in the other tree.
         Put(t, "a/X", "abc", kT0);
         Put(t, "a/x", "1", kT0);
         Put(t, "b/X", "abc", kT0);
         Put(t, "b/x~1", "1", kT0);
       },
       {"a", "b"},
       1,
       "x\t" + File(1, 1) + "\t-\nx~1\t-\t" + File(1, 1) + "\n"},
      {"permission bits count only with --modes",
       [](TempTree& t) {
         // The modes differ, but without --modes they are not compared, so the status is 0.
         Put(t, "a/x", "abc", kT0);
         Put(t, "b/x", "abc", kT0);
         t.Chmod("a/x", 0755);
         t.Chmod("b/x", 0644);
       },
       {"a", "b"},
       0,
       ""},
      {"--modes: a lost executable bit",
       [](TempTree& t) {
         // With --modes, each cell ends with the octal permission bits. same has equal bits in
         // both trees and is not reported.
         Put(t, "a/x", "abc", kT0);
         Put(t, "b/x", "abc", kT0);
         Put(t, "a/same", "abc", kT0);
         Put(t, "b/same", "abc", kT0);
         t.Chmod("a/x", 0755);
         t.Chmod("b/x", 0644);
         t.Chmod("a/same", 0640);
         t.Chmod("b/same", 0640);
       },
       {"--modes", "a", "b"},
       1,
       "x\t" + File(1, 3) + " 0755\t" + File(2, 3) + " 0644\n"},
      {"a newline in a name stays on its line",
       [](TempTree& t) {
         // The newline in the name prints as \n and the backslash as \\, so the entry stays on one
         // output line.
         Put(t, "a/new\nline\\x", "abc", kT0);
         t.Dir("b");
       },
       {"a", "b"},
       1,
       "new\\nline\\\\x\t" + File(1, 3) + "\t-\n"},
  };
  // Each row gets a fresh TempTree, so no case sees files left behind by another.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempTree tree;
    c.make(tree);
    Outcome run = Report(tree, c.args);
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.out, c.out);
    EXPECT_EQ(run.err, "");
  }
}

// Counts the files read to their end while it lives, and can rewrite one of them right
// after it was read, before its identity is checked again (on the thread that read it).
class ReadWatch {
 public:
  // Installs the process-wide read hook, which counts each file read and then calls after with its
  // host path. Only one ReadWatch can be active at a time, because the destructor sets the hook
  // back to nullptr.
  explicit ReadWatch(std::function<void(const std::string&)> after = nullptr) {
    SetHostFileReadHookForTest([this, after](const std::string& host) {
      ++reads_;
      if (after) after(host);
    });
  }
  ~ReadWatch() { SetHostFileReadHookForTest(nullptr); }
  // The hook captures this, so a copy would leave the hook pointing at the wrong object.
  ReadWatch(const ReadWatch&) = delete;
  ReadWatch& operator=(const ReadWatch&) = delete;
  int reads() const { return reads_; }

 private:
  std::atomic<int> reads_ = 0;  // files are read on several threads
};

TEST(TreeReport, AFileRewrittenWhileItIsReadIsNotTheSame) {
  // Clears verdicts left in memory by earlier tests; otherwise the report could judge x without
  // reading it, and the rewrite would never happen.
  ContentCache::Session().Clear();
  TempTree tree;
  Put(tree, "a/x", "abc", kT0);
  Put(tree, "b/x", "abc", kT0);
  bool rewritten = false;
  // The rewrite happens once, just after b/x has been read, and restores size 3 and time kT0. Only
  // the identity check made after the read can then see the change.
  ReadWatch watch([&](const std::string& host) {
    if (rewritten || host != tree.Path("b/x")) return;
    rewritten = true;
    tree.File("b/x", "xyz");
    tree.SetMtime("b/x", kT0);
  });
  // --no-cache keeps verdicts stored on disk out of this run.
  Outcome run = Report(tree, {"--content", "--no-cache", "a", "b"});
  EXPECT_TRUE(rewritten);
  EXPECT_EQ(run.status, 1);
  // The copies are reported as different, yet the status stays 1: the changed file is named on the
  // error stream only.
  EXPECT_EQ(run.out, "x\t" + File(1, 3) + "\t" + File(2, 3) + "\n");
  EXPECT_EQ(run.err, "qim: " + tree.Path("b") + "/x: changed while it was compared\n");
}

// Verdicts are remembered by the identities of the copies: a second run reads nothing, a
// file changed since (even to equal size and time) is read again, a damaged cache file
// is ignored, and --no-cache neither reads nor writes the file.
TEST(TreeReport, ContentVerdictsAreRememberedBetweenRuns) {
  TempTree tree;
  tree.Dir("cache");
  // Points the cache directory into the temp tree, so the cache file is the content-v1 file below
  // it and no real cache is touched.
  ScopedEnv cache_home("XDG_CACHE_HOME", tree.Path("cache"));
  const std::string file = tree.Path("cache/qim/content-v1");
  Put(tree, "a/x", "abc", kT0);
  Put(tree, "b/x", "abc", kT0);
  Put(tree, "a/y", "def", kT0);
  Put(tree, "b/y", "deg", kT0);
  Put(tree, "a/z", "ghi", kT0);
  Put(tree, "b/z", "ghi", kT0);
  Put(tree, "c/z", "ghi", kT0);
  const std::string differs = "y\t" + File(1, 3) + "\t" + File(2, 3) + "\n";
  // Each run as a new process would start it: with nothing in memory.
  auto run = [&](std::vector<std::string> args, int& reads) {
    ContentCache::Session().Clear();
    ReadWatch watch;
    Outcome outcome = Report(tree, std::move(args));
    reads = watch.reads();
    return outcome;
  };
  int reads = 0;
  // The first run reads all six copies, x, y and z in a and b, and writes the cache file.
  EXPECT_EQ(run({"--content", "a", "b"}, reads).out, differs);
  EXPECT_EQ(reads, 6);
  ASSERT_TRUE(std::filesystem::exists(file));
  EXPECT_EQ(run({"--content", "a", "b"}, reads).out, differs);
  EXPECT_EQ(reads, 0);
  // Three copies are hashed; a hash serves any later pairing.
  EXPECT_EQ(run({"--content", "a", "b", "c"}, reads).status, 1);
  EXPECT_EQ(reads, 3);

  // Rewritten to other bytes, and its size and time put back: read again.
  Put(tree, "b/x", "abd", kT0);
  EXPECT_EQ(run({"--content", "a", "b"}, reads).out,
            "x\t" + File(1, 3) + "\t" + File(2, 3) + "\n" + differs);
  EXPECT_EQ(reads, 2);

  // A damaged file is no cache: everything is read again, and the verdicts hold.
  std::string bytes;
  {
    std::ifstream in(file, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), {});
  }
  // Flips one byte in the middle of the file. The file must be longer than 40 bytes so that the
  // flipped byte falls inside the records.
  ASSERT_GT(bytes.size(), 40u);
  bytes[bytes.size() / 2] ^= 0x55;
  std::ofstream(file, std::ios::binary) << bytes;
  EXPECT_EQ(run({"--content", "a", "b"}, reads).status, 1);
  EXPECT_EQ(reads, 6);
  // A file of another version is none either.
  std::ofstream(file, std::ios::binary) << "QIM content cache 0 0.0.0\n";
  EXPECT_EQ(run({"--content", "a", "b"}, reads).status, 1);
  EXPECT_EQ(reads, 6);

  // Without the file, --no-cache must read every copy again and write no file at all.
  std::filesystem::remove(file);
  EXPECT_EQ(run({"--content", "--no-cache", "a", "b"}, reads).status, 1);
  EXPECT_EQ(reads, 6);
  EXPECT_FALSE(std::filesystem::exists(file));
  // --no-cache turned off file use in the shared session, so it is turned back on and cleared for
  // the tests after this one.
  ContentCache::Session().SetFileUse(true);
  ContentCache::Session().Clear();
}

// The cache file's records as the session wrote them, read back by another session.
TEST(TreeReport, CacheRecordsSurviveEncoding) {
  ContentCache one;
  // Identities are compared as whole tuples: a and c differ only in the first field, while b
  // differs from a in the second and last.
  HostFileIdentity a{1, 2, 3, 4, 5, 6, 7}, b{1, 9, 3, 4, 5, 6, 8}, c{2, 2, 3, 4, 5, 6, 7};
  one.PutHash(a, {11, 12});
  one.PutPair(a, b, false);
  one.PutPair(c, b, true);
  ContentCache two;
  ASSERT_TRUE(two.Decode(one.Encode(ContentCache::kFileLimit)));
  ContentCache::Hash hash;
  bool same = true;
  EXPECT_TRUE(two.FindHash(a, hash));
  EXPECT_EQ(hash, (ContentCache::Hash{11, 12}));
  EXPECT_FALSE(two.FindHash(b, hash));
  // A pair stored as (a, b) is found when asked for as (b, a), so pair lookup ignores order.
  EXPECT_TRUE(two.FindPair(b, a, same));
  EXPECT_FALSE(same);
  EXPECT_TRUE(two.FindPair(b, c, same));
  EXPECT_TRUE(same);
  // a and c are each paired with b, but no verdict is drawn for the pair a and c.
  EXPECT_FALSE(two.FindPair(a, c, same));
  // Bounded: at most the limit's records are kept.
  ContentCache three;
  // Three records were written (one hash and two pairs), and a limit of 2 keeps two of them.
  ASSERT_TRUE(three.Decode(one.Encode(2)));
  EXPECT_EQ(three.size(), 2u);
  // Cut short: nothing is taken.
  const std::string bytes = one.Encode(ContentCache::kFileLimit);
  ContentCache four;
  // Removing the last 9 bytes makes Decode fail and keeps no record at all, not even those read
  // before the cut.
  EXPECT_FALSE(four.Decode(bytes.substr(0, bytes.size() - 9)));
  EXPECT_EQ(four.size(), 0u);
}

// Against trusted tools on generated trees: --content finds the files diff -rq finds, and
// each pair it calls the same cmp calls the same.
TEST(TreeReport, ContentAgreesWithDiffAndCmp) {
  if (std::system("command -v diff >/dev/null && command -v cmp >/dev/null") != 0) {
    GTEST_SKIP() << "diff or cmp is missing";
  }
  ContentCache::Session().Clear();
  TempTree tree;
  // A fixed seed makes the generated trees the same on every run.
  std::mt19937 random(26);
  std::set<std::string> names;
  for (int i = 0; i < 60; ++i) {
    // Sixty files spread over the five directories d0 to d4.
    const std::string name = "d" + std::to_string(i % 5) + "/f" + std::to_string(i);
    names.insert(name);
    // One file in three is 600000 to 600004 bytes long; the others are under 40 bytes. All bytes
    // are a, b or c.
    std::string bytes(random() % 3 == 0 ? 600000 + random() % 5 : random() % 40, 'x');
    for (char& c : bytes) c = static_cast<char>('a' + random() % 3);
    Put(tree, "a/" + name, bytes, kT0);
    switch (random() % 6) {
      case 0:  // one byte changed anywhere, size and time kept
        if (!bytes.empty()) bytes[random() % bytes.size()] ^= 1;
        break;
      case 1:  // one byte more
        bytes += 'z';
        break;
      case 2:  // missing
        // continue skips the Put below, so this name exists only in a.
        continue;
      default:
        break;
    }
    // Half the b copies are a day newer, so agreement with diff depends on --content judging by
    // bytes rather than by time.
    Put(tree, "b/" + name, bytes, random() % 2 == 0 ? kT0 : kT0 + 86400);
  }
  Outcome run = Report(tree, {"--content", "--no-cache", "a", "b"});
  std::set<std::string> reported;
  std::istringstream lines(run.out);
  for (std::string line; std::getline(lines, line);) {
    const std::string path = line.substr(0, line.find('\t'));
    // Only generated file names are kept, so directory lines such as d0 are dropped.
    if (names.count(path) != 0) reported.insert(path);
  }
  std::set<std::string> by_diff;
  const std::string a = tree.Path("a"), b = tree.Path("b");
  // diff -rq prints "Files X and Y differ" for a changed file, and "Only in ..." for a missing
  // one.
  FILE* pipe = ::popen(("diff -rq '" + a + "' '" + b + "'").c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  char buffer[4096];
  while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) {
    std::string line(buffer);
    const std::string files = "Files " + a + "/";
    if (line.rfind(files, 0) == 0) {
      // The name runs from after "Files <a>/" to the next space; the generated names contain no
      // spaces.
      by_diff.insert(line.substr(files.size(), line.find(' ', files.size()) - files.size()));
    } else if (line.rfind("Only in " + a + "/", 0) == 0) {
      // "Only in A/d1: f7"
      const std::size_t colon = line.find(": ");
      // a.size() + 9 skips "Only in " plus the "/" after a. "Only in <a>/d1: f7\n" gives d1 up to
      // the colon, then f7 without its newline: d1/f7.
      by_diff.insert(line.substr(a.size() + 9, colon - a.size() - 9) + "/" +
                     line.substr(colon + 2, line.size() - colon - 3));
    }
  }
  ::pclose(pipe);
  EXPECT_EQ(reported, by_diff);
  EXPECT_EQ(run.status, by_diff.empty() ? 0 : 1);
  // Every name the report left out that exists in b must be byte-equal according to cmp -s, which
  // exits 0 for equal files.
  for (const std::string& name : names) {
    if (reported.count(name) != 0 || !std::filesystem::exists(tree.Path("b/" + name))) continue;
    const std::string cmp =
        "cmp -s '" + tree.Path("a/" + name) + "' '" + tree.Path("b/" + name) + "'";
    EXPECT_EQ(std::system(cmp.c_str()), 0) << name;
  }
}

// The repeated hour of a change from summer time: one local time, two moments.
TEST(TreeReport, TheRepeatedHourOfAZoneChangeIsTwoTimes) {
  TempTree tree;
  const time_t first = 1698539400;  // 2023-10-29 00:30 UTC, 02:30 summer time
  Put(tree, "a/x", "abc", first);
  Put(tree, "b/x", "abc", first + 3600);  // 02:30 again, winter time
  Outcome run, shifted;
  {
    // tzset makes local time use the new TZ; the second tzset, after the scope ends, returns to
    // the previous zone.
    ScopedEnv zone("TZ", "Europe/Berlin");
    tzset();
    run = Report(tree, {"a", "b"});
    shifted = Report(tree, {"--ignore-hour-shift", "a", "b"});
  }
  tzset();
  EXPECT_EQ(run.status, 1);
  // Both copies print as 02:30:00, yet they are an hour apart, so they are two versions and the
  // later copy b is v1.
  EXPECT_EQ(run.out, "x\t" + File(2, 3, "2023-10-29 02:30:00") + "\t" +
                         File(1, 3, "2023-10-29 02:30:00") + "\n");
  EXPECT_EQ(shifted.status, 0);
}

TEST(TreeReport, HostSpellingAndDosNameOrder) {
  TempTree tree;
  Put(tree, "a/Zeta.txt", "1", kT0);
  Put(tree, "a/alpha.txt", "1", kT0);
  Put(tree, "b/ZETA.TXT", "12", kT0);
  tree.Dir("b/Beta");
  // Names match as the DOS view shows them; lines come in its name order, spelled as the
  // first tree holding them spells them, and a tree that spells one otherwise says how.
  Outcome run = Report(tree, {"a", "b"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "alpha.txt\t" + File(1, 1) + "\t-\n" + "Beta\t-\tDIR\n" + "Zeta.txt\t" +
                         File(2, 1) + "\t" + File(1, 2) + " as ZETA.TXT\n");
}

TEST(TreeReport, ErrorsAreStatusTwo) {
  TempTree tree;
  Put(tree, "a/x", "abc", kT0);
  // The absolute path is longer than one character, so Report passes it unchanged. A missing root
  // prints nothing and exits with 2.
  Outcome missing = Report(tree, {"a", tree.Path("none")});
  EXPECT_EQ(missing.status, 2);
  EXPECT_EQ(missing.out, "");
  EXPECT_NE(missing.err.find("qim: "), std::string::npos);
  EXPECT_NE(missing.err.find("No such file or directory"), std::string::npos);

  // A name in a message cannot break its line.
  Outcome odd = Report(tree, {"a", tree.Path("no\nne")});
  EXPECT_EQ(odd.status, 2);
  EXPECT_EQ(odd.err, "qim: " + tree.Path("no\\nne") + ": No such file or directory\n");
  EXPECT_EQ(odd.err.find('\n'), odd.err.size() - 1) << odd.err;

  // A regular file given where a tree is expected is an error.
  Outcome file_root = Report(tree, {"a", tree.Path("a/x")});
  EXPECT_EQ(file_root.status, 2);

  for (const char* bad : {"--time-tolerance=-1", "--time-tolerance=", "--time-tolerance=1x",
                          "--mask=[A", "--mask=", "--frobnicate"}) {
    SCOPED_TRACE(bad);
    // Each bad option alone must give status 2 and a message, even though a is compared with
    // itself.
    Outcome run = Report(tree, {bad, "a", "a"});
    EXPECT_EQ(run.status, 2);
    EXPECT_FALSE(run.err.empty());
  }
  Outcome no_paths = Report(tree, {"--content"});
  EXPECT_EQ(no_paths.status, 2);
}

// As a user the permission bits hold for (to whom the files are read-only): the rest is
// still compared, and the status says that something could not be.
[[noreturn]] void ReportWithALockedDirectory(const TempTree& tree) {
  // As root the permission bits would not stop reading, so the child drops its groups and switches
  // to a non-root id. If that fails, it exits 2, which the test does not accept.
  if (geteuid() == 0 && (setgroups(0, nullptr) != 0 || setgid(4343) != 0 || setuid(4343) != 0)) {
    _exit(2);
  }
  Outcome run = Report(tree, {"a", "b", "c"});
  // What lies below the locked directory is unknown for its tree, never absent.
  const std::string expected = "locked/f\t?\tv2 2 " + kStamp + " A--R\tv1 3 " + kStamp +
                               " A--R\nx\tv1 3 " + kStamp + " A--R\t-\t-\n";
  const bool as_expected = run.status == 2 && run.out == expected &&
                           run.err == "qim: " + tree.Path("a") + "/locked: Permission denied\n";
  if (!as_expected) std::fprintf(stderr, "%d\n%s%s", run.status, run.out.c_str(), run.err.c_str());
  // The exit code carries the verdict to EXPECT_EXIT. On a mismatch, what was actually produced
  // goes to the error stream.
  _exit(as_expected ? 0 : 3);
}

TEST(TreeReport, ADirectoryThatCannotBeReadIsStatusTwo) {
  TempTree tree;
  Put(tree, "a/x", "abc", kT0);
  tree.File("a/locked/secret");
  // Mode 0311 lets the directory be entered but not listed, by its owner or anyone else.
  tree.Chmod("a/locked", 0311);
  Put(tree, "b/locked/f", "12", kT0);
  Put(tree, "c/locked/f", "123", kT0);
  Put(tree, "b/locked/only_b", "1", kT0);
  Put(tree, "c/locked/only_b", "1", kT0);
  // EXPECT_EXIT runs the check in a child process, so the change of user never affects the test
  // process.
  EXPECT_EXIT(ReportWithALockedDirectory(tree), testing::ExitedWithCode(0), "");
}

TEST(TreeReport, EscapesWhatCouldBreakALineOrReachTheTerminal) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"plain name.txt", "plain name.txt"},
      {"a\\b", "a\\\\b"},
      {"tab\there", "tab\\there"},
      {"cr\rlf\n", "cr\\rlf\\n"},
      {"esc\x1B[2J", "esc\\x1B[2J"},
      {"del\x7F", "del\\x7F"},
      {"caf\xC3\xA9", "caf\xC3\xA9"},    // UTF-8 stays
      {"csi\xC2\x9B", "csi\\xC2\\x9B"},  // a C1 control, as UTF-8
      {"raw\x9B"
       "1m",
       "raw\\x9B1m"},                    // a lone byte that is not UTF-8
      {"cut\xE2\x82", "cut\\xE2\\x82"},  // a truncated sequence
  };
  for (const auto& [name, escaped] : cases) {
    // Bytes that could break a line or reach the terminal print as escapes; valid UTF-8 text is
    // kept as it is.
    EXPECT_EQ(EscapeReportText(name), escaped) << escaped;
  }
}

TEST(TreeReport, OptionsAfterDoubleDashArePaths) {
  char arg0[] = "qim", report[] = "--report", dashes[] = "--", odd[] = "--content";
  char* argv[] = {arg0, report, dashes, odd, nullptr};
  ReportOptions options;
  std::string error;
  // argc is 4: after "--", "--content" is read as a path, so content stays off.
  ASSERT_EQ(ReadReportOptionsI(4, argv, options, error), 0);
  EXPECT_FALSE(options.rules.content);
  EXPECT_EQ(options.paths, std::vector<std::string>{"--content"});
}

// The program itself, as a script runs it, with an archive among the paths.
Outcome RunProgram(const std::string& arguments) {
  Outcome run;
  // The program path is quoted here, but arguments go to the shell as they are, so callers quote
  // their paths and add any redirection.
  const std::string command = "'" + (BuildDir() / "qim").string() + "' --report " + arguments;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return run;
  char buffer[4096];
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) run.out.append(buffer, n);
  int status = ::pclose(pipe);
  // A program that did not exit normally gives -1, which no test expects.
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

// The paths `rsync -rltni --delete` would change to make b like a: files and links by
// size, time and target text, directories left out (their times do not count here).
std::set<std::string> RsyncDifferences(const TempTree& tree) {
  std::set<std::string> paths;
  // -n only lists changes, and -i itemizes them one per line; --delete adds "*deleting" lines for
  // names present only in b.
  const std::string command =
      "rsync -rltni --delete '" + tree.Path("a") + "/' '" + tree.Path("b") + "/' 2>&1";
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return paths;
  char buffer[4096];
  std::string out;
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
  ::pclose(pipe);
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);) {
    // Itemized lines hold an 11-character code and a space before the path. Delete lines hold
    // "*deleting" followed by spaces.
    std::string path = line.rfind("*deleting", 0) == 0 ? line.substr(line.find_first_not_of(' ', 9))
                                                       : line.substr(12);
    // Links are listed as "path -> target", so the target is cut off.
    if (const size_t arrow = path.find(" -> "); arrow != std::string::npos) path.resize(arrow);
    // Directories end with "/" and are skipped, as the report's file view leaves them out here.
    if (!path.empty() && path.back() != '/') paths.insert(path);
  }
  return paths;
}

// Generated trees of every kind of file difference the quick check sees: the report finds
// the same paths as rsync.
TEST(TreeReport, FindsWhatRsyncFinds) {
  if (std::system("command -v rsync >/dev/null") != 0) GTEST_SKIP() << "rsync is missing";
  TempTree tree;
  std::mt19937 random(26);
  // 300 names over four directories, made in both trees so that no directory exists on one side
  // only.
  for (int i = 0; i < 300; ++i) {
    const std::string name = "d" + std::to_string(i % 4) + "/f" + std::to_string(i);
    const std::string a = "a/" + name, b = "b/" + name;
    tree.Dir("a/d" + std::to_string(i % 4));
    tree.Dir("b/d" + std::to_string(i % 4));
    // Times spread over 100000 seconds after kT0, so different cases land at different times.
    const time_t when = kT0 + static_cast<time_t>(random() % 100000);
    switch (random() % 9) {
      case 0:  // the same
        Put(tree, a, "same", when);
        Put(tree, b, "same", when);
        break;
      case 1:  // other bytes, same size and time: the quick check sees no difference
        Put(tree, a, "abcd", when);
        Put(tree, b, "abce", when);
        break;
      case 2:  // a second apart
        Put(tree, a, "abcd", when);
        Put(tree, b, "abce", when + 1);
        break;
      case 3:  // other sizes
        Put(tree, a, "abc", when);
        Put(tree, b, "abcd", when);
        break;
      case 4:
        Put(tree, a, "only a", when);
        break;
      case 5:
        Put(tree, b, "only b", when);
        break;
      case 6:  // links to one target text
        tree.Symlink(a, "../t" + std::to_string(i));
        tree.Symlink(b, "../t" + std::to_string(i));
        break;
      case 7:  // links to other targets
        tree.Symlink(a, "one");
        tree.Symlink(b, "two");
        break;
      default:  // a link against a file
        tree.Symlink(a, "same");
        Put(tree, b, "same", when);
        break;
    }
  }
  const std::set<std::string> expected = RsyncDifferences(tree);
  // Guards against a comparison of two empty sets passing without testing anything.
  ASSERT_FALSE(expected.empty());
  Outcome run = Report(tree, {"a", "b"});
  EXPECT_EQ(run.status, 1);
  std::set<std::string> found;
  std::istringstream lines(run.out);
  // The path is everything before the first tab.
  for (std::string line; std::getline(lines, line);) found.insert(line.substr(0, line.find('\t')));
  EXPECT_EQ(found, expected);
}

TEST(TreeReport, ProgramComparesAnArchiveWithATree) {
  if (!std::filesystem::exists(BuildDir() / "qim") || std::system("command -v zip >/dev/null")) {
    GTEST_SKIP() << "the program or zip is missing";
  }
  TempTree tree;
  Put(tree, "a/x.txt", "abc", kT0);
  Put(tree, "a/d/y.txt", "hello", kT0);
  // zip runs inside a, so members are stored relative to it; -X leaves out extra file attributes.
  const std::string zip = "cd '" + tree.Path("a") + "' && zip -qrX '" + tree.Path("a.zip") + "' .";
  ASSERT_EQ(std::system(zip.c_str()), 0);
  Put(tree, "b/x.txt", "abc", kT0);
  Put(tree, "b/d/y.txt", "hello!", kT0);

  const std::string a = "'" + tree.Path("a") + "'", b = "'" + tree.Path("b") + "'";
  const std::string archive = "'" + tree.Path("a.zip") + "'";
  // The archive built from a must match a itself, so the status is 0.
  EXPECT_EQ(RunProgram(archive + " " + a).status, 0);
  Outcome differ = RunProgram(archive + " " + b + " 2>/dev/null");
  EXPECT_EQ(differ.status, 1);
  // Archives keep minutes, so the listing's loose times hold.
  EXPECT_EQ(differ.out, "d/y.txt\tv2 5 2024-05-01 12:00:00 ----\tv1 6 2024-05-01 12:00:04 A---\n");
  // A missing path is an error even when the other path is a real tree.
  EXPECT_EQ(RunProgram(a + " '" + tree.Path("none") + "' 2>/dev/null").status, 2);

  // A file with a .zip name that is not an archive is an error, status 2.
  tree.File("junk.zip", "not an archive");
  EXPECT_EQ(RunProgram(a + " '" + tree.Path("junk.zip") + "' 2>/dev/null").status, 2);

  // Contents of members are read through the archiver.
  Put(tree, "c/x.txt", "abc", kT0 + 86400);
  Put(tree, "c/d/y.txt", "hello", kT0 + 86400);
  const std::string c = "'" + tree.Path("c") + "'";
  EXPECT_EQ(RunProgram(archive + " " + c + " 2>/dev/null").status, 1);
  EXPECT_EQ(RunProgram("--content " + archive + " " + c).status, 0);
  // The same size with one byte changed is reported under --content, with c's later time.
  Put(tree, "c/d/y.txt", "hellO", kT0 + 86400);
  EXPECT_EQ(RunProgram("--content " + archive + " " + c).out,
            "d/y.txt\tv2 5 2024-05-01 12:00:00 ----\tv1 5 2024-05-02 12:00:04 A---\n");
}

// An archive the archiver could read only in part is never the same as a tree: what it
// read is compared, and the status is 2 with the damage named.
TEST(TreeReport, ProgramFindsADamagedArchiveTroubled) {
  if (!std::filesystem::exists(BuildDir() / "qim") || std::system("command -v tar >/dev/null")) {
    GTEST_SKIP() << "the program or tar is missing";
  }
  TempTree tree;
  std::string noise;
  // Sixty thousand bytes of filler, so the eight members give the archive a body large enough to
  // cut in half.
  for (int i = 0; i < 60000; ++i) noise += static_cast<char>((i * 7919) >> 3);
  // Eight files a to h, each the filler followed by its own letter, so their contents differ.
  for (char c = 'a'; c <= 'h'; ++c) Put(tree, std::string("a/") + c, noise + c, kT0);
  const std::string tar = "tar czf '" + tree.Path("a.tgz") + "' -C '" + tree.Path("a") + "' .";
  ASSERT_EQ(std::system(tar.c_str()), 0);
  const std::string a = "'" + tree.Path("a") + "'";
  EXPECT_EQ(RunProgram("'" + tree.Path("a.tgz") + "' " + a + " 2>/dev/null").status, 0);
  std::filesystem::copy_file(tree.Path("a.tgz"), tree.Path("cut.tgz"));
  // The copy keeps only the first half of the archive's bytes.
  std::filesystem::resize_file(tree.Path("cut.tgz"),
                               std::filesystem::file_size(tree.Path("a.tgz")) / 2);
  // 2>&1 brings the damage message into out, where it is checked.
  Outcome cut = RunProgram("'" + tree.Path("cut.tgz") + "' " + a + " 2>&1");
  EXPECT_EQ(cut.status, 2);
  EXPECT_NE(cut.out.find("cut.tgz: damaged archive: only part of it could be listed"),
            std::string::npos)
      << cut.out;
}

}  // namespace tree_report_test

namespace tree_report_test {

// Excluded names are left out of the walk, with all that lies below them; the environment's
// patterns join the options'.
TEST(TreeReport, ExcludedNamesAreNotCompared) {
  TempTree tree;
  for (const char* root : {"a", "b"}) Put(tree, std::string(root) + "/same.c", "abc", kT0);
  Put(tree, "a/main.o", "1", kT0);
  Put(tree, "b/main.o", "22", kT0);
  Put(tree, "a/.git/HEAD", "x", kT0);
  Put(tree, "b/sub/util.o", "u", kT0);
  // sub exists only in b; its time is set to kT0 like the files.
  tree.SetMtime("b/sub", kT0);
  {
    // No patterns come from the environment here, so main.o and .git are reported.
    ScopedEnv env("QIM_EXCLUDE", nullptr);
    Outcome all = Report(tree, {"a", "b"});
    EXPECT_EQ(all.status, 1);
    EXPECT_NE(all.out.find("main.o\t"), std::string::npos);
    EXPECT_NE(all.out.find(".git\t"), std::string::npos);
  }
  ScopedEnv env("QIM_EXCLUDE", ".git");
  // .git comes from the environment and *.o from the option. b/sub/util.o is left out, but sub
  // itself is not excluded, so it remains, present only in b.
  Outcome excluded = Report(tree, {"--exclude=*.o", "a", "b"});
  EXPECT_EQ(excluded.err, "");
  EXPECT_EQ(excluded.out, "sub\t-\tDIR\n");
  EXPECT_EQ(excluded.status, 1);
  // Excluding sub as well leaves only same.c, which is equal, so the status is 0. The all-excluded
  // message stays off because same.c was still compared.
  Outcome none = Report(tree, {"--exclude=*.o", "--exclude=sub", "a", "b"});
  EXPECT_EQ(none.out, "");
  EXPECT_EQ(none.err, "");
  EXPECT_EQ(none.status, 0);
  // The report's list ends with it.
  EXPECT_FALSE(ExclusionsInForce());
}

// Exclusions that leave out every name leave nothing to compare: "same" comes with a
// line on the error stream that says so.
TEST(TreeReport, ExclusionsThatLeaveOutEverythingAreNamed) {
  TempTree tree;
  Put(tree, "a/x.c", "1", kT0);
  Put(tree, "b/x.c", "22", kT0);
  ScopedEnv env("QIM_EXCLUDE", "*");
  // "*" excludes x.c in both trees, so nothing differing is printed and the status is 0. The
  // message on the error stream counts the names and shows one of them.
  Outcome run = Report(tree, {"a", "b"});
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err,
            "qim: the exclusions (QIM_EXCLUDE, --exclude) leave out all 2 names at the top of "
            "the PATHs (such as x.c): nothing was compared\n");
  // Empty trees: nothing was left out.
  tree.Dir("c");
  tree.Dir("d");
  // With empty trees nothing was excluded, so no message is written.
  EXPECT_EQ(Report(tree, {"c", "d"}).err, "");
}

TEST(TreeReport, AnIncompleteExclusionPatternIsAnError) {
  TempTree tree;
  tree.Dir("a");
  ScopedEnv env("QIM_EXCLUDE", nullptr);
  Outcome bad = Report(tree, {"--exclude=[ab", "a"});
  EXPECT_EQ(bad.status, 2);
  // The error names the pattern upper-cased, as [AB, and this message carries no "qim: " prefix
  // and no newline.
  EXPECT_EQ(bad.err, "exclusion pattern lacks its ]: [AB");
}

}  // namespace tree_report_test
