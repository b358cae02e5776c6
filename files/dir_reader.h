#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/item.h"
#include "core/string_item.h"
#include "listing/file_dir.h"
#include "listing/file_entry.h"
#include "paths/directory_stamp.h"

class PathName;
struct DosFindData;

// Reads one directory: the kind-2 FileEntries of the names the mask selects, in FileEntry
// order, each with one FileVersion whose path set is just the path; only directories with
// the directories-only flag. "." and ".." never appear. A path that is missing, or lies
// below a missing path, reads as the empty list without touching the disk. The empty
// item when the directory cannot be read (it does not exist, or listing it fails); a
// root always reads as a list.
Ref<HashItem> MReadEntriesUList(PathName* path, int directories_only, std::string_view mask);
Ref<HashItem> MReadEntriesUList(PathName* path, int directories_only, StringItem* mask);

// The same, also giving the stamp of the directory read, or of the outermost archive file
// for a place inside archives (not taken when the disk was not touched).
Ref<HashItem> MReadEntriesUList(PathName* path, int directories_only, std::string_view mask,
                                DirectoryStamp& stamp);

// The same into a vector of entries (new references) in FileEntry order: 0, or 1 when the
// directory cannot be read. Spares building the list when the entries are merged at once.
int ReadEntriesI(PathName* path, int directories_only, std::string_view mask, DirectoryStamp& stamp,
                 std::vector<Ref<HashItem>>& entries);

// Starts reading plain directories ahead of ReadEntriesI: the stamp is taken and the
// names read at once, and the entries are looked up on other cores while earlier paths
// are built. ReadEntriesI of the same path and mask takes a started read up; reads not
// taken up end with this object.
class EntryReadAhead : public EntryReadAheadBase {
 public:
  EntryReadAhead() = default;
  ~EntryReadAhead() override;
  EntryReadAhead(const EntryReadAhead&) = delete;
  EntryReadAhead& operator=(const EntryReadAhead&) = delete;

  void StartV(PathName* path, std::string_view mask) override;

 private:
  std::vector<std::string> keys_;
};
std::unique_ptr<EntryReadAheadBase> MakeEntryReadAhead();

// The identity of the host entry that find or a look-up described.
EntryIdentity EntryIdentityOf(const DosFindData& data);
