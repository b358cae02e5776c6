#pragma once

#include <cstddef>
#include <vector>

#include "platform/console.h"

// The cells of a whole screen, with the clipping both consoles share: a block
// that reaches past an edge is cut there, never written out of bounds.
class CellGrid {
 public:
  // What part of the screen a block call touched, after clipping.
  struct Span {
    int x = 0, y = 0, width = 0, height = 0;
    bool empty() const { return width <= 0 || height <= 0; }
  };

  CellGrid(int columns, int rows) { Resize(columns, rows); }

  int columns() const { return columns_; }
  int rows() const { return rows_; }

  // Changes the size; cells that still fit keep their place, new ones are blank
  // with attribute 0x07.
  void Resize(int columns, int rows);
  void Fill(Cell cell);

  const Cell& at(int x, int y) const { return cells_[static_cast<size_t>(y) * columns_ + x]; }
  const Cell* row(int y) const { return &cells_[static_cast<size_t>(y) * columns_]; }

  Span Write(int x, int y, int width, int height, const Cell* cells);
  // Returns the destination area that changed.
  Span Move(int x, int y, int width, int height, int to_x, int to_y);

 private:
  Cell& cell(int x, int y) { return cells_[static_cast<size_t>(y) * columns_ + x]; }

  int columns_ = 0;
  int rows_ = 0;
  std::vector<Cell> cells_;
  std::vector<Cell> scratch_;
};
