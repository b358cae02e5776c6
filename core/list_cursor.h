#pragma once

#include <cstddef>
#include <cstdint>

#include "core/item.h"
#include "core/ref.h"
#include "core/tool.h"

// A position inside one collection (the whole), reached through one tool: an index
// from -1 to the element count and, when the element tool asks for them, a place
// key. The current element is fetched only when asked for. Not an item: its owner
// embeds it or allocates it from the block allocator.
class ListCursor {
 public:
  // The cursor walks the whole with the whole's MMakeToolUTool(tool), from the
  // first place for the direction.
  ListCursor(Ref<HashItem> whole, Ref<Tool> tool, int direction);
  // Copies every field, with new references.
  ListCursor(const ListCursor& other);
  ListCursor& operator=(const ListCursor&) = delete;
  ~ListCursor();

  static void* operator new(std::size_t size);
  static void operator delete(void* storage);

  void MRestartV(int direction);
  // Moves by n places; the places actually moved (signed).
  std::int32_t MStepI(std::int32_t n);
  std::int32_t MStepBackI(std::int32_t n) { return MStepI(-n); }
  // Moves by n places; how many, as a magnitude.
  std::int32_t MStepByI(std::int32_t n);
  HashItem* MStepAndGetPHashItem(std::int32_t n);
  // The element at the place (borrowed), or null on a place without one.
  HashItem* MCurrentPHashItem();
  // The place key; without one, the interned Number of the index.
  NonnullRef<HashItem> MPlaceKeyUHashItem();
  // Moves to a place key (not taken over) of this whole.
  void MSetPlaceV(HashItem* key);
  // The element tool at the place, borrowed.
  Tool* MElementToolPTool();
  void MSetElementToolV(Ref<Tool> element_tool);

  // Searches an ordered collection; the cursor stands at the match or next to
  // the key's place. The element found (borrowed) or null. Keys are not taken over.
  HashItem* MFindItemPHashItem(HashItem* item, int direction);
  HashItem* MFindKeyPHashItem(HashItem* key, int direction);
  HashItem* MFindPHashItem(HashItem* key, OrderFn order, int direction);

  // Replaces old (looked at, may be null) by new (may be null): in an ordered
  // collection in sorted order and refusing duplicates, in an unordered one at
  // the cursor. 1 on success; a refused new item is dropped.
  int MReplaceI(HashItem* old_item, Ref<HashItem> new_item, int direction);
  int MInsertI(Ref<HashItem> new_item, int direction) {
    return MReplaceI(nullptr, std::move(new_item), direction);
  }
  int MRemoveCurrentI(int direction);
  // Inserts every element of the list (looked at), in order, with direction 1.
  void MInsertAllV(HashItem* list);

  NonnullRef<HashItem> MWholeUHashItem() const;
  HashItem* whole() const { return whole_.get(); }
  Tool* tool() const { return tool_.get(); }
  std::int32_t index() const { return index_; }
  // The place key kept, borrowed (null when the element tool wants none).
  HashItem* place() const { return place_.get(); }
  int at_end() const { return at_end_; }

 private:
  void DropCurrentV();

  int at_end_ = 0;
  Ref<HashItem> current_;
  std::int32_t index_ = -1;
  Ref<HashItem> place_;
  Ref<HashItem> whole_;
  NonnullRef<Tool> tool_;
};

// Finds the key's element in the list with the tool, combines the two with the
// tool's MAccumulateUHashItem and puts the result in its place; the new list.
NonnullRef<HashItem> UpdateUHashItem(Tool* tool, Ref<HashItem> key, Ref<HashItem> list,
                                     int direction);
// Accumulates every element of the source into the target, as the update does;
// the new target.
NonnullRef<HashItem> MergeUHashItem(Tool* tool, Ref<HashItem> source, Ref<HashItem> target,
                                    int direction);
