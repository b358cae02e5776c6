#include "app/lists_viewer.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "app/content_checks.h"
#include "app/path_picker.h"
#include "app/tree_marks.h"
#include "browse/list_browser.h"
#include "core/errors.h"
#include "core/list_cursor.h"
#include "listing/file_dir_registry.h"
#include "listing/file_entry.h"
#include "listing/file_line_tool.h"
#include "paths/list_spec.h"
#include "paths/notices.h"
#include "paths/path_name.h"
#include "paths/path_row.h"
#include "platform/dir_watch.h"
#include "ui/box_pane.h"
#include "ui/dialog_pane.h"
#include "ui/job.h"
#include "ui/region.h"
#include "ui/screen.h"
#include "ui/text_block.h"
#include "ui/xy.h"

namespace {

constexpr char kViewerTitle[] = "File Lists Viewer";
constexpr char kPickerTitle[] = "Path Picker";

// A cursor over a list of the FileDir, drawn by one of its tools.
std::unique_ptr<ListCursor> CursorOver(List* list, Tool* tool) {
  return std::make_unique<ListCursor>(ShareRef(list), ShareRef(tool), 1);
}

}  // namespace

ListsViewer::ListsViewer(Pane* parent, Mode mode) : BlankPane(parent), mode_(mode) {
  // The listing of no paths: no rows, no entries.
  Ref<ListSpec> empty = ListSpec::MakeU(List::EmptyU(), mode_ == Mode::kPicker ? 1 : 0, nullptr);
  file_dir_ = MTryUFileDir(empty.get());
  if (!file_dir_) FatalError("ListsViewer: no listing of no paths");
  box_ = new BoxPane(this, mode_ != Mode::kViewer ? kPickerTitle : kViewerTitle, this,
                     BoxPane::Style::kWindow);
  file_browser_ =
      new ListBrowser(this, CursorOver(file_dir_->entries(), file_dir_->file_line_tool()), 0);
  file_browser_->MSetSearchStringV("");
  file_browser_->MSetActiveV(1);
  path_browser_ =
      new ListBrowser(this, CursorOver(file_dir_->key_list(), file_dir_->key_list_tool()), 0);
  // The path list never holds the focus.
  path_browser_->SetCursorHighlightV(0);
  file_browser_->SetCellPainterV([this](ListBrowser* browser, HashItem* item,
                                        const TextBlock* block, int x, int y, ColourPair colour,
                                        Ref<List>& region) {
    MPaintVersionCellsV(browser, item, block, x, y, colour, region);
  });
  // The main window follows the disk while it waits for keys.
  if (mode_ == Mode::kViewer) {
    SetIdleWorkV(this, [](Pane* owner) {
      auto* viewer = static_cast<ListsViewer*>(owner);
      viewer->MFollowDiskV();
      viewer->MFollowMarksV();
      viewer->MFollowContentV();
    });
  }
}

ListsViewer::~ListsViewer() {
  ClearIdleWorkV(this);
  tree_marks_.reset();
  content_checks_.reset();
  content_dir_.Reset();
  content_around_.Reset();
  marking_tool_.Reset();
  shown_tool_.Reset();
  shown_base_.Reset();
  marked_dir_.Reset();
  asked_around_.Reset();
  if (active_dialog_ != nullptr) MCloseCommandDialogV();
  delete file_browser_;
  delete path_browser_;
  file_dir_.Reset();
  delete box_;
}

void ListsViewer::MRefreshV() {
  file_browser_->MRefreshV();
  box_->MShowV();
  if (active_dialog_ != nullptr) active_dialog_->MRefreshV();
}

void ListsViewer::MSetRectV(int x1, int y1, int x2, int y2) {
  Pane::MSetRectV(x1, y1, x2, y2);
  box_->MSetRectV(0, 0, x2 - x1, y2 - y1);
  MSplitPanesV();
  // An open command dialog is fitted again inside the new window (a resize).
  if (active_dialog_ != nullptr) active_dialog_->MFitV();
}

