/*
 * Lets cursors, printing and layout treat a List as a collection of positions. Indexes run from -1
 * (before the first element) to count (after the last), and each step, search and change is done
 * on the tree by index; a change returns a new list. Places are plain indexes unless the element
 * tool asks for place keys, in which case each position carries an IndexedItem of the index and
 * the element tool's own key inside that element. Searches descend one path of the tree using each
 * node's left count. Tools are interned by their fields, so equal list tools are one object.
 */
#include "core/list_tool.h"

#include <cstring>
#include <ostream>

#include "core/errors.h"
#include "core/hash_package.h"
#include "core/indexed_item.h"
#include "core/number.h"

namespace {

// Every whole handed to this tool is taken as a List without a check.
List* WholeList(HashItem* whole) {
  return static_cast<List*>(whole);
}

}  // namespace

ListTool::ListTool(Ref<Tool> element_tool, Ref<Tool> print_tool, const char* separator,
                   const char* opening, const char* closing, int nested)
    : ElementWrappingTool(std::move(element_tool)),
      print_tool_(std::move(print_tool)),
      separator_(separator),
      opening_(opening),
      closing_(closing),
      nested_(static_cast<std::int16_t>(nested)) {}

// Missing texts take the defaults, and without an element tool the elements print through the
// shared caching tool. The hash adds the text hashes, the element tool's key hash and nested, then
// cuts the sum to 16 bits; UnequalI tells apart tools that share a hash.
NonnullRef<ListTool> ListTool::MakeU(Ref<Tool> element_tool, const char* separator,
                                     const char* opening, const char* closing, int nested) {
  if (separator == nullptr) separator = kSeparator;
  if (opening == nullptr) opening = kOpening;
  if (closing == nullptr) closing = kClosing;
  Ref<Tool> print_tool =
      element_tool ? element_tool : ShareRef<Tool>(ListPackage::Program().shared_caching_tool());
  auto hash =
      static_cast<std::uint16_t>(HashText(separator) + HashText(opening) + HashText(closing) +
                                 (element_tool ? HashKeyItem(element_tool.get()) : 0) + nested);
  return InternU(AdoptNonnullRef(new ListTool(std::move(element_tool), std::move(print_tool),
                                              separator, opening, closing, nested)),
                 hash);
}

NonnullRef<ListTool> ListTool::MakePlainU(Ref<Tool> element_tool, const char* separator,
                                          int nested) {
  return MakeU(std::move(element_tool), separator != nullptr ? separator : " ", "", "", nested);
}

// An interned tool must leave the intern table before it goes.
ListTool::~ListTool() {
  ForgetInternedV(this);
}

UnequalFn ListTool::MGetUnequalPFI() {
  return UnequalI;
}

int ListTool::UnequalI(Item* a, Item* b) {
  auto* x = static_cast<ListTool*>(a);
  auto* y = static_cast<ListTool*>(b);
  // Texts are compared by content and tools by identity. A nonzero result means the tools differ.
  return x->print_tool_.get() != y->print_tool_.get() || x->element_tool() != y->element_tool() ||
         x->nested_ != y->nested_ || x->show_empty() != y->show_empty() ||
         x->back_ref() != y->back_ref() || std::strcmp(x->separator_, y->separator_) != 0 ||
         std::strcmp(x->opening_, y->opening_) != 0 || std::strcmp(x->closing_, y->closing_) != 0;
}

Tool* ListTool::CloneRawV() {
  auto* copy =
      new ListTool(ShareRef(element_tool()), print_tool_, separator_, opening_, closing_, nested_);
  copy->CopyToolFieldsV(*this);
  return copy;
}

void ListTool::SetPlaceKeyV(List* list, std::int32_t index, Ref<HashItem>& place) {
  Tool* elements = element_tool();
  // Without an element tool that wants place keys, the place stays null and the index alone
  // locates the cursor.
  if (elements == nullptr || elements->MWantsPlaceKeysI() == 0) {
    place = nullptr;
    return;
  }
  Ref<HashItem> inner;
  if (HashItem* element = list->ElementAtP(index)) {
    // The element tool's own key for the start of the element, or its index there.
    std::int32_t at = 0;
    // A tool with no key of its own leaves inner null, and the inner index at serves instead.
    elements->MFirstPlaceV(element, at, inner, 0);
    if (!inner) inner = Number::MakeU(at);
  } else {
    inner = EmptyUHashItem();  // an end place holds no element
  }
  place = IndexedItem::MakeU(index, std::move(inner));
}

void ListTool::MFirstPlaceV(HashItem* whole, std::int32_t& index, Ref<HashItem>& place,
                            int direction) {
  List* list = WholeList(whole);
  // Forwards the cursor starts before the first element and backwards after the last, so the first
  // step lands on an element. For a 3-element list that is index -1 or 3.
  index = direction >= 0 ? -1 : list->count();
  SetPlaceKeyV(list, index, place);
}

void ListTool::MSyncPlaceV(HashItem* place, std::int32_t& index) {
  // Only a Number place sets the index; any other place, an IndexedItem included, leaves it
  // unchanged.
  if (auto* number = dynamic_cast<Number*>(place)) index = number->value();
}

int ListTool::MStepPlaceI(HashItem* whole, std::int32_t& index, std::int32_t n,
                          Ref<HashItem>& place) {
  List* list = WholeList(whole);
  // Summing in 64 bits keeps a large n from overflowing before the clamp to -1..count. Example:
  // count 4, index 2 and n 10 give 4. The status is always 0, so a cursor learns of an end only
  // from a step that moves 0 places.
  std::int64_t target = static_cast<std::int64_t>(index) + n;
  if (target < -1) target = -1;
  if (target > list->count()) target = list->count();
  index = static_cast<std::int32_t>(target);
  SetPlaceKeyV(list, index, place);
  return 0;
}

