/*
 * Randomised tests check List, a persistent tree of items, against plain containers. The first
 * test applies random inserts, deletes and lookups to both a List and a std::vector and requires
 * the two to agree, with ExpectSame and ExpectBalanced checking order, counts, height and balance.
 * The second test drives an ordered ListCursor beside a std::set, then rebuilds the final contents
 * by appending and expects the identical object. Both tests record the allocator's live block
 * count before a scope and require it unchanged afterwards, so every node built along the way must
 * be released.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <set>
#include <vector>

#include "core/heap.h"
#include "core/list.h"
#include "core/list_cursor.h"
#include "core/lru_heap.h"
#include "core/number.h"
#include "core/ref.h"

namespace list_random_test {

// Result of Inspect for one subtree; an empty subtree has height 0 and ratio 1.
struct Shape {
  int height = 0;
  double worst_ratio = 1;  // (heavier + 1) / (lighter + 1) over all nodes
};

// Checks every node's count against its children and measures height and balance.
Shape Inspect(const List* node) {
  // The recursion stops at the empty node, so leaves report height 1.
  if (node->empty()) return {};
  Shape l = Inspect(node->left());
  Shape r = Inspect(node->right());
  EXPECT_EQ(node->count(), node->left()->count() + node->right()->count() + 1);
  // One is added to each side so an empty side never divides by zero; left 3 and right 0 give 4 /
  // 1 = 4, the largest ratio ExpectBalanced accepts.
  double a = node->left()->count() + 1.0;
  double b = node->right()->count() + 1.0;
  return {1 + std::max(l.height, r.height),
          std::max({l.worst_ratio, r.worst_ratio, std::max(a, b) / std::min(a, b)})};
}

void ExpectBalanced(const List* list) {
  Shape s = Inspect(list);
  // Without the rotations a side grows without bound; with them it stays within
  // about three times the other and the height logarithmic.
  EXPECT_LE(s.worst_ratio, 4.0);
  // With 1000 elements the bound is 2 * log2(1001) + 2 ≈ 21.9, so the height may be at most 21.
  EXPECT_LE(s.height, 2 * std::log2(list->count() + 1.0) + 2);
  // The list's own HeightI must agree with the height measured by walking every node.
  EXPECT_EQ(s.height, list->HeightI());
}

void ExpectSame(List* list, const std::vector<HashItem*>& model) {
  ASSERT_EQ(list->count(), static_cast<std::int32_t>(model.size()));
  ListWalk walk(list);
  // ListWalk yields elements in list order and then nullptr, which the next check requires exactly
  // once.
  for (std::size_t i = 0; i < model.size(); ++i) ASSERT_EQ(walk.NextP(), model[i]) << i;
  EXPECT_EQ(walk.NextP(), nullptr);
}

TEST(ListRandom, MatchesAVectorUnderInsertsAndDeletes) {
  // Counted before the scope opens so that all items, lists and the snapshot are gone by the time
  // it is compared again.
  std::uint32_t before = HeapPackage::Allocator().live_blocks();
  {
    // A fixed seed keeps every run's sequence of operations the same.
    std::mt19937 random(20240613);
    std::vector<Ref<HashItem>> items;
    for (int i = 0; i < 500; ++i) items.push_back(AdoptRef(new HashItem));
    std::vector<HashItem*> model;
    Ref<List> list = List::EmptyU();
    Ref<List> snapshot;
    std::vector<HashItem*> snapshot_model;
    for (int step = 0; step < 30000; ++step) {
      auto n = static_cast<std::uint32_t>(model.size());
      // Phases: random places, then the ends, which stress the rotations.
      int phase = (step / 5000) % 3;
      // Phases last 5000 steps and cycle: steps 0–4999 use random places, 5000–9999 insert at the
      // end and delete at the front, 10000–14999 insert at the front and delete at the end, then
      // phase 0 again.
      std::uint32_t insert_at = phase == 0 ? random() % (n + 1) : phase == 1 ? n : 0;
      std::uint32_t delete_at = n == 0 ? 0 : phase == 0 ? random() % n : phase == 1 ? 0 : n - 1;
      int op = static_cast<int>(random() % 10);
      // About 60% of steps insert; an empty list always inserts, because deleting and the lookup
      // below both need n > 0 for random() % n.
      if (op < 6 || n == 0) {
        // Picks come from 500 shared items, so the same item can sit in the list several times.
        const Ref<HashItem>& pick = items[random() % items.size()];
        HashItem* item = pick.get();
        list = List::InsertAtU(pick, std::move(list), static_cast<std::int32_t>(insert_at));
        model.insert(model.begin() + insert_at, item);
      } else if (op < 9) {
        list = List::DeleteAtU(std::move(list), static_cast<std::int32_t>(delete_at));
        model.erase(model.begin() + delete_at);
      } else {
        std::uint32_t at = random() % n;
        ASSERT_EQ(list->ElementAtP(static_cast<std::int32_t>(at)), model[at]);
      }
      if (step == 12345) {
        // The snapshot keeps a reference to the list as it was at this step; every later change
        // must leave it intact.
        snapshot = list;
        snapshot_model = model;
      }
      if (step % 500 == 0) {
        ExpectSame(list.get(), model);
        ExpectBalanced(list.get());
      }
    }
    ExpectSame(list.get(), model);
    ExpectBalanced(list.get());
    // Older versions are untouched by later changes.
    ExpectSame(snapshot.get(), snapshot_model);
  }
  EXPECT_EQ(HeapPackage::Allocator().live_blocks(), before);
}

// The Number keys are interned, which is what lets the final list equal a freshly appended one.
TEST(ListRandom, OrderedCursorMatchesASetAndInterns) {
  std::uint32_t before = HeapPackage::Allocator().live_blocks();
  {
    std::mt19937 random(99);
    std::set<int> model;
    // The cursor starts on the empty list and owns a new Tool.
    ListCursor cursor(List::EmptyU(), AdoptRef(new Tool), 1);
    for (int step = 0; step < 20000; ++step) {
      // Values are drawn from 0..2999, so keys are often already present and every branch below
      // sees both cases.
      int value = static_cast<int>(random() % 3000);
      Ref<HashItem> key = Number::MakeU(value);
      int direction = random() % 2 != 0 ? 1 : -1;
      int op = static_cast<int>(random() % 10);
      bool present = model.count(value) != 0;
      if (op < 5) {
        // MInsertI returns 1 when the value was added and 0 when it was already there.
        ASSERT_EQ(cursor.MInsertI(key, direction), present ? 0 : 1);
        model.insert(value);
      } else if (op < 7) {
        // Replacing with nullptr removes the key; the result is 1 only if it was present.
        ASSERT_EQ(cursor.MReplaceI(key.get(), nullptr, direction), present ? 1 : 0);
        model.erase(value);
      } else {
        HashItem* found = cursor.MFindItemPHashItem(key.get(), direction);
        auto place =
            static_cast<std::int32_t>(std::distance(model.begin(), model.lower_bound(value)));
        ASSERT_EQ(found != nullptr, present);
        // For an absent key the index depends on direction: with {10, 20, 30} and 25, place is 2,
        // so direction 1 must leave index 1 and direction -1 index 2.
        ASSERT_EQ(cursor.index(), present || direction < 0 ? place : place - 1);
      }
    }
    auto* list = static_cast<List*>(cursor.whole());
    ASSERT_EQ(list->count(), static_cast<std::int32_t>(model.size()));
    ExpectBalanced(list);
    // The same values appended in order make the very same object.
    Ref<List> fresh = List::EmptyU();
    for (int v : model) fresh = List::AppendU(std::move(fresh), Number::MakeU(v));
    // Interning makes equal lists of interned items one object, however they were built.
    EXPECT_EQ(fresh, list);
  }
  // Entries cached in the program's LRU heap hold references, so they are discarded before the
  // blocks are counted.
  LRUHeap::Program().MDiscardAllV();
  EXPECT_EQ(HeapPackage::Allocator().live_blocks(), before);
}

}  // namespace list_random_test
