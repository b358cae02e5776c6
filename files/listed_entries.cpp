/*
 * Checks, before an operation acts, that the names it will touch still lead to the host entries
 * the shown listing was read from, and reports when they do not. A listed entry's identity and
 * size come from a version that recorded this directory, and found entries must match both.
 * CompareListedI and CompareListedNameI only answer; ReportEntryChangedI tells the user and
 * forgets the directory's listings, and the check functions call it with the first changed name.
 */
#include "files/listed_entries.h"

#include <cerrno>
#include <unordered_map>

#include "core/list.h"
#include "core/ref.h"
#include "core/tool.h"
#include "files/dir_reader.h"
#include "files/file_ops.h"
#include "files/file_tree.h"
#include "listing/file_dir.h"
#include "listing/file_dir_registry.h"
#include "paths/list_spec.h"
#include "paths/ordered_list.h"
#include "paths/path_name.h"
#include "platform/dos_names.h"
#include "platform/dos_tree.h"
#include "platform/mask.h"

namespace {

constexpr char kChanged[] =
    "\nchanged on disk since it was listed.\nThe listing is read again; nothing was done.";

// The identity the version holding the directory has there, or null.
const EntryIdentity* ListedIdentityP(FileEntry* entry, PathName* directory, std::int64_t& size) {
  // The first version in walk order that recorded an identity for this directory decides, and its
  // size is the one compared.
  VersionWalk versions(entry);
  while (FileVersion* version = versions.NextP()) {
    if (const EntryIdentity* identity = version->IdentityP(directory)) {
      size = version->size();
      return identity;
    }
  }
  return nullptr;
}

bool SameAsListed(const DosTreeEntry& found, const EntryIdentity& identity, std::int64_t size) {
  return EntryIdentityOf(found.data) == identity &&
         static_cast<std::int64_t>(found.data.size) == size;
}

// Whether a listing shows anything of the directory at all.
bool ListsDirectory(FileDir* shown, PathName* directory) {
  return shown != nullptr && FindPathI(shown->spec()->paths(), directory) >= 0;
}

}  // namespace

bool FindListedEntry(FileDir* shown, PathName* directory, std::string_view name,
                     EntryIdentity& identity, std::int64_t& size) {
  if (!ListsDirectory(shown, directory)) return false;
  // The name is looked up through a search key in the listing's ordered entries, so it must come
  // in the form the listing orders by; callers pass the uppercased DOS name.
  Ref<FileEntry> key = FileEntry::SearchKeyU(name);
  std::int32_t at = FindInOrderI(shown->entries(), key.get(), FileEntry::EntryOrderI);
  if (at < 0) return false;
  auto* entry = static_cast<FileEntry*>(shown->entries()->ElementAtP(at));
  const EntryIdentity* listed = ListedIdentityP(entry, directory, size);
  if (listed == nullptr) return false;
  identity = *listed;
  return true;
}

int CompareListedI(FileDir* shown, PathName* directory, const std::vector<DosTreeEntry>& found,
                   std::string_view mask, std::string& changed) {
  if (!ListsDirectory(shown, directory)) return 0;
  MaskMatcher matcher(mask);
  if (!matcher.complete()) return 0;
  std::unordered_map<std::string_view, const DosTreeEntry*> by_name;
  by_name.reserve(found.size());
  // The views point into `found`, which outlives the map; with a duplicate name emplace keeps the
  // first entry.
  for (const DosTreeEntry& entry : found) by_name.emplace(entry.data.name, &entry);
  ListWalk walk(shown->entries());
  while (HashItem* item = walk.NextP()) {
    auto* entry = static_cast<FileEntry*>(item);
    // Only entries of kind kFound that the mask selects are compared, and those with no identity
    // for this directory are skipped; a listed name missing from `found` counts as changed, just
    // like a different identity or size.
    if (entry->kind() != EntryKind::kFound || !matcher.Matches(entry->name())) continue;
    std::int64_t size = 0;
    const EntryIdentity* listed = ListedIdentityP(entry, directory, size);
    if (listed == nullptr) continue;
    auto it = by_name.find(entry->name());
    if (it == by_name.end() || !SameAsListed(*it->second, *listed, size)) {
      changed = entry->name();
      return 1;
    }
  }
  return 0;
}

