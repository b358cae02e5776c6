#include "app/tree_report.h"

#include <grp.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "core/lru_heap.h"
#include "listing/exclusions.h"
#include "project_files.h"
#include "support/scoped_env.h"
#include "support/temp_tree.h"

namespace tree_report_test {

const time_t kT0 = LocalTime(2024, 5, 1, 12, 0, 4);
const std::string kStamp = "2024-05-01 12:00:04";

void Put(TempTree& tree, const std::string& path, const std::string& content, time_t when) {
  tree.File(path, content);
  tree.SetMtime(path, when);
}

struct Outcome {
  int status = -1;
  std::string out;
  std::string err;
};

Outcome Report(const TempTree& tree, std::vector<std::string> args) {
  std::vector<std::string> words = {"qim", "--report"};
  for (std::string& arg : args) {
    // Trees are named by their letter; everything else is an option.
    words.push_back(arg.size() == 1 ? tree.Path(arg) : arg);
  }
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  ReportOptions options;
  std::string error;
  Outcome run;
  if (ReadReportOptionsI(static_cast<int>(words.size()), argv.data(), options, error) != 0) {
    run.status = 2;
    run.err = error;
    return run;
  }
  std::ostringstream out, err;
  run.status = ReportTreesI(options, out, err);
  LRUHeap::Program().MDiscardAllV();
  run.out = out.str();
  run.err = err.str();
  return run;
}

struct Case {
  const char* name;
  std::function<void(TempTree&)> make;
  std::vector<std::string> args;
  int status;
  std::string out;
};

std::string File(int version, int size, const std::string& stamp = kStamp) {
  return "v" + std::to_string(version) + " " + std::to_string(size) + " " + stamp + " A---";
}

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
         Put(t, "a/d/y", "12", kT0);
         Put(t, "a/d/e/z", "1", kT0);
         t.Dir("b");
       },
       {"a", "b"},
       1,
       "d\tDIR\t-\n"},
      {"directory in two of three trees is compared below",
       [](TempTree& t) {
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
         Put(t, "a/x.txt", "abc", kT0);
         Put(t, "b/x.txt", "abcd", kT0);
       },
       {"--mask=*.C", "a", "b"},
       0,
       ""},
      {"times in one two-second step are one version",
       [](TempTree& t) {
         Put(t, "a/x", "abc", kT0);
         Put(t, "b/x", "abc", kT0 + 1);
       },
       {"a", "b"},
       0,
       ""},
      {"equal contents, other times: different without --content",
       [](TempTree& t) {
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
         Put(t, "a/x", "abc", kT0);
         Put(t, "b/x", "abd", kT0 + 60);
       },
       {"--content", "a", "b"},
       1,
       "x\t" + File(2, 3) + "\t" + File(1, 3, "2024-05-01 12:01:04") + "\n"},
      {"tolerance: exactly N seconds apart is the same",
       [](TempTree& t) {
         Put(t, "a/x", "abc", kT0);
         Put(t, "b/x", "abc", kT0 + 10);
       },
       {"--time-tolerance=10", "a", "b"},
       0,
       ""},
      {"tolerance: N + 1 seconds apart differs",
       [](TempTree& t) {
         Put(t, "a/x", "abc", kT0);
         Put(t, "b/x", "abc", kT0 + 11);
       },
       {"--time-tolerance=10", "a", "b"},
       1,
       "x\t" + File(2, 3) + "\t" + File(1, 3, "2024-05-01 12:00:14") + "\n"},
      {"an hour apart differs without the option",
       [](TempTree& t) {
         Put(t, "a/x", "abc", kT0);
         Put(t, "b/x", "abc", kT0 + 3600);
       },
       {"a", "b"},
       1,
       "x\t" + File(2, 3) + "\t" + File(1, 3, "2024-05-01 13:00:04") + "\n"},
      {"hour shift: two hours apart is the same",
       [](TempTree& t) {
         Put(t, "a/x", "abc", kT0);
         Put(t, "b/x", "abc", kT0 - 7200);
       },
       {"--ignore-hour-shift", "a", "b"},
       0,
       ""},
      {"hour shift and a second more differs",
       [](TempTree& t) {
         Put(t, "a/x", "abc", kT0);
         Put(t, "b/x", "abc", kT0 + 3603);
       },
       {"--ignore-hour-shift", "a", "b"},
       1,
       "x\t" + File(2, 3) + "\t" + File(1, 3, "2024-05-01 13:00:06") + "\n"},
      {"hour shift within the tolerance",
       [](TempTree& t) {
         Put(t, "a/x", "abc", kT0);
         Put(t, "b/x", "abc", kT0 + 3603);
       },
       {"--ignore-hour-shift", "--time-tolerance=3", "a", "b"},
       0,
       ""},
      {"a link to a directory is not a directory",
       [](TempTree& t) {
         Put(t, "a/real/f", "1", kT0);
         Put(t, "a/d/f", "1", kT0);
         Put(t, "b/real/f", "1", kT0);
         t.Symlink("b/d", "real");
         t.Symlink("a/loop", ".");
         t.Symlink("b/loop", "..");
       },
       {"a", "b"},
       1,
       "d\tDIR\tLINK\n"},
      {"a newline in a name stays on its line",
       [](TempTree& t) {
         Put(t, "a/new\nline\\x", "abc", kT0);
         t.Dir("b");
       },
       {"a", "b"},
       1,
       "new\\nline\\\\x\t" + File(1, 3) + "\t-\n"},
  };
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

