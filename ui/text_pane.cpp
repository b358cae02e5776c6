/*
 * Shows one item laid out by a tool inside a pane, with blank margins around it. Placing the pane
 * works out the inner rectangle and its size from the margins, which is why margin changes wait
 * for the next placement. Sizing asks the layout for the text's size within the maximum and adds
 * the margins. Display sets the active or default colour, draws the block at the inner top-left
 * when the inner area is not empty, and then fills the pane's rectangle with blanks within the
 * job's region.
 */
#include "ui/text_pane.h"

#include "core/list_tool.h"
#include "core/string_item.h"
#include "ui/layout.h"
#include "ui/xy.h"

namespace {

NonnullRef<StringItem> TextU(const char* text) {
  return StringItem::MakeInternedU(text != nullptr ? text : "");
}

}  // namespace

NonnullRef<Tool> TextPane::DefaultUTool() {
  return ListTool::MakePlainU(nullptr, " ", 0);
}

TextPane::TextPane(Pane* parent, const char* text) : TextPane(parent, TextU(text), nullptr) {}

TextPane::TextPane(Pane* parent, Ref<HashItem> text, Ref<Tool> tool)
    : Pane(parent),
      text_(text ? std::move(text) : Ref<HashItem>(List::EmptyU())),
      tool_(tool ? std::move(tool) : Ref<Tool>(DefaultUTool())),
      inner_rect_(Bounds::Of(0, 0, -1, -1)),
      inner_size_(XY(0, 0)) {}

TextPane::~TextPane() = default;

void TextPane::SetTextV(const char* text) {
  text_ = TextU(text);
  tool_ = DefaultUTool();
}

void TextPane::MSetRectV(int x1, int y1, int x2, int y2) {
  Pane::MSetRectV(x1, y1, x2, y2);
  // Edges are inclusive: with width 20 and margin 1, the inner columns run from 1 to 18, so the
  // inner width is 18.
  const int right = width() - horizontal_margin_ - 1;
  const int bottom = height() - vertical_margin_ - 1;
  inner_rect_ = Bounds::Of(horizontal_margin_, vertical_margin_, right, bottom);
  inner_size_ = XY(right - horizontal_margin_ + 1, bottom - vertical_margin_ + 1);
}

XY TextPane::MBestInRangeSizeUXY(XY, XY maximum) {
  XY laid = BlockSizeUXY(tool_.get(), text_.get(), maximum);
  // A layout that is empty in one direction gets no margin in that direction.
  const int w = laid.x() != 0 ? laid.x() + 2 * horizontal_margin_ : 0;
  const int h = laid.y() != 0 ? laid.y() + 2 * vertical_margin_ : 0;
  return XY(w, h);
}

int TextPane::MHandleJobI() {
  if (job()->kind() != JobKind::kDisplay) return 0;
  MSetColourV(MIsActiveI() ? Colours().highlight : Colours().default_pair);
  const Bounds inner = inner_rect_;
  if (inner_size_.x() > 0 && inner_size_.y() > 0) {
    DrawBlockV(tool_.get(), text_.get(), this, inner.x1, inner.y1, inner_size_, job()->region(), 0);
  }
  MFillCharV(MGetWholeURect(), ' ', job()->region());
  return 0;
}
