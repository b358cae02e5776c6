/*
 * Moves a position through one collection by asking its tool for every step, fetch, search and
 * change, and takes a new whole after each change, since the collections are persistent. The
 * cursor keeps an index and, when the element tool wants one, a place key; the tool updates both
 * in place. The current element is cached in current_ and cleared by every move, so a read after a
 * step fetches it afresh. The two free functions build on the cursor: find a key, combine it with
 * the tool's accumulate, replace, and return the new whole.
 */
#include "core/list_cursor.h"

#include "core/heap.h"
#include "core/number.h"

// The whole's MMakeToolUTool picks the tool. tool_ is initialised from whole_, so whole_ must stay
// declared before tool_.
ListCursor::ListCursor(Ref<HashItem> whole, Ref<Tool> tool, int direction)
    : whole_(std::move(whole)), tool_(whole_->MMakeToolUTool(std::move(tool))) {
  tool_->MFirstPlaceV(whole_.get(), index_, place_, direction);
}

ListCursor::ListCursor(const ListCursor& other)
    : at_end_(other.at_end_),
      current_(other.current_),
      index_(other.index_),
      place_(other.place_),
      whole_(other.whole_),
      tool_(other.tool_) {}

ListCursor::~ListCursor() = default;

void* ListCursor::operator new(std::size_t size) {
  return HeapAllocExact(size);
}

void ListCursor::operator delete(void* storage) {
  HeapFree(storage);
}

void ListCursor::DropCurrentV() {
  current_ = nullptr;
}

void ListCursor::MRestartV(int direction) {
  at_end_ = 0;
  tool_->MFirstPlaceV(whole_.get(), index_, place_, direction);
  DropCurrentV();
}

// Returns index_ minus its earlier value, so a step clamped at an end counts only the places
// covered. A nonzero status from the tool sets at_end_, which stops later fetches.
std::int32_t ListCursor::MStepI(std::int32_t n) {
  std::int32_t before = index_;
  if (tool_->MStepPlaceI(whole_.get(), index_, n, place_) != 0) at_end_ = 1;
  DropCurrentV();
  return index_ - before;
}

// Example: at index 2, n = -5 clamps to -1 with a list tool, so MStepI gives -3 and this returns
// 3.
std::int32_t ListCursor::MStepByI(std::int32_t n) {
  std::int32_t moved = MStepI(n);
  return n < 0 ? -moved : moved;
}

HashItem* ListCursor::MStepAndGetPHashItem(std::int32_t n) {
  MStepI(n);
  return MCurrentPHashItem();
}

// Fetches once per place: current_ stays until a move drops it, and nothing is fetched once
// at_end_ is set.
HashItem* ListCursor::MCurrentPHashItem() {
  if (!current_ && at_end_ == 0) {
    if (tool_->MFetchI(whole_.get(), current_, index_, place_.get()) != 0) at_end_ = 1;
  }
  return current_.get();
}

NonnullRef<HashItem> ListCursor::MPlaceKeyUHashItem() {
  if (place_) return AsNonnullRef(place_);
  return Number::MakeU(index_);
}

// When a place key is held, the key is taken and the tool derives the index from it. Without one,
// only a Number key moves the index, and any other key leaves it.
void ListCursor::MSetPlaceV(HashItem* key) {
  if (place_) {
    place_ = ShareRef(key);
    tool_->MSyncPlaceV(place_.get(), index_);
  } else if (auto* number = dynamic_cast<Number*>(key)) {
    index_ = number->value();
  }
  DropCurrentV();
}

Tool* ListCursor::MElementToolPTool() {
  return tool_->MGetPartPTool(place_.get());
}

void ListCursor::MSetElementToolV(Ref<Tool> element_tool) {
  tool_ = tool_->MSetPartToolUTool(std::move(element_tool), place_.get());
}

HashItem* ListCursor::MFindItemPHashItem(HashItem* item, int direction) {
  return MFindPHashItem(item, MElementToolPTool()->MGetElementOrderPFI(), direction);
}

HashItem* ListCursor::MFindKeyPHashItem(HashItem* key, int direction) {
  return MFindPHashItem(key, MElementToolPTool()->MGetKeyOrderPFI(), direction);
}

HashItem* ListCursor::MFindPHashItem(HashItem* key, OrderFn order, int direction) {
  DropCurrentV();
  current_ = tool_->MFindUHashItem(whole_.get(), key, order, direction, index_, place_);
  return current_.get();
}

