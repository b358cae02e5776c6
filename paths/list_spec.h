#pragma once

#include <cstdint>

#include "core/item.h"
#include "core/list.h"
#include "core/ref.h"
#include "core/string_item.h"

class PathName;

// What one listing covers: a set of paths in path order, the picker flag (list only
// directories, with a "{ Pick-Present-PATH }" entry) and the file mask. Interned, so the
// ListSpec of equal paths, flag and mask is one object.
class ListSpec : public HashItem {
 public:
  static constexpr const char* kDefaultMask = "*.*";

  // The interned ListSpec. No list gives the empty one, no mask "*.*". The paths are put
  // in path order without duplicates.
  static NonnullRef<ListSpec> MakeU(Ref<List> paths, int picker, Ref<StringItem> mask);

  ~ListSpec() override;
  UnequalFn MGetUnequalPFI() override;

  List* paths() const { return paths_.get(); }
  int picker() const { return picker_; }
  StringItem* mask() const { return mask_.get(); }

  static int UnequalI(Item* a, Item* b);

 private:
  ListSpec(Ref<List> paths, int picker, Ref<StringItem> mask);

  Ref<List> paths_;
  std::int16_t picker_;
  Ref<StringItem> mask_;
};

// The list spec (looked at) with old removed and add inserted in path order (either may be
// null). Adding a path already there shows the duplicate message: continued, the list
// keeps its one copy; abandoned, the change fails and gives null.
Ref<ListSpec> MChangeListSpecU(ListSpec* spec, PathName* old, PathName* add);

// Path lists in path order; the path is looked at.
NonnullRef<List> InsertPathU(Ref<List> paths, PathName* path);
NonnullRef<List> RemovePathU(Ref<List> paths, PathName* path);
// The index of the path in the list, or -1.
std::int32_t FindPathI(const List* paths, PathName* path);
