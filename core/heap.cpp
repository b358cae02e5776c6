/*
 * Hands out blocks with a 16-bit size word just before a 16-byte-aligned payload. Requests up to
 * kLargestBlock bytes are carved in address order from one reserved arena; larger ones come from
 * aligned_alloc with size word 0. Freed arena blocks wait on per-size stacks found through 32 hash
 * buckets. A request reuses a block of its exact size, then one freed by cache discards, then the
 * smallest larger block. Every block counts in live_, and at 0 the arena and its free lists are
 * released.
 */
#include "core/heap.h"

#include <cstdlib>
#include <cstring>

#include "core/errors.h"
#include "platform/address_space.h"

namespace {

// The first payload sits at offset 16, so no block's offset is 0 and its size word at 14 lies
// inside the arena.
constexpr std::size_t kFirstPayload = BlockAllocator::kAlignment;
constexpr std::size_t kCommitStep = std::size_t{1} << 20;

// The program-wide allocator: constant-initialised, so it is usable before any
// constructor runs and outlives every object.
constinit BlockAllocator program_allocator;

}  // namespace

BlockAllocator::~BlockAllocator() {
  if (arena_ != nullptr) ReleaseArena();
}

// Rounds s up to a multiple of one eighth of the smallest power of two above it, at least 16. The
// run of bits in mask climbs until it lies wholly above s, and its lowest bit is that power. For s
// = 100 the power is 128 and the step 16, giving 112; s = 32767 gives 36864.
std::uint32_t BlockAllocator::RoundSize(std::uint32_t s) {
  std::uint32_t mask = 0xFFF8u << 1;
  while ((mask & s) != 0) mask <<= 1;
  std::uint32_t lowest = mask & (~mask + 1);
  std::uint32_t step = (lowest - 1) >> 3;
  return (s + step) & ~step;
}

// Four classes per doubling: each halving adds 4 until s is below 8, then the two bits under its
// top bit are ORed in. For s = 100, four halvings leave 6, so the class is 20 | 2 = 22.
std::uint32_t BlockAllocator::ClassIndex(std::uint32_t s) {
  std::uint32_t index = 4;
  do {
    index += 4;
    s >>= 1;
  } while ((s & ~7u) != 0);
  return index | (s & 3);
}

std::uint32_t BlockAllocator::BlockSize(const void* block) {
  return *reinterpret_cast<const std::uint16_t*>(static_cast<const char*>(block) - 2);
}

void BlockAllocator::SetArenaLimit(std::size_t bytes) {
  if (bytes > kDefaultArena) bytes = kDefaultArena;
  if (bytes < 4096) bytes = 4096;
  arena_limit_ = bytes;
}

void* BlockAllocator::AllocExact(std::size_t n) {
  if (n + 2 > kLargestBlock) return AllocSystem(n);
  return Allocate(static_cast<std::uint32_t>(n + 2));
}

void* BlockAllocator::AllocRounded(std::size_t n) {
  if (n < 8) return Allocate(kMinimumBlock);
  // Made even: n = 97 gives 100, which RoundSize turns into 112.
  std::size_t s = n + 2 + (n & 1);
  if (s > kLargestBlock) return AllocSystem(n);
  std::uint32_t rounded = RoundSize(static_cast<std::uint32_t>(s));
  if (rounded > kLargestBlock) return AllocSystem(n);
  return Allocate(rounded);
}

void* BlockAllocator::AllocSystem(std::size_t n) {
  // A system block keeps the layout of ours, with size word 0, so Free knows it.
  std::size_t total = (n + kAlignment + kAlignment - 1) & ~(kAlignment - 1);
  char* base = static_cast<char*>(std::aligned_alloc(kAlignment, total));
  if (base == nullptr) FatalError("Heap block allocation");
  void* block = base + kAlignment;
  SizeWord(block) = 0;
  ++live_;
  return block;
}

