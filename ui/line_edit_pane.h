#pragma once

#include <cstdint>

#include "ui/text_pane.h"

// One line of text edited in place: insert and overstrike modes, a cursor moved
// with the arrows, Home and End, Del and Backspace, and an optional label row
// above the edit row. A text longer than the field scrolls sideways, with "..."
// where text is hidden on either side.
//
// The field starts not edited: typing a character or pressing Del first
// replaces the preset text, while moving the cursor first keeps it for editing.
// Enter is not a field command; it reaches the dialog around the field.
class LineEditPane : public TextPane {
 public:
  // The text (null: empty) and the label (null: no label row) are copied. The
  // cursor stands at the end of the text, in insert mode.
  LineEditPane(Pane* parent, const char* text, const char* label);
  ~LineEditPane() override;

  // The text becomes a copy of the given one (null: empty), with the cursor at
  // its end and the scrolling started afresh. Nothing is redrawn.
  void MSetTextV(const char* text);
  // Moves the cursor by `move` characters, then deletes the character under it
  // when `remove` is set, then inserts the character `ch` (a Unicode code point)
  // when it is not 0 (-1: a character chosen from a menu, which inserts "A"). A
  // move to the left past the start stops there; at the start already, nothing is
  // deleted or inserted. Repaints. The text is UTF-8 (or bytes shown by their
  // glyphs); a character is its bytes with its combining marks.
  void MEditV(std::int32_t move, int remove, int ch);

  // Places the field and starts the scrolling afresh.
  void MSetRectV(int x1, int y1, int x2, int y2) override;
  // The text and the cursor cell on one row; with a label, at least the
  // label's width on two rows; on a screen wider than 80 columns, wider by the
  // extra columns. Within the maximum.
  XY MBestInRangeSizeUXY(XY minimum, XY maximum) override;
  // The editing commands, then painting. Always 0: the dialog ends the input.
  int MHandleJobI() override;

  const char* edit_text() const { return text_; }
  std::int32_t text_length() const { return length_; }
  // Null when the field has no label.
  const char* label() const { return label_; }
  // The byte of the text the cursor stands on.
  std::int32_t cursor_index() const { return index_; }
  // The column of the field the cursor is shown in.
  std::int32_t cursor_column() const { return column_; }
  int overstrike() const { return overstrike_; }
  int edited() const { return edited_; }
  int cut_left() const { return cut_left_; }
  int cut_right() const { return cut_right_; }

 private:
  void OfferCommandsV();
  void ToggleOverstrikeV();
  // A typed character beyond ASCII: inserted, or refused with a message when no
  // name or text may hold it (a control or format character, no character at all).
  void TypeTextV(char32_t ch);
  // The cell of the whole text the cursor stands on.
  std::int32_t CursorCell() const;
  // Takes the heap text over as the field's text.
  void ReplaceTextV(char* text, std::int32_t length);
  // Keeps the cursor column inside the field after the cursor moved by delta,
  // bringing back hidden text on the left while there is room on the right.
  void AdjustScrollingV(std::int32_t delta, bool reset);
  void PaintV();

  std::int16_t overstrike_ = 0;
  std::int16_t edited_ = 0;
  std::int32_t column_ = 0;
  std::int32_t index_ = 0;
  std::int16_t cut_left_ = 0;
  std::int16_t cut_right_ = 0;
  char* text_ = nullptr;
  std::int32_t length_ = 0;
  char* label_ = nullptr;
  std::int32_t label_length_ = 0;
};
