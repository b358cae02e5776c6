/*
 * Tests the block allocator: how requests round into size classes, last-freed-first reuse,
 * alignment, and live block and byte counts. It also covers handing out a larger free block when
 * the arena is full, asking a CacheDiscarder to release entries under shortage, and returning the
 * arena with its last block. Pool recycling on top of the program allocator is tested last. Each
 * test builds its own BlockAllocator with the arena size it needs, except the Pool test, which
 * watches the shared allocator's counts.
 */
#include "core/heap.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace heap_test {

struct RoundCase {
  std::size_t request;
  std::uint32_t block;
};

TEST(BlockAllocator, RoundedAllocationSizes) {
  // Every expected size is the request plus two, rounded up with a floor of 10: request 15 gives
  // 17, which rounds to 20, and 100 gives 102, which rounds to 112.
  const RoundCase cases[] = {{0, 10},  {1, 10},  {7, 10},    {8, 10},      {9, 12},
                             {14, 16}, {15, 20}, {16, 20},   {30, 32},     {31, 40},
                             {62, 64}, {63, 80}, {100, 112}, {1000, 1024}, {2000, 2048}};
  BlockAllocator heap(1 << 20);
  for (const RoundCase& c : cases) {
    void* block = heap.AllocRounded(c.request);
    EXPECT_EQ(BlockAllocator::BlockSize(block), c.block) << "request " << c.request;
    heap.Free(block);
  }
}

TEST(BlockAllocator, ExactAllocationHasNoMinimum) {
  BlockAllocator heap(1 << 20);
  void* block = heap.AllocExact(6);
  // Without rounding the block is just the request plus two, and 8 lies below the floor of 10 that
  // rounded requests get.
  EXPECT_EQ(BlockAllocator::BlockSize(block), 8u);
  heap.Free(block);
}

TEST(BlockAllocator, ClassIndexGrowsByOnePerClass) {
  EXPECT_EQ(BlockAllocator::ClassIndex(10), 9u);
  EXPECT_EQ(BlockAllocator::ClassIndex(16), 12u);
  EXPECT_EQ(BlockAllocator::ClassIndex(20), 13u);
  // Walk the classes upwards: each rounded size is one index above the last.
  std::uint32_t previous = BlockAllocator::ClassIndex(16);
  for (std::uint32_t s = 17; s < 32768; ++s) {
    if (BlockAllocator::RoundSize(s) != s) continue;
    std::uint32_t index = BlockAllocator::ClassIndex(s);
    EXPECT_EQ(index, previous + 1) << "size " << s;
    previous = index;
  }
}

TEST(BlockAllocator, RoundingKeepsThreeSignificantBits) {
  for (std::uint32_t s = 8; s < 32768; ++s) {
    std::uint32_t r = BlockAllocator::RoundSize(s);
    ASSERT_GE(r, s);
    std::uint32_t v = r;
    // Halving while v is at least 16 may only drop zero bits, so a rounded size has at most four
    // significant bits once it reaches 16.
    while (v >= 16) {
      ASSERT_EQ(v & 1, 0u) << s << " -> " << r;
      v >>= 1;
    }
    ASSERT_EQ(BlockAllocator::RoundSize(r), r) << "rounding is idempotent at " << r;
  }
}

TEST(BlockAllocator, FreedBlockIsReusedAndEqualSizesAreLifo) {
  BlockAllocator heap(1 << 20);
  void* keep = heap.AllocExact(40);  // keeps the arena alive
  void* a = heap.AllocExact(30);
  heap.Free(a);
  // The freed block is handed out again for the same size.
  EXPECT_EQ(heap.AllocExact(30), a);
  void* b = heap.AllocExact(30);
  heap.Free(a);
  heap.Free(b);
  // Blocks of one size come back last freed first: b was freed after a.
  EXPECT_EQ(heap.AllocExact(30), b);
  EXPECT_EQ(heap.AllocExact(30), a);
  heap.Free(a);
  heap.Free(b);
  heap.Free(keep);
}

