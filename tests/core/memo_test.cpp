/*
 * Tests the memo table, in which a handle built from a table and a list of keys finds an entry
 * shared by every handle with the same table and keys. The tests also check how lookups, stores
 * and touches move that entry through the program's LRU heap. The fixture empties the heap before
 * and after each test and compares the allocator's live block count, so a test fails if any cached
 * object outlives it. The last test installs ComputeLayout as the layout computer and checks that
 * LookUpLayoutUHashItem computes once per mode and caches the result as a memo entry.
 */
#include "core/memo.h"

#include <gtest/gtest.h>

#include "core/heap.h"
#include "core/layout_lookup.h"
#include "core/list.h"
#include "core/number.h"
#include "core/ref.h"
#include "core/string_item.h"
#include "core/tool.h"

namespace memo_test {

// Two separate tables, so the tests can show that equal keys in different tables give different
// entries.
constinit MemoTable files;
constinit MemoTable blocks;

// Later checks compare N(5).get() with a stored value by pointer, so equal numbers made this way
// are expected to be one object.
NonnullRef<HashItem> N(int v) {
  return Number::MakeU(v);
}

class Memo : public testing::Test {
 protected:
  // Discarding first means entries that other tests left in the heap are not counted in before_.
  void SetUp() override {
    LRUHeap::Program().MDiscardAllV();
    before_ = HeapPackage::Allocator().live_blocks();
  }
  // The heap holds a reference to each touched entry, so the discard must come before the count or
  // those blocks would still be live.
  void TearDown() override {
    LRUHeap::Program().MDiscardAllV();
    EXPECT_EQ(HeapPackage::Allocator().live_blocks(), before_) << "everything released";
  }
  std::uint32_t before_ = 0;
};

// An entry depends on the table, the number of keys and their order. With handles a and b both
// holding the entry, ExtraRefs reports 1, that is one reference beyond the first.
TEST_F(Memo, SameKeysFindTheSameEntry) {
  MemoHandle a(files, N(1), N(2));
  MemoHandle b(files, N(1), N(2));
  MemoHandle swapped(files, N(2), N(1));
  MemoHandle other_table(blocks, N(1), N(2));
  MemoHandle fewer(files, N(1));
  MemoHandle more(files, N(1), N(2), N(3));
  EXPECT_EQ(a.entry(), b.entry());
  EXPECT_NE(a.entry(), swapped.entry());
  EXPECT_NE(a.entry(), other_table.entry());
  EXPECT_NE(a.entry(), fewer.entry());
  EXPECT_NE(a.entry(), more.entry());
  EXPECT_EQ(a.entry()->KeyCountI(), 2);
  EXPECT_EQ(a.entry()->table(), &files);
  EXPECT_EQ(a.entry()->ExtraRefs(), 1) << "one reference per handle";
}

// Position 0 means the entry is not in the heap, and a touch makes it the root at position 1. Here
// the touch of `other` pushes `miss` down to 2, a kNoTouch hit leaves it at 2, and a plain hit
// makes it the root again.
TEST_F(Memo, MissStoreAndHitTouchTheEntry) {
  LRUHeap& lru = LRUHeap::Program();
  MemoHandle miss(files, StringItem::MakeInternedU("A"), N(7), N(8), N(9));
  EXPECT_EQ(miss.MGetUHashItem(), nullptr);
  EXPECT_EQ(miss.entry()->position(), 0u) << "a miss does not touch";
  miss.MStoreV(StringItem::MakeCopyU("value"));
  EXPECT_EQ(miss.entry()->position(), 0u) << "storing does not touch";
  Ref<HashItem> value = miss.MGetAndTouchUHashItem();
  EXPECT_EQ(miss.entry()->position(), 1u);
  EXPECT_EQ(lru.count(), 1u);

  MemoHandle other(blocks, N(1));
  other.MStoreV(N(100));
  Ref<HashItem> v2 = other.MGetUHashItem();
  EXPECT_EQ(other.entry()->position(), 1u);
  EXPECT_EQ(miss.entry()->position(), 2u);

  MemoHandle hit(files, StringItem::MakeInternedU("A"), N(7), N(8), N(9));
  Ref<HashItem> untouched = hit.MGetUHashItem(MemoHandle::Touch::kNoTouch);
  EXPECT_EQ(untouched.get(), value.get());
  EXPECT_EQ(miss.entry()->position(), 2u);
  Ref<HashItem> touched = hit.MGetUHashItem();
  EXPECT_EQ(touched.get(), value.get());
  EXPECT_EQ(miss.entry()->position(), 1u);

  // A new value replaces the old one.
  hit.MStoreV(N(5));
  Ref<HashItem> now = hit.MGetUHashItem(MemoHandle::Touch::kNoTouch);
  EXPECT_EQ(now.get(), N(5).get());
}

// An entry that is stored but never touched is held only by its handles. The live count of the
// pool that PoolFor(1) returns rises by one for this one-key handle and falls back when the handle
// goes, taking the stored value with it.
TEST_F(Memo, StoredButNeverTouchedGoesWithItsHandle) {
  Pool& pool = CacheEntryPackage::Program().PoolFor(1);
  std::uint32_t live = pool.live();
  {
    MemoHandle handle(files, N(42));
    EXPECT_EQ(pool.live(), live + 1);
    handle.MStoreV(StringItem::MakeCopyU("cached"));
  }
  EXPECT_EQ(pool.live(), live);
  MemoHandle again(files, N(42));
  EXPECT_EQ(again.MGetUHashItem(), nullptr) << "a fresh entry";
}

// A discard takes the entry out of the heap (position 0) but keeps it and its value while a handle
// holds it. A later handle with the same key therefore finds the old value, and its hit reinserts
// the entry at the root.
TEST_F(Memo, DiscardedEntryHeldByAHandleSurvives) {
  MemoHandle handle(files, N(3));
  handle.MStoreV(N(33));
  (void)handle.MGetUHashItem();
  EXPECT_EQ(handle.entry()->ExtraRefs(), 1) << "the handle's and the heap's";
  LRUHeap::Program().MDiscardAllV();
  EXPECT_EQ(handle.entry()->position(), 0u);
  MemoHandle later(files, N(3));
  EXPECT_EQ(later.entry(), handle.entry());
  Ref<HashItem> value = later.MGetUHashItem();
  EXPECT_EQ(value.get(), N(33).get());
  EXPECT_EQ(later.entry()->position(), 1u) << "a later hit puts it back";
}

// The 200 keys differ in their first number, so each iteration adds and touches a new entry.
TEST_F(Memo, EveryCachedObjectIsReleasedByDiscards) {
  for (int i = 0; i < 200; ++i) {
    MemoHandle handle(blocks, N(i), StringItem::MakeInternedU("k"));
    handle.MStoreV(StringItem::MakeCopyU("block"));
    (void)handle.MGetUHashItem();
  }
  EXPECT_EQ(LRUHeap::Program().count(), 200u);
  // TearDown discards them and checks the blocks are all back.
}

// caching_users counts live CachingTool objects: it goes up by one while `tool` exists and drops
// back when the scope ends.
TEST_F(Memo, CachingToolsHoldTheCacheInUse) {
  CacheEntryPackage& entries = CacheEntryPackage::Program();
  std::int32_t users = entries.caching_users();
  EXPECT_GT(users, 0) << "the shared caching tool lives as long as the list package";
  {
    Ref<CachingTool> tool = AdoptRef(new CachingTool);
    EXPECT_EQ(entries.caching_users(), users + 1);
  }
  EXPECT_EQ(entries.caching_users(), users);
}

// Counts the calls to ComputeLayout, so the test can tell computations from cache hits.
int computed = 0;
// The lookup is expected to pass the empty list as `extra`. Each call returns a new copied string,
// so a pointer match between results shows that the cache was used.
NonnullRef<HashItem> ComputeLayout(Tool*, HashItem*, HashItem*, LayoutMode mode, HashItem* extra) {
  ++computed;
  EXPECT_EQ(extra, List::EmptyP());
  return StringItem::MakeCopyU(mode == LayoutMode::kDrawLayout ? "draw" : "measure");
}

// Two draw lookups and one measure lookup make two entries. The third draw lookup is a hit that
// moves the draw entry back to position 1, and its key 0 is the tool and its key 2 the item. The
// computer is reset at the end so that later tests do not call ComputeLayout.
TEST_F(Memo, LayoutLookUpComputesOncePerModeAndTouches) {
  SetLayoutComputer(ComputeLayout);
  computed = 0;
  Ref<Tool> tool = CachingTool::SharedU();
  Ref<HashItem> item = StringItem::MakeInternedU("entry");
  Ref<HashItem> size = N(80);
  Ref<HashItem> first =
      LookUpLayoutUHashItem(tool.get(), item.get(), size.get(), LayoutMode::kDrawLayout);
  Ref<HashItem> second =
      LookUpLayoutUHashItem(tool.get(), item.get(), size.get(), LayoutMode::kDrawLayout);
  EXPECT_EQ(computed, 1);
  EXPECT_EQ(first.get(), second.get());
  Ref<HashItem> measured =
      LookUpLayoutUHashItem(tool.get(), item.get(), size.get(), LayoutMode::kMeasureLayout);
  EXPECT_EQ(computed, 2);
  EXPECT_NE(measured.get(), first.get());
  // The draw layout was touched last but one: a hit makes it the root again.
  EXPECT_EQ(LRUHeap::Program().count(), 2u);
  Ref<HashItem> third =
      LookUpLayoutUHashItem(tool.get(), item.get(), size.get(), LayoutMode::kDrawLayout);
  // Position 1 is the heap's root, that is the most recently touched entry.
  MemoEntry* root = static_cast<MemoEntry*>(LRUHeap::Program().AtPositionP(1));
  EXPECT_EQ(root->value(), first.get());
  EXPECT_EQ(root->KeyPHashItem(0), tool.get());
  EXPECT_EQ(root->KeyPHashItem(2), item.get());
  SetLayoutComputer(nullptr);
}

}  // namespace memo_test
