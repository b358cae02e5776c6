#include "browse/line_tool.h"

#include <utf8proc.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "browse/chunk_reader.h"
#include "browse/text_line_tool.h"
#include "core/hash_package.h"
#include "core/memo.h"
#include "core/number.h"
#include "files/file_reader.h"
#include "platform/cp437.h"
#include "platform/screen_text.h"

namespace {

// Per (line place, file): the next line's place, the previous line's place, the line.
constinit MemoTable next_line_starts;
constinit MemoTable previous_line_starts;
constinit MemoTable line_items;

// One character of a search text: the bytes it may match, as typed (in upper case)
// and in lower case.
struct SearchUnit {
  std::string upper;
  std::string lower;
};

// The units of a search text. Letters of any script match in either case; a byte that
// is not part of a UTF-8 character matches itself.
std::vector<SearchUnit> SearchUnits(std::string_view text) {
  std::vector<SearchUnit> units;
  for (std::size_t pos = 0; pos < text.size();) {
    const std::size_t start = pos;
    const long ch = DecodeUtf8(text, pos);
    SearchUnit unit;
    if (ch < 0) {
      pos = start + 1;
      unit.upper = std::string(1, text[start]);
    } else {
      unit.upper = std::string(text.substr(start, pos - start));
      const auto lower = static_cast<char32_t>(utf8proc_tolower(static_cast<utf8proc_int32_t>(ch)));
      if (lower != static_cast<char32_t>(ch)) AppendUtf8(unit.lower, lower);
    }
    units.push_back(std::move(unit));
  }
  return units;
}

// Whether the bytes from the reader's position on are the text; the position moves on.
template <typename Reader>
bool ReadsForward(Reader& reader, const std::string& text) {
  for (char c : text) {
    if (reader.MNextI() != static_cast<unsigned char>(c)) return false;
  }
  return true;
}

// Whether the bytes before the reader's position are the text; the position moves back.
template <typename Reader>
bool ReadsBackward(Reader& reader, const std::string& text) {
  for (auto it = text.rbegin(); it != text.rend(); ++it) {
    if (reader.MPreviousI() != static_cast<unsigned char>(*it)) return false;
  }
  return true;
}

// Whether a match starts at the reader's position; the position ends after it.
template <typename Reader>
bool MatchesForward(Reader& reader, const std::vector<SearchUnit>& units) {
  for (const SearchUnit& unit : units) {
    const std::int64_t at = reader.MPositionI();
    if (ReadsForward(reader, unit.upper)) continue;
    if (unit.lower.empty()) return false;
    reader.MSeekV(at);
    if (!ReadsForward(reader, unit.lower)) return false;
  }
  return true;
}

// Whether a match ends at the reader's position; the position ends before it.
template <typename Reader>
bool MatchesBackward(Reader& reader, const std::vector<SearchUnit>& units) {
  for (auto it = units.rbegin(); it != units.rend(); ++it) {
    const std::int64_t at = reader.MPositionI();
    if (ReadsBackward(reader, it->upper)) continue;
    if (it->lower.empty()) return false;
    reader.MSeekV(at);
    if (!ReadsBackward(reader, it->lower)) return false;
  }
  return true;
}

// The position just after the first match at or after the reader's position, or -1.
template <typename Reader>
std::int64_t FindForwardI(Reader& reader, const std::vector<SearchUnit>& units) {
  const SearchUnit& first = units.front();
  const int a = static_cast<unsigned char>(first.upper[0]);
  const int b = first.lower.empty() ? a : static_cast<unsigned char>(first.lower[0]);
  for (;;) {
    int c = reader.MNextI();
    while (c >= 0 && c != a && c != b) c = reader.MNextI();
    if (c < 0) return -1;
    const std::int64_t after_first = reader.MPositionI();
    reader.MSeekV(after_first - 1);
    if (MatchesForward(reader, units)) return reader.MPositionI();
    if (reader.failed() || reader.interrupted()) return -1;
    reader.MSeekV(after_first);
  }
}

// The end of the first match that ends at or before the reader's position, scanning
// backward, or -1.
template <typename Reader>
std::int64_t FindBackwardI(Reader& reader, const std::vector<SearchUnit>& units) {
  const SearchUnit& last = units.back();
  const int a = static_cast<unsigned char>(last.upper.back());
  const int b = last.lower.empty() ? a : static_cast<unsigned char>(last.lower.back());
  for (;;) {
    int c = reader.MPreviousI();
    while (c >= 0 && c != a && c != b) c = reader.MPreviousI();
    if (c < 0) return -1;
    const std::int64_t at = reader.MPositionI();
    reader.MSeekV(at + 1);
    if (MatchesBackward(reader, units)) return at + 1;
    if (reader.failed() || reader.interrupted()) return -1;
    reader.MSeekV(at);
  }
}

// The start of the piece of the bound that holds the offset.
std::int64_t AlignedStart(std::int64_t offset) {
  return offset - offset % LineTool::kLongestLine;
}

// The memo entry of a line place of the file.
MemoHandle LineHandle(const MemoTable& table, std::int64_t offset, OpenFile* file) {
  return MemoHandle(table, LinePlace::MakeU(offset), ShareRef<HashItem>(file));
}

}  // namespace

