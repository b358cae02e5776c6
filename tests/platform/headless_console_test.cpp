/*
 * Tests for HeadlessConsole, an in-memory console holding a grid of character and attribute cells,
 * call counters and a scripted input queue. The drawing tests check how WriteBlock and MoveBlock
 * clip against every edge and handle overlap. The input tests push keys, raw terminal bytes, mouse
 * reports, resizes and a quit, then read them back as key codes through WaitKey and PollKey. When
 * the script runs dry, WaitKey falls back to a bounded number of escapes and then a quit, so a
 * test cannot hang. ScopedConsole nests installations of TheConsole and restores the previous one
 * on scope exit.
 */
#include "platform/headless_console.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace headless_console_test {

// One cell per byte, all with the same attribute; a multi-byte character would become several
// cells.
std::vector<Cell> Cells(const std::string& text, uint8_t attr) {
  std::vector<Cell> cells;
  for (char c : text) cells.push_back(Cell{static_cast<uint8_t>(c), attr});
  return cells;
}

TEST(HeadlessConsole, WriteBlockFillsRowsAndClips) {
  HeadlessConsole console(10, 4);
  ASSERT_TRUE(console.Start());
  std::vector<Cell> block = Cells("abcdef", 0x1E);  // 3 × 2
  // The block's rows are row-major: "abc" lands on row 1 from column 2, "def" on row 2.
  console.WriteBlock(2, 1, 3, 2, block.data());
  EXPECT_EQ(console.RowBytes(1), "  abc     ");
  EXPECT_EQ(console.RowBytes(2), "  def     ");
  EXPECT_EQ(console.AttrAt(2, 1), 0x1E);
  // Untouched cells keep the default attribute 0x07.
  EXPECT_EQ(console.AttrAt(1, 1), 0x07);
  EXPECT_EQ(console.WriteCalls(), 1);

  // Past the right and bottom edges, and before the left and top ones.
  console.WriteBlock(8, 3, 3, 2, block.data());
  // At column 8, row 3, only two columns and one row fit, so just "ab" is drawn.
  EXPECT_EQ(console.RowBytes(3), "        ab");
  // Starting at -1,-1 only the block's bottom-right part "ef" lands on screen, at 0,0.
  console.WriteBlock(-1, -1, 3, 2, block.data());
  EXPECT_EQ(console.RowBytes(0), "ef        ");
  console.WriteBlock(20, 0, 3, 2, block.data());  // wholly outside
  console.WriteBlock(0, 0, -3, 2, block.data());
  EXPECT_EQ(console.RowBytes(0), "ef        ");
  // Calls that draw nothing still count, so all five are counted.
  EXPECT_EQ(console.WriteCalls(), 5);

  console.PutChar(9, 0, U'┌', 0x70);
  // RowText gives the decoded character where RowBytes would give raw bytes.
  EXPECT_EQ(console.RowText(0), "ef       ┌");
  EXPECT_EQ(console.AttrAt(9, 0), 0x70);
}

TEST(HeadlessConsole, MoveBlockHandlesOverlapAndEdges) {
  HeadlessConsole console(6, 3);
  console.Start();
  std::vector<Cell> rows = Cells("abcdefghijklmnopqr", 0x07);
  // Fills the 6 by 3 screen row-major with a to r.
  console.WriteBlock(0, 0, 6, 3, rows.data());

  // Overlapping move right by 2 on row 0: content at p goes to p + 2.
  console.MoveBlock(0, 0, 4, 1, 2, 0);
  // Overlap is copied as if through a buffer: "abcd" lands at columns 2 to 5 intact.
  EXPECT_EQ(console.RowBytes(0), "ababcd");
  // Scroll rows 1-2 up by one.
  console.MoveBlock(0, 1, 6, 2, 0, 0);
  EXPECT_EQ(console.RowBytes(0), "ghijkl");
  EXPECT_EQ(console.RowBytes(1), "mnopqr");
  // Row 2 is a move source only, so it keeps its old content.
  EXPECT_EQ(console.RowBytes(2), "mnopqr");
  // A move whose target runs off the screen copies the part that lands on it.
  console.MoveBlock(0, 0, 6, 1, 4, 2);
  // Row 0 ("ghijkl") moved to column 4 of row 2: only "gh" fits.
  EXPECT_EQ(console.RowBytes(2), "mnopgh");
  // Off-screen source cells are not read.
  console.MoveBlock(-2, 0, 4, 1, 0, 1);
  // Only source columns 0 and 1 ("gh" of row 0) are on screen; they land at columns 2 and 3, and
  // columns 0 and 1 keep "mn".
  EXPECT_EQ(console.RowBytes(1),
            "mngh"
            "qr");
  EXPECT_EQ(console.MoveCalls(), 4);
  // Moves are counted apart from writes.
  EXPECT_EQ(console.WriteCalls(), 1);
}

TEST(HeadlessConsole, ClearCursorAndCounts) {
  HeadlessConsole console(4, 2);
  console.Start();
  console.PutChar(0, 0, 'x', 0x07);
  console.Clear(0x70);
  EXPECT_EQ(console.RowBytes(0), "    ");
  EXPECT_EQ(console.AttrAt(3, 1), 0x70);
  console.SetCursor(2, 1, CursorShape::kBlock);
  EXPECT_EQ(console.CursorX(), 2);
  EXPECT_EQ(console.CursorY(), 1);
  EXPECT_EQ(console.Cursor(), CursorShape::kBlock);
  console.Suspend();
  console.Resume();
  console.Flush();
  EXPECT_EQ(console.Suspends(), 1);
  EXPECT_EQ(console.Resumes(), 1);
  EXPECT_EQ(console.Flushes(), 1);
  console.ResetCounts();
  EXPECT_EQ(console.WriteCalls() + console.Flushes() + console.Suspends(), 0);
}

