#pragma once

#include <cstdint>

#include "core/list_cursor.h"
#include "core/ref.h"
#include "ui/pane.h"

class BoxPane;

// A boxed column of items with a line cursor, for menus and selection lists:
// each item is laid out by the list's element tool, which is also asked for the
// commands of the current item (MItemCommandUHashItem). Arrow-Up and
// Arrow-Down move the cursor; the place after the last item shows the end
// marker.
//
// FIXME: a stand-in until the boxed list browser lands; that browser replaces
// this class (same construction and current-item query), with its paging,
// scrolling and search.
class MenuListPane : public Pane {
 public:
  // The cursor is taken over; a null parent makes a top-level pane.
  MenuListPane(Pane* parent, ListCursor* cursor, HashItem* title, int box_style, int centering);
  ~MenuListPane() override;

  void MSetRectV(int x1, int y1, int x2, int y2) override;
  XY* MBestInRangeSizeUXY(XY* minimum, XY* maximum) override;
  int MHandleJobI() override;

  // The item at the current place (borrowed), or null on an end place.
  HashItem* MGetCurrentPHashItem();
  // If the current place holds no item, steps back, and if that holds none
  // either, forward.
  void MSettleOnItemV();
  ListCursor* cursor() const { return cursor_; }
  BoxPane* box() const { return box_; }

 private:
  // Moves the line cursor by one item; an end place is never current.
  void StepV(int direction);
  void PaintV();
  Tool* ElementToolP() const;

  ListCursor* cursor_;
  BoxPane* box_;
  Ref<HashItem> end_marker_;
  Ref<Tool> end_marker_tool_;
  std::int16_t centering_;
};
