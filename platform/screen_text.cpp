/*
 * Turns byte strings into screen cells and measures them. DecodeUnit is the one decoder: printable
 * ASCII passes as is, valid UTF-8 outside the rejected categories becomes its character with a
 * width from utf8proc, and any other byte becomes its code page 437 glyph. AppendTextCells,
 * TextWidth and the character-stepping functions all walk text through it. The rest encodes UTF-8,
 * turns cells back into text, upper-cases, and repairs split wide characters.
 */
#include "platform/screen_text.h"

#include <utf8proc.h>

#include <algorithm>

#include "platform/cp437.h"

namespace {

// One piece of a text: a character, or a byte shown by its glyph.
struct Unit {
  // Byte offset just past the unit, where the next decode starts.
  size_t end;
  char32_t ch;
  int width;  // 0 a combining mark, 1 or 2 cells
};

bool ShownAsBytes(char32_t ch) {
  switch (utf8proc_category(static_cast<utf8proc_int32_t>(ch))) {
    // Controls (C1 ones can start escape sequences), format characters (bidi
    // overrides reorder what follows), and code points with no character.
    case UTF8PROC_CATEGORY_CC:
    case UTF8PROC_CATEGORY_CF:
    case UTF8PROC_CATEGORY_CS:
    case UTF8PROC_CATEGORY_CO:
    case UTF8PROC_CATEGORY_CN:
    // Line and paragraph separators are rejected too, so their bytes also become glyphs.
    case UTF8PROC_CATEGORY_ZL:
    case UTF8PROC_CATEGORY_ZP:
      return true;
    default:
      return false;
  }
}

Unit DecodeUnit(std::string_view text, size_t pos) {
  const auto byte = static_cast<uint8_t>(text[pos]);
  // Printable ASCII is its own one-cell character without decoding.
  if (byte >= 0x20 && byte < 0x7F) return {pos + 1, byte, 1};
  // DecodeUtf8 advances end past the sequence; a negative result is taken as no character.
  if (byte >= 0x80) {
    size_t end = pos;
    const long ch = DecodeUtf8(text, end);
    if (ch >= 0 && !ShownAsBytes(static_cast<char32_t>(ch))) {
      return {end, static_cast<char32_t>(ch), CharacterWidth(static_cast<char32_t>(ch))};
    }
  }
  // Everything else advances one byte as one glyph cell, NUL showing as a blank: U+202E (bytes E2
  // 80 AE, a format character) becomes three cells.
  return {pos + 1, byte == 0 ? U' ' : Cp437ToUnicode(byte), 1};
}

}  // namespace

int CharacterWidth(char32_t ch) {
  const auto category = utf8proc_category(static_cast<utf8proc_int32_t>(ch));
  // Nonspacing and enclosing marks take no cell; whatever utf8proc rates 2 or more takes two, and
  // the rest, zero-width characters included, take one.
  if (category == UTF8PROC_CATEGORY_MN || category == UTF8PROC_CATEGORY_ME) return 0;
  return utf8proc_charwidth(static_cast<utf8proc_int32_t>(ch)) >= 2 ? 2 : 1;
}

bool IsUsableCharacter(char32_t ch) {
  // Rejects C0 controls and DEL on top of the categories ShownAsBytes rejects.
  return ch >= 0x20 && ch != 0x7F && !ShownAsBytes(ch);
}

Cell Cp437Cell(uint8_t byte, uint8_t attr) {
  Cell cell;
  cell.ch = byte == 0 ? U' ' : Cp437ToUnicode(byte);
  cell.attr = attr;
  return cell;
}

void AppendTextCells(std::string_view text, uint8_t attr, std::vector<Cell>& out) {
  const size_t first = out.size();
  for (size_t pos = 0; pos < text.size();) {
    const Unit unit = DecodeUnit(text, pos);
    if (unit.width == 0) {
      // A mark joins the character before it; with none, it stands over a blank.
      if (out.size() == first) out.push_back(Cell{U' ', attr});
      Cell* base = &out.back();
      // After a wide character the last cell is its right half, so the mark goes on the left half
      // holding the character.
      if (base->part == CellPart::kWideRight) base = &out[out.size() - 2];
      // A cell keeps at most two marks; any further ones are dropped.
      if (base->marks[0] == 0) {
        base->marks[0] = unit.ch;
      } else if (base->marks[1] == 0) {
        base->marks[1] = unit.ch;
      }
    } else if (unit.width == 2) {
      // The right half is a blank that CellsToUtf8 skips.
      out.push_back(Cell{unit.ch, attr, CellPart::kWideLeft});
      out.push_back(Cell{U' ', attr, CellPart::kWideRight});
    } else {
      out.push_back(Cell{unit.ch, attr});
    }
    pos = unit.end;
  }
}

std::vector<Cell> TextCells(std::string_view text, uint8_t attr) {
  std::vector<Cell> cells;
  cells.reserve(text.size());
  AppendTextCells(text, attr, cells);
  return cells;
}

