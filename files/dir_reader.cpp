#include "files/dir_reader.h"

#include <algorithm>
#include <chrono>
#include <map>
#include <string>
#include <vector>

#include "core/hash_package.h"
#include "core/list.h"
#include "files/archive_listing.h"
#include "files/archive_type.h"
#include "listing/exclusions.h"
#include "listing/file_entry.h"
#include "paths/ordered_list.h"
#include "paths/path_name.h"
#include "platform/dos_find.h"
#include "ui/work_progress.h"

namespace {
constexpr std::uint8_t kFindAttributes = kDosHidden | kDosSystem | kDosDirectory;

bool IsDotOrDotDot(const std::string& name) {
  return name == "." || name == "..";
}

// The first eight bytes of a name as one number whose order agrees with the name order:
// each byte turned from signed to unsigned order, and 0 past the end. The end and the
// byte -128 both give 0, so equal keys leave the order to the names themselves.
std::uint64_t NameKey(const char* name) {
  std::uint64_t key = 0;
  int i = 0;
  for (; i < 8 && name[i] != '\0'; ++i) {
    key = (key << 8) | (static_cast<std::uint8_t>(name[i]) ^ 0x80u);
  }
  return i < 8 ? key << (8 * (8 - i)) : key;
}

}  // namespace

namespace {
// A directory read started ahead: its stamp taken and its names read, its entries being
// looked up.
struct StartedRead {
  DirectoryStamp stamp;
  DosFind find;
};

// By StartedKey.
std::map<std::string, StartedRead> started_reads;

std::string StartedKey(const std::string& directory, std::string_view mask) {
  std::string key = directory;
  key += '\0';
  key += mask;
  return key;
}

// Stamps a directory and starts a search in it: 0, or 1 when it cannot be read.
int StartRead(const std::string& directory, std::string_view mask, DirectoryStamp& stamp,
              DosFind& find) {
  DosFindData data;
  if (TakeDirectoryStampI(directory, data, stamp, true) != 0 ||
      (data.attributes & kDosDirectory) == 0) {
    stamp = DirectoryStamp{};
    return 1;
  }
  return find.Start(directory, mask, kFindAttributes) != 0 ? 1 : 0;
}

// Entries of excluded names leave a read list.
void DropExcludedV(std::vector<Ref<HashItem>>& entries) {
  if (!ExclusionsInForce()) return;
  std::erase_if(entries, [](const Ref<HashItem>& item) {
    auto* entry = static_cast<FileEntry*>(item.get());
    return entry->name() != nullptr && IsExcludedName(entry->name());
  });
}
}  // namespace

int ReadEntriesI(PathName* path, int directories_only, std::string_view mask, DirectoryStamp& stamp,
                 std::vector<Ref<HashItem>>& entries) {
  stamp = DirectoryStamp{};
  entries.clear();
  if (path->IsMissingI() != 0) return 0;
  if (MFindArchiveI(path, nullptr, nullptr) != 0) {
    DosFindData data;
    if (TakeDirectoryStampI(DiskText(path), data, stamp, true) != 0) stamp = DirectoryStamp{};
    int unreadable = ReadArchiveEntriesI(path, directories_only, mask, entries);
    DropExcludedV(entries);
    // What a damaged archive let the archiver read is listed, marked as such.
    if (unreadable == 2) {
      stamp.damaged = true;
      return 0;
    }
    return unreadable;
  }

  // A directory that exists but cannot be listed is unreadable, except a root.
  const int unreadable = path->parent() != nullptr ? 1 : 0;
  std::string directory = path->DosText();
  DosFind find;
  auto started = started_reads.find(StartedKey(directory, mask));
  if (started != started_reads.end()) {
    stamp = started->second.stamp;
    find = std::move(started->second.find);
    started_reads.erase(started);
  } else if (StartRead(directory, mask, stamp, find) != 0) {
    return unreadable;
  }

  Ref<List> one_path = List::OneU(ShareRef(path));
  // Sorted by name; the key of its first bytes next to each entry settles most comparisons
  // without reaching the name. Sized once: a directory of a million names would otherwise
  // hold the array one and a half times over while it grows.
  struct Named {
    std::uint64_t key;
    Ref<FileEntry> entry;
  };
  std::vector<Named> found;
  found.reserve(find.remaining());
  DosFindData data;
  while (find.Next(data)) {
    CountEntryReadV();
    bool is_directory = (data.attributes & kDosDirectory) != 0;
    if ((!is_directory && directories_only != 0) || IsDotOrDotDot(data.name) ||
        IsExcludedName(data.name)) {
      continue;
    }
    NonnullRef<FileVersion> version = FileVersion::MakeU(
        data.date, data.time, static_cast<std::int64_t>(data.size), data.attributes, one_path,
        EntryIdentityOf(data), static_cast<std::int64_t>(data.mtime.tv_sec),
        HostSpelling{data.name, data.host_name, data.is_symlink, data.link_target});
    Ref<FileEntry> entry = FileEntry::MakeU(data.attributes, data.name, std::move(version));
    const std::uint64_t key = NameKey(entry->name());
    found.push_back({key, std::move(entry)});
  }
  if (find.error() != 0) return unreadable;
  std::sort(found.begin(), found.end(), [](const Named& a, const Named& b) {
    if (a.key != b.key) return a.key < b.key;
    return FileEntry::CompareNamesI(a.entry->name(), b.entry->name()) < 0;
  });
  // At most one entry per name.
  entries.reserve(found.size());
  for (Named& named : found) {
    if (!entries.empty() &&
        FileEntry::CompareNamesI(static_cast<FileEntry*>(entries.back().get())->name(),
                                 named.entry->name()) == 0) {
      continue;  // dropped with the array
    }
    entries.push_back(std::move(named.entry));
  }
  return 0;
}

Ref<HashItem> MReadEntriesUList(PathName* path, int directories_only, std::string_view mask,
                                DirectoryStamp& stamp) {
  std::vector<Ref<HashItem>> entries;
  if (ReadEntriesI(path, directories_only, mask, stamp, entries) != 0) return EmptyUHashItem();
  return BuildListU(std::move(entries));
}

Ref<HashItem> MReadEntriesUList(PathName* path, int directories_only, std::string_view mask) {
  DirectoryStamp stamp;
  return MReadEntriesUList(path, directories_only, mask, stamp);
}

Ref<HashItem> MReadEntriesUList(PathName* path, int directories_only, StringItem* mask) {
  return MReadEntriesUList(path, directories_only,
                           std::string_view(mask->text(), static_cast<size_t>(mask->length())));
}

EntryReadAhead::~EntryReadAhead() {
  for (const std::string& key : keys_) started_reads.erase(key);
}

void EntryReadAhead::StartV(PathName* path, std::string_view mask) {
  if (path->IsMissingI() != 0 || MFindArchiveI(path, nullptr, nullptr) != 0) return;
  std::string key = StartedKey(path->DosText(), mask);
  if (started_reads.count(key) != 0) return;
  StartedRead read;
  // One that cannot be read is left to ReadEntriesI to find again and report.
  if (StartRead(path->DosText(), mask, read.stamp, read.find) != 0) return;
  started_reads.emplace(key, std::move(read));
  keys_.push_back(std::move(key));
}

std::unique_ptr<EntryReadAheadBase> MakeEntryReadAhead() {
  return std::make_unique<EntryReadAhead>();
}

EntryIdentity EntryIdentityOf(const DosFindData& data) {
  return EntryIdentity::Of(data.device, data.inode, data.host_name, data.mtime.tv_sec,
                           data.mtime.tv_nsec, (data.attributes & kDosDirectory) != 0);
}
