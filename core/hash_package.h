#pragma once

#include <cstddef>
#include <cstdint>

#include "core/item.h"
#include "core/package.h"
#include "core/ref.h"

// 16-bit hashes of raw data. They mix their input rather than add its bytes: sums
// of similar keys (small numbers, file names, addresses in one arena) fall into a
// narrow range and would pile into a few buckets.
std::uint16_t HashBytes(const void* bytes, std::size_t length);
std::uint16_t HashText(const char* text);
std::uint16_t HashValue(std::uint64_t value);
inline std::uint16_t HashAddress(const void* address) {
  return HashValue(reinterpret_cast<std::uintptr_t>(address));
}
// The code of an item inside a composite key: its hash code when interned, else
// the hash of its address (stable for its lifetime).
std::uint16_t HashKeyItem(const HashItem* item);

// The shared item that stands for no value. It is "interned" (code 0) without
// sitting in any bucket.
class EmptyItem final : public HashItem {
 public:
  ~EmptyItem() override;
};

// The interning table: at most one live object per distinct value. Items chain
// through their bucket link; a bucket holds the items whose code has its low bits.
// The bucket table exists exactly while something is interned. It starts with 512
// buckets and doubles (up to one bucket per 15-bit code) whenever the interned
// items outnumber the buckets, so chains stay short with many items live.
class HashPackage : public Package {
 public:
  static constexpr std::uint32_t kMinBuckets = 512;
  static constexpr std::uint32_t kMaxBuckets = 32768;
  static constexpr std::uint32_t kCodeMask = 0x7FFF;

  // The program's package registers itself for the make operations; a local one
  // (tests) stands alone.
  explicit HashPackage(bool program_wide = true);
  ~HashPackage();
  static HashPackage& Program();

  // The interned item equal to the candidate. An equal item found destroys the
  // candidate whatever its count.
  NonnullRef<HashItem> MInternUHashItem(NonnullRef<HashItem> candidate, std::uint32_t hash);
  // Removes an interned item from its bucket; its code becomes -1.
  void MDeleteV(HashItem* item);
  NonnullRef<HashItem> MEmptyUHashItem();
  HashItem* empty_item() const { return empty_; }

  std::uint32_t users() const { return users_; }
  // 0 while no table exists.
  std::uint32_t bucket_count() const { return table_ != nullptr ? mask_ + 1 : 0; }
  std::uint32_t LongestChainI() const;

 private:
  void GrowV();

  HashItem* empty_;
  std::uint32_t users_ = 0;
  HashItem** table_ = nullptr;
  std::uint32_t mask_ = 0;
  bool program_wide_;
};

// The program package's operations.
NonnullRef<HashItem> InternUHashItem(NonnullRef<HashItem> candidate, std::uint32_t hash);
template <typename T>
NonnullRef<T> InternU(NonnullRef<T> candidate, std::uint32_t hash) {
  return StaticRefCast<T>(InternUHashItem(std::move(candidate), hash));
}
NonnullRef<HashItem> EmptyUHashItem();
HashItem* EmptyPHashItem();
inline bool IsEmptyItem(const HashItem* item) {
  return item == EmptyPHashItem();
}
// For destructors of interned classes: removes the item when it is interned.
void ForgetInternedV(HashItem* item);

// Unlinks an item from a chain through bucket links (registries chain their own
// objects this way): the cell that points to it is made to point past it.
void UnlinkFromChainV(HashItem** first_link, HashItem* item);
