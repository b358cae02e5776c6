#pragma once

#include <cstdint>

#include "core/list.h"
#include "core/tool.h"

// The tool of lists: places are indexes from -1 (before the first element) to the
// count (after the last); it searches ordered lists, inserts and removes, and
// prints a list between an opening and a closing text with a separator. List
// tools are interned. The texts are the caller's static texts, not copies.
class ListTool : public ElementWrappingTool {
 public:
  static constexpr const char* kSeparator = ", ";
  static constexpr const char* kOpening = "(";
  static constexpr const char* kClosing = ")";

  // The element tool may be null: elements print through the shared caching
  // tool. A null text takes its default.
  static NonnullRef<ListTool> MakeU(Ref<Tool> element_tool, const char* separator = nullptr,
                                    const char* opening = nullptr, const char* closing = nullptr,
                                    int nested = 0);
  // Separator default " ", no opening or closing text.
  static NonnullRef<ListTool> MakePlainU(Ref<Tool> element_tool, const char* separator, int nested);

  ~ListTool() override;

  UnequalFn MGetUnequalPFI() override;
  void MFirstPlaceV(HashItem* whole, std::int32_t& index, Ref<HashItem>& place,
                    int direction) override;
  void MSyncPlaceV(HashItem* place, std::int32_t& index) override;
  int MStepPlaceI(HashItem* whole, std::int32_t& index, std::int32_t n,
                  Ref<HashItem>& place) override;
  Ref<HashItem> MSearchPlaceUHashItem(HashItem* whole, HashItem* start_place, const char* text,
                                      int direction) override;
  int MReplaceI(Ref<HashItem>& whole, std::int32_t& index, Ref<HashItem> item, int delete_flag,
                Ref<HashItem>& place, int direction) override;
  Ref<HashItem> MFindUHashItem(HashItem* whole, HashItem* key, OrderFn order, int direction,
                               std::int32_t& index, Ref<HashItem>& place) override;
  NonnullRef<HashItem> MGetWholeUHashItem() override;
  int MFetchI(HashItem* whole, Ref<HashItem>& item, std::int32_t index, HashItem* place) override;
  void MPrintV(HashItem* element, std::ostream* out) override;
  // Prints into the layout, then centres every line.
  void MLayOutItemV(LayoutStream* layout, HashItem* element, HashItem* decoration) override;

  Tool* print_tool() const { return print_tool_.get(); }
  const char* separator() const { return separator_; }
  const char* opening() const { return opening_; }
  const char* closing() const { return closing_; }
  int nested() const { return nested_; }

  static int UnequalI(Item* a, Item* b);

 protected:
  Tool* CloneRawV() override;

 private:
  ListTool(Ref<Tool> element_tool, Ref<Tool> print_tool, const char* separator, const char* opening,
           const char* closing, int nested);

  // The ordered search: the leftmost matching element's index, else the index of
  // the first element not smaller than the key; -1 when nothing matched.
  static std::int32_t SearchI(List* list, HashItem* key, OrderFn order, std::int32_t* boundary);
  // The cursor's place key at the index, when the element tool wants place keys.
  void SetPlaceKeyV(List* list, std::int32_t index, Ref<HashItem>& place);

  Ref<Tool> print_tool_;
  const char* separator_;
  const char* opening_;
  const char* closing_;
  std::int16_t nested_;
};
