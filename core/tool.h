#pragma once

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>

#include "core/item.h"
#include "core/package.h"
#include "core/ref.h"

class Pane;

// What a tool lays an element out into: an output stream whose characters land in
// a grid of text (the text box), which can mark the end position where the writer
// stands, centre its rows, and tell and move the write position, so that a tool can
// draw columns.
class LayoutStream : public std::ostream {
 public:
  explicit LayoutStream(std::streambuf* buffer) : std::ostream(buffer) {}
  virtual void MMarkEndV() = 0;
  virtual void MCentreV() = 0;
  // Continues writing at (column, row); a negative coordinate keeps the current one.
  virtual void MMoveToV(int column, int row) = 0;
  // The write position, after what was written so far has been placed.
  virtual int MColumnI() = 0;
  virtual int MRowI() = 0;
  // Writes one byte that takes one cell whatever it is: a line feed here is drawn
  // as its picture instead of starting a row.
  virtual void MPutLiteralV(char c) { put(c); }
  // The width of the area the text is laid out in; 0 when there is none.
  virtual int MWidthI() { return 0; }
};

// Writes a name's bytes so that each takes one cell on the screen: into a layout a
// line feed goes as a literal byte; into any other stream the bytes go unchanged.
void WriteNameBytes(std::ostream& out, const char* text, std::size_t length);

// Message texts mix the program's own line feeds with names, whose bytes must each
// stay one cell. A name goes into a message through MarkedName: its line feeds and
// mark bytes are each preceded by the mark byte (DLE), and WriteMessageText lays
// the pair out as that one literal byte.
inline constexpr char kLiteralMark = '\x10';
std::string MarkedName(std::string_view name);
// Writes a message text: a marked byte goes to a layout as a literal cell, to any
// other stream as the plain byte; a mark at the very end is dropped.
void WriteMessageText(std::ostream& out, const char* text, std::size_t length);
// The message text with its marks removed, for a plain text stream.
std::string PlainMessageText(std::string_view text);

// A tool knows how to walk, order, search, edit, print and lay out one kind of
// collection; the collection itself is a plain item. Its operations continue the
// item's fixed order; the plain tool gives the defaults (it is ordered).
class Tool : public HashItem {
 public:
  Tool() = default;
  ~Tool() override;

  // 7: the element tool at a place; a plain tool has none, and no places.
  Tool* MGetPartPTool(HashItem* place) override;
  // 15: a copy with new references to what the tool holds.
  NonnullRef<Tool> MCloneUTool() { return AdoptNonnullRef(CloneRawV()); }

  // 17: the order between two elements.
  virtual OrderFn MGetElementOrderPFI();
  // 18: the order between a search key and an element.
  virtual OrderFn MGetKeyOrderPFI();
  // 19: the shared caching tool.
  virtual NonnullRef<Tool> MGetPlainToolUTool();
  // 20: whether the whole keeps its elements in element order.
  virtual int MIsOrderedI();
  // 21: index and place key of the first place for the direction. The place cell
  // holds the key or null.
  virtual void MFirstPlaceV(HashItem* whole, std::int32_t& index, Ref<HashItem>& place,
                            int direction);
  // 22: brings the index back in line with the place key.
  virtual void MSyncPlaceV(HashItem* place, std::int32_t& index);
  // 23: moves by n places; non-zero when the collection ended.
  virtual int MStepPlaceI(HashItem* whole, std::int32_t& index, std::int32_t n,
                          Ref<HashItem>& place);
  // 24: the value a place key stands for.
  virtual Ref<HashItem> MGetPlaceValueUHashItem(HashItem* place);
  // 25: the place key where the text is found, or null.
  virtual Ref<HashItem> MSearchPlaceUHashItem(HashItem* whole, HashItem* start_place,
                                              const char* text, int direction);
  // 26: whether a cursor must keep a place key besides the index.
  virtual int MWantsPlaceKeysI();
  // 27: replaces the whole by one with the item inserted at the index, or without
  // the element at the index when the delete flag is set.
  virtual int MReplaceI(Ref<HashItem>& whole, std::int32_t& index, Ref<HashItem> item,
                        int delete_flag, Ref<HashItem>& place, int direction);
  // 28: the element matching the key or null; the index is left at the match or
  // next to the key's place.
  virtual Ref<HashItem> MFindUHashItem(HashItem* whole, HashItem* key, OrderFn order, int direction,
                                       std::int32_t& index, Ref<HashItem>& place);
  // 29: a tool like this one whose element tool is the given one.
  virtual NonnullRef<Tool> MSetPartToolUTool(Ref<Tool> element_tool, HashItem* place);
  // 30: a new, empty whole.
  virtual NonnullRef<HashItem> MGetWholeUHashItem();
  // 31: the element at the place or null; non-zero when the collection ended.
  virtual int MFetchI(HashItem* whole, Ref<HashItem>& item, std::int32_t index, HashItem* place);
  // 32: the search key for a typed text.
  virtual NonnullRef<HashItem> MMakeSearchUHashItem(const char* text);
  // 33: a command on the element under the cursor; the replacement element or null.
  virtual Ref<HashItem> MItemCommandUHashItem(Pane* pane, HashItem* item);
  // 34: combines a key element with the existing one.
  virtual Ref<HashItem> MAccumulateUHashItem(Ref<HashItem> key, Ref<HashItem> existing,
                                             int direction);
  // 35: the second of the two when there is one, else the first.
  virtual Ref<HashItem> MChooseUHashItem(Ref<HashItem> first, Ref<HashItem> second);
  // 36: the element's printable form on the stream.
  virtual void MPrintV(HashItem* element, std::ostream* out);
  // 37: the decoration is usually the value of the element's place key.
  virtual void MLayOutItemV(LayoutStream* layout, HashItem* element, HashItem* decoration);

