#pragma once

#include <cstdint>

#include "core/item.h"
#include "core/ref.h"
#include "core/tool.h"

// A counted-length string. Its text is a zero-terminated block it owns. Strings
// order (and compare equal) byte by byte, a shorter prefix first.
class StringItem : public HashItem {
 public:
  // A copy of the text, not interned.
  static NonnullRef<StringItem> MakeCopyU(const char* text);
  static NonnullRef<StringItem> MakeCopyU(const char* text, std::int32_t length);
  // The interned string of the text (names, keys, search strings).
  static NonnullRef<StringItem> MakeInternedU(const char* text);
  static NonnullRef<StringItem> MakeInternedU(const char* text, std::int32_t length);
  // A string of the length, all zero bytes, not interned: the caller fills it.
  static NonnullRef<StringItem> MakeBlankU(std::int32_t length);
  static std::uint16_t HashOf(const char* text, std::int32_t length);

  ~StringItem() override;

  UnequalFn MGetUnequalPFI() override;
  OrderFn MGetOrderPFI() override;
  void MOutToV(std::ostream* out) override;

  std::int32_t length() const { return length_; }
  const char* text() const { return text_; }
  char* mutable_text() { return text_; }

  static int CompareI(Item* a, Item* b);

 private:
  StringItem(const char* text, std::int32_t length);

  std::int32_t length_;
  char* text_;
};

// The tool protocol for tools that treat a string as a collection of character
// positions; the string tools of the viewers derive from it.
class StringTool : public CachingTool {
 public:
  // Index 0 and no place key, whatever the direction.
  void MFirstPlaceV(HashItem* whole, std::int32_t& index, Ref<HashItem>& place,
                    int direction) override;
  int MWantsPlaceKeysI() override;
  // The interned string of the text.
  NonnullRef<HashItem> MMakeSearchUHashItem(const char* text) override;
  // The Number of the position just after the first occurrence of the text, or
  // null; case-sensitive.
  Ref<HashItem> MSearchPlaceUHashItem(HashItem* whole, HashItem* start_place, const char* text,
                                      int direction) override;
  // Writes the string; a Number decoration n marks the end position after the
  // first n characters.
  void MLayOutItemV(LayoutStream* layout, HashItem* element, HashItem* decoration) override;

 protected:
  Tool* CloneRawV() override;
};
