// The dialogs of the commands that need input: include, exclude and substitute a
// path, change the file mask, delete, copy, rename, exit to a directory and the
// names left out of the lists. A
// dialog lives inside the viewer while it is open; the viewer's job handler hands
// it every job first.
#include <string>

#include "app/lists_viewer.h"
#include "app/path_picker.h"
#include "app/version_choice.h"
#include "browse/list_browser.h"
#include "browse/select_browser.h"
#include "core/list.h"
#include "core/string_item.h"
#include "files/path_services.h"
#include "listing/exclusions.h"
#include "listing/file_entry.h"
#include "paths/list_spec.h"
#include "paths/path_name.h"
#include "platform/dos_names.h"
#include "platform/dos_path.h"
#include "platform/key_decoder.h"
#include "platform/mask.h"
#include "ui/box_pane.h"
#include "ui/confirm_pane.h"
#include "ui/dialog_pane.h"
#include "ui/line_edit_pane.h"

namespace {

// A slot that this command's dialog never filled is null and counts as unfocused, so the offers
// can test any slot without checking it first.
bool HasFocus(const Pane* element) {
  return element != nullptr && element->active() != 0;
}

}  // namespace

// Returns at once while a dialog is open, so a second command can neither replace the first nor
// leave it behind. Otherwise it builds a DialogPane for the command, records each element in its
// slot of dialog_elements_ and chooses which element starts with focus. The slots this command
// does not use are not touched. MHandleDialogJobI then drives the dialog, and MCloseCommandDialogV
// removes it.
void ListsViewer::MOpenCommandDialogV(DialogCommand command, const char* title) {
  if (active_dialog_ != nullptr) return;
  List* paths = spec()->paths();
  const std::int32_t path_count = paths->count();
  // What the file-list cursor stands on fills the name and mask lines.
  const auto* e = static_cast<const FileEntry*>(file_browser_->MGetCurrentPHashItem());
  // Only an entry of kind kFound that has a name fills in the defaults. No entry, or one of
  // another kind, gives an empty name and the spec's default mask.
  const bool named = e != nullptr && e->kind() == EntryKind::kFound && e->name() != nullptr;
  const std::string default_name = named ? e->name() : "";
  const std::string default_mask = named ? QuoteNameAsMask(e->name()) : ListSpec::kDefaultMask;
  // Exactly one path fills in its display text; with no paths or several the text stays empty, and
  // the path has to be chosen.
  const std::string only_path =
      path_count == 1 ? static_cast<PathName*>(paths->ElementAtP(0))->DisplayText() : "";

  // The file list stays inactive while the dialog is open; MCloseCommandDialogV sets it active
  // again.
  file_browser_->MSetActiveV(0);
  active_dialog_ = new DialogPane(this, title, this);
  active_command_ = command;
  active_dialog_->MSetActiveV(1);

  // Each element is kept in its slot as well as added to the dialog, because the job handlers
  // reach the elements through the slots (LineSlotP, ListSlotP) and MCloseCommandDialogV deletes
  // them from there.
  auto add_line = [this](DialogElement slot, const std::string& text, const char* label) {
    auto* line = new LineEditPane(active_dialog_, text.c_str(), label);
    dialog_elements_[slot] = line;
    active_dialog_->MAddFieldV(line);
    return line;
  };
  auto add_list = [this](DialogElement slot, const char* label) {
    // Every list starts on the spec's path list, shared with the spec through ShareRef, and has no
    // tool.
    auto cursor = std::make_unique<ListCursor>(ShareRef(spec()->paths()), nullptr, 1);
    auto* list =
        new SelectBrowser(active_dialog_, std::move(cursor), label, BoxPane::Style::kPlain);
    dialog_elements_[slot] = list;
    active_dialog_->MAddFieldV(list);
    return list;
  };

  Pane* focus = nullptr;
  switch (command) {
    case DialogCommand::kIncludePath: {
      Pane* line = add_line(kPathEditLine, only_path, "Path to Include");
      // The template list appears only when the spec has at least one path. With one path the edit
      // line starts with it and takes focus; with two or more the list takes focus so a template
      // can be picked.
      Pane* list = path_count > 0 ? add_list(kSelectedPathList, "Template Paths") : nullptr;
      focus = path_count > 1 ? list : line;
      break;
    }
    case DialogCommand::kExcludePath:
      focus = add_list(kSelectedPathList, "Path to exclude");
      break;
    case DialogCommand::kSubstitutePath: {
      // With several paths the line starts empty and focus goes to the list, where the path to be
      // replaced is chosen first.
      Pane* line = add_line(kPathEditLine, path_count > 1 ? "" : only_path, "Substitute Path");
      Pane* list = add_list(kSelectedPathList, "Path to Replace");
      focus = path_count > 1 ? list : line;
      break;
    }
    case DialogCommand::kChangeFileMask:
      focus = add_line(kMaskEditLine, spec()->mask()->text(), "New File Mask");
      break;
    case DialogCommand::kDeleteFiles: {
      Pane* mask = add_line(kMaskEditLine, default_mask, "Mask of files to delete");
      Pane* list = add_list(kSelectedPathList, "Path from which to delete");
      focus = path_count > 1 ? list : mask;
      break;
    }
    case DialogCommand::kCopyFiles: {
      Pane* destination =
          add_line(kPathEditLine, path_count > 1 ? "" : only_path, "Destination Path");
      add_list(kSourceTemplateList, "Destination Path Templates");
      SelectBrowser* source = add_list(kSelectedPathList, "Source Path");
      // Each source with its key and the version of the entry it holds, in path order.
      const VersionChoices choices = ChoicesForEntry(file_dir_.get(), e, false);
      source->MSetListCursorV(std::make_unique<ListCursor>(
          ChoicePathsU(choices), AdoptRef<Tool>(new VersionChoiceTool(choices)), 1));
      add_line(kMaskEditLine, default_mask, "Mask of Files to Copy");
      focus = path_count > 1 ? source : destination;
      break;
    }
    case DialogCommand::kRenameFile: {
      Pane* new_name = add_line(kNewNameEditLine, "", "New name");
      Pane* old_name = add_line(kMaskEditLine, default_name, "Old name");
      Pane* list = add_list(kSelectedPathList, "Directory");
      // With two or more paths the directory is chosen first. Otherwise focus goes to "New name"
      // when the cursor stood on a named entry (its name already fills "Old name"), else to "Old
      // name" so a name can be typed.
      focus = path_count >= 2 ? list : !default_name.empty() ? new_name : old_name;
      break;
    }
    case DialogCommand::kExitToDirectory:
      focus = add_list(kSelectedPathList, "Directory on exit");
      break;
    case DialogCommand::kEditExclusions:
      focus =
          add_line(kMaskEditLine, ExclusionText(InstalledExclusions()), "Patterns separated by ;");
      break;
    // Any other command gets a dialog with no fields and no focus.
    default:
      break;
  }
  // The dialog sizes itself to its fields before it is shown.
  if (focus != nullptr) active_dialog_->MFocusV(focus);
  active_dialog_->MFitV();
  active_dialog_->MShowV();
}

