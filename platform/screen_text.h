#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/console.h"

// Text as the screen shows it. A valid UTF-8 sequence is its character (a wide one takes
// two cells, a combining mark joins the character before it); every other byte, and every
// control byte, is one cell with its code page 437 glyph. So no byte of a name or a file
// can reach the terminal as an escape sequence.

// The cell of a code page 437 byte's glyph.
Cell Cp437Cell(uint8_t byte, uint8_t attr = 0x07);

// The cells of a text.
void AppendTextCells(std::string_view text, uint8_t attr, std::vector<Cell>& out);
std::vector<Cell> TextCells(std::string_view text, uint8_t attr = 0x07);

// How many cells the text takes.
int TextWidth(std::string_view text);

// The end of the character that starts at pos (a character with its combining marks, or
// one byte shown by its glyph), and the start of the one before pos.
size_t NextCharacterEnd(std::string_view text, size_t pos);
size_t PreviousCharacterStart(std::string_view text, size_t pos);

// The bytes of the longest start of the text that takes at most the columns given.
size_t PrefixWithin(std::string_view text, int columns);

// How a decoded character shows: 0 a combining mark, 1 one cell, 2 a wide character.
int CharacterWidth(char32_t ch);

// True for a character a name or typed text may hold: not a control, surrogate,
// unassigned or private-use code point.
bool IsUsableCharacter(char32_t ch);

void AppendUtf8(std::string& out, char32_t ch);

// The text with each control byte (a line feed too) replaced by its glyph in UTF-8: for
// names in texts whose line feeds break rows.
std::string ControlPictures(std::string_view text);

// A row of cells as UTF-8 text: right halves are skipped, marks follow their base.
std::string CellsToUtf8(const Cell* cells, size_t count);

// Letters in upper case by Unicode's simple case mapping when the text is valid UTF-8;
// otherwise only ASCII letters, the other bytes kept.
std::string UpperText(std::string_view text);

// Mends a row after cells were replaced from x1 to x2 (exclusive): half of a wide
// character without its other half becomes a blank. Widens [x1, x2) to the cells it
// changed.
void MendWideHalves(Cell* row, int columns, int& x1, int& x2);
