#pragma once

#include "core/item.h"
#include "core/layout_lookup.h"
#include "core/list.h"
#include "core/ref.h"
#include "ui/text_block.h"
#include "ui/xy.h"

class Pane;
class Tool;

// Laying items out into text blocks through their tools, memoised by the layout
// look-up: an item is laid out once per (tool, size, item, extra key) and mode,
// and drawing a list copies cached blocks. The arguments are borrowed; a null
// extra key is the empty List, a null tool the default tool.

// Makes the text boxes the look-up's way of computing a layout. The pane package
// does this when it is built.
void InstallLayoutComputerV();

// The block: a text box of the size and mode, written by the tool's
// MLayOutItemV (the extra key is its decoration), finished. A caller that lays
// out many items at one size keeps the size's key.
NonnullRef<TextBlock> LayOutUTextBlock(Tool* tool, HashItem* item, XY size, LayoutMode mode,
                                       HashItem* extra = nullptr);
NonnullRef<TextBlock> LayOutUTextBlock(Tool* tool, HashItem* item, const XYKey* size,
                                       LayoutMode mode, HashItem* extra = nullptr);
// The measure-mode block's (width, height).
XY BlockSizeUXY(Tool* tool, HashItem* item, XY size, HashItem* extra = nullptr);
// The draw-mode block's height.
int BlockHeightI(Tool* tool, HashItem* item, XY size, HashItem* extra = nullptr);
// The draw-mode block's end position as (column, row).
XY EndPositionUXY(Tool* tool, HashItem* item, XY size, HashItem* extra = nullptr);

// Draws the draw-mode block into the pane with its top-left cell at (x, y), or
// centred within the size's width, in the current colour and only inside the
// region, which loses the cells written.
void DrawBlockV(Tool* tool, HashItem* item, Pane* pane, int x, int y, XY size, Ref<List>& region,
                int centre, HashItem* extra = nullptr);

// Copies a block to the pane at (x, y), clipped to the region.
void PutBlockV(const TextBlock* block, Pane* pane, int x, int y, Ref<List>& region);
