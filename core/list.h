#pragma once

#include <cstddef>
#include <cstdint>

#include "core/heap.h"
#include "core/item.h"
#include "core/package.h"
#include "core/ref.h"

class CachingTool;
class UnorderedTool;

// The program's sequence: an immutable, persistent, weight-balanced tree whose
// nodes carry their element counts. A change builds a new list sharing every
// untouched subtree. A node whose element and children are interned is interned
// itself, so equal lists of interned items are one object. Nodes are pooled.
//
// The making operations return new references and take their arguments over.
class List : public HashItem {
 public:
  static NonnullRef<List> EmptyU();
  // The empty list, borrowed.
  static List* EmptyP();
  // node(empty, item, empty).
  static NonnullRef<List> OneU(Ref<HashItem> item);
  // The item itself when it is a list, else its one-element list.
  static NonnullRef<List> AsListU(Ref<HashItem> item);
  // A non-list argument counts as a one-element list.
  static NonnullRef<List> ConcatenateU(Ref<HashItem> a, Ref<HashItem> b);
  static NonnullRef<List> ConcatenateU(Ref<HashItem> a, Ref<HashItem> b, Ref<HashItem> c);
  // The item becomes element number index (0 first, count last).
  static NonnullRef<List> InsertAtU(Ref<HashItem> item, Ref<List> list, std::int32_t index);
  static NonnullRef<List> PrependU(Ref<HashItem> item, Ref<List> list);
  static NonnullRef<List> AppendU(Ref<List> list, Ref<HashItem> item);
  static NonnullRef<List> DeleteAtU(Ref<List> list, std::int32_t index);
  // 1 when the list holds that very object; the item is dropped.
  static int ContainsI(Ref<HashItem> item, const List* list);
  // A node of the three parts, interned when they all are; no balancing.
  static NonnullRef<List> MakeU(Ref<List> left, Ref<HashItem> element, Ref<List> right);

  // The item as a list, or null.
  static List* CastP(HashItem* item);

  ~List() override;

  // Element number index, borrowed; null outside 0 to count - 1.
  HashItem* ElementAtP(std::int32_t index) const;
  std::int32_t count() const { return count_; }
  bool empty() const { return count_ == 0; }
  // The children's counts, known without touching the children.
  std::int32_t left_count() const { return left_count_; }
  std::int32_t right_count() const { return count_ - left_count_ - (count_ > 0 ? 1 : 0); }
  List* left() const { return left_; }
  List* right() const { return right_; }
  HashItem* element() const { return element_; }
  // Nodes on the longest path from this node down.
  int HeightI() const;

  // A deep copy of the elements, same shape, not interned.
  NonnullRef<HashItem> MCopyUHashItem() override;
  UnequalFn MGetUnequalPFI() override;
  OrderFn MGetOrderPFI() override;
  // A list tool over the element tool; with none, over the plain element tool,
  // or the shared caching tool for an interned list.
  NonnullRef<Tool> MMakeToolUTool(Ref<Tool> tool) override;
  // This list stays as it is.
  NonnullRef<HashItem> ReplaceUHashItem(std::int32_t index, Ref<HashItem> item,
                                        int delete_flag) override;
  // A cursor's replace(old, new, 1) through the tool (default the unordered
  // tool); returns the new list. This list stays as it is.
  NonnullRef<HashItem> MReplaceByToolUHashItem(HashItem* old_item, Ref<HashItem> new_item,
                                               Ref<Tool> tool) override;
  // "(" element ", " element ... ")"
  void MOutToV(std::ostream* out) override;

  static void* operator new(std::size_t size);
  static void operator delete(void* storage);

  static int UnequalI(Item* a, Item* b);
  static int OrderI(Item* a, Item* b);

 protected:
  // The sentinel: every part refers to itself, uncounted.
  List();

 private:
  friend class ListShaper;
  // The raw node makers the reshaping steps build with; every part is taken over.
  static List* NodeU(List* left, HashItem* element, List* right);
  // The children's counts are given, so that building on a child need not read it.
  List(List* left, std::int32_t left_count, HashItem* element, List* right,
       std::int32_t right_count);
  static List* MakeCountedU(List* left, std::int32_t left_count, HashItem* element, List* right,
                            std::int32_t right_count);

  // What a walk down the tree reads comes first, so that it shares the node's
  // first cache line with the count; the left count fills what would be padding,
  // so the walk decides its way from the node it stands on.
  std::int32_t count_;
  std::int32_t left_count_;
  List* left_;
  List* right_;
  HashItem* element_;
};

// Walks a list's elements in order, without a cursor.
class ListWalk {
 public:
  explicit ListWalk(const List* list);
  ~ListWalk();
  ListWalk(const ListWalk&) = delete;
  ListWalk& operator=(const ListWalk&) = delete;
  // The next element (borrowed), or null after the last.
  HashItem* NextP();

 private:
  void PushLeftV(const List* node);

  const List* inline_stack_[64];
  const List** stack_ = inline_stack_;
  int capacity_ = 64;
  int depth_ = 0;
};

// The list package: the node pool, the empty list and the lists' default tools.
// Its tear-down empties the LRU heap first, so every cached object is released.
class ListPackage : public Package {
 public:
  ListPackage();
  ~ListPackage();
  static ListPackage& Program();

  Pool& node_pool() { return node_pool_; }
  List* empty_list() const { return empty_; }
  // The default element tool of lists that are not interned (ordered).
  Tool* plain_element_tool() const { return plain_element_tool_; }
  UnorderedTool* unordered_tool() const { return unordered_tool_; }
  CachingTool* shared_caching_tool() const { return shared_caching_tool_; }

 private:
  Pool node_pool_;
  List* empty_;
  Tool* plain_element_tool_;
  UnorderedTool* unordered_tool_;
  CachingTool* shared_caching_tool_;
};
