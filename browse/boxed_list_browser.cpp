/*
 * Wraps a list browser in a box pane that it creates in its constructors and deletes in its
 * destructor. The box takes the whole rectangle and the list is laid out kInset inside each of its
 * edges, so sizing and layout both add or remove the box's inset. Each job goes to the browser
 * first and then to the box, whose result is the one returned.
 */
#include "browse/boxed_list_browser.h"

#include <algorithm>

#include "ui/box_pane.h"
#include "ui/xy.h"

BoxedListBrowser::BoxedListBrowser(Pane* parent, std::unique_ptr<ListCursor> cursor,
                                   const char* title, BoxPane::Style box_style, int centering)
    : ListBrowser(parent, std::move(cursor), centering),
      box_(new BoxPane(this, title, this, box_style)) {}

BoxedListBrowser::BoxedListBrowser(Pane* parent, std::unique_ptr<ListCursor> cursor,
                                   Ref<HashItem> title, BoxPane::Style box_style, int centering)
    : ListBrowser(parent, std::move(cursor), centering),
      box_(new BoxPane(this, std::move(title), this, box_style)) {}

BoxedListBrowser::~BoxedListBrowser() {
  delete box_;
}

void BoxedListBrowser::MRefreshV() {
  box_->MShowV();
  ListBrowser::MRefreshV();
}

void BoxedListBrowser::MSetRectV(int x1, int y1, int x2, int y2) {
  Pane::MSetRectV(x1, y1, x2, y2);
  const int right = x2 - x1;
  const int bottom = y2 - y1;
  box_->MSetRectV(0, 0, right, bottom);
  // Coordinates are relative to the pane: for the rectangle (10,5)-(50,25) the box spans
  // (0,0)-(40,20) and the list spans (kInset,kInset)-(40-kInset,20-kInset).
  LayOutV(Bounds::Of(BoxPane::kInset, BoxPane::kInset, right - BoxPane::kInset,
                     bottom - BoxPane::kInset));
}

// The given minimum is ignored; the list sizes itself within the box's interior, starting from the
// least interior the box asks for, and the frame's kTotalInset is then added back on each axis.
XY BoxedListBrowser::MBestInRangeSizeUXY(XY, XY maximum) {
  XY interior = BoxPane::InteriorSizeUXY(maximum);
  XY least = box_->MinimumInteriorWidthUXY(interior);
  XY inner = ListBrowser::MBestInRangeSizeUXY(least, interior);
  return XY(inner.x() + BoxPane::kTotalInset, inner.y() + BoxPane::kTotalInset);
}

int BoxedListBrowser::MHandleJobI() {
  HandleBrowserJobI();
  const int result = MPassToI(box_);
  // Display jobs repaint the background only after both the browser and the box have handled them.
  if (job()->kind() == JobKind::kDisplay) MPaintBackgroundV();
  return result;
}
