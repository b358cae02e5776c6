#pragma once

#include "core/item.h"
#include "core/tool.h"

// Memoised layouts: laying an item out with a tool at a size is kept in one memo
// table per layout mode, keyed by (tool, size, item, extra key), so a list that is
// drawn again copies its blocks instead of laying every element out again.
enum class LayoutMode { kMeasureLayout = 0, kDrawLayout = 1 };

// Computes a layout on a miss (the text layout plugs it in): a new block.
using LayoutComputeFn = NonnullRef<HashItem> (*)(Tool* tool, HashItem* item, HashItem* size,
                                                 LayoutMode mode, HashItem* extra);
void SetLayoutComputer(LayoutComputeFn compute);

// The layout of the item. Every argument is looked at only; a null extra key is
// the empty list. The entry is touched, hit or miss.
NonnullRef<HashItem> LookUpLayoutUHashItem(Tool* tool, HashItem* item, HashItem* size,
                                           LayoutMode mode, HashItem* extra = nullptr);
