/*
 * Interns hash items so that one live object stands for each value. An intern takes a 15-bit code,
 * picks the bucket from its low bits, and either shares an equal item already chained there or
 * links the candidate in. The table appears on the first intern, doubles as items outgrow it, and
 * is freed when the last item leaves through MDeleteV. A shared empty item has code 0 but sits in
 * no bucket.
 */
#include "core/hash_package.h"

#include <cstring>

#include "core/errors.h"
#include "core/heap.h"

namespace {

// Set by the program-wide package while it lives; Program() is fatal while it is null.
HashPackage* program_hash_package = nullptr;

// An exactly sized bucket array with every head set to null.
HashItem** NewTable(std::uint32_t buckets) {
  auto** table = static_cast<HashItem**>(HeapAllocExact(buckets * sizeof(HashItem*)));
  for (std::uint32_t i = 0; i < buckets; ++i) table[i] = nullptr;
  return table;
}

}  // namespace

std::uint16_t HashBytes(const void* bytes, std::size_t length) {
  // FNV-1a, then a final mix so that the low bits depend on every byte.
  const auto* p = static_cast<const unsigned char*>(bytes);
  std::uint32_t h = 2166136261u;
  for (std::size_t i = 0; i < length; ++i) {
    h ^= p[i];
    h *= 16777619u;
  }
  h ^= h >> 16;
  h *= 0x7FEB352Du;
  h ^= h >> 15;
  return static_cast<std::uint16_t>(h);
}

std::uint16_t HashText(const char* text) {
  return HashBytes(text, text != nullptr ? std::strlen(text) : 0);
}

std::uint16_t HashValue(std::uint64_t value) {
  // Fibonacci hashing: the top bits of the product depend on all bits of the value.
  return static_cast<std::uint16_t>((value * 0x9E3779B97F4A7C15ull) >> 48);
}

std::uint16_t HashKeyItem(const HashItem* item) {
  // Codes from 0 up belong to interned items and the empty item; a negative code falls back to the
  // address.
  if (item->hash_code() >= 0) return static_cast<std::uint16_t>(item->hash_code());
  return HashAddress(item);
}

EmptyItem::~EmptyItem() {
  // Marks the dying empty item as removed, so ForgetInternedV, which acts only on codes from 0 up,
  // never looks for it in a bucket.
  set_hash_code(kRemoved);
}

HashPackage::HashPackage(bool program_wide) : program_wide_(program_wide) {
  if (program_wide_) {
    ItemPackage* items = ItemPackage::Instance();
    if (items == nullptr) FatalError("Package not ready!\n");
    items->MCheckReadyV();
  }
  empty_ = new EmptyItem;
  empty_->set_hash_code(0);
  if (program_wide_) program_hash_package = this;
}

HashPackage::~HashPackage() {
  empty_->MDropV();
  if (users_ != 0) FatalError("~HashPackage(), user count");
  if (program_wide_) program_hash_package = nullptr;
}

HashPackage& HashPackage::Program() {
  if (program_hash_package == nullptr) FatalError("Package not ready!\n");
  return *program_hash_package;
}

