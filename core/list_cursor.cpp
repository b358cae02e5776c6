#include "core/list_cursor.h"

#include "core/heap.h"
#include "core/number.h"

ListCursor::ListCursor(HashItem* whole, Tool* tool, int direction)
    : whole_(whole), tool_(AdoptRef(whole->MMakeToolUTool(tool))) {
  tool_->MFirstPlaceV(whole_, index_, place_, direction);
}

ListCursor::ListCursor(const ListCursor& other)
    : at_end_(other.at_end_),
      current_(other.current_),
      index_(other.index_),
      place_(other.place_),
      whole_(other.whole_),
      tool_(other.tool_) {
  MAddRefNullV(current_);
  MAddRefNullV(place_);
  whole_->MAddRefV();
}

ListCursor::~ListCursor() {
  whole_->MDropV();
  MDropNullV(place_);
  MDropNullV(current_);
}

void* ListCursor::operator new(std::size_t size) {
  return HeapAllocExact(size);
}

void ListCursor::operator delete(void* storage) {
  HeapFree(storage);
}

void ListCursor::DropCurrentV() {
  MDropNullV(current_);
  current_ = nullptr;
}

void ListCursor::MRestartV(int direction) {
  at_end_ = 0;
  tool_->MFirstPlaceV(whole_, index_, place_, direction);
  DropCurrentV();
}

std::int32_t ListCursor::MStepI(std::int32_t n) {
  std::int32_t before = index_;
  if (tool_->MStepPlaceI(whole_, index_, n, place_) != 0) at_end_ = 1;
  DropCurrentV();
  return index_ - before;
}

std::int32_t ListCursor::MStepByI(std::int32_t n) {
  std::int32_t moved = MStepI(n);
  return n < 0 ? -moved : moved;
}

HashItem* ListCursor::MStepAndGetPHashItem(std::int32_t n) {
  MStepI(n);
  return MCurrentPHashItem();
}

HashItem* ListCursor::MCurrentPHashItem() {
  if (current_ == nullptr && at_end_ == 0) {
    if (tool_->MFetchI(whole_, current_, index_, place_) != 0) at_end_ = 1;
  }
  return current_;
}

HashItem* ListCursor::MPlaceKeyUHashItem() {
  if (place_ != nullptr) {
    place_->MAddRefV();
    return place_;
  }
  return Number::MakeU(index_).ReleaseNonnull();
}

void ListCursor::MSetPlaceV(HashItem* key) {
  if (place_ != nullptr) {
    key->MAddRefV();
    place_->MDropV();
    place_ = key;
    tool_->MSyncPlaceV(place_, index_);
  } else if (auto* number = dynamic_cast<Number*>(key)) {
    index_ = number->value();
  }
  DropCurrentV();
}

Tool* ListCursor::MElementToolPTool() {
  return tool_->MGetPartPTool(place_);
}

void ListCursor::MSetElementToolV(Tool* element_tool) {
  tool_.Reset(tool_->MSetPartToolUTool(element_tool, place_));
}

HashItem* ListCursor::MFindItemPHashItem(HashItem* item, int direction) {
  return MFindPHashItem(item, MElementToolPTool()->MGetElementOrderPFI(), direction);
}

HashItem* ListCursor::MFindKeyPHashItem(HashItem* key, int direction) {
  return MFindPHashItem(key, MElementToolPTool()->MGetKeyOrderPFI(), direction);
}

HashItem* ListCursor::MFindPHashItem(HashItem* key, OrderFn order, int direction) {
  DropCurrentV();
  current_ = tool_->MFindUHashItem(whole_, key, order, direction, index_, place_);
  return current_;
}

int ListCursor::MReplaceI(HashItem* old_item, HashItem* new_item, int direction) {
  Ref<HashItem> incoming = AdoptRef(new_item);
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
    tool_->MReplaceI(whole_, index_, nullptr, 1, place_, direction);
    DropCurrentV();
  }
  if (!incoming) return success;
  if (success == 0) {
    // Nothing replaced: an ordered collection takes the item at its sorted place
    // unless it is there already; an unordered one at the cursor.
    if (ordered &&
        MFindPHashItem(incoming.get(), elements->MGetElementOrderPFI(), direction) != nullptr) {
      return 0;
    }
    success = 1;
  }
  HashItem* inserted = incoming.get();
  tool_->MReplaceI(whole_, index_, incoming.Release(), 0, place_, direction);
  DropCurrentV();
  inserted->MAddRefV();
  current_ = inserted;
  return success;
}

int ListCursor::MRemoveCurrentI(int direction) {
  return MReplaceI(MCurrentPHashItem(), nullptr, direction);
}

void ListCursor::MInsertAllV(HashItem* list) {
  Tool* elements = MElementToolPTool();
  MAddRefNullV(elements);
  list->MAddRefV();
  ListCursor walk(list, elements, 1);
  while (walk.MStepI(1) != 0) {
    HashItem* element = walk.MCurrentPHashItem();
    if (element == nullptr) break;
    element->MAddRefV();
    MInsertI(element, 1);
  }
}

HashItem* ListCursor::MWholeUHashItem() const {
  whole_->MAddRefV();
  return whole_;
}

HashItem* UpdateUHashItem(Tool* tool, HashItem* key, HashItem* list, int direction) {
  tool->MAddRefV();
  ListCursor cursor(list, tool, 1);
  HashItem* found = cursor.MFindKeyPHashItem(key, 1);
  MAddRefNullV(found);
  HashItem* combined = tool->MAccumulateUHashItem(key, found, direction);
  cursor.MReplaceI(found, combined, 1);
  return cursor.MWholeUHashItem();
}

HashItem* MergeUHashItem(Tool* tool, HashItem* source, HashItem* target, int direction) {
  if (source == target) {
    source->MDropV();
    return target;
  }
  Ref<HashItem> from = AdoptRef(source);
  // The source walks with the tool's back reference when it names a tool.
  Tool* walker = dynamic_cast<Tool*>(tool->back_ref());
  if (walker == nullptr) walker = tool;
  walker->MAddRefV();
  ListCursor walk(from.NewRef(), walker, 1);
  HashItem* result = target;
  while (walk.MStepI(1) != 0) {
    HashItem* element = walk.MCurrentPHashItem();
    if (element == nullptr) break;
    tool->MAddRefV();
    ListCursor search(result, tool, 1);
    HashItem* found = search.MFindKeyPHashItem(element, 1);
    MAddRefNullV(found);
    element->MAddRefV();
    HashItem* combined = tool->MAccumulateUHashItem(element, found, direction);
    search.MReplaceI(found, combined, 1);
    result = search.MWholeUHashItem();
  }
  return result;
}
