#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/item.h"
#include "core/string_item.h"
#include "listing/file_entry.h"
#include "platform/dir_watch.h"

class PathName;
struct DosFindData;

// The times a directory had when it was read, and the mark of its change watch. A
// listing made from it stays good while the directory keeps them and the watch reports
// nothing (a file rewritten in place leaves the directory's times alone); without a
// watch it counts as changed, so it is read again when entered. A stamp taken so soon
// after a change that a further change could carry the same times is not settled, and
// counts as changed.
struct DirectoryStamp {
  bool taken = false;
  bool settled = false;
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::int64_t mtime_sec = 0, mtime_nsec = 0;
  std::int64_t ctime_sec = 0, ctime_nsec = 0;
  DirWatchMark watch;
};

// Reads one directory: the kind-2 FileEntries of the names the mask selects, in FileEntry
// order, each with one FileVersion whose path set is just the path; only directories with
// the directories-only flag. "." and ".." never appear. A path that is missing, or lies
// below a missing path, reads as the empty list without touching the disk. The empty
// item when the directory cannot be read (it does not exist, or listing it fails); a
// root always reads as a list.
HashItem* MReadEntriesUList(PathName* path, int directories_only, std::string_view mask);
HashItem* MReadEntriesUList(PathName* path, int directories_only, StringItem* mask);

// The same, also giving the stamp of the directory read, or of the outermost archive file
// for a place inside archives (not taken when the disk was not touched).
HashItem* MReadEntriesUList(PathName* path, int directories_only, std::string_view mask,
                            DirectoryStamp& stamp);

// The same into a vector of entries (new references) in FileEntry order: 0, or 1 when the
// directory cannot be read. Spares building the list when the entries are merged at once.
int ReadEntriesI(PathName* path, int directories_only, std::string_view mask, DirectoryStamp& stamp,
                 std::vector<HashItem*>& entries);

// Starts reading plain directories ahead of ReadEntriesI: the stamp is taken and the
// names read at once, and the entries are looked up on other cores while earlier paths
// are built. ReadEntriesI of the same path and mask takes a started read up; reads not
// taken up end with this object.
class EntryReadAhead {
 public:
  EntryReadAhead() = default;
  ~EntryReadAhead();
  EntryReadAhead(const EntryReadAhead&) = delete;
  EntryReadAhead& operator=(const EntryReadAhead&) = delete;

  void StartV(PathName* path, std::string_view mask);

 private:
  std::vector<std::string> keys_;
};

// The identity of the host entry that find or a look-up described.
EntryIdentity EntryIdentityOf(const DosFindData& data);

// The DOS text of what a path is read from on disk: the directory itself, or for a
// place inside archives the outermost archive file. What a stamp and its watch follow.
std::string DiskText(PathName* path);

// True while the directory of a path still has the stamp it was read with and its
// watch reported no change; for a place inside archives, the outermost archive file. A
// stamp not taken always holds.
bool DirectoryUnchangedI(PathName* path, const DirectoryStamp& stamp);
