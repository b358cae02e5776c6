/*
 * Builds and looks up memo entries. A MemoHandle gathers one to four key references, hashes them
 * together with the table's address, makes a candidate entry of the matching key count and interns
 * it, then reads or stores the entry's value. Entries are allocated from the CacheEntryPackage's
 * pools, one pool per key count, and that package must be built after the LRU heap. The package
 * also counts caching users: the first one enters the LRU heap and the last one leaves it. Reads
 * may touch the entry, which gives it a place in the LRU heap.
 */
#include "core/memo.h"

#include <new>

#include "core/errors.h"
#include "core/hash_package.h"

namespace {

CacheEntryPackage* program_cache_entries = nullptr;

// The entry with N key items. Each N has its own class and unequal function, so
// entries with different numbers of keys are never equal.
template <int N>
class KeyedMemoEntry final : public MemoEntry {
 public:
  // The keys are moved out of the caller's array, so its slots are empty once the entry is built.
  KeyedMemoEntry(const MemoTable* table, Ref<HashItem>* keys) : MemoEntry(table) {
    for (int i = 0; i < N; ++i) keys_[i] = std::move(keys[i]);
  }
  ~KeyedMemoEntry() override {
    // Out of the table before the keys go.
    ForgetInternedV(this);
  }

  int KeyCountI() const override { return N; }
  HashItem* KeyPHashItem(int i) const override { return keys_[i].get(); }
  UnequalFn MGetUnequalPFI() override { return UnequalI; }

  // Tables and keys are compared by address, not by the keys' own unequal functions. For example,
  // (n1, n2) and (n1, n3) differ as soon as n2 and n3 are distinct items.
  static int UnequalI(Item* a, Item* b) {
    auto* x = static_cast<KeyedMemoEntry*>(a);
    auto* y = static_cast<KeyedMemoEntry*>(b);
    if (x->table_ != y->table_) return 1;
    for (int i = 0; i < N; ++i) {
      if (x->keys_[i].get() != y->keys_[i].get()) return 1;
    }
    return 0;
  }

  // The requested size is ignored. The block comes from the pool built for
  // sizeof(KeyedMemoEntry<N>), and the class is final, so the size always matches.
  static void* operator new(std::size_t) { return CacheEntryPackage::Program().PoolFor(N).Take(); }
  static void operator delete(void* storage) {
    CacheEntryPackage::Program().PoolFor(N).Give(storage);
  }

 private:
  Ref<HashItem> keys_[N];
};

// In this file the count is only ever 1 to 4, so the default case builds only four-key entries.
MemoEntry* NewEntry(const MemoTable* table, Ref<HashItem>* keys, int count) {
  switch (count) {
    case 1:
      return new KeyedMemoEntry<1>(table, keys);
    case 2:
      return new KeyedMemoEntry<2>(table, keys);
    case 3:
      return new KeyedMemoEntry<3>(table, keys);
    default:
      return new KeyedMemoEntry<4>(table, keys);
  }
}

}  // namespace

// Pool i holds entries with i + 1 keys, which matches PoolFor(keys - 1). The readiness check is
// fatal unless the LRU heap was built first.
CacheEntryPackage::CacheEntryPackage()
    : pools_{Pool(sizeof(KeyedMemoEntry<1>)), Pool(sizeof(KeyedMemoEntry<2>)),
             Pool(sizeof(KeyedMemoEntry<3>)), Pool(sizeof(KeyedMemoEntry<4>))} {
  LRUHeap::Program().MCheckReadyV();
  program_cache_entries = this;
}

CacheEntryPackage::~CacheEntryPackage() {
  program_cache_entries = nullptr;
}

CacheEntryPackage& CacheEntryPackage::Program() {
  if (program_cache_entries == nullptr) FatalError("Package not ready!\n");
  return *program_cache_entries;
}

void CacheEntryPackage::MEnterV() {
  // The post-increment means only the step from 0 to 1 enters the LRU heap.
  if (caching_users_++ == 0) LRUHeap::Program().MEnterV();
}

void CacheEntryPackage::MLeaveV() {
  // When the count reaches 0 the LRU heap is left, and it discards every entry once its own users
  // reach zero.
  if (--caching_users_ == 0) LRUHeap::Program().MLeaveV();
}

MemoHandle::MemoHandle(const MemoTable& table, Ref<HashItem> key1) {
  Ref<HashItem> keys[] = {std::move(key1)};
  LookUpV(table, keys, 1);
}

MemoHandle::MemoHandle(const MemoTable& table, Ref<HashItem> key1, Ref<HashItem> key2) {
  Ref<HashItem> keys[] = {std::move(key1), std::move(key2)};
  LookUpV(table, keys, 2);
}

MemoHandle::MemoHandle(const MemoTable& table, Ref<HashItem> key1, Ref<HashItem> key2,
                       Ref<HashItem> key3) {
  Ref<HashItem> keys[] = {std::move(key1), std::move(key2), std::move(key3)};
  LookUpV(table, keys, 3);
}

MemoHandle::MemoHandle(const MemoTable& table, Ref<HashItem> key1, Ref<HashItem> key2,
                       Ref<HashItem> key3, Ref<HashItem> key4) {
  Ref<HashItem> keys[] = {std::move(key1), std::move(key2), std::move(key3), std::move(key4)};
  LookUpV(table, keys, 4);
}

void MemoHandle::LookUpV(const MemoTable& table, Ref<HashItem>* keys, int count) {
  // The position of a key counts, so (a, b) and (b, a) tend to differ in code.
  std::uint16_t hash = HashAddress(&table);
  for (int i = 0; i < count; ++i)
    hash = static_cast<std::uint16_t>(hash * 31 + HashKeyItem(keys[i].get()));
  entry_ = InternU(AdoptNonnullRef(NewEntry(&table, keys, count)), hash);
}

Ref<HashItem> MemoHandle::MGetUHashItem(Touch touch) {
  // An empty entry returns null without a touch, so reading an empty entry never puts it into the
  // heap.
  if (!entry_->value_) return nullptr;
  if (touch == Touch::kTouch) LRUHeap::Program().MTouchV(entry_.get());
  return entry_->value_;
}

Ref<HashItem> MemoHandle::MGetAndTouchUHashItem() {
  // The touch happens even when the value is null, so the entry still gets a heap reference and a
  // place.
  LRUHeap::Program().MTouchV(entry_.get());
  return entry_->value_;
}

void MemoHandle::MStoreV(Ref<HashItem> value) {
  // A stored entry enters the LRU heap only when a later get touches it.
  entry_->value_ = std::move(value);
}
