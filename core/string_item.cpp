/*
 * Strings own a heap block of length plus one bytes that always ends in a zero. Copies, interned
 * strings and blanks all go through the private constructor, and interned strings are hashed over
 * their bytes. One byte-wise comparison serves as both equality and order. StringTool treats a
 * string as character positions: a search yields a Number just past the match, and layout uses a
 * Number decoration to mark a position inside the text.
 */
#include "core/string_item.h"

#include <cstring>
#include <ostream>
#include <string_view>

#include "core/hash_package.h"
#include "core/heap.h"
#include "core/number.h"

StringItem::StringItem(const char* text, std::int32_t length) : length_(length) {
  // A null text gives a blank of the given length, which is how MakeBlankU works. The terminator
  // is written in both cases, so the text reads as a C string up to the first embedded zero.
  text_ = static_cast<char*>(HeapAllocRounded(static_cast<std::size_t>(length) + 1));
  if (text != nullptr) {
    std::memcpy(text_, text, static_cast<std::size_t>(length));
  } else {
    std::memset(text_, 0, static_cast<std::size_t>(length));
  }
  text_[length] = '\0';
}

NonnullRef<StringItem> StringItem::MakeCopyU(const char* text) {
  // A null text is taken as the empty string, with length 0.
  return MakeCopyU(text, text != nullptr ? static_cast<std::int32_t>(std::strlen(text)) : 0);
}

NonnullRef<StringItem> StringItem::MakeCopyU(const char* text, std::int32_t length) {
  // A null text gives the empty string whatever the length passed, not a blank of that length.
  return AdoptNonnullRef(new StringItem(text != nullptr ? text : "", text != nullptr ? length : 0));
}

NonnullRef<StringItem> StringItem::MakeInternedU(const char* text) {
  return MakeInternedU(text, text != nullptr ? static_cast<std::int32_t>(std::strlen(text)) : 0);
}

NonnullRef<StringItem> StringItem::MakeInternedU(const char* text, std::int32_t length) {
  NonnullRef<StringItem> candidate = MakeCopyU(text, length);
  // The hash is taken over the candidate's own copy, so the same bytes always give the same hash.
  const std::uint16_t hash = HashOf(candidate->text_, candidate->length_);
  return InternU(std::move(candidate), hash);
}

NonnullRef<StringItem> StringItem::MakeBlankU(std::int32_t length) {
  return AdoptNonnullRef(new StringItem(nullptr, length));
}

std::uint16_t StringItem::HashOf(const char* text, std::int32_t length) {
  return HashBytes(text, static_cast<std::size_t>(length));
}

StringItem::~StringItem() {
  ForgetInternedV(this);
  HeapFree(text_);
}

UnequalFn StringItem::MGetUnequalPFI() {
  return CompareI;
}

OrderFn StringItem::MGetOrderPFI() {
  return CompareI;
}

void StringItem::MOutToV(std::ostream* out) {
  if (out != nullptr) out->write(text_, length_);
}

int StringItem::CompareI(Item* a, Item* b) {
  auto* x = static_cast<StringItem*>(a);
  auto* y = static_cast<StringItem*>(b);
  // All bytes of the shorter length count, zero bytes included, so strings that
  // differ after an embedded zero stay different values.
  std::int32_t common = x->length_ < y->length_ ? x->length_ : y->length_;
  int c = std::memcmp(x->text_, y->text_, static_cast<std::size_t>(common));
  if (c != 0) return c;
  // Once the common prefix matches, the shorter string comes first. For example, "ab" against
  // "abc" has common length 2, memcmp returns 0, and the result is 2 - 3 = -1.
  return x->length_ - y->length_;
}

// The whole and the direction are ignored.
void StringTool::MFirstPlaceV(HashItem*, std::int32_t& index, Ref<HashItem>& place, int) {
  index = 0;
  place = nullptr;
}

int StringTool::MWantsPlaceKeysI() {
  return 1;
}

NonnullRef<HashItem> StringTool::MMakeSearchUHashItem(const char* text) {
  return StringItem::MakeInternedU(text);
}

// The start place and direction are ignored, and a whole that is not a string gives null. For
// example, "hello" searched for "ll" is found at 2 and gives Number 4, while an empty text gives
// Number 0.
Ref<HashItem> StringTool::MSearchPlaceUHashItem(HashItem* whole, HashItem*, const char* text, int) {
  auto* string = dynamic_cast<StringItem*>(whole);
  if (string == nullptr) return nullptr;
  std::string_view haystack(string->text(), static_cast<std::size_t>(string->length()));
  std::string_view needle(text != nullptr ? text : "");
  std::size_t at = haystack.find(needle);
  if (at == std::string_view::npos) return nullptr;
  return Number::MakeU(static_cast<std::int32_t>(at + needle.size()));
}

void StringTool::MLayOutItemV(LayoutStream* layout, HashItem* element, HashItem* decoration) {
  auto* string = dynamic_cast<StringItem*>(element);
  // With no layout or no string, this falls back to the base tool, which prints through MPrintV.
  if (layout == nullptr || string == nullptr) {
    Tool::MLayOutItemV(layout, element, decoration);
    return;
  }
  auto* mark = dynamic_cast<Number*>(decoration);
  if (mark == nullptr) {
    layout->write(string->text(), string->length());
    return;
  }
  std::int32_t before = mark->value();
  // The mark is clamped to 0 through the length. For example, length 5 with mark 9 writes all five
  // characters, marks the end, and then writes nothing.
  if (before < 0) before = 0;
  if (before > string->length()) before = string->length();
  layout->write(string->text(), before);
  layout->MMarkEndV();
  layout->write(string->text() + before, string->length() - before);
}

Tool* StringTool::CloneRawV() {
  // Only the base Tool fields are copied.
  auto* copy = new StringTool;
  copy->CopyToolFieldsV(*this);
  return copy;
}
