/*
 * Tests for a list browser drawn inside a titled frame. Each test builds a ListCursor over
 * interned string items, fits and shows the browser on the test screen, then reads characters and
 * attributes back at positions relative to its bounds. Keys go in as jobs through MRunJobI, and a
 * job that is no longer pending counts as taken.
 */
#include "browse/boxed_list_browser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../ui/ui_test_support.h"
#include "core/list.h"
#include "core/list_cursor.h"
#include "core/lru_heap.h"
#include "core/string_item.h"
#include "platform/key_decoder.h"
#include "ui/box_pane.h"
#include "ui/keys.h"

namespace boxed_list_browser_test {

constexpr std::uint8_t kCursor = 0x1F;  // white on blue
constexpr std::uint8_t kList = 0x30;    // black on cyan

// Appends one interned string item per text, in order; an empty vector gives the empty list.
Ref<List> ListOfU(const std::vector<std::string>& texts) {
  Ref<List> list = List::EmptyU();
  for (const std::string& text : texts) {
    list = List::AppendU(std::move(list), StringItem::MakeInternedU(text.c_str()));
  }
  return list;
}

class BoxedListBrowserTest : public ScreenTest {
 protected:
  // Frees the browser, then drops any leftover pending key and discards the program heap's cache,
  // so no test sees another's state.
  void TearDown() override {
    delete browser_;
    browser_ = nullptr;
    ClearPendingKeyV();
    LRUHeap::Program().MDiscardAllV();
    ScreenTest::TearDown();
  }

  void Open(const std::vector<std::string>& texts) {
    browser_ = new BoxedListBrowser(
        nullptr, std::make_unique<ListCursor>(ListOfU(texts), AdoptRef<Tool>(new StringTool), 1),
        "Fruit", BoxPane::Style::kWindow, 0);
    // Fitting comes before showing so the frame is drawn at the size fitted to the items.
    browser_->MFitV();
    browser_->MShowV();
  }

  // Reports through taken whether the browser consumed the key, and returns the run result for the
  // caller to check.
  int Press(std::uint16_t key, bool* taken) {
    Ref<Job> job = Job::MakeKeyU(key);
    const int result = browser_->MRunJobI(job);
    *taken = !job->pending();
    return result;
  }

  BoxedListBrowser* browser_ = nullptr;
};

TEST_F(BoxedListBrowserTest, TheListSitsInsideTheFrameBelowTheTitle) {
  Open({"APPLE", "BANANA", "CHERRY"});
  const Bounds& b = browser_->bounds();
  // Three items and the margins; wide enough for the title and the hints.
  EXPECT_EQ(b.Height(), 3 + BoxPane::kTotalInset);
  XY hints = browser_->box()->MinimumInteriorWidthUXY(browser_->size());
  // The interior is at least 21 columns, or wider when the title and hints need it.
  EXPECT_EQ(b.Width(), std::max(21, static_cast<int>(hints.x())) + BoxPane::kTotalInset);
  EXPECT_NE(Row(b.y1, b.x1, b.Width()).find("Fruit"), std::string::npos);
  EXPECT_EQ(console_.CharAt(b.x1, b.y1), 0xDA);
  EXPECT_EQ(console_.CharAt(b.x2, b.y2), 0xD9);
  EXPECT_EQ(Row(b.y1 + 2, b.x1 + 2, 6), "APPLE ");
  EXPECT_EQ(Row(b.y1 + 4, b.x1 + 2, 6), "CHERRY");
  EXPECT_EQ(console_.AttrAt(b.x1 + 2, b.y1 + 2), kCursor);
  EXPECT_EQ(console_.AttrAt(b.x1 + 2, b.y1 + 3), kList);
  // The margin is not the list's.
  EXPECT_NE(console_.AttrAt(b.x1 + 1, b.y1 + 2), kCursor);
}

TEST_F(BoxedListBrowserTest, BrowserCommandsComeFirstThenTheBox) {
  Open({"APPLE", "BANANA", "CHERRY"});
  const Bounds& b = browser_->bounds();
  bool taken = false;
  EXPECT_EQ(Press(key::kDown, &taken), 0);
  EXPECT_TRUE(taken);
  EXPECT_EQ(browser_->list_cursor()->index(), 1);
  EXPECT_EQ(console_.AttrAt(b.x1 + 2, b.y1 + 3), kCursor);
  EXPECT_EQ(console_.AttrAt(b.x1 + 2, b.y1 + 2), kList);
  // Esc gives a different result from Down: 2 rather than 0.
  EXPECT_EQ(Press(key::kEsc, &taken), 2);
  EXPECT_TRUE(taken);
}

TEST_F(BoxedListBrowserTest, ALongListFillsTheScreenAndPagesWithinTheFrame) {
  std::vector<std::string> texts;
  for (int i = 0; i < 100; ++i) texts.push_back("ITEM" + std::to_string(100 + i));
  Open(texts);
  const Bounds& b = browser_->bounds();
  // A hundred items cannot fit, so the height stops at the 25 screen rows.
  EXPECT_EQ(b.Height(), 25);
  const int rows = b.Height() - BoxPane::kTotalInset;
  bool taken = false;
  Press(key::kPgDn, &taken);
  EXPECT_EQ(browser_->list_cursor()->index(), rows);
  EXPECT_EQ(browser_->current_end_row(), b.Height() - BoxPane::kInset);
  // Item i is named ITEM followed by 100 + i, so the item at index rows reads ITEM1 followed by
  // rows while rows stays under 100.
  EXPECT_EQ(Row(b.y2 - 2, b.x1 + 2, 7), "ITEM1" + std::to_string(rows));
  // The frame is still there after the scroll.
  EXPECT_EQ(console_.CharAt(b.x1, b.y2 - 2), 0xB3);
  EXPECT_EQ(console_.CharAt(b.x2, b.y2), 0xD9);
}

}  // namespace boxed_list_browser_test