XY ListsViewer::MBestInRangeSizeUXY(XY, XY maximum) {
  XY interior = BoxPane::InteriorSizeUXY(maximum);
  XY least = box_->MinimumInteriorWidthUXY(interior);
  XY paths = path_browser_->MBestInRangeSizeUXY(least, interior);
  XY files = file_browser_->MBestInRangeSizeUXY(least, interior);
  // The frame's insets and the separator row between the lists.
  const int width = std::max(paths.x(), files.x()) + BoxPane::kTotalInset;
  const int height = files.y() + paths.y() + BoxPane::kTotalInset + 1;
  return XY(std::min(width, maximum.x()), std::min(height, maximum.y()));
}

int ListsViewer::MAddPathI(const char* text) {
  Ref<PathName> path = PathOfFieldU(text);
  if (!path) return 0;
  Ref<FileDir> added = MAddPathUFileDir(file_dir_.get(), nullptr, path.get());
  const int shown = added ? 1 : 0;
  // Null puts the unchanged listing back, read again if it was forgotten.
  MInstallFileDirI(std::move(added));
  return shown;
}

int ListsViewer::MInstallFileDirI(Ref<FileDir> fd) {
  if (!fd) fd = MTryUFileDir(file_dir_->spec());
  if (!fd) return 1;
  if (mode_ == Mode::kViewer) MAssignKeysV(fd.get());
  Ref<HashItem> current = ShareRef(file_browser_->MGetCurrentPHashItem());
  file_dir_ = std::move(fd);
  MAttachListsV();
  MReturnToItemV(current.get(), -1);
  return 0;
}

void ListsViewer::MReturnToItemV(HashItem* item, int gone_direction) {
  if (item == nullptr) return;
  file_browser_->MGoToItemV(item, 1);
  file_browser_->MStepI(-1);
  file_browser_->MStepI(1);
  // The cursor now stands on the name, else on the one before it.
  HashItem* at = file_browser_->MGetCurrentPHashItem();
  if (gone_direction > 0 && at != nullptr && FileEntry::EntryOrderI(at, item) < 0 &&
      file_browser_->MStepI(1) != 0 && file_browser_->MGetCurrentPHashItem() == nullptr) {
    file_browser_->MStepI(-1);
  }
}

void ListsViewer::MFollowDiskV() {
  FileDirRegistry::Program().MSyncWatchesV();
  // A dialog acts on the entries it was opened over: they stay until it closes.
  if (active_dialog_ != nullptr) return;
  const std::uint64_t news = DirWatchNews();
  if (news == seen_news_) return;
  seen_news_ = news;
  // Still cached means still current; a stale listing is forgotten by the look.
  Ref<FileDir> cached = MLookUpUFileDir(file_dir_->spec());
  if (cached.get() == file_dir_.get()) return;
  // A path gone unreadable keeps the listing as it was, without a message: the next
  // change tries again, and the user's next step there reports it.
  QuietUnreadablePaths quiet;
  if (MInstallFileDirI(std::move(cached)) == 0) MShowV();
}

void ListsViewer::MAttachListsV() {
  if (content_checks_ != nullptr && content_dir_.get() != file_dir_.get()) MRestartContentV();
  if (tree_marks_ != nullptr && marked_dir_.get() != file_dir_.get()) MRestartMarksV();
  if (differences_only_ != 0) {
    MAttachDifferencesV();
  } else {
    file_browser_->MSetListCursorV(CursorOver(file_dir_->entries(), MShownLinesToolP()));
    path_browser_->MSetListCursorV(CursorOver(file_dir_->key_list(), file_dir_->key_list_tool()));
  }
  layout_stale_ = 1;
}

