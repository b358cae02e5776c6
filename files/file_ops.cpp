/*
 * Holds two replaceable hooks used by file operations, one for messages and one for notices, along
 * with the renaming and match-counting operations. Messages go through the message hook, which by
 * default asks for confirmation on screen or writes a diagnostic line. A FileOpsNotice shows its
 * text for its lifetime through the notice hook or a NoticePane. When destroyed it deletes the
 * pane or calls the hook with null. Renaming drops registry knowledge of the directories it
 * affects.
 */
#include "files/file_ops.h"

#include <string>

#include "core/errors.h"
#include "core/hash_package.h"
#include "core/list.h"
#include "core/ref.h"
#include "core/tool.h"
#include "files/dir_reader.h"
#include "files/listed_entries.h"
#include "files/path_services.h"
#include "listing/file_dir_registry.h"
#include "listing/file_entry.h"
#include "paths/path_name.h"
#include "platform/diagnostic.h"
#include "platform/dos_file.h"
#include "platform/dos_names.h"
#include "platform/mask.h"
#include "ui/confirm_pane.h"
#include "ui/notice_pane.h"
#include "ui/screen.h"

namespace {

int DefaultMessage(const char* text) {
  // This returns 1 only when the user refuses, which lets callers stop. Without a screen pane the
  // text is written as a diagnostic and the result is always 0.
  if (ScreenPaneP() != nullptr) return ConfirmContinueI(nullptr, text) == Reply::kRefused ? 1 : 0;
  WriteDiagnostic(PlainMessageText(text) + "\n");
  return 0;
}

FileOpsMessageFn message_fn = DefaultMessage;
FileOpsNoticeFn notice_fn = nullptr;

void ForgetPath(PathName* path) {
  if (FileDirRegistry* registry = FileDirRegistry::ProgramP()) registry->MForgetPathV(path);
}

}  // namespace

void SetFileOpsMessage(FileOpsMessageFn show) {
  // Passing null restores the default, so message_fn is never null.
  message_fn = show != nullptr ? show : DefaultMessage;
}

int ShowFileOpsMessageI(const char* text) {
  return message_fn(text);
}

void SetFileOpsNotice(FileOpsNoticeFn show) {
  notice_fn = show;
}

FileOpsNotice::FileOpsNotice(const char* text) {
  if (notice_fn != nullptr) {
    notice_fn(text);
    // hooked_ makes the destructor call the hook with null to clear the notice. When no hook is
    // set and no screen pane exists, nothing is shown.
    hooked_ = true;
  } else if (ScreenPaneP() != nullptr) {
    pane_ = new NoticePane(nullptr, text);
  }
}

FileOpsNotice::~FileOpsNotice() {
  delete pane_;
  if (hooked_) notice_fn(nullptr);
}

int MRenameEntryI(PathName* directory, const char* old_name, const char* new_name,
                  FileDir* listing) {
  // A listed entry that no longer matches stops the rename before anything on disk changes.
  if (MCheckListedEntryI(listing, directory, old_name) != 0) return kEntryChanged;
  std::string base = directory->DosText();
  std::string from = MJoinPathPChar(base, old_name);
  std::string to = MJoinPathPChar(base, new_name);
  // The new name keeps the spelling it was typed with.
  std::string typed = base.back() == '\\' ? base + new_name : base + "\\" + new_name;
  if (int error = DosRename(from, typed)) {
    std::string text = MarkedName(from) + "\nbeing renamed to\n" + MarkedName(to);
    MReportErrorI(text.c_str(), error);
    return 1;
  }
  ForgetPath(directory);
  // A rename may move the entry into another directory of the drive.
  Ref<PathName> moved = PathName::FromTextU(to);
  if (moved && moved->parent() != nullptr) ForgetPath(moved->parent());
  return 0;
}

int MCountMatchesI(PathName* directory, const char* mask) {
  Ref<PathName> where = ShareRef(directory);
  std::string selection = mask != nullptr ? UpperName(mask) : std::string();
  if (selection.empty()) {
    // A root directory given with no mask matches nothing.
    if (directory->parent() == nullptr) return 0;
    selection = QuoteNameAsMask(directory->name_text());
    where = ShareRef(directory->parent());
  }
  Ref<HashItem> read = MReadEntriesUList(where.get(), 0, selection);
  if (IsEmptyItem(read.get())) return 0;
  int count = 0;
  ListWalk walk(static_cast<List*>(read.get()));
  while (HashItem* item = walk.NextP()) {
    auto* entry = static_cast<FileEntry*>(item);
    // Entries are checked against the selection again, and any without a name are skipped.
    if (entry->name() == nullptr || !MMatchMaskI(selection, entry->name())) continue;
    // A directory counts as 2 and a file as 1, so two files and one directory give 4.
    count += entry->IsDirectory() ? 2 : 1;
  }
  return count;
}
