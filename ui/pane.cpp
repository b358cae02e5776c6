/*
 * Implements the base pane: its place in the pane tree, its rectangle and anchor-based placement,
 * and drawing of patterns, text cells and scrolled blocks, clipped to a job's region. Showing,
 * hiding and refitting run boxed jobs on the pane or its parent. Screen-wide state (live pane
 * count, anchor, colour, cursor, scratch cells) lives in Screen(): the first pane starts the
 * screen, and the destructor stops it when only the screen pane remains. Drawing calls take
 * pane-local coordinates, and AbsoluteOriginV adds the parents' origins up to the screen pane
 * before any console write.
 */
#include "ui/pane.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <vector>

#include "core/errors.h"
#include "platform/console.h"
#include "platform/screen_text.h"
#include "ui/container_pane.h"
#include "ui/region.h"

namespace {

// Drawn in place of a null or empty pattern, since FillBlockV takes cell offsets modulo the
// pattern length, which must not be 0.
constexpr char kNullPattern[] = "NULL STRING!";

// The part of absolute bounds that lies on the screen.
Bounds OnScreen(const Bounds& b) {
  Console& console = TheConsole();
  return b.Intersection(Bounds::Of(0, 0, console.Columns() - 1, console.Rows() - 1));
}

// One buffer shared by every drawing call; it only grows, and its pointer holds until the next
// call that needs more cells.
Cell* Scratch(std::size_t cells) {
  std::vector<Cell>& buffer = Screen().cells;
  if (buffer.size() < cells) buffer.resize(cells);
  return buffer.data();
}

}  // namespace

Pane::Pane(Pane* parent) {
  ScreenState& s = Screen();
  // The first live pane starts the screen.
  if (s.live_panes++ == 0) StartScreenV();
  job_ = s.idle_job;
  colour_ = Colours().default_pair;
  // A pane without a parent is registered with the screen pane once that exists; before then, or
  // when a parent is given, the parent is simply recorded.
  if (parent != nullptr || s.screen_pane == nullptr) {
    parent_ = parent;
  } else {
    s.screen_pane->MAddChildV(this);
  }
  // Each pane starts from the screen-wide anchor and puts it back when destroyed, so any anchor
  // set while the pane lived is undone.
  anchor_ = s.anchor;
  s.cursor_shape = CursorShape::kNone;
}

Pane::~Pane() {
  ScreenState& s = Screen();
  s.anchor = anchor_;
  if (parent_ != nullptr) {
    if (parent_ == s.screen_pane) {
      s.screen_pane->MRemoveChildV(this);
    } else if (auto* container = dynamic_cast<ContainerPane*>(parent_)) {
      // A child destroyed before its container must not stay in its list.
      container->DropChildV(this);
    }
    parent_ = nullptr;
  }
  job_.Reset();
  // When only one pane remains besides this one, and that is the screen pane, the screen stops;
  // destroying the screen pane itself does not stop it again.
  if (--s.live_panes == 1 && s.screen_pane != nullptr && this != s.screen_pane) StopScreenV();
}

void Pane::MSetActiveV(int flag) {
  std::int16_t active = flag != 0 ? 1 : 0;
  // Repaints only when the flag really changes.
  if (active == active_) return;
  active_ = active;
  if (visible()) MRefreshV();
}

void Pane::MRefreshV() {
  MShowV();
}

void Pane::MSetRectV(int x1, int y1, int x2, int y2) {
  rect_ = Bounds::Of(x1, y1, x2, y2);
  size_ = XY(x2 - x1 + 1, y2 - y1 + 1);
}

XY Pane::MBestInRangeSizeUXY(XY, XY) {
  return XY(0, 0);
}

int Pane::MHandleJobI() {
  return 0;
}

int Pane::MIsActiveI() const {
  // A pane counts as active only when it and every parent up the chain are active.
  return active_ != 0 && (parent_ == nullptr || parent_->MIsActiveI());
}

