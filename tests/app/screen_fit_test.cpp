// The program on small and resized screens: every box stays on the screen and
// inside it, and a message too tall for the screen keeps its prompt in view.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/key_decoder.h"
#include "viewer_screen.h"

namespace screen_fit_test {

constexpr std::uint16_t kAltA = 0x1E00;
constexpr char kQuitting[] = "Quitting program.";
constexpr char kTopLeft = '\xDA';
constexpr char kTopRight = '\xBF';
constexpr char kBottomLeft = '\xC0';
constexpr char kBottomRight = '\xD9';

class ScreenFitTest : public ViewerScreenTest {
 protected:
  // The frame of the box whose title row holds the text: its corners, or x1 = -1.
  struct Frame {
    int x1 = -1, y1 = -1, x2 = -1, y2 = -1;
  };
  Frame FrameTitled(const std::string& title) {
    Frame f;
    const int y = RowWith(title);
    if (y < 0) return f;
    const std::string row = console_.RowBytes(y);
    const size_t at = row.find(title);
    const size_t left = row.rfind(kTopLeft, at);
    const size_t right = row.find(kTopRight, at);
    if (left == std::string::npos || right == std::string::npos) return f;
    f.x1 = static_cast<int>(left);
    f.y1 = y;
    f.x2 = static_cast<int>(right);
    for (int below = y + 1; below < console_.Rows(); ++below) {
      const std::string line = console_.RowBytes(below);
      if (line[left] == kBottomLeft && line[right] == kBottomRight) {
        f.y2 = below;
        break;
      }
    }
    return f;
  }
  // The screen, for failure messages.
  std::string Dump() {
    std::string all;
    for (int y = 0; y < console_.Rows(); ++y) all += console_.RowBytes(y) + "\n";
    return all;
  }
};

// Alt-A's message on screens of several sizes: the whole box on the screen, the
// text line without a blank margin column of its own, and the prompt visible.
TEST_F(ScreenFitTest, AboutBoxStaysOnTheScreenWithItsPrompt) {
  tree_.File("a/f.txt", "x");
  struct Case {
    int columns, rows;
  };
  for (Case c : {Case{80, 25}, Case{132, 50}, Case{40, 12}, Case{30, 9}}) {
    SCOPED_TRACE(std::to_string(c.columns) + "x" + std::to_string(c.rows));
    console_.PushResize(c.columns, c.rows);
    KeySteps steps(console_);
    steps.Then(kAltA);
    steps.Then(key::kEnter, [&] {
      const Frame f = FrameTitled(" About this program ");
      ASSERT_GE(f.x1, 0) << "no whole top frame";
      ASSERT_GT(f.y2, f.y1) << "no bottom frame";
      EXPECT_LT(f.x2, c.columns);
      EXPECT_LT(f.y2, c.rows);
      // The last row inside the margin is the prompt.
      const std::string prompt = console_.RowBytes(f.y2 - 2).substr(f.x1, f.x2 - f.x1 + 1);
      EXPECT_NE(prompt.find("continue."), std::string::npos) << prompt;
      if (c.columns >= 80) {
        // Room enough: the box is as wide as its longest line and the margins.
        const int longest =
            std::string("every file name once, each of its versions on a line,").size();
        EXPECT_EQ(f.x2 - f.x1 + 1, longest + 4);
        EXPECT_NE(console_.RowBytes(f.y2 - 4).find("version."), std::string::npos);
      }
    });
    steps.Then(key::kEsc);
    steps.Then(key::kEnter, [&] { EXPECT_TRUE(Shows(kQuitting)); });
    EXPECT_EQ(RunEntry({"T:\\A"}), 0);
    EXPECT_EQ(steps.used(), steps.size());
  }
}

}  // namespace screen_fit_test

namespace screen_fit_test {

// A line feed in a name is one cell, drawn as its picture on the name's own row, in
// the file list and in the path list alike.
TEST_F(ScreenFitTest, ControlBytesInNamesTakeOneCellEach) {
  tree_.File("a/sub\ndir/line\nfeed.txt", "x");
  tree_.File("a/sub\ndir/tab\tbell\a.c", "y");
  tree_.File("a/sub\ndir/z.txt", "z");
  KeySteps steps(console_);
  steps.Then(key::kEsc, [&] {
    EXPECT_EQ(Inside(3), std::string("  1          3      3 T:\\A\\SUB\nDIR *.*"));
    const int feed = RowWith("LINE\nFEED.TXT ");
    const int tab = RowWith("TAB\tBELL\a.C ");
    ASSERT_GE(feed, 0);
    ASSERT_GE(tab, 0);
    EXPECT_EQ(Inside(feed).substr(0, 14), "LINE\nFEED.TXT ");
    // One row per entry: the next entry follows on the next row.
    EXPECT_EQ(Inside(feed + 1).substr(0, 10), "TAB\tBELL\a.");
    EXPECT_EQ(Inside(tab + 1).substr(0, 5), "Z.TXT");
  });
  steps.Then(key::kEnter, [&] { EXPECT_TRUE(Shows(kQuitting)); });
  EXPECT_EQ(RunEntry({"T:\\A\\SUB\nDIR"}), 0);
  EXPECT_EQ(steps.used(), steps.size());
}

}  // namespace screen_fit_test

