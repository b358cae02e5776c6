#pragma once

#include <string>

#include "core/hash_package.h"
#include "core/list.h"
#include "listing/file_entry.h"

// The names of a read list of entries, separated by blanks; "<unreadable>" for the
// empty item a failed read gives.
inline std::string Names(HashItem* read) {
  if (IsEmptyItem(read)) return "<unreadable>";
  std::string out;
  ListWalk walk(static_cast<List*>(read));
  while (HashItem* e = walk.NextP()) {
    if (!out.empty()) out += ' ';
    out += static_cast<FileEntry*>(e)->name();
  }
  return out;
}
