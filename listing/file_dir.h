#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/item.h"
#include "core/list.h"
#include "core/ref.h"
#include "core/string_item.h"
#include "listing/file_entry.h"
#include "listing/file_line_tool.h"
#include "paths/directory_stamp.h"
#include "paths/list_spec.h"
#include "paths/path_name.h"
#include "paths/path_row.h"

// The merged listing of every path of a ListSpec: one path row per path, and one
// FileEntry per distinct name found in any of them, holding the name's distinct versions
// and, per version, the paths that hold it. Built once, then only shared: every change
// makes a new FileDir that shares what it can. Live FileDirs are chained in the registry.
class FileDir : public HashItem {
 public:
  ~FileDir() override;

  ListSpec* spec() const { return spec_.get(); }
  // FileEntries in FileEntry order.
  List* entries() const { return entries_.get(); }
  // PathRows in path order.
  List* path_rows() const { return path_rows_.get(); }
  // Pairs (key string, PathRow) in path order.
  List* key_list() const { return key_list_.get(); }
  KeyListTool* key_list_tool() const { return key_list_tool_.get(); }
  Tool* entry_tool() const { return entry_tool_.get(); }
  FileLineTool* file_line_tool() const { return file_line_tool_.get(); }

  // The row of a path (borrowed), or null.
  PathRow* RowP(PathName* path) const;
  // True while every directory read for it keeps the times it had.
  bool IsCurrent() const;

  // Reads one more path into a FileDir under construction: 0, or nonzero when the path is
  // unreadable (reported) or the change of ListSpec was refused.
  int MReadPathI(PathName* path);
  // Gives the rows their keys: those set by MSetKeysV while there is one for every row,
  // else "1" to "9", then "A" onwards.
  void MRekeyV();
  // Gives the rows these keys, in row order (a viewer keeps each tree's key while the
  // path set changes), and keeps them for later rekeying.
  void MSetKeysV(std::vector<std::string> keys);
  // Counts a version in or out of a path's totals (step +1 or -1).
  void MAdjustRowV(FileVersion* version, PathName* path, int step);

  // The registry's chain.
  FileDir* next_live() const { return static_cast<FileDir*>(bucket_link()); }

 private:
  friend Ref<FileDir> MBuildUFileDir(ListSpec* spec);
  friend Ref<FileDir> MAddPathUFileDir(FileDir* fd, PathName* old, PathName* add);
  friend class FileDirRegistry;

  // An empty FileDir with the ListSpec's picker flag and mask.
  explicit FileDir(ListSpec* spec);
  // The incremental copy of another.
  explicit FileDir(const FileDir& other);

  void MAdjustTotalsV(PathName* path, std::int64_t files_step, std::int64_t bytes_step);
  // Merges entries read for a path (in FileEntry order) into the entries; every version
  // counts for the path.
  void MergeEntriesV(std::vector<Ref<HashItem>> read, PathName* path);
  // Takes a path out of every version of the entry with the name; versions and entries
  // left without paths go.
  void RemoveFileV(const char* name, PathName* directory);

  Ref<ListSpec> spec_;
  Ref<List> entries_;
  Ref<List> path_rows_;
  Ref<KeyListTool> key_list_tool_;
  Ref<Tool> entry_tool_;
  Ref<List> key_list_;
  Ref<FileLineTool> file_line_tool_;
  std::vector<std::string> keys_;  // set keys; empty for "1", "2" and onwards
};

// The FileDir of a ListSpec: the cached one while its directories are unchanged, else
// built (MBuildUFileDir) and cached. A new reference, or null when a path is unreadable.
Ref<FileDir> MTryUFileDir(ListSpec* spec);
// The cached FileDir of a ListSpec while its directories are unchanged, without building
// one or counting as a use. A new reference, or null.
Ref<FileDir> MLookUpUFileDir(ListSpec* spec);
// Caches fd (taken over) as the FileDir of the ListSpec and returns it (a new reference);
// a null fd forgets the cached one and gives null.
Ref<FileDir> MStoreUFileDir(ListSpec* spec, Ref<FileDir> fd);
// Reads every path of the list spec; null when one is unreadable.
Ref<FileDir> MBuildUFileDir(ListSpec* spec);
// The FileDir of fd's ListSpec with old removed and add added: from the cache, else by a
// full rebuild when a path is removed, or by reading only the new path.
Ref<FileDir> MAddPathUFileDir(FileDir* fd, PathName* old, PathName* add);
// The FileDir of the same paths and picker flag with another mask (looked at).
Ref<FileDir> MWithMaskUFileDir(FileDir* fd, StringItem* mask);
// The FileDir of other paths (taken over) with the same picker flag and mask.
Ref<FileDir> MWithPathsUFileDir(FileDir* fd, Ref<List> paths);

// Forgets every cached FileDir.
void ForgetAllFileDirsV();

// How a listing reads one of its directories: the kind-2 FileEntries (new references,
// in FileEntry order) of the names the mask selects, and the stamp of the directory
// read; 0, or 1 when it cannot be read. The file layer, which reads directories and
// archives, installs its reader at start-up; listings read nothing before that.
using EntryReaderFn = int (*)(PathName* path, int directories_only, std::string_view mask,
                              DirectoryStamp& stamp, std::vector<Ref<HashItem>>& entries);
void SetEntryReader(EntryReaderFn reader);

// Reads of the later trees of a listing started ahead, so that they are looked up on
// other cores while the first is built; reads not taken up end with the object. The file
// layer installs the maker at start-up; without one nothing is read ahead.
class EntryReadAheadBase {
 public:
  virtual ~EntryReadAheadBase() = default;
  virtual void StartV(PathName* path, std::string_view mask) = 0;
};
using ReadAheadMakerFn = std::unique_ptr<EntryReadAheadBase> (*)();
void SetReadAheadMaker(ReadAheadMakerFn maker);
