#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "core/item.h"
#include "core/list.h"
#include "core/list_cursor.h"
#include "core/ref.h"
#include "ui/pane.h"
#include "ui/rect.h"
#include "ui/screen.h"
#include "ui/xy.h"

class TextBlock;

// The multicolor setting: every second item of every list in black on green.
// Shared by all browsers, off at start.
int MulticolorI();
void SetMulticolorV(int flag);

// Shows "Did not find string ..." when a search fails. Null restores the
// default, a Continue message.
using SearchNoticeFn = void (*)(const char* message);
void SetSearchNoticeV(SearchNoticeFn notice);

// The scrolling list view: the items of a list cursor's whole, each laid out by
// the list's element tool into a block, stacked in list order inside the pane,
// with a highlighted line cursor on the current item, paging, and an optional
// incremental, case-folded search.
class ListBrowser : public Pane {
 public:
  ListBrowser(Pane* parent, std::unique_ptr<ListCursor> cursor, int centering);
  ~ListBrowser() override;

  void MRefreshV() override;
  void MSetRectV(int x1, int y1, int x2, int y2) override;
  XY MBestInRangeSizeUXY(XY minimum, XY maximum) override;
  int MHandleJobI() override;

  // --- Operations the owners call ---
  // Replaces the cursor, settles it on an item and restarts the search; the caller
  // lays the browser out again.
  void MSetListCursorV(std::unique_ptr<ListCursor> cursor);
  // Off an end place: one step back, else one step forward.
  void MSettleOnItemV();
  // The item at the current place (borrowed), or null on an end place.
  HashItem* MGetCurrentPHashItem();
  // Moves to the item's place by the element tool's key; when it is not in the
  // list, the tie direction picks the neighbour. No redraw.
  void MGoToItemV(HashItem* item, int tie_direction);
  // Steps the cursor by n places; the places moved. No redraw.
  std::int32_t MStepI(std::int32_t n);
  // Scrolls the view by n rows of one-row items: the cursor goes to the last (first)
  // item shown, then n items on. A list without a visible cursor scrolls so by the
  // wheel too.
  void MScrollViewV(std::int32_t n);
  // Paints cells of an item's block in colours of their own before the block is put
  // in the list's colour: it writes them into the region (which then loses them) at the
  // block's top-left (x, y). Not called for the highlighted current item.
  using CellPainter =
      std::function<void(ListBrowser* browser, HashItem* item, const TextBlock* block, int x, int y,
                         ColourPair colour, Ref<List>& region)>;
  void SetCellPainterV(CellPainter painter) { cell_painter_ = std::move(painter); }
  // The items not wholly shown above and below the list area.
  void MHiddenItemsV(std::int32_t& above, std::int32_t& below);
  // A text switches searching on with a copy of it (upper case); null restarts
  // the trail at the current place and empties the string if searching is on.
  void MSetSearchStringV(const char* text);

  // --- State ---
  ListCursor* list_cursor() const { return cursor_.get(); }
  int cursor_highlight() const { return cursor_highlight_; }
  // Which click on an item is followed by Enter: kDoubleClickEnters (lists
  // whose Enter opens the line), kClickEnters (popup lists, where a click
  // chooses) or kClickMoves (lists without Enter, such as the text viewer).
  enum class ClickEnter : std::int16_t {
    kClickMoves = 0,
    kDoubleClickEnters = 1,
    kClickEnters = 2
  };
  ClickEnter click_enter() const { return click_enter_; }
  void SetClickEnterV(ClickEnter mode) { click_enter_ = mode; }
  void SetCursorHighlightV(int flag) { cursor_highlight_ = static_cast<std::int16_t>(flag != 0); }
  // +1 or -1: the sign of the last cursor movement.
  int last_direction() const { return last_direction_; }
  // Null while searching is off.
  const char* search_string() const { return search_; }
  // Place keys where the prefixes of the search string matched, the latest first.
  List* search_trail() const { return trail_.get(); }
  int centering() const { return centering_; }
  Bounds list_area() const { return area_; }
  int current_top_row() const { return top_row_; }
  int current_height() const { return current_height_; }
  int current_end_row() const { return end_row_; }

 protected:
  // Lays the browser out in the given local rectangle.
  void LayOutV(const Bounds& whole);
  // The browser's own command handling and painting, leaving the rest of a
  // display job's region to the caller.
  int HandleBrowserJobI();

 private:
  enum class MoveMode { kLine, kScreen, kEnd };

  // --- Blocks ---
  // The block at the walker's place: the item's layout by the element tool, or
  // the end marker on an end place; measured when centred, else drawn.
  Ref<TextBlock> BlockAt(ListCursor& walker);
  int HeightAt(ListCursor& walker);
  // Draws the walker's block with its top row at y, into the region; its height.
  int DrawBlockAtI(ListCursor& walker, int y, bool current, Ref<List>& region);
  // The layout size of items: the list area's, at least one cell.

  // --- Movement ---
  int StepItemI(int direction);
  void ScrollIntoViewV(int direction);
  void MoveV(std::int32_t n, MoveMode mode);
  // Moves, folding typed-ahead repeats of the same key.
  void MoveByKeyV(std::uint16_t key, int direction, MoveMode mode);
  void GoToPlaceV(HashItem* target);
  // Moves to the item drawn on the row of the list area; 1 when one is there.
  int MoveToRowI(int row);

  // --- The mouse ---
  // Takes a mouse report over the list area: the wheel moves, a left click goes
  // to the line (and Enter follows a double click).
  void HandleMouseV();

  // --- Redrawing outside display jobs ---
  void RedrawCurrentV(bool with_cursor);
  // Scrolls the list area by dy rows, then paints the uncovered strip and the
  // current block.
  void ScrollAndRepaintV(int dy);
  void PaintV(Ref<List>& region);

  // --- Commands ---
  void OfferCommandsV();
  void OfferSearchCommandsV();

  // --- Search ---
  // One search step from the trail's top; 1 when the string was found.
  int SearchStepI(const char* text, int direction);
  void AddSearchCharacterV(int ch);
  void FindAgainV(int direction);
  void RemoveSearchCharacterV();
  void PushTrailV(Ref<HashItem> key);
  HashItem* TrailTopP() const { return trail_->ElementAtP(0); }
  void SetSearchTextV(const char* text, int length);

  std::int16_t cursor_highlight_ = 1;
  ClickEnter click_enter_ = ClickEnter::kDoubleClickEnters;
  std::int16_t last_direction_ = 1;
  char* search_ = nullptr;
  Ref<HashItem> spare_;
  Ref<List> trail_;
  std::int16_t centering_;
  Ref<HashItem> header_;
  Bounds whole_;
  XY whole_size_;
  Bounds area_;
  XY area_size_;
  // Every element is laid out at this size: the layout cache key, kept.
  Ref<XYKey> item_key_;
  std::unique_ptr<ListCursor> cursor_;
  int top_row_ = 0;
  int current_height_ = 0;
  int end_row_ = -1;
  Ref<HashItem> end_marker_;
  Ref<Tool> end_tool_;
  // Off while the current block is redrawn without the cursor colours.
  bool cursor_shown_ = true;
  // Rows to scroll the list area by in the display job being run, or 0.
  int pending_scroll_ = 0;
  CellPainter cell_painter_;
};
