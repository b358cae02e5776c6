#pragma once

#include <cstdint>

#include "core/item.h"
#include "core/package.h"
#include "core/ref.h"
#include "core/tool.h"

class FileDir;
class PathName;

// The chain of live FileDirs (newest first), so that file operations can correct or
// forget the listings they made stale.
class FileDirRegistry : public Package {
 public:
  FileDirRegistry();
  // Forgets the cached FileDirs first, so that none outlives the registry in the cache.
  ~FileDirRegistry();
  static FileDirRegistry& Program();
  // Null when the program's registry is not built (or already gone).
  static FileDirRegistry* ProgramP();

  FileDir* first() const;
  void MLinkV(FileDir* fd);
  void MUnlinkV(FileDir* fd);
  // Orders PathNames in path order.
  Tool* order_tool() const { return order_tool_.get(); }

  // After a directory was created, or files were copied into, deleted from or renamed in
  // it: forgets the cached FileDir of every ListSpec with a path at or under it.
  void MForgetPathV(PathName* directory);
  // After a file was deleted: takes it out of every live FileDir, correcting the totals.
  void MNoteFileV(PathName* file);
  // Stops watching the directories and archive files that no live FileDir was read
  // from. Costs nothing while no FileDir came or went since the last time.
  void MSyncWatchesV();

 private:
  HashItem* first_ = nullptr;  // chained through the bucket links
  std::uint64_t links_ = 0;    // FileDirs linked or unlinked so far
  std::uint64_t synced_links_ = 0;
  Ref<Tool> order_tool_;
};
