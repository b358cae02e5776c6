/*
 * Shows a list cursor's items as a vertical stack of laid-out blocks, tracked through the current
 * item's rows top_row_ up to (not including) end_row_ in area_; the other blocks are found by
 * walking copies of the cursor up and down from it and adding their heights. Every movement steps
 * the cursor with StepItemI, which shifts those rows by block heights, and then ScrollIntoViewV
 * clamps the current block into the area and either scrolls or redraws that block alone. Redraws
 * outside a display job run a boxed job through MRunJobI, with cursor_shown_ and pending_scroll_
 * set only for that run and read back in DrawBlockAtI and HandleBrowserJobI. Key and menu jobs
 * offer the movement and search commands, and mouse jobs go to HandleMouseV.
 */
#include "browse/list_browser.h"

#include <algorithm>

#include "core/hash_package.h"
#include "core/heap.h"
#include "core/string_item.h"
#include "core/tool.h"
#include "platform/key_decoder.h"
#include "ui/keys.h"
#include "ui/layout.h"
#include "ui/region.h"
#include "ui/screen.h"
#include "ui/text_block.h"

namespace {

// The text of the block shown on an end place, interned once per browser by the constructor and
// laid out with the plain end_tool_.
constexpr char kEndOfData[] = "  *** End of Data ***";
// The key that OfferCommandsV offers for switching the multicolor stripes.
constexpr std::uint16_t kAltM = 0x3200;

// Shared by every browser and read directly in DrawBlockAtI; only 0 or 1, because SetMulticolorV
// folds any nonzero flag to 1.
int multicolor = 0;

}  // namespace

int MulticolorI() {
  return multicolor;
}

// Folding to 0 or 1 lets the Alt+M handler toggle with !multicolor.
void SetMulticolorV(int flag) {
  multicolor = flag != 0 ? 1 : 0;
}

// --- Construction ---

ListBrowser::ListBrowser(Pane* parent, std::unique_ptr<ListCursor> cursor, int centering)
    : Pane(parent),
      trail_(List::EmptyU()),
      centering_(static_cast<std::int16_t>(centering != 0)),
      header_(EmptyUHashItem()),
      whole_(Bounds::Of(0, 0, -1, -1)),
      whole_size_(XY(0, 0)),
      area_(Bounds::Of(0, 0, -1, -1)),
      area_size_(XY(0, 0)),
      item_key_(XYKey::Make(XY(1, 1))),
      end_marker_(StringItem::MakeInternedU(kEndOfData)),
      end_tool_(AdoptRef(new Tool)) {
  // Installing the cursor settles it on an item and leaves the rows at top 0, end -1 until
  // MSetRectV lays the browser out.
  MSetListCursorV(std::move(cursor));
}

// search_ comes from HeapAllocRounded in SetSearchTextV, so it goes back through the heap's own
// free.
ListBrowser::~ListBrowser() {
  HeapFreeNull(search_);
  cursor_.reset();
}

// --- Operations for the owners ---

void ListBrowser::MSetListCursorV(std::unique_ptr<ListCursor> cursor) {
  cursor_ = std::move(cursor);
  MSettleOnItemV();
  top_row_ = 0;
  end_row_ = -1;
  // Runs after settling, so the new trail starts from an item's place key and not from an end
  // place.
  MSetSearchStringV(nullptr);
}

void ListBrowser::MSettleOnItemV() {
  // Back first: from the place after the last item one step back lands on the last item; only from
  // the place before the first does the forward step matter. In an empty list both steps leave the
  // current item null.
  if (cursor_->MCurrentPHashItem() != nullptr) return;
  cursor_->MStepI(-1);
  if (cursor_->MCurrentPHashItem() != nullptr) return;
  cursor_->MStepI(1);
}

HashItem* ListBrowser::MGetCurrentPHashItem() {
  return cursor_->MCurrentPHashItem();
}

void ListBrowser::MGoToItemV(HashItem* item, int tie_direction) {
  cursor_->MFindKeyPHashItem(item, tie_direction);
  // A key before the first item leaves the cursor before it: the first item is
  // the neighbour then.
  MSettleOnItemV();
  // The search trail restarts at the new place.
  MSetSearchStringV(nullptr);
}

