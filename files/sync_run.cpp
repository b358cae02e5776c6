#include "files/sync_run.h"

#include <cerrno>
#include <cstring>
#include <utility>

#include "core/errors.h"
#include "core/ref.h"
#include "files/file_ops.h"
#include "files/file_tree.h"
#include "paths/path_name.h"
#include "platform/dos_tree.h"
#include "platform/mask.h"
#include "platform/trash.h"
#include "ui/work_progress.h"

namespace {
using Seen = SyncSeen::Kind;
using Act = SyncAction::Kind;
constexpr std::uint8_t kDirectoryBit = 0x10;

// Splits a DOS text into its directory and last name.
void Split(const std::string& text, std::string& directory, std::string& name) {
  const std::size_t slash = text.rfind('\\');
  directory = slash == 2 ? text.substr(0, 3) : text.substr(0, slash);
  name = text.substr(slash + 1);
}

// The print of all a directory holds (see SyncSeen), read from the disk: 0, or an errno.
int DirectoryPrint(const DosDirectory& dir, std::uint64_t& print) {
  std::vector<DosTreeEntry> entries;
  if (int error = dir.List("*.*", entries)) return error;
  for (const DosTreeEntry& entry : entries) {
    print += SyncEntryPrint(entry.data.host_name, entry.is_directory, entry.is_link,
                            entry.data.size, entry.data.mtime.tv_sec);
    if (!entry.is_directory) continue;
    DosDirectory child;
    if (int error = child.OpenChild(dir, entry.data.host_name)) return error;
    if (int error = DirectoryPrint(child, print)) return error;
  }
  return 0;
}

// True when the entry at the DOS text is still what the plan saw there; with `below`,
// a directory must also still hold what it held.
bool StillAsSeen(const std::string& text, const SyncSeen& seen, bool below) {
  std::string directory, name;
  Split(text, directory, name);
  DosDirectory dir;
  if (dir.Open(directory) != 0) return false;
  DosTreeEntry entry;
  const int error = dir.Find(name, entry);
  if (error == ENOENT) return seen.kind == Seen::kAbsent;
  if (error != 0) return false;
  const bool directory_link = entry.is_link && (entry.data.attributes & kDirectoryBit) != 0;
  switch (seen.kind) {
    case Seen::kFile:
      return !entry.is_directory && !directory_link && entry.is_link == seen.is_link &&
             entry.data.size == seen.size && entry.data.mtime.tv_sec == seen.mtime;
    case Seen::kDirectory: {
      if (!entry.is_directory) return false;
      if (!below) return true;
      DosDirectory inside;
      std::uint64_t print = 0;
      return inside.OpenChild(dir, entry.data.host_name) == 0 &&
             DirectoryPrint(inside, print) == 0 && print == seen.print;
    }
    case Seen::kDirectoryLink:
      return directory_link;
    case Seen::kAbsent:
    case Seen::kOutside:
      return false;
  }
  return false;
}

// Makes a link to a file again as a link with the same target text, under a temporary
// name first, replacing the target's entry (not a read-only file). 0 or an errno.
int CopyLinkI(const std::string& source, const std::string& target) {
  std::string source_directory, source_name, target_directory, target_name;
  Split(source, source_directory, source_name);
  Split(target, target_directory, target_name);
  DosDirectory from, to;
  DosTreeEntry link, existing;
  int error = from.Open(source_directory);
  if (error == 0) error = from.Find(source_name, link);
  std::string text;
  if (error == 0) error = from.ReadLink(link.data.host_name, text);
  if (error == 0) error = to.Open(target_directory);
  if (error != 0) return error;
  const bool exists = to.Find(target_name, existing) == 0;
  if (exists && existing.is_directory) return EISDIR;
  if (exists && !existing.is_link && (existing.data.attributes & kDosReadOnly) != 0) return EACCES;
  DosPendingEntry pending(to);
  error = pending.CreateLink(text);
  if (error == 0) {
    error = pending.Commit(exists ? existing.data.host_name : link.data.host_name,
                           exists ? &existing.data.host_name : nullptr);
  }
  return error;
}
}  // namespace

int DiscardForPlanI(PathName* path) {
  if (!TrashUsed()) return MDeleteEntriesI(path, nullptr, Notices::kQuiet) == 0 ? 0 : EACCES;
  // Into the trash of its file system, whole: a desktop's trash can give it back.
  std::string directory, name;
  Split(path->DosText(), directory, name);
  DosDirectory dir;
  DosTreeEntry entry;
  if (int error = dir.Open(directory)) return error;
  if (int error = dir.Find(name, entry)) return error;
  return dir.PutAway(entry.data.host_name);
}