int TextWidth(std::string_view text) {
  int width = 0;
  for (size_t pos = 0; pos < text.size();) {
    const Unit unit = DecodeUnit(text, pos);
    width += unit.width;
    // A mark with nothing before it stands over a blank.
    if (unit.width == 0 && pos == 0) width = 1;
    pos = unit.end;
  }
  return width;
}

size_t NextCharacterEnd(std::string_view text, size_t pos) {
  // At or past the end the end itself comes back, so callers can step without checking.
  if (pos >= text.size()) return text.size();
  pos = DecodeUnit(text, pos).end;
  // Following marks belong to the same character: "e" then U+0301 (two bytes) gives 3 from pos 0.
  while (pos < text.size()) {
    const Unit unit = DecodeUnit(text, pos);
    if (unit.width != 0) break;
    pos = unit.end;
  }
  return pos;
}

size_t PreviousCharacterStart(std::string_view text, size_t pos) {
  size_t start = 0;
  // Walks forward from the start, as a character's start cannot be found by stepping back over
  // marks and glyph bytes; it returns the start of the character whose end reaches pos, and 0 for
  // pos 0.
  for (size_t at = 0; at < pos && at < text.size();) {
    const size_t end = NextCharacterEnd(text, at);
    if (end >= pos) return at;
    start = at = end;
  }
  return start;
}

size_t PrefixWithin(std::string_view text, int columns) {
  int used = 0;
  size_t pos = 0;
  while (pos < text.size()) {
    const size_t end = NextCharacterEnd(text, pos);
    // Each whole character with its marks is measured, so none is split: 3 columns over "a", a
    // wide character and "b" stop before "b".
    const int width = TextWidth(text.substr(pos, end - pos));
    if (used + width > columns) break;
    used += width;
    pos = end;
  }
  return pos;
}

void AppendUtf8(std::string& out, char32_t ch) {
  // Picks 1 to 4 bytes by range: U+00E9 gives C3 A9.
  if (ch < 0x80) {
    out += static_cast<char>(ch);
  } else if (ch < 0x800) {
    out += static_cast<char>(0xC0 | (ch >> 6));
    out += static_cast<char>(0x80 | (ch & 0x3F));
  } else if (ch < 0x10000) {
    out += static_cast<char>(0xE0 | (ch >> 12));
    out += static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (ch & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (ch >> 18));
    out += static_cast<char>(0x80 | ((ch >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (ch & 0x3F));
  }
}

std::string ControlPictures(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    const auto byte = static_cast<uint8_t>(c);
    // Only C0 controls and DEL are replaced; bytes 0x80 and up pass unchanged, keeping UTF-8
    // intact.
    if (byte < 0x20 || byte == 0x7F) {
      AppendUtf8(out, Cp437ToUnicode(byte));
    } else {
      out += c;
    }
  }
  return out;
}

std::string CellsToUtf8(const Cell* cells, size_t count) {
  std::string out;
  out.reserve(count);
  for (size_t i = 0; i < count; ++i) {
    const Cell& cell = cells[i];
    if (cell.part == CellPart::kWideRight) continue;
    AppendUtf8(out, cell.ch);
    // Zero marks are unused slots.
    for (char32_t mark : cell.marks) {
      if (mark != 0) AppendUtf8(out, mark);
    }
  }
  return out;
}

std::string UpperText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  bool valid = true;
  // The first invalid sequence stops decoding and the whole text is redone by the ASCII rule, so
  // one text never mixes both rules.
  for (size_t pos = 0; pos < text.size() && valid;) {
    const long ch = DecodeUtf8(text, pos);
    if (ch < 0) {
      valid = false;
    } else {
      AppendUtf8(out, static_cast<char32_t>(utf8proc_toupper(static_cast<utf8proc_int32_t>(ch))));
    }
  }
  if (valid) return out;
  out.assign(text);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

void MendWideHalves(Cell* row, int columns, int& x1, int& x2) {
  // One cell beyond each side is checked, since a replaced cell can orphan the neighbouring half
  // of a wide character.
  const int from = std::max(x1 - 1, 0);
  const int to = std::min(x2 + 1, columns);
  for (int x = from; x < to; ++x) {
    Cell& cell = row[x];
    const bool lone_left = cell.part == CellPart::kWideLeft &&
                           (x + 1 >= columns || row[x + 1].part != CellPart::kWideRight);
    const bool lone_right =
        cell.part == CellPart::kWideRight && (x == 0 || row[x - 1].part != CellPart::kWideLeft);
    // The orphan becomes a blank keeping its attribute, and the range widens over it: replacing x
    // = 5 with a left half at 4 makes x1 4.
    if (lone_left || lone_right) {
      cell = Cell{U' ', cell.attr};
      x1 = std::min(x1, x);
      x2 = std::max(x2, x + 1);
    }
  }
}
