/*
 * Shows a list cursor's items in a box as a menu column. Construction settles the cursor on an
 * item. MHandleJobI first lets the element tool offer the current item's commands, then offers the
 * arrow keys, and passes every job to the box for its frame. Sizing and painting both walk a copy
 * of the cursor from the list's start, so the shown cursor never moves. Sizing adds up item block
 * heights until the interior is full, and painting starts at the item that keeps the current one
 * on the last row. The pane owns both the box and the cursor.
 */
#include "ui/menu_list_pane.h"

#include <algorithm>

#include "core/string_item.h"
#include "platform/key_decoder.h"
#include "ui/box_pane.h"
#include "ui/layout.h"
#include "ui/region.h"
#include "ui/text_block.h"
#include "ui/xy.h"

namespace {

// Laid out with a plain string tool after the last item, both when sizing and when painting.
constexpr char kEndMarker[] = "  *** End of Data ***";

}  // namespace

MenuListPane::MenuListPane(Pane* parent, ListCursor* cursor, HashItem* title, int box_style,
                           int centering)
    : Pane(parent),
      cursor_(cursor),
      box_(new BoxPane(this, title, nullptr, box_style)),
      end_marker_(AdoptRef(StringItem::MakeInternedU(kEndMarker))),
      end_marker_tool_(AdoptRef(new StringTool)),
      centering_(static_cast<std::int16_t>(centering)) {
  // A cursor handed in on an end place is moved onto an item, so the first key job has a current
  // one.
  MSettleOnItemV();
}

// The cursor was taken over and the box created at construction, so both are freed with the pane.
MenuListPane::~MenuListPane() {
  delete box_;
  delete cursor_;
}

Tool* MenuListPane::ElementToolP() const {
  return cursor_->MElementToolPTool();
}

HashItem* MenuListPane::MGetCurrentPHashItem() {
  return cursor_->MCurrentPHashItem();
}

// With no item on either side, the current place stays one without an item.
void MenuListPane::MSettleOnItemV() {
  if (MGetCurrentPHashItem() != nullptr) return;
  cursor_->MStepI(-1);
  if (MGetCurrentPHashItem() == nullptr) cursor_->MStepI(1);
}

// A step the cursor refuses changes nothing; a step onto an end place is undone, and the pane is
// then repainted as after any successful step.
void MenuListPane::StepV(int direction) {
  if (cursor_->MStepI(direction) == 0) return;
  if (MGetCurrentPHashItem() == nullptr) cursor_->MStepI(-direction);
  MShowV();
}

void MenuListPane::MSetRectV(int x1, int y1, int x2, int y2) {
  Pane::MSetRectV(x1, y1, x2, y2);
  // The box covers the whole pane, in the pane's own coordinates.
  box_->MSetRectV(0, 0, width() - 1, height() - 1);
}

// The width is the largest of the box's least interior width, the marker's and the items' widths;
// the height starts with the marker's rows and adds each item's. With a one-row marker and one-row
// items in a 10-row interior, the ninth item brings h to 10, and the next pass takes the full
// interior width and stops. The minimum is not used.
XY* MenuListPane::MBestInRangeSizeUXY(XY* minimum, XY* maximum) {
  MDropNullV(minimum);
  Ref<XY> max_size = AdoptRef(maximum);
  Ref<XY> interior = AdoptRef(BoxPane::InteriorSizeUXY(max_size.get()));
  Ref<XY> least = AdoptRef(box_->MinimumInteriorWidthUXY(interior.get()));
  Ref<XY> marker =
      AdoptRef(BlockSizeUXY(end_marker_tool_.get(), end_marker_.get(), interior.get()));
  int w = std::max(least->x(), marker->x());
  int h = marker->y();
  ListCursor walk(*cursor_);
  // The walk starts from the list's start, whatever place the shown cursor holds.
  walk.MRestartV(1);
  walk.MStepI(1);
  while (HashItem* item = walk.MCurrentPHashItem()) {
    if (h >= interior->y()) {
      w = interior->x();
      break;
    }
    Ref<XY> block = AdoptRef(BlockSizeUXY(walk.MElementToolPTool(), item, interior.get()));
    h += block->y();
    w = std::max(w, block->x());
    if (walk.MStepI(1) == 0) break;
  }
  w = std::min(w, interior->x());
  h = std::min(h, interior->y());
  return XY::MakeU(w + BoxPane::kTotalInset, h + BoxPane::kTotalInset);
}