void* BlockAllocator::Allocate(std::uint32_t s) {
  if (void* block = TakeExact(s)) return block;
  if (arena_ == nullptr) AcquireArena();
  void* block;
  if (Carve(s, &block)) return block;

  // Shortage: discard cache entries while waiting for a block of exactly s.
  wanted_size_ = s;
  wanted_freed_ = false;
  // Discards are tried only when s's class is at most one above the largest carved so far;
  // wanted_size_ lets Free flag when a block of exactly s comes back.
  int k = static_cast<int>(largest_class_) - static_cast<int>(ClassIndex(s)) + 2;
  if (k > 0 && discarder_ != nullptr) {
    // Discards stop at the count the cache held at the start, or at the first matching free; if
    // TakeExact then fails, best fit follows.
    for (std::uint32_t n = discarder_->MEntryCountI(); n > 0; --n) {
      discarder_->MDiscardOneV();
      if (wanted_freed_) {
        wanted_size_ = 0;
        if (void* freed = TakeExact(s)) return freed;
        break;
      }
    }
  }
  wanted_size_ = 0;
  // The larger block is not split and keeps its own size word.
  if (void* larger = TakeBestFit(s)) return larger;
  FatalError("Heap block allocation");
}

bool BlockAllocator::AcquireArena() {
  char* start = static_cast<char*>(ReserveAddressSpace(arena_limit_));
  if (start == nullptr) return false;
  arena_ = start;
  used_ = kFirstPayload;
  committed_ = 0;
  // Free lists of an earlier arena would point into released space.
  for (std::uint32_t& head : buckets_) head = kNil;
  return true;
}

void BlockAllocator::ReleaseArena() {
  ReleaseAddressSpace(arena_, arena_limit_);
  arena_ = nullptr;
  used_ = 0;
  live_bytes_ = 0;
  committed_ = 0;
  for (std::uint32_t& head : buckets_) head = kNil;
}

bool BlockAllocator::Carve(std::uint32_t s, void** out) {
  if (arena_ == nullptr) return false;
  std::size_t step = Physical(s);
  // The block's last physical byte lies just before the next payload's size word.
  std::size_t end = used_ + step - 2;
  if (end > arena_limit_) return false;
  if (end > committed_) {
    std::size_t want = (end + kCommitStep - 1) & ~(kCommitStep - 1);
    if (want > arena_limit_) want = arena_limit_;
    if (!CommitAddressSpace(arena_ + committed_, want - committed_)) return false;
    committed_ = want;
  }
  void* block = arena_ + used_;
  used_ += step;
  SizeWord(block) = static_cast<std::uint16_t>(s);
  if (s > largest_block_) {
    largest_block_ = s;
    largest_class_ = ClassIndex(s);
  }
  ++live_;
  live_bytes_ += step;
  *out = block;
  return true;
}

// A bucket chains one entry per distinct size through next_size; each entry heads a stack of
// same-size blocks through same_size, both kept in the free payload.
void BlockAllocator::PopEntry(std::uint32_t bucket, std::uint32_t prev, std::uint32_t entry) {
  FreeLinks& top = Links(entry);
  std::uint32_t after = top.next_size;
  // Unlink the entry from the chain.
  if (prev == kNil) {
    buckets_[bucket] = after;
  } else {
    Links(prev).next_size = after;
  }
  if (top.same_size != kNil) {
    // The next block of the stack becomes the size entry, at the chain's front.
    std::uint32_t second = top.same_size;
    Links(second).next_size = buckets_[bucket];
    buckets_[bucket] = second;
  }
}

void* BlockAllocator::TakeExact(std::uint32_t s) {
  if (arena_ == nullptr) return nullptr;
  // Sizes share buckets, so the chain is searched by size word; s = 112 lands in bucket (112 + 3)
  // & 31 = 19.
  std::uint32_t bucket = BucketOf(s);
  std::uint32_t prev = kNil;
  for (std::uint32_t entry = buckets_[bucket]; entry != kNil; entry = Links(entry).next_size) {
    if (BlockSize(At(entry)) == s) {
      PopEntry(bucket, prev, entry);
      ++live_;
      live_bytes_ += Physical(s);
      return At(entry);
    }
    prev = entry;
  }
  return nullptr;
}

