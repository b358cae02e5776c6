// Runs a small pane program on the real terminal console inside tmux and reads
// the screen back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/tmux_session.h"

namespace pane_tmux_test {

// std::string(n, c) repeats a single byte, but box-drawing characters such as "─" take several
// bytes, so they are repeated as strings.
std::string Repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

class PaneTmux : public testing::Test {
 protected:
  // Each test starts on the probe program's first screen: the test is skipped when tmux is
  // missing; otherwise it starts a session, clears the terminal, types the command in
  // QIM_PANE_PROBE and waits for Hello panes.
  void SetUp() override {
    if (!TmuxSession::Available()) GTEST_SKIP() << "tmux is not installed";
    std::string why;
    ASSERT_TRUE(tmux_.Start("tmux-256color", &why)) << why;
    ASSERT_TRUE(tmux_.Type(std::string("clear; ") + QIM_PANE_PROBE));
    ASSERT_TRUE(tmux_.WaitFor("Hello panes"));
  }

  void ExpectShellUsable(int status) {
    // Only the shell evaluates $((6*7)), so usable-42 proves it reads input again; rc= gives the
    // program's exit status, and alternate_on of 0 shows the terminal left the alternate screen.
    ASSERT_TRUE(tmux_.Type("echo rc=$? usable-$((6*7))"));
    EXPECT_TRUE(tmux_.WaitFor("rc=" + std::to_string(status) + " usable-42"));
    EXPECT_EQ(tmux_.Display("#{alternate_on}"), "0");
  }

  TmuxSession tmux_;
};

TEST_F(PaneTmux, FrameTextColoursAndPopupInTheirCells) {
  std::vector<std::string> lines = SplitLines(tmux_.Capture());
  ASSERT_EQ(lines.size(), 25u);
  EXPECT_EQ(lines[0], "┌" + Repeat("─", 78) + "┐");
  EXPECT_EQ(lines[1], "│" + std::string(78, ' ') + "│");
  EXPECT_EQ(lines[2], "│ Hello panes" + std::string(66, ' ') + "│");
  EXPECT_EQ(lines[24], "└" + Repeat("─", 78) + "┘");

  std::vector<std::vector<CellColour>> colours = ParseScreenColours(tmux_.Capture(true));
  ASSERT_EQ(colours.size(), 25u);
  const std::vector<CellColour>& frame = colours[0];
  const std::vector<CellColour>& text = colours[2];
  ASSERT_EQ(frame.size(), 80u);
  ASSERT_EQ(text.size(), 80u);
  EXPECT_EQ(frame[0].fg, 15);  // highlight: white on light grey
  EXPECT_EQ(frame[0].bg, 7);
  EXPECT_EQ(text[2].fg, 11);  // yellow on blue (curses blue is 4)
  EXPECT_EQ(text[2].bg, 4);
  EXPECT_EQ(text[12].fg, 11);
  EXPECT_EQ(text[13].fg, 0);  // the background: the default pair
  EXPECT_EQ(text[13].bg, 7);

  // The popup opens on the row below the anchor, from its left column.
  ASSERT_TRUE(tmux_.Keys("p"));
  ASSERT_TRUE(tmux_.WaitFor("popup"));
  lines = SplitLines(tmux_.Capture());
  ASSERT_EQ(lines.size(), 25u);
  EXPECT_EQ(lines[2], "│ Hello panes" + std::string(66, ' ') + "│");
  EXPECT_EQ(lines[3], "│ " + std::string(12, ' ') + std::string(65, ' ') + "│");
  EXPECT_EQ(lines[4], "│  popup" + std::string(71, ' ') + "│");
  colours = ParseScreenColours(tmux_.Capture(true));
  ASSERT_EQ(colours.size(), 25u);
  const std::vector<CellColour>& popup = colours[4];
  ASSERT_EQ(popup.size(), 80u);
  EXPECT_EQ(popup[2].fg, 0);  // black on cyan (curses cyan is 6)
  EXPECT_EQ(popup[2].bg, 6);
  EXPECT_EQ(popup[13].bg, 6);
  // The popup covers columns 2 to 13 and rows 3 to 5, cyan there, with the default background at
  // column 14 and on row 6.
  EXPECT_EQ(popup[14].bg, 7);
  EXPECT_EQ(colours[3][2].bg, 6);
  EXPECT_EQ(colours[5][13].bg, 6);
  EXPECT_EQ(colours[6][13].bg, 7);

  // Closing it repaints what it covered.
  ASSERT_TRUE(tmux_.Keys("Escape"));
  ASSERT_TRUE(tmux_.WaitWhile("popup"));
  colours = ParseScreenColours(tmux_.Capture(true));
  ASSERT_EQ(colours.size(), 25u);
  // After Escape the popup's cell has the default background again.
  EXPECT_EQ(colours[4][2].bg, 7);

  ASSERT_TRUE(tmux_.Keys("q"));
  // q ends the probe normally, so the shell then sees status 0.
  ASSERT_TRUE(tmux_.WaitFor("probe done 1"));
  ExpectShellUsable(0);
}

TEST_F(PaneTmux, FatalErrorLeavesTheTerminalUsable) {
  ASSERT_TRUE(tmux_.Keys("f"));
  // f ends the probe through its fatal error path: the message stays, the panes are gone, and the
  // exit status is 3.
  ASSERT_TRUE(tmux_.WaitFor("Fatal Error: probe fatal"));
  EXPECT_EQ(tmux_.Capture().find("Hello panes"), std::string::npos);
  ExpectShellUsable(3);
}

}  // namespace pane_tmux_test
