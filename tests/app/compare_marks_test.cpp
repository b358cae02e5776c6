// Compare mode: the marks on directories for whether all below them is the same, worked
// out in the background and drawn as they arrive; and the comparison behind them.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/tree_marks.h"
#include "files/program_paths.h"
#include "listing/version_rules.h"
#include "platform/fault_injection.h"
#include "support/scoped_env.h"
#include "support/temp_tree.h"
#include "viewer_screen.h"

namespace compare_marks_test {

std::string ArchiverPath() {
  const std::string build =
      std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path();
  return ArchiverDirectoryFor(build) + ":/usr/bin:/bin";
}

constexpr char kQuitting[] = "Quitting program.";
constexpr std::uint16_t kAltH = 0x2300;
constexpr std::uint16_t kAltT = 0x1400;
// Each wait for a mark is bounded, and so are all the waits of a test together.
constexpr int kWaitMs = 1500;
constexpr int kWaits = 12;
constexpr auto kGiveUpAfter = std::chrono::seconds(20);

// The two trees of every case: SAME equal all the way down, DEEP with a file that
// changed two levels below, ONLY in A alone, and a file beside them.
class CompareMarksTest : public ViewerScreenTest {
 protected:
  void SetUp() override {
    ViewerScreenTest::SetUp();
    const time_t noon = LocalTime(1999, 5, 5, 12, 0, 0);
    for (const std::string root : {"a", "b"}) {
      FileAt(root + "/same/x/f.txt", "same", noon);
      FileAt(root + "/deep/x/y/g.txt", root == "a" ? "old" : "newer", noon);
      FileAt(root + "/top.txt", "t", noon);
    }
    FileAt("a/only/h.txt", "h", noon);
    for (const char* dir : {"a/same", "b/same", "a/deep", "b/deep", "a/only", "a/same/x",
                            "b/same/x", "a/deep/x", "b/deep/x", "a/deep/x/y", "b/deep/x/y"}) {
      tree_.SetMtime(dir, noon);
    }
  }
  void FileAt(const std::string& path, const std::string& content, time_t when) {
    tree_.File(path, content);
    tree_.SetMtime(path, when);
  }
  // The file-list line of an entry, or "" when it is not shown.
  std::string LineOf(const std::string& name) {
    for (int y = 0; y < console_.Rows(); ++y) {
      const std::string line = Inside(y);
      if (line.rfind(name + " ", 0) == 0) return line;
    }
    return "";
  }
  // The mark at the end of an entry's line: its last character, 0 when not shown.
  char MarkOf(const std::string& name) {
    const std::string line = LineOf(name);
    return line.empty() ? 0 : line.back();
  }
  bool MarksPending() {
    for (int y = 0; y < console_.Rows(); ++y) {
      const std::string line = Inside(y);
      if (line.find("<+++DIR++>") != std::string::npos && line.size() > 2 &&
          line.compare(line.size() - 2, 2, " ?") == 0) {
        return true;
      }
    }
    return false;
  }
  // No key: while a mark is still "?", the key wait sleeps on the background news, and
  // only the program's idle work can put the answer on the screen. Once none is left, a
  // step reads nothing at all (a change report, which only runs the idle work again).
  void WaitForMarks(KeySteps& steps, int waits = kWaits) {
    for (int i = 0; i < waits; ++i) {
      steps.Then(0, [this] {
        if (MarksPending() && std::chrono::steady_clock::now() < give_up_) {
          console_.PushChangeWait(kWaitMs);
        } else {
          console_.PushKey(key::kChanged);
        }
      });
    }
  }
  void Quit(KeySteps& steps, std::function<void()> check = nullptr) {
    steps.Then(key::kEsc, std::move(check));
    steps.Then(key::kEnter, [this] { EXPECT_TRUE(Shows(kQuitting)); });
  }
  // The first line of the file list's current entry, its name only.
  std::string CurrentName() {
    const std::vector<int> rows = HighlightedRows();
    if (rows.empty()) return "(no current line)";
    const std::string line = Inside(rows[0]);
    return line.substr(0, line.find(' '));
  }
  // The path list's line of what the hiding left out, or "".
  std::string HiddenLine() {
    const int row = RowWith("hidden: the same in every path");
    return row < 0 ? "" : Inside(row);
  }

