#include "core/list.h"

#include <ostream>

#include "core/errors.h"
#include "core/hash_package.h"
#include "core/list_cursor.h"
#include "core/list_tool.h"
#include "core/lru_heap.h"
#include "core/ref.h"
#include "core/tool.h"

namespace {

ListPackage* program_lists = nullptr;

// The sentinel is allocated like any object, not from the node pool, and stays
// out of the interning table although its code is 0.
class EmptyList final : public List {
 public:
  EmptyList() = default;
  ~EmptyList() override { set_hash_code(kRemoved); }
  static void* operator new(std::size_t size) { return Item::operator new(size); }
  static void operator delete(void* storage) { Item::operator delete(storage); }
};

// A new reference to a borrowed object, for an operation that takes it over.
template <typename T>
T* Shared(T* object) {
  object->MAddRefV();
  return object;
}

}  // namespace

// The reshaping steps of insertion, deletion and balancing.
class ListShaper {
 public:
  // Weight balance with ratio 2: a side more than twice as heavy as the other (and
  // heavier) turns over by a single or a double rotation. All parts taken over.
  static List* BalanceU(List* left, HashItem* element, List* right) {
    return BalanceCountedU(left, left->count(), element, right, right->count());
  }

  // The same with the children's counts known, so that an untouched side need
  // not be read to decide.
  static List* BalanceCountedU(List* left, std::int32_t l, HashItem* element, List* right,
                               std::int32_t r) {
    if (r - l > 0 && r > 2 * l) {
      Ref<List> heavy = AdoptRef(right);
      List* rl = heavy->left();
      if (heavy->right_count() - heavy->left_count() >= 0) {
        const std::int32_t inner = l + heavy->left_count() + 1;
        return List::MakeCountedU(
            List::MakeCountedU(left, l, element, Shared(rl), heavy->left_count()), inner,
            Shared(heavy->element()), Shared(heavy->right()), heavy->right_count());
      }
      return List::NodeU(
          List::NodeU(left, element, Shared(rl->left())), Shared(rl->element()),
          List::NodeU(Shared(rl->right()), Shared(heavy->element()), Shared(heavy->right())));
    }
    if (l - r > 0 && l > 2 * r) {
      Ref<List> heavy = AdoptRef(left);
      List* lr = heavy->right();
      if (heavy->left_count() - heavy->right_count() >= 0) {
        const std::int32_t inner = heavy->right_count() + r + 1;
        return List::MakeCountedU(
            Shared(heavy->left()), heavy->left_count(), Shared(heavy->element()),
            List::MakeCountedU(Shared(lr), heavy->right_count(), element, right, r), inner);
      }
      return List::NodeU(
          List::NodeU(Shared(heavy->left()), Shared(heavy->element()), Shared(lr->left())),
          Shared(lr->element()), List::NodeU(Shared(lr->right()), element, right));
    }
    return List::MakeCountedU(left, l, element, right, r);
  }

  // The list (borrowed, of the given count) with the item (taken over) inserted at
  // the index.
  static List* InsertIntoU(List* node, std::int32_t count, HashItem* item, std::int32_t index) {
    if (count == 0) return List::NodeU(Shared(List::EmptyP()), item, Shared(List::EmptyP()));
    if (count == 1) {
      // A leaf, known as one from above: built on without reading it, which in a
      // large list saves the last cache miss of the way down.
      if (index > 0) return List::MakeCountedU(Shared(node), 1, item, Shared(List::EmptyP()), 0);
      return List::MakeCountedU(Shared(List::EmptyP()), 0, item, Shared(node), 1);
    }
    // Both children are wanted: one is the way down, the other gets a reference on
    // the way back up, as does the element. Fetching them all before the branch is
    // decided lets their cache misses overlap in a large list.
    __builtin_prefetch(node->left(), 1);
    __builtin_prefetch(node->right(), 1);
    __builtin_prefetch(node->element(), 1);
    const std::int32_t l = node->left_count();
    const std::int32_t r = count - l - 1;
    if (l < index) {
      List* right = InsertIntoU(node->right(), r, item, index - l - 1);
      return BalanceCountedU(Shared(node->left()), l, Shared(node->element()), right, r + 1);
    }
    List* left = InsertIntoU(node->left(), l, item, index);
    return BalanceCountedU(left, l + 1, Shared(node->element()), Shared(node->right()), r);
  }

  // The list (borrowed, 0 <= index < count) without element number index.
  static List* DeleteFromU(List* node, std::int32_t index) {
    if (node->count() == 1) return Shared(List::EmptyP());
    if (node->count() == 2) {
      // The remaining element's one-element list; reuse the child leaf when it is one.
      List* child = node->left()->empty() ? node->right() : node->left();
      bool own_deleted = (index == node->left_count());
      if (own_deleted) return Shared(child);
      return List::NodeU(Shared(List::EmptyP()), Shared(node->element()), Shared(List::EmptyP()));
    }
    const std::int32_t l = node->left_count();
    if (index < l) {
      return BalanceU(DeleteFromU(node->left(), index), Shared(node->element()),
                      Shared(node->right()));
    }
    if (index > l) {
      return BalanceU(Shared(node->left()), Shared(node->element()),
                      DeleteFromU(node->right(), index - l - 1));
    }
    if (node->right()->empty()) return Shared(node->left());
    if (node->left()->empty()) return Shared(node->right());
    // The first element of the right side takes the deleted one's place.
    HashItem* successor = Shared(node->right()->ElementAtP(0));
    return BalanceU(Shared(node->left()), successor, DeleteFromU(node->right(), 0));
  }
};

