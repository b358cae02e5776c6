#include "browse/text_line_tool.h"

#include <algorithm>
#include <cstring>

#include "browse/line_tool.h"
#include "core/hash_package.h"
#include "core/heap.h"
#include "core/number.h"
#include "files/file_reader.h"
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
    out.put(junk != 0 ? '\t' : ' ');
    for (int column = out.MColumnI(); column % kTabWidth != 0; ++column) out.put(' ');
    return false;
  }
  if ((c >= 32 && c <= 126) || junk != 0) out.put(static_cast<char>(c));
  return false;
}

}  // namespace

TextLineTool::TextLineTool(const char* heading, int junk)
    : heading_(CopyText(heading != nullptr ? heading : "")),
      junk_(static_cast<std::int16_t>(junk != 0)) {
  // The browser's header item is the empty item: it lays out as the heading.
  set_show_empty(1);
}

TextLineTool::~TextLineTool() {
  HeapFree(heading_);
}

Tool* TextLineTool::CloneRawV() {
  auto* copy = new TextLineTool(heading_, junk_);
  copy->CopyToolFieldsV(*this);
  return copy;
}

Ref<HashItem> TextLineTool::MItemCommandUHashItem(Pane* pane, HashItem*) {
  if (pane->MOfferI(kToggleJunkKey, "toggle Junk filter") == 0) return nullptr;
  return AdoptRef<HashItem>(new TextLineTool(heading_, junk_ == 0 ? 1 : 0));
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
  // A line longer than the layout's area stops once the layout is full.
  for (std::int64_t at = line->start(); layout->good(); ++at) {
    if (at == mark) {
      layout->MMarkEndV();
      marked = true;
    }
    const int c = reader.MNextI();
    if (c < 0) break;
    row_ended = WriteByte(*layout, c, junk_) || row_ended;
  }
  if (!marked) layout->MMarkEndV();
  if (!row_ended) *layout << " \n";
}