int CompareListedNameI(FileDir* shown, PathName* directory, const DosDirectory& dir,
                       std::string_view name, bool gone_counts, std::string& changed) {
  EntryIdentity identity;
  std::int64_t size = 0;
  const std::string dos_name = UpperName(name);
  if (!FindListedEntry(shown, directory, dos_name, identity, size)) return 0;
  DosTreeEntry found;
  const int error = dir.Find(dos_name, found);
  // Any Find error counts as the name being gone: the result is then 1 only when gone_counts is
  // set.
  if (error == 0 ? SameAsListed(found, identity, size) : !gone_counts) return 0;
  changed = dos_name;
  return 1;
}

int ReportEntryChangedI(PathName* directory, std::string_view name, Notices notices) {
  if (notices == Notices::kShow) {
    // What the message returns, whether the user abandoned it, is ignored: the outcome is
    // kEntryChanged either way.
    const std::string text = MarkedName(JoinDosText(directory->DosText(), name)) + kChanged;
    ShowFileOpsMessageI(text.c_str());
  }
  // The listings are forgotten even with kQuiet, so a quiet operation still leaves them to be read
  // again.
  if (FileDirRegistry* registry = FileDirRegistry::ProgramP()) registry->MForgetPathV(directory);
  return kEntryChanged;
}

int CheckListedCopyI(FileDir* shown, PathName* source, const DosDirectory& source_dir,
                     PathName* destination, const DosDirectory& destination_dir,
                     std::string_view mask, Notices notices) {
  if (shown == nullptr) return 0;
  std::vector<DosTreeEntry> found;
  if (source_dir.List(mask, found) != 0) return 0;  // the copy reports it
  std::string changed;
  // The source is checked first, so a change on both sides is reported, and forgotten, for the
  // source.
  if (CompareListedI(shown, source, found, mask, changed) != 0) {
    return ReportEntryChangedI(source, changed, notices);
  }
  // A name that is gone from the destination replaces nothing.
  for (const DosTreeEntry& entry : found) {
    // Each found name is looked up in the destination as its DOS name; only names the listing
    // shows there are compared.
    if (CompareListedNameI(shown, destination, destination_dir, entry.data.name, false, changed) !=
        0) {
      return ReportEntryChangedI(destination, changed, notices);
    }
  }
  return 0;
}

int MCheckListedEntriesI(FileDir* shown, PathName* directory, std::string_view mask) {
  if (!ListsDirectory(shown, directory) || directory->InArchive()) return 0;
  DosDirectory dir;
  std::vector<DosTreeEntry> found;
  // A directory that cannot be read is the operation's to report.
  if (dir.Open(directory->DosText()) != 0 || dir.List(mask, found) != 0) return 0;
  std::string changed;
  if (CompareListedI(shown, directory, found, mask, changed) == 0) return 0;
  return ReportEntryChangedI(directory, changed, Notices::kShow);
}

int MCheckListedEntryI(FileDir* shown, PathName* directory, std::string_view name) {
  EntryIdentity identity;
  std::int64_t size = 0;
  const std::string dos_name = UpperName(name);
  if (directory->InArchive() || !FindListedEntry(shown, directory, dos_name, identity, size)) {
    return 0;
  }
  DosDirectory dir;
  std::string changed;
  const int error = dir.Open(directory->DosText());
  // A directory that no longer opens because it or part of its path is gone counts as the entry
  // changed; other open errors are left to the operation.
  if (error == ENOENT || error == ENOTDIR)
    return ReportEntryChangedI(directory, dos_name, Notices::kShow);
  // gone_counts true: a named entry that vanished counts as changed, unlike a destination name in
  // a copy.
  if (error != 0 || CompareListedNameI(shown, directory, dir, name, true, changed) == 0) return 0;
  return ReportEntryChangedI(directory, changed, Notices::kShow);
}

bool MNamesCollideI(PathName* directory) {
  if (directory->InArchive()) return false;
  DosDirectory dir;
  return dir.Open(directory->DosText()) == 0 && dir.NamesCollide();
}
