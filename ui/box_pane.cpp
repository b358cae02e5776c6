/*
 * Draws the single-line frame of a boxed pane and supplies the commands that every box offers
 * after its content. Construction builds two TextPane children: the heading line on row 0 and the
 * hint line on the bottom row. MSetRectV sizes both lines to their best fit inside the box.
 * MHandleJobI offers Esc and Backspace and passes the job to both lines. For styles other than
 * plain, it then offers F10 and F1, swallows clicks nobody answered, and reports any other untaken
 * key in a Continue notice whose Enter opens the menu. On display jobs PaintFrameV draws the
 * border and leaves the job's region clipped to the interior.
 */
#include "ui/box_pane.h"

#include <string>

#include "core/list_tool.h"
#include "core/string_item.h"
#include "platform/key_decoder.h"
#include "platform/screen_text.h"
#include "ui/confirm_pane.h"
#include "ui/keys.h"
#include "ui/menu.h"
#include "ui/region.h"
#include "ui/text_pane.h"
#include "ui/xy.h"

namespace {

constexpr char kTopLeft = static_cast<char>(0xDA);
constexpr char kTopRight = static_cast<char>(0xBF);
constexpr char kBottomLeft = static_cast<char>(0xC0);
constexpr char kBottomRight = static_cast<char>(0xD9);
constexpr char kHorizontal = static_cast<char>(0xC4);
constexpr char kVertical = static_cast<char>(0xB3);

// Raised while an invalid-key notice is open, so that a bad key inside it does
// not open a second one.
int invalid_key_notices = 0;

void HelpUnavailable() {
  ConfirmContinueI(nullptr, "The user manual cannot be shown.");
}

// The pointer starts at the notice, so F1 answers even before SetHelpViewer is called.
HelpFn help_viewer = HelpUnavailable;

NonnullRef<StringItem> TextU(const char* text) {
  return StringItem::MakeInternedU(text);
}

// (key name, hint text)
NonnullRef<List> HintU(std::uint16_t key, const char* hint) {
  return List::ConcatenateU(KeyNameUStringItem(key), TextU(hint));
}

bool Offerable(const Job* job) {
  return job->pending() && (job->kind() == JobKind::kKey || job->kind() == JobKind::kMenuListing);
}

}  // namespace

void SetHelpViewer(HelpFn show) {
  help_viewer = show != nullptr ? show : HelpUnavailable;
}

int InvalidKeyNoticeOpenI() {
  return invalid_key_notices > 0 ? 1 : 0;
}

BoxPane::BoxPane(Pane* parent, Ref<HashItem> title, Pane* content, Style style) : Pane(parent) {
  title_ = title ? List::AsListU(std::move(title)) : List::EmptyU();
  ConstructV(content, style);
}

BoxPane::BoxPane(Pane* parent, const char* title, Pane* content, Style style)
    : BoxPane(parent, title != nullptr ? Ref<HashItem>(TextU(title)) : nullptr, content, style) {}

void BoxPane::ConstructV(Pane* content, Style style) {
  style_ = style;
  // Falls back to the parent, then to the box itself, so content_ is never null.
  content_ = content != nullptr ? content : parent() != nullptr ? parent() : this;
  // A menu box appends "Menu" to its title, so a title of Files reads "Files Menu" on the top
  // edge, joined by the title line's space.
  heading_ = style_ == Style::kMenu ? List::AppendU(title_, TextU("Menu")) : title_;
  // Nested Lists in line, so a path and a group label read as one line of words.
  title_line_ = new TextPane(this, heading_, ListTool::MakePlainU(nullptr, " ", 1));
  Ref<List> hints = List::OneU(HintU(key::kEsc, "Quit"));
  // A plain box hints only Esc-Quit, which matches the commands it offers.
  if (style_ != Style::kPlain) hints = List::AppendU(std::move(hints), HintU(key::kF10, "Menu"));
  hint_line_ = new TextPane(this, std::move(hints),
                            ListTool::MakePlainU(ListTool::MakePlainU(nullptr, "-", 0), " ", 0));
  hint_line_->MSetActiveV(1);
  MSetActiveV(1);
}

BoxPane::~BoxPane() {
  delete title_line_;
  delete hint_line_;
}

void BoxPane::MSetRectV(int x1, int y1, int x2, int y2) {
  Pane::MSetRectV(x1, y1, x2, y2);
  // Right column and bottom row are measured from the box's own origin. For a rect of
  // (10,5)-(49,19) they are 39 and 14, the places where PaintFrameV draws the right and bottom
  // edges.
  right_column_ = static_cast<std::int16_t>(x2 - x1);
  bottom_row_ = static_cast<std::int16_t>(y2 - y1);
  for (TextPane* line : {title_line_, hint_line_}) {
    XY best = line->MBestInRangeSizeUXY(XY(0, 0), XY(width(), height()));
    const int row = line == title_line_ ? 0 : bottom_row_;
    // Both lines start at column 1 so that the corner stays visible. The hint line sits on the
    // bottom row itself, inside the border.
    line->MSetRectV(1, row, best.x(), row + best.y() - 1);
  }
}