// An old item counts as found when it is the current element or, in an ordered collection, when a
// search moves the cursor onto it. Otherwise nothing changes, and the incoming item is dropped
// with its reference.
int ListCursor::MReplaceI(HashItem* old_item, Ref<HashItem> incoming, int direction) {
  Tool* elements = MElementToolPTool();
  const bool ordered = elements->MIsOrderedI() != 0;
  int success = 0;
  if (old_item != nullptr) {
    if (old_item == MCurrentPHashItem()) {
      success = 1;
    } else if (ordered &&
               MFindPHashItem(old_item, elements->MGetElementOrderPFI(), direction) != nullptr) {
      success = 1;
    } else {
      return 0;
    }
    // Deleting with direction 1 leaves the list tool's index one short, so the insertion below,
    // which adds one, puts the new item where the old one stood: removing at 3 leaves 2, and
    // inserting brings it back to 3.
    tool_->MReplaceI(whole_, index_, nullptr, 1, place_, direction);
    DropCurrentV();
  }
  if (!incoming) return success;
  if (success == 0) {
    // Nothing replaced: an ordered collection takes the item at its sorted place
    // unless it is there already; an unordered one at the cursor.
    if (ordered &&
        MFindPHashItem(incoming.get(), elements->MGetElementOrderPFI(), direction) != nullptr) {
      // A match means an equal item is already present, so the incoming one is refused and
      // dropped.
      return 0;
    }
    success = 1;
  }
  // A failed search has left the cursor just before the sorted place, so the insertion lands
  // there. The second reference keeps the new item as the current one.
  Ref<HashItem> inserted = incoming;
  tool_->MReplaceI(whole_, index_, std::move(incoming), 0, place_, direction);
  current_ = std::move(inserted);
  return success;
}

int ListCursor::MRemoveCurrentI(int direction) {
  return MReplaceI(MCurrentPHashItem(), nullptr, direction);
}

void ListCursor::MInsertAllV(HashItem* list) {
  ListCursor walk(ShareRef(list), ShareRef(MElementToolPTool()), 1);
  // The walk starts before the first element, and its first step moves onto it. A step that cannot
  // move returns 0 with a list tool and ends the loop.
  while (walk.MStepI(1) != 0) {
    HashItem* element = walk.MCurrentPHashItem();
    if (element == nullptr) break;
    MInsertI(ShareRef(element), 1);
  }
}

NonnullRef<HashItem> ListCursor::MWholeUHashItem() const {
  return ShareNonnullRef(whole_.get());
}

NonnullRef<HashItem> UpdateUHashItem(Tool* tool, Ref<HashItem> key, Ref<HashItem> list,
                                     int direction) {
  ListCursor cursor(std::move(list), ShareRef(tool), 1);
  HashItem* found = cursor.MFindKeyPHashItem(key.get(), 1);
  // found is null when the key is absent. The accumulate then decides what is inserted, and a null
  // result with a found element removes that element.
  Ref<HashItem> combined = tool->MAccumulateUHashItem(std::move(key), ShareRef(found), direction);
  cursor.MReplaceI(found, std::move(combined), 1);
  return cursor.MWholeUHashItem();
}

NonnullRef<HashItem> MergeUHashItem(Tool* tool, Ref<HashItem> source, Ref<HashItem> target,
                                    int direction) {
  NonnullRef<HashItem> result = ShareNonnullRef(target.get());
  // A source that is the target object adds nothing and is returned as it is.
  if (source == target) return result;
  // The source walks with the tool's back reference when it names a tool.
  Tool* walker = dynamic_cast<Tool*>(tool->back_ref());
  if (walker == nullptr) walker = tool;
  ListCursor walk(std::move(source), ShareRef(walker), 1);
  while (walk.MStepI(1) != 0) {
    HashItem* element = walk.MCurrentPHashItem();
    if (element == nullptr) break;
    // Each element gets a fresh cursor over the latest result, since every replacement yields a
    // new whole.
    ListCursor search(result, ShareRef(tool), 1);
    HashItem* found = search.MFindKeyPHashItem(element, 1);
    Ref<HashItem> combined =
        tool->MAccumulateUHashItem(ShareRef(element), ShareRef(found), direction);
    search.MReplaceI(found, std::move(combined), 1);
    result = search.MWholeUHashItem();
  }
  return result;
}
