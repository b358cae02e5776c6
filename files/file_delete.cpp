#include <algorithm>
#include <cerrno>
#include <optional>
#include <string>
#include <vector>

#include "core/errors.h"
#include "core/tool.h"
#include "files/file_ops.h"
#include "files/file_tree.h"
#include "files/listed_entries.h"
#include "listing/exclusions.h"
#include "listing/file_dir_registry.h"
#include "platform/dos_drives.h"
#include "platform/dos_names.h"
#include "platform/mask.h"
#include "ui/work_progress.h"

namespace {

void ForgetPath(PathName* path) {
  if (FileDirRegistry* registry = FileDirRegistry::ProgramP()) registry->MForgetPathV(path);
}

void NoteFileGone(PathName* path) {
  if (FileDirRegistry* registry = FileDirRegistry::ProgramP()) registry->MNoteFileV(path);
}

// The parent of a DOS text: "X:\\A\\B" -> "X:\\A", "X:\\A" -> "X:\\"; empty for a root.
std::string ParentText(const std::string& text) {
  size_t slash = text.rfind('\\');
  if (slash == std::string::npos || slash + 1 == text.size()) return {};
  return slash == 2 ? text.substr(0, 3) : text.substr(0, slash);
}

// True when a drive's current directory is the directory or lies inside it, by identity,
// so that a second drive letter leading to the same place counts too.
bool CurrentDirectoryWithin(const std::string& current_text, const DosIdentity& directory) {
  DosDirectory current;
  if (current.Open(current_text) != 0) return false;
  std::vector<DosIdentity> chain;
  if (current.IdentityChain(chain) != 0) return false;
  return std::find(chain.begin(), chain.end(), directory) != chain.end();
}

// Makes the parent of every drive's current directory that is the directory or lies inside
// it that drive's current directory, until it lies outside. The current drive stays.
void MoveCurrentDirectoriesOut(const DosIdentity& directory) {
  for (char drive = 'A'; drive <= 'Z'; ++drive) {
    if (!DosDriveExists(drive)) continue;
    std::string below;
    if (DosGetCurrentDirectory(drive, below) != 0 || below.empty()) continue;
    std::string current = std::string{drive, ':', '\\'} + below;
    while (!ParentText(current).empty() && CurrentDirectoryWithin(current, directory)) {
      current = ParentText(current);
      if (DosChangeDirectory(current) != 0) break;
    }
  }
}

}  // namespace

std::string JoinDosText(std::string_view directory, std::string_view name) {
  std::string text(directory);
  if (text.empty() || text.back() != '\\') text += '\\';
  text += name;
  return text;
}

Ref<PathName> ChildPath(PathName* directory, std::string_view name) {
  return directory->ChildOrParentU(name);
}

void DeleteEntryV(DosDirectory& dir, PathName* directory, const DosTreeEntry& entry,
                  Notices notices, DeleteOutcome& outcome) {
  Ref<PathName> path = ChildPath(directory, entry.data.name);
  std::string text = JoinDosText(directory->DosText(), entry.data.name);
  if (!entry.is_directory) {
    // A file, a link (never what it leads to), or anything else that is not a directory.
    if (int error = dir.RemoveFile(entry.data.host_name)) {
      outcome.failed = true;
      if (notices == Notices::kShow) {
        MReportErrorPartsI(error, "deleting", text.c_str());
        outcome.reported = true;
      }
      return;
    }
  } else {
    ForgetPath(path.get());
    std::optional<FileOpsNotice> notice;
    if (notices == Notices::kShow) notice.emplace(("Deleting " + MarkedName(text)).c_str());
    DosDirectory child;
    // A read-only directory stays whole: refused before anything inside it goes, since
    // root could empty it and only then be refused its removal.
    int error = (entry.data.attributes & kDosReadOnly) ? EACCES : 0;
    if (error == 0) error = child.OpenChild(dir, entry.data.host_name);
    DosIdentity identity;
    if (error == 0) error = child.Identity(identity);
    if (error == 0) {
      DeleteOutcome inner;
      DeleteInV(child, path.get(), "*.*", notices, inner, ExcludedNames::kKeep);
      outcome.deleted += inner.deleted;
      outcome.kept += inner.kept;
      if (inner.failed) {
        outcome.failed = true;
        outcome.reported = outcome.reported || inner.reported;
        return;
      }
      // What the exclusions leave out stays, and the directory with it.
      if (inner.kept > 0) return;
      child.Close();
      MoveCurrentDirectoriesOut(identity);
      error = dir.RemoveDirectory(entry.data.host_name);
    }
    if (error != 0) {
      outcome.failed = true;
      if (notices == Notices::kShow) {
        MReportErrorPartsI(error, "removing directory", text.c_str());
        outcome.reported = true;
      }
      return;
    }
  }
  NoteFileGone(path.get());
  ++outcome.deleted;
}

