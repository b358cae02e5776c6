/*
 * Keeps a screen of cells in one row-major vector and clips every block write and move to it.
 * Write and Move copy the clipped cells, then pass each touched row to MendWideHalves and widen
 * the returned span to the columns it reports.
 */
#include "platform/cell_grid.h"

#include <algorithm>

#include "platform/screen_text.h"

void CellGrid::Resize(int columns, int rows) {
  columns = std::max(columns, 1);
  rows = std::max(rows, 1);
  std::vector<Cell> cells(static_cast<size_t>(columns) * rows);
  // Copies the overlap: shrinking 80×25 to 40×30 keeps the first 40 cells of each of the 25 old
  // rows.
  for (int y = 0; y < std::min(rows, rows_); ++y) {
    std::copy_n(row(y), std::min(columns, columns_), &cells[static_cast<size_t>(y) * columns]);
  }
  cells_.swap(cells);
  columns_ = columns;
  rows_ = rows;
  // A wide character cut at the new right edge goes.
  for (int y = 0; y < rows_; ++y) {
    Cell& last = cell(columns_ - 1, y);
    if (last.part == CellPart::kWideLeft) last = Cell{U' ', last.attr};
  }
}

void CellGrid::Fill(Cell cell) {
  std::fill(cells_.begin(), cells_.end(), cell);
}

CellGrid::Span CellGrid::Write(int x, int y, int width, int height, const Cell* cells) {
  int x1 = std::max(x, 0), y1 = std::max(y, 0);
  // 64-bit ends: a huge width or height from a caller must not overflow.
  int x2 = static_cast<int>(std::min<long long>(static_cast<long long>(x) + width, columns_));
  int y2 = static_cast<int>(std::min<long long>(static_cast<long long>(y) + height, rows_));
  Span span{x1, y1, x2 - x1, y2 - y1};
  if (span.empty()) return span;
  for (int row_y = y1; row_y < y2; ++row_y) {
    // Source rows keep the caller's full width, so clipping on the left skips x1 - x cells of each
    // row.
    const Cell* from = cells + static_cast<size_t>(row_y - y) * width + (x1 - x);
    std::copy_n(from, span.width, &cell(x1, row_y));
    int from_x = x1, to_x = x2;
    MendWideHalves(&cell(0, row_y), columns_, from_x, to_x);
    // The span grows to cover any columns that from_x and to_x report outside it.
    if (from_x < span.x) span.width += span.x - from_x, span.x = from_x;
    if (to_x > span.x + span.width) span.width = to_x - span.x;
  }
  return span;
}

CellGrid::Span CellGrid::Move(int x, int y, int width, int height, int to_x, int to_y) {
  // Content at p goes to p + d, as far as both cells are on the screen.
  long long dx = static_cast<long long>(to_x) - x, dy = static_cast<long long>(to_y) - y;
  // Clips the source so that both it and its destination fit. For x 0 and to_x 5 on 80 columns, dx
  // is 5 and the source covers columns 0 to 75.
  long long sx1 = std::max<long long>({x, 0, -dx});
  long long sy1 = std::max<long long>({y, 0, -dy});
  long long sx2 = std::min<long long>({static_cast<long long>(x) + width, columns_, columns_ - dx});
  long long sy2 = std::min<long long>({static_cast<long long>(y) + height, rows_, rows_ - dy});
  if (sx2 <= sx1 || sy2 <= sy1) return {};
  int w = static_cast<int>(sx2 - sx1), h = static_cast<int>(sy2 - sy1);
  int src_x = static_cast<int>(sx1), src_y = static_cast<int>(sy1);
  // Copying through scratch_ lets overlapping source and destination blocks move without
  // overwriting cells not yet read.
  scratch_.resize(static_cast<size_t>(w) * h);
  for (int r = 0; r < h; ++r)
    std::copy_n(&cell(src_x, src_y + r), w, &scratch_[static_cast<size_t>(r) * w]);
  int dst_x = static_cast<int>(sx1 + dx), dst_y = static_cast<int>(sy1 + dy);
  Span span{dst_x, dst_y, w, h};
  for (int r = 0; r < h; ++r) {
    std::copy_n(&scratch_[static_cast<size_t>(r) * w], w, &cell(dst_x, dst_y + r));
    int from_x = dst_x, to_x = dst_x + w;
    MendWideHalves(&cell(0, dst_y + r), columns_, from_x, to_x);
    if (from_x < span.x) span.width += span.x - from_x, span.x = from_x;
    if (to_x > span.x + span.width) span.width = to_x - span.x;
  }
  return span;
}
