#include "paths/list_spec.h"

#include <algorithm>
#include <vector>

#include "core/hash_package.h"
#include "paths/notices.h"
#include "paths/ordered_list.h"
#include "paths/path_name.h"

namespace {
// The list in path order without duplicates: the list itself when it is already so.
List* CanonicalPathsU(List* paths) {
  std::vector<HashItem*> elements;
  elements.reserve(static_cast<size_t>(paths->count()));
  bool ordered = true;
  ListWalk walk(paths);
  while (HashItem* p = walk.NextP()) {
    if (!elements.empty() && PathName::PathOrderI(elements.back(), p) >= 0) ordered = false;
    elements.push_back(p);
  }
  if (ordered) return paths;
  std::stable_sort(elements.begin(), elements.end(),
                   [](HashItem* a, HashItem* b) { return PathName::PathOrderI(a, b) < 0; });
  elements.erase(std::unique(elements.begin(), elements.end()), elements.end());
  for (HashItem* p : elements) p->MAddRefV();
  List* result = BuildListU(elements.data(), static_cast<std::int32_t>(elements.size()));
  paths->MDropV();
  return result;
}
}  // namespace

ListSpec::ListSpec(List* paths, int picker, StringItem* mask)
    : paths_(AdoptRef(paths)), picker_(static_cast<std::int16_t>(picker)), mask_(AdoptRef(mask)) {}

ListSpec::~ListSpec() {
  ForgetInternedV(this);
}

ListSpec* ListSpec::MakeU(List* paths, int picker, StringItem* mask) {
  paths = paths != nullptr ? CanonicalPathsU(paths) : List::EmptyU().ReleaseNonnull();
  if (mask == nullptr) mask = StringItem::MakeInternedU(kDefaultMask);
  auto* candidate = new ListSpec(paths, picker, mask);
  std::uint64_t key = (std::uint64_t{HashKeyItem(paths)} << 20) ^
                      (std::uint64_t{HashKeyItem(mask)} << 2) ^ (picker != 0 ? 1u : 0u);
  return InternU(candidate, HashValue(key));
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

List* InsertPathU(List* paths, PathName* path) {
  std::int32_t at = LowerBoundI(paths, path, PathName::PathOrderI);
  if (at < paths->count() && paths->ElementAtP(at) == path) return paths;
  return List::InsertAtU(ShareRef(path), AdoptRef(paths), at).ReleaseNonnull();
}

List* RemovePathU(List* paths, PathName* path) {
  std::int32_t at = FindPathI(paths, path);
  return at < 0 ? paths : List::DeleteAtU(AdoptRef(paths), at).ReleaseNonnull();
}

ListSpec* MChangeListSpecU(ListSpec* spec, PathName* old, PathName* add) {
  List* paths = spec->paths();
  paths->MAddRefV();
  if (old != nullptr) paths = RemovePathU(paths, old);
  if (add != nullptr) {
    if (FindPathI(paths, add) >= 0) {
      if (ConfirmDuplicatePathI() != 0) {
        paths->MDropV();
        return nullptr;
      }
    } else {
      paths = InsertPathU(paths, add);
    }
  }
  spec->mask()->MAddRefV();
  return ListSpec::MakeU(paths, spec->picker(), spec->mask());
}