// The command's keys are offered first. The dialog then receives the job in every case, but its
// result counts only when no command acted (kStay); a nonzero result there hides and closes the
// dialog. kClose closes the dialog and redraws the viewer. kEnd closes it and returns 2 without a
// redraw. Every other path returns 0.
int ListsViewer::MHandleDialogJobI() {
  DialogStep step = DialogStep::kStay;
  switch (active_command_) {
    case DialogCommand::kDeleteFiles:
    case DialogCommand::kCopyFiles:
    case DialogCommand::kRenameFile:
      // Delete, copy and rename go to MOfferFileCommandsI; every other dialog goes to
      // MOfferListCommandsI.
      step = MOfferFileCommandsI();
      break;
    default:
      step = MOfferListCommandsI();
      break;
  }
  // Esc, Backspace, or a confirmation no command took.
  const int finished = MPassToI(active_dialog_);
  if (step == DialogStep::kStay) {
    if (finished != 0) {
      active_dialog_->MHideV();
      MCloseCommandDialogV();
    }
    return 0;
  }
  MCloseCommandDialogV();
  if (step == DialogStep::kEnd) return 2;
  MShowV();
  return 0;
}

// Each case offers Enter only while the matching element has focus. The result tells
// MHandleDialogJobI to keep the dialog (kStay), close it (kClose) or end (kEnd). Input that is
// refused keeps the dialog open for another try.
ListsViewer::DialogStep ListsViewer::MOfferListCommandsI() {
  SelectBrowser* list = ListSlotP(kSelectedPathList);
  LineEditPane* line = LineSlotP(kPathEditLine);
  auto selected = [list] {
    // Null when the dialog has no list or its cursor stands on nothing; checks of selected() then
    // refuse the command.
    return list != nullptr ? static_cast<PathName*>(list->MGetCurrentPHashItem()) : nullptr;
  };
  // A FileDir for the changed paths is shown; none leaves the dialog open.
  auto install = [this](Ref<FileDir> fd) {
    if (!fd) return DialogStep::kStay;
    // MInstallFileDirI returns 0 on success. Any other result, or a null FileDir, keeps the dialog
    // open.
    return MInstallFileDirI(std::move(fd)) == 0 ? DialogStep::kClose : DialogStep::kStay;
  };
  switch (active_command_) {
    case DialogCommand::kIncludePath:
      // Enter on a template copies it into the line and moves focus there, so the next Enter on
      // the line accepts it.
      if (HasFocus(list) && MOfferI(key::kEnter, "Copy Template Path") != 0) {
        MCopyTemplateV(list, line);
      }
      if (HasFocus(line) && MOfferI(key::kEnter, "Accept new path") != 0) {
        // A text that PathOfFieldU cannot make into a path is refused.
        Ref<PathName> path = PathOfFieldU(line->edit_text());
        if (!path) return DialogStep::kStay;
        // Include passes no old path and the new one.
        return install(MAddPathUFileDir(file_dir_.get(), nullptr, path.get()));
      }
      // OfferPathPickerI offers a picker that writes into the same line.
      OfferPathPickerI(this, active_dialog_, line, RunPathPickerI);
      break;
    case DialogCommand::kExcludePath:
      if (HasFocus(list) && MOfferI(key::kEnter, "Exclude selected path") != 0 && selected()) {
        Ref<PathName> old = ShareRef(selected());
        // Exclude passes the selected path as the old one and no new one.
        return install(MAddPathUFileDir(file_dir_.get(), old.get(), nullptr));
      }
      break;
    case DialogCommand::kSubstitutePath:
      if (HasFocus(list) && MOfferI(key::kEnter, "Select template path") != 0) {
        MCopyTemplateV(list, line);
      }
      // The path to replace is the list's current item, even though focus is now on the line.
      // Without a selection nothing happens.
      if (HasFocus(line) && MOfferI(key::kEnter, "Accept replacement path") != 0 && selected()) {
        Ref<PathName> old = ShareRef(selected());
        Ref<PathName> replacement = PathOfFieldU(line->edit_text());
        if (!replacement) return DialogStep::kStay;
        return install(MAddPathUFileDir(file_dir_.get(), old.get(), replacement.get()));
      }
      OfferPathPickerI(this, active_dialog_, line, RunPathPickerI);
      break;
    case DialogCommand::kChangeFileMask: {
      LineEditPane* mask_line = LineSlotP(kMaskEditLine);
      if (HasFocus(mask_line) && MOfferI(key::kEnter, "Accept new file mask") != 0) {
        // The mask is stored in upper case, the way names are spelled in the DOS view.
        const std::string text = UpperName(mask_line->edit_text());
        // A mask that can match nothing is refused as "Leave names out" refuses a pattern.
        if (text.empty() || !MaskMatcher(text).complete()) {
          ConfirmContinueI(nullptr, "Pattern lacks its ]:\n", text.c_str());
          return DialogStep::kStay;
        }
        // The mask is interned and a FileDir filtered by it replaces file_dir_. MAttachListsV then
        // points both browsers at the new listing.
        Ref<StringItem> mask = StringItem::MakeInternedU(text.c_str());
        Ref<FileDir> masked = MWithMaskUFileDir(file_dir_.get(), mask.get());
        if (!masked) return DialogStep::kStay;
        // The listing changes as a whole: the file-list position is not kept.
        file_dir_ = std::move(masked);
        MAttachListsV();
        return DialogStep::kClose;
      }
      break;
    }
    case DialogCommand::kEditExclusions:
      if (HasFocus(LineSlotP(kMaskEditLine)) && MOfferI(key::kEnter, "Accept names to leave out")) {
        // MChangeExclusionsI decides by itself whether the dialog closes.
        return MChangeExclusionsI();
      }
      break;
    case DialogCommand::kExitToDirectory:
      if (HasFocus(list) && MOfferI(key::kEnter, "Exit to default path") != 0 && selected()) {
        // The directory itself, not its text on screen: that may carry a tag.
        if (MSetDefaultDirI(selected()->DosText()) != 0) return DialogStep::kStay;
        // Kept for the shell that started the program, written when it ends.
        std::string host;
        // If the current directory cannot be written as a host path, exit_directory_ keeps its old
        // value, but the run still ends.
        if (DosPathToHost(MCurrentDirPChar(nullptr), host) == 0) exit_directory_ = host;
        return DialogStep::kEnd;
      }
      break;
    default:
      break;
  }
  return DialogStep::kStay;
}