namespace screen_fit_test {

// An open menu moves with the screen when the terminal shrinks: it stays inside the
// screen and above the window's bottom frame, which holds the hints it came from.
TEST_F(ScreenFitTest, AnOpenMenuIsFittedAgainWhenTheScreenShrinks) {
  tree_.File("a/f.txt", "x");
  KeySteps steps(console_);
  steps.Then(key::kF10);
  // The menu takes the arrow first; the shrink comes before the next key.
  steps.Then(key::kDown, [&] { console_.PushResize(60, 20); });
  steps.Then(key::kEsc, [&] {
    EXPECT_EQ(TopLevelPanes(), 2);
    // The window's bottom frame with its hints is the screen's last row, whole.
    EXPECT_EQ(console_.RowBytes(19).substr(0, 20), std::string("\xC0 Esc-Quit F10-Menu "));
    EXPECT_EQ(console_.RowBytes(19)[59], kBottomRight);
    // The menu's frame ends above it and inside the screen.
    const int entry = RowWith("<Alt-A> About this program");
    ASSERT_GE(entry, 0);
    int bottom = -1;
    for (int y = entry; y < 19 && bottom < 0; ++y) {
      if (console_.RowBytes(y).find(kBottomLeft) != std::string::npos) bottom = y;
    }
    EXPECT_GT(bottom, entry) << Dump();
  });
  steps.Then(key::kEsc);
  steps.Then(key::kEnter, [&] { EXPECT_TRUE(Shows(kQuitting)); });
  EXPECT_EQ(RunEntry({"T:\\A"}), 0);
  EXPECT_EQ(steps.used(), steps.size());
}

// "Alternative Files" opens just below the entry it was chosen from, not over the
// window's title.
TEST_F(ScreenFitTest, AlternativeFilesOpensNextToTheChosenEntry) {
  tree_.File("a/notes.txt", "alpha copy\n");
  tree_.File("b/notes.txt", "bravo copy, longer\n");
  for (const char* name : {"a/a1.txt", "a/a2.txt", "a/a3.txt"}) tree_.File(name, "x");
  KeySteps steps(console_);
  int entry_end = -1;
  for (int i = 0; i < 4; ++i) steps.Then(key::kDown);
  steps.Then(key::kEnter, [&] {
    const int first = RowWith("NOTES.TXT");
    ASSERT_GE(first, 0);
    // Two versions: two rows.
    entry_end = first + 1;
    EXPECT_EQ(HighlightedRows(), (std::vector<int>{first, first + 1}));
  });
  steps.Then(key::kEsc, [&] {
    const Frame box = FrameTitled(" Alternative Files ");
    ASSERT_GE(box.x1, 0);
    EXPECT_EQ(box.y1, entry_end + 1);
    EXPECT_GT(box.y1, 0);
  });
  steps.Then(key::kEsc);
  steps.Then(key::kEnter, [&] { EXPECT_TRUE(Shows(kQuitting)); });
  EXPECT_EQ(RunEntry({"T:\\A", "T:\\B"}), 0);
  EXPECT_EQ(steps.used(), steps.size());
}

}  // namespace screen_fit_test

namespace screen_fit_test {

// The paths in "Alternative Files" keep a line feed of a name on their row too.
TEST_F(ScreenFitTest, AlternativeFilesShowsANameWithALineFeedOnOneRow) {
  tree_.File("a/line\nfeed.txt", "alpha\n");
  tree_.File("b/line\nfeed.txt", "bravo, longer\n");
  KeySteps steps(console_);
  steps.Then(key::kDown);
  steps.Then(key::kEnter);
  steps.Then(key::kEsc, [&] {
    ASSERT_TRUE(Shows(" Alternative Files "));
    const int a = RowWith("T:\\A\\LINE\nFEED.TXT[TEXT]");
    const int b = RowWith("T:\\B\\LINE\nFEED.TXT[TEXT]");
    ASSERT_GE(a, 0) << Dump();
    // Adjacent rows, in the order of the versions.
    EXPECT_EQ(std::abs(b - a), 1);
  });
  steps.Then(key::kEsc);
  steps.Then(key::kEnter, [&] { EXPECT_TRUE(Shows(kQuitting)); });
  EXPECT_EQ(RunEntry({"T:\\A", "T:\\B"}), 0);
  EXPECT_EQ(steps.used(), steps.size());
}

}  // namespace screen_fit_test

namespace screen_fit_test {

// A command dialog open in the window moves inside it when the screen shrinks.
TEST_F(ScreenFitTest, AnOpenDialogIsFittedAgainWhenTheScreenShrinks) {
  for (int i = 0; i < 10; ++i) tree_.File("a/f" + std::to_string(i) + ".txt", "x");
  constexpr std::uint16_t kAltF = 0x2100;
  KeySteps steps(console_);
  for (int i = 0; i < 9; ++i) steps.Then(key::kDown);
  steps.Then(kAltF);
  steps.Then(key::kEnd, [&] {
    const Frame before = FrameTitled(" Change File Mask ");
    EXPECT_GT(before.y2, 11);
    console_.PushResize(50, 12);
  });
  steps.Then(key::kEsc, [&] {
    const Frame dialog = FrameTitled(" Change File Mask ");
    ASSERT_GE(dialog.x1, 0) << Dump();
    EXPECT_GT(dialog.y2, dialog.y1) << Dump();
    EXPECT_LT(dialog.y2, 12);
    EXPECT_LT(dialog.x2, 50);
  });
  steps.Then(key::kEsc);
  steps.Then(key::kEnter, [&] { EXPECT_TRUE(Shows(kQuitting)); });
  EXPECT_EQ(RunEntry({"T:\\A"}), 0);
  EXPECT_EQ(steps.used(), steps.size());
}

}  // namespace screen_fit_test