XY BoxPane::InteriorSizeUXY(XY outer) {
  const int w = outer.x() - kTotalInset;
  const int h = outer.y() - kTotalInset;
  // For example, an outer size of (3, 10) gives (0, 6).
  return XY(w > 0 ? w : 0, h > 0 ? h : 0);
}

XY BoxPane::MinimumInteriorWidthUXY(XY size) const {
  int widest = 0;
  for (TextPane* line : {title_line_, hint_line_}) {
    XY best = line->MBestInRangeSizeUXY(XY(0, 0), size);
    if (best.x() > widest) widest = best.x();
  }
  widest -= 2;
  return XY(widest > 0 ? widest : 0, 0);
}

int BoxPane::MHandleJobI() {
  int result = 0;
  if (MOfferI(key::kEsc, "Abandon present function") != 0) result = 2;
  if (MOfferI(key::kBackspace, "Abandon present function") != 0) result = 2;
  MPassToI(title_line_);
  MPassToI(hint_line_);
  if (style_ != Style::kPlain) {
    if (Offerable(job())) {
      if (MOfferLabelI(key::kF10, List::AppendU(heading_, TextU("Menu"))) != 0) MOpenMenuI(this);
      if (MOfferLabelI(key::kF1, TextU("Help")) != 0) help_viewer();
    }
    // A click where nothing answers it is no mistake worth a notice.
    if (IsMouseJob(job())) {
      // The click is marked consumed, so nothing later takes it or reports it.
      MSetJobV(Job::WithStateU(ShareRef(job()), Job::kConsumed).get());
    } else if (job()->kind() == JobKind::kKey && job()->pending()) {
      // Only a key that is still pending after the content, the two lines and the offers above
      // reaches the report.
      ReportInvalidKeyV();
    }
  }
  if (job()->kind() == JobKind::kDisplay) PaintFrameV();
  return result;
}

void BoxPane::ReportInvalidKeyV() {
  // The key code is read and the job is marked consumed before the notice opens. This way the bad
  // key is not taken or reported again once the notice returns.
  const auto low = static_cast<std::uint16_t>(job()->low());
  Ref<Job> consumed = Job::WithStateU(ShareRef(job()), Job::kConsumed);
  MSetJobV(consumed.get());
  // A bad key pressed inside an open notice is consumed silently, so notices never stack.
  if (invalid_key_notices > 0) return;
  std::string text = "Command invalid in this context.\nCommand = <";
  if (low == key::kText) {
    AppendUtf8(text, TextReport());
  } else {
    text += KeyName(low).text();
  }
  text += "> key.\n\nTo display a menu of valid commands press the <Enter> key now.";
  ++invalid_key_notices;
  const Reply reply = ConfirmContinueI(nullptr, text.c_str());
  --invalid_key_notices;
  // Enter in the notice accepts it, while Esc gives kRefused. So only Enter goes on to open the
  // menu.
  if (reply == Reply::kAccepted) MOpenMenuI(this);
}

void BoxPane::PaintFrameV() {
  const Pane* framed = parent() != nullptr ? parent() : this;
  // The frame is highlighted while the framed pane (the parent, else the box) is active.
  MSetColourV(framed->MIsActiveI() ? Colours().highlight : Colours().default_pair);
  Ref<List>& region = job()->region();
  const int r = right_column_;
  const int b = bottom_row_;
  MPutCharV(kTopLeft, 0, 0, region);
  MPutCharV(kTopRight, r, 0, region);
  MPutCharV(kBottomLeft, 0, b, region);
  MPutCharV(kBottomRight, r, b, region);
  MFillCharV(Bounds::Of(0, 0, r, 0), kHorizontal, region);
  MFillCharV(Bounds::Of(0, b, r, b), kHorizontal, region);
  MFillCharV(Bounds::Of(0, 0, 0, b), kVertical, region);
  MFillCharV(Bounds::Of(r, 0, r, b), kVertical, region);
  // The interior, kInset cells in from every edge, is clipped from the region before the blank
  // fill. That clip then becomes the job's region, so anything that paints with this job
  // afterwards is confined to the interior.
  Ref<List> content = ClipRegion(region, Bounds::Of(kInset, kInset, r - kInset, b - kInset));
  MFillCharV(MGetWholeURect(), ' ', region);
  region = std::move(content);
}