std::int32_t ListBrowser::MStepI(std::int32_t n) {
  return cursor_->MStepI(n);
}

void ListBrowser::SetSearchTextV(const char* text, int length) {
  // Copies before the old buffer is freed, so text may point into search_ itself.
  char* copy = static_cast<char*>(HeapAllocRounded(static_cast<std::size_t>(length) + 1));
  for (int i = 0; i < length; ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    // Only ASCII a to z is folded: "ab1" is stored as "AB1", and bytes above 127 pass unchanged.
    copy[i] = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
  }
  copy[length] = '\0';
  HeapFreeNull(search_);
  search_ = copy;
}

void ListBrowser::MSetSearchStringV(const char* text) {
  // The length is counted by hand up to the terminating zero.
  if (text != nullptr) {
    int length = 0;
    while (text[length] != '\0') ++length;
    SetSearchTextV(text, length);
    return;
  }
  trail_ = List::OneU(cursor_->MPlaceKeyUHashItem());
  // Null never switches searching on; it only empties a string that is already there.
  if (search_ != nullptr) SetSearchTextV("", 0);
}

void ListBrowser::MScrollViewV(std::int32_t n) {
  if (n == 0 || cursor_->MCurrentPHashItem() == nullptr) return;
  // Unhighlights the current block before the cursor leaves it.
  RedrawCurrentV(false);
  if (n > 0) {
    // Walks, without scrolling, to the block that touches the bottom row (the top row going up),
    // so each of the n steps in MoveV then pushes the view by one block.
    while (end_row_ <= area_.y2 && StepItemI(1) != 0) {
    }
  } else {
    while (top_row_ > area_.y1 && StepItemI(-1) != 0) {
    }
  }
  MoveV(n, MoveMode::kLine);
}

void ListBrowser::MHiddenItemsV(std::int32_t& above, std::int32_t& below) {
  above = 0;
  below = 0;
  if (cursor_->MCurrentPHashItem() == nullptr) return;
  ListCursor up(*cursor_);
  int row = top_row_;
  // A block above counts when its top row lies above area_.y1, so a block cut at the top edge is
  // counted too.
  while (up.MStepI(-1) != 0 && up.MCurrentPHashItem() != nullptr) {
    row -= HeightAt(up);
    if (row < area_.y1) ++above;
  }
  ListCursor down(*cursor_);
  row = top_row_;
  do {
    // The current block is included: with area rows 0 to 9, top_row_ 8 and height 3, row becomes
    // 11, past 10, so it counts below.
    row += HeightAt(down);
    if (row > area_.y2 + 1) ++below;
  } while (down.MStepI(1) != 0 && down.MCurrentPHashItem() != nullptr);
}

// --- Blocks ---

Ref<TextBlock> ListBrowser::BlockAt(ListCursor& walker) {
  // The mode follows centering alone; every block, measured or drawn, is laid out at item_key_,
  // the area's size.
  const LayoutMode mode = centering_ != 0 ? LayoutMode::kMeasureLayout : LayoutMode::kDrawLayout;
  HashItem* item = walker.MCurrentPHashItem();
  if (item == nullptr) {
    return LayOutUTextBlock(end_tool_.get(), end_marker_.get(), item_key_.get(), mode);
  }
  Ref<HashItem> key = walker.MPlaceKeyUHashItem();
  // The tool's value for the place key is passed to the layout with the item.
  Ref<HashItem> decoration = walker.tool()->MGetPlaceValueUHashItem(key.get());
  return LayOutUTextBlock(walker.MElementToolPTool(), item, item_key_.get(), mode,
                          decoration.get());
}

int ListBrowser::HeightAt(ListCursor& walker) {
  return BlockAt(walker)->height();
}

