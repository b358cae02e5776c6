/*
 * Implements a one-line text field, with an optional label row above it. The pane owns its text as
 * a heap NUL-terminated UTF-8 buffer: length_ counts bytes, and index_ is the cursor's byte
 * offset. MEditV moves by whole characters and splices each insert or delete into a fresh buffer.
 * AdjustScrollingV then picks the cursor's screen column and whether "..." marks each cut side.
 * MHandleJobI offers the editing commands for key and menu-listing jobs and paints for display
 * jobs.
 */
#include "ui/line_edit_pane.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "core/heap.h"
#include "core/string_item.h"
#include "platform/console.h"
#include "platform/key_decoder.h"
#include "platform/screen_text.h"
#include "ui/confirm_pane.h"
#include "ui/keys.h"
#include "ui/xy.h"

namespace {

constexpr char kMore[] = "...";
// Columns beyond this console width are added to the field's best width.
constexpr int kNarrowScreen = 80;
// Must equal the length of kMore.
constexpr int kMoreLength = 3;
// Shown for a character chosen from a menu rather than typed.
constexpr char kMenuCharacter = 'A';

bool Offerable(const Job* job) {
  return job->pending() && (job->kind() == JobKind::kKey || job->kind() == JobKind::kMenuListing);
}

// A heap copy of length bytes of text, NUL-terminated.
char* HeapCopy(const char* text, std::int32_t length) {
  // One byte more for the NUL. A zero length copies nothing, so the source may then be any
  // pointer.
  auto* copy = static_cast<char*>(HeapAllocRounded(static_cast<std::size_t>(length) + 1));
  if (length > 0) std::memcpy(copy, text, static_cast<std::size_t>(length));
  copy[length] = '\0';
  return copy;
}

std::int32_t LengthOf(const char* text) {
  // A null text counts as empty.
  return text != nullptr ? static_cast<std::int32_t>(std::strlen(text)) : 0;
}

}  // namespace

LineEditPane::LineEditPane(Pane* parent, const char* text, const char* label)
    : TextPane(parent, nullptr, nullptr) {
  // The text is copied, so the caller keeps its own string. A null label stores no label, which
  // leaves a single row.
  MSetTextV(text);
  if (label != nullptr) {
    label_length_ = LengthOf(label);
    label_ = HeapCopy(label, label_length_);
  }
}

LineEditPane::~LineEditPane() {
  // Both buffers came from HeapAllocRounded.
  HeapFreeNull(text_);
  HeapFreeNull(label_);
}

void LineEditPane::ReplaceTextV(char* text, std::int32_t length) {
  // text must come from HeapAllocRounded, because the next replacement or the destructor frees it.
  HeapFreeNull(text_);
  text_ = text;
  length_ = length;
  SetTextV(text_);
}

void LineEditPane::MSetTextV(const char* text) {
  const std::int32_t length = LengthOf(text);
  ReplaceTextV(HeapCopy(text != nullptr ? text : "", length), length);
  // A new text puts the cursor after its end and starts the scrolling afresh.
  index_ = length_;
  AdjustScrollingV(0, true);
}

std::int32_t LineEditPane::CursorCell() const {
  // Counts screen cells, not bytes, for the text before the cursor.
  return TextWidth(std::string_view(text_, static_cast<std::size_t>(index_)));
}