TEST(TreeReport, HostSpellingAndDosNameOrder) {
  TempTree tree;
  Put(tree, "a/Zeta.txt", "1", kT0);
  Put(tree, "a/alpha.txt", "1", kT0);
  Put(tree, "b/ZETA.TXT", "12", kT0);
  tree.Dir("b/Beta");
  // Names match as the DOS view shows them; lines come in its name order, spelled as the
  // first tree holding them spells them.
  Outcome run = Report(tree, {"a", "b"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "alpha.txt\t" + File(1, 1) + "\t-\n" + "Beta\t-\tDIR\n" + "Zeta.txt\t" +
                         File(2, 1) + "\t" + File(1, 2) + "\n");
}

TEST(TreeReport, ErrorsAreStatusTwo) {
  TempTree tree;
  Put(tree, "a/x", "abc", kT0);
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

  Outcome file_root = Report(tree, {"a", tree.Path("a/x")});
  EXPECT_EQ(file_root.status, 2);

  for (const char* bad : {"--time-tolerance=-1", "--time-tolerance=", "--time-tolerance=1x",
                          "--mask=[A", "--mask=", "--frobnicate"}) {
    SCOPED_TRACE(bad);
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
  if (geteuid() == 0 && (setgroups(0, nullptr) != 0 || setgid(4343) != 0 || setuid(4343) != 0)) {
    _exit(2);
  }
  Outcome run = Report(tree, {"a", "b"});
  const bool as_expected = run.status == 2 && run.out == "x\tv1 3 " + kStamp + " A--R\t-\n" &&
                           run.err == "qim: " + tree.Path("a") + "/locked: Permission denied\n";
  if (!as_expected) std::fprintf(stderr, "%d\n%s%s", run.status, run.out.c_str(), run.err.c_str());
  _exit(as_expected ? 0 : 3);
}

TEST(TreeReport, ADirectoryThatCannotBeReadIsStatusTwo) {
  TempTree tree;
  Put(tree, "a/x", "abc", kT0);
  tree.File("a/locked/secret");
  tree.Chmod("a/locked", 0311);
  tree.Dir("b/locked");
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
    EXPECT_EQ(EscapeReportText(name), escaped) << escaped;
  }
}

TEST(TreeReport, OptionsAfterDoubleDashArePaths) {
  char arg0[] = "qim", report[] = "--report", dashes[] = "--", odd[] = "--content";
  char* argv[] = {arg0, report, dashes, odd, nullptr};
  ReportOptions options;
  std::string error;
  ASSERT_EQ(ReadReportOptionsI(4, argv, options, error), 0);
  EXPECT_FALSE(options.rules.content);
  EXPECT_EQ(options.paths, std::vector<std::string>{"--content"});
}

// The program itself, as a script runs it, with an archive among the paths.
Outcome RunProgram(const std::string& arguments) {
  Outcome run;
  const std::string command = "'" + (BuildDir() / "qim").string() + "' --report " + arguments;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return run;
  char buffer[4096];
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) run.out.append(buffer, n);
  int status = ::pclose(pipe);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

TEST(TreeReport, ProgramComparesAnArchiveWithATree) {
  if (!std::filesystem::exists(BuildDir() / "qim") || std::system("command -v zip >/dev/null")) {
    GTEST_SKIP() << "the program or zip is missing";
  }
  TempTree tree;
  Put(tree, "a/x.txt", "abc", kT0);
  Put(tree, "a/d/y.txt", "hello", kT0);
  const std::string zip = "cd '" + tree.Path("a") + "' && zip -qrX '" + tree.Path("a.zip") + "' .";
  ASSERT_EQ(std::system(zip.c_str()), 0);
  Put(tree, "b/x.txt", "abc", kT0);
  Put(tree, "b/d/y.txt", "hello!", kT0);

  const std::string a = "'" + tree.Path("a") + "'", b = "'" + tree.Path("b") + "'";
  const std::string archive = "'" + tree.Path("a.zip") + "'";
  EXPECT_EQ(RunProgram(archive + " " + a).status, 0);
  Outcome differ = RunProgram(archive + " " + b + " 2>/dev/null");
  EXPECT_EQ(differ.status, 1);
  // Archives keep minutes, so the listing's loose times hold.
  EXPECT_EQ(differ.out, "d/y.txt\tv2 5 2024-05-01 12:00:00 ----\tv1 6 2024-05-01 12:00:04 A---\n");
  EXPECT_EQ(RunProgram(a + " '" + tree.Path("none") + "' 2>/dev/null").status, 2);

  tree.File("junk.zip", "not an archive");
  EXPECT_EQ(RunProgram(a + " '" + tree.Path("junk.zip") + "' 2>/dev/null").status, 2);

  // Contents of members are read through the archiver.
  Put(tree, "c/x.txt", "abc", kT0 + 86400);
  Put(tree, "c/d/y.txt", "hello", kT0 + 86400);
  const std::string c = "'" + tree.Path("c") + "'";
  EXPECT_EQ(RunProgram(archive + " " + c + " 2>/dev/null").status, 1);
  EXPECT_EQ(RunProgram("--content " + archive + " " + c).status, 0);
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
  for (int i = 0; i < 60000; ++i) noise += static_cast<char>((i * 7919) >> 3);
  for (char c = 'a'; c <= 'h'; ++c) Put(tree, std::string("a/") + c, noise + c, kT0);
  const std::string tar = "tar czf '" + tree.Path("a.tgz") + "' -C '" + tree.Path("a") + "' .";
  ASSERT_EQ(std::system(tar.c_str()), 0);
  const std::string a = "'" + tree.Path("a") + "'";
  EXPECT_EQ(RunProgram("'" + tree.Path("a.tgz") + "' " + a + " 2>/dev/null").status, 0);
  std::filesystem::copy_file(tree.Path("a.tgz"), tree.Path("cut.tgz"));
  std::filesystem::resize_file(tree.Path("cut.tgz"),
                               std::filesystem::file_size(tree.Path("a.tgz")) / 2);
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
  tree.SetMtime("b/sub", kT0);
  {
    ScopedEnv env("QIM_EXCLUDE", nullptr);
    Outcome all = Report(tree, {"a", "b"});
    EXPECT_EQ(all.status, 1);
    EXPECT_NE(all.out.find("main.o\t"), std::string::npos);
    EXPECT_NE(all.out.find(".git\t"), std::string::npos);
  }
  ScopedEnv env("QIM_EXCLUDE", ".git");
  Outcome excluded = Report(tree, {"--exclude=*.o", "a", "b"});
  EXPECT_EQ(excluded.err, "");
  EXPECT_EQ(excluded.out, "sub\t-\tDIR\n");
  EXPECT_EQ(excluded.status, 1);
  Outcome none = Report(tree, {"--exclude=*.o", "--exclude=sub", "a", "b"});
  EXPECT_EQ(none.out, "");
  EXPECT_EQ(none.status, 0);
  // The report's list ends with it.
  EXPECT_FALSE(ExclusionsInForce());
}

TEST(TreeReport, AnIncompleteExclusionPatternIsAnError) {
  TempTree tree;
  tree.Dir("a");
  ScopedEnv env("QIM_EXCLUDE", nullptr);
  Outcome bad = Report(tree, {"--exclude=[ab", "a"});
  EXPECT_EQ(bad.status, 2);
  EXPECT_EQ(bad.err, "exclusion pattern lacks its ]: [AB");
}

}  // namespace tree_report_test