// Splits the line into upper-case patterns and refuses the first incomplete one. An unchanged list
// closes the dialog without work. A changed list is installed, every cached FileDir is forgotten
// and the current listing is read again. If that read fails, the previous list is installed again
// and the cache is dropped once more, so no listing read under the refused list remains.
ListsViewer::DialogStep ListsViewer::MChangeExclusionsI() {
  const std::vector<std::string> patterns =
      SplitExclusionText(UpperName(LineSlotP(kMaskEditLine)->edit_text()));
  // bad is the index of the first incomplete pattern, or negative when every pattern is complete.
  if (int bad = FindIncompletePatternI(patterns); bad >= 0) {
    ConfirmContinueI(nullptr, "Pattern lacks its ]:\n", patterns[bad].c_str());
    return DialogStep::kStay;
  }
  const std::vector<std::string> previous = InstalledExclusions();
  // The vectors are compared in order, so the same patterns in another order count as a change and
  // cause a new read.
  if (patterns == previous) return DialogStep::kClose;
  // Cached listings were read under the old list: every one is read again.
  InstallExclusionsI(patterns);
  ForgetAllFileDirsV();
  if (MInstallFileDirI(nullptr) != 0) {
    InstallExclusionsI(previous);
    ForgetAllFileDirsV();
    return DialogStep::kStay;
  }
  return DialogStep::kClose;
}