List::List() : count_(0), left_count_(0), left_(this), right_(this), element_(this) {
  set_hash_code(0);
}

List::List(List* left, std::int32_t left_count, HashItem* element, List* right,
           std::int32_t right_count)
    : count_(left_count + right_count + 1),
      left_count_(left_count),
      left_(left),
      right_(right),
      element_(element) {}

List::~List() {
  ForgetInternedV(this);
  if (count_ > 0) {
    element_->MDropV();
    left_->MDropV();
    right_->MDropV();
  }
}

void* List::operator new(std::size_t) {
  return ListPackage::Program().node_pool().Take();
}

void List::operator delete(void* storage) {
  ListPackage::Program().node_pool().Give(storage);
}

NonnullRef<List> List::EmptyU() {
  return ShareNonnullRef(EmptyP());
}

List* List::EmptyP() {
  return ListPackage::Program().empty_list();
}

NonnullRef<List> List::OneU(Ref<HashItem> item) {
  return MakeU(EmptyU(), std::move(item), EmptyU());
}

NonnullRef<List> List::AsListU(Ref<HashItem> item) {
  if (List* list = CastP(item.get())) return ShareNonnullRef(list);
  return OneU(std::move(item));
}

List* List::CastP(HashItem* item) {
  return dynamic_cast<List*>(item);
}

NonnullRef<List> List::MakeU(Ref<List> left, Ref<HashItem> element, Ref<List> right) {
  return AdoptNonnullRef(NodeU(left.Release(), element.Release(), right.Release()));
}

List* List::NodeU(List* left, HashItem* element, List* right) {
  return MakeCountedU(left, left->count_, element, right, right->count_);
}

List* List::MakeCountedU(List* left, std::int32_t left_count, HashItem* element, List* right,
                         std::int32_t right_count) {
  auto* node = new List(left, left_count, element, right, right_count);
  if (element->hash_code() >= 0 && left->hash_code() >= 0 && right->hash_code() >= 0) {
    // The sum of the element codes, whatever the tree's shape.
    auto hash =
        static_cast<std::uint16_t>(element->hash_code() + left->hash_code() + right->hash_code());
    return InternU(AdoptNonnullRef(node), hash).ReleaseNonnull();
  }
  return node;
}

NonnullRef<List> List::InsertAtU(Ref<HashItem> item, Ref<List> list, std::int32_t index) {
  return AdoptNonnullRef(ListShaper::InsertIntoU(list.get(), list->count(), item.Release(), index));
}

NonnullRef<List> List::PrependU(Ref<HashItem> item, Ref<List> list) {
  return InsertAtU(std::move(item), std::move(list), 0);
}

NonnullRef<List> List::AppendU(Ref<List> list, Ref<HashItem> item) {
  const std::int32_t count = list->count();
  return InsertAtU(std::move(item), std::move(list), count);
}

NonnullRef<List> List::DeleteAtU(Ref<List> list, std::int32_t index) {
  if (index < 0 || index >= list->count()) return AsNonnullRef(std::move(list));
  return AdoptNonnullRef(ListShaper::DeleteFromU(list.get(), index));
}

NonnullRef<List> List::ConcatenateU(Ref<HashItem> a, Ref<HashItem> b) {
  NonnullRef<List> front = AsListU(std::move(a));
  ListCursor cursor(AsListU(std::move(b)), ShareRef<Tool>(ListPackage::Program().unordered_tool()),
                    1);
  cursor.MInsertAllV(front.get());
  return StaticRefCast<List>(cursor.MWholeUHashItem());
}

NonnullRef<List> List::ConcatenateU(Ref<HashItem> a, Ref<HashItem> b, Ref<HashItem> c) {
  return ConcatenateU(std::move(a), ConcatenateU(std::move(b), std::move(c)));
}

int List::ContainsI(Ref<HashItem> item, const List* list) {
  ListWalk walk(list);
  while (HashItem* element = walk.NextP()) {
    if (element == item.get()) return 1;
  }
  return 0;
}

HashItem* List::ElementAtP(std::int32_t index) const {
  if (index < 0 || index >= count_) return nullptr;
  const List* node = this;
  for (;;) {
    const std::int32_t l = node->left_count_;
    if (index == l) return node->element_;
    if (index < l) {
      node = node->left_;
    } else {
      index -= l + 1;
      node = node->right_;
    }
  }
}

int List::HeightI() const {
  if (count_ == 0) return 0;
  int l = left_->HeightI();
  int r = right_->HeightI();
  return 1 + (l > r ? l : r);
}

