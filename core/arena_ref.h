#pragma once

#include <cstdint>
#include <utility>

#include "core/errors.h"
#include "core/heap.h"
#include "core/item.h"
#include "core/ref.h"

// A counted reference held as its item's 32-bit arena offset (0: none), half the size of
// a pointer, for objects kept by the million. Only for items in the arena: a system block
// has no offset.
template <typename T>
class ArenaRef {
 public:
  ArenaRef() = default;
  explicit ArenaRef(Ref<T> ref) {
    if (!ref) return;
    if (!HeapInArena(ref.get())) FatalError("ArenaRef of a system block");
    offset_ = HeapOffset(ref.Release());
  }
  ~ArenaRef() { MDropNullV(get()); }
  ArenaRef(const ArenaRef&) = delete;
  ArenaRef& operator=(const ArenaRef&) = delete;
  ArenaRef(ArenaRef&& other) noexcept : offset_(std::exchange(other.offset_, 0)) {}
  ArenaRef& operator=(ArenaRef&& other) noexcept {
    ArenaRef moved(std::move(other));
    std::swap(offset_, moved.offset_);
    return *this;
  }

  T* get() const { return offset_ != 0 ? static_cast<T*>(HeapBlockAt(offset_)) : nullptr; }
  explicit operator bool() const { return offset_ != 0; }

 private:
  std::uint32_t offset_ = 0;
};