// Does nothing when the list's cursor stands on nothing or there is no line. Otherwise the line
// gets the path's display text and takes focus.
void ListsViewer::MCopyTemplateV(SelectBrowser* list, LineEditPane* line) {
  auto* path = static_cast<PathName*>(list->MGetCurrentPHashItem());
  if (path == nullptr || line == nullptr) return;
  line->MSetTextV(path->DisplayText().c_str());
  active_dialog_->MFocusV(line);
}

void ListsViewer::MCloseCommandDialogV() {
  // Returns at once when no dialog is open, so calling it twice is harmless.
  if (active_dialog_ == nullptr) return;
  // The elements go in a fixed order, out of the dialog first, so that the
  // dialog destroys none of them again.
  active_dialog_->MRemoveChildV(nullptr);
  for (DialogElement slot :
       {kPathEditLine, kSelectedPathList, kSourceTemplateList, kMaskEditLine, kNewNameEditLine}) {
    // Deleting a null slot does nothing, so the slots this command never filled pass through.
    // Setting each slot back to null leaves the next dialog a clean table.
    delete dialog_elements_[slot];
    dialog_elements_[slot] = nullptr;
  }
  delete active_dialog_;
  active_dialog_ = nullptr;
  // After the reset, active_command_ is kNone and the file list is active again, which is the
  // state MOpenCommandDialogV expects.
  active_command_ = DialogCommand::kNone;
  file_browser_->MSetActiveV(1);
}

SelectBrowser* ListsViewer::ListSlotP(DialogElement slot) const {
  // The cast is unchecked: the slot must hold a SelectBrowser (kSelectedPathList or
  // kSourceTemplateList) or be null.
  return static_cast<SelectBrowser*>(dialog_elements_[slot]);
}

LineEditPane* ListsViewer::LineSlotP(DialogElement slot) const {
  // The cast is unchecked: the slot must hold a LineEditPane (one of the edit-line slots) or be
  // null.
  return static_cast<LineEditPane*>(dialog_elements_[slot]);
}
