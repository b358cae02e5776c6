#pragma once

#include <ostream>
#include <streambuf>
#include <vector>

#include "core/layout_lookup.h"
#include "core/ref.h"
#include "core/tool.h"
#include "ui/text_block.h"
#include "ui/xy.h"

// The layout mode (LayoutMode) decides how wide a finished block is: as wide as
// its longest line (LayoutMode::kMeasureLayout), or as wide as the size it was laid out in
// (LayoutMode::kDrawLayout: needed to centre it and to paint whole rows).

// The cell grid behind a TextBox, with the wrapping rules. The bytes written are
// read as the screen shows text (platform/screen_text.h): a UTF-8 character takes
// its cells, other bytes one cell with their code page 437 glyph, and a line feed
// starts a new row. Characters go straight into the current row; the rules run only
// when the row is full or the text is flushed.
class TextBoxBuffer : public std::streambuf {
 public:
  TextBoxBuffer(int width, int height, LayoutMode mode);

 protected:
  int overflow(int c) override;
  int sync() override { return 0; }

  void Flush();
  void MoveTo(int column, int row);
  void MarkEnd();
  void Centre();
  // Stores the byte as one cell with its code page 437 glyph, which the wrapping
  // rules never read as a line feed.
  void PutLiteral(char c);
  // The write position after a flush.
  int Column();
  int Row();
  int UsedWidth();
  int UsedHeight();
  int Width() const { return width_; }
  NonnullRef<TextBlock> FinishUTextBlock();

 private:
  // Runs the wrapping rules over what was written since the last run. With a
  // cell the cell is stored afterwards if there is room; with null the text has
  // ended (a flush). Returns false when the cell was refused.
  bool Wrap(const Cell* cell);
  // Takes one byte of text: collects a UTF-8 sequence, then stores its cells.
  bool TakeByte(unsigned char byte);
  // Stores a decoded character (its cells, or a mark over the cell before).
  bool StoreCharacter(char32_t ch, int width);
  // Stores the bytes of an unfinished UTF-8 sequence by their glyphs.
  void FlushPending();
  // Moves the characters from the word start to the write position to the next
  // row, finishing the current row before them.
  void BreakLine();
  void FinishRow(int p);
  // Writes the overflow marker over the last row; every later character is refused.
  void Overflow();
  void Place(int column, int row);
  // The put area holds the write position between runs of the rules.
  void Pull();
  void Push();
  bool RowFull() const { return has_area_ && write_ == area_end_; }

  int width_;    // the size's width; the grid has one more column of slack
  int columns_;  // width_ + 1, or 0 for an empty grid
  int rows_;
  std::vector<Cell> cells_;
  unsigned char pending_[4] = {};  // a UTF-8 sequence being collected
  int pending_length_ = 0;
  int pending_needed_ = 0;
  bool full_ = false;
  int used_width_;
  int used_height_ = 0;
  int start_column_ = 0;
  int row_ = 0;
  // Cell indexes into cells_.
  int row_start_ = 0;
  int scan_ = 0;
  int word_start_ = 0;
  int write_ = 0;
  int area_end_ = 0;
  bool has_area_ = false;
  int end_column_ = 0;
  int end_row_ = 0;
};

// An output stream that lays text out into a grid of a given size: words wrap
// whole to the next row, a word longer than a row is broken, a line feed starts a
// new row, trailing blanks do not count, and text that does not fit ends with
// "!!! TEXT WILL NOT FIT !!!" on the last row. Items print into it with their
// ordinary output operations.
class TextBox : private TextBoxBuffer, public LayoutStream {
 public:
  TextBox(int width, int height, LayoutMode mode);
  TextBox(XY size, LayoutMode mode);
  TextBox(const TextBox&) = delete;
  TextBox& operator=(const TextBox&) = delete;

  // Applies the wrapping rules to everything written so far.
  void Flush() { TextBoxBuffer::Flush(); }
  // Continues writing at (column, row); a negative coordinate keeps the current one.
  void MoveTo(int column, int row) { TextBoxBuffer::MoveTo(column, row); }
  // Records the current position as the block's end position.
  void MarkEnd() { TextBoxBuffer::MarkEnd(); }
  // Centres every used row within the used width.
  void Centre() { TextBoxBuffer::Centre(); }
  void MMarkEndV() override { MarkEnd(); }
  void MCentreV() override { Centre(); }
  void MPutLiteralV(char c) override { PutLiteral(c); }
  void MMoveToV(int column, int row) override { MoveTo(column, row); }
  int MColumnI() override { return Column(); }
  int MRowI() override { return Row(); }
  int MWidthI() override { return Width(); }
  // The write position, after the wrapping rules placed what was written.
  int Column() { return TextBoxBuffer::Column(); }
  int Row() { return TextBoxBuffer::Row(); }
  int UsedWidth() { return TextBoxBuffer::UsedWidth(); }
  int UsedHeight() { return TextBoxBuffer::UsedHeight(); }
  XY UsedSizeUXY();
  // The used part of the grid as a new block.
  NonnullRef<TextBlock> FinishUTextBlock() { return TextBoxBuffer::FinishUTextBlock(); }
};
