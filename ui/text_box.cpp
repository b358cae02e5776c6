#include "ui/text_box.h"

#include <algorithm>
#include <cstring>

#include "ui/text_block.h"
#include "ui/xy.h"

namespace {

constexpr char kWillNotFit[] = "!!! TEXT WILL NOT FIT !!!";

bool IsWordChar(unsigned char c) {
  return c >= 0x21 && c <= 0x7E;
}

}  // namespace

TextBoxBuffer::TextBoxBuffer(int width, int height, LayoutMode mode)
    : width_(std::max(width, 0)),
      columns_(height > 0 ? width_ + 1 : 0),
      rows_(height > 0 ? height : 0),
      cells_(static_cast<std::size_t>(columns_) * rows_, ' '),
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

void TextBoxBuffer::Pull() {
  if (pptr() != nullptr) write_ = static_cast<int>(pptr() - cells_.data());
}

void TextBoxBuffer::Push() {
  if (full_ || !has_area_) {
    setp(nullptr, nullptr);
  } else {
    setp(cells_.data() + write_, cells_.data() + area_end_);
  }
}

int TextBoxBuffer::overflow(int c) {
  if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
  Pull();
  bool stored = Wrap(static_cast<unsigned char>(c));
  Push();
  return stored ? c : traits_type::eof();
}

void TextBoxBuffer::Flush() {
  Pull();
  Wrap(-1);
  Push();
}

bool TextBoxBuffer::Wrap(int c) {
  if (full_) return false;
  while (scan_ < write_) {
    unsigned char ch = static_cast<unsigned char>(cells_[scan_]);
    if (IsWordChar(ch)) {
      ++scan_;
    } else if (ch == '\n') {
      cells_[scan_] = ' ';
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
    if (cells_[write_ - 1] == ' ') {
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
      BreakLine();
      if (full_) return false;
    }
  }
  if (c < 0 && has_area_ && write_ > row_start_ + start_column_) FinishRow(write_);
  scan_ = write_;
  if (c < 0) return false;
  if (!has_area_ || write_ == area_end_) {
    Overflow();
    return false;
  }
  cells_[write_++] = static_cast<char>(c);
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
    cells_[from + i] = ' ';
  }
}

void TextBoxBuffer::FinishRow(int p) {
  while (p > row_start_ && cells_[p - 1] == ' ') --p;
  used_width_ = std::max(used_width_, p - row_start_);
  used_height_ = std::max(used_height_, row_ + 1);
}

void TextBoxBuffer::Overflow() {
  if (full_) return;
  if (rows_ >= 1) {
    Place(0, rows_ - 1);
    int n = std::min(static_cast<int>(sizeof kWillNotFit - 1), width_);
    if (n > 0) std::memcpy(cells_.data() + row_start_, kWillNotFit, n);
    // The rest of the row stays, but the rules will not run over it again: a line
    // feed there is a blank.
    auto row = cells_.begin() + row_start_;
    std::replace(row, row + columns_, '\n', ' ');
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
  Pull();
  // The rules run over what came before; past the stored byte they never look back.
  if (Wrap(static_cast<unsigned char>(c))) scan_ = write_;
  Push();
}

void TextBoxBuffer::MarkEnd() {
  Flush();
  end_column_ = write_ - row_start_;
  end_row_ = row_;
}

void TextBoxBuffer::Centre() {
  Flush();
  int w = used_width_;
  std::vector<char> text;
  for (int r = 0; r < used_height_ && r < rows_; ++r) {
    char* row = cells_.data() + static_cast<long>(r) * columns_;
    int c = 0;
    while (c < w && row[c] == ' ') ++c;
    if (c == w) continue;  // an all-blank row stays as it is
    int d = 0;
    while (row[w - 1 - d] == ' ') ++d;
    text.assign(row + c, row + w - d);
    std::fill(row, row + w, ' ');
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