// --- LinePlace ---

NonnullRef<LinePlace> LinePlace::MakeU(std::int64_t offset, std::int64_t match) {
  const auto bits = static_cast<std::uint64_t>(offset) * 0x9E3779B97F4A7C15ull ^
                    static_cast<std::uint64_t>(match);
  return InternU(AdoptNonnullRef(new LinePlace(offset, match)), HashValue(bits));
}

LinePlace::~LinePlace() {
  ForgetInternedV(this);
}

UnequalFn LinePlace::MGetUnequalPFI() {
  return UnequalI;
}

OrderFn LinePlace::MGetOrderPFI() {
  return OrderI;
}

Ref<HashItem> LinePlace::MGetValueUHashItem() {
  constexpr std::int64_t kMost = std::numeric_limits<std::int32_t>::max();
  return Number::MakeU(static_cast<std::int32_t>(std::min(match_, kMost)));
}

int LinePlace::UnequalI(Item* a, Item* b) {
  auto* x = static_cast<LinePlace*>(a);
  auto* y = static_cast<LinePlace*>(b);
  return x->offset_ != y->offset_ || x->match_ != y->match_;
}

int LinePlace::OrderI(Item* a, Item* b) {
  const std::int64_t x = static_cast<LinePlace*>(a)->offset_;
  const std::int64_t y = static_cast<LinePlace*>(b)->offset_;
  return x < y ? -1 : (x > y ? 1 : 0);
}

// --- LineItem ---

LineItem::LineItem(OpenFile* file, std::int64_t start, std::int64_t end)
    : file_(ShareRef(file)), start_(start), end_(end) {}

LineItem::~LineItem() = default;

// --- LineTool ---

LineTool::LineTool(OpenFile* file, Ref<Tool> element_tool)
    : ElementWrappingTool(std::move(element_tool)), file_(ShareRef(file)) {}

LineTool::~LineTool() = default;

Tool* LineTool::CloneRawV() {
  auto* copy = new LineTool(file_.get(), ShareRef(element_tool()));
  copy->CopyToolFieldsV(*this);
  return copy;
}

void LineTool::MFirstPlaceV(HashItem*, std::int32_t& index, Ref<HashItem>& place, int direction) {
  const bool start = direction >= 0;
  index = start ? -1 : 1;
  place = LinePlace::MakeU(start ? -1 : file_->size());
}

std::int64_t LineTool::NextLineStartI(std::int64_t offset) {
  if (offset < 0) return 0;
  const std::int64_t size = file_->size();
  if (offset >= size) return offset;
  MemoHandle handle = LineHandle(next_line_starts, offset, file_.get());
  if (Ref<HashItem> cached = handle.MGetUHashItem()) {
    return static_cast<LinePlace*>(cached.get())->offset();
  }
  const std::int64_t limit = std::min(offset + kLongestLine, size);
  FileReader reader(file_.get(), offset, limit);
  int c;
  while ((c = reader.MNextI()) >= 0 && c != '\n') {
  }
  std::int64_t next;
  if (reader.failed()) {
    // A line that cannot be read ends the file: what follows it cannot be reached.
    next = size;
  } else if (c == '\n' || limit == size) {
    next = reader.MPositionI();
  } else {
    // No line feed within the bound: the piece ends at the next multiple of the bound,
    // so that stepping back finds the same pieces without reading the whole line.
    next = AlignedStart(offset) + kLongestLine;
  }
  handle.MStoreV(LinePlace::MakeU(next));
  LRUHeap::Program().MTouchV(handle.entry());
  return next;
}

std::int64_t LineTool::PieceStartI(std::int64_t at) {
  FileReader reader(file_.get());
  reader.MSeekV(at);
  const std::int64_t floor = std::max<std::int64_t>(at - kLongestLine, 0);
  std::int64_t line = -1;
  while (reader.MPositionI() > floor) {
    const int c = reader.MPreviousI();
    if (c < 0) break;
    if (c == '\n') {
      line = reader.MPositionI() + 1;
      break;
    }
  }
  if (line < 0 && !reader.failed() && reader.MPositionI() == 0) line = 0;
  // The line began more than a bound back (or cannot be read): the byte lies in one of
  // its whole pieces.
  if (line < 0) return AlignedStart(at);
  // The line's first piece ends at a line feed, the end of the file, or the first
  // multiple of the bound after the line's start: without such a multiple up to the
  // byte, the byte is in the first piece.
  if (AlignedStart(at) <= line) return line;
  return NextLineStartI(line) > at ? line : AlignedStart(at);
}