SyncRun::SyncRun(const SyncPlan& plan, std::vector<std::string> roots)
    : plan_(plan), roots_(std::move(roots)) {}

std::string SyncRun::TextOf(std::size_t tree, const SyncItem& item) const {
  return JoinDosText(roots_[tree], item.dos_path);
}

int SyncRun::ActI(const SyncItem& item, std::size_t tree, std::string& why) {
  const SyncAction& action = item.actions[tree];
  const std::string target = TextOf(tree, item);
  // What goes must hold what the plan saw; what is copied must still be of its kind.
  if (!StillAsSeen(target, item.seen[tree], true) ||
      (action.kind == Act::kCopy &&
       !StillAsSeen(TextOf(action.from, item), item.seen[action.from], false))) {
    why = "changed since the plan, left alone";
    return kEntryChanged;
  }
  Ref<PathName> target_path = PathName::FromTextU(target);
  if (action.kind == Act::kDelete) {
    if (DiscardForPlanI(target_path.get()) != 0) {
      why = "could not be deleted";
      return 1;
    }
    return 0;
  }
  const SyncSeen& from = item.seen[action.from];
  const Seen kind = item.seen[tree].kind;
  // An entry of another kind, or a directory, makes way first; a file is replaced by
  // the copy only once the copy is complete.
  if (kind != Seen::kAbsent && (kind != from.kind || kind == Seen::kDirectory)) {
    if (DiscardForPlanI(target_path.get()) != 0) {
      why = "could not be replaced";
      return 1;
    }
  }
  if (from.kind == Seen::kFile && from.is_link) {
    // A link to a file stays a link, leading where the source's leads.
    if (int error = CopyLinkI(TextOf(action.from, item), target)) {
      MReportErrorPartsI(error, "couldn't copy the link", target.c_str());
      why = "could not be copied";
      return 1;
    }
    return 0;
  }
  if (from.kind == Seen::kFile) {
    // One file: copied straight to its name, without listing its directory.
    if (CopyFileI(TextOf(action.from, item), target) != 0) {
      why = "could not be copied";
      return 1;
    }
    return 0;
  }
  std::string source_directory, target_directory, name;
  Split(TextOf(action.from, item), source_directory, name);
  Split(target, target_directory, name);
  Ref<PathName> source_parent = PathName::FromTextU(source_directory);
  Ref<PathName> target_parent = PathName::FromTextU(target_directory);
  if (MCopyEntriesI(source_parent.get(), target_parent.get(), QuoteNameAsMask(name).c_str(),
                    Notices::kQuiet) != 0) {
    why = "could not be copied";
    return 1;
  }
  return 0;
}

SyncOutcome SyncRun::RunI(const ProgressFn& progress, const NoticeFn& notice) {
  SyncOutcome outcome;
  SyncProgress state;
  for (const SyncItem& item : plan_.items()) {
    for (std::size_t t = 0; t < item.actions.size(); ++t) {
      const SyncAction& action = item.actions[t];
      if (action.kind == Act::kCopy) {
        ++state.actions_total;
        state.bytes_total += item.seen[action.from].bytes;
      } else if (action.kind == Act::kDelete) {
        ++state.actions_total;
      } else if (action.kind == Act::kConflict) {
        ++outcome.conflicts;
      }
    }
  }
  for (const SyncItem& item : plan_.items()) {
    for (std::size_t t = 0; t < item.actions.size(); ++t) {
      const SyncAction& action = item.actions[t];
      if (action.kind != Act::kCopy && action.kind != Act::kDelete) continue;
      if (outcome.stopped) {
        ++outcome.left;
        continue;
      }
      state.item = &item;
      state.tree = t;
      if (progress && !progress(state)) {
        outcome.stopped = true;
        ++outcome.left;
        continue;
      }
      std::string why;
      const int result = ActI(item, t, why);
      if (result == 0) {
        ++outcome.done;
      } else if (WorkStoppedI()) {
        // Esc stopped the copy under way: nothing of it is left, and it counts as not done.
        outcome.stopped = true;
        ++outcome.left;
        continue;
      } else {
        if (result == kEntryChanged) {
          ++outcome.skipped;
        } else {
          ++outcome.failed;
        }
        if (notice) notice(item, t, why);
      }
      ++state.actions_done;
      if (action.kind == Act::kCopy) state.bytes_done += item.seen[action.from].bytes;
    }
  }
  return outcome;
}
