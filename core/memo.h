#pragma once

#include <cstdint>

#include "core/heap.h"
#include "core/lru_heap.h"
#include "core/package.h"
#include "core/ref.h"

// A memo table: a program-wide object whose only role is its identity (its address),
// the first component of the key of every one of its entries.
class MemoTable {
 public:
  constexpr MemoTable() = default;
  MemoTable(const MemoTable&) = delete;
  MemoTable& operator=(const MemoTable&) = delete;
};

// A cached result under a key of one to four items. Entries are interned, so a
// look-up with the same table and the same key items finds the same entry, and
// pooled per number of keys.
class MemoEntry : public CacheEntry {
 public:
  HashItem* value() const { return value_.get(); }
  const MemoTable* table() const { return table_; }
  virtual int KeyCountI() const = 0;
  virtual HashItem* KeyPHashItem(int i) const = 0;

 protected:
  friend class MemoHandle;
  explicit MemoEntry(const MemoTable* table) : table_(table) {}

  Ref<HashItem> value_;
  const MemoTable* table_;
};

// The cache-entry package: the pools of the memo entries and the count of live
// caching tools, which keeps the LRU heap in use.
class CacheEntryPackage : public Package {
 public:
  static constexpr int kMaxKeys = 4;

  CacheEntryPackage();
  ~CacheEntryPackage();
  static CacheEntryPackage& Program();

  // A caching tool arrives / goes; the first enters the LRU heap, the last leaves it.
  void MEnterV();
  void MLeaveV();

  std::int32_t caching_users() const { return caching_users_; }
  // The pool of the entries with that many keys (1 to 4).
  Pool& PoolFor(int keys) { return pools_[keys - 1]; }

 private:
  std::int32_t caching_users_ = 0;
  Pool pools_[kMaxKeys];
};

// A look-up in a memo table: holds the entry for the key (one reference).
class MemoHandle {
 public:
  MemoHandle(const MemoTable& table, Ref<HashItem> key1);
  MemoHandle(const MemoTable& table, Ref<HashItem> key1, Ref<HashItem> key2);
  MemoHandle(const MemoTable& table, Ref<HashItem> key1, Ref<HashItem> key2, Ref<HashItem> key3);
  MemoHandle(const MemoTable& table, Ref<HashItem> key1, Ref<HashItem> key2, Ref<HashItem> key3,
             Ref<HashItem> key4);
  MemoHandle(const MemoHandle&) = delete;
  MemoHandle& operator=(const MemoHandle&) = delete;

  // Whether a look-up that finds a value makes its entry the most recently used.
  enum class Touch { kTouch, kNoTouch };
  // The value, or null; a value found touches the entry unless told kNoTouch.
  Ref<HashItem> MGetUHashItem(Touch touch = Touch::kTouch);
  // Touches the entry, then the value.
  Ref<HashItem> MGetAndTouchUHashItem();
  // The value replaces the previous one; the entry is not touched.
  void MStoreV(Ref<HashItem> value);

  MemoEntry* entry() const { return entry_.get(); }

 private:
  void LookUpV(const MemoTable& table, Ref<HashItem>* keys, int count);

  Ref<MemoEntry> entry_;
};
