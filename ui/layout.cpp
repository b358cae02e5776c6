/*
 * Connects items to text blocks. ComputeLayoutU is installed as the layout look-up's computer: it
 * runs the tool on a TextBox of the asked size and mode and finishes it into a TextBlock. The
 * public functions all ask through LookUpLayoutUHashItem, which can hand back an earlier block.
 * They then read the block's measures or copy its rows into a pane, clipped to a region.
 */
#include "ui/layout.h"

#include "core/tool.h"
#include "ui/pane.h"
#include "ui/region.h"
#include "ui/text_block.h"
#include "ui/text_box.h"
#include "ui/xy.h"

namespace {

NonnullRef<HashItem> ComputeLayoutU(Tool* tool, HashItem* item, HashItem* size, LayoutMode mode,
                                    HashItem* extra) {
  // The size argument is taken to be the XYKey that LayOutUTextBlock passed to the look-up.
  TextBox box(static_cast<XYKey*>(size)->value(), mode);
  LayOutGuardedV(tool, &box, item, extra);
  return box.FinishUTextBlock();
}

}  // namespace

void InstallLayoutComputerV() {
  SetLayoutComputer(ComputeLayoutU);
}

NonnullRef<TextBlock> LayOutUTextBlock(Tool* tool, HashItem* item, const XYKey* size,
                                       LayoutMode mode, HashItem* extra) {
  // A null tool means the default tool.
  if (tool == nullptr) tool = DefaultPTool();
  return StaticRefCast<TextBlock>(
      LookUpLayoutUHashItem(tool, item, const_cast<XYKey*>(size), mode, extra));
}

NonnullRef<TextBlock> LayOutUTextBlock(Tool* tool, HashItem* item, XY size, LayoutMode mode,
                                       HashItem* extra) {
  // Makes a new key on each call; callers that lay out many items at one size can pass a kept key
  // to the other overload.
  return LayOutUTextBlock(tool, item, XYKey::Make(size).get(), mode, extra);
}

XY BlockSizeUXY(Tool* tool, HashItem* item, XY size, HashItem* extra) {
  // Measuring uses the measure mode, while height and end position come from the draw-mode block.
  Ref<TextBlock> block = LayOutUTextBlock(tool, item, size, LayoutMode::kMeasureLayout, extra);
  return XY(block->width(), block->height());
}

int BlockHeightI(Tool* tool, HashItem* item, XY size, HashItem* extra) {
  Ref<TextBlock> block = LayOutUTextBlock(tool, item, size, LayoutMode::kDrawLayout, extra);
  return block->height();
}

XY EndPositionUXY(Tool* tool, HashItem* item, XY size, HashItem* extra) {
  Ref<TextBlock> block = LayOutUTextBlock(tool, item, size, LayoutMode::kDrawLayout, extra);
  return XY(block->end_column(), block->end_row());
}

void PutBlockV(const TextBlock* block, Pane* pane, int x, int y, Ref<List>& region) {
  // Bounds are inclusive. Example: a 10x2 block at (5,3) covers (5,3) to (14,4).
  const Bounds place = Bounds::Of(x, y, x + block->width() - 1, y + block->height() - 1);
  Ref<List> inside = ClipRegion(region, place);
  ForEachRect(inside.get(), [&](const Bounds& piece) {
    for (int row = piece.y1; row <= piece.y2; ++row) {
      // row - y picks the block's row and piece.x1 - x the cell within it, so a piece cut from the
      // middle copies the matching part.
      pane->WriteCellsV(block->Row(row - y) + (piece.x1 - x), piece.Width(), piece.x1, row);
    }
  });
}

void DrawBlockV(Tool* tool, HashItem* item, Pane* pane, int x, int y, XY size, Ref<List>& region,
                int centre, HashItem* extra) {
  Ref<TextBlock> block = LayOutUTextBlock(tool, item, size, LayoutMode::kDrawLayout, extra);
  // Example: width 40 and block 10 gives x += 15. Integer division rounds toward zero, and a block
  // wider than the size moves left.
  if (centre != 0) x += (size.x() - block->width()) / 2;
  PutBlockV(block.get(), pane, x, y, region);
}