std::int64_t LineTool::PreviousLineStartI(std::int64_t offset) {
  if (offset <= 0) return offset;
  MemoHandle handle = LineHandle(previous_line_starts, offset, file_.get());
  if (Ref<HashItem> cached = handle.MGetUHashItem()) {
    return static_cast<LinePlace*>(cached.get())->offset();
  }
  // The byte before the offset ends the previous line or piece.
  const std::int64_t previous = PieceStartI(offset - 1);
  handle.MStoreV(LinePlace::MakeU(previous));
  LRUHeap::Program().MTouchV(handle.entry());
  return previous;
}

int LineTool::MStepPlaceI(HashItem*, std::int32_t& index, std::int32_t n, Ref<HashItem>& place) {
  auto* at = static_cast<LinePlace*>(place.get());
  const std::int64_t from = at != nullptr ? at->offset() : -1;
  std::int64_t offset = from;
  const std::int32_t direction = n < 0 ? -1 : 1;
  for (std::int32_t i = 0; i != n; i += direction) {
    const std::int64_t next = n > 0 ? NextLineStartI(offset) : PreviousLineStartI(offset);
    if (next == offset) break;
    offset = next;
    index += direction;
  }
  if (offset != from) place = LinePlace::MakeU(offset);
  return 0;
}

int LineTool::MWantsPlaceKeysI() {
  return 1;
}

Ref<HashItem> LineTool::MSearchPlaceUHashItem(HashItem*, HashItem* start_place, const char* text,
                                              int direction) {
  auto* start = dynamic_cast<LinePlace*>(start_place);
  if (start == nullptr) return nullptr;
  const std::size_t length = std::strlen(text);
  if (length == 0) {
    return ShareRef<HashItem>(start);
  }
  const std::vector<SearchUnit> units = SearchUnits(std::string_view(text, length));
  // Where the match the place stands on ends, or the line's start.
  const std::int64_t from = std::max<std::int64_t>(start->offset(), 0) + start->match();
  ChunkReader reader(file_.get());
  std::int64_t end;
  if (direction >= 0) {
    reader.MSeekV(std::max<std::int64_t>(from - static_cast<std::int64_t>(length - 1), 0));
    end = FindForwardI(reader, units);
  } else {
    reader.MSeekV(from);
    // Past the last byte of the match the place ends; a place without one (a line's
    // start, or the place after the last line) keeps a match that ends right there.
    if (start->match() != 0) reader.MPreviousI();
    end = FindBackwardI(reader, units);
  }
  if (end < 0 || reader.failed() || reader.interrupted()) return nullptr;
  std::int64_t line = PieceStartI(end - 1);
  // A match far into a long line is shown from a row of bytes shortly before it, so
  // that it lands on the screen; stepping back from there shows the line's start.
  const std::int64_t match_start = end - static_cast<std::int64_t>(length);
  if (match_start - line > kMatchLead) {
    line += (match_start - line) / kMatchLead * kMatchLead;
    line -= kMatchLead / 2;
  }
  return LinePlace::MakeU(line, end - line);
}

int LineTool::MReplaceI(Ref<HashItem>&, std::int32_t&, Ref<HashItem> item, int delete_flag,
                        Ref<HashItem>&, int) {
  if (delete_flag != 0) return 0;
  if (dynamic_cast<Tool*>(item.get()) != nullptr) {
    SetElementToolV(StaticRefCast<Tool>(std::move(item)));
    return 1;
  }
  return 0;
}

int LineTool::MFetchI(HashItem*, Ref<HashItem>& item, std::int32_t, HashItem* place) {
  item = nullptr;
  auto* at = static_cast<LinePlace*>(place);
  if (at == nullptr || at->offset() < 0 || at->offset() >= file_->size()) return 0;
  MemoHandle handle = LineHandle(line_items, at->offset(), file_.get());
  item = handle.MGetUHashItem();
  if (!item) {
    handle.MStoreV(
        AdoptRef<HashItem>(new LineItem(file_.get(), at->offset(), NextLineStartI(at->offset()))));
    item = handle.MGetAndTouchUHashItem();
  }
  return 0;
}

NonnullRef<Tool> MakeFileLineToolUTool(OpenFile* file, Ref<Tool> tool) {
  if (!tool) tool = AdoptRef<Tool>(new TextLineTool("NO HEADING", 0));
  return AdoptNonnullRef<Tool>(new LineTool(file, std::move(tool)));
}
