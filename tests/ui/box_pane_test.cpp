/*
 * Tests the box that frames each window: the title, hint line, margins and colours it draws, and
 * its interior size. It also tests how the box handles keys: Esc, Backspace and unbound keys, the
 * invalid-key notice and the menu that follows it. A CommandWindow's `offers` callback stands in
 * for content that claims keys, and its result is ORed with the box's, so a loop result of 1 means
 * the content took the key and 2 means abandoned. KeySteps runs each check just before the next
 * key is read.
 */
#include "ui/box_pane.h"

#include <gtest/gtest.h>

#include <string>

#include "command_window.h"
#include "platform/key_decoder.h"
#include "ui/text_pane.h"
#include "ui_test_support.h"

namespace box_pane_test {

// Inherits CommandScreenTest, so each test must end with no invalid-key notice open, and cached
// layouts are discarded afterwards.
class BoxPaneTest : public CommandScreenTest {};

// One-byte frame cells as the console row stores them, so that expected rows compare byte for
// byte.
const std::string kH(1, '\xC4');
const std::string kV(1, '\xB3');

// Gives an empty string when n is zero or negative.
std::string Repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

TEST_F(BoxPaneTest, WindowBoxDrawsFrameTitleHintsAndMargin) {
  CommandWindow window;
  window.MSetRectV(0, 0, 39, 9);
  window.MShowV();
  const std::string title = " File Lists Viewer ";
  // The window spans columns 0..39, so it is 40 wide; the 19-character title leaves 40 - 2 corners
  // - 19 = 19 horizontal cells.
  EXPECT_EQ(Row(0, 0, 40), "\xDA" + title + Repeat(kH, 40 - 2 - int(title.size())) + "\xBF");
  const std::string hints = " Esc-Quit F10-Menu ";
  EXPECT_EQ(Row(9, 0, 40), "\xC0" + hints + Repeat(kH, 40 - 2 - int(hints.size())) + "\xD9");
  // Rows 1 and 8 are blank margin rows; 38 is 40 minus the two side frames.
  for (int y : {1, 8}) EXPECT_EQ(Row(y, 0, 40), kV + std::string(38, ' ') + kV) << y;
  // Columns 1 and 38 stay blank on the content rows as side margins.
  for (int y = 2; y <= 7; ++y) {
    EXPECT_EQ(Row(y, 1, 1), " ");
    EXPECT_EQ(Row(y, 38, 1), " ");
  }
  // The active window's frame and hints are white; its title black.
  EXPECT_EQ(console_.AttrAt(0, 0), Colours().highlight.Attribute());
  EXPECT_EQ(console_.AttrAt(2, 9), Colours().highlight.Attribute());
  EXPECT_EQ(console_.AttrAt(2, 0), Colours().default_pair.Attribute());
  // The interior is the content's: the content area of the box is 2..37 × 2..7.
  XY interior = BoxPane::InteriorSizeUXY(window.size());
  EXPECT_EQ(interior.x(), 36);
  EXPECT_EQ(interior.y(), 6);
}

TEST_F(BoxPaneTest, MenuBoxHeadingEndsInMenuAndPlainBoxHasOnlyEsc) {
  CommandWindow menu(nullptr, "Main", BoxPane::Style::kMenu);
  menu.MSetRectV(0, 0, 29, 4);
  menu.MShowV();
  EXPECT_EQ(Row(0, 0, 12), "\xDA Main Menu ");
  EXPECT_EQ(Row(4, 0, 20), "\xC0 Esc-Quit F10-Menu ");
  CommandWindow plain(nullptr, "Note", BoxPane::Style::kPlain);
  plain.MSetRectV(0, 10, 29, 14);
  plain.MShowV();
  // A plain box's hint line holds only Esc-Quit, followed directly by the frame's horizontal
  // cells.
  EXPECT_EQ(Row(14, 0, 12), "\xC0 Esc-Quit " + kH);
}

TEST_F(BoxPaneTest, EscAndBackspaceAbandonUnlessTheContentTakesBackspace) {
  struct Case {
    std::uint16_t key;
    bool content_takes_backspace;
    int expected;
  };
  // Backspace returns 1 only when the content's offer takes it; otherwise Backspace and Esc both
  // reach the box and abandon with 2.
  for (Case c : {Case{key::kEsc, false, 2}, Case{key::kBackspace, false, 2},
                 Case{key::kBackspace, true, 1}}) {
    CommandWindow window(nullptr, "W", BoxPane::Style::kPlain);
    window.MFillParentV();
    window.offers = [&](CommandWindow& w) {
      if (c.content_takes_backspace && w.MOfferI(key::kBackspace, "Remove") != 0) return 1;
      return 0;
    };
    console_.PushKey(c.key);
    EXPECT_EQ(window.MLoopI(1), c.expected) << c.key;
  }
}

TEST_F(BoxPaneTest, PlainBoxIgnoresUnboundKeysF10AndF1) {
  CommandWindow window(nullptr, "W", BoxPane::Style::kPlain);
  window.MFillParentV();
  window.MShowV();
  KeySteps steps(console_);
  // None of these keys opens a notice or a menu: the window stays the only top-level pane.
  for (std::uint16_t k : {std::uint16_t{'x'}, key::kF10, key::kF1}) {
    steps.Then(k, [] { EXPECT_EQ(TopLevelPanes(), 1); });
  }
  steps.Then(key::kEsc, [] { EXPECT_EQ(TopLevelPanes(), 1); });
  EXPECT_EQ(window.MLoopI(1), 2);
  EXPECT_EQ(steps.used(), steps.size());
}

TEST_F(BoxPaneTest, InvalidKeyNoticeLeadsToTheMenuAndIgnoresABadKeyInside) {
  CommandWindow window;
  window.MFillParentV();
  window.MShowV();
  int about = 0;
  window.offers = [&](CommandWindow& w) {
    if (w.MOfferI(0x1E00, "About this program") != 0) {
      ++about;
      EXPECT_EQ(TopLevelPanes(), 1) << "the command runs after the menu closed";
    }
    return 0;
  };
  auto screen_has = [this](const std::string& text) {
    for (int y = 0; y < 25; ++y) {
      if (console_.RowText(y).find(text) != std::string::npos) return true;
    }
    return false;
  };
  KeySteps steps(console_);
  // An unbound 'x' opens the invalid-key notice, seen as a second pane when 'z' is read.
  steps.Then('x');
  steps.Then('z', [&] {
    EXPECT_EQ(TopLevelPanes(), 2);
    EXPECT_TRUE(screen_has("Command invalid in this context."));
    EXPECT_TRUE(screen_has("Command = <x> key."));
    EXPECT_TRUE(screen_has("Press the <Enter> key to continue."));
    EXPECT_EQ(InvalidKeyNoticeOpenI(), 1);
  });
  // z was consumed silently: still the one notice.
  steps.Then(key::kEnter, [&] { EXPECT_EQ(TopLevelPanes(), 2); });
  // Enter continued: the window's menu is open, its first entry current.
  steps.Then(key::kEnter, [&] {
    EXPECT_EQ(TopLevelPanes(), 2);
    EXPECT_EQ(InvalidKeyNoticeOpenI(), 0);
    EXPECT_TRUE(screen_has("<Alt-A> About this program"));
    EXPECT_TRUE(screen_has("File Lists Viewer Menu"));
  });
  // The second Enter chose the menu's first entry, so the command has run once before this Esc
  // abandons the window.
  steps.Then(key::kEsc, [&] { EXPECT_EQ(about, 1); });
  EXPECT_EQ(window.MLoopI(1), 2);
  EXPECT_EQ(steps.used(), steps.size());
}

TEST_F(BoxPaneTest, AbandonedInvalidKeyNoticeOpensNoMenu) {
  CommandWindow window;
  window.MFillParentV();
  window.MShowV();
  KeySteps steps(console_);
  steps.Then('x');
  // The first Esc abandons the notice; the second is read with only the window left, proving no
  // menu opened, and it ends the loop.
  steps.Then(key::kEsc, [] { EXPECT_EQ(TopLevelPanes(), 2); });
  steps.Then(key::kEsc, [] { EXPECT_EQ(TopLevelPanes(), 1); });
  EXPECT_EQ(window.MLoopI(1), 2);
  EXPECT_EQ(steps.used(), steps.size());
}

// "Esc" is 3 characters; one margin column on each side makes the width 5. A null text stays 0 by
// 0 with no margins added.
TEST_F(BoxPaneTest, TextPaneBestSizeAddsItsMarginsAndEmptyStaysZero) {
  TextPane line(nullptr, "Esc");
  XY best = line.MBestInRangeSizeUXY(XY(0, 0), XY(80, 25));
  EXPECT_EQ(best.x(), 5);
  EXPECT_EQ(best.y(), 1);
  TextPane empty(nullptr, nullptr);
  best = empty.MBestInRangeSizeUXY(XY(0, 0), XY(80, 25));
  EXPECT_EQ(best.x(), 0);
  EXPECT_EQ(best.y(), 0);
}

}  // namespace box_pane_test
