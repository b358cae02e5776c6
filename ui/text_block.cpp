/*
 * Copies a window of a cell grid into its own heap buffer, with rows packed and no gap between
 * them, and frees that buffer on destruction. Rows are read back as cell pointers or as UTF-8
 * text, and output writes each row followed by a line feed.
 */
#include "ui/text_block.h"

#include <algorithm>
#include <new>
#include <ostream>

#include "core/heap.h"
#include "platform/screen_text.h"

TextBlock::TextBlock(int width, int height, const Cell* cells, int stride, int end_column,
                     int end_row)
    : width_(static_cast<std::int16_t>(width > 0 && height > 0 ? width : 0)),
      height_(static_cast<std::int16_t>(width > 0 && height > 0 ? height : 0)),
      cells_(nullptr),
      end_column_(static_cast<std::int16_t>(end_column)),
      end_row_(static_cast<std::int16_t>(end_row)) {
  // A width or height of 0 or less has made both dimensions 0, so cells_ stays null and nothing is
  // allocated.
  if (width_ == 0) return;
  const std::size_t count = static_cast<std::size_t>(width_) * height_;
  cells_ = static_cast<Cell*>(HeapAllocRounded(count * sizeof(Cell)));
  for (int y = 0; y < height_; ++y) {
    // Source rows are stride cells apart but stored rows are width_ apart, so each row is copied
    // on its own: width 3 and stride 5 takes source cells 0–2, then 5–7.
    std::uninitialized_copy_n(cells + static_cast<long>(y) * stride, width_,
                              cells_ + static_cast<long>(y) * width_);
  }
}

TextBlock::~TextBlock() {
  HeapFreeNull(cells_);
}

std::string TextBlock::RowText(int y) const {
  return CellsToUtf8(Row(y), static_cast<std::size_t>(width_));
}

void TextBlock::MOutToV(std::ostream* out) {
  if (out == nullptr) return;
  for (int y = 0; y < height_; ++y) *out << RowText(y) << '\n';
}
