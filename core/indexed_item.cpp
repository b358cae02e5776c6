#include "core/indexed_item.h"

#include "core/hash_package.h"

NonnullRef<IndexedItem> IndexedItem::MakeU(std::int32_t index, Ref<HashItem> item) {
  // An item that is not interned enters by its address rather than by its code -2,
  // so pairs over many such items do not share one code.
  auto hash = static_cast<std::uint16_t>(Number::HashOf(index) + HashKeyItem(item.get()));
  return InternU(AdoptNonnullRef(new IndexedItem(index, std::move(item))), hash);
}

IndexedItem::~IndexedItem() {
  // Out of the table before the item goes.
  ForgetInternedV(this);
}

UnequalFn IndexedItem::MGetUnequalPFI() {
  return UnequalI;
}

Ref<HashItem> IndexedItem::MGetValueUHashItem() {
  return item_;
}

int IndexedItem::UnequalI(Item* a, Item* b) {
  auto* x = static_cast<IndexedItem*>(a);
  auto* y = static_cast<IndexedItem*>(b);
  return x->value() != y->value() || x->item_.get() != y->item_.get();
}