  const std::chrono::steady_clock::time_point give_up_ =
      std::chrono::steady_clock::now() + kGiveUpAfter;
};

TEST_F(CompareMarksTest, MarksArriveWithoutAKeyAndKeepTheColumns) {
  KeySteps steps(console_);
  WaitForMarks(steps);
  Quit(steps, [&] {
    EXPECT_EQ(LineOf("SAME"), "SAME -------- 12 <+++DIR++> 1999-05-05 12:00:00 ---- =");
    EXPECT_EQ(MarkOf("DEEP"), '#');
    // A tree that lacks the directory.
    EXPECT_EQ(LineOf("ONLY"), "ONLY -------- 1- <+++DIR++> 1999-05-05 12:00:00 ---- #");
    // Files get no mark.
    EXPECT_EQ(LineOf("TOP.TXT"), "TOP.TXT ----- 12 -------- 1 1999-05-05 12:00:00 A---");
  });
  EXPECT_EQ(RunEntry({"--compare", "T:\\A", "T:\\B"}), 0);
  EXPECT_EQ(steps.used(), steps.size());
}

TEST_F(CompareMarksTest, UnreadableTreesAreMarkedSo) {
  // Every directory of every background walk fails, as one the user may not read.
  ScopedFault walk(PlatformCall::kTreeWalk, EACCES, 1, true);
  KeySteps steps(console_);
  WaitForMarks(steps);
  Quit(steps, [&] {
    EXPECT_EQ(MarkOf("SAME"), '!');
    EXPECT_EQ(MarkOf("DEEP"), '!');
    // Missing somewhere differs without a walk.
    EXPECT_EQ(MarkOf("ONLY"), '#');
  });
  EXPECT_EQ(RunEntry({"--compare", "T:\\A", "T:\\B"}), 0);
  EXPECT_EQ(steps.used(), steps.size());
}

// Alt-T switches the mode; with it on, Alt-H hides the directories marked the same
// as well, counted in the path list's line, and with it off they come back.
// A link is compared as a link, never walked: against a directory of the same contents
// it differs, two links are the same only when they hold the same target text.
TEST_F(CompareMarksTest, LinksAreComparedByTheirTargets) {
  const time_t noon = LocalTime(1999, 5, 5, 12, 0, 0);
  for (const std::string root : {"a", "b"}) {
    FileAt(root + "/one/f.txt", "f", noon);
    FileAt(root + "/two/f.txt", "f", noon);
    tree_.Symlink(root + "/lsame", "one");
  }
  FileAt("a/ldir/f.txt", "f", noon);
  tree_.Symlink("b/ldir", "one");
  tree_.Symlink("a/lother", "one");
  tree_.Symlink("b/lother", "two");
  for (const char* dir : {"a/one", "a/two", "b/one", "b/two", "a/ldir"}) tree_.SetMtime(dir, noon);
  KeySteps steps(console_);
  WaitForMarks(steps);
  Quit(steps, [&] {
    EXPECT_EQ(MarkOf("LSAME"), '=');
    // The mark stays right after the attributes; what tells the lines apart follows it.
    EXPECT_EQ(LineOf("LDIR"),
              "LDIR -------- 1- <+++DIR++> 1999-05-05 12:00:00 ---- # (not a link)");
    EXPECT_EQ(LineOf("LOTHER"), "LOTHER ------ 1- <+++DIR++> 1999-05-05 12:00:00 ---- # -> one");
    EXPECT_EQ(MarkOf("ONE"), '=');
  });
  EXPECT_EQ(RunEntry({"--compare", "T:\\A", "T:\\B"}), 0);
  EXPECT_EQ(steps.used(), steps.size());
}

TEST_F(CompareMarksTest, HidingTakesTheSameDirectoriesInCompareMode) {
  KeySteps steps(console_);
  steps.Then(kAltH, [&] {
    // Not in compare mode: no marks.
    EXPECT_EQ(LineOf("SAME"), "SAME -------- 12 <+++DIR++> 1999-05-05 12:00:00 ----");
  });
  steps.Then(kAltT, [&] {
    // Hiding on: SAME stays, since its date says nothing of what it holds.
    EXPECT_NE(LineOf("SAME"), "");
    EXPECT_EQ(LineOf("TOP.TXT"), "");
    EXPECT_EQ(HiddenLine(), "  =          1      1 hidden: the same in every path");
  });
  WaitForMarks(steps);
  steps.Then(kAltT, [&] {
    EXPECT_EQ(LineOf("SAME"), "");
    EXPECT_EQ(MarkOf("DEEP"), '#');
    EXPECT_EQ(MarkOf("ONLY"), '#');
    // TOP.TXT and SAME.
    EXPECT_EQ(HiddenLine(), "  =          1      2 hidden: the same in every path");
  });
  Quit(steps, [&] {
    EXPECT_EQ(LineOf("SAME"), "SAME -------- 12 <+++DIR++> 1999-05-05 12:00:00 ----");
    EXPECT_EQ(LineOf("TOP.TXT"), "");
    EXPECT_EQ(HiddenLine(), "  =          1      1 hidden: the same in every path");
  });
  EXPECT_EQ(RunEntry({"T:\\A", "T:\\B"}), 0);
  EXPECT_EQ(steps.used(), steps.size());
}

// The cursor on a directory that turns out the same: its line goes when the mark
// arrives, and the cursor moves to a neighbour; the other directories all stay. Compare
// mode starts only once the cursor is there, so no mark can arrive before.
TEST_F(CompareMarksTest, TheCursorLeavesADirectoryHiddenUnderIt) {
  KeySteps steps(console_);
  steps.Then(key::kHome, [&] {
    EXPECT_EQ(LineOf("SAME"), "SAME -------- 12 <+++DIR++> 1999-05-05 12:00:00 ----");
  });
  // Onto SAME by its name.
  for (char ch : std::string("SAME")) steps.Then(static_cast<std::uint8_t>(ch));
  steps.Then(kAltT, [&] { EXPECT_EQ(CurrentName(), "SAME"); });
  WaitForMarks(steps);
  Quit(steps, [&] {
    EXPECT_EQ(LineOf("SAME"), "");
    const std::string now = CurrentName();
    EXPECT_TRUE(now == "ONLY" || now == "DEEP") << now;
    EXPECT_EQ(MarkOf("DEEP"), '#');
    EXPECT_EQ(MarkOf("ONLY"), '#');
  });
  EXPECT_EQ(RunEntry({"--differences", "T:\\A", "T:\\B"}), 0);
  EXPECT_EQ(steps.used(), steps.size());
}

// More directories than are asked for around the cursor, nearly all the same: as those
// leave the list, the ones beyond come near and are marked in turn, without a key.
TEST_F(CompareMarksTest, HiddenDirectoriesBringFarOnesNear) {
  const time_t noon = LocalTime(1999, 5, 5, 12, 0, 0);
  for (int i = 0; i < 200; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "m%03d", i);
    for (const std::string root : {"a/", "b/"}) {
      FileAt(root + name + "/f.txt", i == 199 && root == "b/" ? "changed" : "f", noon);
      tree_.SetMtime(root + name, noon);
    }
  }
  KeySteps steps(console_);
  steps.Then(key::kHome);
  WaitForMarks(steps, 400);
  Quit(steps, [&] {
    EXPECT_FALSE(MarksPending());
    EXPECT_EQ(LineOf("M000"), "");
    EXPECT_EQ(MarkOf("M199"), '#');
    EXPECT_EQ(MarkOf("DEEP"), '#');
    // TOP.TXT, SAME and 199 of the M directories.
    EXPECT_EQ(HiddenLine(), "  =          1    201 hidden: the same in every path");
  });
  EXPECT_EQ(RunEntry({"--differences", "--compare", "T:\\A", "T:\\B"}), 0);
  EXPECT_EQ(steps.used(), steps.size());
}