// order(key, element) > 0 means the key is larger. On a tie the search keeps descending left, so
// match ends on the first equal element and boundary on the first element not smaller than the
// key, or on count when there is none. Example: elements 10, 20, 30 and key 25 give match -1 and
// boundary 2.
std::int32_t ListTool::SearchI(List* list, HashItem* key, OrderFn order, std::int32_t* boundary) {
  std::int32_t match = -1;
  std::int32_t first_not_smaller = list->count();
  std::int32_t base = 0;  // index of the subtree's first element
  for (List* node = list; !node->empty();) {
    std::int32_t at = base + node->left_count();
    int g = order(key, node->element());
    if (g == 0) match = at;
    if (g > 0) {
      base = at + 1;
      node = node->right();
    } else {
      first_not_smaller = at;
      node = node->left();
    }
  }
  *boundary = first_not_smaller;
  return match;
}

Ref<HashItem> ListTool::MFindUHashItem(HashItem* whole, HashItem* key, OrderFn order, int direction,
                                       std::int32_t& index, Ref<HashItem>& place) {
  List* list = WholeList(whole);
  std::int32_t boundary;
  std::int32_t match = SearchI(list, key, order, &boundary);
  // Continuing the example, forwards the index becomes 1, and the increment in MReplaceI inserts
  // 25 at 2, between 20 and 30. Backwards the index is 2, and the insertion is made there without
  // an increment.
  if (match >= 0) {
    index = match;
  } else {
    // Forwards the cursor stands just before the key's place, so that an insertion
    // with the same direction puts the key there.
    index = direction > 0 ? boundary - 1 : boundary;
  }
  SetPlaceKeyV(list, index, place);
  if (match < 0) return nullptr;
  return ShareRef(list->ElementAtP(match));
}

Ref<HashItem> ListTool::MSearchPlaceUHashItem(HashItem* whole, HashItem*, const char* text,
                                              int direction) {
  Tool* elements = element_tool();
  // Text searches need an ordered element tool; without one the program stops with a fatal error.
  if (elements == nullptr || elements->MIsOrderedI() == 0) {
    FatalError("ListTool::MSearchPlaceUHashItem(..), not ordered");
  }
  List* list = WholeList(whole);
  NonnullRef<HashItem> key = elements->MMakeSearchUHashItem(text);
  std::int32_t boundary;
  std::int32_t index = SearchI(list, key.get(), elements->MGetElementOrderPFI(), &boundary);
  // Without a match: the first element not smaller than the key, in either direction.
  if (index < 0) index = boundary;
  HashItem* element = list->ElementAtP(index);
  // A boundary equal to count holds no element, so a key past every element finds no place.
  if (element == nullptr) return nullptr;
  // The element tool finds the place inside the element, and the result pairs that place with the
  // list index.
  Ref<HashItem> inner = elements->MSearchPlaceUHashItem(element, nullptr, text, direction);
  if (!inner) return nullptr;
  return IndexedItem::MakeU(index, std::move(inner));
}

int ListTool::MReplaceI(Ref<HashItem>& whole, std::int32_t& index, Ref<HashItem> item,
                        int delete_flag, Ref<HashItem>& place, int direction) {
  Ref<List> list = StaticRefCast<List>(std::move(whole));
  // Exactly one of delete or insert must be asked for: a delete with an item, or an insert without
  // one, is fatal.
  if (delete_flag != 0) {
    if (item) FatalError("ListTool::MReplaceI() replace!!");
    list = List::DeleteAtU(std::move(list), index);
    // Forwards the index drops by one, so the next forward step, or an insertion that adds one,
    // lands where the removed element stood.
    if (direction > 0) --index;
  } else {
    if (!item) FatalError("ListTool::MReplaceI() no op!!");
    // Forwards the new element goes after the cursor's element. The clamp makes a cursor at -1 or
    // past the end insert at 0 or at count.
    if (direction > 0) ++index;
    // The new element stands at the index.
    if (index < 0) index = 0;
    if (index > list->count()) index = list->count();
    list = List::InsertAtU(std::move(item), std::move(list), index);
  }
  // The place is rebuilt on the new list and whole takes that list, while the old list stays
  // unchanged.
  SetPlaceKeyV(list.get(), index, place);
  whole = std::move(list);
  return 0;
}

// A fresh collection built with this tool starts as the shared empty list.
NonnullRef<HashItem> ListTool::MGetWholeUHashItem() {
  return List::EmptyU();
}

// Indexes -1 and count give a null element. The status is always 0.
int ListTool::MFetchI(HashItem* whole, Ref<HashItem>& item, std::int32_t index, HashItem*) {
  item = ShareRef(WholeList(whole)->ElementAtP(index));
  return 0;
}

void ListTool::MPrintV(HashItem* element, std::ostream* out) {
  List* list = List::CastP(element);
  if (list == nullptr) {
    PrintGuardedV(print_tool_.get(), element, out);
    return;
  }
  if (out != nullptr) *out << opening_;
  // With nested set, the elements print through this tool, so sublists get the same brackets and
  // separators at every depth; otherwise they print through the print tool.
  Tool* each = nested_ != 0 ? this : print_tool_.get();
  ListWalk walk(list);
  bool first = true;
  while (HashItem* e = walk.NextP()) {
    if (!first && out != nullptr) *out << separator_;
    first = false;
    PrintGuardedV(each, e, out);
  }
  if (out != nullptr) *out << closing_;
}

// Writes the printed form into the layout, then calls the layout's MCentreV.
void ListTool::MLayOutItemV(LayoutStream* layout, HashItem* element, HashItem*) {
  MPrintV(element, layout);
  if (layout != nullptr) layout->MCentreV();
}
