#pragma once

#include "app/layer_hooks.h"
#include "core/hash_package.h"
#include "core/heap.h"
#include "core/item.h"
#include "core/list.h"
#include "core/lru_heap.h"
#include "core/memo.h"
#include "core/package.h"
#include "core/tool.h"
#include "files/archive_type.h"
#include "files/temp_files.h"
#include "listing/file_dir_registry.h"
#include "ui/rect.h"
#include "ui/screen.h"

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
  ToolPackage tools;
  StaticUnorderedTool unordered_tool;
  HashPackage hash{true};
  RectanglePackage rectangles;
  LRUHeap lru{true};
  CacheEntryPackage cache_entries;
  ListPackage lists;  // its tear-down empties the LRU heap
  PanePackage panes;  // the colour pairs and the screen
  FileDirRegistry file_dirs;
  TempDirPackage temp_dir;
  TempFilePackage temp_files;
  ArchiveTypeTable archive_types;
  LayerHooks layer_hooks;  // the lower layers' ways up, once all the rest is ready
};
