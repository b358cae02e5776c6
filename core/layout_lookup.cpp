#include "core/layout_lookup.h"

#include "core/errors.h"
#include "core/list.h"
#include "core/memo.h"

namespace {

constinit MemoTable measure_layouts;
constinit MemoTable draw_layouts;
LayoutComputeFn layout_computer = nullptr;

HashItem* Counted(HashItem* item) {
  item->MAddRefV();
  return item;
}

}  // namespace

void SetLayoutComputer(LayoutComputeFn compute) {
  layout_computer = compute;
}

HashItem* LookUpLayoutUHashItem(Tool* tool, HashItem* item, HashItem* size, LayoutMode mode,
                                HashItem* extra) {
  if (extra == nullptr) extra = List::EmptyP();
  const MemoTable& table = mode == LayoutMode::kDrawLayout ? draw_layouts : measure_layouts;
  MemoHandle handle(table, Counted(tool), Counted(size), Counted(item), Counted(extra));
  if (HashItem* hit = handle.MGetUHashItem()) return hit;
  if (layout_computer == nullptr) UndefinedVirtual();
  handle.MStoreV(layout_computer(tool, item, size, mode, extra));
  return handle.MGetAndTouchUHashItem();
}
