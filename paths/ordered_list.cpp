/*
 * Searches an ordered binary list without a cursor and builds one from elements already in order.
 * LowerBoundI walks down from the root, FindInOrderI checks the element it stops at, and
 * BuildListU splits at midpoints so the depth stays minimal.
 */
#include "paths/ordered_list.h"

std::int32_t LowerBoundI(const List* list, Item* key, OrderFn order) {
  std::int32_t base = 0;
  std::int32_t found = list->count();
  const List* node = list;
  while (!node->empty()) {
    // base counts the elements already passed on the left, so base 3 with a left count of 2 puts
    // this node at index 5.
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

// The balanced list of the elements first .. first + count - 1, each got from take(index).
template <typename Take>
NonnullRef<List> BuildBalancedU(std::int32_t first, std::int32_t count, const Take& take) {
  if (count == 0) return List::EmptyU();
  // With 4 elements, 2 go left, the element at index 2 is the root and 1 goes right.
  std::int32_t middle = count / 2;
  Ref<List> left = BuildBalancedU(first, middle, take);
  Ref<List> right = BuildBalancedU(first + middle + 1, count - middle - 1, take);
  return List::MakeU(std::move(left), take(first + middle), std::move(right));
}

}  // namespace

NonnullRef<List> BuildListU(std::vector<Ref<HashItem>> elements) {
  return BuildBalancedU(0, static_cast<std::int32_t>(elements.size()),
                        [&](std::int32_t i) { return std::move(elements[i]); });
}
