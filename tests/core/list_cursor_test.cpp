/*
 * Drives ListCursor over interned Number lists: clamped steps and end places, ownership of the
 * fetched element and of copies, and place keys with and without an element tool. It covers
 * ordered search in each direction; insertion, replacement and removal under ordered and unordered
 * tools; and the UpdateUHashItem and MergeUHashItem accumulation helpers. The fixture records the
 * live block count, empties the program's LRU cache after each test and expects the same count, so
 * each test must release what it builds. Ordered() gives a plain Tool, which searches by order,
 * while Unordered() gives an UnorderedTool, which works at the cursor.
 */
#include "core/list_cursor.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

#include "core/hash_package.h"
#include "core/heap.h"
#include "core/indexed_item.h"
#include "core/list.h"
#include "core/list_tool.h"
#include "core/lru_heap.h"
#include "core/number.h"
#include "core/ref.h"
#include "core/string_item.h"

namespace list_cursor_test {

// Interned, so equal values are one object and can be compared by pointer.
NonnullRef<HashItem> N(int v) {
  return Number::MakeU(v);
}

Ref<HashItem> Numbers(std::initializer_list<int> values) {
  Ref<List> list = List::EmptyU();
  // AppendU consumes the old list and returns the extended one.
  for (int v : values) list = List::AppendU(std::move(list), N(v));
  return list;
}

std::vector<int> Values(HashItem* whole) {
  auto* list = static_cast<List*>(whole);
  std::vector<int> out;
  for (std::int32_t i = 0; i < list->count(); ++i) {
    out.push_back(static_cast<Number*>(list->ElementAtP(i))->value());
  }
  return out;
}

int ValueOf(HashItem* item) {
  // -999 marks a missing element and differs from every value the tests use.
  return item != nullptr ? static_cast<Number*>(item)->value() : -999;
}

Ref<Tool> Ordered() {
  return AdoptRef(new Tool);
}

Ref<Tool> Unordered() {
  return AdoptRef<Tool>(new UnorderedTool);
}

class CursorTest : public testing::Test {
 protected:
  void SetUp() override { before_ = HeapPackage::Allocator().live_blocks(); }
  void TearDown() override {
    // Discarding cached items first lets the leak check see only blocks the test still holds.
    LRUHeap::Program().MDiscardAllV();
    EXPECT_EQ(HeapPackage::Allocator().live_blocks(), before_) << "everything released";
  }
  std::uint32_t before_ = 0;
};

TEST_F(CursorTest, EndPlacesAndClampedSteps) {
  // Direction 1 starts before the first element, at index -1; direction -1 starts past the last,
  // at the element count.
  ListCursor empty(List::EmptyU(), nullptr, 1);
  EXPECT_EQ(empty.index(), -1);
  EXPECT_EQ(empty.MCurrentPHashItem(), nullptr);
  // Steps stop at the end: on an empty list a step of 5 lands at index 0.
  EXPECT_EQ(empty.MStepI(5), 1);
  EXPECT_EQ(empty.index(), 0);

  ListCursor back(Numbers({1, 2, 3}), nullptr, -1);
  EXPECT_EQ(back.index(), 3);
  EXPECT_EQ(back.MCurrentPHashItem(), nullptr);
  // A number given as the place moves the cursor to that index.
  back.MSetPlaceV(N(0).get());
  EXPECT_EQ(back.index(), 0);
  // Stepping back past the first element stops at -1.
  EXPECT_EQ(back.MStepBackI(3), -1);
  EXPECT_EQ(back.index(), -1);
  EXPECT_EQ(back.MStepByI(-2), 0);
  EXPECT_EQ(back.MStepByI(2), 2);
  EXPECT_EQ(ValueOf(back.MCurrentPHashItem()), 2);
  EXPECT_EQ(back.MStepByI(-1), 1);
  // From index 0, two steps reach index 2, whose element is 3.
  EXPECT_EQ(ValueOf(back.MStepAndGetPHashItem(2)), 3);
  // Restarting forward returns to -1, which is not reported as the end.
  back.MRestartV(1);
  EXPECT_EQ(back.index(), -1);
  EXPECT_EQ(back.at_end(), 0);
}

TEST_F(CursorTest, CurrentItemIsFetchedOncePerPlace) {
  ListCursor cursor(Numbers({10, 20}), nullptr, 1);
  cursor.MStepI(1);
  HashItem* first = cursor.MCurrentPHashItem();
  // A second call returns the element already fetched for this place.
  EXPECT_EQ(cursor.MCurrentPHashItem(), first);
  std::int32_t refs = first->ExtraRefs();
  cursor.MStepI(1);
  EXPECT_EQ(first->ExtraRefs(), refs - 1) << "the step let the fetched element go";
  EXPECT_EQ(ValueOf(cursor.MCurrentPHashItem()), 20);
}

TEST_F(CursorTest, CopiesShareWithReferences) {
  ListCursor cursor(Numbers({1, 2}), nullptr, 1);
  cursor.MStepI(2);
  HashItem* current = cursor.MCurrentPHashItem();
  std::int32_t refs = current->ExtraRefs();
  std::int32_t whole_refs = cursor.whole()->ExtraRefs();
  {
    // Copying adds a hold on both the list and the current element, and the copy then moves on its
    // own.
    ListCursor copy(cursor);
    EXPECT_EQ(copy.index(), 1);
    EXPECT_EQ(copy.whole(), cursor.whole());
    EXPECT_EQ(current->ExtraRefs(), refs + 1);
    EXPECT_EQ(cursor.whole()->ExtraRefs(), whole_refs + 1);
    copy.MStepI(-1);
    EXPECT_EQ(cursor.index(), 1);
  }
  // Leaving the copy's scope gives back its holds.
  EXPECT_EQ(current->ExtraRefs(), refs);
  auto* allocated = new ListCursor(cursor);
  // A cursor made with new comes from the block allocator, at its size plus two.
  EXPECT_EQ(BlockAllocator::BlockSize(allocated), sizeof(ListCursor) + 2);
  delete allocated;
}

TEST_F(CursorTest, PlaceKeysWithoutElementKeysAreInternedNumbers) {
  ListCursor a(Numbers({5, 6, 7}), nullptr, 1);
  ListCursor b(Numbers({5, 6, 7}), nullptr, 1);
  a.MStepI(2);
  b.MStepI(2);
  // Without an element tool each place key is the interned Number of the index, so cursors at
  // index 1 of equal lists share one key object.
  Ref<HashItem> ka = a.MPlaceKeyUHashItem();
  Ref<HashItem> kb = b.MPlaceKeyUHashItem();
  EXPECT_EQ(ka.get(), kb.get());
  EXPECT_EQ(ValueOf(ka.get()), 1);
  EXPECT_EQ(a.place(), nullptr);
}

TEST_F(CursorTest, ElementToolsWithPlaceKeys) {
  Ref<List> lines = List::EmptyU();
  for (const char* t : {"ALPHA", "BETA", "GAMMA"}) {
    lines = List::AppendU(std::move(lines), StringItem::MakeCopyU(t));
  }
  // StringTool wants place keys, so the cursor keeps an IndexedItem place from the start.
  ListCursor cursor(std::move(lines), AdoptRef<Tool>(new StringTool), 1);
  ASSERT_NE(cursor.place(), nullptr);
  auto* key = static_cast<IndexedItem*>(cursor.place());
  EXPECT_EQ(key->index(), -1);
  EXPECT_TRUE(IsEmptyItem(key->item())) << "an end place holds no element";
  cursor.MStepI(2);
  key = static_cast<IndexedItem*>(cursor.place());
  EXPECT_EQ(key->index(), 1);
  // At an element the key pairs the index with offset 0 within it.
  EXPECT_EQ(key->item(), N(0).get()) << "the start of the element";
  Ref<HashItem> held = cursor.MPlaceKeyUHashItem();
  cursor.MStepI(1);
  EXPECT_GT(MCompareI(cursor.place(), held.get()), 0) << "place keys order by index";
  // Setting a held key as the place restores its index and keeps that very key object.
  cursor.MSetPlaceV(held.get());
  EXPECT_EQ(cursor.index(), 1);
  EXPECT_EQ(cursor.place(), held.get());
  EXPECT_EQ(cursor.MElementToolPTool()->MWantsPlaceKeysI(), 1);
  // Another element tool: no more keys once the place is recomputed.
  cursor.MSetElementToolV(AdoptRef(new Tool));
  EXPECT_EQ(cursor.MElementToolPTool()->MWantsPlaceKeysI(), 0);
  // Stepping by 0 recomputes the place, and the plain Tool asks for no keys, so the place becomes
  // null.
  cursor.MStepI(0);
  EXPECT_EQ(cursor.place(), nullptr);
}

TEST_F(CursorTest, OrderedSearchDirections) {
  struct Case {
    int key;
    int direction;
    std::int32_t index;
    bool found;
  } cases[] = {
      {5, 1, 1, false},  {5, -1, 2, false}, {5, 0, 2, false}, {3, 1, 1, true},
      {0, 1, -1, false}, {0, -1, 0, false}, {9, 1, 2, false}, {9, -1, 3, false},
  };
  // On {1, 3, 7}, a missing key leaves the cursor before it for direction 1 and after it for -1 or
  // 0: key 5 gives index 1 (value 3) or index 2 (value 7); below the first element it gives -1 or
  // 0, and above the last 2 or 3.
  for (const Case& c : cases) {
    ListCursor cursor(Numbers({1, 3, 7}), Ordered(), 1);
    Ref<HashItem> key = N(c.key);
    HashItem* found = cursor.MFindItemPHashItem(key.get(), c.direction);
    EXPECT_EQ(found != nullptr, c.found) << c.key << " " << c.direction;
    EXPECT_EQ(cursor.index(), c.index) << c.key << " " << c.direction;
    if (!c.found) {
      // An insertion with the same direction puts the key at its sorted place.
      EXPECT_EQ(cursor.MInsertI(key, c.direction), 1);
      std::vector<int> expect = {1, 3, 7};
      // lower_bound gives the sorted position, so 5 goes between 3 and 7.
      expect.insert(std::lower_bound(expect.begin(), expect.end(), c.key), c.key);
      EXPECT_EQ(Values(cursor.whole()), expect);
      EXPECT_EQ(ValueOf(cursor.MCurrentPHashItem()), c.key);
    }
  }
}

TEST_F(CursorTest, SearchFindsTheLeftmostEqualElement) {
  // Built at the cursor, so equal elements can stand side by side.
  ListCursor cursor(List::EmptyU(), Unordered(), 1);
  // Each insertion with direction 1 goes after the current element and becomes current, so the
  // values keep their given order.
  for (int v : {1, 2, 2, 2, 3}) cursor.MInsertI(N(v), 1);
  EXPECT_EQ(Values(cursor.whole()), (std::vector<int>{1, 2, 2, 2, 3}));
  // A backward cursor over the same list searches by order.
  ListCursor search(cursor.MWholeUHashItem(), Ordered(), -1);
  EXPECT_EQ(ValueOf(search.MFindItemPHashItem(N(2).get(), 1)), 2);
  // The first of the three equal 2s, at index 1, is found.
  EXPECT_EQ(search.index(), 1);
}

TEST_F(CursorTest, OrderedReplaceKeepsOrderAndRefusesDuplicates) {
  ListCursor cursor(Numbers({1, 3, 7}), Ordered(), 1);
  // A duplicate (a loose number equal by order) is refused and released.
  std::uint32_t live = HeapPackage::Allocator().live_blocks();
  // A loose Number, not interned, so its release shows in the block count.
  EXPECT_EQ(cursor.MInsertI(AdoptRef<HashItem>(new Number(3)), 1), 0);
  EXPECT_EQ(HeapPackage::Allocator().live_blocks(), live);
  EXPECT_EQ(Values(cursor.whole()), (std::vector<int>{1, 3, 7}));
  // Replacing an element found by order.
  Ref<HashItem> seven = N(7);
  // The element equal to 7 is found by order and replaced, and the list stays sorted.
  EXPECT_EQ(cursor.MReplaceI(seven.get(), N(8), 1), 1);
  EXPECT_EQ(Values(cursor.whole()), (std::vector<int>{1, 3, 8}));
  Ref<HashItem> missing = N(4);
  EXPECT_EQ(cursor.MReplaceI(missing.get(), N(5), 1), 0);
  EXPECT_EQ(Values(cursor.whole()), (std::vector<int>{1, 3, 8}));
  // Removing with direction 1 leaves the cursor on the element before.
  cursor.MSetPlaceV(N(2).get());
  // Index 2 holds 8; removing it with direction 1 leaves the cursor at index 1, on the element
  // before.
  EXPECT_EQ(cursor.MRemoveCurrentI(1), 1);
  EXPECT_EQ(cursor.index(), 1);
  EXPECT_EQ(Values(cursor.whole()), (std::vector<int>{1, 3}));
  // Removing 3 with direction -1 leaves the index at 1, now the end of the one-element list.
  EXPECT_EQ(cursor.MRemoveCurrentI(-1), 1);
  EXPECT_EQ(cursor.index(), 1);
  EXPECT_EQ(Values(cursor.whole()), (std::vector<int>{1}));
}

TEST_F(CursorTest, UnorderedReplaceWorksAtTheCursor) {
  ListCursor cursor(Numbers({1, 2, 3}), Unordered(), 1);
  cursor.MStepI(2);
  Ref<HashItem> three = N(3);
  EXPECT_EQ(cursor.MReplaceI(three.get(), N(9), 1), 0) << "3 is not the current element";
  Ref<HashItem> two = N(2);
  EXPECT_EQ(cursor.MReplaceI(two.get(), N(9), 1), 1);
  EXPECT_EQ(Values(cursor.whole()), (std::vector<int>{1, 9, 3}));
  EXPECT_EQ(cursor.MInsertI(N(1), 1), 1) << "duplicates are welcome";
  EXPECT_EQ(Values(cursor.whole()), (std::vector<int>{1, 9, 1, 3}));
  // The inserted 1 became current, so it is the element removed.
  EXPECT_EQ(cursor.MRemoveCurrentI(1), 1);
  EXPECT_EQ(Values(cursor.whole()), (std::vector<int>{1, 9, 3}));
  // Stepping past the end stops at the element count.
  cursor.MStepI(10);
  EXPECT_EQ(cursor.MRemoveCurrentI(1), 0) << "no element after the last";
  EXPECT_EQ(cursor.MReplaceI(nullptr, nullptr, 1), 0);
}

TEST_F(CursorTest, InsertAllAppendsInOrder) {
  ListCursor cursor(Numbers({8, 9}), Unordered(), 1);
  Ref<HashItem> front = Numbers({1, 2, 3});
  // From index -1 the three elements go in at the front in order, and the cursor ends on the last
  // of them.
  cursor.MInsertAllV(front.get());
  EXPECT_EQ(Values(cursor.whole()), (std::vector<int>{1, 2, 3, 8, 9}));
  EXPECT_EQ(cursor.index(), 2);
}

// Elements are numbers; a key matches the element of equal value divided by 10,
// and accumulating adds the key to what was there.
class Summing : public Tool {
 public:
  OrderFn MGetKeyOrderPFI() override { return ByTens; }
  OrderFn MGetElementOrderPFI() override { return ByTens; }
  // Compares tens digits: 12 and 10 both give 1, so they match.
  static int ByTens(Item* a, Item* b) {
    return ValueOf(static_cast<HashItem*>(a)) / 10 - ValueOf(static_cast<HashItem*>(b)) / 10;
  }
  Ref<HashItem> MAccumulateUHashItem(Ref<HashItem> key, Ref<HashItem> existing,
                                     int direction) override {
    // Backward updates, and keys with nothing to accumulate into, use the base behaviour.
    if (direction < 0 || !existing)
      return Tool::MAccumulateUHashItem(std::move(key), std::move(existing), direction);
    // Adds the key's units digit to the existing element: key 12 on 10 gives 2 plus 10, which is
    // 12.
    return N(ValueOf(key.get()) % 10 + ValueOf(existing.get()));
  }
};

TEST_F(CursorTest, UpdateAccumulatesByKey) {
  Ref<Tool> tool = AdoptRef<Tool>(new Summing);
  // Key 12 matches 10 by tens and accumulates into 12.
  Ref<HashItem> list = UpdateUHashItem(tool.get(), N(12), Numbers({10, 30}), 1);
  EXPECT_EQ(Values(list.get()), (std::vector<int>{12, 30}));
  // No element has tens digit 2, so 21 is inserted at its ordered place.
  list = UpdateUHashItem(tool.get(), N(21), list, 1);
  EXPECT_EQ(Values(list.get()), (std::vector<int>{12, 21, 30}));
  // Key 33 matches 30, and direction -1 removes it.
  list = UpdateUHashItem(tool.get(), N(33), list, -1);
  EXPECT_EQ(Values(list.get()), (std::vector<int>{12, 21})) << "backwards removes";
  list = UpdateUHashItem(tool.get(), N(44), list, -1);
  EXPECT_EQ(Values(list.get()), (std::vector<int>{12, 21})) << "nothing to remove";
}

TEST_F(CursorTest, MergeAccumulatesEverySourceElement) {
  Ref<Tool> tool = AdoptRef<Tool>(new Summing);
  // 11 matches 10 and becomes 1 plus 10; 52 has no match and is added in order.
  Ref<HashItem> merged = MergeUHashItem(tool.get(), Numbers({11, 52}), Numbers({10, 30}), 1);
  EXPECT_EQ(Values(merged.get()), (std::vector<int>{11, 30, 52}));
  Ref<HashItem> same = Numbers({1, 2});
  Ref<HashItem> unchanged = MergeUHashItem(tool.get(), same, same, 1);
  // Merging a list into itself returns the same object.
  EXPECT_EQ(unchanged.get(), same.get());
  EXPECT_EQ(same->ExtraRefs(), 1) << "only the two holders are left";
  // The back reference, when it is a tool, walks the source.
  tool->SetBackRefV(AdoptRef<HashItem>(new UnorderedTool));
  // With an UnorderedTool as the back reference, the merge still accumulates 21 into 20, giving
  // 21.
  Ref<HashItem> again = MergeUHashItem(tool.get(), Numbers({21}), Numbers({20}), 1);
  EXPECT_EQ(Values(again.get()), std::vector<int>{21});
}

TEST_F(CursorTest, StringSearchInAnOrderedList) {
  Ref<List> names = List::EmptyU();
  for (const char* t : {"ALPHA", "BETA", "GAMMA"}) {
    // Interned strings, appended in sorted order.
    names = List::AppendU(std::move(names), StringItem::MakeInternedU(t));
  }
  Ref<ListTool> tool = ListTool::MakeU(AdoptRef<Tool>(new StringTool));
  Ref<List> list = std::move(names);
  struct Case {
    const char* text;
    int direction;
    std::int32_t index;   // -1: not found
    std::int32_t inside;  // position after the text in the element
  } cases[] = {{"BE", 1, 1, 2},    {"BE", -1, 1, 2}, {"BETA", 1, 1, 4},
               {"GAMMA", 1, 2, 5}, {"C", 1, -1, 0},  {"Z", 1, -1, 0}};
  for (const Case& c : cases) {
    // A text found at the start of an element yields an IndexedItem naming that element and the
    // offset just past the text, so "BE" gives element 1 and offset 2; a text that begins no
    // element gives no place.
    Ref<HashItem> place = tool->MSearchPlaceUHashItem(list.get(), nullptr, c.text, c.direction);
    if (c.index < 0) {
      EXPECT_FALSE(place) << c.text;
      continue;
    }
    ASSERT_TRUE(place) << c.text;
    auto* key = static_cast<IndexedItem*>(place.get());
    EXPECT_EQ(key->index(), c.index) << c.text;
    EXPECT_EQ(ValueOf(key->item()), c.inside) << c.text;
  }
}

TEST(CursorDeathTest, MisuseIsFatal) {
  // Each misuse runs in its own child and is matched by its fatal message; first, an unordered
  // element tool cannot be searched by text.
  EXPECT_EXIT(
      {
        Ref<ListTool> tool = ListTool::MakeU(AdoptRef<Tool>(new UnorderedTool));
        Ref<HashItem> list = Numbers({1});
        (void)tool->MSearchPlaceUHashItem(list.get(), nullptr, "1", 1);
      },
      testing::ExitedWithCode(3), "ListTool::MSearchPlaceUHashItem\\(\\.\\.\\), not ordered");
  EXPECT_EXIT(
      {
        Ref<ListTool> tool = ListTool::MakeU(nullptr);
        Ref<HashItem> list = Numbers({1});
        std::int32_t index = 0;
        Ref<HashItem> place;
        tool->MReplaceI(list, index, N(2), 1, place, 1);
      },
      testing::ExitedWithCode(3), "ListTool::MReplaceI\\(\\) replace!!");
  EXPECT_EXIT(
      {
        Ref<ListTool> tool = ListTool::MakeU(nullptr);
        Ref<HashItem> list = Numbers({1});
        std::int32_t index = 0;
        Ref<HashItem> place;
        tool->MReplaceI(list, index, nullptr, 0, place, 1);
      },
      testing::ExitedWithCode(3), "ListTool::MReplaceI\\(\\) no op!!");
}

}  // namespace list_cursor_test
