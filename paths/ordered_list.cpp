#include "paths/ordered_list.h"

std::int32_t LowerBoundI(const List* list, Item* key, OrderFn order) {
  std::int32_t base = 0;
  std::int32_t found = list->count();
  const List* node = list;
  while (!node->empty()) {
    std::int32_t here = base + node->left()->count();
    if (order(node->element(), key) < 0) {
      base = here + 1;
      node = node->right();
    } else {
      found = here;
      node = node->left();
    }
  }
  return found;
}

std::int32_t FindInOrderI(const List* list, Item* key, OrderFn order) {
  std::int32_t i = LowerBoundI(list, key, order);
  if (i < list->count() && order(list->ElementAtP(i), key) == 0) return i;
  return -1;
}

namespace {

NonnullRef<List> BuildSpanU(Ref<HashItem>* elements, std::int32_t count) {
  if (count == 0) return List::EmptyU();
  std::int32_t middle = count / 2;
  Ref<List> left = BuildSpanU(elements, middle);
  Ref<List> right = BuildSpanU(elements + middle + 1, count - middle - 1);
  return List::MakeU(std::move(left), std::move(elements[middle]), std::move(right));
}

}  // namespace

NonnullRef<List> BuildListU(std::vector<Ref<HashItem>> elements) {
  return BuildSpanU(elements.data(), static_cast<std::int32_t>(elements.size()));
}

List* BuildListU(HashItem* const* elements, std::int32_t count) {
  std::vector<Ref<HashItem>> owned;
  owned.reserve(static_cast<size_t>(count));
  for (std::int32_t i = 0; i < count; ++i) owned.push_back(AdoptRef(elements[i]));
  return BuildListU(std::move(owned)).ReleaseNonnull();
}
