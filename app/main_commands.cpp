// The commands of the lists viewer: what the user can do in the main window and
// in the path picker, and when the viewer's loop ends.
#include "app/lists_viewer.h"
#include "browse/boxed_list_browser.h"
#include "browse/list_browser.h"
#include "core/list.h"
#include "core/list_cursor.h"
#include "files/program_runner.h"
#include "listing/file_entry.h"
#include "paths/list_spec.h"
#include "paths/path_name.h"
#include "paths/path_row.h"
#include "platform/key_decoder.h"
#include "ui/box_pane.h"
#include "ui/confirm_pane.h"
#include "ui/dialog_pane.h"
#include "ui/job.h"
#include "ui/keys.h"

namespace {

constexpr std::uint16_t kAltA = 0x1E00;
constexpr std::uint16_t kAltC = 0x2E00;
constexpr std::uint16_t kAltD = 0x2000;
constexpr std::uint16_t kAltE = 0x1200;
constexpr std::uint16_t kAltF = 0x2100;
constexpr std::uint16_t kAltG = 0x2200;
constexpr std::uint16_t kAltI = 0x1700;
constexpr std::uint16_t kAltJ = 0x2400;
constexpr std::uint16_t kAltK = 0x2500;
constexpr std::uint16_t kAltL = 0x2600;
constexpr std::uint16_t kAltN = 0x3100;
constexpr std::uint16_t kAltO = 0x1800;
constexpr std::uint16_t kAltP = 0x1900;
constexpr std::uint16_t kAltS = 0x1F00;
constexpr std::uint16_t kAltU = 0x1600;
constexpr std::uint16_t kAltV = 0x2F00;
constexpr std::uint16_t kAltX = 0x2D00;

constexpr char kAboutTitle[] = "About this program";
constexpr char kAboutText[] = "QIM version " QIM_VERSION
                              "\n\nLooks at several directory trees at once:\n"
                              "every file name once, each of its versions on a line,\n"
                              "and which of the trees hold that version.";

}  // namespace

int ListsViewer::MHandleJobI() {
  if (layout_stale_ != 0) MSplitPanesV();
  int result = 0;
  // The dialog shows as a popup: a click outside it closes it as Esc does.
  if (active_dialog_ != nullptr && PressOutsideI(job(), active_dialog_)) {
    MSetJobV(Job::MakeKeyU(key::kEsc).get());
  }
  if (active_dialog_ != nullptr) result = MHandleDialogJobI();
  // The path list never holds the focus, so its wheel is taken here.
  if (active_dialog_ == nullptr && IsMouseJob(job())) MTakePathWheelV();
  // The browser's own keys (movement, search) win over every command.
  HashItem* before = file_browser_->MGetCurrentPHashItem();
  MPassToI(file_browser_);
  const JobKind kind = job()->kind();
  // The column cursor's status follows the file-list cursor.
  if (display_.column >= 0 && kind != JobKind::kDisplay &&
      file_browser_->MGetCurrentPHashItem() != before) {
    MRepaintStatusV();
  }
  if (active_dialog_ == nullptr && (kind == JobKind::kKey || kind == JobKind::kMenuListing)) {
    const int offered = MOfferCommandsI();
    if (offered != 0) result = offered;
  }
  MPassToI(path_browser_);
  // The notes go on rows inside the frame's margin, before the box paints it.
  if (kind == JobKind::kDisplay) MPaintNotesV();
  if (result == 0) {
    // Abandoning is the last resort of every key.
    result = MPassToI(box_);
    if (result == 2 && spec()->picker() == 0 &&
        ConfirmContinueI(nullptr, "Quitting program.") == Reply::kRefused) {
      result = 0;
    }
  }
  if (result != 0) MSetActiveV(0);
  BlankPane::MHandleJobI();
  return result;
}

