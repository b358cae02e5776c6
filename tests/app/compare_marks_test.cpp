// Compare mode: the marks on directories for whether all below them is the same,
// worked out in the background and drawn as they arrive.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "app/tree_marks.h"
#include "platform/fault_injection.h"
#include "support/temp_tree.h"
#include "viewer_screen.h"

namespace {

constexpr char kQuitting[] = "Quitting program.";
constexpr std::uint16_t kAltH = 0x2300;
constexpr std::uint16_t kAltT = 0x1400;
constexpr int kWaitMs = 2000;

// The two trees of every case: SAME equal all the way down, DEEP with a file that
// changed two levels below, ONLY in A alone, and a file beside them.
class CompareMarksTest : public ViewerScreenTest {
 protected:
  void SetUp() override {
    const time_t noon = LocalTime(1999, 5, 5, 12, 0, 0);
    for (const char* side : {"a", "b"}) {
      const std::string root = side;
      FileAt(root + "/same/x/f.txt", "same", noon);
      FileAt(root + "/deep/x/y/g.txt", root == "a" ? "old" : "new", noon);
      FileAt(root + "/top.txt", "t", noon);
    }
    FileAt("a/only/h.txt", "h", noon);
    for (const char* dir : {"a/same", "b/same", "a/deep", "b/deep", "a/only"}) {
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
  // The mark at the end of an entry's line: its last character.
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
  // No key at all: the program only waits, and the marks come in by themselves.
  void WaitForMarks(KeySteps& steps) {
    for (int i = 0; i < 20; ++i) {
      steps.Then(0, [this] {
        if (MarksPending()) console_.PushChangeWait(kWaitMs);
      });
    }
  }
  void Quit(KeySteps& steps, std::function<void()> check = nullptr) {
    steps.Then(key::kEsc, std::move(check));
    steps.Then(key::kEnter, [this] { EXPECT_TRUE(Shows(kQuitting)); });
  }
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
// as well, and with it off they come back.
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
  });
  WaitForMarks(steps);
  steps.Then(kAltT, [&] {
    EXPECT_EQ(LineOf("SAME"), "");
    EXPECT_EQ(MarkOf("DEEP"), '#');
    EXPECT_EQ(MarkOf("ONLY"), '#');
  });
  Quit(steps, [&] {
    EXPECT_EQ(LineOf("SAME"), "SAME -------- 12 <+++DIR++> 1999-05-05 12:00:00 ----");
    EXPECT_EQ(LineOf("TOP.TXT"), "");
  });
  EXPECT_EQ(RunEntry({"T:\\A", "T:\\B"}), 0);
  EXPECT_EQ(steps.used(), steps.size());
}

// Entering a directory marks what is inside it in turn.
TEST_F(CompareMarksTest, EnteringADirectoryMarksItsOwnDirectories) {
  KeySteps steps(console_);
  steps.Then(static_cast<std::uint8_t>('D'));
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
      {"one tree alone", {tree.Path("a")}, "*.*", VersionRules{}, TreeMarks::kSame},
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

}  // namespace