void Pane::AbsoluteOriginV(int& x, int& y) const {
  x = y = 0;
  const Pane* screen_pane = ScreenPaneP();
  // The screen pane's own offset is not added; its children are placed relative to the screen.
  for (const Pane* p = this; p != nullptr && p != screen_pane; p = p->parent_) {
    x += p->rect_.x1;
    y += p->rect_.y1;
  }
}

Bounds Pane::MGetWholeURect() const {
  return Bounds::Of(0, 0, width() - 1, height() - 1);
}

void Pane::MFillParentV() {
  if (parent_ != nullptr) {
    MSetRectV(0, 0, parent_->width() - 1, parent_->height() - 1);
  } else {
    MSetRectV(0, 0, TheConsole().Columns() - 1, TheConsole().Rows() - 1);
  }
  // A pane that fills its parent no longer counts as placed at the anchor.
  placed_at_anchor_ = false;
}

void Pane::MSetColourV(ColourPair pair) {
  Screen().colour = pair.Attribute();
}

// --- Drawing ---

void Pane::FillBlockV(const Bounds& piece, const char* pattern, int length) {
  int ox, oy;
  AbsoluteOriginV(ox, oy);
  const Bounds whole = piece.Offset(ox, oy);
  const Bounds shown = OnScreen(whole);
  if (shown.Empty()) return;
  const std::uint8_t colour = Screen().colour;
  // Only the on-screen part is built; for example, a 10-wide piece with 3 columns past the right
  // edge writes 7 cells per row.
  Cell* cells = Scratch(static_cast<std::size_t>(shown.Width()) * shown.Height());
  // The pattern runs on from the piece's top-left cell, also where the screen
  // edge cuts the piece.
  Cell* out = cells;
  for (int y = shown.y1; y <= shown.y2; ++y) {
    // at is the cell's row-major offset within the whole piece, so a pattern runs on across rows
    // and past any cut edge.
    long at = static_cast<long>(y - whole.y1) * whole.Width() + (shown.x1 - whole.x1);
    for (int x = shown.x1; x <= shown.x2; ++x, ++at) {
      *out++ = Cp437Cell(static_cast<std::uint8_t>(pattern[at % length]), colour);
    }
  }
  TheConsole().WriteBlock(shown.x1, shown.y1, shown.Width(), shown.Height(), cells);
}

void Pane::MFillV(Bounds rect, const char* pattern, Ref<List>& region) {
  if (pattern == nullptr || *pattern == '\0') pattern = kNullPattern;
  const int length = static_cast<int>(std::strlen(pattern));
  Ref<List> inside = ClipRegion(region, rect);
  ForEachRect(inside.get(), [&](const Bounds& piece) { FillBlockV(piece, pattern, length); });
}

void Pane::MFillCharV(Bounds rect, char ch, Ref<List>& region) {
  const char pattern[2] = {ch, '\0'};
  MFillV(rect, pattern, region);
}

void Pane::MPutCharV(char ch, int x, int y, Ref<List>& region) {
  MFillCharV(Bounds::Of(x, y, x, y), ch, region);
}

// Writes count cells on one pane-local row, cut to the screen and recoloured with the current
// colour.
void Pane::WriteCellsV(const Cell* text, int count, int x, int y) {
  if (count <= 0) return;
  int ox, oy;
  AbsoluteOriginV(ox, oy);
  const Bounds whole = Bounds::Of(x + ox, y + oy, x + ox + count - 1, y + oy);
  const Bounds shown = OnScreen(whole);
  if (shown.Empty()) return;
  const std::uint8_t colour = Screen().colour;
  Cell* cells = Scratch(shown.Width());
  const Cell* from = text + (shown.x1 - whole.x1);
  for (int i = 0; i < shown.Width(); ++i) {
    cells[i] = from[i];
    cells[i].attr = colour;
  }
  // Half of a wide character cut off by the edge shows as a blank.
  if (cells[0].part == CellPart::kWideRight) cells[0] = Cell{U' ', colour};
  Cell& last = cells[shown.Width() - 1];
  if (last.part == CellPart::kWideLeft) last = Cell{U' ', colour};
  TheConsole().WriteBlock(shown.x1, shown.y1, shown.Width(), 1, cells);
}