void DeleteInV(DosDirectory& dir, PathName* directory, std::string_view mask, Notices notices,
               DeleteOutcome& outcome, ExcludedNames excluded) {
  std::vector<DosTreeEntry> entries;
  if (dir.List(mask, entries) != 0) {
    outcome.failed = true;
    return;
  }
  if (excluded != ExcludedNames::kDelete) {
    const size_t left =
        std::erase_if(entries, [](const DosTreeEntry& e) { return IsExcludedName(e.data.name); });
    if (excluded == ExcludedNames::kKeep) outcome.kept += static_cast<int>(left);
  }
  for (const DosTreeEntry& entry : entries) {
    if (WorkStopRequestedI()) {
      outcome.failed = true;
      return;
    }
    DeleteEntryV(dir, directory, entry, notices, outcome);
    if (outcome.failed) return;
  }
}

int MDeleteEntriesI(PathName* directory, const char* mask, Notices notices, FileDir* listing) {
  Ref<PathName> where = ShareRef(directory);
  std::string selection;
  std::string shown;
  if (mask == nullptr) {
    if (directory->parent() == nullptr) {
      if (notices == Notices::kShow) {
        std::string text = "Can't delete root directory: " + std::string(directory->name_text());
        ShowFileOpsMessageI(text.c_str());
      }
      return 1;
    }
    // The name selects that one entry, whatever pattern characters it holds.
    shown = directory->name_text();
    selection = QuoteNameAsMask(shown);
    where = ShareRef(directory->parent());
  } else {
    selection = shown = mask;
  }

  std::optional<StoppableWork> stoppable;
  if (notices == Notices::kShow) stoppable.emplace("Stop deleting?");
  DeleteOutcome outcome;
  DosDirectory dir;
  if (dir.Open(where->DosText()) != 0) {
    outcome.failed = true;
  } else {
    if (listing != nullptr) {
      std::vector<DosTreeEntry> found;
      std::string changed;
      if (dir.List(selection, found) == 0 &&
          CompareListedI(listing, where.get(), found, selection, changed) != 0) {
        return ReportEntryChangedI(where.get(), changed, notices);
      }
    }
    // A mask deletes what the listing shows and the count counted; a path named
    // itself goes whatever its name.
    DeleteInV(dir, where.get(), selection, notices, outcome,
              mask != nullptr ? ExcludedNames::kLeave : ExcludedNames::kDelete);
  }
  if (outcome.failed && notices == Notices::kShow && WorkStoppedI()) {
    std::string text =
        "Delete stopped.\n\n" + GroupedNumberText(outcome.deleted) + " entries deleted.";
    ShowFileOpsMessageI(text.c_str());
    return 1;
  }
  if (!outcome.failed && outcome.kept > 0 && notices == Notices::kShow) {
    std::string text = "Left in place: " + GroupedNumberText(outcome.kept) +
                       " entries the exclusions hide, with the directories that hold them.";
    ShowFileOpsMessageI(text.c_str());
  }
  if (!outcome.failed && outcome.deleted == 0 && outcome.kept == 0 && selection != "*.*") {
    outcome.failed = true;
  }
  // A failure already reported explains itself; "No files match" would mislead.
  if (outcome.failed && notices == Notices::kShow && !outcome.reported) {
    std::string text = "No files match: " + shown;
    ShowFileOpsMessageI(text.c_str());
  }
  return outcome.failed ? 1 : 0;
}
