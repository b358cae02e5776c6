// Making the trees match from the main window: the rule, the plan as a list, changing
// actions, filters, and the run with its summary.
#include <gtest/gtest.h>

#include <string>

#include "platform/key_decoder.h"
#include "viewer_screen.h"

namespace sync_screen_test {

// Raw key values handed to KeySteps::Then, next to the key:: constants and plain characters.
constexpr std::uint16_t kAltY = 0x1500;
constexpr std::uint16_t kF7 = 0x4100;
constexpr std::uint16_t kF8 = 0x4200;
constexpr std::uint16_t kF9 = 0x4300;

class SyncScreenTest : public ViewerScreenTest {
 protected:
  // Writes first and then sets the time, since the write would otherwise decide the modification
  // time.
  void FileAt(const std::string& path, const std::string& content, time_t when) {
    tree_.File(path, content);
    tree_.SetMtime(path, when);
  }
  // Leaves the screens with Esc and confirms with Enter; `check` runs after the Esc.
  void Quit(KeySteps& steps, std::function<void()> check = nullptr) {
    steps.Then(key::kEsc, std::move(check));
    steps.Then(key::kEnter);
  }
  const time_t noon_ = LocalTime(1993, 12, 31, 12, 0, 0);
};

// The mirror plan has three actions. Each F9 press changes the filter, from all lines to conflicts
// only to deletes only. Tree 2 receives 1 + 5 = 6 bytes of copies.
TEST_F(SyncScreenTest, MirrorPlanWithOneActionLeftOut) {
  FileAt("a/new.txt", "newer", noon_ + 60);
  FileAt("b/new.txt", "old", noon_);
  FileAt("a/dir/f", "f", noon_);
  FileAt("b/extra", "extra", noon_);
  KeySteps steps(console_);
  steps.Then(kAltY);
  steps.Then(key::kDown, [&] { EXPECT_TRUE(Shows("Make the trees match by which rule?")); });
  steps.Then(key::kEnter, [&] { EXPECT_TRUE(Shows("mirror=1  every tree becomes like T:\\A")); });
  steps.Then(kF9, [&] {
    EXPECT_TRUE(Shows("Make the trees match: mirror=1"));
    EXPECT_TRUE(Shows("2 T:\\B: copy 2 (6 bytes), delete 1 (5 bytes), conflicts 0"));
    EXPECT_TRUE(Shows("copy   1>2              1  DIR\\"));
    EXPECT_TRUE(Shows("delete   2              5  EXTRA"));
    EXPECT_TRUE(Shows("copy   1>2              5  NEW.TXT"));
  });
  steps.Then(kF9, [&] {
    EXPECT_TRUE(Shows("Only conflicts. Space mark"));
    EXPECT_FALSE(Shows("EXTRA"));
  });
  steps.Then(kF9, [&] {
    EXPECT_TRUE(Shows("Only deletes. Space mark"));
    EXPECT_TRUE(Shows("EXTRA"));
    EXPECT_FALSE(Shows("NEW.TXT"));
  });
  // All again, the cursor on the first action; F7 on the delete leaves it out.
  steps.Then(key::kDown);
  steps.Then(kF7);
  steps.Then(key::kEnter, [&] {
    // With the delete left out, b/extra survives the run; only the two copies are done.
    EXPECT_TRUE(Shows("2 T:\\B: copy 2 (6 bytes), delete 0 (0 bytes), conflicts 0"));
    EXPECT_FALSE(Shows("EXTRA"));
  });
  steps.Then('Y', [&] { EXPECT_TRUE(Shows("Run the plan: 2 actions?")); });
  steps.Then(key::kEnter,
             [&] { EXPECT_TRUE(Shows("2 done, 0 skipped, 0 failed, 0 conflicts left.")); });
  Quit(steps);
  EXPECT_EQ(RunEntry({"T:\\A", "T:\\B"}), 0);
  EXPECT_EQ(steps.used(), steps.size());
  EXPECT_EQ(tree_.Read("b/new.txt"), "newer");
  EXPECT_EQ(tree_.Read("b/dir/f"), "f");
  EXPECT_EQ(tree_.Read("b/extra"), "extra");
}

// x differs in size at one time, so it is a conflict; choosing tree 2 as the source turns it into
// a 4-byte copy into tree 1.
TEST_F(SyncScreenTest, AConflictIsSettledByCopyingFromAChosenTree) {
  FileAt("a/x", "abc", noon_);
  FileAt("b/x", "abcd", noon_);
  KeySteps steps(console_);
  steps.Then(kAltY);
  steps.Then(key::kEnter);
  steps.Then(kF8, [&] {
    EXPECT_TRUE(Shows("conflict 1,2  X  (same time, other sizes)"));
    EXPECT_TRUE(Shows("conflicts 1"));
  });
  steps.Then(key::kDown, [&] { EXPECT_TRUE(Shows("Copy from which tree?")); });
  steps.Then(key::kEnter);
  steps.Then(key::kEnter, [&] {
    EXPECT_TRUE(Shows("copy   2>1              4  X"));
    EXPECT_FALSE(Shows("conflict 1,2"));
  });
  steps.Then('Y');
  steps.Then(key::kEnter,
             [&] { EXPECT_TRUE(Shows("1 done, 0 skipped, 0 failed, 0 conflicts left.")); });
  Quit(steps);
  EXPECT_EQ(RunEntry({"T:\\A", "T:\\B"}), 0);
  EXPECT_EQ(steps.used(), steps.size());
  EXPECT_EQ(tree_.Read("a/x"), "abcd");
}

// Tree a is newest for x and y, so there are four copies. Marking both x lines and pressing F7
// leaves them out together, so b and c get only the new y.
TEST_F(SyncScreenTest, MarkedLinesAreLeftTogether) {
  for (const char* tree : {"a", "b", "c"}) {
    const bool newest = std::string(tree) == "a";
    FileAt(std::string(tree) + "/x", newest ? "new x" : "x", noon_ + (newest ? 60 : 0));
    FileAt(std::string(tree) + "/y", newest ? "new y" : "y", noon_ + (newest ? 60 : 0));
  }
  KeySteps steps(console_);
  steps.Then(kAltY);
  steps.Then(key::kEnter);
  // The cursor starts on the first action; Space marks it and moves on.
  steps.Then(' ', [&] { EXPECT_TRUE(Shows(" copy   1>2              5  X")); });
  steps.Then(' ', [&] { EXPECT_TRUE(Shows("*copy   1>2              5  X")); });
  steps.Then(kF7, [&] { EXPECT_TRUE(Shows("*copy   1>3              5  X")); });
  steps.Then(key::kEnter, [&] {
    EXPECT_FALSE(Shows("  X"));
    EXPECT_TRUE(Shows(" copy   1>2              5  Y"));
    EXPECT_TRUE(Shows("2 T:\\B: copy 1 (5 bytes)"));
  });
  steps.Then('Y', [&] { EXPECT_TRUE(Shows("Run the plan: 2 actions?")); });
  steps.Then(key::kEnter);
  Quit(steps);
  EXPECT_EQ(RunEntry({"T:\\A", "T:\\B", "T:\\C"}), 0);
  EXPECT_EQ(steps.used(), steps.size());
  EXPECT_EQ(tree_.Read("b/x"), "x");
  EXPECT_EQ(tree_.Read("c/x"), "x");
  EXPECT_EQ(tree_.Read("b/y"), "new y");
  EXPECT_EQ(tree_.Read("c/y"), "new y");
}

// Identical trees give an empty plan, shown as a message instead of a list.
TEST_F(SyncScreenTest, TreesThatMatchSaySo) {
  FileAt("a/x", "abc", noon_);
  FileAt("b/x", "abc", noon_);
  KeySteps steps(console_);
  steps.Then(kAltY);
  steps.Then(key::kEnter);
  steps.Then(key::kEnter, [&] { EXPECT_TRUE(Shows("The trees match: nothing to do.")); });
  Quit(steps);
  EXPECT_EQ(RunEntry({"T:\\A", "T:\\B"}), 0);
  EXPECT_EQ(steps.used(), steps.size());
}

}  // namespace sync_screen_test
