#include "app/lists_viewer.h"

#include <algorithm>

#include "app/content_checks.h"
#include "app/tree_marks.h"
#include "browse/list_browser.h"
#include "core/errors.h"
#include "core/list_cursor.h"
#include "listing/file_dir_registry.h"
#include "listing/file_line_tool.h"
#include "paths/list_spec.h"
#include "paths/notices.h"
#include "paths/path_name.h"
#include "platform/dir_watch.h"
#include "ui/box_pane.h"
#include "ui/dialog_pane.h"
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
  Ref<PathName> path = PathName::FromTextU(text);
  Ref<FileDir> added = MAddPathUFileDir(file_dir_.get(), nullptr, path.get());
  const int shown = added ? 1 : 0;
  // Null puts the unchanged listing back, read again if it was forgotten.
  MInstallFileDirI(std::move(added));
  return shown;
}

int ListsViewer::MInstallFileDirI(Ref<FileDir> fd) {
  if (!fd) fd = MTryUFileDir(file_dir_->spec());
  if (!fd) return 1;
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
    file_browser_->MSetListCursorV(CursorOver(file_dir_->entries(), MFileLinesToolP()));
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
    // The separator row and at least two file-list rows stay free.
    const int p = std::max(0, std::min<int>(path_size.y(), inner_height - 3));
    XY file_size = file_browser_->MBestInRangeSizeUXY(XY(inner_width, 0),
                                                      XY(outer_width - 2, inner_height - p - 1));
    const int f = file_size.y();
    const int left = BoxPane::kInset;
    const int right = outer_width - 1 - BoxPane::kInset;
    path_browser_->MSetRectV(left, BoxPane::kInset, right, p + 1);
    file_browser_->MSetRectV(left, p + 3, right, p + f + 2);
  }
  layout_stale_ = 0;
}
