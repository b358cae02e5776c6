// The mouse in the running program on the headless console: clicks move the
// cursor, the wheel moves through the list, a double click is Enter, a click on a
// menu entry chooses it and a click outside a popup closes it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/key_decoder.h"
#include "viewer_screen.h"

namespace mouse_screen_test {

constexpr char kQuitting[] = "Quitting program.";
constexpr char kInvalid[] = "Command invalid in this context.";
constexpr char kAbout[] = " About this program ";
constexpr std::uint16_t kAltF = 0x2100;

MouseEvent Press(int x, int y, int clicks = 1) {
  return {MouseAction::kPress, 0, x, y, static_cast<uint8_t>(clicks)};
}
MouseEvent Release(int x, int y) {
  return {MouseAction::kRelease, 0, x, y, 1};
}
MouseEvent Wheel(MouseAction action, int x, int y) {
  return {action, 0, x, y, 1};
}

// Where the window shows F1.TXT with one path, and where its menu shows About.
constexpr int kFirstFileRow = 7;
constexpr int kMenuAboutRow = 10;  // the menu with the Comparing group fits above
// Where the text viewer shows a file's first line.
constexpr int kViewerFirstRow = 3;

class MouseScreenTest : public ViewerScreenTest {
 protected:
  // F1.TXT .. F9.TXT in A, and a directory SUB.
  void MakeFiles() {
    for (int i = 1; i <= 9; ++i) tree_.File("a/f" + std::to_string(i) + ".txt", "x");
    tree_.File("a/sub/inner.txt", "y");
  }
  void Quit(KeySteps& steps) {
    steps.Then(key::kEsc);
    steps.Then(key::kEnter, [this] { EXPECT_TRUE(Shows(kQuitting)); });
  }
};

TEST_F(MouseScreenTest, ClickAndWheelMoveTheCursor) {
  MakeFiles();
  KeySteps steps(console_);
  const int f1 = kFirstFileRow;
  steps.ThenMouse(Press(10, 0), [&] {
    EXPECT_EQ(RowWith("F1.TXT"), f1);
    EXPECT_EQ(HighlightedRows(), std::vector<int>{f1 - 1});  // { Parent }
  });
  // A click on the frame is nobody's: nothing moves and nothing complains.
  steps.ThenMouse(Press(0, f1 + 3));
  steps.ThenMouse(Release(0, f1 + 3), [&] {
    EXPECT_EQ(HighlightedRows(), std::vector<int>{f1 - 1});
    EXPECT_FALSE(Shows(kInvalid));
  });
  steps.ThenMouse(Wheel(MouseAction::kWheelDown, 20, f1), [&] {
    EXPECT_EQ(HighlightedRows(), std::vector<int>{f1 - 1});
    EXPECT_FALSE(Shows(kInvalid));
  });
  steps.ThenMouse(Wheel(MouseAction::kWheelUp, 20, f1),
                  [&] { EXPECT_EQ(HighlightedRows(), std::vector<int>{f1 + 2}); });
  steps.ThenMouse(Press(30, f1 + 4),
                  [&] { EXPECT_EQ(HighlightedRows(), std::vector<int>{f1 - 1}); });
  // Below the list's last line is no line; then straight to the last one.
  steps.ThenMouse(Press(30, 21), [&] { EXPECT_EQ(HighlightedRows(), std::vector<int>{f1 + 4}); });
  steps.ThenMouse(Press(30, f1 + 9),
                  [&] { EXPECT_EQ(HighlightedRows(), std::vector<int>{f1 + 4}); });
  // The right button leaves the cursor where it is.
  steps.ThenMouse({MouseAction::kPress, 2, 30, f1 + 1, 1},
                  [&] { EXPECT_EQ(HighlightedRows(), std::vector<int>{f1 + 9}); });
  steps.Then(key::kUp, [&] { EXPECT_EQ(HighlightedRows(), std::vector<int>{f1 + 9}); });
  steps.Then(key::kEsc, [&] {
    // Keys go on as before.
    EXPECT_EQ(HighlightedRows(), std::vector<int>{f1 + 8});
    EXPECT_FALSE(Shows(kInvalid));
  });
  steps.Then(key::kEnter, [&] { EXPECT_TRUE(Shows(kQuitting)); });
  EXPECT_EQ(RunEntry({"T:\\A"}), 0);
  EXPECT_EQ(steps.used(), steps.size());
}

TEST_F(MouseScreenTest, DoubleClickIsEnter) {
  MakeFiles();
  KeySteps steps(console_);
  const int sub = kFirstFileRow + 9;
  steps.ThenMouse(Press(5, 0), [&] { EXPECT_EQ(RowWith("SUB ---"), sub); });
  // A single click only moves there.
  steps.ThenMouse(Press(5, sub), [&] { EXPECT_FALSE(Shows("T:\\A\\SUB")); });
  steps.ThenMouse(Release(5, sub));
  steps.ThenMouse(Press(5, sub, 2), [&] {
    EXPECT_EQ(HighlightedRows(), std::vector<int>{sub});
    EXPECT_FALSE(Shows("T:\\A\\SUB"));
  });
  steps.ThenMouse(Release(5, sub), [&] {
    EXPECT_TRUE(Shows("T:\\A\\SUB *.*"));
    EXPECT_TRUE(Shows("INNER.TXT"));
  });
  Quit(steps);
  EXPECT_EQ(RunEntry({"T:\\A"}), 0);
  EXPECT_EQ(steps.used(), steps.size());
}

TEST_F(MouseScreenTest, ClickChoosesFromTheMenuAndOutsideClosesPopups) {
  MakeFiles();
  KeySteps steps(console_);
  const int about = kMenuAboutRow;
  steps.Then(key::kF10);
  steps.ThenMouse(Press(0, 0), [&] { EXPECT_EQ(RowWith("<Alt-A> About this program"), about); });
  // Pressed outside the menu: it closes as with Esc, the window stays.
  steps.Then(key::kF10, [&] {
    EXPECT_FALSE(Shows("<Alt-A> About this program"));
    EXPECT_FALSE(Shows(kQuitting));
  });
  steps.ThenMouse(Press(5, about), [&] { EXPECT_TRUE(Shows("<Alt-A> About this program")); });
  steps.ThenMouse(Release(5, about), [&] { EXPECT_TRUE(Shows(kAbout)); });
  // Outside the box, a release or the wheel does nothing; a press closes it.
  steps.ThenMouse(Wheel(MouseAction::kWheelDown, 79, 1));
  steps.ThenMouse(Press(79, 1), [&] { EXPECT_TRUE(Shows(kAbout)); });
  steps.Then(key::kEsc, [&] {
    EXPECT_FALSE(Shows(kAbout));
    EXPECT_FALSE(Shows(kQuitting));
  });
  steps.Then(key::kEnter, [&] { EXPECT_TRUE(Shows(kQuitting)); });
  EXPECT_EQ(RunEntry({"T:\\A"}), 0);
  EXPECT_EQ(steps.used(), steps.size());
}

// A command dialog in the window is a popup too.
TEST_F(MouseScreenTest, ClickOutsideACommandDialogClosesIt) {
  MakeFiles();
  KeySteps steps(console_);
  steps.Then(kAltF);
  // Inside the dialog (it opens below the current line) a click is nothing to it.
  steps.ThenMouse(Press(10, 9), [&] { EXPECT_TRUE(Shows(" Change File Mask ")); });
  steps.ThenMouse(Press(70, 20), [&] { EXPECT_TRUE(Shows(" Change File Mask ")); });
  steps.Then(key::kEsc, [&] {
    EXPECT_FALSE(Shows(" Change File Mask "));
    EXPECT_FALSE(Shows(kQuitting));
  });
  steps.Then(key::kEnter, [&] { EXPECT_TRUE(Shows(kQuitting)); });
  EXPECT_EQ(RunEntry({"T:\\A"}), 0);
  EXPECT_EQ(steps.used(), steps.size());
}

// A file in the text viewer: the wheel and clicks move its line cursor; a
// double click is no Enter there, so nothing complains.
TEST_F(MouseScreenTest, WheelAndClicksInTheTextViewer) {
  MakeFiles();
  std::string text;
  for (int i = 1; i <= 40; ++i) text += "line " + std::to_string(i) + "\n";
  tree_.File("a/f1.txt", text);
  KeySteps steps(console_);
  const int top = kViewerFirstRow;
  steps.Then(key::kDown);
  steps.Then(key::kEnter);
  steps.ThenMouse(Wheel(MouseAction::kWheelDown, 40, 10), [&] {
    EXPECT_EQ(RowWith("line 1 "), top);
    EXPECT_EQ(HighlightedRows(), std::vector<int>{top});
  });
  steps.ThenMouse(Press(10, top + 6), [&] {
    EXPECT_EQ(HighlightedRows(), std::vector<int>{top + 3});
    EXPECT_EQ(RowWith("line 1 "), top);
  });
  steps.ThenMouse(Press(10, top + 6, 2),
                  [&] { EXPECT_EQ(HighlightedRows(), std::vector<int>{top + 6}); });
  steps.ThenMouse(Wheel(MouseAction::kWheelUp, 40, 10), [&] {
    EXPECT_EQ(HighlightedRows(), std::vector<int>{top + 6});
    EXPECT_FALSE(Shows(kInvalid));
  });
  steps.Then(key::kEsc, [&] { EXPECT_EQ(HighlightedRows(), std::vector<int>{top + 3}); });
  Quit(steps);
  EXPECT_EQ(RunEntry({"T:\\A"}), 0);
  EXPECT_EQ(steps.used(), steps.size());
}

// The text cursor shows after a click as it does after a key.
TEST_F(MouseScreenTest, TheTextCursorShowsAfterAClick) {
  MakeFiles();
  KeySteps steps(console_);
  const int f1 = kFirstFileRow;
  CursorShape after_key = CursorShape::kNone;
  steps.Then(key::kDown);
  steps.ThenMouse(Press(30, f1 + 2), [&] { after_key = console_.Cursor(); });
  steps.ThenMouse(Release(30, f1 + 2), [&] {
    EXPECT_EQ(HighlightedRows(), std::vector<int>{f1 + 2});
    EXPECT_NE(console_.Cursor(), CursorShape::kNone);
  });
  steps.ThenMouse(Press(0, f1 + 3), [&] { EXPECT_NE(console_.Cursor(), CursorShape::kNone); });
  steps.Then(key::kDown, [&] { EXPECT_NE(console_.Cursor(), CursorShape::kNone); });
  Quit(steps);
  EXPECT_EQ(RunEntry({"T:\\A"}), 0);
  EXPECT_EQ(steps.used(), steps.size());
  EXPECT_NE(after_key, CursorShape::kNone);
}

}  // namespace mouse_screen_test
