// The file operations of the command dialogs: delete, copy and rename in one of
// the shown paths. Each checks the dialog's input, asks before it destroys
// anything, and leaves the dialog open with the input when it fails.
#include <string>
#include <vector>

#include "app/lists_viewer.h"
#include "app/path_picker.h"
#include "browse/list_browser.h"
#include "browse/select_browser.h"
#include "core/errors.h"
#include "core/tool.h"
#include "files/file_ops.h"
#include "files/listed_entries.h"
#include "files/path_services.h"
#include "listing/file_dir_registry.h"
#include "listing/file_line_tool.h"
#include "paths/list_spec.h"
#include "paths/path_name.h"
#include "platform/dos_find.h"
#include "platform/dos_names.h"
#include "platform/key_decoder.h"
#include "ui/confirm_pane.h"
#include "ui/dialog_pane.h"
#include "ui/line_edit_pane.h"

namespace {

constexpr char kInArchive[] =
    " is in an archive.\nThe contents of dran archive can not be changed.";
constexpr char kNoMask[] = "No files specified by file mask.";
constexpr char kNoMatch[] = "No files match the specification\n";

// Removes the directories made for a copy when it goes, unless kept.
class TakeBackCreated {
 public:
  explicit TakeBackCreated(std::vector<Ref<PathName>>& created) : created_(created) {}
  ~TakeBackCreated() { Now(); }
  TakeBackCreated(const TakeBackCreated&) = delete;
  TakeBackCreated& operator=(const TakeBackCreated&) = delete;

  void Keep() { created_.clear(); }
  void Now() {
    MRemoveCreatedDirsV(created_);
    created_.clear();
  }

 private:
  std::vector<Ref<PathName>>& created_;
};

bool HasFocus(const Pane* element) {
  return element != nullptr && element->active() != 0;
}

PathName* SelectedPathP(SelectBrowser* list) {
  return list != nullptr ? static_cast<PathName*>(list->MGetCurrentPHashItem()) : nullptr;
}

// A mask's text with the quoting of pattern characters taken off: the name a
// mask made from a name stands for.
std::string UnquotedMask(const std::string& mask) {
  std::string name;
  for (size_t i = 0; i < mask.size(); ++i) {
    if (mask[i] == '\\' && i + 1 < mask.size()) ++i;
    name += mask[i];
  }
  return name;
}

}  // namespace

ListsViewer::DialogStep ListsViewer::MOfferFileCommandsI() {
  switch (active_command_) {
    case DialogCommand::kDeleteFiles:
      if (MOfferI(key::kEnter, "Delete specified file(s)") != 0) return MDeleteFilesI();
      break;
    case DialogCommand::kCopyFiles: {
      SelectBrowser* templates = ListSlotP(kSourceTemplateList);
      LineEditPane* destination = LineSlotP(kPathEditLine);
      if (HasFocus(templates) && MOfferI(key::kEnter, "Copy Template to Destination Path") != 0) {
        MCopyTemplateV(templates, destination);
      }
      OfferPathPickerI(this, active_dialog_, destination, RunPathPickerI);
      if (MOfferI(key::kEnter, "Copy specified file(s)") != 0) return MCopyFilesI();
      break;
    }
    case DialogCommand::kRenameFile:
      if (MOfferI(key::kEnter, "Rename specified file") != 0) return MRenameFileI();
      break;
    default:
      break;
  }
  return DialogStep::kStay;
}

ListsViewer::DialogStep ListsViewer::MDeleteFilesI() {
  Ref<PathName> path = ShareRef(SelectedPathP(ListSlotP(kSelectedPathList)));
  if (!path) return DialogStep::kStay;
  const std::string mask = UpperName(LineSlotP(kMaskEditLine)->edit_text());
  if (path->InArchive()) {
    ConfirmContinueI(nullptr, MarkedName(path->DosText()).c_str(), kInArchive);
    return DialogStep::kStay;
  }
  if (IsBlankI(mask.c_str())) {
    ConfirmContinueI(nullptr, kNoMask);
    return DialogStep::kStay;
  }
  // Nothing is asked about entries that are no longer the ones listed: the listing is
  // read again instead.
  if (MCheckListedEntriesI(file_dir_.get(), path.get(), mask) != 0) {
    MInstallFileDirI(nullptr);
    return DialogStep::kClose;
  }
  const std::string target = MarkedName(path->DosTextJoined(mask));
  const int count = MCountMatchesI(path.get(), mask.c_str());
  if (count == 0) {
    ConfirmContinueI(nullptr, kNoMatch, target.c_str());
    return DialogStep::kStay;
  }
  // A single regular file goes without a question.
  if (count > 1 && ConfirmYesNoI("Regular AND directory files\n", target.c_str(),
                                 "\nwill be destroyed!") == Reply::kRefused) {
    return DialogStep::kStay;
  }
  const int tie = -file_browser_->last_direction();
  // Where host names share DOS names, taking one away can give others other
  // names: the directory is read again, so that every alias shown is true.
  const bool names_shift = MNamesCollideI(path.get());
  const int failed = MDeleteEntriesI(path.get(), mask.c_str(), Notices::kShow, file_dir_.get());
  if (failed == kEntryChanged) {
    MInstallFileDirI(nullptr);
    return DialogStep::kClose;
  }
  if (names_shift) {
    if (FileDirRegistry* registry = FileDirRegistry::ProgramP()) registry->MForgetPathV(path.get());
    MInstallFileDirI(nullptr);
  }
  // The listings were corrected for every entry that went, also when a later
  // one could not: the lists show what is left.
  MAttachListsV();
  if (failed != 0) {
    MShowV();
    // Abandoning the message closes the dialog; continuing keeps it.
    return ConfirmContinueI(nullptr, "Delete failed.") == Reply::kRefused ? DialogStep::kClose
                                                                          : DialogStep::kStay;
  }
  MGoToNamedEntryV(mask, tie);
  file_browser_->MSettleOnItemV();
  return DialogStep::kClose;
}

