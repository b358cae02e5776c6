#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Code page 437, the character set of the PC screen, against Unicode.
//
// Every byte has a glyph: 0x01-0x1F are the PC's pictures (☺ ☻ ♥ ...), 0x7F is ⌂,
// 0x80-0xFF the accented letters, line drawing and symbols. 0x00 maps to U+0000;
// whoever draws it shows a blank.

// The Unicode code point of a CP437 byte's glyph.
char32_t Cp437ToUnicode(uint8_t byte);

// The CP437 byte for a code point, or -1 when CP437 has none. ASCII (U+0000-U+007F)
// maps to itself; the pictures U+263A, U+2302, ... map to 0x01-0x1F and 0x7F.
int UnicodeToCp437(char32_t code_point);

// Appends the UTF-8 form of a CP437 byte's glyph.
void AppendCp437AsUtf8(std::string& out, uint8_t byte);

// A CP437 text as UTF-8, every byte by its glyph (the screen's view).
std::string Cp437GlyphsToUtf8(std::string_view cp437);

// Decodes one UTF-8 character at text[pos] and advances pos; -1 for an invalid,
// overlong or truncated sequence, or a surrogate.
long DecodeUtf8(std::string_view text, size_t& pos);

// A UTF-8 text as CP437; nullopt when it is not valid UTF-8 or holds a character
// that CP437 lacks.
std::optional<std::string> Utf8ToCp437(std::string_view utf8);