// Places inside archives are compared as directories are, by the archivers' listings:
// two archives of the trees, and an archive against a tree.
TEST_F(CompareMarksTest, DirectoriesInsideArchivesGetMarks) {
  ScopedEnv path("PATH", ArchiverPath());
  for (const char* side : {"a", "b"}) {
    const std::string zip = "cd '" + tree_.Path(side) + "' && zip -qrX '" +
                            tree_.Path(std::string(side) + ".zip") + "' .";
    ASSERT_EQ(std::system(zip.c_str()), 0) << zip;
  }
  for (const std::vector<std::string>& paths : {std::vector<std::string>{"T:\\A.ZIP", "T:\\B.ZIP"},
                                                std::vector<std::string>{"T:\\A", "T:\\B.ZIP"}}) {
    SCOPED_TRACE(paths[0] + " " + paths[1]);
    KeySteps steps(console_);
    WaitForMarks(steps);
    Quit(steps, [&] {
      EXPECT_EQ(MarkOf("SAME"), '=');
      EXPECT_EQ(MarkOf("DEEP"), '#');
      EXPECT_EQ(MarkOf("ONLY"), '#');
    });
    std::vector<std::string> args = {"--compare"};
    args.insert(args.end(), paths.begin(), paths.end());
    EXPECT_EQ(RunEntry(args), 0);
    EXPECT_EQ(steps.used(), steps.size());
  }
}