ListsViewer::DialogStep ListsViewer::MCopyFilesI() {
  Ref<PathName> source = ShareRef(SelectedPathP(ListSlotP(kSelectedPathList)));
  if (!source) return DialogStep::kStay;
  // "~" and "~/x" name the home directory, also in the spelling of what is made.
  const std::string destination_field = PathFieldText(LineSlotP(kPathEditLine)->edit_text());
  const char* destination_text = destination_field.c_str();
  const std::string mask = UpperName(LineSlotP(kMaskEditLine)->edit_text());
  if (IsBlankI(destination_text)) {
    ConfirmContinueI(nullptr, "No destination path.");
    return DialogStep::kStay;
  }
  Ref<PathName> destination = PathName::FromTextU(destination_text);
  // Refused before anything is created: a directory made on the way into an
  // archive would only be left behind.
  if (destination->InArchive()) {
    ConfirmContinueI(nullptr, MarkedName(destination->DosText()).c_str(), kInArchive);
    return DialogStep::kStay;
  }
  std::vector<Ref<PathName>> created;
  if (MMakeDestDirI(destination.get(), destination_text, source.get(), &created) != 0) {
    return DialogStep::kStay;
  }
  // A copy that does not happen takes back the directories made for it.
  TakeBackCreated take_back(created);
  if (IsBlankI(mask.c_str())) {
    ConfirmContinueI(nullptr, kNoMask);
    return DialogStep::kStay;
  }
  if (MCheckListedEntriesI(file_dir_.get(), source.get(), mask) != 0) {
    MInstallFileDirI(nullptr);
    return DialogStep::kClose;
  }
  if (MCountMatchesI(source.get(), mask.c_str()) == 0) {
    ConfirmContinueI(nullptr, kNoMatch, MarkedName(source->DosTextJoined(mask)).c_str());
    return DialogStep::kStay;
  }
  if (MCountMatchesI(destination.get(), mask.c_str()) > 0 &&
      ConfirmYesNoI("Regular or directory files\n",
                    MarkedName(destination->DosTextJoined(mask)).c_str(),
                    "\nwill be overwritten!") == Reply::kRefused) {
    return DialogStep::kStay;
  }
  const int tie = -file_browser_->last_direction();
  const int failed =
      MCopyEntriesI(source.get(), destination.get(), mask.c_str(), Notices::kShow, file_dir_.get());
  if (failed == kEntryChanged) {
    MInstallFileDirI(nullptr);
    return DialogStep::kClose;
  }
  // A failed copy takes back the directories made for it that stayed empty; one that
  // holds what was copied before the failure stays, and shows.
  if (failed == 0) take_back.Keep();
  take_back.Now();
  DosFindData found;
  if (failed != 0 && DosLookUp(destination->DosText(), found) != 0) {
    MInstallFileDirI(nullptr);
    MAttachListsV();
    MShowV();
    return ConfirmContinueI(nullptr, "Copy failed.") == Reply::kRefused ? DialogStep::kClose
                                                                        : DialogStep::kStay;
  }
  // Whatever arrived shows: the destination joins the paths, read afresh.
  if (FileDirRegistry* registry = FileDirRegistry::ProgramP()) {
    registry->MForgetPathV(destination.get());
  }
  // A destination already shown is read again; one not shown joins the paths.
  if (FindPathI(spec()->paths(), destination.get()) >= 0) {
    MInstallFileDirI(nullptr);
  } else {
    Ref<FileDir> with_destination =
        MAddPathUFileDir(file_dir_.get(), destination.get(), destination.get());
    if (with_destination) MInstallFileDirI(std::move(with_destination));
  }
  MAttachListsV();
  MGoToNamedEntryV(mask, tie);
  if (failed != 0) {
    MShowV();
    return ConfirmContinueI(nullptr, "Copy failed.") == Reply::kRefused ? DialogStep::kClose
                                                                        : DialogStep::kStay;
  }
  return DialogStep::kClose;
}

ListsViewer::DialogStep ListsViewer::MRenameFileI() {
  Ref<PathName> directory = ShareRef(SelectedPathP(ListSlotP(kSelectedPathList)));
  if (!directory) return DialogStep::kStay;
  const std::string old_name = LineSlotP(kMaskEditLine)->edit_text();
  const std::string new_name = LineSlotP(kNewNameEditLine)->edit_text();
  if (IsBlankI(old_name.c_str())) {
    ConfirmContinueI(nullptr, "No old name.");
    return DialogStep::kStay;
  }
  if (IsBlankI(new_name.c_str())) {
    ConfirmContinueI(nullptr, "No new name.");
    return DialogStep::kStay;
  }
  const int renamed =
      MRenameEntryI(directory.get(), old_name.c_str(), new_name.c_str(), file_dir_.get());
  // A changed entry closes the dialog too: its old name means another entry now.
  if (renamed != 0 && renamed != kEntryChanged) return DialogStep::kStay;
  MInstallFileDirI(nullptr);
  return DialogStep::kClose;
}

void ListsViewer::MGoToNamedEntryV(const std::string& mask, int tie_direction) {
  // A mask made from a name quotes its pattern characters; the entry has the name.
  Ref<HashItem> key = file_dir_->file_line_tool()->MMakeSearchUHashItem(UnquotedMask(mask).c_str());
  file_browser_->MGoToItemV(key.get(), tie_direction);
}
