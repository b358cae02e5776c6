#pragma once

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <new>

#include "core/package.h"

class HashItem;
class Item;
class Tool;
template <typename T>
class Ref;
template <typename T>
class NonnullRef;

// Unequal functions: 0 when two items of one class are equal in value.
using UnequalFn = int (*)(Item* a, Item* b);
// Ordering functions: negative, 0 or positive for two items of one class.
using OrderFn = int (*)(Item* a, Item* b);

// A file output stream that owns an output stream.
struct DFStream {
  std::ostream* out = nullptr;
};

// Root of every run-time object: a count of extra references (0 means exactly one
// holder) and a fixed order of virtual operations. Objects live in the block
// allocator: `new` takes an exact-size block, and an object built in given
// storage (placement new) is destroyed by calling its destructor directly.
class Item {
 public:
  Item() = default;
  Item(const Item&) = delete;
  Item& operator=(const Item&) = delete;

  // 0: the destructor.
  virtual ~Item();
  // 1: the object deletes itself; pooled classes recycle through their pool.
  virtual void MDestroyV();
  // 2: a deep copy, neither interned nor rebalanced; only lists have one.
  virtual NonnullRef<HashItem> MCopyUHashItem();
  // 3: the value comparison of an interned class; none at this level.
  virtual UnequalFn MGetUnequalPFI();
  // 4: the address ordering unless a class orders its values.
  virtual OrderFn MGetOrderPFI();
  // 5: the first place of a collection; collections use a tool instead.
  virtual void MStartPlaceV(std::int32_t& index, Ref<HashItem>& place, int direction);
  // 6: the interned Number 0.
  virtual Ref<HashItem> MGetValueUHashItem();
  // 7: the program-wide default tool, borrowed.
  virtual Tool* MGetPartPTool(HashItem* place);
  // 8: a new element-wrapping tool around the given one or the default.
  virtual NonnullRef<Tool> MMakeToolUTool(Ref<Tool> tool);
  // 9: the element at a place; collections use a tool instead.
  virtual int MFetchAtPlaceI(Ref<HashItem>& item, std::int32_t index, HashItem* place);
  // 10: a new whole with the item inserted at the index, or that element deleted.
  virtual NonnullRef<HashItem> ReplaceUHashItem(std::int32_t index, Ref<HashItem> item,
                                                int delete_flag);
  // 11: a new whole with old_item replaced by new_item, found through the tool.
  virtual NonnullRef<HashItem> MReplaceByToolUHashItem(HashItem* old_item, Ref<HashItem> new_item,
                                                       Ref<Tool> tool);
  // 12: the printable form; the default writes a marker text, not an error.
  virtual void MOutToV(std::ostream* out);
  // 13: the printable form on the data-file stream's output stream.
  virtual void MOutToV(DFStream* out);
  // 14: the printable form after a "DFStream*" tag.
  virtual void MOutTaggedToV(std::ostream* out);
  // 15: a copy with new references to what it holds, made by CloneRawV; tools and
  // jobs have one.
  NonnullRef<Item> MCloneUTool();

  void MAddRefV() { ++refs_; }
  void MDropV() {
    if (refs_ == 0) {
      MDestroyV();
    } else {
      --refs_;
    }
  }
  std::int32_t ExtraRefs() const { return refs_; }

  static void* operator new(std::size_t size);
  static void* operator new(std::size_t, void* storage) noexcept { return storage; }
  static void operator delete(void* block);
  static void operator delete(void*, void*) noexcept {}

 protected:
  // The copy behind MCloneUTool, a new object; overrides narrow its type.
  virtual Item* CloneRawV();

 private:
  std::int32_t refs_ = 0;
};

// Null-tolerant reference operations.
inline void MAddRefNullV(Item* item) {
  if (item != nullptr) item->MAddRefV();
}
inline void MDropNullV(Item* item) {
  if (item != nullptr) item->MDropV();
}

// An item that can be interned: its hash code is -2 until interned, 0 to 32767
// while interned, and -1 once removed.
class HashItem : public Item {
 public:
  static constexpr std::int16_t kNeverInterned = -2;
  static constexpr std::int16_t kRemoved = -1;

  HashItem() = default;

  UnequalFn MGetUnequalPFI() override;
  // 16: the item itself, unchanged.
  virtual Ref<HashItem> MIdentityUHashItem(Ref<HashItem> item);

  // The unequal function of a class that does not define one: fatal.
  static int MUnequalI(Item* a, Item* b);

  std::int16_t hash_code() const { return hash_code_; }
  void set_hash_code(std::int16_t code) { hash_code_ = code; }
  HashItem* bucket_link() const { return bucket_link_; }
  void set_bucket_link(HashItem* link) { bucket_link_ = link; }

 protected:
  Item* CloneRawV() override;

 private:
  std::int16_t hash_code_ = kNeverInterned;
  HashItem* bucket_link_ = nullptr;
};

// The total order of any two items: their class's ordering when both classes
// share one, else a fixed order between the ordering functions.
int MCompareI(Item* a, Item* b);

// The default ordering: by address.
int AddressOrderI(Item* a, Item* b);

// The item package: readiness only; the hash package checks it.
class ItemPackage : public Package {
 public:
  ItemPackage();
  ~ItemPackage();
  static ItemPackage* Instance();
};

// The reference holders the protocol takes and returns; they need the whole Item.
#include "core/ref.h"