NonnullRef<HashItem> List::MCopyUHashItem() {
  if (count_ == 0) return ShareNonnullRef<HashItem>(this);
  // The copy's node takes its parts over as raw links.
  List* right = StaticRefCast<List>(right_->MCopyUHashItem()).ReleaseNonnull();
  HashItem* element = element_->MCopyUHashItem().ReleaseNonnull();
  List* left = StaticRefCast<List>(left_->MCopyUHashItem()).ReleaseNonnull();
  return AdoptNonnullRef<HashItem>(new List(left, left->count_, element, right, right->count_));
}

UnequalFn List::MGetUnequalPFI() {
  return UnequalI;
}

OrderFn List::MGetOrderPFI() {
  return OrderI;
}

int List::UnequalI(Item* a, Item* b) {
  auto* x = static_cast<List*>(a);
  auto* y = static_cast<List*>(b);
  if (x->count_ != y->count_) return 1;
  if (x->element_ == y->element_ && x->left_ == y->left_ && x->right_ == y->right_) return 0;
  // The elements of interned lists are interned: equal values are the same object.
  // (Comparing by order would merge lists whose elements merely sort alike.)
  ListWalk wx(x);
  ListWalk wy(y);
  for (HashItem* e = wx.NextP(); e != nullptr; e = wx.NextP()) {
    if (e != wy.NextP()) return 1;
  }
  return 0;
}

int List::OrderI(Item* a, Item* b) {
  auto* x = static_cast<List*>(a);
  auto* y = static_cast<List*>(b);
  ListWalk wx(x);
  ListWalk wy(y);
  for (;;) {
    HashItem* ex = wx.NextP();
    HashItem* ey = wy.NextP();
    if (ex == nullptr || ey == nullptr) break;
    int c = MCompareI(ex, ey);
    if (c != 0) return c;
  }
  return x->count_ - y->count_;
}

NonnullRef<Tool> List::MMakeToolUTool(Ref<Tool> tool) {
  if (!tool) {
    ListPackage& lists = ListPackage::Program();
    tool = ShareRef(hash_code() >= 0 ? static_cast<Tool*>(lists.shared_caching_tool())
                                     : lists.plain_element_tool());
  }
  return ListTool::MakeU(std::move(tool));
}

NonnullRef<HashItem> List::ReplaceUHashItem(std::int32_t index, Ref<HashItem> item,
                                            int delete_flag) {
  if (delete_flag != 0) {
    if (item) FatalError("List::ReplaceUHashItem() replace!!");
    return DeleteAtU(ShareRef(this), index);
  }
  if (!item) FatalError("List::ReplaceUHashItem() no op!!");
  return InsertAtU(std::move(item), ShareRef(this), index);
}

NonnullRef<HashItem> List::MReplaceByToolUHashItem(HashItem* old_item, Ref<HashItem> new_item,
                                                   Ref<Tool> tool) {
  if (!tool) tool = ShareRef<Tool>(ListPackage::Program().unordered_tool());
  ListCursor cursor(ShareRef(this), std::move(tool), 1);
  cursor.MReplaceI(old_item, std::move(new_item), 1);
  return cursor.MWholeUHashItem();
}

void List::MOutToV(std::ostream* out) {
  ListTool::MakeU(nullptr)->MPrintV(this, out);
}

ListWalk::ListWalk(const List* list) {
  PushLeftV(list);
}

ListWalk::~ListWalk() {
  if (stack_ != inline_stack_) HeapFree(stack_);
}

void ListWalk::PushLeftV(const List* node) {
  while (!node->empty()) {
    if (depth_ == capacity_) {
      // Only trees built without balancing grow this deep.
      auto** wider = static_cast<const List**>(HeapAllocRounded(2 * capacity_ * sizeof(List*)));
      for (int i = 0; i < depth_; ++i) wider[i] = stack_[i];
      if (stack_ != inline_stack_) HeapFree(stack_);
      stack_ = wider;
      capacity_ *= 2;
    }
    stack_[depth_++] = node;
    node = node->left();
  }
}

HashItem* ListWalk::NextP() {
  if (depth_ == 0) return nullptr;
  const List* node = stack_[--depth_];
  PushLeftV(node->right());
  return node->element();
}

ListPackage::ListPackage() : node_pool_(sizeof(List)) {
  program_lists = this;
  empty_ = new EmptyList;
  plain_element_tool_ = new Tool;
  unordered_tool_ = UnorderedPTool();
  unordered_tool_->MAddRefV();
  shared_caching_tool_ = CachingTool::SharedU().ReleaseNonnull();
}

ListPackage::~ListPackage() {
  // Cached objects hold lists and tools: release them all first.
  LRUHeap::Program().MDiscardAllV();
  shared_caching_tool_->MDropV();
  unordered_tool_->MDropV();
  plain_element_tool_->MDropV();
  empty_->MDropV();
  program_lists = nullptr;
}

ListPackage& ListPackage::Program() {
  if (program_lists == nullptr) FatalError("Package not ready!\n");
  return *program_lists;
}