void ListsViewer::MSplitPanesV() {
  const int outer_width = width();
  const int inner_width = outer_width - BoxPane::kTotalInset;
  const int inner_height = height() - BoxPane::kTotalInset;
  if (inner_height > 0) {
    XY path_size =
        path_browser_->MBestInRangeSizeUXY(XY(inner_width, 0), XY(inner_width, inner_height));
    // Past ten rows the path list takes no more than a third of the interior, so the
    // file list keeps rows with many paths; folded, it keeps its heading only.
    // (The heading and nine paths always fit, with the line of what is hidden too.)
    const int least = 10 + (differences_only_ != 0 ? 1 : 0);
    int p = std::min<int>(path_size.y(), std::max(least, inner_height / 3));
    if (paths_folded_ != 0) p = std::min(p, 1);
    // The separator row and at least two file-list rows stay free.
    p = std::max(0, std::min<int>(p, inner_height - 3));
    // The file list's lines are fitted to its width and rows (below its heading).
    LineDisplay display = display_;
    display.width = inner_width;
    display.rows = std::max(1, inner_height - p - 2);
    const std::int32_t paths = spec()->paths()->count();
    if (display.column >= paths) display.column = paths - 1;
    if (!(display == display_)) {
      display_ = display;
      MRetoolFileListV();
    }
    XY file_size = file_browser_->MBestInRangeSizeUXY(XY(inner_width, 0),
                                                      XY(outer_width - 2, inner_height - p - 1));
    const int f = file_size.y();
    const int left = BoxPane::kInset;
    const int right = outer_width - 1 - BoxPane::kInset;
    path_browser_->MSetRectV(left, BoxPane::kInset, right, p + 1);
    file_browser_->MSetRectV(left, p + 3, right, p + f + 2);
    separator_row_ = p + 2;
    // The path list is laid out from its first row again: it goes back to where the
    // user scrolled it.
    if (p > 1) MScrollPathsToV(path_top_);
  }
  layout_stale_ = 0;
}

void ListsViewer::MSetPathsFoldedV(int on) {
  paths_folded_ = static_cast<std::int16_t>(on != 0 ? 1 : 0);
  layout_stale_ = 1;
}

std::int32_t ListsViewer::HiddenPathRowsI() const {
  std::int32_t above = 0;
  std::int32_t below = 0;
  path_browser_->MHiddenItemsV(above, below);
  return above + below;
}

std::string ListsViewer::PathsNoteText() const {
  std::int32_t above = 0;
  std::int32_t below = 0;
  path_browser_->MHiddenItemsV(above, below);
  // Hiding entries adds the line of what is hidden after the paths: it is no path.
  if (differences_only_ != 0 && below > 0) --below;
  if (above + below == 0) return std::string();
  const std::int32_t paths = spec()->paths()->count();
  std::string text = "-- " + std::to_string(above + below) + " of " + std::to_string(paths) +
                     (paths == 1 ? " path" : " paths");
  if (paths_folded_ != 0) {
    return "-- " + std::to_string(paths) + (paths == 1 ? " path" : " paths") +
           " folded: Alt-P shows them, Alt-K lists them --";
  }
  text += " hidden (" + std::to_string(above) + " up, " + std::to_string(below) +
          " down): Alt-U/J scroll, Alt-P fold, Alt-K all --";
  return text;
}

void ListsViewer::MPaintNotesV() {
  Ref<List>& region = job()->region();
  const int left = BoxPane::kInset;
  const int room = width() - BoxPane::kTotalInset;
  if (separator_row_ < 0 || room <= 0) return;
  std::string note = PathsNoteText();
  MSetColourV(Colours().default_pair);
  if (!note.empty()) {
    if (static_cast<int>(note.size()) > room) note.resize(static_cast<size_t>(room));
    MPutTextV(note.data(), static_cast<int>(note.size()), region, left, separator_row_);
  }
  // The column cursor's status goes on the blank row under the file list.
  std::string status = ColumnStatusText();
  if (!status.empty() && height() > BoxPane::kTotalInset) {
    if (static_cast<int>(status.size()) > room) status.resize(static_cast<size_t>(room));
    MPutTextV(status.data(), static_cast<int>(status.size()), region, left, height() - 2);
  }
}

Tool* ListsViewer::MShownLinesToolP() const {
  Tool* base = MFileLinesToolP();
  if (display_ == LineDisplay()) return base;
  if (shown_tool_ && shown_base_.get() == base && shown_display_ == display_) {
    return shown_tool_.get();
  }
  shown_base_ = ShareRef(base);
  shown_display_ = display_;
  shown_tool_ = static_cast<FileLineTool*>(base)->WithDisplayU(display_);
  return shown_tool_.get();
}