int ListBrowser::DrawBlockAtI(ListCursor& walker, int y, bool current, Ref<List>& region) {
  Ref<TextBlock> block = BlockAt(walker);
  const ColourPairs& colours = Colours();
  // cursor_shown_ is false only during RedrawCurrentV(false), which draws the current block in
  // list colours while the cursor moves away.
  const bool highlighted = current && cursor_highlight_ != 0 && cursor_shown_;
  const bool active = MIsActiveI() != 0;
  ColourPair pair = colours.list;
  if (highlighted) {
    pair = active ? colours.active_selection : colours.inactive_selection;
  } else if (multicolor != 0 && (walker.index() & 1) != 0) {
    pair = colours.stripe;
  }
  int x = area_.x1;
  // Centring: in an area 40 wide, a block 10 wide starts 15 columns in.
  if (centering_ != 0) x += (area_.Width() - block->width()) / 2;
  // The terminal cursor goes to the block's end cell only while searching, in an active pane, and
  // when that cell is still in the region being painted.
  const bool visible_cursor =
      highlighted && active && search_ != nullptr &&
      RegionContains(region.get(), x + block->end_column(), y + block->end_row());
  if (cell_painter_ && !highlighted && walker.MCurrentPHashItem() != nullptr) {
    cell_painter_(this, walker.MCurrentPHashItem(), block.get(), x, y, pair, region);
  }
  MSetColourV(pair);
  PutBlockV(block.get(), this, x, y, region);
  if (visible_cursor) {
    MSetCursorV(x + block->end_column(), y + block->end_row(), CursorShape::kUnderline, nullptr);
  }
  return block->height();
}

// --- Layout ---

void ListBrowser::MSetRectV(int x1, int y1, int x2, int y2) {
  Pane::MSetRectV(x1, y1, x2, y2);
  // Layout works in pane-local coordinates, so the whole starts at 0, 0.
  LayOutV(Bounds::Of(0, 0, x2 - x1, y2 - y1));
}

void ListBrowser::LayOutV(const Bounds& whole) {
  whole_ = whole;
  whole_size_ = XY(whole.Width(), whole.Height());
  // The header is laid out by the element tool at the whole size, and the list area begins below
  // its rows.
  const int header_height = BlockHeightI(cursor_->MElementToolPTool(), header_.get(), whole_size_);
  const Bounds area = Bounds::Of(whole.x1, whole.y1 + header_height, whole.x2, whole.y2);
  area_ = area;
  area_size_ = XY(area.Width(), area.Height());
  // Keeps at least 1 by 1, so a collapsed area still gives the layouts a size.
  item_key_ = XYKey::Make(XY(std::max(1, area.Width()), std::max(1, area.Height())));

  // Where the current block stands when the list is shown from its first item.
  Ref<HashItem> current = cursor_->MPlaceKeyUHashItem();
  ListCursor walker(*cursor_);
  walker.MRestartV(1);
  int row = area.y1;
  while (row <= area.y2 + 1 && walker.MStepI(1) != 0) {
    Ref<HashItem> key = walker.MPlaceKeyUHashItem();
    // Stops at the first key not before the current one, or at the end place.
    if (MCompareI(key.get(), current.get()) >= 0 || walker.MCurrentPHashItem() == nullptr) break;
    row += HeightAt(walker);
  }
  top_row_ = row;
  current_height_ = HeightAt(*cursor_);
  end_row_ = top_row_ + current_height_;
  // Otherwise the current item sits at the bottom, its top kept in the area.
  if (end_row_ > area.y2 + 1) {
    // Example: area rows 1 to 10 with one-row items and current as the 20th item: the walk stops
    // with row 12, end_row_ is 13, and top_row_ becomes max(12 - 2, 1) = 10, the bottom row.
    top_row_ = std::max(top_row_ - (end_row_ - (area.y2 + 1)), static_cast<int>(area.y1));
    end_row_ = top_row_ + current_height_;
  }
  // The trail restarts at the current place after each layout.
  MSetSearchStringV(nullptr);
}

