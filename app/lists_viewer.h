#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/ref.h"
#include "listing/file_dir.h"
#include "listing/version_matrix.h"
#include "listing/version_rules.h"
#include "ui/blank_pane.h"

class BoxPane;
class FileLineTool;
class ContentChecks;
class TreeMarks;
class DialogPane;
class FileEntry;
class LineEditPane;
class ListBrowser;
class PathName;
class SelectBrowser;
class TextBlock;
struct ColourPair;

// The window the user works in: the path list above the merged file list, both
// inside a framed box. The program's main window is one (mode kViewer, built in
// the entry routine's frame); the path picker is another (mode kPicker, which
// lists directories only and ends its loop with 1 when a path is picked).
//
// A viewer lives in storage its caller provides, or is made with new; either
// way its destructor takes everything it built down again.
class ListsViewer : public BlankPane {
 public:
  enum class Mode : std::int16_t { kViewer = 0, kPicker = 1 };

  // How a file's viewing method is settled: by its name ("View this") or by
  // asking the user ("View with selectable method").
  enum class ViewMethod { kByName, kChoose };

  // The commands that open a dialog; kNone while no dialog is open.
  enum class DialogCommand : std::int16_t {
    kNone = -1,
    kIncludePath = 0,
    kExcludePath = 1,
    kSubstitutePath = 2,
    kChangeFileMask = 3,
    kDeleteFiles = 4,
    kCopyFiles = 5,
    kRenameFile = 6,
    kExitToDirectory = 7,
    kEditExclusions = 8,
  };

  // The slots of the open command dialog's lists and edit lines.
  enum DialogElement {
    kSelectedPathList = 0,
    kSourceTemplateList,
    kPathEditLine,
    kMaskEditLine,
    kNewNameEditLine,
    kSpareElement,  // starts and stays null
    kDialogElements
  };

  // Starts with the listing of no paths. A null parent makes a top-level pane.
  ListsViewer(Pane* parent, Mode mode);
  ~ListsViewer() override;

  // Repaints the file list's current line and the frame, then the open dialog.
  void MRefreshV() override;
  // Places the viewer; the frame takes the whole of it and the lists are laid
  // out again inside.
  void MSetRectV(int x1, int y1, int x2, int y2) override;
  // Both lists' best sizes inside the frame, with the frame and the separator
  // row around them, cut down to the maximum.
  XY MBestInRangeSizeUXY(XY minimum, XY maximum) override;
  // The main command set: 0 goes on, 1 a path was picked, 2 the program (or the
  // picker) is to end.
  int MHandleJobI() override;

  // Adds the path a text names to the shown paths, reading it. Nonzero when the
  // path is shown now (also when it was shown already and the user let the
  // duplicate go), 0 when it was refused: unreadable, or the duplicate message
  // abandoned.
  int MAddPathI(const char* text);
  // Shows the FileDir (taken over), keeping the file-list cursor on the same
  // name or its nearest neighbour. Null reads the shown paths again (from the
  // cache while nothing on disk changed). 0, or nonzero with nothing changed
  // when no FileDir could be had.
  int MInstallFileDirI(Ref<FileDir> fd);
  // At an idle moment of the main window: when the directory watch reported
  // changes, reads the shown listing again if it went stale and repaints, the
  // cursor staying on its name. Waits while a command dialog is open.
  void MFollowDiskV();
  // Gives both browsers fresh cursors over the shown FileDir's lists; the
  // layout follows at the next job.
  void MAttachListsV();
  // Puts the file-list cursor on the entry's name; when the name left the list, on the
  // next name (gone_direction > 0, the one before it at the end) or on the one before it.
  void MReturnToItemV(HashItem* item, int gone_direction);
  // Hides the entries that are the same in every path (on nonzero) or shows them
  // again; the file-list cursor stays on its name or the neighbour. Main window only.
  void MSetDifferencesOnlyV(int on);
  int differences_only() const { return differences_only_; }
  // Compare mode (on nonzero): every directory entry gets a mark saying whether all below
  // it is the same in the paths that hold it, worked out in the background. Main window
  // only.
  void MSetCompareModeV(int on);
  int compare_mode() const { return tree_marks_ != nullptr ? 1 : 0; }
  // At an idle moment in compare mode: takes in the marks that arrived and repaints,
  // then asks for the directories around the file-list cursor that have none yet.
  void MFollowMarksV();
  // Content checks (on nonzero): versions of a file with equal sizes and attributes and
  // other times are compared by their bytes in the background; versions of equal bytes
  // share one line. Compare mode's marks follow the same rule. Main window only.
  void MSetContentChecksV(int on);
  int content_checks() const { return content_checks_ != nullptr ? 1 : 0; }
  // At an idle moment with content checks on: takes in the verdicts that arrived, asks
  // for the files around the file-list cursor and repaints what changed.
  void MFollowContentV();
  // The rules the shown listing's versions are told apart by, content checks included.
  VersionRules RulesInForce() const;
  // Shares the interior between the path list (as many rows as it wants, up to
  // all but three, and past ten rows no more than a third) and the file list below
  // it, with one separator row between. The separator row says how many paths are
  // hidden when the path list cannot show them all.
  void MSplitPanesV();
  // Gives the shown paths the keys "1", "2" and onwards in the order shown; from then
  // on each tree keeps its key while the set changes.
  void MRestartKeysV();
  // Folds the path list to its heading row (on nonzero) or shows it again.
  void MSetPathsFoldedV(int on);
  int paths_folded() const { return paths_folded_; }
  // The rows of paths the path list does not show (0 when all show).
  std::int32_t HiddenPathRowsI() const;
  // What the separator row under the path list says; empty when all paths show.
  std::string PathsNoteText() const;
  // Shows every entry as a version-matrix row (on nonzero), or entries the classic way
  // except those whose versions would not fit the file list.
  void MSetMatrixV(int on);
  int matrix() const { return display_.matrix ? 1 : 0; }
  // Puts the column cursor on the path of the key-list index, or takes it away (-1).
  void MSetColumnV(std::int32_t column);
  std::int32_t column() const { return display_.column; }
  // What the status row under the file list says while the column cursor is shown: the
  // tree's key and the version it holds of the current entry, with its path.
  std::string ColumnStatusText();

