#pragma once

#include <cstddef>
#include <cstdint>

#include "core/package.h"

// The program's block allocator. One arena of reserved address space is carved in
// address order and committed as it goes; freed blocks wait on exact-size stacks
// in 32 buckets and are never split or merged. A shortage first asks the cache to
// discard entries, then hands out the smallest larger free block, and otherwise
// ends the program. Every payload is 16-byte aligned; the free links are 32-bit
// offsets into the arena. Requests too large for the 16-bit size word go to the
// system heap and are still counted live.

// What the allocator calls on a shortage: the least-recently-used cache.
class CacheDiscarder {
 public:
  virtual std::uint32_t MEntryCountI() = 0;
  virtual void MDiscardOneV() = 0;

 protected:
  ~CacheDiscarder() = default;
};

class Pool;

class BlockAllocator {
 public:
  static constexpr std::uint32_t kBuckets = 32;
  static constexpr std::size_t kAlignment = 16;
  static constexpr std::uint32_t kMinimumBlock = 10;
  static constexpr std::uint32_t kLargestBlock = 32767;
  static constexpr std::size_t kDefaultArena = (std::size_t{1} << 32) - 4096;

  constexpr BlockAllocator() = default;
  explicit BlockAllocator(std::size_t arena_limit) : arena_limit_(arena_limit) {}
  ~BlockAllocator();
  BlockAllocator(const BlockAllocator&) = delete;
  BlockAllocator& operator=(const BlockAllocator&) = delete;

  // A block of exactly n + 2 bytes (no rounding, no minimum).
  void* AllocExact(std::size_t n);
  // n < 8: the minimum block; else n + 2 made even and rounded to its size class.
  void* AllocRounded(std::size_t n);
  void Free(void* block);

  // The size word of a block: its size including the word; 0 for a system block.
  static std::uint32_t BlockSize(const void* block);
  // A block of the arena as a 32-bit offset (never 0), and back: a compact reference for
  // objects kept by the million. Not for system blocks.
  std::uint32_t BlockOffset(const void* block) const { return OffsetOf(block); }
  void* BlockAt(std::uint32_t offset) const { return At(offset); }

  static std::uint32_t RoundSize(std::uint32_t s);
  static std::uint32_t ClassIndex(std::uint32_t s);

  // The arena size used at the next acquisition (within the 32-bit offset range).
  void SetArenaLimit(std::size_t bytes);
  void SetDiscarder(CacheDiscarder* discarder) { discarder_ = discarder; }

  std::uint32_t live_blocks() const { return live_; }
  std::size_t arena_used() const { return used_; }
  // Bytes of the arena in blocks handed out and not freed (system blocks not counted).
  std::size_t live_bytes() const { return live_bytes_; }
  std::size_t arena_size() const { return arena_ != nullptr ? arena_limit_ : 0; }
  bool has_arena() const { return arena_ != nullptr; }
  std::uint32_t largest_block() const { return largest_block_; }

  // Pools register while they have live objects.
  void RegisterPool(Pool* pool);
  void UnregisterPool(Pool* pool);
  Pool* first_pool() const { return pools_; }

 private:
  static constexpr std::uint32_t kNil = 0xFFFFFFFFu;

  struct FreeLinks {
    std::uint32_t same_size;
    std::uint32_t next_size;
  };

  void* Allocate(std::uint32_t s);
  void* AllocSystem(std::size_t s);
  bool AcquireArena();
  void ReleaseArena();
  bool Carve(std::uint32_t s, void** out);
  void* TakeExact(std::uint32_t s);
  void* TakeBestFit(std::uint32_t s);
  void PopEntry(std::uint32_t bucket, std::uint32_t prev, std::uint32_t entry);

  static std::uint32_t BucketOf(std::uint32_t s) { return (s + (s >> 5)) & 31; }
  static std::size_t Physical(std::uint32_t s) { return (s + kAlignment - 1) & ~(kAlignment - 1); }
  char* At(std::uint32_t offset) const { return arena_ + offset; }
  std::uint32_t OffsetOf(const void* block) const {
    return static_cast<std::uint32_t>(static_cast<const char*>(block) - arena_);
  }
  static std::uint16_t& SizeWord(void* block) {
    return *reinterpret_cast<std::uint16_t*>(static_cast<char*>(block) - 2);
  }
  FreeLinks& Links(std::uint32_t offset) const { return *reinterpret_cast<FreeLinks*>(At(offset)); }

  std::size_t arena_limit_ = kDefaultArena;
  char* arena_ = nullptr;
  std::size_t used_ = 0;  // bytes carved, in payload offsets
  std::size_t live_bytes_ = 0;
  std::size_t committed_ = 0;  // bytes made usable from the start of the arena
  std::uint32_t buckets_[kBuckets] = {kNil, kNil, kNil, kNil, kNil, kNil, kNil, kNil,
                                      kNil, kNil, kNil, kNil, kNil, kNil, kNil, kNil,
                                      kNil, kNil, kNil, kNil, kNil, kNil, kNil, kNil,
                                      kNil, kNil, kNil, kNil, kNil, kNil, kNil, kNil};
  std::uint32_t live_ = 0;
  std::uint32_t largest_block_ = 0;
  std::uint32_t largest_class_ = 0;
  std::uint32_t wanted_size_ = 0;
  bool wanted_freed_ = false;
  CacheDiscarder* discarder_ = nullptr;
  Pool* pools_ = nullptr;
};

// The program-wide allocator and its package. Its destruction proves that every
// block was released ("~HeapPackage(), unfreed blocks" otherwise).
class HeapPackage : public Package {
 public:
  HeapPackage();
  ~HeapPackage();
  static BlockAllocator& Allocator();
};

void* HeapAllocExact(std::size_t n);
void* HeapAllocRounded(std::size_t n);
void HeapFree(void* block);
// The program allocator's BlockOffset and BlockAt; HeapInArena: not a system block.
std::uint32_t HeapOffset(const void* block);
void* HeapBlockAt(std::uint32_t offset);
inline bool HeapInArena(const void* block) {
  return BlockAllocator::BlockSize(block) != 0;
}
inline void HeapFreeNull(void* block) {
  if (block != nullptr) HeapFree(block);
}
template <typename T>
void HeapFreeClear(T*& block) {
  HeapFreeNull(block);
  block = nullptr;
}

// Recycles the storage of one class: released objects wait on a free list of
// their own, and the pool gives them all back when its last object goes.
class Pool : public Package {
 public:
  explicit Pool(std::size_t object_size) : object_size_(object_size) {}
  ~Pool();

  void* Take();
  void Give(void* storage);
  std::uint32_t live() const { return live_; }
  std::uint32_t idle() const;
  Pool* next_pool() const { return next_; }

 private:
  friend class BlockAllocator;
  void Close();

  std::size_t object_size_;
  void* free_ = nullptr;
  std::uint32_t live_ = 0;
  Pool* next_ = nullptr;
};