XY ListBrowser::MBestInRangeSizeUXY(XY minimum, XY maximum) {
  XY limit = XY(std::max(1, maximum.x()), std::max(1, maximum.y()));
  Ref<TextBlock> marker =
      LayOutUTextBlock(end_tool_.get(), end_marker_.get(), limit, LayoutMode::kMeasureLayout);
  int width = std::max(minimum.x(), marker->width());
  // The end marker's height counts only when the cursor is on an end place, as in an empty list.
  int height = cursor_->MCurrentPHashItem() == nullptr ? marker->height() : 0;
  Tool* elements = cursor_->MElementToolPTool();
  ListCursor walker(*cursor_);
  walker.MRestartV(1);
  bool more = false;
  while (walker.MStepI(1) != 0 && walker.MCurrentPHashItem() != nullptr) {
    // Measuring stops once the maximum height is reached, so a long list is not laid out to its
    // end.
    if (height >= maximum.y()) {
      more = true;
      break;
    }
    Ref<HashItem> key = walker.MPlaceKeyUHashItem();
    Ref<HashItem> decoration = walker.tool()->MGetPlaceValueUHashItem(key.get());
    Ref<TextBlock> block = LayOutUTextBlock(elements, walker.MCurrentPHashItem(), limit,
                                            LayoutMode::kMeasureLayout, decoration.get());
    // An item takes a row on the screen even when its measure is blank (a line of bytes
    // the junk filter drops): otherwise a file of such lines is measured to its end.
    height += std::max(1, static_cast<int>(block->height()));
    width = std::max(width, static_cast<int>(block->width()));
  }
  // The items left unmeasured could be wider, so the widest allowed width is taken.
  if (more) width = maximum.x();
  Ref<TextBlock> header =
      LayOutUTextBlock(elements, header_.get(), limit, LayoutMode::kMeasureLayout);
  height += header->height();
  width = std::max(width, static_cast<int>(header->width()));
  // Example: maximum height 10, one-row items and a one-row header: ten items are measured, the
  // eleventh sets more, and 11 is clipped to 10.
  return XY(std::min(width, static_cast<int>(maximum.x())),
            std::min(height, static_cast<int>(maximum.y())));
}

// --- Painting ---

void ListBrowser::PaintV(Ref<List>& region) {
  const Bounds area = area_;
  Ref<List> inside = ClipRegion(region, area);
  if (!area.Empty()) {
    // From the current block downward; the place after the last item shows the
    // end marker.
    ListCursor down(*cursor_);
    int row = top_row_;
    bool current = true;
    while (row <= area.y2 && !inside->empty()) {
      // The first block drawn is the current one and the only one that can be highlighted.
      row += DrawBlockAtI(down, row, current, inside);
      current = false;
      // Stops after drawing an end place or when no step is left.
      if (down.MCurrentPHashItem() == nullptr || down.MStepI(1) == 0) break;
    }
    // Then upward from the block above it.
    ListCursor up(*cursor_);
    row = top_row_;
    while (row > area.y1 && !inside->empty()) {
      // The walk stops before anything is drawn when no step back remains.
      if (up.MStepI(-1) == 0) break;
      row -= HeightAt(up);
      DrawBlockAtI(up, row, false, inside);
      if (up.MCurrentPHashItem() == nullptr) break;
    }
  }
  // Whatever of the area was left unpainted joins the rest of the region for the header and the
  // space fill.
  region = JoinRegions(inside, region);
  MSetColourV(Colours().default_pair);
  if (!region->empty()) {
    DrawBlockV(cursor_->MElementToolPTool(), header_.get(), this, whole_.x1, whole_.y1, whole_size_,
               region, centering_);
    MFillCharV(whole_, ' ', region);
  }
}

void ListBrowser::RedrawCurrentV(bool with_cursor) {
  // end_row_ is exclusive, so the block's last row is end_row_ - 1; its part outside the area is
  // cut off.
  const Bounds block = Bounds::Of(area_.x1, top_row_, area_.x2, end_row_ - 1);
  Ref<List> region = RegionOf(block.Intersection(area_));
  if (region->empty() || !visible()) return;
  // Holds only for the job run below and is then restored to true.
  cursor_shown_ = with_cursor;
  Ref<Job> job = Job::MakeBoxedU(std::move(region));
  MRunJobI(job);
  cursor_shown_ = true;
}

