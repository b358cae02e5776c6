#pragma once

#include "browse/list_browser.h"
#include "ui/box_pane.h"

// A list browser inside a box that carries the title and the key hints. The
// list is laid out inside the box's frame and margin; every job the browser
// handles goes on to the box, which offers its own commands (Esc, F10, F1) and
// paints the frame.
class BoxedListBrowser : public ListBrowser {
 public:
  // A null title shows none. The box style is the box's (window, plain or menu).
  BoxedListBrowser(Pane* parent, std::unique_ptr<ListCursor> cursor, const char* title,
                   BoxPane::Style box_style, int centering);
  // The title item is a string item or a List.
  BoxedListBrowser(Pane* parent, std::unique_ptr<ListCursor> cursor, Ref<HashItem> title,
                   BoxPane::Style box_style, int centering);
  ~BoxedListBrowser() override;

  void MRefreshV() override;
  void MSetRectV(int x1, int y1, int x2, int y2) override;
  XY MBestInRangeSizeUXY(XY minimum, XY maximum) override;
  // 2 when the box took Esc or Backspace.
  int MHandleJobI() override;

  BoxPane* box() const { return box_; }

 private:
  BoxPane* box_;
};