  int show_empty() const { return show_empty_; }
  void set_show_empty(int flag) { show_empty_ = static_cast<std::int16_t>(flag); }
  HashItem* back_ref() const { return back_ref_.get(); }
  void SetBackRefV(Ref<HashItem> item) { back_ref_ = std::move(item); }

 protected:
  Tool* CloneRawV() override;
  // The show-empty flag and a new reference to the back reference.
  void CopyToolFieldsV(const Tool& from);

 private:
  std::int16_t show_empty_ = 0;
  Ref<HashItem> back_ref_;
};

class UnorderedTool : public Tool {
 public:
  int MIsOrderedI() override;

 protected:
  Tool* CloneRawV() override;
};

// Keeps the memo cache in use for its whole life.
class CachingTool : public Tool {
 public:
  CachingTool();
  ~CachingTool() override;

  // The interned caching tool with no back reference.
  static NonnullRef<CachingTool> SharedU();

  UnequalFn MGetUnequalPFI() override;

  static int UnequalI(Item* a, Item* b);

 protected:
  Tool* CloneRawV() override;
};

// A caching tool with one element tool for every place.
class ElementWrappingTool : public CachingTool {
 public:
  explicit ElementWrappingTool(Ref<Tool> element_tool) : element_tool_(std::move(element_tool)) {}
  ~ElementWrappingTool() override;

  Tool* MGetPartPTool(HashItem* place) override;
  UnequalFn MGetUnequalPFI() override;
  NonnullRef<Tool> MSetPartToolUTool(Ref<Tool> element_tool, HashItem* place) override;

  Tool* element_tool() const { return element_tool_.get(); }
  void SetElementToolV(Ref<Tool> tool) { element_tool_ = std::move(tool); }

  static int UnequalI(Item* a, Item* b);

 protected:
  Tool* CloneRawV() override;

 private:
  Ref<Tool> element_tool_;
};

// The tool package: the program's default tool. The null tool asks a collection
// for its own default.
class ToolPackage : public Package {
 public:
  ToolPackage();
  ~ToolPackage();
  static ToolPackage& Program();

  Tool* default_tool() const { return default_tool_; }
  static constexpr Tool* kNullTool = nullptr;

 private:
  Tool* default_tool_;
};

// The default tool, borrowed.
Tool* DefaultPTool();

// The unordered tool built in place at start-up: cursors that insert and remove
// at their position use it. It lives exactly as long as its package.
class StaticUnorderedTool : public Package {
 public:
  StaticUnorderedTool();
  ~StaticUnorderedTool();
  static StaticUnorderedTool& Program();

  UnorderedTool* tool() { return tool_; }

 private:
  class InPlace;
  alignas(UnorderedTool) unsigned char storage_[sizeof(UnorderedTool)];
  UnorderedTool* tool_;
};

// The unordered tool, borrowed.
UnorderedTool* UnorderedPTool();

// Guarded output: the empty item prints as nothing unless the tool shows it.
void PrintGuardedV(Tool* tool, HashItem* element, std::ostream* out);
void LayOutGuardedV(Tool* tool, LayoutStream* layout, HashItem* element, HashItem* decoration);