NonnullRef<HashItem> HashPackage::MInternUHashItem(NonnullRef<HashItem> fresh, std::uint32_t hash) {
  // From here the candidate is a raw link of the table, or destroyed.
  HashItem* candidate = std::move(fresh).ReleaseNonnull();
  // Counted first: a table allocation below may discard cache entries, and their
  // removals must not see the count fall to 0 and free the table under us.
  if (users_++ == 0) {
    table_ = NewTable(kMinBuckets);
    mask_ = kMinBuckets - 1;
  } else if (users_ > mask_ + 1 && mask_ + 1 < kMaxBuckets) {
    GrowV();
  }
  // Keeping 15 bits makes the code non-negative; with 512 buckets the bucket is code bits 0 to 8.
  const auto code = static_cast<std::int16_t>(hash & kCodeMask);
  HashItem** head = &table_[static_cast<std::uint32_t>(code) & mask_];
  UnequalFn unequal = nullptr;
  HashItem* previous = nullptr;
  for (HashItem* item = *head; item != nullptr; item = item->bucket_link()) {
    if (item->hash_code() == code) {
      // The candidate's inequality function is fetched once, on the first code match, and an item
      // with another function never matches.
      if (unequal == nullptr) unequal = candidate->MGetUnequalPFI();
      if (item->MGetUnequalPFI() == unequal && unequal(candidate, item) == 0) {
        item->MAddRefV();
        // Move the match to the front of its bucket.
        if (previous != nullptr) {
          previous->set_bucket_link(item->bucket_link());
          item->set_bucket_link(*head);
          *head = item;
        }
        // The candidate was never linked, so the count taken for it is given back.
        --users_;
        candidate->MDestroyV();
        return AdoptNonnullRef(item);
      }
    }
    previous = item;
  }
  // With no equal item, the candidate goes to the front of its bucket and its reference passes to
  // the caller.
  candidate->set_hash_code(code);
  candidate->set_bucket_link(*head);
  *head = candidate;
  return AdoptNonnullRef(candidate);
}

void HashPackage::GrowV() {
  std::uint32_t buckets = (mask_ + 1) * 2;
  HashItem** wider = NewTable(buckets);
  // The allocation may have discarded entries from the old table; move what is left.
  std::uint32_t old_buckets = mask_ + 1;
  std::uint32_t new_mask = buckets - 1;
  // Items move by their stored code, so each old chain splits between bucket b and bucket b plus
  // the old count, in reversed order.
  for (std::uint32_t b = 0; b < old_buckets; ++b) {
    HashItem* item = table_[b];
    while (item != nullptr) {
      HashItem* next = item->bucket_link();
      HashItem** head = &wider[static_cast<std::uint32_t>(item->hash_code()) & new_mask];
      item->set_bucket_link(*head);
      *head = item;
      item = next;
    }
  }
  HeapFree(table_);
  table_ = wider;
  mask_ = new_mask;
}

void HashPackage::MDeleteV(HashItem* item) {
  if (users_ == 0) FatalError("HashPackage::MDeleteV(), user miscount");
  UnlinkFromChainV(&table_[static_cast<std::uint32_t>(item->hash_code()) & mask_], item);
  item->set_hash_code(HashItem::kRemoved);
  // The last removal frees the table, so the next intern starts again at 512 buckets.
  if (--users_ == 0) {
    HeapFreeClear(table_);
    mask_ = 0;
  }
}

NonnullRef<HashItem> HashPackage::MEmptyUHashItem() {
  return ShareNonnullRef(empty_);
}

std::uint32_t HashPackage::LongestChainI() const {
  std::uint32_t longest = 0;
  for (std::uint32_t b = 0; b < bucket_count(); ++b) {
    std::uint32_t length = 0;
    for (HashItem* item = table_[b]; item != nullptr; item = item->bucket_link()) ++length;
    if (length > longest) longest = length;
  }
  return longest;
}

NonnullRef<HashItem> InternUHashItem(NonnullRef<HashItem> candidate, std::uint32_t hash) {
  return HashPackage::Program().MInternUHashItem(std::move(candidate), hash);
}

NonnullRef<HashItem> EmptyUHashItem() {
  return HashPackage::Program().MEmptyUHashItem();
}

HashItem* EmptyPHashItem() {
  return HashPackage::Program().empty_item();
}

void ForgetInternedV(HashItem* item) {
  // Items with a negative code are skipped.
  if (item->hash_code() >= 0) HashPackage::Program().MDeleteV(item);
}

// The item must be on the chain: past the head, the walk ends only when it finds the item.
void UnlinkFromChainV(HashItem** first_link, HashItem* item) {
  if (*first_link == item) {
    *first_link = item->bucket_link();
    return;
  }
  HashItem* previous = *first_link;
  while (previous->bucket_link() != item) previous = previous->bucket_link();
  previous->set_bucket_link(item->bucket_link());
}
