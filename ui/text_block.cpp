#include "ui/text_block.h"

#include <cstring>
#include <ostream>

#include "core/heap.h"

TextBlock::TextBlock(int width, int height, const char* cells, int stride, int end_column,
                     int end_row)
    : width_(static_cast<std::int16_t>(width > 0 && height > 0 ? width : 0)),
      height_(static_cast<std::int16_t>(width > 0 && height > 0 ? height : 0)),
      cells_(nullptr),
      end_column_(static_cast<std::int16_t>(end_column)),
      end_row_(static_cast<std::int16_t>(end_row)) {
  if (width_ == 0) return;
  cells_ = static_cast<char*>(HeapAllocRounded(static_cast<std::size_t>(width_) * height_));
  for (int y = 0; y < height_; ++y) {
    std::memcpy(cells_ + static_cast<long>(y) * width_, cells + static_cast<long>(y) * stride,
                width_);
  }
}

TextBlock::~TextBlock() {
  HeapFreeNull(cells_);
}

void TextBlock::MOutToV(std::ostream* out) {
  if (out == nullptr) return;
  for (int y = 0; y < height_; ++y) {
    out->write(Row(y), width_);
    *out << '\n';
  }
}
