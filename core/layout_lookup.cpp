/*
 * Answers layout requests from one of two memo tables chosen by mode, keyed by tool, size, item
 * and extra key. A miss calls the plugged-in computer once, stores its block and returns the
 * stored entry; without a computer a miss ends in UndefinedVirtual.
 */
#include "core/layout_lookup.h"

#include "core/errors.h"
#include "core/list.h"
#include "core/memo.h"

namespace {

constinit MemoTable measure_layouts;
constinit MemoTable draw_layouts;
LayoutComputeFn layout_computer = nullptr;

}  // namespace

void SetLayoutComputer(LayoutComputeFn compute) {
  layout_computer = compute;
}

NonnullRef<HashItem> LookUpLayoutUHashItem(Tool* tool, HashItem* item, HashItem* size,
                                           LayoutMode mode, HashItem* extra) {
  if (extra == nullptr) extra = List::EmptyP();
  const MemoTable& table = mode == LayoutMode::kDrawLayout ? draw_layouts : measure_layouts;
  MemoHandle handle(table, ShareRef<HashItem>(tool), ShareRef(size), ShareRef(item),
                    ShareRef(extra));
  if (Ref<HashItem> hit = handle.MGetUHashItem()) return AsNonnullRef(std::move(hit));
  if (layout_computer == nullptr) UndefinedVirtual();
  handle.MStoreV(layout_computer(tool, item, size, mode, extra));
  return AsNonnullRef(handle.MGetAndTouchUHashItem());
}
