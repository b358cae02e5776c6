/*
 * Tests the value items. Numbers order by signed value and keep the default output, and StringItem
 * orders byte-wise, is interned by content and owns its text. IndexedItem pairs are interned by
 * index and item but ordered by index alone, and the StringTool finds places, searches text and
 * marks a layout's end. Comparisons throughout use the shared MCompareI, and identity is checked
 * by pointer wherever interning is expected.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>

#include "core/hash_package.h"
#include "core/heap.h"
#include "core/indexed_item.h"
#include "core/number.h"
#include "core/ref.h"
#include "core/string_item.h"
#include "recording_layout.h"

namespace values_test {

Ref<StringItem> Interned(const char* text) {
  return StringItem::MakeInternedU(text);
}

// The comparison results are expected to be exactly -1 and 1, not just any negative or positive
// value.
TEST(Number, OrdersBySignedValue) {
  Ref<Number> minus = Number::MakeU(-1);
  Ref<Number> one = Number::MakeU(1);
  Ref<Number> big = Number::MakeU(70000);
  EXPECT_EQ(MCompareI(minus.get(), one.get()), -1);
  EXPECT_EQ(MCompareI(big.get(), one.get()), 1);
  EXPECT_EQ(minus->value(), -1);
  // Numbers keep the default output.
  std::ostringstream out;
  one->MOutToV(&out);
  EXPECT_EQ(out.str(), "Item::MOutToV(&ostream) called!");
}

// A plain item's value is the interned number zero: both calls return one object, and each call
// adds a reference to it.
TEST(Number, PlainItemValueIsTheInternedZero) {
  Ref<HashItem> plain = AdoptRef(new HashItem);
  Ref<HashItem> a = plain->MGetValueUHashItem();
  std::int32_t refs = a->ExtraRefs();
  Ref<HashItem> b = plain->MGetValueUHashItem();
  EXPECT_EQ(a.get(), b.get());
  EXPECT_EQ(a->ExtraRefs(), refs + 1);
  EXPECT_EQ(static_cast<Number*>(a.get())->value(), 0);
  EXPECT_GE(a->hash_code(), 0);
}

// Order is byte-wise with bytes taken as unsigned, so "\xE9" (byte 0xE9) sorts after "a" (0x61). A
// prefix comes before any longer text, so "" < "A" < "AB" < "B".
TEST(StringItem, OrderIsByteWiseWithTheShorterPrefixFirst) {
  const char* sorted[] = {"", "A", "AB", "B", "a", "\xE9"};
  for (std::size_t i = 0; i + 1 < std::size(sorted); ++i) {
    Ref<StringItem> x = Interned(sorted[i]);
    Ref<StringItem> y = Interned(sorted[i + 1]);
    EXPECT_LT(MCompareI(x.get(), y.get()), 0) << sorted[i] << " < " << sorted[i + 1];
    EXPECT_GT(MCompareI(y.get(), x.get()), 0);
  }
}

// Interning equal text yields one object. MakeCopyU gives a separate object whose hash_code is
// kNeverInterned, yet it still compares equal. Interning copies the text, so changing the buffer
// afterwards leaves the item unchanged.
TEST(StringItem, InternedCopiesAreOneObjectAndPlainCopiesAreNot) {
  Ref<StringItem> a = Interned("NAME.TXT");
  Ref<StringItem> b = Interned("NAME.TXT");
  EXPECT_EQ(a.get(), b.get());
  Ref<StringItem> copy = StringItem::MakeCopyU("NAME.TXT");
  EXPECT_NE(copy.get(), a.get());
  EXPECT_EQ(copy->hash_code(), HashItem::kNeverInterned);
  EXPECT_EQ(MCompareI(copy.get(), a.get()), 0);
  // The text is the item's own.
  char buffer[] = "TEMP";
  Ref<StringItem> owned = StringItem::MakeInternedU(buffer);
  buffer[0] = 'X';
  EXPECT_STREQ(owned->text(), "TEMP");
}

// With an explicit length the text is kept past the embedded zero. The two texts differ only in
// their third byte, so they intern apart and order by that byte.
TEST(StringItem, EmbeddedZerosKeepValuesApart) {
  Ref<StringItem> x = StringItem::MakeInternedU("A\0B", 3);
  Ref<StringItem> y = StringItem::MakeInternedU("A\0C", 3);
  EXPECT_NE(x.get(), y.get());
  EXPECT_LT(MCompareI(x.get(), y.get()), 0);
}

// MakeBlankU(3) gives three writable bytes plus a terminating zero at index 3. Unlike Number,
// StringItem prints its own text.
TEST(StringItem, BlankStringsFillAndPrint) {
  Ref<StringItem> blank = StringItem::MakeBlankU(3);
  EXPECT_EQ(blank->length(), 3);
  EXPECT_EQ(blank->text()[3], '\0');
  std::memcpy(blank->mutable_text(), "xyz", 3);
  EXPECT_STREQ(blank->text(), "xyz");
  std::ostringstream printed;
  blank->MOutToV(&printed);
  EXPECT_EQ(printed.str(), "xyz");
}

// Pairs with the same index and item are one object, but the item is part of their identity, so a
// and b differ. Comparison uses only the index, so a and b compare equal, and index 3 orders
// before the number 4.
TEST(IndexedItem, PairsDifferByItemAndOrderByIndex) {
  Ref<HashItem> x = AdoptRef(new HashItem);
  Ref<HashItem> y = AdoptRef(new HashItem);
  Ref<IndexedItem> a = IndexedItem::MakeU(3, x);
  Ref<IndexedItem> b = IndexedItem::MakeU(3, y);
  Ref<IndexedItem> a2 = IndexedItem::MakeU(3, x);
  EXPECT_NE(a.get(), b.get());
  EXPECT_EQ(a.get(), a2.get());
  EXPECT_EQ(MCompareI(a.get(), b.get()), 0);
  // Same order as numbers, but never equal to one.
  Ref<Number> three = Number::MakeU(3);
  Ref<Number> four = Number::MakeU(4);
  EXPECT_NE(static_cast<HashItem*>(three.get()), static_cast<HashItem*>(a.get()));
  EXPECT_LT(MCompareI(a.get(), four.get()), 0);
  Ref<HashItem> value = a->MGetValueUHashItem();
  EXPECT_EQ(value.get(), x.get());
  EXPECT_EQ(x->ExtraRefs(), 2) << "ours, the pair's and the value's";
}

// MDropV is expected to free both the pair and the string it holds, bringing the allocator's live
// block count back to where it was.
TEST(IndexedItem, ReleasesItsItem) {
  std::uint32_t before = HeapPackage::Allocator().live_blocks();
  IndexedItem* pair = IndexedItem::MakeU(1, StringItem::MakeCopyU("x")).ReleaseNonnull();
  pair->MDropV();
  EXPECT_EQ(HeapPackage::Allocator().live_blocks(), before);
}

// MFirstPlaceV in direction -1 resets the index to 0 and the place to null. A search returns the
// number just past the first match: "ca" starts at 2 in "abcabc" and gives 4, and "abc" at 0 gives
// 3. The empty text gives 0, and matching is case-sensitive, so "ABC" is not found.
TEST(StringTool, PlacesSearchesAndSearchKeys) {
  Ref<StringTool> tool = AdoptRef(new StringTool);
  Ref<StringItem> line = StringItem::MakeCopyU("abcabc");
  EXPECT_EQ(tool->MWantsPlaceKeysI(), 1);
  std::int32_t index = 7;
  Ref<HashItem> place = Number::MakeU(2);
  tool->MFirstPlaceV(line.get(), index, place, -1);
  EXPECT_EQ(index, 0);
  EXPECT_EQ(place, nullptr);

  struct Case {
    const char* text;
    std::int32_t after;  // -1: not found
  } cases[] = {{"ca", 4}, {"abc", 3}, {"", 0}, {"bcx", -1}, {"ABC", -1}};
  for (const Case& c : cases) {
    Ref<HashItem> found = tool->MSearchPlaceUHashItem(line.get(), nullptr, c.text, 1);
    if (c.after < 0) {
      EXPECT_FALSE(found) << c.text;
    } else {
      ASSERT_TRUE(found) << c.text;
      EXPECT_EQ(found.get(), Number::MakeU(c.after).get()) << c.text;
    }
  }
  Ref<HashItem> key = tool->MMakeSearchUHashItem("KEY");
  EXPECT_EQ(key.get(), Interned("KEY").get());
}

// n is the number of characters written before the end mark. A value past the length puts the mark
// at the end, a negative value puts it at the start, and a null n writes no mark at all.
TEST(StringTool, LayOutMarksTheEndAfterNCharacters) {
  Ref<StringTool> tool = AdoptRef(new StringTool);
  Ref<StringItem> line = StringItem::MakeCopyU("hello");
  struct Case {
    std::int32_t n;
    const char* expect;
  } cases[] = {{2, "he|llo"}, {0, "|hello"}, {9, "hello|"}, {-3, "|hello"}};
  for (const Case& c : cases) {
    RecordingLayout layout;
    Ref<Number> n = Number::MakeU(c.n);
    tool->MLayOutItemV(&layout, line.get(), n.get());
    EXPECT_EQ(layout.text(), c.expect);
  }
  RecordingLayout plain;
  tool->MLayOutItemV(&plain, line.get(), nullptr);
  EXPECT_EQ(plain.text(), "hello");
}

}  // namespace values_test
