#include "ui/layout.h"

#include <gtest/gtest.h>

#include <memory>

#include "core/list_tool.h"
#include "core/number.h"
#include "core/string_item.h"
#include "ui/text_block.h"
#include "ui_test_support.h"

namespace layout_test {

class LayoutTest : public ScreenTest {
 protected:
  Ref<HashItem> Text(const char* text) { return StringItem::MakeInternedU(text); }
  XY Size(int x, int y) { return XY(x, y); }

  Ref<Tool> tool_ = AdoptRef<Tool>(new StringTool);
};

TEST_F(LayoutTest, BlocksAreLaidOutOncePerKey) {
  Ref<HashItem> text = Text("abcd efgh");
  XY size = Size(4, 5);
  Ref<TextBlock> first = LayOutUTextBlock(tool_.get(), text.get(), size, LayoutMode::kDrawLayout);
  Ref<TextBlock> again = LayOutUTextBlock(tool_.get(), text.get(), size, LayoutMode::kDrawLayout);
  EXPECT_EQ(first.get(), again.get());
  Ref<TextBlock> measured =
      LayOutUTextBlock(tool_.get(), text.get(), size, LayoutMode::kMeasureLayout);
  EXPECT_NE(measured.get(), first.get());
  XY wider = Size(10, 5);
  Ref<TextBlock> other = LayOutUTextBlock(tool_.get(), text.get(), wider, LayoutMode::kDrawLayout);
  EXPECT_NE(other.get(), first.get());
  EXPECT_EQ(other->width(), 10);
  EXPECT_EQ(other->height(), 1);
  EXPECT_EQ(first->RowText(1), "efgh");
}

TEST_F(LayoutTest, SizesHeightsAndEndPositions) {
  Ref<HashItem> text = Text("ab cdefg hi");
  XY size = Size(6, 4);
  XY measured = BlockSizeUXY(tool_.get(), text.get(), size);
  EXPECT_EQ(measured.x(), 5);
  EXPECT_EQ(measured.y(), 3);
  EXPECT_EQ(BlockHeightI(tool_.get(), text.get(), size), 3);
  // The tool marks the end after the first 5 characters, inside cdefg, which
  // moves to the second row: the mark moves with it.
  Ref<HashItem> mark = Number::MakeU(5);
  XY end = EndPositionUXY(tool_.get(), text.get(), size, mark.get());
  EXPECT_EQ(end.x(), 2);
  EXPECT_EQ(end.y(), 1);
}

TEST_F(LayoutTest, ListsAreCentredByTheirTool) {
  Ref<HashItem> list =
      List::ConcatenateU(StringItem::MakeInternedU("ab"), StringItem::MakeInternedU("abcdef"));
  Ref<Tool> tool = ListTool::MakePlainU(nullptr, "\n", 0);
  XY size = Size(10, 3);
  Ref<TextBlock> block = LayOutUTextBlock(tool.get(), list.get(), size, LayoutMode::kMeasureLayout);
  ASSERT_EQ(block->height(), 2);
  EXPECT_EQ(block->RowText(0), "  ab  ");
  EXPECT_EQ(block->RowText(1), "abcdef");
}

TEST_F(LayoutTest, DrawBlockIsClippedToTheRegionAndCanBeCentred) {
  auto pane = std::make_unique<TestPane>(nullptr, ' ');
  pane->MSetRectV(10, 5, 39, 9);
  Ref<HashItem> text = Text("one two");
  XY size = Size(20, 2);
  Ref<List> region = RegionOf(Bounds::Of(0, 0, 29, 4));
  Ref<List> covered = ClipRegion(region, Bounds::Of(0, 0, 1, 0));  // painted by someone in front
  pane->MSetColourV(ColourPair{15, 1});
  DrawBlockV(tool_.get(), text.get(), pane.get(), 0, 0, size, region, 0);
  EXPECT_EQ(Row(5, 10, 22), "  e two               ");
  EXPECT_EQ(console_.AttrAt(29, 5), 0x1F);  // draw mode: the whole width of the size
  EXPECT_EQ(console_.AttrAt(30, 5), 0x70);
  EXPECT_FALSE(RegionContains(region.get(), 19, 0));
  EXPECT_TRUE(RegionContains(region.get(), 20, 0));

  // Centring moves a block by half of what it is narrower than the size; a
  // draw-mode block is as wide as its size, so it stays where it is.
  Ref<List> row2 = RegionOf(Bounds::Of(0, 2, 29, 2));
  XY wide = Size(30, 1);
  DrawBlockV(tool_.get(), text.get(), pane.get(), 0, 2, wide, row2, 1);
  EXPECT_EQ(Row(7, 10, 8), "one two ");
  EXPECT_TRUE(row2->empty());
}

}  // namespace layout_test
