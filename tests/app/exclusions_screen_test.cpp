// Names left out of the listings: from the command line and the environment at
// start, and through the dialog of Alt-L while the program runs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dialog_screen.h"
#include "listing/exclusions.h"
#include "support/scoped_env.h"

namespace exclusions_screen_test {

constexpr char kHeading[] = "KEY -----BYTES -FILES PATH FILE-MASK";
constexpr char kExcludingHeading[] = "KEY -----BYTES -FILES PATH FILE-MASK [EXCLUSIONS]";

class ExclusionsScreenTest : public DialogScreenTest {
 protected:
  ExclusionsScreenTest() {
    const time_t noon = LocalTime(1993, 12, 31, 12, 0, 0);
    for (const char* path : {"a/main.c", "a/main.o", "a/.git/HEAD", "b/main.c", "b/util.o"}) {
      tree_.File(path, std::string(path).substr(2));
      tree_.SetMtime(path, noon);
    }
    tree_.SetMtime("a/.git", noon);
  }
  ~ExclusionsScreenTest() override { InstallExclusionsI({}); }
};

TEST_F(ExclusionsScreenTest, OptionsAndTheEnvironmentLeaveNamesOutOfListingsAndTotals) {
  ScopedEnv env("QIM_EXCLUDE", ".git");
  KeySteps steps(console_);
  steps.Then(key::kEsc, [&] {
    std::vector<std::string> expected = {
        kExcludingHeading,
        "  1          6      1 T:\\A *.*",
        "  2          6      1 T:\\B *.*",
        "",
        "FILE-NAME---- ** ------SIZE DATE------ TIME---- ATTR",
        "{ Parent }",
        "MAIN.C ------ 12 -------- 6 1993-12-31 12:00:00 A---",
        "",
    };
    EXPECT_EQ(InsideRows(2, 9), expected);
  });
  steps.Then(key::kEnter);
  EXPECT_EQ(RunEntry({"--exclude=*.o", "T:\\A", "--exclude=nothing", "T:\\B"}), 0);
  EXPECT_EQ(steps.used(), steps.size());
  // The run's list ends with it.
  EXPECT_FALSE(ExclusionsInForce());
}

TEST_F(ExclusionsScreenTest, WithoutExclusionsEveryNameIsListed) {
  ScopedEnv env("QIM_EXCLUDE", nullptr);
  KeySteps steps(console_);
  steps.Then(key::kEsc, [&] {
    EXPECT_EQ(Inside(2), kHeading);
    EXPECT_EQ(Inside(3), "  1         12      3 T:\\A *.*");
    EXPECT_NE(RowWith(".GIT"), -1);
    EXPECT_NE(RowWith("UTIL.O"), -1);
  });
  steps.Then(key::kEnter);
  EXPECT_EQ(RunEntry({"T:\\A", "T:\\B"}), 0);
  EXPECT_EQ(steps.used(), steps.size());
}

TEST_F(ExclusionsScreenTest, AnIncompletePatternEndsTheProgramBeforeTheScreen) {
  for (const char* environment : {"*.o;[ab", ""}) {
    ScopedEnv env("QIM_EXCLUDE", environment);
    std::vector<std::string> args = {"T:\\A"};
    if (*environment == '\0') args.push_back("--exclude=x[y");
    EXPECT_EQ(RunEntry(args), 2) << environment;
    EXPECT_FALSE(console_.Started());
    EXPECT_FALSE(ExclusionsInForce());
  }
}

// The dialog shows the list in force, takes a new one in upper case and reads
// the shown paths again, though nothing on disk changed; an incomplete pattern
// is refused with the dialog left open, and an empty line ends exclusions.
TEST_F(ExclusionsScreenTest, TheDialogEditsTheListAndTheListingsFollow) {
  Open({"T:\\A", "T:\\B"});
  KeySteps steps(console_);
  // Each step's check sees what the keys before it did.
  steps.Then(key::AltKey('l'));
  steps.Then('*', [&] {
    ASSERT_NE(viewer_->active_dialog(), nullptr);
    EXPECT_EQ(viewer_->active_command(), ListsViewer::DialogCommand::kEditExclusions);
    EXPECT_EQ(LineText(ListsViewer::kMaskEditLine), "");
    EXPECT_TRUE(Shows("Patterns separated by ;"));
  });
  Type(steps, ".o; .git");
  steps.Then(key::kEnter);
  steps.Then(key::AltKey('l'), [&] {
    EXPECT_EQ(viewer_->active_dialog(), nullptr);
    EXPECT_EQ(InstalledExclusions(), (std::vector<std::string>{"*.O", ".GIT"}));
    EXPECT_EQ(Inside(2), kExcludingHeading);
    EXPECT_EQ(Inside(3), "  1          6      1 T:\\A *.*");
    EXPECT_EQ(RowWith("MAIN.O"), -1);
    EXPECT_EQ(RowWith(".GIT"), -1);
    EXPECT_NE(RowWith("MAIN.C"), -1);
  });
  steps.Then('[', [&] { EXPECT_EQ(LineText(ListsViewer::kMaskEditLine), "*.O;.GIT"); });
  steps.Then('m');
  steps.Then(key::kEnter);
  steps.Then(key::kEnter, [&] {
    EXPECT_TRUE(Shows("Pattern lacks its ]:"));
    EXPECT_TRUE(Shows("[M"));
  });
  steps.Then(key::kBackspace, [&] {
    EXPECT_NE(viewer_->active_dialog(), nullptr);
    EXPECT_EQ(InstalledExclusions(), (std::vector<std::string>{"*.O", ".GIT"}));
  });
  steps.Then(key::kBackspace);
  steps.Then(key::kEnter, [&] { EXPECT_EQ(LineText(ListsViewer::kMaskEditLine), ""); });
  steps.Then(key::kEsc, [&] {
    EXPECT_EQ(viewer_->active_dialog(), nullptr);
    EXPECT_FALSE(ExclusionsInForce());
    EXPECT_EQ(Inside(2), kHeading);
    EXPECT_EQ(Inside(3), "  1         12      3 T:\\A *.*");
    EXPECT_NE(RowWith("MAIN.O"), -1);
    EXPECT_NE(RowWith("UTIL.O"), -1);
  });
  steps.Then(key::kEnter);
  Run();
  EXPECT_EQ(steps.used(), steps.size());
}

// Entering a directory reads it under the same list.
TEST_F(ExclusionsScreenTest, BrowsingIntoADirectoryKeepsNamesOut) {
  tree_.File("a/sub/deep.o", "d");
  tree_.File("a/sub/deep.c", "c");
  InstallExclusionsI({"*.O"});
  Open({"T:\\A"});
  KeySteps steps(console_);
  steps.Then(key::kEnd);
  steps.Then(key::kEnter);
  steps.Then(key::kEsc, [&] {
    EXPECT_EQ(Paths(), "T:\\A\\SUB");
    EXPECT_EQ(Inside(3), "  1          1      1 T:\\A\\SUB *.*");
    EXPECT_NE(RowWith("DEEP.C"), -1);
    EXPECT_EQ(RowWith("DEEP.O"), -1);
  });
  steps.Then(key::kEnter);
  Run();
  EXPECT_EQ(steps.used(), steps.size());
}

// Deleting a directory never deletes what the exclusions hide in it: those names stay,
// with the directory, and the user is told.
TEST_F(ExclusionsScreenTest, DeletingADirectoryKeepsWhatTheExclusionsHide) {
  tree_.File("a/sub/deep.o", "d");
  tree_.File("a/sub/deep.c", "c");
  InstallExclusionsI({"*.O"});
  Open({"T:\\A"});
  KeySteps steps(console_);
  steps.Then(key::kEnd);
  steps.Then(key::AltKey('d'));
  steps.Then(key::kEnter);
  steps.Then('y', [&] { EXPECT_TRUE(Shows("will be destroyed!")); });
  steps.Then(key::kEnter, [&] { EXPECT_TRUE(Shows("Left in place: 1 entries")); });
  steps.Then(key::kEsc);
  steps.Then(key::kEnter);
  Run();
  EXPECT_EQ(steps.used(), steps.size());
  EXPECT_TRUE(tree_.Exists("a/sub/deep.o"));
  EXPECT_FALSE(tree_.Exists("a/sub/deep.c"));
}

}  // namespace exclusions_screen_test
