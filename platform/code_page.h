#pragma once

#include <string>
#include <string_view>

// Code page 437, the character set of DOS names and of the screen, against Unicode.

// The Unicode character a code page 437 byte shows as: 0x00-0x1F and 0x7F are their
// glyphs (0x01 is U+263A), 0x20-0x7E are ASCII, 0x80-0xFF the accented letters, Greek,
// box drawing and symbols.
char32_t Cp437ToUnicode(unsigned char byte);

// The code page 437 byte for a Unicode character; characters 0x00-0x7F stand for
// themselves. -1 when the code page has no such character.
int UnicodeToCp437(char32_t ch);

// Converts UTF-8 to code page 437; false (out unchanged) when the text is not valid UTF-8
// or holds a character the code page lacks.
bool Utf8ToCp437(std::string_view utf8, std::string& out);

// Converts code page 437 bytes to UTF-8; ASCII stays as it is.
std::string Cp437ToUtf8(std::string_view cp437);

// True when the text is valid UTF-8 and holds a character that code page 437 lacks: a host
// name the DOS view shows with its bytes kept.
bool IsUtf8OutsideCp437(std::string_view text);