void LineEditPane::MEditV(std::int32_t move, int remove, int ch) {
  // The first edit that changes text clears the starting text, so typing replaces it; a move or
  // Backspace first keeps it.
  if (edited_ == 0 && move >= 0 && (remove != 0 || ch != 0)) MSetTextV(nullptr);
  const std::int32_t old_cell = CursorCell();
  const std::string_view whole(text_, static_cast<std::size_t>(length_));
  // The cursor moves by characters: a character's bytes and its marks go as one.
  bool stopped = move < 0 && index_ == 0;
  for (; move < 0 && index_ > 0; ++move) {
    index_ = static_cast<std::int32_t>(PreviousCharacterStart(whole, index_));
  }
  for (; move > 0 && index_ < length_; --move) {
    index_ = static_cast<std::int32_t>(NextCharacterEnd(whole, index_));
  }
  if (!stopped) {
    // Nothing is deleted at the end of the text.
    const bool deleting = remove != 0 && index_ < length_;
    if (deleting || ch != 0) {
      std::string inserted;
      if (ch == -1) {
        // -1 inserts the placeholder that stands for a character chosen from a menu.
        inserted = kMenuCharacter;
      } else if (ch != 0) {
        AppendUtf8(inserted, static_cast<char32_t>(ch));
      }
      const std::int32_t kept = index_;
      const auto rest_from =
          static_cast<std::int32_t>(deleting ? NextCharacterEnd(whole, index_) : index_);
      const auto added = static_cast<std::int32_t>(inserted.size());
      // Example: "abcd" with index_ 1, deleting and inserting 'X': kept 1, rest_from 2, added 1,
      // length 4. The result is "aXcd" with index_ 2.
      const std::int32_t length = kept + added + (length_ - rest_from);
      auto* text = static_cast<char*>(HeapAllocRounded(static_cast<std::size_t>(length) + 1));
      std::memcpy(text, text_, static_cast<std::size_t>(kept));
      std::memcpy(text + kept, inserted.data(), inserted.size());
      std::memcpy(text + kept + added, text_ + rest_from,
                  static_cast<std::size_t>(length_ - rest_from));
      text[length] = '\0';
      index_ += added;
      ReplaceTextV(text, length);
    }
  }
  // Passing the cursor's move in cells lets the view follow it instead of jumping.
  AdjustScrollingV(CursorCell() - old_cell, false);
  MShowV();
  // Set after moves too, so once the cursor has moved, typing no longer clears the text.
  edited_ = 1;
}

void LineEditPane::AdjustScrollingV(std::int32_t delta, bool reset) {
  const std::int32_t w = width();
  // In cells: where the cursor stands in the whole text, and how wide the text is.
  const std::int32_t cursor = CursorCell();
  const std::int32_t length = TextWidth(std::string_view(text_, static_cast<std::size_t>(length_)));
  if (reset) {
    cut_left_ = 0;
    cut_right_ = 0;
    column_ = 0;
  }
  // The "..." marks take three columns on a cut side; the cursor stays off them.
  std::int32_t column = std::max(column_ + delta, cut_left_ != 0 ? kMoreLength : 0);
  // A cut right side keeps the last four columns clear: three for the marks and one beyond.
  const std::int32_t last = std::max(cut_right_ != 0 ? w - kMoreLength - 1 : w - 1, 0);
  // The column cannot pass the cursor's cell, or the text would start right of column 0.
  column = std::min({column, last, cursor});
  const std::int32_t hidden = cursor - column;
  if (hidden > 0) {
    // When the text after the cursor leaves room, the cursor moves right to show hidden text.
    // Example: w=10, width 20, cursor 20 after a reset: room 9, so column 9 with only the left
    // side cut.
    const std::int32_t room = w - (length - cursor) - column - 1;
    if (room > 0) column += std::min(hidden, room);
  }
  cut_left_ = column < cursor ? 1 : 0;
  cut_right_ = w - column - 1 < length - cursor ? 1 : 0;
  column_ = column;
}

void LineEditPane::MSetRectV(int x1, int y1, int x2, int y2) {
  // A new width makes the old scrolling meaningless, so it starts afresh.
  TextPane::MSetRectV(x1, y1, x2, y2);
  AdjustScrollingV(0, true);
}

XY LineEditPane::MBestInRangeSizeUXY(XY, XY maximum) {
  // One cell more for the cursor after the last character.
  std::int32_t w = TextWidth(std::string_view(text_, static_cast<std::size_t>(length_))) + 1;
  std::int32_t h = 1;
  if (label_ != nullptr) {
    w = std::max(w, TextWidth(std::string_view(label_, static_cast<std::size_t>(label_length_))));
    h = 2;
  }
  // On a screen wider than 80 columns the field takes the extra width too, so long paths
  // and names show whole.
  w += std::max(0, TheConsole().Columns() - kNarrowScreen);
  return XY(std::min<std::int32_t>(w, maximum.x()), std::min<std::int32_t>(h, maximum.y()));
}

int LineEditPane::MHandleJobI() {
  // Key and menu-listing jobs get the commands, and display jobs paint; the result is 0 either
  // way.
  if (Offerable(job())) {
    MSetAnchorV();
    OfferCommandsV();
  }
  if (job()->kind() == JobKind::kDisplay) PaintV();
  return 0;
}

