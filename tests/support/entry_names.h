#pragma once

#include <string>

#include "core/hash_package.h"
#include "core/list.h"
#include "core/ref.h"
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

// The entry of a listing's entries with the name, or null.
inline FileEntry* EntryNamed(List* entries, const char* name) {
  Ref<FileEntry> key = FileEntry::SearchKeyU(name);
  ListWalk walk(entries);
  while (HashItem* e = walk.NextP()) {
    if (FileEntry::EntryOrderI(e, key.get()) == 0) return static_cast<FileEntry*>(e);
  }
  return nullptr;
}