void ListsViewer::MRetoolFileListV() {
  Ref<HashItem> current = ShareRef(file_browser_->MGetCurrentPHashItem());
  MAttachListsV();
  if (current) {
    file_browser_->MGoToItemV(current.get(), 1);
    file_browser_->MStepI(-1);
    file_browser_->MStepI(1);
  }
}

void ListsViewer::MSetMatrixV(int on) {
  display_.matrix = on != 0;
  MRetoolFileListV();
}

void ListsViewer::MSetColumnV(std::int32_t column) {
  const std::int32_t paths = spec()->paths()->count();
  display_.column = column < 0 || paths == 0 ? -1 : std::min(column, paths - 1);
  MRetoolFileListV();
}

std::string ListsViewer::ColumnStatusText() {
  if (display_.column < 0) return std::string();
  List* keys = file_dir_->key_list();
  if (display_.column >= keys->count()) return std::string();
  auto* pair = static_cast<List*>(keys->ElementAtP(display_.column));
  auto* key = static_cast<StringItem*>(pair->ElementAtP(0));
  auto* row = static_cast<PathRow*>(pair->ElementAtP(1));
  std::string text = "KEY ";
  text.append(key->text(), static_cast<size_t>(key->length()));
  text += "  ";
  auto* e = static_cast<FileEntry*>(file_browser_->MGetCurrentPHashItem());
  const std::int32_t held =
      e != nullptr && e->kind() == EntryKind::kFound ? VersionHeldI(e, row->path()) : -1;
  if (e == nullptr || e->kind() != EntryKind::kFound) {
    // "{ Parent }" and the picker's entry belong to no tree: the path alone.
  } else if (held < 0) {
    text += "-  not in this tree";
  } else {
    FileVersion* v = e->VersionAtP(held);
    char fields[96];
    const unsigned date = v->date();
    const unsigned time = v->time();
    const unsigned a = v->attribute();
    std::snprintf(
        fields, sizeof fields, "v%d of %d  %s  %04u-%02u-%02u %02u:%02u:%02u  %c%c%c%c", held + 1,
        e->version_count(), e->IsDirectory() ? "<DIR>" : std::to_string(v->size()).c_str(),
        1980u + (date >> 9), (date >> 5) & 0x0Fu, date & 0x1Fu, time >> 11, (time >> 5) & 0x3Fu,
        2u * (time & 0x1Fu), (a & 0x20) != 0 ? 'A' : '-', (a & 0x04) != 0 ? 'S' : '-',
        (a & 0x02) != 0 ? 'H' : '-', (a & 0x01) != 0 ? 'R' : '-');
    text += fields;
  }
  if (e == nullptr || e->kind() != EntryKind::kFound) return text + row->path()->DisplayText();
  return text + "  " + row->path()->DisplayText();
}

void ListsViewer::MRepaintStatusV() {
  if (height() <= BoxPane::kTotalInset || !visible()) return;
  const int row = height() - 2;
  Ref<Job> repaint = Job::MakeBoxedU(
      RegionOf(Bounds::Of(BoxPane::kInset, row, width() - 1 - BoxPane::kInset, row)));
  MRunJobI(repaint);
}

void ListsViewer::MScrollPathsToV(std::int32_t top) {
  std::int32_t above = 0;
  std::int32_t below = 0;
  path_browser_->MHiddenItemsV(above, below);
  top = std::max(0, std::min(top, above + below));
  if (top != above) path_browser_->MScrollViewV(top - above);
  path_top_ = top;
}

void ListsViewer::MScrollPathsByV(std::int32_t rows) {
  path_browser_->MScrollViewV(rows);
  std::int32_t below = 0;
  path_browser_->MHiddenItemsV(path_top_, below);
  MShowV();
}