  Mode mode() const { return mode_; }
  FileDir* file_dir() const { return file_dir_.get(); }
  ListSpec* spec() const { return file_dir_->spec(); }
  ListBrowser* file_browser() const { return file_browser_; }
  ListBrowser* path_browser() const { return path_browser_; }
  BoxPane* box() const { return box_; }
  bool layout_stale() const { return layout_stale_ != 0; }
  DialogPane* active_dialog() const { return active_dialog_; }
  DialogCommand active_command() const { return active_command_; }
  Pane* dialog_element(DialogElement slot) const { return dialog_elements_[slot]; }
  // The host path of the directory "Exit to directory" made current; empty
  // until the program ends that way.
  const std::string& exit_directory() const { return exit_directory_; }

 private:
  // --- The command dialogs (command_dialogs.cpp) ---
  // Opens the dialog of a command with the command's label as its title.
  void MOpenCommandDialogV(DialogCommand command, const char* title);
  // The open dialog's handling of the current job: 0, or 2 when the program is
  // to end. Closes the dialog when its command is done or abandoned.
  int MHandleDialogJobI();
  // Destroys the open dialog and its elements and gives the file list the focus
  // again.
  void MCloseCommandDialogV();
  // What the open dialog's command did with the current job.
  enum class DialogStep {
    kStay,   // nothing done, or a check or the operation failed: the dialog stays
    kClose,  // done: the dialog closes and the viewer is shown again
    kEnd,    // the program is to end
  };
  // The offers of the path, mask, exclusion and exit commands.
  DialogStep MOfferListCommandsI();
  // Installs the exclusion patterns of the dialog's line and reads the shown paths
  // again; an incomplete pattern or an unreadable path keeps the dialog open.
  DialogStep MChangeExclusionsI();
  // The offers of the file operations (file_commands.cpp).
  DialogStep MOfferFileCommandsI();
  DialogStep MDeleteFilesI();
  DialogStep MCopyFilesI();
  DialogStep MRenameFileI();
  // Puts the file-list cursor on the entry named like the mask, or next to
  // where it would stand on the tie direction's side.
  void MGoToNamedEntryV(const std::string& mask, int tie_direction);
  // Puts the display text of the list's selected path into the line and gives
  // the line the focus.
  void MCopyTemplateV(SelectBrowser* list, LineEditPane* line);
  // The element in a slot, or null.
  SelectBrowser* ListSlotP(DialogElement slot) const;
  LineEditPane* LineSlotP(DialogElement slot) const;

  // --- Viewing an entry (view_selection.cpp) ---
  // Views the entry: a browse step of every path, or the text viewer. 0 when
  // done or nothing to do, nonzero when the user abandoned a message.
  int MViewEntryI(FileEntry* e, ViewMethod method);

