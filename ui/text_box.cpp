#include "ui/text_box.h"

#include <algorithm>
#include <cstring>

#include "platform/cp437.h"
#include "platform/screen_text.h"
#include "ui/text_block.h"
#include "ui/xy.h"

namespace {

constexpr char kWillNotFit[] = "!!! TEXT WILL NOT FIT !!!";

const Cell kBlank{};

bool IsBlank(const Cell& cell) {
  return cell.ch == U' ' && cell.part == CellPart::kWhole && cell.marks[0] == 0;
}

bool IsLineFeed(const Cell& cell) {
  return cell.ch == U'\n';
}

// Printable ASCII and the characters above it (words of any script); blanks, control
// pictures and the glyphs of stray bytes below 0xA0 separate words.
bool IsWordCell(const Cell& cell) {
  if (cell.part != CellPart::kWhole) return true;
  return (cell.ch >= 0x21 && cell.ch <= 0x7E) || (cell.ch >= 0xA0 && cell.ch != 0x3000);
}

}  // namespace

TextBoxBuffer::TextBoxBuffer(int width, int height, LayoutMode mode)
    : width_(std::max(width, 0)),
      columns_(height > 0 ? width_ + 1 : 0),
      rows_(height > 0 ? height : 0),
      cells_(static_cast<std::size_t>(columns_) * rows_, kBlank),
      used_width_(mode == LayoutMode::kDrawLayout ? width_ : 0) {
  Place(0, 0);
  Push();
}

void TextBoxBuffer::Place(int column, int row) {
  start_column_ = column;
  row_ = row;
  row_start_ = row * columns_;
  // Text may start only inside the width: the slack column holds a character just
  // until the rules move it on, and a row starting there would be wider than the size.
  has_area_ = row >= 0 && row < rows_ && column >= 0 && column < width_;
  write_ = row_start_ + column;
  area_end_ = row_start_ + columns_;
  word_start_ = scan_ = write_;
}

// Every byte goes through overflow(): a cell is not a byte.
void TextBoxBuffer::Pull() {}

void TextBoxBuffer::Push() {
  setp(nullptr, nullptr);
}

int TextBoxBuffer::overflow(int c) {
  if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
  return TakeByte(static_cast<unsigned char>(c)) ? c : traits_type::eof();
}

bool TextBoxBuffer::TakeByte(unsigned char byte) {
  if (pending_length_ > 0) {
    if ((byte & 0xC0) == 0x80) {
      pending_[pending_length_++] = byte;
      if (pending_length_ < pending_needed_) return !full_;
      const std::string_view sequence(reinterpret_cast<const char*>(pending_), pending_length_);
      size_t pos = 0;
      const long ch = DecodeUtf8(sequence, pos);
      if (ch >= 0 && IsUsableCharacter(static_cast<char32_t>(ch))) {
        pending_length_ = 0;
        return StoreCharacter(static_cast<char32_t>(ch), CharacterWidth(static_cast<char32_t>(ch)));
      }
      FlushPending();
      return !full_;
    }
    FlushPending();
  }
  if (byte >= 0xC2 && byte <= 0xF4) {
    pending_[0] = byte;
    pending_length_ = 1;
    pending_needed_ = byte < 0xE0 ? 2 : byte < 0xF0 ? 3 : 4;
    return !full_;
  }
  if (byte == '\n') {
    const Cell line_feed{U'\n'};
    return Wrap(&line_feed);
  }
  const Cell cell = (byte >= 0x20 && byte < 0x7F) ? Cell{byte} : Cp437Cell(byte);
  return Wrap(&cell);
}

void TextBoxBuffer::FlushPending() {
  const int length = pending_length_;
  pending_length_ = 0;
  for (int i = 0; i < length; ++i) {
    const Cell cell = Cp437Cell(pending_[i]);
    Wrap(&cell);
  }
}

bool TextBoxBuffer::StoreCharacter(char32_t ch, int width) {
  if (width == 0) {
    // A combining mark joins the character before it on the row.
    if (!full_ && has_area_ && write_ > row_start_) {
      Cell* base = &cells_[write_ - 1];
      if (base->part == CellPart::kWideRight) --base;
      if (base->marks[0] == 0) {
        base->marks[0] = ch;
      } else if (base->marks[1] == 0) {
        base->marks[1] = ch;
      }
      return true;
    }
    Cell cell{U' '};
    cell.marks[0] = ch;
    return Wrap(&cell);
  }
  if (width == 1) {
    const Cell cell{ch};
    return Wrap(&cell);
  }
  if (start_column_ + 2 > width_) {
    // No row here has two columns for it: moving it on would never end. One cell
    // stands for it.
    const Cell cell{U'\uFFFD'};
    return Wrap(&cell);
  }
  const Cell left{ch, 0x07, CellPart::kWideLeft};
  const Cell right{U' ', 0x07, CellPart::kWideRight};
  return Wrap(&left) && Wrap(&right);
}

void TextBoxBuffer::Flush() {
  FlushPending();
  Wrap(nullptr);
}