void ListsViewer::MPaintVersionCellsV(ListBrowser* browser, HashItem* item, const TextBlock* block,
                                      int x, int y, ColourPair colour, Ref<List>& region) {
  auto* e = dynamic_cast<FileEntry*>(item);
  if (e == nullptr || e->kind() != EntryKind::kFound || e->name() == nullptr) return;
  // Where the tool put the cells: after the name field, or on the row after a long name.
  const bool name_row =
      std::strlen(e->name()) + 1 > static_cast<size_t>(FileLineTool::kColumnsStart);
  if (!DrawsAsMatrixI(display_, e, name_row)) return;
  List* keys = file_dir_->key_list();
  const int cell = MatrixCellWidthI(display_, keys->count());
  const int per_row = MatrixCellsPerRowI(display_, cell);
  // Foregrounds that read on the list's cyan and the stripes' green, v1 first.
  static constexpr std::int16_t kVersionColours[] = {1, 4, 15, 5, 0, 6, 8, 14};
  for (std::int32_t t = 0; t < keys->count(); ++t) {
    auto* row = static_cast<PathRow*>(static_cast<List*>(keys->ElementAtP(t))->ElementAtP(1));
    const std::int32_t held = VersionHeldI(e, row->path());
    if (held < 0) continue;
    const int r = (name_row ? 1 : 0) + t / per_row;
    const int c = FileLineTool::kColumnsStart + (t % per_row) * cell;
    if (r >= block->height() || c + cell > block->width()) continue;
    browser->MSetColourV(ColourPair{kVersionColours[held % 8], colour.background});
    browser->MPutCellsV(block->Row(r) + c, cell, region, x + c, y + r);
  }
}

void ListsViewer::MAssignKeysV(FileDir* fd) {
  List* paths = fd->spec()->paths();
  const std::int32_t count = paths->count();
  std::vector<std::int32_t> slot_of(static_cast<size_t>(count), -1);
  auto slot_holding = [this](PathName* p) {
    for (size_t s = 0; s < key_slots_.size(); ++s) {
      if (key_slots_[s].get() == p) return static_cast<std::int32_t>(s);
    }
    return -1;
  };
  std::vector<Ref<PathName>> slots(key_slots_.size());
  std::int32_t kept = 0;
  for (std::int32_t i = 0; i < count; ++i) {
    auto* p = static_cast<PathName*>(paths->ElementAtP(i));
    std::int32_t s = -1;
    // A step: the key of the path this one moved from.
    for (const auto& carried : key_carry_) {
      if (carried.second.get() == p && (s = slot_holding(carried.first.get())) >= 0) break;
    }
    if (s < 0) s = slot_holding(p);
    if (s >= 0 && !slots[static_cast<size_t>(s)]) {
      slots[static_cast<size_t>(s)] = ShareRef(p);
      slot_of[static_cast<size_t>(i)] = s;
      ++kept;
    }
  }
  key_carry_.clear();
  if (kept == 0) {
    // A new set: the keys start again.
    slots.clear();
  } else {
    // A path that replaced one left alone takes its key; others take new keys.
    std::vector<std::int32_t> left;
    for (size_t s = 0; s < key_slots_.size(); ++s) {
      if (key_slots_[s] && !slots[s]) left.push_back(static_cast<std::int32_t>(s));
    }
    std::int32_t added = 0;
    for (std::int32_t i = 0; i < count; ++i) added += slot_of[static_cast<size_t>(i)] < 0 ? 1 : 0;
    if (added != static_cast<std::int32_t>(left.size())) left.clear();
    size_t next_left = 0;
    for (std::int32_t i = 0; i < count; ++i) {
      if (slot_of[static_cast<size_t>(i)] >= 0 || next_left >= left.size()) continue;
      const std::int32_t s = left[next_left++];
      slots[static_cast<size_t>(s)] = ShareRef(static_cast<PathName*>(paths->ElementAtP(i)));
      slot_of[static_cast<size_t>(i)] = s;
    }
  }
  std::vector<std::string> keys;
  for (std::int32_t i = 0; i < count; ++i) {
    std::int32_t s = slot_of[static_cast<size_t>(i)];
    if (s < 0) {
      s = static_cast<std::int32_t>(slots.size());
      slots.push_back(ShareRef(static_cast<PathName*>(paths->ElementAtP(i))));
    }
    keys.push_back(PathKeyText(s));
  }
  key_slots_ = std::move(slots);
  fd->MSetKeysV(std::move(keys));
}

void ListsViewer::MRestartKeysV() {
  key_slots_.clear();
  MAssignKeysV(file_dir_.get());
  MAttachListsV();
}
