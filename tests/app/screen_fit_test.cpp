// The program on small and resized screens: every box stays on the screen and
// inside it, and a message too tall for the screen keeps its prompt in view.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/key_decoder.h"
#include "viewer_screen.h"

namespace {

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

}  // namespace

namespace {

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

}  // namespace
