#include "browse/text_line_tool.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "browse/line_tool.h"
#include "core/hash_package.h"
#include "core/heap.h"
#include "core/number.h"
#include "files/file_reader.h"
#include "platform/cp437.h"
#include "platform/screen_text.h"
#include "ui/pane.h"

namespace {

constexpr int kTabWidth = 8;

char* CopyText(const char* text) {
  const std::size_t length = std::strlen(text);
  auto* copy = static_cast<char*>(HeapAllocRounded(length + 1));
  std::memcpy(copy, text, length + 1);
  return copy;
}

// Writes one byte of a line through the junk filter; true when it ended the row.
bool WriteByte(LayoutStream& out, int c, int junk) {
  if (c == '\n') {
    out.put('\n');
    return true;
  }
  if (c == '\t') {
    if (junk != 0) {
      out.MPutLiteralV('\t');
    } else {
      out.put(' ');
    }
    for (int column = out.MColumnI(); column % kTabWidth != 0; ++column) out.put(' ');
    return false;
  }
  if (c >= 32 && c <= 126) {
    out.put(static_cast<char>(c));
  } else if (junk != 0) {
    // Every byte as its glyph: two bytes must not read as one UTF-8 character.
    out.MPutLiteralV(static_cast<char>(c));
  }
  return false;
}

// Collects the UTF-8 sequences of a line for the filter of the UTF-8 method: a valid
// character is written whole, every other byte above ASCII is hidden.
class Utf8Filter {
 public:
  // True when the byte ended the row.
  bool Write(LayoutStream& out, int c) {
    if (length_ > 0 && (c & 0xC0) == 0x80 && length_ < needed_) {
      bytes_[length_++] = static_cast<char>(c);
      if (length_ == needed_) Finish(out);
      return false;
    }
    length_ = 0;  // an unfinished sequence is hidden
    if (c >= 0xC2 && c <= 0xF4) {
      bytes_[0] = static_cast<char>(c);
      length_ = 1;
      needed_ = c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
      return false;
    }
    return WriteByte(out, c, 0);
  }

 private:
  void Finish(LayoutStream& out) {
    const std::string_view sequence(bytes_, static_cast<std::size_t>(length_));
    std::size_t pos = 0;
    const long ch = DecodeUtf8(sequence, pos);
    if (ch >= 0 && IsUsableCharacter(static_cast<char32_t>(ch))) out.write(bytes_, length_);
    length_ = 0;
  }

  char bytes_[4] = {};
  int length_ = 0;
  int needed_ = 0;
};

}  // namespace

TextLineTool::TextLineTool(const char* heading, int junk, int utf8)
    : heading_(CopyText(heading != nullptr ? heading : "")),
      junk_(static_cast<std::int16_t>(junk != 0)),
      utf8_(static_cast<std::int16_t>(utf8 != 0)) {
  // The browser's header item is the empty item: it lays out as the heading.
  set_show_empty(1);
}

TextLineTool::~TextLineTool() {
  HeapFree(heading_);
}

Tool* TextLineTool::CloneRawV() {
  auto* copy = new TextLineTool(heading_, junk_, utf8_);
  copy->CopyToolFieldsV(*this);
  return copy;
}

Ref<HashItem> TextLineTool::MItemCommandUHashItem(Pane* pane, HashItem*) {
  if (pane->MOfferI(kToggleJunkKey, "toggle Junk filter") == 0) return nullptr;
  return AdoptRef<HashItem>(new TextLineTool(heading_, junk_ == 0 ? 1 : 0, utf8_));
}

void TextLineTool::MLayOutItemV(LayoutStream* layout, HashItem* element, HashItem* decoration) {
  if (IsEmptyItem(element)) {
    *layout << heading_ << '\n';
    layout->MCentreV();
    return;
  }
  auto* line = dynamic_cast<LineItem*>(element);
  if (line == nullptr) return;
  auto* matched = dynamic_cast<Number*>(decoration);
  const std::int64_t mark =
      line->start() + std::clamp<std::int64_t>(matched != nullptr ? matched->value() : 0, 0,
                                               line->end() - line->start());
  FileReader reader(line->file(), line->start(), line->end());
  bool row_ended = false;
  bool marked = false;
  Utf8Filter utf8;
  const bool read_utf8 = utf8_ != 0 && junk_ == 0;
  // A line longer than the layout's area stops once the layout is full.
  for (std::int64_t at = line->start(); layout->good(); ++at) {
    if (at == mark) {
      layout->MMarkEndV();
      marked = true;
    }
    const int c = reader.MNextI();
    if (c < 0) break;
    row_ended = (read_utf8 ? utf8.Write(*layout, c) : WriteByte(*layout, c, junk_)) || row_ended;
  }
  if (!marked) layout->MMarkEndV();
  if (!row_ended) *layout << " \n";
}