int MenuListPane::MHandleJobI() {
  int result = 0;
  const Job* j = job();
  // A pressed key and a menu listing go through the same offers: a key is matched against them,
  // and a listing records them.
  if (j->pending() && (j->kind() == JobKind::kKey || j->kind() == JobKind::kMenuListing)) {
    if (HashItem* item = MGetCurrentPHashItem()) {
      // Holds the current item across the tool's command handling.
      Ref<HashItem> keep = ShareRef(item);
      // Any item the tool returns is released at once.
      MDropNullV(ElementToolP()->MItemCommandUHashItem(this, item));
    }
    // MGroupI returns 1 when it opens the group and 0 when the next call closes it, so the arrows
    // are offered once, inside the group.
    while (MGroupI("Line Cursor Movement")) {
      if (MOfferI(key::kDown, "Forward") != 0) StepV(1);
      if (MOfferI(key::kUp, "Backward") != 0) StepV(-1);
    }
  } else if (j->kind() == JobKind::kDisplay) {
    PaintV();
  }
  // The box gets every job, so on display jobs its frame and margin are drawn after the items.
  result |= MPassToI(box_);
  return result;
}

void MenuListPane::PaintV() {
  Ref<List>& region = job()->region();
  const int left = BoxPane::kInset;
  const int top = BoxPane::kInset;
  const int area_width = width() - BoxPane::kTotalInset;
  const int area_height = height() - BoxPane::kTotalInset;
  // A pane too small for its insets draws no items; the box still gets the job.
  if (area_width <= 0 || area_height <= 0) return;
  Ref<XY> area = AdoptRef(XY::MakeU(area_width, area_height));
  // The first shown item is chosen so that the current one fits (items of one
  // row each are the rule in menus).
  ListCursor walk(*cursor_);
  const std::int32_t current = cursor_->index();
  walk.MRestartV(1);
  // With 10 rows and the current item at index 12, first is 3 and the walk steps 4 times from its
  // restart; while current is within the first screenful, it steps once.
  const std::int32_t first = current - area_height + 1;
  walk.MStepI(first > 0 ? first + 1 : 1);
  int row = top;
  for (;;) {
    HashItem* item = walk.MCurrentPHashItem();
    const bool is_current = item != nullptr && walk.index() == current;
    Tool* tool = item != nullptr ? walk.MElementToolPTool() : end_marker_tool_.get();
    HashItem* shown = item != nullptr ? item : end_marker_.get();
    // Each block may use the rows left below it; once none are left, the loop stops.
    Ref<XY> space = AdoptRef(XY::MakeU(area_width, top + area_height - row));
    if (space->y() <= 0) break;
    const int rows = BlockHeightI(tool, shown, space.get());
    if (is_current) {
      MSetColourV(MIsActiveI() ? Colours().active_selection : Colours().inactive_selection);
    } else {
      MSetColourV(Colours().list);
    }
    DrawBlockV(tool, shown, this, left, row, space.get(), region, centering_);
    // A block that reports no rows still takes one, so the walk always moves down.
    row += rows > 0 ? rows : 1;
    // The end place is drawn once, as the marker, and ends the walk; so does a refused step.
    if (item == nullptr || walk.MStepI(1) == 0) break;
  }
  MSetColourV(Colours().default_pair);
  // Blanks in the default colours fill the part of the region inside the interior bounds.
  Ref<List> inside =
      ClipRegion(region, Bounds::Of(left, top, left + area_width - 1, top + area_height - 1));
  MFillCharV(MGetWholeURect(), ' ', inside);
  // The frame and margin are the box's.
}
