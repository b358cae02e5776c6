/*
 * Unit tests cover List and ListTool. Lists are built by index inserts and deletes, by appends and
 * by concatenation. They must hold their shape, and equal lists of interned items must share a
 * single object. The tests also cover ordering, contains, replace, deep copy, the tools lists
 * make, printing, ListTool interning and fatal misuse. The ListTest fixture records live blocks in
 * SetUp, and TearDown empties the program's LRU heap before requiring the same count. Numbers and
 * Strings build lists by appending interned items, and Values reads them back by index.
 */
#include "core/list.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

#include "core/hash_package.h"
#include "core/heap.h"
#include "core/indexed_item.h"
#include "core/list_tool.h"
#include "core/lru_heap.h"
#include "core/number.h"
#include "core/ref.h"
#include "core/string_item.h"
#include "recording_layout.h"

namespace list_test {

Ref<HashItem> N(int v) {
  return Number::MakeU(v);
}

// A list of interned numbers, built by appending.
Ref<List> Numbers(std::initializer_list<int> values) {
  Ref<List> list = List::EmptyU();
  for (int v : values) list = List::AppendU(std::move(list), N(v));
  return list;
}

Ref<List> Strings(std::initializer_list<const char*> texts) {
  Ref<List> list = List::EmptyU();
  for (const char* t : texts) list = List::AppendU(std::move(list), StringItem::MakeInternedU(t));
  return list;
}

// Every element is cast to Number without a check, so this is only for lists built from numbers.
std::vector<int> Values(List* list) {
  std::vector<int> out;
  for (std::int32_t i = 0; i < list->count(); ++i) {
    out.push_back(static_cast<Number*>(list->ElementAtP(i))->value());
  }
  return out;
}

std::string Printed(HashItem* item) {
  std::ostringstream out;
  item->MOutToV(&out);
  return out.str();
}

class ListTest : public testing::Test {
 protected:
  void SetUp() override { before_ = HeapPackage::Allocator().live_blocks(); }
  void TearDown() override {
    // Cached entries in the program's LRU heap still hold references, so they are discarded before
    // the blocks are counted.
    LRUHeap::Program().MDiscardAllV();
    EXPECT_EQ(HeapPackage::Allocator().live_blocks(), before_) << "every node released";
  }
  std::uint32_t before_ = 0;
};

TEST_F(ListTest, InsertingIntoShortLists) {
  // On the empty list, indices -1, 0, 1 and 5 all give the one-element list [9].
  for (int index : {-1, 0, 1, 5}) {
    Ref<List> one = List::InsertAtU(N(9), List::EmptyU(), index);
    EXPECT_EQ(Values(one.get()), std::vector<int>{9});
  }
  Ref<List> one = Numbers({1});
  // one is passed without std::move, so it stays {1} and the next line starts from the same list.
  EXPECT_EQ(Values(List::InsertAtU(N(2), one, 1).get()), (std::vector<int>{1, 2}));
  EXPECT_EQ(Values(List::InsertAtU(N(0), one, 0).get()), (std::vector<int>{0, 1}));
  Ref<List> gone = List::DeleteAtU(one, 0);
  // Deleting the only element yields the shared sentinel rather than a new empty node.
  EXPECT_EQ(gone.get(), List::EmptyP()) << "the very sentinel";
}

TEST_F(ListTest, EmptyListIsTheInternedSentinel) {
  List* empty = List::EmptyP();
  EXPECT_EQ(empty->count(), 0);
  EXPECT_EQ(empty->hash_code(), 0);
  EXPECT_EQ(empty->left(), empty);
  EXPECT_EQ(empty->right(), empty);
  // The sentinel's children and element all refer to itself, so walks and recursion end on it.
  EXPECT_EQ(empty->element(), empty);
  EXPECT_EQ(Printed(empty), "()");
  Ref<List> e = List::EmptyU();
  EXPECT_EQ(e.get(), empty);
}

TEST_F(ListTest, AppendsBuildABalancedTree) {
  Ref<List> three = Numbers({1, 2, 3});
  // Three appends leave the middle value at the root with one element on each side.
  EXPECT_EQ(static_cast<Number*>(three->element())->value(), 2);
  EXPECT_EQ(Values(three->left()), std::vector<int>{1});
  EXPECT_EQ(Values(three->right()), std::vector<int>{3});
  EXPECT_EQ(three->left()->count(), 1);

  Ref<List> list = List::EmptyU();
  for (int i = 0; i < 199; ++i) list = List::AppendU(std::move(list), N(i));
  Ref<List> long_list = std::move(list);
  EXPECT_EQ(long_list->count(), 199);
  // 199 elements need at least height 8: a full tree of height 7 holds only 127 nodes, and one of
  // height 8 holds 255.
  EXPECT_EQ(long_list->HeightI(), 8);
  for (int i = 0; i < 199; ++i) ASSERT_EQ(Values(long_list.get())[i], i);
}

TEST_F(ListTest, EqualListsOfInternedItemsAreOneObject) {
  Ref<List> appended = Numbers({1, 2, 3});
  // The elements are inserted in the order 3, 1, 2, at different indices from the appends, and
  // still reach the same object.
  Ref<List> other = List::InsertAtU(N(3), List::EmptyU(), 0);
  other = List::InsertAtU(N(1), std::move(other), 0);
  other = List::InsertAtU(N(2), std::move(other), 1);
  Ref<List> inserted = std::move(other);
  EXPECT_EQ(appended.get(), inserted.get());
  EXPECT_GE(appended->hash_code(), 0);
  // Deleting and inserting again comes back to the same object as well.
  Ref<List> back = List::InsertAtU(N(2), List::DeleteAtU(appended, 1), 1);
  EXPECT_EQ(back.get(), appended.get());
  // The same elements in another order form a different list.
  EXPECT_NE(Numbers({1, 3, 2}).get(), appended.get());
}

TEST_F(ListTest, ListsWithAnItemThatIsNotInternedAreNot) {
  Ref<HashItem> loose = AdoptRef(new HashItem);
  Ref<List> list = List::AppendU(Numbers({1, 2, 3}), loose);
  // A single element that is not interned marks the whole list as never interned. Two lists with
  // equal contents then stay separate objects, though MCompareI finds them equal.
  EXPECT_EQ(list->hash_code(), HashItem::kNeverInterned);
  Ref<List> again = List::AppendU(Numbers({1, 2, 3}), loose);
  EXPECT_NE(list.get(), again.get());
  EXPECT_EQ(MCompareI(list.get(), again.get()), 0);
}

TEST_F(ListTest, ElementsThatMerelySortAlikeKeepListsApart) {
  Ref<HashItem> x = StringItem::MakeInternedU("x");
  Ref<HashItem> y = StringItem::MakeInternedU("y");
  // Both elements carry index 3 but different values; the lists must remain apart, and the stored
  // value must still be y.
  Ref<List> with_x = List::OneU(IndexedItem::MakeU(3, x));
  Ref<List> with_y = List::OneU(IndexedItem::MakeU(3, y));
  EXPECT_NE(with_x.get(), with_y.get());
  Ref<HashItem> value = with_y->ElementAtP(0)->MGetValueUHashItem();
  EXPECT_EQ(value.get(), y.get());
}

TEST_F(ListTest, OrderIsElementWiseThenShorterFirst) {
  struct Case {
    std::initializer_list<int> a, b;
    int sign;
  } cases[] = {{{1, 2}, {1, 2, 0}, -1}, {{1, 3}, {1, 2, 9}, 1}, {{}, {0}, -1}, {{4, 5}, {4, 5}, 0}};
  for (const Case& c : cases) {
    Ref<List> a = Numbers(c.a);
    Ref<List> b = Numbers(c.b);
    int got = MCompareI(a.get(), b.get());
    // Only the sign of MCompareI is specified, so it is reduced to -1, 0 or 1.
    EXPECT_EQ((got > 0) - (got < 0), c.sign);
  }
}

TEST_F(ListTest, DeleteAtKeepsOrderEverywhere) {
  const int n = 40;
  // Every one of the 40 positions is deleted in turn from a freshly appended list.
  for (int gone = 0; gone < n; ++gone) {
    Ref<List> list = List::EmptyU();
    for (int i = 0; i < n; ++i) list = List::AppendU(std::move(list), N(i));
    Ref<List> shorter = List::DeleteAtU(std::move(list), gone);
    std::vector<int> expect;
    for (int i = 0; i < n; ++i) {
      if (i != gone) expect.push_back(i);
    }
    EXPECT_EQ(Values(shorter.get()), expect) << gone;
  }
}

TEST_F(ListTest, ConcatenateAndContains) {
  Ref<List> ab = List::ConcatenateU(Numbers({1, 2}), Numbers({3}));
  EXPECT_EQ(ab.get(), Numbers({1, 2, 3}).get());
  // List arguments are spliced in while other items become single elements, so this yields 0, 1,
  // 2.
  Ref<List> items = List::ConcatenateU(N(0), Numbers({1}), N(2));
  EXPECT_EQ(Values(items.get()), (std::vector<int>{0, 1, 2}));
  // AsListU wraps a non-list in a one-element list and returns a list argument as the same object.
  Ref<List> as = List::AsListU(N(5));
  EXPECT_EQ(Values(as.get()), std::vector<int>{5});
  Ref<List> same = List::AsListU(as);
  EXPECT_EQ(same.get(), as.get());
  EXPECT_EQ(List::ContainsI(N(2), items.get()), 1);
  EXPECT_EQ(List::ContainsI(N(7), items.get()), 0);
  Ref<HashItem> copy = StringItem::MakeCopyU("a");
  Ref<List> strings = Strings({"a"});
  // ContainsI compares by identity, so an equal but separate string is not found.
  EXPECT_EQ(List::ContainsI(copy, strings.get()), 0) << "that very object only";
}

TEST_F(ListTest, ReplaceInsertsOrDeletes) {
  Ref<List> list = Numbers({1, 2, 3});
  // The third argument must be 1 with a null item, which deletes, or 0 with an item, which
  // inserts; the death test shows both other pairings exit.
  Ref<HashItem> removed = list->ReplaceUHashItem(0, nullptr, 1);
  EXPECT_EQ(removed.get(), Numbers({2, 3}).get());
  Ref<HashItem> added = list->ReplaceUHashItem(3, N(4), 0);
  EXPECT_EQ(added.get(), Numbers({1, 2, 3, 4}).get());
  // Through a tool: the unordered default inserts at the front.
  Ref<HashItem> front = list->MReplaceByToolUHashItem(nullptr, N(0), nullptr);
  EXPECT_EQ(front.get(), Numbers({0, 1, 2, 3}).get());
  Ref<HashItem> sorted = list->MReplaceByToolUHashItem(
      nullptr, N(5), ListPackage::Program().plain_element_tool()->MCloneUTool());
  EXPECT_EQ(sorted.get(), Numbers({1, 2, 3, 5}).get());
  EXPECT_EQ(list.get(), Numbers({1, 2, 3}).get()) << "the list itself is unchanged";
}

// A copyable value for the deep copy.
class Copyable : public HashItem {
 public:
  explicit Copyable(int v) : value(v) {}
  NonnullRef<HashItem> MCopyUHashItem() override {
    return AdoptNonnullRef<HashItem>(new Copyable(value));
  }
  OrderFn MGetOrderPFI() override { return OrderI; }
  static int OrderI(Item* a, Item* b) {
    // Subtracting values gives the sign expected of an order function; the test values are small.
    return static_cast<Copyable*>(a)->value - static_cast<Copyable*>(b)->value;
  }
  void MOutToV(std::ostream* out) override { *out << value; }
  int value;
};

TEST_F(ListTest, CopyIsDeepAndNotInterned) {
  Ref<List> inner = List::ConcatenateU(AdoptRef(new Copyable(2)), AdoptRef(new Copyable(3)));
  Ref<List> list = List::ConcatenateU(AdoptRef(new Copyable(1)), List::OneU(inner));
  // The copy is a new object, not interned, yet compares equal. Every element, including the
  // nested list, is a separate copy.
  Ref<List> copy = StaticRefCast<List>(list->MCopyUHashItem());
  EXPECT_NE(copy.get(), list.get());
  EXPECT_EQ(copy->hash_code(), HashItem::kNeverInterned);
  EXPECT_EQ(MCompareI(copy.get(), list.get()), 0);
  EXPECT_NE(copy->ElementAtP(0), list->ElementAtP(0));
  EXPECT_NE(copy->ElementAtP(1), inner.get()) << "nested lists are copied too";
  EXPECT_EQ(Printed(copy.get()), "(1, (2, 3))");
  Ref<HashItem> empty_copy = List::EmptyP()->MCopyUHashItem();
  // Copying the empty list returns the sentinel itself.
  EXPECT_EQ(empty_copy.get(), List::EmptyP());
}

TEST_F(ListTest, MakesToolsByInterning) {
  Ref<List> interned = Numbers({1});
  Ref<HashItem> loose = AdoptRef(new HashItem);
  Ref<List> plain = List::OneU(loose);
  ListPackage& lists = ListPackage::Program();
  Ref<Tool> a = interned->MMakeToolUTool(nullptr);
  Ref<Tool> b = plain->MMakeToolUTool(nullptr);
  // Without a given tool, a list of interned items gets the shared caching tool as its part, while
  // one holding a loose item gets the plain element tool.
  EXPECT_EQ(a->MGetPartPTool(nullptr), lists.shared_caching_tool());
  EXPECT_EQ(b->MGetPartPTool(nullptr), lists.plain_element_tool());
  // Asking again on the interned list returns the same tool object.
  EXPECT_EQ(interned->MMakeToolUTool(nullptr).get(), a.get());
  Ref<Tool> unordered = AdoptRef(static_cast<Tool*>(new UnorderedTool));
  Ref<Tool> c = interned->MMakeToolUTool(unordered);
  // A supplied tool becomes the part of the tool that is made.
  EXPECT_EQ(c->MGetPartPTool(nullptr), unordered.get());
}

TEST_F(ListTest, PrintingWithTextsAndNesting) {
  EXPECT_EQ(Printed(Strings({"a", "b"}).get()), "(a, b)");
  Ref<List> inner = Strings({"b", "c"});
  Ref<List> outer = List::AppendU(Strings({"a"}), inner);
  // Arguments are element tool, separator, opening text, closing text and a nesting flag. With 0
  // an inner list prints in the default form; with 1 it prints with this tool's texts too.
  Ref<ListTool> flat = ListTool::MakeU(nullptr, "; ", "[", "]", 0);
  Ref<ListTool> nested = ListTool::MakeU(nullptr, "; ", "[", "]", 1);
  std::ostringstream f, n;
  flat->MPrintV(outer.get(), &f);
  nested->MPrintV(outer.get(), &n);
  EXPECT_EQ(f.str(), "[a; (b, c)]");
  EXPECT_EQ(n.str(), "[a; [b; c]]");
  // A nested tool prints a non-list element by itself.
  Ref<HashItem> word = StringItem::MakeCopyU("w");
  std::ostringstream single;
  nested->MPrintV(word.get(), &single);
  EXPECT_EQ(single.str(), "w");
  // The empty item prints as nothing.
  Ref<List> gap = List::ConcatenateU(StringItem::MakeInternedU("x"), EmptyUHashItem(),
                                     StringItem::MakeInternedU("y"));
  EXPECT_EQ(Printed(gap.get()), "(x, , y)");
  // The plain tool separates by a space and adds no brackets.
  Ref<ListTool> words = ListTool::MakePlainU(nullptr, nullptr, 0);
  std::ostringstream w;
  words->MPrintV(Strings({"one", "two"}).get(), &w);
  EXPECT_EQ(w.str(), "one two");
  RecordingLayout layout;
  words->MLayOutItemV(&layout, Strings({"x"}).get(), nullptr);
  EXPECT_EQ(layout.text(), "x");
  // Laying out through the plain tool records the text and marks it centred.
  EXPECT_EQ(layout.centred, 1);
}

TEST_F(ListTest, ListToolsAreInternedByTheirTexts) {
  Ref<ListTool> a = ListTool::MakeU(nullptr, ", ", "(", ")", 0);
  Ref<ListTool> b = ListTool::MakeU(nullptr);
  char separator[] = ", ";
  Ref<ListTool> c = ListTool::MakeU(nullptr, separator, "(", ")", 0);
  // MakeU with only an element tool gives the same tool as ", ", "(", ")" and 0, so these are its
  // defaults.
  EXPECT_EQ(a.get(), b.get());
  // The separator is a separate char array, yet the tool found is the same.
  EXPECT_EQ(a.get(), c.get()) << "texts compare by content";
  EXPECT_NE(ListTool::MakeU(nullptr, "; ").get(), a.get());
  EXPECT_NE(ListTool::MakeU(nullptr, nullptr, nullptr, nullptr, 1).get(), a.get());
  Ref<Tool> element = AdoptRef(static_cast<Tool*>(new UnorderedTool));
  EXPECT_NE(ListTool::MakeU(element).get(), a.get());
  Ref<Tool> clone = a->MCloneUTool();
  EXPECT_NE(clone.get(), a.get());
  // A clone is a new object that shares its print tool with the original.
  EXPECT_EQ(static_cast<ListTool*>(clone.get())->print_tool(), a->print_tool());
}

// Each misuse runs in a child process, which must exit with code 3 and print the matching message.
TEST(ListDeathTest, ReplaceMisuseIsFatal) {
  EXPECT_EXIT(
      {
        Ref<List> list = Numbers({1});
        (void)list->ReplaceUHashItem(0, N(2), 1);
      },
      testing::ExitedWithCode(3), "List::ReplaceUHashItem\\(\\) replace!!");
  EXPECT_EXIT(
      {
        Ref<List> list = Numbers({1});
        (void)list->ReplaceUHashItem(0, nullptr, 0);
      },
      testing::ExitedWithCode(3), "List::ReplaceUHashItem\\(\\) no op!!");
}

}  // namespace list_test