void Pane::MPutCellsV(const Cell* cells, int count, Ref<List>& region, int x, int y) {
  if (count <= 0) return;
  // Each visible piece takes the cells from its own offset into the run.
  Ref<List> inside = ClipRegion(region, Bounds::Of(x, y, x + count - 1, y));
  ForEachRect(inside.get(), [&](const Bounds& piece) {
    WriteCellsV(cells + (piece.x1 - x), piece.Width(), piece.x1, y);
  });
}

int Pane::MPutTextV(const char* text, int length, Ref<List>& region, int x, int y) {
  if (length <= 0) return 0;
  // The returned count is the number of cells, which can differ from the byte length.
  const std::vector<Cell> cells = TextCells(std::string_view(text, length));
  MPutCellsV(cells.data(), static_cast<int>(cells.size()), region, x, y);
  return static_cast<int>(cells.size());
}

void Pane::MScrollV(Bounds area, int dx, int dy, Ref<List>& region) {
  // source_area is where the content that ends up in area comes from.
  const Bounds source_area = area.Offset(-dx, -dy);
  int ox, oy;
  AbsoluteOriginV(ox, oy);
  Ref<List> rest = EmptyRegion();
  bool moved = false;
  ForEachRect(region.get(), [&](const Bounds& r) {
    // The cells of r whose content stays inside r and inside the area.
    const Bounds s = r.Intersection(r.Offset(-dx, -dy));
    const Bounds t = s.Empty() ? s : s.Intersection(source_area);
    if (t.Empty()) {
      AppendToRegion(rest, r);
      return;
    }
    TheConsole().MoveBlock(t.x1 + ox, t.y1 + oy, t.Width(), t.Height(), t.x1 + ox + dx,
                           t.y1 + oy + dy);
    Bounds pieces[4];
    // The parts of r that receive no moved content still need painting, so they go into rest.
    int n = SubtractBounds(r, t.Offset(dx, dy), pieces);
    for (int i = 0; i < n; ++i) AppendToRegion(rest, pieces[i]);
    moved = true;
  });
  // When nothing moved, the region is left as it was.
  if (moved) region = std::move(rest);
}

void Pane::MSetCursorV(int x, int y, CursorShape shape, const List* region) {
  // An inactive pane or a point outside the region asks for no cursor; the request still climbs to
  // the screen pane, where it leaves the cursor as it was.
  if (active_ == 0) shape = CursorShape::kNone;
  if (region != nullptr && !RegionContains(region, x, y)) shape = CursorShape::kNone;
  if (parent_ != nullptr && this != ScreenPaneP()) {
    parent_->MSetCursorV(x + rect_.x1, y + rect_.y1, shape, nullptr);
    return;
  }
  // Only a visible shape is recorded, so a hidden request never overrides a cursor another pane
  // has set.
  if (shape != CursorShape::kNone) {
    ScreenState& s = Screen();
    s.cursor_x = x;
    s.cursor_y = y;
    s.cursor_shape = shape;
  }
}

void Pane::MPaintBackgroundV() {
  if (job_->kind() != JobKind::kDisplay) return;
  MSetColourV(colour_);
  MFillCharV(MGetWholeURect(), ' ', job_->region());
}

// --- Showing and placing ---

void Pane::MShowV() {
  // A right edge below 0 means the pane has not been placed, so nothing is shown.
  if (rect_.x2 < 0) return;
  visibility_ = Visibility::kVisible;
  Ref<List> whole = RegionOf(Bounds::Of(0, 0, width() - 1, height() - 1));
  // Showing runs a boxed job over the whole pane, on the pane itself.
  Ref<Job> job = Job::MakeBoxedU(std::move(whole));
  MRunJobI(job);
}

void Pane::MHideV() {
  // The parent repaints the pane's old place; a pane without a parent is not hidden here.
  if (!visible() || parent_ == nullptr) return;
  visibility_ = Visibility::kHidden;
  Ref<Job> job = Job::MakeBoxedU(RegionOf(bounds()));
  parent_->MRunJobI(job);
}

