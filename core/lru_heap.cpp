#include "core/lru_heap.h"

#include <bit>

#include "core/errors.h"
#include "core/hash_package.h"

namespace {

LRUHeap* program_lru_heap = nullptr;

// Number of steps from the root to a position.
int DepthOf(std::uint32_t position) {
  return std::bit_width(position) - 1;
}

}  // namespace

LRUHeap::LRUHeap(bool program_wide) : program_wide_(program_wide) {
  if (program_wide_) {
    HashPackage::Program().MCheckReadyV();
    program_lru_heap = this;
    HeapPackage::Allocator().SetDiscarder(this);
  }
}

LRUHeap::~LRUHeap() {
  if (users_ != 0) FatalError("~LRUHeap(), user miscount");
  if (program_wide_) {
    HeapPackage::Allocator().SetDiscarder(nullptr);
    program_lru_heap = nullptr;
  }
}

LRUHeap& LRUHeap::Program() {
  if (program_lru_heap == nullptr) FatalError("Package not ready!\n");
  return *program_lru_heap;
}

void LRUHeap::MEnterV() {
  ++users_;
}

void LRUHeap::MLeaveV() {
  if (--users_ == 0) MDiscardAllV();
}

CacheEntry** LRUHeap::LinkTo(std::uint32_t position) {
  CacheEntry** link = &root_;
  int depth = DepthOf(position);
  for (int d = 0; d < depth; ++d) link = &(*link)->child_[(position >> d) & 1];
  return link;
}

CacheEntry* LRUHeap::AtPositionP(std::uint32_t position) {
  if (position == 0 || position > count_) return nullptr;
  return *LinkTo(position);
}

void LRUHeap::MTouchV(CacheEntry* entry) {
  if (entry->position_ == 0) {
    entry->MAddRefV();
    InsertV(entry);
  } else if (entry->position_ > 1) {
    MoveToRootV(entry);
  }
}

void LRUHeap::InsertV(CacheEntry* entry) {
  std::uint32_t bits = ++insertions_;
  // Each node on the path gives its place to the one carried down to it.
  CacheEntry* carried = entry;
  CacheEntry** link = &root_;
  std::uint32_t position = 1;
  for (int depth = 0; position <= count_; ++depth) {
    CacheEntry* node = *link;
    carried->child_[0] = node->child_[0];
    carried->child_[1] = node->child_[1];
    carried->position_ = position;
    *link = carried;
    carried = node;
    std::uint32_t bit = bits & 1;
    bits >>= 1;
    link = &(*link)->child_[bit];
    position += (bit + 1) << depth;
  }
  // The node pushed off the end of the path takes the next free position.
  ++count_;
  CacheEntry** last = LinkTo(count_);
  carried->child_[0] = carried->child_[1] = nullptr;
  carried->position_ = count_;
  *last = carried;
  if (count_ > kLimit) MDiscardOneI();
}

void LRUHeap::MoveToRootV(CacheEntry* entry) {
  std::uint32_t bits = ++touches_;
  std::uint32_t old_position = entry->position_;
  CacheEntry* old_children[2] = {entry->child_[0], entry->child_[1]};
  CacheEntry* carried = entry;
  CacheEntry** link = &root_;
  std::uint32_t position = 1;
  int steps = DepthOf(old_position);
  for (int depth = 0; depth < steps; ++depth) {
    CacheEntry* node = *link;
    carried->child_[0] = node->child_[0];
    carried->child_[1] = node->child_[1];
    carried->position_ = position;
    *link = carried;
    carried = node;
    std::uint32_t bit = bits & 1;
    bits >>= 1;
    link = &(*link)->child_[bit];
    position += (bit + 1) << depth;
  }
  // The last node displaced fills the entry's old place. The cell that pointed to
  // the entry was carried along with the children of the nodes above it.
  CacheEntry** old_link = LinkTo(old_position);
  carried->child_[0] = old_children[0];
  carried->child_[1] = old_children[1];
  carried->position_ = old_position;
  *old_link = carried;
}

int LRUHeap::MDiscardOneI() {
  if (count_ == 0) return 0;
  CacheEntry** link = LinkTo(count_);
  CacheEntry* entry = *link;
  *link = nullptr;
  --count_;
  entry->position_ = 0;
  entry->child_[0] = entry->child_[1] = nullptr;
  // Out of the tree before the drop: releasing the entry may discard again.
  entry->MDropV();
  return 1;
}

void LRUHeap::MDiscardAllV() {
  while (MDiscardOneI() != 0) {
  }
}
