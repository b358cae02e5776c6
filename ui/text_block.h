#pragma once

#include <cstdint>
#include <string>

#include "core/item.h"
#include "platform/console.h"

// A finished piece of laid-out text: a grid of cells (their attributes unused), row
// after row, and the end position its writer marked. Blocks are values: nothing
// changes them once they are made, so layouts can be cached and drawn many times.
class TextBlock final : public HashItem {
 public:
  // Copies the top-left width × height cells of a grid whose rows are stride cells
  // apart. A width or height of 0 makes an empty block (0 × 0).
  TextBlock(int width, int height, const Cell* cells, int stride, int end_column, int end_row);
  ~TextBlock() override;

  int width() const { return width_; }
  int height() const { return height_; }
  // Row y, width() cells.
  const Cell* Row(int y) const { return cells_ + static_cast<long>(y) * width_; }
  // Row y as UTF-8 text.
  std::string RowText(int y) const;
  int end_column() const { return end_column_; }
  int end_row() const { return end_row_; }

  // The rows, each followed by a line feed.
  void MOutToV(std::ostream* out) override;

 private:
  std::int16_t width_;
  std::int16_t height_;
  Cell* cells_;
  std::int16_t end_column_;
  std::int16_t end_row_;
};