// Entering a directory marks what is inside it in turn, and no mark of the listing
// left behind is taken for one of the same name inside.
TEST_F(CompareMarksTest, EnteringADirectoryMarksItsOwnDirectories) {
  KeySteps steps(console_);
  WaitForMarks(steps);
  steps.Then(key::kHome);
  for (char ch : std::string("DEEP")) steps.Then(static_cast<std::uint8_t>(ch));
  steps.Then(key::kEnter);
  WaitForMarks(steps);
  Quit(steps, [&] {
    EXPECT_NE(RowWith("T:\\A\\DEEP"), -1);
    EXPECT_EQ(MarkOf("X"), '#');
  });
  EXPECT_EQ(RunEntry({"--compare", "T:\\A", "T:\\B"}), 0);
  EXPECT_EQ(steps.used(), steps.size());
}

// The comparison itself, on host paths: the file mask and the version rules hold.
TEST(TreeMarksCompare, VerdictsFollowMaskAndRules) {
  TempTree tree;
  const time_t noon = LocalTime(2001, 2, 3, 12, 0, 0);
  tree.File("a/k.c", "1");
  tree.File("b/k.c", "1");
  tree.File("a/n.txt", "one");
  tree.File("b/n.txt", "two");
  tree.SetMtime("a/k.c", noon);
  tree.SetMtime("b/k.c", noon);
  tree.SetMtime("a/n.txt", noon);
  tree.SetMtime("b/n.txt", noon + 30);
  const std::vector<std::string> both = {tree.Path("a"), tree.Path("b")};
  VersionRules tolerant;
  tolerant.tolerance_seconds = 60;
  VersionRules fat;
  fat.tolerance_seconds = 2;
  VersionRules modes;
  modes.modes = true;
  tree.File("m1/run", "1", 0755);
  tree.File("m2/run", "1", 0644);
  tree.SetMtime("m1/run", noon);
  tree.SetMtime("m2/run", noon);
  const std::vector<std::string> runs = {tree.Path("m1"), tree.Path("m2")};
  tree.File("c/k.c", "1");
  tree.File("c/n.txt", "one");
  tree.SetMtime("c/k.c", noon + 1);
  tree.SetMtime("c/n.txt", noon);
  struct Case {
    const char* what;
    std::vector<std::string> hosts;
    std::string mask;
    VersionRules rules;
    char mark;
  };
  const std::vector<Case> cases = {
      {"a changed text file", both, "*.*", VersionRules{}, TreeMarks::kDiffers},
      {"the mask leaves it out", both, "*.C", VersionRules{}, TreeMarks::kSame},
      {"within the time tolerance", both, "*.*", tolerant, TreeMarks::kSame},
      {"a second apart",
       {tree.Path("a"), tree.Path("c")},
       "*.*",
       VersionRules{},
       TreeMarks::kDiffers},
      {"a second apart, with FAT's two-second steps",
       {tree.Path("a"), tree.Path("c")},
       "*.*",
       fat,
       TreeMarks::kSame},
      {"one tree alone", {tree.Path("a")}, "*.*", VersionRules{}, TreeMarks::kSame},
      {"permission bits, not compared", runs, "*.*", VersionRules{}, TreeMarks::kSame},
      {"permission bits with --modes", runs, "*.*", modes, TreeMarks::kDiffers},
      {"a root gone",
       {tree.Path("a"), tree.Path("nope")},
       "*.*",
       VersionRules{},
       TreeMarks::kUnreadable},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(TreeMarks::CompareTrees(c.hosts, c.mask, c.rules), c.mark);
  }
}