  // --- Commands (main_commands.cpp) ---
  // The commands for the current entry and mode; 1 when a path was picked.
  int MOfferCommandsI();
  // Offers a dialog command and opens its dialog when it is chosen.
  void MOfferDialogCommandV(int key, DialogCommand command, const char* label);
  // Runs the shell, then reads the shown paths again and repaints.
  void MShellToDosV();
  // The commands that scroll, fold and list the path list.
  void MOfferPathListCommandsV();
  // Pops up the whole path list with its keys.
  void MShowKeyLegendV();
  // The commands of the version matrix and the column cursor.
  void MOfferColumnCommandsV();
  // Gives the file list the tool of the display, the cursor staying on its entry.
  void MRetoolFileListV();
  // The tool the file list is drawn with on this screen: the listing's or the marking
  // tool, fitted to the display.
  Tool* MShownLinesToolP() const;
  // Writes the separator row's note and the status row into the display job's region.
  void MPaintNotesV();
  // Scrolls the path list so that the row of the index shows first, or by rows.
  void MScrollPathsToV(std::int32_t top);
  void MScrollPathsByV(std::int32_t rows);
  // Paints the cells of a version-matrix row, each version in a colour of its own.
  void MPaintVersionCellsV(ListBrowser* browser, HashItem* item, const TextBlock* block, int x,
                           int y, ColourPair colour, Ref<List>& region);
  // Gives the listing's paths their keys before it is shown: a path keeps the key of
  // the tree it stands for while the set changes (a step in or out carries the keys
  // along, a substituted path takes the key of the one it replaces, an added path a key
  // not used yet); a removed tree's key is not given to another until no path of the
  // set is left, when the keys start again from 1.
  void MAssignKeysV(FileDir* fd);
  // A wheel turned over the path list scrolls it.
  void MTakePathWheelV();
  // Paints the status row again.
  void MRepaintStatusV();

  // --- Comparing (compare_commands.cpp) ---
  // The group "Comparing" for the current entry.
  void MOfferComparingCommandsV(FileEntry* e);
  // Cursors over the entries that differ and over the path rows with the line of
  // what is hidden.
  void MAttachDifferencesV();
  // Moves the file-list cursor to the next (1) or previous (-1) entry that differs;
  // stays when there is none.
  void MGoToDifferenceV(int direction);
  // Forgets the marks and starts them over for the listing now shown.
  void MRestartMarksV();
  // Cursors over the listing again with a new marking tool, the cursor staying on its
  // entry: the lines with marks that changed are drawn anew.
  void MRedrawMarksV();
  // The comparisons for the directories near the cursor that have no mark yet.
  void MAskForMarksV();
  // The tool that draws the listing with compare mode's marks and the content verdicts,
  // or none when neither is on.
  void MMakeMarkingToolV();
  // The tool the file list is drawn with: the marking tool while it is the shown
  // listing's, else the listing's own (a new listing's marks and verdicts follow at the
  // next idle moment).
  Tool* MFileLinesToolP() const;
  // The checks for the files near the cursor that have no verdict yet: true when lines
  // changed (marks of checks to come).
  bool MAskForContentI();
  // Content checks start again for the shown listing.
  void MRestartContentV();
  // True when content checks found that every path holds the entry's file with the
  // same bytes (its versions differing only in their times).
  bool MSameBytesI(FileEntry* e) const;
  // True when content checks found copies of one version (equal sizes and times) that
  // hold other bytes.
  bool MOtherBytesI(FileEntry* e) const;

  Mode mode_;
  Ref<FileDir> file_dir_;
  ListBrowser* file_browser_ = nullptr;
  ListBrowser* path_browser_ = nullptr;
  std::int16_t layout_stale_ = 1;
  BoxPane* box_ = nullptr;
  DialogPane* active_dialog_ = nullptr;
  DialogCommand active_command_ = DialogCommand::kNone;
  Pane* dialog_elements_[kDialogElements] = {};
  std::string exit_directory_;
  std::uint64_t seen_news_ = 0;  // the watched changes followed so far
  std::int16_t differences_only_ = 0;
  std::int16_t paths_folded_ = 0;
  std::int32_t path_top_ = 0;  // the first path row the user scrolled to
  int separator_row_ = -1;     // the row between the lists, in the viewer's cells
  LineDisplay display_;
  // The paths the keys stand for: a key's index holds its path, or null once the tree
  // left the set. key_carry_ pairs the paths of a step with where they move.
  std::vector<Ref<PathName>> key_slots_;
  std::vector<std::pair<Ref<PathName>, Ref<PathName>>> key_carry_;
  // The tool MShownLinesToolP made last, the tool it was made from and for which display.
  mutable Ref<Tool> shown_tool_;
  mutable Ref<Tool> shown_base_;
  mutable LineDisplay shown_display_;
  std::unique_ptr<TreeMarks> tree_marks_;          // null outside compare mode
  Ref<FileLineTool> marking_tool_;                 // draws the marks of tree_marks_
  Ref<FileDir> marked_dir_;                        // the listing the marks are for
  Ref<HashItem> asked_around_;                     // the entry the last requests were made around
  std::unique_ptr<ContentChecks> content_checks_;  // null while content checks are off
  Ref<FileDir> content_dir_;                       // the listing the verdicts are for
  Ref<HashItem> content_around_;                   // the entry the last checks were asked around
};
