#pragma once

#include <cstdint>

#include "core/number.h"
#include "core/ref.h"

// An (index, item) pair, ordered by its index: the place key list tools hand out.
class IndexedItem : public Number {
 public:
  // The interned pair; the item is taken over.
  static NonnullRef<IndexedItem> MakeU(std::int32_t index, Ref<HashItem> item);

  IndexedItem(std::int32_t index, Ref<HashItem> item) : Number(index), item_(std::move(item)) {}
  ~IndexedItem() override;

  UnequalFn MGetUnequalPFI() override;
  // The item.
  Ref<HashItem> MGetValueUHashItem() override;

  std::int32_t index() const { return value(); }
  HashItem* item() const { return item_.get(); }

  static int UnequalI(Item* a, Item* b);

 private:
  Ref<HashItem> item_;
};