TEST(BlockAllocator, PayloadsAreAligned) {
  BlockAllocator heap(1 << 20);
  std::vector<void*> blocks;
  for (std::size_t n = 0; n < 300; ++n) blocks.push_back(heap.AllocExact(n % 97));
  // It must meet the same alignment as the arena blocks.
  blocks.push_back(heap.AllocExact(100000));  // a system-heap block
  for (void* block : blocks) {
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % BlockAllocator::kAlignment, 0u);
  }
  for (void* block : blocks) heap.Free(block);
  EXPECT_EQ(heap.live_blocks(), 0u);
}

TEST(BlockAllocator, LiveBytesFollowCarvedReusedAndFreedBlocks) {
  BlockAllocator heap(1 << 20);
  void* a = heap.AllocExact(30);  // 32 bytes, 32 in the arena
  void* b = heap.AllocExact(40);  // 42 bytes, 48 in the arena
  // Arena bytes count the rounded sizes: 32 for a plus 48 for b.
  EXPECT_EQ(heap.live_bytes(), 80u);
  void* big = heap.AllocExact(100000);  // the system heap is not counted
  EXPECT_EQ(heap.live_bytes(), 80u);
  heap.Free(a);
  EXPECT_EQ(heap.live_bytes(), 48u);
  void* again = heap.AllocExact(30);  // reused from its stack
  EXPECT_EQ(again, a);
  EXPECT_EQ(heap.live_bytes(), 80u);
  heap.Free(big);
  heap.Free(again);
  heap.Free(b);
  EXPECT_EQ(heap.live_bytes(), 0u);
}

TEST(BlockAllocator, FullArenaHandsOutLargerBlockThatReturnsToItsOwnStack) {
  BlockAllocator heap(4096);
  void* big = heap.AllocExact(200);
  std::vector<void*> fill;
  while (true) {
    // Fill the arena with 30-byte blocks until the next one would not fit.
    if (heap.arena_used() + 64 > heap.arena_size()) break;
    fill.push_back(heap.AllocExact(30));
  }
  // Freeing big leaves a 202-byte block on its stack while the arena has no room left to carve.
  heap.Free(big);
  std::size_t live = heap.live_bytes();
  void* small = heap.AllocExact(100);  // no 102-byte block exists, the arena is full
  EXPECT_EQ(small, big);
  EXPECT_EQ(heap.live_bytes(), live + 208);  // the whole larger block
  EXPECT_EQ(BlockAllocator::BlockSize(small), 202u);
  heap.Free(small);
  EXPECT_EQ(heap.AllocExact(200), big);  // back on the 202-byte stack
  heap.Free(big);
  for (void* block : fill) heap.Free(block);
}

// Stands in for a cache: it reports `entries` as its count, and each discard frees the newest held
// block, if there is one, back to the allocator under test.
class CountingDiscarder : public CacheDiscarder {
 public:
  std::uint32_t MEntryCountI() override { return entries; }
  void MDiscardOneV() override {
    ++discards;
    --entries;
    if (!held.empty()) {
      heap->Free(held.back());
      held.pop_back();
    }
  }
  BlockAllocator* heap = nullptr;
  std::vector<void*> held;
  std::uint32_t entries = 0;
  int discards = 0;
};

TEST(BlockAllocator, ShortageDiscardsUntilTheWantedSizeIsFreed) {
  BlockAllocator heap(4096);
  CountingDiscarder cache;
  cache.heap = &heap;
  heap.SetDiscarder(&cache);
  void* keep = heap.AllocExact(20);
  // The cache holds three blocks; the oldest (discarded last) is the wanted size.
  cache.held.push_back(heap.AllocExact(60));
  cache.held.push_back(heap.AllocExact(40));
  cache.held.push_back(heap.AllocExact(40));
  // There are five entries but only three blocks, so discards beyond the third would free nothing.
  cache.entries = 5;
  std::vector<void*> fill;
  while (heap.arena_used() + 80 <= heap.arena_size()) fill.push_back(heap.AllocExact(20));
  void* got = heap.AllocExact(60);
  // Discards free the newest blocks first (40, 40, then 60) and stop once a block of the wanted
  // size is free, two entries short of the count.
  EXPECT_EQ(cache.discards, 3);
  EXPECT_EQ(BlockAllocator::BlockSize(got), 62u);
  heap.Free(got);
  for (void* block : cache.held) heap.Free(block);
  for (void* block : fill) heap.Free(block);
  heap.Free(keep);
  // Freeing every block returns the arena.
  EXPECT_FALSE(heap.has_arena());
}

