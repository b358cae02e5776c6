/*
 * Drives a CommandWindow through its menu. The window's offers callback declares commands with
 * MOfferI, MOfferRangeI and OfferGroup, and F10 turns those offers into a top menu whose group
 * entries open submenus. Each test queues keys in KeySteps, some with a check that runs as that
 * key is about to be read. It then calls MLoopI(1), expected to return 2 once the last Esc leaves
 * the window, and compares what the callback recorded and whether every queued step was read. The
 * last test runs a SelectBrowser on its own over a ListCursor.
 */
#include "ui/menu.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "browse/select_browser.h"
#include "command_window.h"
#include "core/list_cursor.h"
#include "core/string_item.h"
#include "platform/key_decoder.h"
#include "ui_test_support.h"

namespace menu_test {

// Key code offered for About; the menu prints it as <Alt-A>.
constexpr std::uint16_t kAltA = 0x1E00;

class MenuTest : public WindowScreenTest {
 protected:
  // Scans rows 0 to 24 for a substring, so it proves the text is shown somewhere but not on which
  // row.
  bool Shows(const std::string& text) {
    for (int y = 0; y < 25; ++y) {
      if (console_.RowText(y).find(text) != std::string::npos) return true;
    }
    return false;
  }
};

TEST_F(MenuTest, CommandChosenInASubmenuRunsAfterBothMenusClosed) {
  std::vector<std::string> done;
  // done grows only when an offer returns nonzero, so the menu listings built from this callback
  // add nothing and only a chosen command is recorded.
  window_->offers = [&](CommandWindow& w) {
    if (w.MOfferI(kAltA, "About this program") != 0) done.push_back("about");
    {
      OfferGroup group(w, "Lists Displayed");
      for (int k : {'1', '2', '3', '4'}) {
        std::string label = std::string("List ") + static_cast<char>(k);
        if (w.MOfferI(k, label.c_str()) != 0) {
          // TopLevelPanes is read at the moment the command runs; the expected 1 proves both the
          // submenu and the top menu closed first.
          done.push_back(label + " with " + std::to_string(TopLevelPanes()) + " pane(s)");
        }
      }
    }
    return 0;
  };
  KeySteps steps(console_);
  // Trace: F10 opens the top menu (window plus menu, 2 panes); Down moves from About to the group;
  // Enter opens its submenu (3 panes); Down moves from List 1 to List 2; Enter runs it; the last
  // Esc, now with one pane, ends the loop.
  steps.Then(key::kF10);
  steps.Then(key::kDown, [&] {
    EXPECT_EQ(TopLevelPanes(), 2);
    EXPECT_TRUE(Shows("<Alt-A> About this program"));
    EXPECT_TRUE(Shows("Lists Displayed..."));
    EXPECT_TRUE(Shows("<Esc> Abandon present function"));
  });
  steps.Then(key::kEnter);
  steps.Then(key::kDown, [&] {
    EXPECT_EQ(TopLevelPanes(), 3);
    // The window's heading, the group's label, and "Menu" as every menu has.
    EXPECT_TRUE(Shows("File Lists Viewer Lists Displayed Menu"));
    EXPECT_TRUE(Shows("<4> List 4"));
    EXPECT_TRUE(done.empty());
  });
  steps.Then(key::kEnter);
  steps.Then(key::kEsc, [&] { EXPECT_EQ(TopLevelPanes(), 1); });
  EXPECT_EQ(window_->MLoopI(1), 2);
  EXPECT_EQ(done, (std::vector<std::string>{"List 2 with 1 pane(s)"}));
  // Every queued key was read, and none was left over.
  EXPECT_EQ(steps.used(), steps.size());
}

TEST_F(MenuTest, EscInASubmenuReturnsToTheTopMenu) {
  int about = 0;
  window_->offers = [&](CommandWindow& w) {
    if (w.MOfferI(kAltA, "About this program") != 0) ++about;
    {
      OfferGroup group(w, "Lists Displayed");
      w.MOfferI('1', "List 1");
    }
    return 0;
  };
  KeySteps steps(console_);
  // F10, Down and Enter open the submenu, and this Esc closes only that; Up then goes from the
  // group entry back to About in the still-open top menu, and Enter runs About.
  for (std::uint16_t k : {key::kF10, key::kDown, key::kEnter, key::kEsc}) steps.Then(k);
  steps.Then(key::kUp, [&] { EXPECT_EQ(TopLevelPanes(), 2); });
  steps.Then(key::kEnter);
  steps.Then(key::kEsc, [&] { EXPECT_EQ(about, 1); });
  EXPECT_EQ(window_->MLoopI(1), 2);
  EXPECT_EQ(steps.used(), steps.size());
}

TEST_F(MenuTest, RangeCommandChosenFromTheMenuGetsMinusOne) {
  std::vector<int> typed;
  window_->offers = [&](CommandWindow& w) {
    // Typed directly, a key from 32 to 126 comes back as its code, 97 for 'a'; chosen from the
    // menu by its label, the command gets -1.
    int c = w.MOfferRangeI(32, 126, StringItem::MakeInternedU("Add String Character"));
    if (c != 0) typed.push_back(c);
    return 0;
  };
  KeySteps steps(console_);
  steps.Then('a');
  steps.Then(key::kF10);
  steps.Then(key::kEnter, [&] { EXPECT_TRUE(Shows("Add String Character")); });
  steps.Then(key::kEsc);
  EXPECT_EQ(window_->MLoopI(1), 2);
  EXPECT_EQ(typed, (std::vector<int>{97, -1}));
}

TEST_F(MenuTest, ACommandNoLongerOfferedIsReportedAsInvalid) {
  bool offered = true;
  int runs = 0;
  window_->offers = [&](CommandWindow& w) {
    if (offered && w.MOfferI('r', "Run") != 0) ++runs;
    return 0;
  };
  KeySteps steps(console_);
  steps.Then(key::kF10);
  // The check runs before Enter is read, so the Run job made from the menu choice meets a callback
  // that no longer offers r.
  steps.Then(key::kEnter, [&] { offered = false; });
  // The follow-up reaches the box untaken: the invalid-key notice names r.
  steps.Then(key::kEsc, [&] { EXPECT_TRUE(Shows("Command = <r> key.")); });
  // The first Esc closed the notice; this one ends the loop.
  steps.Then(key::kEsc);
  EXPECT_EQ(window_->MLoopI(1), 2);
  EXPECT_EQ(runs, 0);
}

TEST_F(MenuTest, MenuF10ListsTheMenusOwnCommands) {
  window_->offers = [&](CommandWindow& w) {
    w.MOfferI(kAltA, "About this program");
    return 0;
  };
  KeySteps steps(console_);
  // F10 inside the open menu opens a menu of the menu's own commands, a third pane; each Esc then
  // closes one level, and the last ends the loop.
  steps.Then(key::kF10);
  steps.Then(key::kF10);
  steps.Then(key::kEsc, [&] {
    EXPECT_EQ(TopLevelPanes(), 3);
    EXPECT_TRUE(Shows("Execute->"));
    EXPECT_TRUE(Shows("Line Cursor Movement..."));
  });
  steps.Then(key::kEsc);
  steps.Then(key::kEsc);
  EXPECT_EQ(window_->MLoopI(1), 2);
  EXPECT_EQ(steps.used(), steps.size());
}

TEST_F(MenuTest, SelectBrowserSelectsWithEnterButNotOnAnEmptyList) {
  struct Case {
    std::vector<const char*> items;
    std::vector<std::uint16_t> keys;
    int result;
    int selected;
    const char* current;
  };
  // result 1 is a selection made with Enter and 2 is leaving with Esc; current is the row under
  // the cursor, null on an empty list.
  for (const Case& c : {Case{{"A.TXT", "B.TXT"}, {key::kDown, key::kEnter}, 1, 1, "B.TXT"},
                        Case{{"A.TXT"}, {key::kEsc}, 2, 0, "A.TXT"},
                        // Enter goes on to the box: the invalid-key notice, abandoned.
                        Case{{}, {key::kEnter, key::kEsc, key::kEsc}, 2, 0, nullptr}}) {
    Ref<List> list = List::EmptyU();
    for (const char* item : c.items) {
      // AppendU takes the list by move and returns the list to keep, so the result must be stored
      // back.
      list = List::AppendU(std::move(list), StringItem::MakeInternedU(item));
    }
    auto cursor = std::make_unique<ListCursor>(list, nullptr, 1);
    auto* browser =
        new SelectBrowser(nullptr, std::move(cursor), "Alternative Files", BoxPane::Style::kWindow);
    // Keys are queued before MRunI reads them; PendingKeys of 0 afterwards shows each case used
    // exactly its own keys.
    for (std::uint16_t k : c.keys) console_.PushKey(k);
    EXPECT_EQ(browser->MRunI(), c.result);
    EXPECT_EQ(browser->selected(), c.selected);
    if (c.selected != 0) {
      // A list opened next is anchored on the chosen row, the second of the list.
      int x = 0, y = 0;
      browser->AbsoluteOriginV(x, y);
      const Bounds anchor = Screen().anchor;
      // Anchor row = the browser's absolute top + list_area's top + 1, which is the second list
      // row where B.TXT sits; the anchor is one row high.
      EXPECT_EQ(anchor.y1, y + browser->list_area().y1 + 1);
      EXPECT_EQ(anchor.y2, anchor.y1);
    }
    HashItem* current = browser->MGetCurrentPHashItem();
    if (c.current == nullptr) {
      EXPECT_EQ(current, nullptr);
    } else {
      ASSERT_NE(current, nullptr);
      EXPECT_EQ(std::string(static_cast<StringItem*>(current)->text()), c.current);
    }
    EXPECT_EQ(console_.PendingKeys(), 0u);
    delete browser;
  }
}

}  // namespace menu_test