int ListsViewer::MOfferCommandsI() {
  int result = 0;
  // Held: viewing may install another listing, which lets the entry go.
  Ref<FileEntry> e = ShareRef(static_cast<FileEntry*>(file_browser_->MGetCurrentPHashItem()));
  if (MOfferI(kAltA, kAboutTitle) != 0) ConfirmContinueI(kAboutTitle, kAboutText);
  if (e && e->kind() == EntryKind::kPresentPath) {
    if (MOfferI(key::kEnter, "Pick present path") != 0) result = 1;
  } else if (e) {
    if (MOfferI(key::kEnter, "View this") != 0) MViewEntryI(e.get(), ViewMethod::kByName);
  }
  if (e && e->kind() == EntryKind::kFound && !e->IsDirectory()) {
    if (MOfferI(kAltV, "View with selectable method") != 0)
      MViewEntryI(e.get(), ViewMethod::kChoose);
  }
  if (mode_ == Mode::kViewer) {
    const std::int32_t paths = spec()->paths()->count();
    {
      OfferGroup group(*this, "Lists Displayed");
      MOfferDialogCommandV(kAltF, DialogCommand::kChangeFileMask, "Change File Mask");
      MOfferDialogCommandV(kAltI, DialogCommand::kIncludePath, "Include Path");
      if (paths > 0) {
        MOfferDialogCommandV(kAltS, DialogCommand::kSubstitutePath, "Substitute Path");
        MOfferDialogCommandV(kAltE, DialogCommand::kExcludePath, "Exclude Path");
      }
      MOfferDialogCommandV(kAltL, DialogCommand::kEditExclusions, "Leave names out");
    }
    if (paths > 0) {
      {
        OfferGroup group(*this, "File Operations");
        MOfferDialogCommandV(kAltD, DialogCommand::kDeleteFiles,
                             "Delete regular or directory files");
        MOfferDialogCommandV(kAltC, DialogCommand::kCopyFiles, "Copy regular or directory files");
        MOfferDialogCommandV(kAltN, DialogCommand::kRenameFile, "reName a file");
      }
      MOfferDialogCommandV(kAltX, DialogCommand::kExitToDirectory, "Exit to directory");
      MOfferComparingCommandsV(e.get());
      OfferGroup group(*this, "Many Paths");
      MOfferPathListCommandsV();
      MOfferColumnCommandsV();
    }
  }
  if (MOfferI(kAltO, "shell to dOs") != 0) MShellToDosV();
  return result;
}

void ListsViewer::MOfferDialogCommandV(int key, DialogCommand command, const char* label) {
  if (MOfferI(key, label) != 0) MOpenCommandDialogV(command, label);
}

void ListsViewer::MShellToDosV() {
  // The shell starts in the directory shown: the current path's, unless that path lies
  // inside an archive, where it starts in the current directory.
  std::string directory;
  if (HashItem* current = path_browser_->list_cursor()->MCurrentPHashItem()) {
    auto* pair = dynamic_cast<List*>(current);
    auto* row = pair != nullptr ? dynamic_cast<PathRow*>(pair->ElementAtP(1)) : nullptr;
    if (row != nullptr && row->path() != nullptr && !row->path()->InArchive()) {
      directory = row->path()->DisplayText();
    }
  }
  MShellToDosI(directory.empty() ? nullptr : directory.c_str());
  // Anything on disk may have changed while the shell ran.
  MInstallFileDirI(nullptr);
  MShowV();
}

void ListsViewer::MOfferPathListCommandsV() {
  const bool hidden = HiddenPathRowsI() > 0;
  if (MOfferI(kAltP, "fold or unfold the Path list") != 0) {
    MSetPathsFoldedV(paths_folded_ == 0 ? 1 : 0);
    MSplitPanesV();
    MShowV();
  }
  if (MOfferI(kAltK, "Key legend of all paths") != 0) MShowKeyLegendV();
  if (hidden && paths_folded_ == 0) {
    if (MOfferI(kAltU, "scroll the path list Up a row") != 0) MScrollPathsByV(-1);
    if (MOfferI(kAltJ, "Jump the path list a row down") != 0) MScrollPathsByV(1);
  }
}

void ListsViewer::MShowKeyLegendV() {
  auto* legend =
      new BoxedListBrowser(nullptr,
                           std::make_unique<ListCursor>(ShareRef(file_dir_->key_list()),
                                                        ShareRef(file_dir_->key_list_tool()), 1),
                           "Paths and their keys", BoxPane::Style::kWindow, 0);
  legend->MRunI();
  delete legend;
}

void ListsViewer::MOfferColumnCommandsV() {
  if (MOfferI(kAltG, "toggle the Grid of versions by tree") != 0) {
    MSetMatrixV(display_.matrix ? 0 : 1);
    MShowV();
  }
  const std::int32_t paths = spec()->paths()->count();
  if (MOfferI(key::kRight, "column cursor Right, to the next tree") != 0) {
    MSetColumnV(display_.column < 0 ? 0 : std::min(display_.column + 1, paths - 1));
    MShowV();
  }
  if (display_.column >= 0 &&
      MOfferI(key::kLeft, "column cursor Left, to the previous tree") != 0) {
    // Left of the first tree the column cursor goes away.
    MSetColumnV(display_.column - 1);
    MShowV();
  }
}

void ListsViewer::MTakePathWheelV() {
  const MouseEvent mouse = MouseReport();
  if (mouse.action != MouseAction::kWheelUp && mouse.action != MouseAction::kWheelDown) return;
  int ox, oy;
  path_browser_->AbsoluteOriginV(ox, oy);
  const Bounds area = path_browser_->list_area();
  const int x = mouse.x - ox;
  const int y = mouse.y - oy;
  if (x < area.x1 || x > area.x2 || y < area.y1 || y > area.y2) return;
  MSetJobV(Job::WithStateU(ShareRef(job()), Job::kConsumed).get());
  MScrollPathsByV(mouse.action == MouseAction::kWheelUp ? -3 : 3);
}
