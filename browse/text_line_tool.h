#pragma once

#include <cstdint>

#include "core/tool.h"

// Lays the lines of a text file out as text (the element tool of a LineTool), and the
// list's heading above them. The junk filter hides control bytes and bytes outside
// ASCII; tabs move to the next column that is a multiple of 8. With the UTF-8 method the
// filter shows the characters of valid UTF-8 sequences (any script) and hides only the
// rest. Without the filter every byte shows as its code page 437 glyph. Its lines keep
// file order (it is unordered), so the browser offers Find Next and Find Previous. A
// value: Alt-J makes a new tool with the other filter setting.
class TextLineTool : public UnorderedTool {
 public:
  static constexpr std::uint16_t kToggleJunkKey = 0x2400;  // Alt-J

  // The heading is copied; junk 0 filters, 1 shows every byte; utf8 1 reads the text
  // as UTF-8 while the filter is on.
  TextLineTool(const char* heading, int junk, int utf8 = 0);
  ~TextLineTool() override;

  // Offers "toggle Junk filter" on Alt-J; when chosen, the tool with the other setting.
  Ref<HashItem> MItemCommandUHashItem(Pane* pane, HashItem* item) override;
  // A line item (the decoration, a Number, is where the text cursor goes), or, for the
  // empty item, the heading with each row centred.
  void MLayOutItemV(LayoutStream* layout, HashItem* element, HashItem* decoration) override;

  const char* heading() const { return heading_; }
  int junk() const { return junk_; }
  int utf8() const { return utf8_; }

 protected:
  Tool* CloneRawV() override;

 private:
  char* heading_;
  std::int16_t junk_;
  std::int16_t utf8_;
};