void* BlockAllocator::TakeBestFit(std::uint32_t s) {
  if (arena_ == nullptr) return nullptr;
  std::uint32_t best = kNil, best_prev = kNil, best_bucket = 0, best_size = 0;
  for (int bucket = kBuckets - 1; bucket >= 0; --bucket) {
    std::uint32_t prev = kNil;
    for (std::uint32_t entry = buckets_[bucket]; entry != kNil; entry = Links(entry).next_size) {
      std::uint32_t size = BlockSize(At(entry));
      if (size > s && (best == kNil || size < best_size)) {
        best = entry;
        best_prev = prev;
        best_bucket = static_cast<std::uint32_t>(bucket);
        best_size = size;
      }
      prev = entry;
    }
  }
  if (best == kNil) return nullptr;
  PopEntry(best_bucket, best_prev, best);
  ++live_;
  live_bytes_ += Physical(best_size);
  return At(best);
}

void BlockAllocator::Free(void* block) {
  std::uint32_t s = BlockSize(block);
  // Size word 0 marks a system block, whose allocation starts 16 bytes before the payload.
  if (s == 0) {
    std::free(static_cast<char*>(block) - kAlignment);
  } else {
    if (wanted_size_ != 0 && s == wanted_size_) {
      wanted_freed_ = true;
      wanted_size_ = 0;
    }
    live_bytes_ -= Physical(s);
    std::uint32_t offset = OffsetOf(block);
    std::uint32_t bucket = BucketOf(s);
    std::uint32_t prev = kNil;
    std::uint32_t entry = buckets_[bucket];
    // The stack of size s leaves the chain so the freed block can head it and become the front
    // entry.
    while (entry != kNil && BlockSize(At(entry)) != s) {
      prev = entry;
      entry = Links(entry).next_size;
    }
    FreeLinks& links = Links(offset);
    if (entry != kNil) {
      // The block goes on top of the stack and takes the entry's place.
      std::uint32_t after = Links(entry).next_size;
      if (prev == kNil) {
        buckets_[bucket] = after;
      } else {
        Links(prev).next_size = after;
      }
      links.same_size = entry;
    } else {
      links.same_size = kNil;
    }
    links.next_size = buckets_[bucket];
    buckets_[bucket] = offset;
  }
  if (--live_ == 0 && arena_ != nullptr) ReleaseArena();
}

void BlockAllocator::RegisterPool(Pool* pool) {
  pool->next_ = pools_;
  pools_ = pool;
}

void BlockAllocator::UnregisterPool(Pool* pool) {
  for (Pool** link = &pools_; *link != nullptr; link = &(*link)->next_) {
    if (*link == pool) {
      *link = pool->next_;
      pool->next_ = nullptr;
      return;
    }
  }
}

HeapPackage::HeapPackage() = default;

HeapPackage::~HeapPackage() {
  if (program_allocator.live_blocks() != 0) FatalError("~HeapPackage(), unfreed blocks");
}

BlockAllocator& HeapPackage::Allocator() {
  return program_allocator;
}

std::uint32_t HeapOffset(const void* block) {
  return program_allocator.BlockOffset(block);
}

void* HeapBlockAt(std::uint32_t offset) {
  return program_allocator.BlockAt(offset);
}

void* HeapAllocExact(std::size_t n) {
  return program_allocator.AllocExact(n);
}
void* HeapAllocRounded(std::size_t n) {
  return program_allocator.AllocRounded(n);
}
void HeapFree(void* block) {
  program_allocator.Free(block);
}

Pool::~Pool() {
  if (live_ == 0 && free_ != nullptr) Close();
}

void* Pool::Take() {
  if (live_++ == 0) program_allocator.RegisterPool(this);
  if (free_ != nullptr) {
    void* storage = free_;
    // Idle storage keeps the next free pointer in its first bytes.
    std::memcpy(&free_, storage, sizeof free_);
    return storage;
  }
  return HeapAllocExact(object_size_);
}

void Pool::Give(void* storage) {
  std::memcpy(storage, &free_, sizeof free_);
  free_ = storage;
  // The last object going frees all idle storage and unregisters the pool.
  if (--live_ == 0) Close();
}

std::uint32_t Pool::idle() const {
  std::uint32_t count = 0;
  for (void* at = free_; at != nullptr;) {
    ++count;
    std::memcpy(&at, at, sizeof at);
  }
  return count;
}

void Pool::Close() {
  while (free_ != nullptr) {
    void* storage = free_;
    std::memcpy(&free_, storage, sizeof free_);
    HeapFree(storage);
  }
  program_allocator.UnregisterPool(this);
}