bool TextBoxBuffer::Wrap(const Cell* c) {
  if (full_) return false;
  while (scan_ < write_) {
    const Cell& ch = cells_[scan_];
    if (IsWordCell(ch)) {
      ++scan_;
    } else if (IsLineFeed(ch)) {
      cells_[scan_] = kBlank;
      word_start_ = scan_ + 1;
      BreakLine();
      if (full_) return false;
      // The characters after the line feed now start the new row; scan them there.
      scan_ = row_start_ + start_column_;
    } else {
      word_start_ = ++scan_;
    }
  }
  if (RowFull()) {
    if (IsBlank(cells_[write_ - 1])) {
      // The blank is dropped: the next character takes its cell.
      --write_;
      word_start_ = std::min(word_start_, write_);
    } else {
      // A word as long as the row is broken before its last character. So is a
      // separator other than a blank in the slack column, which must not stay
      // there and widen the row past the size.
      if (word_start_ == row_start_ + start_column_ || word_start_ >= write_) {
        word_start_ = write_ - 1;
      }
      // A wide character moves whole.
      if (cells_[word_start_].part == CellPart::kWideRight &&
          word_start_ > row_start_ + start_column_) {
        --word_start_;
      }
      BreakLine();
      if (full_) return false;
    }
  }
  if (c == nullptr && has_area_ && write_ > row_start_ + start_column_) FinishRow(write_);
  scan_ = write_;
  if (c == nullptr) return false;
  if (!has_area_ || write_ == area_end_) {
    Overflow();
    return false;
  }
  cells_[write_++] = *c;
  return true;
}

void TextBoxBuffer::BreakLine() {
  int word_column = word_start_ - row_start_;
  if (end_row_ == row_ && end_column_ >= word_column) {
    end_column_ = start_column_ + (end_column_ - word_column);
    end_row_ = row_ + 1;
  }
  int from = word_start_;
  int count = write_ - word_start_;
  FinishRow(word_start_);
  Place(start_column_, row_ + 1);
  if (!has_area_) {
    if (count > 0) Overflow();
    return;
  }
  for (int i = 0; i < count; ++i) {
    if (write_ == area_end_) {
      Overflow();
      return;
    }
    cells_[write_++] = cells_[from + i];
    cells_[from + i] = kBlank;
  }
}

void TextBoxBuffer::FinishRow(int p) {
  while (p > row_start_ && IsBlank(cells_[p - 1])) --p;
  used_width_ = std::max(used_width_, p - row_start_);
  used_height_ = std::max(used_height_, row_ + 1);
}

void TextBoxBuffer::Overflow() {
  if (full_) return;
  if (rows_ >= 1) {
    Place(0, rows_ - 1);
    int n = std::min(static_cast<int>(sizeof kWillNotFit - 1), width_);
    for (int i = 0; i < n; ++i)
      cells_[row_start_ + i] = Cell{static_cast<char32_t>(kWillNotFit[i])};
    // The rest of the row stays, but the rules will not run over it again: a line
    // feed there is a blank, and so is half a wide character the marker cut.
    auto row = cells_.begin() + row_start_;
    std::replace_if(row, row + columns_, IsLineFeed, kBlank);
    if (n < columns_ && row[n].part == CellPart::kWideRight) row[n] = kBlank;
    FinishRow(row_start_ + n);
  }
  full_ = true;
  has_area_ = false;
  write_ = row_start_;
}

void TextBoxBuffer::MoveTo(int column, int row) {
  Flush();
  if (column < 0) column = write_ - row_start_;
  if (row < 0) row = row_;
  Place(column, row);
  Push();
}

void TextBoxBuffer::PutLiteral(char c) {
  FlushPending();
  const Cell cell = Cp437Cell(static_cast<unsigned char>(c));
  // The rules run over what came before; past the stored cell they never look back.
  if (Wrap(&cell)) scan_ = write_;
}

void TextBoxBuffer::MarkEnd() {
  Flush();
  end_column_ = write_ - row_start_;
  end_row_ = row_;
}

void TextBoxBuffer::Centre() {
  Flush();
  int w = used_width_;
  std::vector<Cell> text;
  for (int r = 0; r < used_height_ && r < rows_; ++r) {
    Cell* row = cells_.data() + static_cast<long>(r) * columns_;
    int c = 0;
    while (c < w && IsBlank(row[c])) ++c;
    if (c == w) continue;  // an all-blank row stays as it is
    int d = 0;
    while (IsBlank(row[w - 1 - d])) ++d;
    text.assign(row + c, row + w - d);
    std::fill(row, row + w, kBlank);
    std::copy(text.begin(), text.end(), row + (c + d) / 2);
  }
}

int TextBoxBuffer::Column() {
  Flush();
  return write_ - row_start_;
}

int TextBoxBuffer::Row() {
  Flush();
  return row_;
}

int TextBoxBuffer::UsedWidth() {
  Flush();
  return used_width_;
}

int TextBoxBuffer::UsedHeight() {
  Flush();
  return used_height_;
}

NonnullRef<TextBlock> TextBoxBuffer::FinishUTextBlock() {
  Flush();
  return AdoptNonnullRef(
      new TextBlock(used_width_, used_height_, cells_.data(), columns_, end_column_, end_row_));
}

TextBox::TextBox(int width, int height, LayoutMode mode)
    : TextBoxBuffer(width, height, mode), LayoutStream(static_cast<TextBoxBuffer*>(this)) {}

TextBox::TextBox(XY size, LayoutMode mode) : TextBox(size.x(), size.y(), mode) {}

XY TextBox::UsedSizeUXY() {
  Flush();
  return XY(UsedWidth(), UsedHeight());
}
