#include "files/dir_reader.h"

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "core/hash_package.h"
#include "core/list.h"
#include "files/archive_listing.h"
#include "files/archive_type.h"
#include "files/exclusions.h"
#include "listing/file_entry.h"
#include "paths/ordered_list.h"
#include "paths/path_name.h"
#include "platform/dos_find.h"
#include "ui/work_progress.h"

namespace {
constexpr std::uint8_t kFindAttributes = kDosHidden | kDosSystem | kDosDirectory;

bool Before(std::int64_t sec, std::int64_t nsec, std::int64_t limit_sec, std::int64_t limit_nsec) {
  return sec < limit_sec || (sec == limit_sec && nsec < limit_nsec);
}

// Looks the directory up before it is read, so that a change during the read shows as a
// later time. Its times must lie a clock tick before now to be settled: file systems
// stamp changes from a coarse clock, and a change in the same tick would keep them.
// With `watch`, the change watch is marked first, so a change during the read shows too.
int TakeStamp(const std::string& dos_text, DosFindData& data, DirectoryStamp& stamp, bool watch) {
  DirWatchMark mark;
  if (watch) mark = DirWatchMarkNow(dos_text);
  auto now = std::chrono::system_clock::now().time_since_epoch();
  int error = DosLookUp(dos_text, data);
  if (error != 0) return error;
  stamp.taken = true;
  stamp.watch = mark;
  stamp.device = data.device;
  stamp.inode = data.inode;
  stamp.mtime_sec = data.mtime.tv_sec;
  stamp.mtime_nsec = data.mtime.tv_nsec;
  stamp.ctime_sec = data.ctime.tv_sec;
  stamp.ctime_nsec = data.ctime.tv_nsec;
  bool coarse = stamp.mtime_nsec == 0 && stamp.ctime_nsec == 0;
  std::int64_t now_ns = std::chrono::duration_cast<std::chrono::nanoseconds>(now).count();
  std::int64_t limit_ns = now_ns - (coarse ? 2000000000LL : 20000000LL);
  std::int64_t limit_sec = limit_ns / 1000000000LL;
  std::int64_t limit_nsec = limit_ns % 1000000000LL;
  stamp.settled = Before(stamp.mtime_sec, stamp.mtime_nsec, limit_sec, limit_nsec) &&
                  Before(stamp.ctime_sec, stamp.ctime_nsec, limit_sec, limit_nsec);
  return 0;
}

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

// An archive's change changes all within it.
std::string DiskText(PathName* path) {
  PathName* outermost = nullptr;
  for (PathName* p = path; p != nullptr; p = p->parent()) {
    if (IsArchiveExtension(p->tag_text())) outermost = p;
  }
  return (outermost != nullptr ? outermost : path)->DosText();
}

namespace {
// Entries of excluded names leave a read list.
void DropExcludedV(std::vector<HashItem*>& entries) {
  if (!ExclusionsInForce()) return;
  std::erase_if(entries, [](HashItem* item) {
    auto* entry = static_cast<FileEntry*>(item);
    if (entry->name() == nullptr || !IsExcludedName(entry->name())) return false;
    entry->MDropV();
    return true;
  });
}
}  // namespace

int ReadEntriesI(PathName* path, int directories_only, std::string_view mask, DirectoryStamp& stamp,
                 std::vector<HashItem*>& entries) {
  stamp = DirectoryStamp{};
  entries.clear();
  if (path->IsMissingI() != 0) return 0;
  if (MFindArchiveI(path, nullptr, nullptr) != 0) {
    DosFindData data;
    if (TakeStamp(DiskText(path), data, stamp, true) != 0) stamp = DirectoryStamp{};
    int unreadable = ReadArchiveEntriesI(path, directories_only, mask, entries);
    DropExcludedV(entries);
    return unreadable;
  }

  // A directory that exists but cannot be listed is unreadable, except a root.
  const int unreadable = path->parent() != nullptr ? 1 : 0;
  std::string directory = path->DosText();
  DosFindData data;
  if (TakeStamp(directory, data, stamp, true) != 0 || (data.attributes & kDosDirectory) == 0) {
    stamp = DirectoryStamp{};
    return unreadable;
  }
  DosFind find;
  if (find.Start(directory, mask, kFindAttributes) != 0) return unreadable;

  Ref<List> one_path = List::OneU(ShareRef(path));
  // Sorted by name; the key of its first bytes next to each entry settles most comparisons
  // without reaching the name.
  struct Named {
    std::uint64_t key;
    const char* name;
    HashItem* entry;
  };
  std::vector<Named> found;
  while (find.Next(data)) {
    CountEntryReadV();
    bool is_directory = (data.attributes & kDosDirectory) != 0;
    if ((!is_directory && directories_only != 0) || IsDotOrDotDot(data.name) ||
        IsExcludedName(data.name)) {
      continue;
    }
    FileVersion* version =
        FileVersion::MakeU(data.date, data.time, static_cast<std::int64_t>(data.size),
                           data.attributes, one_path.NewRef(), EntryIdentityOf(data));
    FileEntry* entry = FileEntry::MakeU(data.attributes, data.name,
                                        List::OneU(AdoptRef(version)).ReleaseNonnull());
    found.push_back({NameKey(entry->name()), entry->name(), entry});
  }
  if (find.error() != 0) {
    for (Named& n : found) n.entry->MDropV();
    return unreadable;
  }
  std::sort(found.begin(), found.end(), [](const Named& a, const Named& b) {
    if (a.key != b.key) return a.key < b.key;
    return FileEntry::CompareNamesI(a.name, b.name) < 0;
  });
  // At most one entry per name.
  entries.reserve(found.size());
  for (size_t i = 0; i < found.size(); ++i) {
    if (i > 0 && FileEntry::CompareNamesI(found[i - 1].name, found[i].name) == 0) {
      found[i].entry->MDropV();
    } else {
      entries.push_back(found[i].entry);
    }
  }
  return 0;
}

HashItem* MReadEntriesUList(PathName* path, int directories_only, std::string_view mask,
                            DirectoryStamp& stamp) {
  std::vector<HashItem*> entries;
  if (ReadEntriesI(path, directories_only, mask, stamp, entries) != 0) return EmptyUHashItem();
  return BuildListU(entries.data(), static_cast<std::int32_t>(entries.size()));
}

HashItem* MReadEntriesUList(PathName* path, int directories_only, std::string_view mask) {
  DirectoryStamp stamp;
  return MReadEntriesUList(path, directories_only, mask, stamp);
}

HashItem* MReadEntriesUList(PathName* path, int directories_only, StringItem* mask) {
  return MReadEntriesUList(path, directories_only,
                           std::string_view(mask->text(), static_cast<size_t>(mask->length())));
}

EntryIdentity EntryIdentityOf(const DosFindData& data) {
  return EntryIdentity::Of(data.device, data.inode, data.host_name, data.mtime.tv_sec,
                           data.mtime.tv_nsec, (data.attributes & kDosDirectory) != 0);
}

bool DirectoryUnchangedI(PathName* path, const DirectoryStamp& stamp) {
  if (!stamp.taken) return true;
  if (!stamp.settled || !DirWatchUnchanged(stamp.watch)) return false;
  DosFindData data;
  DirectoryStamp now;
  if (TakeStamp(DiskText(path), data, now, false) != 0) return false;
  return now.device == stamp.device && now.inode == stamp.inode &&
         now.mtime_sec == stamp.mtime_sec && now.mtime_nsec == stamp.mtime_nsec &&
         now.ctime_sec == stamp.ctime_sec && now.ctime_nsec == stamp.ctime_nsec;
}
