/*
 * The tests cover LRUHeap, which keeps CacheEntry objects in a complete binary tree with positions
 * 1 to count. A touch moves an entry to the root and pushes the entries on its way down, and a
 * discard removes the entry at the last position first. ExpectConsistent checks that each position
 * holds an entry that knows it and that child links match the position numbering. Further tests
 * cover the references the heap holds, its size limit, and MEnterV/MLeaveV counting, where the
 * last leave empties the heap. They also show discards relieving a BlockAllocator shortage through
 * SetDiscarder.
 */
#include "core/lru_heap.h"

#include <gtest/gtest.h>

#include <bit>
#include <random>
#include <vector>

#include "core/heap.h"
#include "core/ref.h"

namespace lru_heap_test {

// Each destroyed Entry adds one to the counter it was given, which lets tests see when the heap
// drops its last reference.
class Entry : public CacheEntry {
 public:
  explicit Entry(int* released = nullptr) : released_(released) {}
  ~Entry() override {
    if (released_ != nullptr) ++*released_;
  }

 private:
  int* released_;
};

// The tree is complete, every entry knows its position, and positions 1..count
// are exactly the entries reached by the position bits.
void ExpectConsistent(LRUHeap& heap) {
  for (std::uint32_t p = 1; p <= heap.count(); ++p) {
    CacheEntry* e = heap.AtPositionP(p);
    ASSERT_NE(e, nullptr) << p;
    ASSERT_EQ(e->position(), p);
    int depth = std::bit_width(p) - 1;
    for (int which = 0; which < 2; ++which) {
      // The children of p at depth d are p + 2^d and p + 2·2^d, so the low bits choose the path
      // from the root. Position 2 has children 4 and 6, and position 3 has children 5 and 7.
      std::uint32_t child = p + (static_cast<std::uint32_t>(which + 1) << depth);
      if (child <= heap.count()) {
        ASSERT_EQ(e->child(which), heap.AtPositionP(child)) << p;
      } else {
        ASSERT_EQ(e->child(which), nullptr) << p;
      }
    }
  }
}

TEST(LRUHeap, InsertionsPushDownAlongTheCounterBits) {
  LRUHeap heap(false);
  Ref<Entry> a = AdoptRef(new Entry), b = AdoptRef(new Entry), c = AdoptRef(new Entry);
  // The first touch places an entry at the root and takes a reference of its own.
  heap.MTouchV(a.get());
  EXPECT_EQ(a->position(), 1u);
  EXPECT_EQ(a->ExtraRefs(), 1) << "the heap holds a reference";
  heap.MTouchV(b.get());
  EXPECT_EQ(b->position(), 1u);
  EXPECT_EQ(a->position(), 2u);
  // The new entry becomes the root and pushes b, the old root, into position 3, while a stays at
  // 2.
  heap.MTouchV(c.get());
  EXPECT_EQ(c->position(), 1u);
  EXPECT_EQ(a->position(), 2u);
  EXPECT_EQ(b->position(), 3u);
  ExpectConsistent(heap);
  // The entry at the last position, 3, is b; it leaves with position 0 and without the heap's
  // reference.
  EXPECT_EQ(heap.MDiscardOneI(), 1);
  EXPECT_EQ(b->position(), 0u);
  EXPECT_EQ(b->ExtraRefs(), 0);
  // Remaining references are handed back before the Refs go out of scope.
  heap.MDiscardAllV();
}

TEST(LRUHeap, TouchMovesToTheRootAndTheLastPlaceGoesFirst) {
  LRUHeap heap(false);
  Ref<Entry> a = AdoptRef(new Entry), b = AdoptRef(new Entry), c = AdoptRef(new Entry);
  heap.MTouchV(a.get());
  heap.MTouchV(b.get());
  heap.MTouchV(c.get());
  // a moves from position 2 to the root, the old root c takes position 2, and b stays at 3.
  heap.MTouchV(a.get());
  EXPECT_EQ(a->position(), 1u);
  EXPECT_EQ(c->position(), 2u);
  EXPECT_EQ(b->position(), 3u);
  EXPECT_EQ(a->ExtraRefs(), 1) << "a touch adds no reference";
  ExpectConsistent(heap);
  // Touching the root changes nothing.
  heap.MTouchV(a.get());
  EXPECT_EQ(c->position(), 2u);
  EXPECT_EQ(b->position(), 3u);
  std::vector<Entry*> order;
  // Removing always from the last position gives b, c, then a; an empty heap reports 0.
  while (heap.count() > 0) {
    order.push_back(static_cast<Entry*>(heap.AtPositionP(heap.count())));
    heap.MDiscardOneI();
  }
  EXPECT_EQ(order, (std::vector<Entry*>{b.get(), c.get(), a.get()}));
  EXPECT_EQ(heap.MDiscardOneI(), 0);
}

TEST(LRUHeap, DeepTouchShiftsThePushDownPath) {
  LRUHeap heap(false);
  std::vector<Ref<Entry>> entries;
  for (int i = 0; i < 7; ++i) {
    entries.push_back(AdoptRef(new Entry));
    heap.MTouchV(entries.back().get());
  }
  ExpectConsistent(heap);
  // An entry at depth 2: the root and the node below it on the push-down path move
  // down, and that node's old occupant fills the touched entry's place.
  CacheEntry* x = heap.AtPositionP(4);
  CacheEntry* root = heap.AtPositionP(1);
  // The first touch pushes down along the bits of 1: second child, then first.
  CacheEntry* second = heap.AtPositionP(3);
  heap.MTouchV(x);
  EXPECT_EQ(heap.AtPositionP(1), x);
  EXPECT_EQ(heap.AtPositionP(3), root);
  EXPECT_EQ(heap.AtPositionP(4), second);
  ExpectConsistent(heap);
  heap.MDiscardAllV();
  // After MDiscardAllV no entry keeps a reference from the heap.
  for (auto& e : entries) EXPECT_EQ(e->ExtraRefs(), 0);
}

TEST(LRUHeap, RandomTouchesAndDiscardsKeepTheTreeComplete) {
  LRUHeap heap(false);
  std::mt19937 random(7);
  std::vector<Ref<Entry>> pool;
  for (int i = 0; i < 300; ++i) pool.push_back(AdoptRef(new Entry));
  // About 70% of steps touch one of 300 entries, sometimes one already held, and the rest discard.
  for (int step = 0; step < 5000; ++step) {
    int op = static_cast<int>(random() % 10);
    if (op < 7) {
      heap.MTouchV(pool[random() % pool.size()].get());
    } else {
      heap.MDiscardOneI();
    }
    if (step % 97 == 0) ExpectConsistent(heap);
  }
  ExpectConsistent(heap);
  std::uint32_t held = 0;
  // Position 0 marks an entry outside the heap, so held entries must number exactly count.
  for (auto& e : pool) held += e->position() != 0;
  EXPECT_EQ(held, heap.count());
  heap.MDiscardAllV();
  for (auto& e : pool) EXPECT_EQ(e->ExtraRefs(), 0);
}

TEST(LRUHeap, LimitDiscardsTheLastEntry) {
  LRUHeap heap(false);
  int released = 0;
  for (std::uint32_t i = 0; i < LRUHeap::kLimit; ++i) {
    Entry* e = new Entry(&released);
    heap.MTouchV(e);
    // After the drop only the heap's reference keeps the entry alive, so a discard destroys it.
    e->MDropV();  // only the heap holds it
  }
  EXPECT_EQ(heap.count(), LRUHeap::kLimit);
  EXPECT_EQ(released, 0);
  Entry* one_more = new Entry(&released);
  // One more entry than kLimit forces a discard, destroying one entry while the new one sits at
  // the root.
  heap.MTouchV(one_more);
  one_more->MDropV();
  EXPECT_EQ(heap.count(), LRUHeap::kLimit);
  EXPECT_EQ(released, 1);
  EXPECT_EQ(one_more->position(), 1u);
  heap.MDiscardAllV();
  EXPECT_EQ(released, static_cast<int>(LRUHeap::kLimit) + 1);
}

TEST(LRUHeap, LastUserLeavingEmptiesTheHeap) {
  LRUHeap heap(false);
  int released = 0;
  Ref<Entry> kept = AdoptRef(new Entry(&released));
  // Two users enter, so the heap keeps its entries until both have left.
  heap.MEnterV();
  heap.MEnterV();
  heap.MTouchV(kept.get());
  for (int i = 0; i < 5; ++i) {
    Entry* e = new Entry(&released);
    heap.MTouchV(e);
    e->MDropV();
  }
  heap.MLeaveV();
  EXPECT_EQ(heap.count(), 6u);
  heap.MLeaveV();
  EXPECT_EQ(heap.count(), 0u);
  EXPECT_EQ(released, 5);
  // The five entries that only the heap held are destroyed; kept has its own reference and merely
  // leaves the heap.
  EXPECT_EQ(kept->position(), 0u) << "a held entry survives, out of the heap";
  heap.MTouchV(kept.get());
  EXPECT_EQ(kept->position(), 1u) << "and a later touch inserts it again";
  heap.MDiscardAllV();
}

// An entry stored in a local allocator, so that a shortage there can be relieved
// by the heap's discards.
class LocalEntry : public CacheEntry {
 public:
  static LocalEntry* Make(BlockAllocator& heap, std::size_t bytes) {
    void* storage = heap.AllocExact(bytes);
    return new (storage) LocalEntry(heap);
  }
  void MDestroyV() override {
    // The allocator reference is copied out first because the member cannot be read once the
    // destructor has run.
    BlockAllocator& heap = heap_;
    this->~LocalEntry();
    heap.Free(this);
  }