TEST(BlockAllocatorDeathTest, RequestFarAboveAnythingCarvedIsFatalWithoutDiscards) {
  // In a child, the cache claims ten entries but holds no blocks, so discarding frees nothing and
  // the 2000-byte request ends with the fatal heap message and exit code 3; the bell before the
  // text is optional in the match.
  EXPECT_EXIT(
      {
        BlockAllocator heap(4096);
        CountingDiscarder cache;
        cache.entries = 10;
        heap.SetDiscarder(&cache);
        (void)heap.AllocExact(20);
        while (heap.arena_used() + 40 <= heap.arena_size()) (void)heap.AllocExact(20);
        // 30 bytes is the largest class ever carved; 2000 is many classes above it.
        (void)heap.AllocExact(2000);
      },
      testing::ExitedWithCode(3), "\a?Fatal Error: Heap block allocation\n");
}

TEST(BlockAllocator, ArenaIsReturnedWithTheLastBlockAndBucketsStartEmpty) {
  BlockAllocator heap(1 << 20);
  void* a = heap.AllocExact(50);
  void* b = heap.AllocExact(50);
  heap.Free(a);
  heap.Free(b);
  EXPECT_FALSE(heap.has_arena());
  EXPECT_EQ(heap.live_blocks(), 0u);
  // A new arena: nothing is reused from the old free lists, blocks are carved fresh.
  void* c = heap.AllocExact(50);
  void* d = heap.AllocExact(50);
  EXPECT_TRUE(heap.has_arena());
  EXPECT_NE(c, d);
  // The new arena is carved from its start, so the later block lies at a higher address.
  EXPECT_LT(static_cast<char*>(c), static_cast<char*>(d));
  heap.Free(c);
  heap.Free(d);
}

TEST(BlockAllocator, CountsMoreThan65536LiveBlocks) {
  BlockAllocator heap;
  // 70000 live blocks exceed what a 16-bit count could hold.
  std::vector<void*> blocks(70000);
  for (void*& block : blocks) block = heap.AllocExact(8);
  EXPECT_EQ(heap.live_blocks(), 70000u);
  void* system = heap.AllocExact(40000);
  // A system-heap block reports size 0 but still counts as live.
  EXPECT_EQ(BlockAllocator::BlockSize(system), 0u);
  EXPECT_EQ(heap.live_blocks(), 70001u);
  heap.Free(system);
  for (void* block : blocks) heap.Free(block);
  EXPECT_EQ(heap.live_blocks(), 0u);
  EXPECT_FALSE(heap.has_arena());
}

TEST(Pool, ClosesWhenItsLastObjectGoes) {
  BlockAllocator& heap = HeapPackage::Allocator();
  std::uint32_t before = heap.live_blocks();
  // The pool takes its objects from the program allocator and registers as that allocator's first
  // pool while it has any.
  Pool pool(48);
  void* a = pool.Take();
  void* b = pool.Take();
  EXPECT_EQ(heap.first_pool(), &pool);
  EXPECT_EQ(heap.live_blocks(), before + 2);
  pool.Give(a);
  EXPECT_EQ(pool.idle(), 1u);
  // A given-back object stays idle and is reused before anything new is allocated.
  EXPECT_EQ(pool.Take(), a);  // recycled, not allocated
  EXPECT_EQ(heap.live_blocks(), before + 2);
  pool.Give(a);
  // When the last object comes back, the idle ones are freed as well and the pool unregisters.
  pool.Give(b);
  EXPECT_EQ(pool.live(), 0u);
  EXPECT_EQ(pool.idle(), 0u);
  EXPECT_EQ(heap.live_blocks(), before);
  EXPECT_EQ(heap.first_pool(), nullptr);
}

}  // namespace heap_test