// A directory below that cannot be read leaves the answer open, even where the copy
// that was read differs: what the unread one holds is not known.
TEST(TreeMarksCompare, AnUnreadableDirectoryBelowIsMarkedSo) {
  TempTree tree;
  tree.File("a/x/f.txt", "one");
  tree.File("b/x/f.txt", "other");
  const std::vector<std::string> both = {tree.Path("a"), tree.Path("b")};
  {
    // The first walk reads A's root; the second, A's X, fails.
    ScopedFault walk(PlatformCall::kTreeWalk, EACCES, 2);
    EXPECT_EQ(TreeMarks::CompareTrees(both, "*.*", VersionRules{}), TreeMarks::kUnreadable);
    EXPECT_GE(walk.calls(), 2);
  }
  EXPECT_EQ(TreeMarks::CompareTrees(both, "*.*", VersionRules{}), TreeMarks::kDiffers);
}

TEST(TreeMarksCompare, ACancelledComparisonReadsNothing) {
  TempTree tree;
  tree.File("a/x/f.txt", "one");
  tree.File("b/x/f.txt", "one");
  std::atomic<bool> cancel{true};
  // Counts the directories walked; fails none of them.
  ScopedFault walks(PlatformCall::kTreeWalk, EACCES, 1000000);
  EXPECT_EQ(
      TreeMarks::CompareTrees({tree.Path("a"), tree.Path("b")}, "*.*", VersionRules{}, &cancel),
      TreeMarks::kUnknown);
  EXPECT_EQ(walks.calls(), 0);
  cancel = false;
  EXPECT_EQ(
      TreeMarks::CompareTrees({tree.Path("a"), tree.Path("b")}, "*.*", VersionRules{}, &cancel),
      TreeMarks::kSame);
  EXPECT_EQ(walks.calls(), 4);
}

// A stand-in comparison that records its runs and holds each until it is cut short or
// let go, so that a test knows what runs when.
class HeldComparisons {
 public:
  TreeMarks::CompareFn Fn() {
    return [this](const std::vector<std::string>& hosts, const std::string&, const VersionRules&,
                  const std::atomic<bool>& cancel) {
      std::unique_lock<std::mutex> lock(mutex_);
      started_.push_back(hosts.at(0));
      changed_.notify_all();
      const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
      while (!cancel.load() && !let_go_ && std::chrono::steady_clock::now() < give_up) {
        changed_.wait_for(lock, std::chrono::milliseconds(5));
      }
      if (cancel.load()) cut_short_.push_back(hosts.at(0));
      return TreeMarks::kSame;
    };
  }
  // Waits (bounded) until the comparison of `name` has started `times` times.
  bool WaitStarted(const std::string& name, int times = 1) {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(10), [&] {
      return std::count(started_.begin(), started_.end(), name) >= times;
    });
  }
  void LetGo() {
    std::lock_guard<std::mutex> lock(mutex_);
    let_go_ = true;
    changed_.notify_all();
  }
  std::vector<std::string> started() {
    std::lock_guard<std::mutex> lock(mutex_);
    return started_;
  }
  std::vector<std::string> cut_short() {
    std::lock_guard<std::mutex> lock(mutex_);
    return cut_short_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::string> started_;
  std::vector<std::string> cut_short_;
  bool let_go_ = false;
};

