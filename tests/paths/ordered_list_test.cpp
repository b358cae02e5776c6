/*
 * Checks that BuildListU turns a vector of ascending elements into a List tree that walks back in
 * the same order, keeps each node's two sides within one element of each other, and gives the very
 * same list object when built again from equal interned elements.
 */
#include "paths/ordered_list.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "core/number.h"
#include "core/ref.h"

namespace ordered_list_test {

std::vector<std::int32_t> Values(List* list) {
  std::vector<std::int32_t> values;
  ListWalk walk(list);
  while (HashItem* element = walk.NextP()) values.push_back(static_cast<Number*>(element)->value());
  return values;
}

// Every node's sides differ by at most one element.
bool Balanced(const List* node) {
  // An empty node has no sides, which ends the recursion at the leaves.
  if (node->empty()) return true;
  const std::int32_t difference = node->left()->count() - node->right()->count();
  return difference >= -1 && difference <= 1 && Balanced(node->left()) && Balanced(node->right());
}

TEST(OrderedList, BuildsABalancedListOfTheElementsInOrder) {
  for (std::int32_t count : {0, 1, 2, 3, 7, 8, 100}) {
    std::vector<std::int32_t> expected;
    std::vector<Ref<HashItem>> held;
    std::vector<Ref<HashItem>> again;
    for (std::int32_t i = 0; i < count; ++i) {
      expected.push_back(i * 3);
      held.push_back(Number::MakeU(i * 3));
      again.push_back(Number::MakeU(i * 3));
    }
    Ref<List> built = BuildListU(std::move(held));
    EXPECT_EQ(built->count(), count) << count;
    EXPECT_EQ(Values(built.get()), expected) << count;
    EXPECT_TRUE(Balanced(built.get())) << count;
    // Over interned elements the list is interned: the same elements give the very
    // same list.
    Ref<List> rebuilt = BuildListU(std::move(again));
    // held and again come from separate MakeU calls, so matching pointers rest on interning of
    // both elements and list.
    EXPECT_EQ(rebuilt.get(), built.get()) << count;
  }
}

}  // namespace ordered_list_test