void Pane::MRefitV() {
  if (parent_ == nullptr) return;
  const Bounds old_place = bounds();
  MFitV();
  const Bounds new_place = bounds();
  Ref<List> region = RegionOf(new_place);
  // The parent repaints the new place together with the old one.
  SubtractIntoRegion(region, old_place, new_place);
  Ref<Job> job = Job::MakeBoxedU(std::move(region));
  parent_->MRunJobI(job);
}

void Pane::MFitV() {
  const int W = parent_ != nullptr ? parent_->width() : TheConsole().Columns();
  const int H = parent_ != nullptr ? parent_->height() : TheConsole().Rows();
  XY best = MBestInRangeSizeUXY(XY(0, 0), XY(W, H));
  // For example, with W 80, H 25 and a best size of 200×1, f is 640, the search runs from 8 to 80
  // and ends with mid 26, so the pane is sized again within 26 columns.
  if (best.x() >= W && H > 0) {
    // Rather than one long flat line, a box about as much wider than high as
    // the parent is: the width w with w × w close to area × W / H.
    const std::int32_t area = best.x() * best.y();
    const std::int32_t f = area * W / H;
    std::int32_t lo = area / H;
    std::int32_t hi = W;
    std::int32_t mid = W;  // when the search does not run at all
    while (lo <= hi) {
      mid = lo + (hi - lo) / 2;
      if (mid * mid > f) {
        hi = mid - 1;
      } else {
        lo = mid + 1;
      }
    }
    best = MBestInRangeSizeUXY(XY(0, 0), XY(mid, H));
  }
  MPlaceAtAnchorV(best);
}

void Pane::MPlaceAtAnchorV(XY size) {
  const int W = parent_ != nullptr ? parent_->width() : TheConsole().Columns();
  const int H = parent_ != nullptr ? parent_->height() : TheConsole().Rows();
  // Never larger than the parent, never outside it.
  const int w = std::min(size.x(), W);
  const int h = std::min(size.y(), H);
  // An anchor left outside by a shrunk screen counts from the edge it went past.
  const int top = std::clamp(static_cast<int>(anchor_.y1), 0, std::max(H - 1, 0));
  const int bottom = std::clamp(static_cast<int>(anchor_.y2), 0, std::max(H - 1, 0));
  const int left = std::clamp(static_cast<int>(anchor_.x1), 0, std::max(W - 1, 0));
  int row;
  // Below the anchor if the pane fits there, else above it, else against an edge; for example,
  // with H 25, bottom 20, top 18 and h 6, only 4 rows are free below, so row becomes 12.
  if ((H - 1) - bottom >= h) {
    row = bottom + 1;
  } else if (h <= top) {
    row = top - h;
  } else {
    // Against the edge where less of the pane is missing.
    row = h - ((H - 1) - bottom) <= h - top ? H - h : 0;
  }
  // Aligned with the anchor's left edge if it fits, else against the right edge, and never left of
  // column 0.
  const int column = std::max(W - left >= w ? left : W - w, 0);
  row = std::clamp(row, 0, std::max(H - h, 0));
  MSetRectV(column, row, column + w - 1, row + h - 1);
  placed_at_anchor_ = true;
}

void Pane::MSetAnchorV(Bounds rect) {
  // Only an active pane handling a key job moves the shared anchor, so display and listing passes
  // leave it alone.
  if (job_->kind() != JobKind::kKey || !MIsActiveI()) return;
  int ox, oy;
  AbsoluteOriginV(ox, oy);
  Screen().anchor = rect.Offset(ox, oy);
}

void Pane::MSetAnchorV() {
  MSetAnchorV(MGetWholeURect());
}

void Pane::MRepaintScreenV() {
  // The whole console is cleared first, then the screen pane shows itself and its children again.
  TheConsole().Clear(0x07);
  if (ContainerPane* screen_pane = ScreenPaneP()) screen_pane->MShowV();
}