void ListBrowser::ScrollAndRepaintV(int dy) {
  Ref<List> region = RegionOf(area_);
  if (region->empty() || !visible()) return;
  // Read by the display branch of HandleBrowserJobI, which scrolls before painting; it is reset
  // once the job has run.
  pending_scroll_ = dy;
  Ref<Job> job = Job::MakeBoxedU(std::move(region));
  MRunJobI(job);
  pending_scroll_ = 0;
}

void ListBrowser::MRefreshV() {
  RedrawCurrentV(true);
}

// --- Movement ---

int ListBrowser::StepItemI(int direction) {
  // Never rests on an end place: a step onto one is undone and reported as 0, leaving the rows
  // unchanged.
  if (cursor_->MStepI(direction) == 0) return 0;
  if (cursor_->MCurrentPHashItem() == nullptr) {
    cursor_->MStepI(-direction);
    return 0;
  }
  current_height_ = HeightAt(*cursor_);
  if (direction > 0) {
    // Forward, the new block starts where the old one ended: top 5, end 7 and a next block of
    // height 3 give top 7, end 10.
    top_row_ = end_row_;
    end_row_ = top_row_ + current_height_;
  } else {
    end_row_ = top_row_;
    top_row_ = end_row_ - current_height_;
  }
  return 1;
}

void ListBrowser::ScrollIntoViewV(int direction) {
  last_direction_ = direction < 0 ? -1 : 1;
  const Bounds area = area_;
  int dy = 0;
  // dy goes negative when the block runs past the bottom: with area rows 0 to 9 and end 13, dy is
  // -3 and end becomes 10.
  if (end_row_ > area.y2 + 1) {
    dy -= end_row_ - (area.y2 + 1);
    end_row_ = area.y2 + 1;
    top_row_ = end_row_ - current_height_;
  }
  // For a block taller than the area this runs after the bottom fix and shows its top: rows 0 to 9
  // and height 15 at top 2 give dy -7, then top -5 lifted to 0, so dy is -2.
  if (top_row_ < area.y1) {
    dy += area.y1 - top_row_;
    top_row_ = area.y1;
    end_row_ = top_row_ + current_height_;
  }
  if (dy != 0) {
    ScrollAndRepaintV(dy);
  } else {
    RedrawCurrentV(true);
  }
}

void ListBrowser::MoveV(std::int32_t n, MoveMode mode) {
  RedrawCurrentV(false);
  const int direction = n < 0 ? -1 : 1;
  const int screen = area_size_.y();
  bool stopped = false;
  // With n 0 nothing steps, but the block is still brought into view.
  for (std::int32_t i = 0; i < (n < 0 ? -n : n) && !stopped; ++i) {
    if (mode == MoveMode::kLine) {
      stopped = StepItemI(direction) == 0;
      continue;
    }
    int sum = 0;
    for (int steps = 0;; ++steps) {
      if (StepItemI(direction) == 0) {
        stopped = true;
        break;
      }
      sum += current_height_;
      // Example: screen height 10 and one-row items: the eleventh step makes the sum 11, so one
      // step back leaves a page of 10 items.
      if (mode == MoveMode::kScreen && sum > screen) {
        // The last item that still fits; a block taller than the screen is
        // still reached, so paging never sticks in front of it.
        if (steps > 0) StepItemI(-direction);
        break;
      }
      if (mode == MoveMode::kEnd && sum > 2 * screen) {
        // Far away: jump to the end place and step back onto the last item. Its
        // rows lie beyond the area, so scrolling repaints the whole area.
        cursor_->MRestartV(-direction);
        cursor_->MStepI(-direction);
        current_height_ = HeightAt(*cursor_);
        if (direction > 0) {
          // Placed a screen beyond the area, so the scroll in ScrollIntoViewV moves the whole
          // area.
          top_row_ = area_.y2 + 1 + screen;
          end_row_ = top_row_ + current_height_;
        } else {
          end_row_ = area_.y1 - screen;
          top_row_ = end_row_ - current_height_;
        }
        stopped = true;
        break;
      }
    }
  }
  ScrollIntoViewV(n);
}

