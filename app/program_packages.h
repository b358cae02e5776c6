#pragma once

#include "core/heap.h"
#include "core/item.h"
#include "core/package.h"
#include "ui/rect.h"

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
  // FIXME: the tool package, the static unordered tool and the hash package join
  // here, before the rectangles.
  RectanglePackage rectangles;
  // FIXME: the remaining packages join here in this order as they are built: the
  // LRU heap, the cache-entry package, the list package, the pane package, the
  // FileDir registry, the temporary-directory and temporary-file packages, the
  // archive-type table.
};