TEST(HeadlessConsole, ScriptDeliversKeysResizeAndQuit) {
  HeadlessConsole console(10, 3);
  console.Start();
  console.PutChar(9, 2, 'z', 0x07);
  console.PushKey(0x4800);
  // ESC then x comes out as 0x2D00, the UTF-8 bytes as one text key, the mouse sequence as one
  // report at 0,0, and a trailing lone ESC as 27.
  console.PushBytes("\x1bx\xc3\xa9\x1b[<0;1;1Mq\x1b");
  console.PushResize(5, 4);
  console.PushKey('a');
  console.PushQuit();
  EXPECT_EQ(console.PollKey(), 0x4800);
  EXPECT_EQ(console.WaitKey(), 0x2D00);
  EXPECT_EQ(console.WaitKey(), key::kText);
  EXPECT_EQ(console.LastText(), U'\u00e9');
  EXPECT_EQ(console.WaitKey(), key::kMouse);
  EXPECT_TRUE(console.LastMouse() == (MouseEvent{MouseAction::kPress, 0, 0, 0, 1}));
  EXPECT_EQ(console.WaitKey(), 'q');
  EXPECT_EQ(console.WaitKey(), 27);
  EXPECT_EQ(console.WaitKey(), key::kResize);
  EXPECT_EQ(console.Columns(), 5);
  EXPECT_EQ(console.Rows(), 4);
  // The resize clipped the grid, and new cells start blank.
  EXPECT_EQ(console.RowBytes(2), "     ");  // 'z' at column 9 fell off
  EXPECT_EQ(console.RowBytes(3), "     ");
  EXPECT_EQ(console.PollKey(), 'a');
  EXPECT_FALSE(console.QuitRequested());
  EXPECT_EQ(console.WaitKey(), key::kQuit);
  EXPECT_TRUE(console.QuitRequested());
  // Quit is sticky: every later read keeps returning it.
  EXPECT_EQ(console.WaitKey(), key::kQuit);
  EXPECT_EQ(console.PollKey(), key::kQuit);
  // Zero, because the script never ran empty before the quit.
  EXPECT_EQ(console.FallbacksUsed(), 0);
}

// Mouse reports queue among the keys; each becomes the last one when its code
// is taken.
TEST(HeadlessConsole, ScriptDeliversMouseReports) {
  HeadlessConsole console;
  console.Start();
  // A click with count 2 expands into two press and release pairs, the second press carrying 2.
  // The wheel amount -2 becomes two wheel-up reports.
  console.PushClick(3, 4, 2);
  console.PushKey('k');
  console.PushWheel(7, 8, -2);
  console.PushMouse({MouseAction::kDrag, 1, 9, 9, 1});
  const MouseEvent expected[] = {
      {MouseAction::kPress, 0, 3, 4, 1},   {MouseAction::kRelease, 0, 3, 4, 1},
      {MouseAction::kPress, 0, 3, 4, 2},   {MouseAction::kRelease, 0, 3, 4, 1},
      {MouseAction::kWheelUp, 0, 7, 8, 1}, {MouseAction::kWheelUp, 0, 7, 8, 1},
      {MouseAction::kDrag, 1, 9, 9, 1},
  };
  size_t i = 0;
  for (; i < 4; ++i) {
    EXPECT_EQ(console.WaitKey(), key::kMouse) << i;
    EXPECT_TRUE(console.LastMouse() == expected[i]) << i;
  }
  EXPECT_EQ(console.PollKey(), 'k');
  EXPECT_TRUE(console.LastMouse() == expected[3]);  // a key leaves the last report
  for (; i < 7; ++i) {
    EXPECT_EQ(console.PollKey(), key::kMouse) << i;
    EXPECT_TRUE(console.LastMouse() == expected[i]) << i;
  }
  EXPECT_EQ(console.PendingKeys(), 0u);
}

TEST(HeadlessConsole, EmptyScriptFallsBackWithoutHanging) {
  HeadlessConsole console;
  console.Start();
  // PollKey returns 0 on an empty queue; only WaitKey uses the fallback.
  EXPECT_EQ(console.PollKey(), 0);  // the poll never falls back
  for (int i = 0; i < HeadlessConsole::kMaxFallbacks; ++i) ASSERT_EQ(console.WaitKey(), 27);
  EXPECT_EQ(console.WaitKey(), key::kQuit);
  EXPECT_TRUE(console.QuitRequested());
  // Each escape used one fallback and the final quit one more.
  EXPECT_EQ(console.FallbacksUsed(), HeadlessConsole::kMaxFallbacks + 1);

  HeadlessConsole strict;
  strict.Start();
  int asked = 0;
  // A custom fallback replaces the escape-then-quit default; it is asked only once the queue is
  // empty.
  strict.SetFallback([&] {
    ++asked;
    return uint16_t{'!'};
  });
  strict.PushKey('a');
  EXPECT_EQ(strict.WaitKey(), 'a');
  EXPECT_EQ(strict.WaitKey(), '!');
  EXPECT_EQ(asked, 1);
}

TEST(Console, InstallAndRestore) {
  HeadlessConsole outer, inner;
  {
    ScopedConsole use_outer(outer);
    EXPECT_EQ(&TheConsole(), &outer);
    {
      ScopedConsole use_inner(inner);
      EXPECT_EQ(&TheConsole(), &inner);
    }
    EXPECT_EQ(&TheConsole(), &outer);
  }
  // After both scopes end, the console installed before them is back, which is neither of these.
  EXPECT_NE(&TheConsole(), &outer);
}

}  // namespace headless_console_test
