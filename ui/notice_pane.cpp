/*
 * Draws a message as centred text inside a plain box, and keeps the interior geometry that drawing
 * uses. Both tools lay a string out through WriteMessageText, and the centred one also centres the
 * lines; each reports its own inequality function, so their cached layouts are kept apart.
 * NoticePane places itself at the anchor, then shows itself and flushes the console at
 * construction and on each new text. On display it draws the text, lets the box paint its frame,
 * then fills what remains with its background colour. Destruction hides it.
 */
#include "ui/notice_pane.h"

#include "platform/console.h"
#include "ui/box_pane.h"
#include "ui/layout.h"
#include "ui/xy.h"

void MessageTool::MLayOutItemV(LayoutStream* layout, HashItem* element, HashItem* decoration) {
  // Anything that is not a string, and any call without a layout, gets the plain string tool's
  // layout.
  auto* string = dynamic_cast<StringItem*>(element);
  if (layout == nullptr || string == nullptr) {
    StringTool::MLayOutItemV(layout, element, decoration);
    return;
  }
  WriteMessageText(*layout, string->text(), static_cast<std::size_t>(string->length()));
}

Tool* MessageTool::CloneRawV() {
  auto* copy = new MessageTool;
  copy->CopyToolFieldsV(*this);
  return copy;
}

UnequalFn MessageTool::MGetUnequalPFI() {
  return UnequalI;
}

int MessageTool::UnequalI(Item* a, Item* b) {
  return CachingTool::UnequalI(a, b);
}

void CentredStringTool::MLayOutItemV(LayoutStream* layout, HashItem* element,
                                     HashItem* decoration) {
  MessageTool::MLayOutItemV(layout, element, decoration);
  // Centring comes after the text is written, so it covers every line the message produced.
  if (layout != nullptr) layout->MCentreV();
}

Tool* CentredStringTool::CloneRawV() {
  auto* copy = new CentredStringTool;
  copy->CopyToolFieldsV(*this);
  return copy;
}

UnequalFn CentredStringTool::MGetUnequalPFI() {
  return UnequalI;
}

int CentredStringTool::UnequalI(Item* a, Item* b) {
  return CachingTool::UnequalI(a, b);
}

NoticePane::NoticePane(Pane* parent, const char* message)
    : Pane(parent),
      inner_rect_(Bounds::Of(0, 0, -1, -1)),
      inner_size_(XY(0, 0)),
      box_(new BoxPane(this, Ref<HashItem>(), nullptr, BoxPane::Style::kPlain)),
      text_(StringItem::MakeCopyU(message != nullptr ? message : "")),
      tool_(AdoptRef(new CentredStringTool)) {
  // Without a message, nothing is fitted or shown.
  if (message == nullptr) return;
  MFitV();
  MShowV();
  // Nothing else reaches the terminal until the next key wait, and the work the
  // notice announces comes first.
  TheConsole().Flush();
}

void NoticePane::MSetTextV(const char* message) {
  text_ = StringItem::MakeCopyU(message != nullptr ? message : "");
  // A shown notice is refitted so that its parent repaints the place it left; a hidden one only
  // needs placing.
  if (visible()) {
    MRefitV();
  } else {
    MFitV();
  }
  MShowV();
  TheConsole().Flush();
}

NoticePane::~NoticePane() {
  MHideV();
  delete box_;
}

void NoticePane::MSetRectV(int x1, int y1, int x2, int y2) {
  // The box spans the whole notice, in the notice's own coordinates.
  box_->MSetRectV(0, 0, x2 - x1, y2 - y1);
  Pane::MSetRectV(x1, y1, x2, y2);
  // The interior is the pane minus one inset on each side, so with inset i a W-wide pane gives W −
  // 2i columns; a negative size is clamped to 0.
  const int right = width() - 1 - BoxPane::kInset;
  const int bottom = height() - 1 - BoxPane::kInset;
  inner_rect_ = Bounds::Of(BoxPane::kInset, BoxPane::kInset, right, bottom);
  const int w = right - BoxPane::kInset + 1;
  const int h = bottom - BoxPane::kInset + 1;
  inner_size_ = XY(w > 0 ? w : 0, h > 0 ? h : 0);
}

// The text is laid out in the largest interior the maximum allows, and the box's insets are added
// back.
XY NoticePane::MBestInRangeSizeUXY(XY, XY maximum) {
  XY interior = BoxPane::InteriorSizeUXY(maximum);
  XY laid = BlockSizeUXY(tool_.get(), text_.get(), interior);
  return XY(laid.x() + BoxPane::kTotalInset, laid.y() + BoxPane::kTotalInset);
}

int NoticePane::MHandleJobI() {
  // While the notice is active, the anchor becomes its interior, so a pane placed at the anchor
  // lands next to the text; MSetAnchorV acts only on key jobs.
  if (MIsActiveI()) MSetAnchorV(inner_rect_);
  const bool display = job()->kind() == JobKind::kDisplay;
  if (display && inner_size_.x() > 0 && inner_size_.y() > 0) {
    MSetColourV(colour());
    const Bounds inner = inner_rect_;
    DrawBlockV(tool_.get(), text_.get(), this, inner.x1, inner.y1, inner_size_, job()->region(), 0);
  }
  const int result = MPassToI(box_);
  // What the text left of the interior.
  if (display) MPaintBackgroundV();
  return result;
}
