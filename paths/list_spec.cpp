/*
 * Builds interned list specs whose path lists are sorted in path order without duplicates, and
 * edits such lists in place order. MakeU normalizes the paths and mask, hashes all three fields
 * into one key and hands a new candidate to InternU. UnequalI compares the list, flag and mask by
 * pointer, so interning depends on normalized lists being the same objects. The edits return the
 * list itself when nothing changes.
 */
#include "paths/list_spec.h"

#include <algorithm>
#include <vector>

#include "core/hash_package.h"
#include "paths/notices.h"
#include "paths/ordered_list.h"
#include "paths/path_name.h"

namespace {
// The list in path order without duplicates: the list itself when it is already so.
NonnullRef<List> CanonicalPathsU(Ref<List> paths) {
  std::vector<HashItem*> elements;
  elements.reserve(static_cast<size_t>(paths->count()));
  bool ordered = true;
  ListWalk walk(paths.get());
  while (HashItem* p = walk.NextP()) {
    // A pair that is not strictly ascending, equal included, marks the list for sorting, so
    // duplicates also force a rebuild.
    if (!elements.empty() && PathName::PathOrderI(elements.back(), p) >= 0) ordered = false;
    elements.push_back(p);
  }
  // An already ordered list is returned as it is, which keeps its identity for hashing and
  // interning.
  if (ordered) return AsNonnullRef(std::move(paths));
  std::stable_sort(elements.begin(), elements.end(),
                   [](HashItem* a, HashItem* b) { return PathName::PathOrderI(a, b) < 0; });
  // std::unique compares the pointers, so after the sort it keeps one of each repeated path
  // object.
  elements.erase(std::unique(elements.begin(), elements.end()), elements.end());
  std::vector<Ref<HashItem>> shared;
  shared.reserve(elements.size());
  for (HashItem* p : elements) shared.push_back(ShareRef(p));
  return BuildListU(std::move(shared));
}
}  // namespace

ListSpec::ListSpec(Ref<List> paths, int picker, Ref<StringItem> mask)
    : paths_(std::move(paths)),
      picker_(static_cast<std::int16_t>(picker)),
      mask_(std::move(mask)) {}

ListSpec::~ListSpec() {
  ForgetInternedV(this);
}

NonnullRef<ListSpec> ListSpec::MakeU(Ref<List> paths, int picker, Ref<StringItem> mask) {
  paths = paths ? CanonicalPathsU(std::move(paths)) : List::EmptyU();
  if (!mask) mask = StringItem::MakeInternedU(kDefaultMask);
  // The list hash is shifted 20 bits and the mask's 2 bits, and bit 0 only tells whether picker is
  // nonzero; UnequalI still compares the full picker value.
  std::uint64_t key = (std::uint64_t{HashKeyItem(paths.get())} << 20) ^
                      (std::uint64_t{HashKeyItem(mask.get())} << 2) ^ (picker != 0 ? 1u : 0u);
  auto* candidate = new ListSpec(std::move(paths), picker, std::move(mask));
  return InternU(AdoptNonnullRef(candidate), HashValue(key));
}

UnequalFn ListSpec::MGetUnequalPFI() {
  return UnequalI;
}

int ListSpec::UnequalI(Item* a, Item* b) {
  auto* x = static_cast<ListSpec*>(a);
  auto* y = static_cast<ListSpec*>(b);
  return x->paths_ != y->paths_ || x->picker_ != y->picker_ || x->mask_ != y->mask_;
}

std::int32_t FindPathI(const List* paths, PathName* path) {
  return FindInOrderI(paths, path, PathName::PathOrderI);
}

NonnullRef<List> InsertPathU(Ref<List> paths, PathName* path) {
  std::int32_t at = LowerBoundI(paths.get(), path, PathName::PathOrderI);
  // A path that is already at its lower bound leaves the list unchanged; otherwise inserting there
  // keeps the path order.
  if (at < paths->count() && paths->ElementAtP(at) == path) {
    return AsNonnullRef(std::move(paths));
  }
  return List::InsertAtU(ShareRef(path), std::move(paths), at);
}

NonnullRef<List> RemovePathU(Ref<List> paths, PathName* path) {
  std::int32_t at = FindPathI(paths.get(), path);
  if (at < 0) return AsNonnullRef(std::move(paths));
  return List::DeleteAtU(std::move(paths), at);
}

Ref<ListSpec> MChangeListSpecU(ListSpec* spec, PathName* old, PathName* add) {
  // The spec's own list is shared, not edited. Removal comes first, so replacing a path with
  // itself removes it and then inserts it back.
  Ref<List> paths = ShareRef(spec->paths());
  if (old != nullptr) paths = RemovePathU(std::move(paths), old);
  if (add != nullptr) {
    if (FindPathI(paths.get(), add) >= 0) {
      // A nonzero answer to the duplicate message abandons the whole change, removal included.
      if (ConfirmDuplicatePathI(add) != 0) return nullptr;
    } else {
      paths = InsertPathU(std::move(paths), add);
    }
  }
  return ListSpec::MakeU(std::move(paths), spec->picker(), ShareRef(spec->mask()));
}
