/*
 * Lays out and drives a column of field panes inside a window box. The fields are ContainerPane
 * children kept front first, so child 0 is placed at the top. MSetRectV gives each field the
 * interior's width and its preferred height, taking rows from the tallest when the column
 * overflows. MMoveFocusV walks the active flag through the fields, skipping those that reach below
 * the interior. MHandleJobI passes the job to the fields, then offers Enter, Tab and Shift-Tab,
 * and finally passes it to the box. OfferPathPickerI lets a caller's handler add Alt-P to a
 * focused line field.
 */
#include "ui/dialog_pane.h"

#include <algorithm>
#include <vector>

#include "platform/key_decoder.h"
#include "ui/box_pane.h"
#include "ui/line_edit_pane.h"
#include "ui/xy.h"

namespace {

constexpr std::uint16_t kAltP = 0x1900;

Pane* FieldAtP(const List* fields, std::int32_t i) {
  return static_cast<Pane*>(fields->ElementAtP(i));
}

}  // namespace

DialogPane::DialogPane(Pane* parent, const char* title, Pane* content)
    : ContainerPane(parent), box_(new BoxPane(this, title, content, BoxPane::Style::kWindow)) {}

DialogPane::~DialogPane() {
  delete box_;
}

void DialogPane::MAddFieldV(Pane* field) {
  MAddChildV(field);
  MFocusV(field);
}

void DialogPane::MFocusV(Pane* field) {
  Ref<List> fields = ShareRef(children());
  // Clearing every field first leaves this field as the only active one among them.
  for (std::int32_t i = 0; i < fields->count(); ++i) FieldAtP(fields.get(), i)->MSetActiveV(0);
  field->MSetActiveV(1);
}

Pane* DialogPane::FocusedFieldP() const {
  const List* fields = children();
  for (std::int32_t i = 0; i < fields->count(); ++i) {
    if (FieldAtP(fields, i)->active() != 0) return FieldAtP(fields, i);
  }
  return nullptr;
}

void DialogPane::MMoveFocusV(int direction) {
  Screen().cursor_shape = CursorShape::kNone;
  Ref<List> fields = ShareRef(children());
  const std::int32_t n = fields->count();
  if (n == 0) return;
  std::int32_t from = -1;
  for (std::int32_t i = 0; i < n && from < 0; ++i) {
    if (FieldAtP(fields.get(), i)->active() != 0) from = i;
  }
  std::int32_t to;
  const int step = direction > 0 ? 1 : -1;
  if (from < 0) {
    // Nothing has the focus: it enters from the end it moves away from.
    to = direction > 0 ? 0 : n - 1;
  } else {
    FieldAtP(fields.get(), from)->MSetActiveV(0);
    // Adding n before the second modulo wraps -1 round to n-1. With 3 fields, moving up from field
    // 0 gives ((0-1)%3+3)%3 = 2.
    to = ((from + step) % n + n) % n;
  }
  // A field the screen cannot show does not take the focus: the user would type blind.
  for (std::int32_t tries = 0; tries < n && !FieldInViewI(FieldAtP(fields.get(), to)); ++tries) {
    to = ((to + step) % n + n) % n;
  }
  FieldAtP(fields.get(), to)->MSetActiveV(1);
}

XY DialogPane::MBestInRangeSizeUXY(XY, XY maximum) {
  XY interior = BoxPane::InteriorSizeUXY(maximum);
  const List* fields = children();
  int w = 0;
  int h = 0;
  for (std::int32_t i = 0; i < fields->count(); ++i) {
    XY best = FieldAtP(fields, i)->MBestInRangeSizeUXY(XY(0, 0), interior);
    w = std::max(w, best.x());
    // A blank row is counted before every field but the first, so fields of 3 and 4 rows give 8.
    h += best.y() + (i > 0 ? 1 : 0);
  }
  // The frame's title and hint lines can make the dialog wider than its fields.
  XY least = box_->MinimumInteriorWidthUXY(maximum);
  return XY(std::max(w, least.x()) + BoxPane::kTotalInset, h + BoxPane::kTotalInset);
}

void DialogPane::MSetRectV(int x1, int y1, int x2, int y2) {
  ContainerPane::MSetRectV(x1, y1, x2, y2);
  box_->MSetRectV(0, 0, width() - 1, height() - 1);
  XY interior = BoxPane::InteriorSizeUXY(size());
  Ref<List> fields = ShareRef(children());
  const std::int32_t n = fields->count();
  std::vector<int> heights(static_cast<size_t>(n));
  // The total starts with the n-1 blank rows between fields.
  int total = n > 0 ? n - 1 : 0;
  for (std::int32_t i = 0; i < n; ++i) {
    heights[static_cast<size_t>(i)] =
        FieldAtP(fields.get(), i)->MBestInRangeSizeUXY(XY(0, 0), interior).y();
    total += heights[static_cast<size_t>(i)];
  }
  // Fields too tall for the screen together give up rows, the tallest first, down to
  // kLeastFieldRows: their lists scroll inside them, and the fields below stay in view.
  while (total > interior.y()) {
    auto tallest = std::max_element(heights.begin(), heights.end());
    // For example, heights 8 and 6 with one gap in a 10-row interior end as 5 and 5, a total of
    // 11. The loop stops at kLeastFieldRows even while the column still overflows.
    if (tallest == heights.end() || *tallest <= kLeastFieldRows) break;
    --*tallest;
    --total;
  }
  int row = BoxPane::kInset;
  for (std::int32_t i = 0; i < n; ++i) {
    Pane* field = FieldAtP(fields.get(), i);
    if (i > 0) ++row;
    const int h = heights[static_cast<size_t>(i)];
    field->MSetRectV(BoxPane::kInset, row, BoxPane::kInset + interior.x() - 1, row + h - 1);
    row += h;
  }
}

bool DialogPane::FieldInViewI(const Pane* field) const {
  // Only the bottom edge is compared, against the interior's last row.
  return field->bounds().y2 <= height() - 1 - BoxPane::kInset;
}

int DialogPane::MHandleJobI() {
  int result = ContainerPane::MHandleJobI();
  if (MOfferI(key::kEnter, "Okay/Proceed") != 0) {
    okay_ = 1;
    result |= 1;
  }
  // The focus keys are offered only when there is more than one field to move between.
  if (children()->count() > 1) {
    {
      OfferGroup group(*this, "Dialog gadjet cursor movement");
      if (MOfferI(key::kTab, "Dialog cursor forward") != 0) MMoveFocusV(1);
      if (MOfferI(key::kShiftTab, "Dialog cursor backward") != 0) MMoveFocusV(-1);
    }
  }
  // The box comes after the focus offers, so its Esc, F10 and invalid-key report see only keys
  // that the dialog left.
  result |= MPassToI(box_);
  MPaintBackgroundV();
  return result;
}

int OfferPathPickerI(Pane* offerer, DialogPane* dialog, LineEditPane* line, PathPickerFn picker) {
  // Returns 0 without offering unless the line is this dialog's active field, so Alt-P belongs
  // only to the focused line.
  if (line == nullptr || line->parent() != dialog || line->active() == 0) return 0;
  if (offerer->MOfferI(kAltP, "Path Picker") == 0) return 0;
  line->MSetAnchorV();
  std::string picked;
  // Any result other than 1 leaves the line as it was, but the offer still counts as taken.
  if (picker(line->edit_text(), picked) == 1) {
    line->MSetTextV(picked.c_str());
    line->MShowV();
    dialog->MRefitV();
  }
  return 1;
}