void ListBrowser::MoveByKeyV(std::uint16_t key, int direction, MoveMode mode) {
  std::int32_t n = direction;
  // Home and End are not folded: one jump reaches the end anyway.
  if (mode != MoveMode::kEnd) {
    // Each queued repeat of the same key is taken and adds one more step in the same direction.
    while (LookKeyI() == key) {
      TakeKeyI();
      n += direction;
    }
  }
  MoveV(n, mode);
}

void ListBrowser::GoToPlaceV(HashItem* target) {
  RedrawCurrentV(false);
  const int screen = area_size_.y();
  Ref<HashItem> current = cursor_->MPlaceKeyUHashItem();
  int order = MCompareI(target, current.get());
  const int direction = order < 0 ? -1 : 1;
  int sum = 0;
  // Steps toward the target by comparing place keys, giving up after more than two screens of
  // rows.
  while (order != 0) {
    if (StepItemI(direction) == 0) break;
    sum += current_height_;
    current = cursor_->MPlaceKeyUHashItem();
    order = MCompareI(target, current.get());
    if (sum > 2 * screen) break;
  }
  // The target key itself: it may carry where the match ends inside the item.
  cursor_->MSetPlaceV(target);
  current_height_ = HeightAt(*cursor_);
  if (order == 0) {
    // Only end_row_ is redone, because the height can change once the place carries the target
    // key.
    end_row_ = top_row_ + current_height_;
  } else {
    // Not reached by stepping: the block lands at the edge of the area.
    if (direction > 0) {
      // Placed a screen beyond the area, so scrolling repaints the whole area.
      top_row_ = area_.y2 + 1 + screen;
      end_row_ = top_row_ + current_height_;
    } else {
      end_row_ = area_.y1 - screen;
      top_row_ = end_row_ - current_height_;
    }
  }
  ScrollIntoViewV(direction);
}

int ListBrowser::MoveToRowI(int row) {
  // From an end place nothing moves and no row is hit.
  if (cursor_->MCurrentPHashItem() == nullptr) return 0;
  RedrawCurrentV(false);
  const int direction = row < top_row_ ? -1 : 1;
  // Each step moves the block on by its height, so the loop passes the row.
  while ((direction < 0 && row < top_row_) || (direction > 0 && row >= end_row_)) {
    if (StepItemI(direction) == 0) break;
  }
  // Example: top 5, end 6, one-row items and row 8: three steps give top 8, end 9, so hit is 1. A
  // list that ends above the row leaves the cursor on its last item and returns 0.
  const int hit = row >= top_row_ && row < end_row_ ? 1 : 0;
  ScrollIntoViewV(direction);
  return hit;
}

// --- The mouse ---

namespace {
// Lines one notch of the wheel moves.
constexpr int kWheelLines = 3;
}  // namespace

void ListBrowser::HandleMouseV() {
  const MouseEvent mouse = MouseReport();
  int ox, oy;
  AbsoluteOriginV(ox, oy);
  // The report is converted to pane-local coordinates, the same ones area_ uses.
  const int x = mouse.x - ox;
  const int y = mouse.y - oy;
  const Bounds area = area_;
  // Reports outside the list area, the header included, leave the job as it was.
  if (x < area.x1 || x > area.x2 || y < area.y1 || y > area.y2) return;
  // Every report inside the area consumes the job, a release included.
  Ref<Job> taken = Job::WithStateU(ShareRef(job()), Job::kConsumed);
  switch (mouse.action) {
    case MouseAction::kWheelUp:
      // Without a highlighted cursor the wheel scrolls the view; with one it moves the cursor
      // three items.
      if (cursor_highlight_ == 0) {
        MScrollViewV(-kWheelLines);
      } else {
        MoveV(-kWheelLines, MoveMode::kLine);
      }
      break;
    case MouseAction::kWheelDown:
      if (cursor_highlight_ == 0) {
        MScrollViewV(kWheelLines);
      } else {
        MoveV(kWheelLines, MoveMode::kLine);
      }
      break;
    case MouseAction::kPress:
    case MouseAction::kDrag:
      // Only button 0 moves the cursor, and Enter can follow only a press, never a drag.
      if (mouse.button != 0) break;
      if (MoveToRowI(y) != 0 && mouse.action == MouseAction::kPress &&
          (click_enter_ == ClickEnter::kClickEnters ||
           (click_enter_ == ClickEnter::kDoubleClickEnters && mouse.clicks == 2))) {
        // Handled next as if Enter had been pressed on the line.
        taken = Job::WithFollowUpU(std::move(taken), Job::MakeKeyU(key::kEnter));
      }
      break;
    case MouseAction::kRelease:
      break;
  }
  MSetJobV(taken.get());
}

