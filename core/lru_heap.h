#pragma once

#include <cstdint>

#include "core/heap.h"
#include "core/item.h"
#include "core/package.h"

// An entry of the least-recently-used cache. Its tree links are not counted: the
// heap holds one reference to every entry in it.
class CacheEntry : public HashItem {
 public:
  // 1 is the root; 0 when the entry is not in the heap.
  std::uint32_t position() const { return position_; }
  CacheEntry* child(int which) const { return child_[which]; }

 private:
  friend class LRUHeap;
  CacheEntry* child_[2] = {nullptr, nullptr};
  std::uint32_t position_ = 0;
};

// The least-recently-used cache of all memo tables: a complete binary tree in which
// a used entry moves to the root and older ones drift down; the entry at the last
// position goes first. Position n is reached from the root by the bits of n below
// its leading 1, lowest first (0 the first child, 1 the second), so no parent links
// are needed. Which path an insertion or a touch pushes entries down along is
// chosen by the bits of its own counter, so the pushes spread over the tree.
class LRUHeap : public Package, public CacheDiscarder {
 public:
  static constexpr std::uint32_t kLimit = 32767;

  // The program's heap registers itself and discards for the allocator on a
  // shortage; a local one (tests) stands alone.
  explicit LRUHeap(bool program_wide = true);
  ~LRUHeap();
  static LRUHeap& Program();

  void MEnterV();
  // The last user gone, every entry is discarded.
  void MLeaveV();
  // Moves an entry in the heap to the root; adds a reference to one that is not
  // and inserts it.
  void MTouchV(CacheEntry* entry);
  // Discards the entry at the last position: 1, or 0 when the heap is empty.
  int MDiscardOneI();
  void MDiscardAllV();

  std::uint32_t count() const { return count_; }
  std::int32_t users() const { return users_; }
  CacheEntry* AtPositionP(std::uint32_t position);

  std::uint32_t MEntryCountI() override { return count_; }
  void MDiscardOneV() override { MDiscardOneI(); }

 private:
  CacheEntry** LinkTo(std::uint32_t position);
  void InsertV(CacheEntry* entry);
  void MoveToRootV(CacheEntry* entry);

  std::int32_t users_ = 0;
  CacheEntry* root_ = nullptr;
  std::uint32_t count_ = 0;
  std::uint16_t insertions_ = 0;
  std::uint16_t touches_ = 0;
  bool program_wide_;
};