void LineEditPane::OfferCommandsV() {
  {
    OfferGroup group(*this, "Character Cursor Movement");
    if (MOfferI(key::kLeft, "Left") != 0) MEditV(-1, 0, 0);
    if (MOfferI(key::kRight, "Right") != 0) MEditV(1, 0, 0);
    // Each step moves at least one byte, so index_ steps always reach the start.
    if (MOfferI(key::kHome, "Beginning of Line") != 0) MEditV(-index_, 0, 0);
    if (MOfferI(key::kEnd, "End of Line") != 0) MEditV(length_ - index_, 0, 0);
  }
  {
    OfferGroup group(*this, "Character Editting");
    // Host names hold blanks and letters of any script, so the field types them
    // all; DEL, which the keyboard sends as Backspace, is no character.
    const Job* j = job();
    // Code 127 from Backspace must not be typed as a character.
    const bool del_byte = j->kind() == JobKind::kKey && j->low() == 127;
    if (!del_byte) {
      const int ch = MOfferRangeI(32, 126, StringItem::MakeInternedU("Text Character"));
      // In overstrike mode the character also deletes the one under the cursor, so it replaces it.
      if (ch != 0) MEditV(0, overstrike_, ch);
    }
    // Offered with no label and only for a text job, so menus never list it.
    if (IsTextJob(job()) && MOfferI(key::kText, nullptr) != 0) TypeTextV(TextReport());
    if (MOfferI(key::kDel, "Delete") != 0) MEditV(0, 1, 0);
    if (MOfferI(key::kBackspace, "Backspace and Delete") != 0) {
      // In overstrike mode Backspace only moves left.
      MEditV(-1, overstrike_ != 0 ? 0 : 1, 0);
    }
  }
  if (MOfferI(key::kIns, "Character Insert/Overstrike") != 0) ToggleOverstrikeV();
}

void LineEditPane::TypeTextV(char32_t ch) {
  if (IsUsableCharacter(ch)) {
    MEditV(0, overstrike_, static_cast<int>(ch));
    return;
  }
  // Refused aloud: a character dropped without a word would make another name.
  char code[16];
  // Example: 0xE9 gives "U+00E9"; the buffer holds up to eight hex digits.
  std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(ch));
  ConfirmContinueI(nullptr, "This character cannot be typed here.\nCharacter = ", code);
}

void LineEditPane::ToggleOverstrikeV() {
  overstrike_ = overstrike_ != 0 ? 0 : 1;
  AdjustScrollingV(0, false);
  MShowV();
  // Counts as an edit, so later typing keeps the starting text.
  edited_ = 1;
}

void LineEditPane::PaintV() {
  const ColourPairs& colours = Colours();
  const bool active = MIsActiveI() != 0;
  Ref<List>& region = job()->region();
  const int w = width();
  // The field sits on row 1 when a label takes row 0.
  const int row = label_ != nullptr ? 1 : 0;

  MSetColourV(active ? colours.active_selection : colours.list);
  MSetCursorV(column_, row, overstrike_ != 0 ? CursorShape::kBlock : CursorShape::kUnderline,
              region.get());
  const std::string_view whole(text_, static_cast<std::size_t>(length_));
  // The character under the cursor is drawn in the selection colour; at the end a space shows the
  // cursor.
  if (index_ < length_) {
    const std::size_t end = NextCharacterEnd(whole, static_cast<std::size_t>(index_));
    MPutTextV(text_ + index_, static_cast<int>(end - index_), region, column_, row);
  } else {
    MPutCharV(' ', column_, row, region);
  }

  MSetColourV(active ? colours.list : colours.inactive_selection);
  if (cut_left_ != 0) MPutTextV(kMore, kMoreLength, region, 0, row);
  if (cut_right_ != 0) MPutTextV(kMore, kMoreLength, region, w - kMoreLength, row);
  const std::vector<Cell> cells = TextCells(whole);
  // The cell shown at column 0. Example: cursor cell 20 at column 9 gives first 11, then up to w
  // cells follow.
  const std::int32_t first = CursorCell() - column_;
  const auto shown = std::min<std::int32_t>(static_cast<std::int32_t>(cells.size()) - first, w);
  if (first >= 0 && shown > 0) MPutCellsV(cells.data() + first, shown, region, 0, row);
  // Blanks the rest of the field's row.
  MFillCharV(Bounds::Of(0, row, w - 1, row), ' ', region);

  MSetColourV(colours.default_pair);
  // The label and the rest of the pane use the default colours.
  if (label_ != nullptr) MPutTextV(label_, label_length_, region, 0, 0);
  MFillCharV(MGetWholeURect(), ' ', region);
}
