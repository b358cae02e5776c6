#pragma once

#include "core/heap.h"
#include "core/item.h"
#include "core/package.h"
#include "files/archive_type.h"
#include "listing/file_dir_registry.h"

// The program-wide packages, one member each in start-up order: members are built
// in declaration order and destroyed in reverse, which is the order the program
// needs. Tests build the same object around their run.
struct ProgramPackages {
  ProgramPackages();
  ~ProgramPackages();
  ProgramPackages(const ProgramPackages&) = delete;
  ProgramPackages& operator=(const ProgramPackages&) = delete;

  Package program;   // the program's own readiness word
  HeapPackage heap;  // the block allocator
  ItemPackage items;
  // FIXME: the remaining packages join here in this order as they are built: the
  // tool package, the static unordered tool, the hash package, the rectangle
  // package, the LRU heap, the cache-entry package, the list package, the pane
  // package.
  FileDirRegistry file_dirs;
  // The temporary-directory and temporary-file packages join here.
  ArchiveTypeTable archive_types;
};