 private:
  explicit LocalEntry(BlockAllocator& heap) : heap_(heap) {}
  BlockAllocator& heap_;
};

TEST(LRUHeap, ShortageDiscardsLeastRecentlyUsedFirst) {
  BlockAllocator arena(4096);
  LRUHeap cache(false);
  // The arena can now ask the cache to discard entries when it cannot satisfy an allocation.
  arena.SetDiscarder(&cache);
  void* keep = arena.AllocExact(20);
  const std::size_t entry_bytes = sizeof(LocalEntry) + 16;
  LocalEntry* old = LocalEntry::Make(arena, entry_bytes);
  LocalEntry* recent = LocalEntry::Make(arena, entry_bytes);
  cache.MTouchV(old);
  old->MDropV();
  cache.MTouchV(recent);
  recent->MDropV();
  // Touching old again leaves recent at position 2, the last place, so recent is discarded first.
  cache.MTouchV(old);  // now the most recent
  std::vector<void*> fill;
  while (arena.arena_used() + 40 <= arena.arena_size()) fill.push_back(arena.AllocExact(20));
  // A block of the entries' size can only come from a discard: the older one goes.
  void* got = arena.AllocExact(entry_bytes);
  // The block freed by destroying recent is the one handed out.
  EXPECT_EQ(got, static_cast<void*>(recent));
  EXPECT_EQ(cache.count(), 1u);
  EXPECT_EQ(cache.AtPositionP(1), old);
  arena.Free(got);
  cache.MDiscardAllV();
  for (void* block : fill) arena.Free(block);
  arena.Free(keep);
  // Every block is freed, so the arena must end with none live.
  EXPECT_EQ(arena.live_blocks(), 0u);
}

TEST(LRUHeapDeathTest, DestroyedWithUsersIsFatal) {
  // The heap is destroyed while a user is still entered, which must exit with code 3.
  EXPECT_EXIT(
      {
        LRUHeap heap(false);
        heap.MEnterV();
      },
      testing::ExitedWithCode(3), "~LRUHeap\\(\\), user miscount");
}

}  // namespace lru_heap_test
