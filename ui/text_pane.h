#pragma once

#include "core/item.h"
#include "core/ref.h"
#include "core/tool.h"
#include "ui/pane.h"

// A pane that shows one item laid out by a tool: the title and hint lines of
// boxes, the message of a confirmation.
class TextPane : public Pane {
 public:
  // A text (null: the empty text) with the default layout tool.
  TextPane(Pane* parent, const char* text);
  // A null item is the empty List, a null tool the default.
  TextPane(Pane* parent, Ref<HashItem> text, Ref<Tool> tool);
  ~TextPane() override;

  void MSetRectV(int x1, int y1, int x2, int y2) override;
  // The layout's size within the maximum plus the margins; an empty layout
  // stays 0 in that direction.
  XY MBestInRangeSizeUXY(XY minimum, XY maximum) override;
  // Paints the text from the inner top-left, the rest blank.
  int MHandleJobI() override;

  // Shows the text with a new default tool.
  void SetTextV(const char* text);
  // Blank columns left and right, rows above and below the text; 1 and 0 by default.
  // Takes effect at the next MSetRectV.
  void SetMarginsV(int horizontal, int vertical) {
    horizontal_margin_ = static_cast<std::int16_t>(horizontal);
    vertical_margin_ = static_cast<std::int16_t>(vertical);
  }

  HashItem* text() const { return text_.get(); }
  Tool* tool() const { return tool_.get(); }
  Bounds inner_rect() const { return inner_rect_; }

  // A List's elements one after another with a blank between them, a nested
  // List in its printed form, other items as they print.
  static NonnullRef<Tool> DefaultUTool();

 private:
  std::int16_t horizontal_margin_ = 1;
  std::int16_t vertical_margin_ = 0;
  Ref<HashItem> text_;
  Ref<Tool> tool_;
  Bounds inner_rect_;
  XY inner_size_;
};