// --- Jobs ---

void ListBrowser::OfferCommandsV() {
  if (HashItem* item = cursor_->MCurrentPHashItem()) {
    Ref<HashItem> held = ShareRef(item);
    Ref<HashItem> replacement = cursor_->MElementToolPTool()->MItemCommandUHashItem(this, item);
    if (replacement) {
      // The replacement goes in at the current place; flag 1 is passed on to the cursor's
      // MReplaceI.
      cursor_->MReplaceI(held.get(), std::move(replacement), 1);
      // The collection decides what its place now holds (the text viewer's lines take
      // a new element tool this way), so the current item is fetched again.
      Ref<HashItem> place = cursor_->MPlaceKeyUHashItem();
      cursor_->MSetPlaceV(place.get());
      // The new item or element tool can change every block's size, so the browser is laid out
      // again and shown.
      LayOutV(whole_);
      MShowV();
    }
  }
  {
    // The braces bound the group object's lifetime to these six offers.
    OfferGroup group(*this, "Line Cursor Movement");
    if (MOfferI(key::kDown, "Forward")) MoveByKeyV(key::kDown, 1, MoveMode::kLine);
    if (MOfferI(key::kUp, "Backward")) MoveByKeyV(key::kUp, -1, MoveMode::kLine);
    if (MOfferI(key::kPgDn, "Forward screen")) MoveByKeyV(key::kPgDn, 1, MoveMode::kScreen);
    if (MOfferI(key::kPgUp, "Backward screen")) MoveByKeyV(key::kPgUp, -1, MoveMode::kScreen);
    // Home moves backward and End forward in kEnd mode, reaching the first or the last item.
    if (MOfferI(key::kHome, "To Top")) MoveByKeyV(key::kHome, -1, MoveMode::kEnd);
    if (MOfferI(key::kEnd, "To Bottom")) MoveByKeyV(key::kEnd, 1, MoveMode::kEnd);
  }
  // Search keys are offered only while searching is on.
  if (search_ != nullptr) OfferSearchCommandsV();
  if (MOfferI(kAltM, "toggle Multicolor lists")) {
    SetMulticolorV(!multicolor);
    MRepaintScreenV();
  }
}

int ListBrowser::MHandleJobI() {
  HandleBrowserJobI();
  // After the browser's own painting, display jobs get background painting.
  if (job()->kind() == JobKind::kDisplay) MPaintBackgroundV();
  return 0;
}

int ListBrowser::HandleBrowserJobI() {
  Job* current = job();
  if (IsMouseJob(current)) {
    HandleMouseV();
  } else if (current->kind() == JobKind::kKey || current->kind() == JobKind::kMenuListing) {
    // What a command opens for the current item pops up next to its rows.
    const Bounds rows = Bounds::Of(area_.x1, top_row_, area_.x2, end_row_ - 1).Intersection(area_);
    // A current block scrolled wholly out of the area sets no anchor.
    if (!rows.Empty()) {
      MSetAnchorV(rows);
    }
    OfferCommandsV();
  } else if (current->kind() == JobKind::kDisplay) {
    Ref<List>& region = job()->region();
    // Nonzero only inside the job that ScrollAndRepaintV runs.
    if (pending_scroll_ != 0) {
      MScrollV(area_, 0, pending_scroll_, region);
      // The current block may have moved with the rest: it gets its colours again.
      const Bounds block =
          Bounds::Of(area_.x1, top_row_, area_.x2, end_row_ - 1).Intersection(area_);
      if (!block.Empty()) {
        // Its cells leave the region wherever they lie and come back as one piece.
        Ref<List> dropped = ClipRegion(region, block);
        AppendToRegion(region, block);
      }
    }
    PaintV(region);
  }
  return 0;
}