// Waits (bounded) until the marks' worker has nothing left to do.
bool WaitIdle(TreeMarks& marks) {
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (marks.Busy()) {
    if (std::chrono::steady_clock::now() > give_up) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

TreeMarks::Request RequestFor(const std::string& name) {
  return TreeMarks::Request{name, {name}, {}};
}

TEST(TreeMarksWork, AComparisonNoLongerAskedForIsCutShort) {
  HeldComparisons held;
  TreeMarks marks(held.Fn());
  marks.Restart("*.*", VersionRules{});
  marks.Ask({RequestFor("FAR")});
  ASSERT_TRUE(held.WaitStarted("FAR"));
  // The cursor moved: FAR is not asked for any more.
  marks.Ask({RequestFor("NEAR")});
  ASSERT_TRUE(held.WaitStarted("NEAR"));
  held.LetGo();
  ASSERT_TRUE(WaitIdle(marks));
  EXPECT_EQ(held.cut_short(), std::vector<std::string>{"FAR"});
  EXPECT_TRUE(marks.Collect());
  // Cut short gives no answer: FAR stays unknown and is asked for again later.
  EXPECT_FALSE(marks.Known("FAR"));
  EXPECT_TRUE(marks.Known("NEAR"));
}

TEST(TreeMarksWork, AComparisonAskedForAgainGoesOnOnce) {
  HeldComparisons held;
  TreeMarks marks(held.Fn());
  marks.Restart("*.*", VersionRules{});
  marks.Ask({RequestFor("ONE")});
  ASSERT_TRUE(held.WaitStarted("ONE"));
  marks.Ask({RequestFor("TWO"), RequestFor("ONE")});
  held.LetGo();
  ASSERT_TRUE(WaitIdle(marks));
  EXPECT_TRUE(held.cut_short().empty());
  EXPECT_EQ(held.started(), (std::vector<std::string>{"ONE", "TWO"}));
  EXPECT_TRUE(marks.Collect());
  EXPECT_TRUE(marks.Known("ONE"));
  EXPECT_TRUE(marks.Known("TWO"));
}

TEST(TreeMarksWork, ARestartCutsTheRunningOneShort) {
  HeldComparisons held;
  TreeMarks marks(held.Fn());
  marks.Restart("*.*", VersionRules{});
  marks.Ask({RequestFor("OLD")});
  ASSERT_TRUE(held.WaitStarted("OLD"));
  // Another listing.
  marks.Restart("*.*", VersionRules{});
  ASSERT_TRUE(WaitIdle(marks));
  EXPECT_EQ(held.cut_short(), std::vector<std::string>{"OLD"});
  EXPECT_FALSE(marks.Collect());
  EXPECT_FALSE(marks.Known("OLD"));
}

// The listing is refreshed while a directory's comparison runs, and the new listing asks
// for the same directory: it is walked again and its mark arrives, not left unknown.
TEST(TreeMarksWork, TheSameDirectoryAskedForAfterARestartGetsItsMark) {
  HeldComparisons held;
  TreeMarks marks(held.Fn());
  marks.Restart("*.*", VersionRules{});
  marks.Ask({RequestFor("BIG")});
  ASSERT_TRUE(held.WaitStarted("BIG"));
  marks.Restart("*.*", VersionRules{});
  marks.Ask({RequestFor("BIG")});
  ASSERT_TRUE(held.WaitStarted("BIG", 2));
  held.LetGo();
  ASSERT_TRUE(WaitIdle(marks));
  EXPECT_EQ(held.cut_short(), std::vector<std::string>{"BIG"});
  EXPECT_TRUE(marks.Collect());
  EXPECT_TRUE(marks.Known("BIG"));
}

}  // namespace compare_marks_test
