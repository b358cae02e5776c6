// The program from its entry routine on the headless console: what the main
// window shows for the trees given on the command line, and how it ends.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/dos_drives.h"
#include "platform/key_decoder.h"
#include "support/scoped_env.h"
#include "viewer_screen.h"

namespace main_window_test {

constexpr char kPathHeading[] = "KEY -----BYTES -FILES PATH FILE-MASK";
constexpr char kQuitting[] = "Quitting program.";

class MainWindowTest : public ViewerScreenTest {
 protected:
  // A file with content and a modification time.
  void FileAt(const std::string& path, const std::string& content, time_t when) {
    tree_.File(path, content);
    tree_.SetMtime(path, when);
  }

  // Esc, then Enter in the "Quitting program." message.
  void QuitWith(KeySteps& steps) {
    steps.Then(key::kEsc);
    steps.Then(key::kEnter, [this] { EXPECT_TRUE(Shows(kQuitting)); });
  }
};

TEST_F(MainWindowTest, ShowsPathRowsAboveTheMergedFileLines) {
  const time_t noon = LocalTime(1993, 12, 31, 12, 0, 0);
  FileAt("a/same.txt", "12345", noon);
  FileAt("b/same.txt", "12345", noon);
  FileAt("a/only_a.c", "abc", noon);
  tree_.Dir("b/sub");
  tree_.SetMtime("b/sub", LocalTime(2001, 2, 3, 4, 5, 6));
  KeySteps steps(console_);
  steps.Then(key::kEsc, [&] {
    EXPECT_NE(console_.RowBytes(0).find(" File Lists Viewer "), std::string::npos);
    EXPECT_NE(console_.RowBytes(24).find(" Esc-Quit F10-Menu "), std::string::npos);
    std::vector<std::string> expected = {
        kPathHeading,
        "  1          8      2 T:\\A *.*",
        "  2          5      2 T:\\B *.*",
        "",
        "FILE-NAME---- ** ------SIZE DATE------ TIME---- ATTR",
        "{ Parent }",
        "ONLY_A.C ---- 1- -------- 3 1993-12-31 12:00:00 A---",
        "SAME.TXT ---- 12 -------- 5 1993-12-31 12:00:00 A---",
        "SUB --------- -2 <+++DIR++> 2001-02-03 04:05:06 ----",
        "",
    };
    EXPECT_EQ(InsideRows(2, 11), expected);
    // The file list holds the focus on its first line; the path list never
    // shows a current line.
    EXPECT_EQ(HighlightedRows(), std::vector<int>{7});
    EXPECT_EQ(console_.AttrAt(2, 3), 0x30);
  });
  steps.Then(key::kEnter, [&] { EXPECT_TRUE(Shows(kQuitting)); });
  EXPECT_EQ(RunEntry({"T:\\A", "T:\\B"}), 0);
  EXPECT_EQ(steps.used(), steps.size());
}

TEST_F(MainWindowTest, NoArgumentsShowTheCurrentDirectory) {
  tree_.File("here/mine.txt", "x");
  ASSERT_EQ(DosChangeDirectory("T:\\HERE"), 0);
  KeySteps steps(console_);
  steps.Then(key::kEsc, [&] {
    EXPECT_EQ(Inside(3), "  1          1      1 T:\\HERE *.*");
    EXPECT_NE(RowWith("MINE.TXT"), -1);
  });
  steps.Then(key::kEnter);
  EXPECT_EQ(RunEntry({}), 0);
  EXPECT_EQ(steps.used(), steps.size());
}

TEST_F(MainWindowTest, ArrowsMoveAndTypedLettersSearchTheFileList) {
  for (const char* name : {"alpha.txt", "beta.txt", "bravo.txt", "charlie.txt"}) {
    tree_.File(std::string("a/") + name, "x");
  }
  // Rows: path heading 2, path 3, separator 4, file heading 5, then the lines
  // { Parent } 6, ALPHA 7, BETA 8, BRAVO 9, CHARLIE 10.
  // The current line, with the text cursor on it while searching is on: just after
  // the matched letters, or at the start of the name of a line reached by moving.
  auto at = [&](int row, int matched) {
    return [this, row, matched] {
      EXPECT_EQ(HighlightedRows(), std::vector<int>{row});
      EXPECT_EQ(console_.CursorY(), row);
      EXPECT_EQ(console_.CursorX(), 2 + matched);
      EXPECT_NE(console_.Cursor(), CursorShape::kNone);
    };
  };
  KeySteps steps(console_);
  steps.Then(key::kDown, [&] {
    EXPECT_EQ(Inside(6), "{ Parent }");
    EXPECT_EQ(Inside(10).substr(0, 11), "CHARLIE.TXT");
    at(6, 0)();
  });
  steps.Then('b', at(7, 0));
  steps.Then('r', at(8, 1));
  steps.Then(key::kBackspace, at(9, 2));
  // Back to where "B" matched.
  steps.Then(key::kEnd, at(8, 1));
  steps.Then(key::kUp, at(10, 0));
  steps.Then(key::kEsc, at(9, 0));
  steps.Then(key::kEnter, [&] { EXPECT_TRUE(Shows(kQuitting)); });
  EXPECT_EQ(RunEntry({"T:\\A"}), 0);
  EXPECT_EQ(steps.used(), steps.size());
}

// Esc or Backspace asks before the program ends; abandoning the question goes on.
TEST_F(MainWindowTest, AbandonAsksBeforeTheProgramEnds) {
  tree_.File("a/f.txt", "x");
  for (std::uint16_t abandon : {key::kEsc, key::kBackspace}) {
    SCOPED_TRACE(abandon);
    KeySteps steps(console_);
    steps.Then(abandon, [&] { EXPECT_FALSE(Shows(kQuitting)); });
    steps.Then(key::kEsc, [&] {
      EXPECT_TRUE(Shows(kQuitting));
      EXPECT_EQ(TopLevelPanes(), 2);
    });
    steps.Then(abandon, [&] {
      // Still running, the message gone.
      EXPECT_FALSE(Shows(kQuitting));
      EXPECT_EQ(TopLevelPanes(), 1);
      EXPECT_EQ(Inside(3), "  1          1      1 T:\\A *.*");
    });
    steps.Then(key::kEnter, [&] { EXPECT_TRUE(Shows(kQuitting)); });
    EXPECT_EQ(RunEntry({"T:\\A"}), 0);
    EXPECT_EQ(steps.used(), steps.size());
  }
}

// A terminal that goes away (or SIGTERM) ends the program without a question.
TEST_F(MainWindowTest, QuitRequestEndsWithoutAsking) {
  tree_.File("a/f.txt", "x");
  console_.PushQuit();
  EXPECT_EQ(RunEntry({"T:\\A"}), 0);
  EXPECT_FALSE(Shows(kQuitting));
  EXPECT_EQ(console_.FallbacksUsed(), 0);
}

// A refused argument is reported; the arguments after it are never looked at,
// and the window is drawn once, without the key loop; the status says it (2).
TEST_F(MainWindowTest, RefusedArgumentEndsTheProgramAfterItsMessage) {
  tree_.File("a/f.txt", "x");
  struct Case {
    std::vector<std::string> args;
    std::string message;
    std::string first_row;  // what the window drew at the end
  };
  const std::vector<Case> cases = {
      {{"T:\\NOPE", "T:\\NOPE2"}, "Path T:\\NOPE is unreadable.", "  *** End of Data ***"},
      {{"T:\\A", "T:\\GONE", "T:\\NOPE"},
       "Path T:\\GONE is unreadable.",
       "  1          1      1 T:\\A *.*"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    // One key only: a message for a later argument would ask for a second.
    KeySteps steps(console_);
    steps.Then(key::kEnter, [&] { EXPECT_TRUE(Shows(c.message)); });
    EXPECT_EQ(RunEntry(c.args), 2);
    EXPECT_EQ(steps.used(), 1u);
    EXPECT_EQ(Inside(2), kPathHeading);
    EXPECT_EQ(Inside(3), c.first_row);
    EXPECT_FALSE(Shows("unreadable"));
  }
}

TEST_F(MainWindowTest, EqualArgumentsRaiseTheDuplicateMessage) {
  tree_.File("a/f.txt", "x");
  const std::string message = "Attempting to create duplicate path.";
  {
    SCOPED_TRACE("continued");
    KeySteps steps(console_);
    steps.Then(key::kEnter, [&] { EXPECT_TRUE(Shows(message)); });
    steps.Then(key::kEsc, [&] {
      EXPECT_FALSE(Shows(message));
      EXPECT_EQ(Inside(3), "  1          1      1 T:\\A *.*");
      EXPECT_EQ(Inside(4), "");
      EXPECT_EQ(Inside(5).substr(0, 14), "FILE-NAME---- ");
    });
    steps.Then(key::kEnter, [&] { EXPECT_TRUE(Shows(kQuitting)); });
    EXPECT_EQ(RunEntry({"T:\\A", "t:/a"}), 0);
    EXPECT_EQ(steps.used(), steps.size());
  }
  {
    SCOPED_TRACE("abandoned");
    KeySteps steps(console_);
    steps.Then(key::kEsc, [&] { EXPECT_TRUE(Shows(message)); });
    EXPECT_EQ(RunEntry({"T:\\A", "T:\\A", "T:\\NOPE"}), 2);
    EXPECT_EQ(steps.used(), 1u);
  }
}

// A shell's completion adds "/": the argument still names the directory itself,
// so its parent is one step up and the same directory given twice is a duplicate.
TEST_F(MainWindowTest, TrailingSlashArgumentsNameTheDirectoryItself) {
  tree_.File("rel1/f.txt", "x");
  for (const char* argument : {"rel1/", "rel1//"}) {
    SCOPED_TRACE(argument);
    KeySteps steps(console_);
    steps.Then(key::kHome, [&] { EXPECT_EQ(Inside(3), "  1          1      1 T:\\REL1 *.*"); });
    // "{ Parent }" leads straight to the root.
    steps.Then(key::kEnter, [&] { EXPECT_TRUE(Shows("{ Parent }")); });
    steps.Then(key::kEsc, [&] { EXPECT_EQ(Inside(3), "  1          0      1 T: *.*"); });
    steps.Then(key::kEnter, [&] { EXPECT_TRUE(Shows(kQuitting)); });
    EXPECT_EQ(RunEntry({argument}), 0);
    EXPECT_EQ(steps.used(), steps.size());
  }
  {
    SCOPED_TRACE("duplicate");
    KeySteps steps(console_);
    steps.Then(key::kEnter, [&] { EXPECT_TRUE(Shows("Attempting to create duplicate path.")); });
    steps.Then(key::kEsc, [&] {
      EXPECT_EQ(Inside(3), "  1          1      1 T:\\REL1 *.*");
      EXPECT_EQ(Inside(4), "");
    });
    steps.Then(key::kEnter, [&] { EXPECT_TRUE(Shows(kQuitting)); });
    EXPECT_EQ(RunEntry({"rel1", "rel1/"}), 0);
    EXPECT_EQ(steps.used(), steps.size());
  }
}

// After "--" every argument is a path, even one that looks like an option.
TEST_F(MainWindowTest, ArgumentsAfterTheEndOfOptionsArePaths) {
  tree_.File("--help/f.txt", "x");
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--", "--help"}, std::vector<std::string>{"./--help"}}) {
    SCOPED_TRACE(args.back());
    KeySteps steps(console_);
    steps.Then(key::kEsc, [&] { EXPECT_EQ(Inside(3), "  1          1      1 T:\\--HELP *.*"); });
    steps.Then(key::kEnter, [&] { EXPECT_TRUE(Shows(kQuitting)); });
    EXPECT_EQ(RunEntry(args), 0);
    EXPECT_EQ(steps.used(), steps.size());
  }
}

TEST_F(MainWindowTest, SiblingsShowInTreeOrderWhateverTheArgumentOrder) {
  tree_.File("a/f.txt", "x");
  tree_.File("b/g.txt", "yy");
  KeySteps steps(console_);
  steps.Then(key::kEsc, [&] {
    EXPECT_EQ(Inside(3), "  1          1      1 T:\\A *.*");
    EXPECT_EQ(Inside(4), "  2          2      1 T:\\B *.*");
  });
  steps.Then(key::kEnter);
  EXPECT_EQ(RunEntry({"T:\\B", "T:\\A"}), 0);
  EXPECT_EQ(steps.used(), steps.size());
}

// On 25 rows the interior has 21: the path list takes 10 of them (heading and nine
// paths), the separator row says how many paths it hides, and the file list keeps 10.
TEST_F(MainWindowTest, ThirtyPathsKeepTheFileListRows) {
  std::vector<std::string> args;
  for (int i = 0; i < 30; ++i) {
    std::string name = "d" + std::string(i < 10 ? "0" : "") + std::to_string(i);
    tree_.Dir(name);
    args.push_back("T:\\" + name);
  }
  KeySteps steps(console_);
  steps.Then(key::kEsc, [&] {
    EXPECT_EQ(Inside(2), kPathHeading);
    EXPECT_EQ(Inside(3), "  1          0      0 T:\\D00 *.*");
    EXPECT_EQ(Inside(11), "  9          0      0 T:\\D08 *.*");
    EXPECT_FALSE(Shows("T:\\D09"));
    EXPECT_EQ(Inside(12).substr(0, 41), "-- 21 of 30 paths hidden (0 up, 21 down):");
    // The ruler marks every fifth tree; the lines are shortened to fit 76 columns.
    EXPECT_EQ(Inside(13),
              "FILE-NAME---- ****+****+****+****+****+****+ ------SIZE DATE---- TIME- ATTR");
    EXPECT_EQ(Inside(14), "{ Parent }");
    // Below the file list only the margin and the frame.
    EXPECT_EQ(Inside(23), "");
    EXPECT_EQ(console_.CharAt(0, 24), 0xC0);
  });
  steps.Then(key::kEnter);
  EXPECT_EQ(RunEntry(args), 0);
  EXPECT_EQ(steps.used(), steps.size());
}

TEST_F(MainWindowTest, ResizingGivesTheWindowTheWholeScreenAgain) {
  tree_.File("a/f.txt", "x");
  tree_.File("b/f.txt", "x");
  auto frame_fills = [this](int columns, int rows) {
    return [this, columns, rows] {
      ASSERT_EQ(console_.Columns(), columns);
      ASSERT_EQ(console_.Rows(), rows);
      EXPECT_EQ(console_.CharAt(0, 0), 0xDA);
      EXPECT_EQ(console_.CharAt(columns - 1, 0), 0xBF);
      EXPECT_EQ(console_.CharAt(0, rows - 1), 0xC0);
      EXPECT_EQ(console_.CharAt(columns - 1, rows - 1), 0xD9);
    };
  };
  KeySteps steps(console_);
  // Up on the first line changes nothing; the resize comes after it.
  steps.Then(key::kUp, [&] {
    frame_fills(80, 25)();
    console_.PushResize(100, 30);
  });
  steps.Then(key::kUp, [&] {
    frame_fills(100, 30)();
    EXPECT_NE(console_.RowBytes(29).find(" Esc-Quit F10-Menu "), std::string::npos);
    EXPECT_EQ(Inside(3), "  1          1      1 T:\\A *.*");
    EXPECT_EQ(Inside(7), "{ Parent }");
    EXPECT_EQ(HighlightedRows(), std::vector<int>{7});
    // Nothing is left of the old frame.
    EXPECT_EQ(console_.CharAt(79, 24), ' ');
    console_.PushResize(24, 7);
  });
  steps.Then(key::kUp, [&] {
    frame_fills(24, 7)();
    console_.PushResize(80, 25);
  });
  steps.Then(key::kEsc, [&] {
    frame_fills(80, 25)();
    EXPECT_EQ(Inside(4), "  2          1      1 T:\\B *.*");
  });
  steps.Then(key::kEnter);
  EXPECT_EQ(RunEntry({"T:\\A", "T:\\B"}), 0);
  EXPECT_EQ(steps.used(), steps.size());
}

TEST_F(MainWindowTest, MenuListsTheWindowsCommandGroups) {
  tree_.File("a/f.txt", "x");
  KeySteps steps(console_);
  steps.Then(key::kF10);
  steps.Then(key::kEsc, [&] {
    EXPECT_EQ(TopLevelPanes(), 2);
    for (const char* entry :
         {"<Alt-A> About this program", "<Enter> View this", "Lists Displayed...",
          "File Operations...", "<Alt-X> Exit to directory", "<Alt-O> shell to dOs",
          "<Esc> Abandon present function"}) {
      EXPECT_TRUE(Shows(entry)) << entry;
    }
    EXPECT_FALSE(Shows("Pick present path"));
  });
  QuitWith(steps);
  EXPECT_EQ(RunEntry({"T:\\A"}), 0);
  EXPECT_EQ(steps.used(), steps.size());
}

TEST_F(MainWindowTest, AboutNamesTheProgramAndItsVersion) {
  tree_.File("a/f.txt", "x");
  KeySteps steps(console_);
  steps.Then(key::AltKey('a'));
  steps.Then(key::kEnter, [&] {
    EXPECT_TRUE(Shows("About this program"));
    EXPECT_TRUE(Shows(std::string("QIM version ") + QIM_VERSION));
  });
  steps.Then(key::kEsc, [&] { EXPECT_FALSE(Shows("About this program")); });
  steps.Then(key::kEnter);
  EXPECT_EQ(RunEntry({"T:\\A"}), 0);
  EXPECT_EQ(steps.used(), steps.size());
}

// What the shell changed shows once it has ended.
TEST_F(MainWindowTest, ShellToDosReadsThePathsAgainAfterwards) {
  tree_.File("a/old.txt", "x");
  tree_.File("shell.sh", "#!/bin/sh\necho new > '" + tree_.Path("a/new.txt") + "'\n", 0755);
  ScopedEnv comspec("COMSPEC", tree_.Path("shell.sh"));
  KeySteps steps(console_);
  steps.Then(key::AltKey('o'), [&] {
    EXPECT_NE(RowWith("OLD.TXT"), -1);
    EXPECT_EQ(RowWith("NEW.TXT"), -1);
  });
  steps.Then(key::kEsc, [&] {
    // The terminal was handed to the shell and taken back.
    EXPECT_EQ(console_.Suspends(), 1);
    EXPECT_EQ(console_.Resumes(), 1);
    EXPECT_TRUE(tree_.Exists("a/new.txt"));
    EXPECT_NE(RowWith("NEW.TXT"), -1);
    EXPECT_EQ(Inside(3), "  1          5      2 T:\\A *.*");
  });
  steps.Then(key::kEnter);
  EXPECT_EQ(RunEntry({"T:\\A"}), 0);
  EXPECT_EQ(steps.used(), steps.size());
}

// The shell starts in the directory shown, also after walking into a subdirectory.
TEST_F(MainWindowTest, ShellToDosStartsInTheDirectoryShown) {
  tree_.File("a/sub/inner.txt", "x");
  tree_.File("shell.sh", "#!/bin/sh\npwd > '" + tree_.Path("where.txt") + "'\n", 0755);
  ScopedEnv comspec("COMSPEC", tree_.Path("shell.sh"));
  KeySteps steps(console_);
  steps.Then('S');
  steps.Then(key::kEnter);  // into SUB
  steps.Then(key::AltKey('o'), [&] { EXPECT_NE(RowWith("INNER.TXT"), -1); });
  steps.Then(key::kEsc, [&] { EXPECT_EQ(tree_.Read("where.txt"), tree_.Path("a/sub") + "\n"); });
  steps.Then(key::kEnter);
  EXPECT_EQ(RunEntry({"T:\\A"}), 0);
  EXPECT_EQ(steps.used(), steps.size());
}

}  // namespace main_window_test
