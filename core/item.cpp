/*
 * Gives Item and HashItem their default virtual behaviour: operations a class must supply end the
 * program through FatalError or UndefinedVirtual, while ordering defaults to addresses and
 * printing to a marker text. Every Item made by new takes an exact-size block from the program
 * allocator. MCompareI orders any two items, and ItemPackage publishes the live package through
 * Instance.
 */
#include "core/item.h"

#include <cstdint>
#include <ostream>

#include "core/errors.h"
#include "core/heap.h"

namespace {
// Set by the package's constructor and cleared by its destructor; Instance returns null outside
// that span.
ItemPackage* item_package = nullptr;
}

Item::~Item() = default;

// Reached from MDropV when no extra reference remains; the delete goes through Item::operator
// delete to HeapFree.
void Item::MDestroyV() {
  delete this;
}

NonnullRef<HashItem> Item::MCopyUHashItem() {
  FatalError("Item::MCopyUHashItem()!");
}

UnequalFn Item::MGetUnequalPFI() {
  FatalError("Item::MGetUnequalPFI()");
}

OrderFn Item::MGetOrderPFI() {
  return AddressOrderI;
}

void Item::MStartPlaceV(std::int32_t&, Ref<HashItem>&, int) {
  UndefinedVirtual();
}

int Item::MFetchAtPlaceI(Ref<HashItem>&, std::int32_t, HashItem*) {
  UndefinedVirtual();
}

NonnullRef<HashItem> Item::ReplaceUHashItem(std::int32_t, Ref<HashItem>, int) {
  UndefinedVirtual();
}

NonnullRef<HashItem> Item::MReplaceByToolUHashItem(HashItem*, Ref<HashItem>, Ref<Tool>) {
  UndefinedVirtual();
}

void Item::MOutToV(std::ostream* out) {
  if (out != nullptr) *out << "Item::MOutToV(&ostream) called!";
}

void Item::MOutToV(DFStream* out) {
  MOutToV(out != nullptr ? out->out : nullptr);
}

void Item::MOutTaggedToV(std::ostream* out) {
  if (out != nullptr) *out << "DFStream*";
  MOutToV(out);
}

NonnullRef<Item> Item::MCloneUTool() {
  return AdoptNonnullRef(CloneRawV());
}

Item* Item::CloneRawV() {
  UndefinedVirtual();
}

void* Item::operator new(std::size_t size) {
  return HeapAllocExact(size);
}

void Item::operator delete(void* block) {
  HeapFree(block);
}

UnequalFn HashItem::MGetUnequalPFI() {
  return MUnequalI;
}

int HashItem::MUnequalI(Item*, Item*) {
  FatalError("HashItem::MUnequalI()");
}

Item* HashItem::CloneRawV() {
  UndefinedVirtual();
}

Ref<HashItem> HashItem::MIdentityUHashItem(Ref<HashItem> item) {
  return item;
}

int AddressOrderI(Item* a, Item* b) {
  auto x = reinterpret_cast<std::uintptr_t>(a);
  auto y = reinterpret_cast<std::uintptr_t>(b);
  return x == y ? 0 : (x < y ? -1 : 1);
}

int MCompareI(Item* a, Item* b) {
  if (a == b) return 0;
  OrderFn fa = a->MGetOrderPFI();
  OrderFn fb = b->MGetOrderPFI();
  if (fa == fb) return fa(a, b);
  // Different classes: a fixed order between the ordering functions' addresses.
  return reinterpret_cast<std::uintptr_t>(fa) > reinterpret_cast<std::uintptr_t>(fb) ? 1 : -1;
}

ItemPackage::ItemPackage() {
  item_package = this;
}
ItemPackage::~ItemPackage() {
  item_package = nullptr;
}
ItemPackage* ItemPackage::Instance() {
  return item_package;
}
