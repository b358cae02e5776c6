#pragma once

#include <string>
#include <string_view>

#include "platform/cp437.h"

// Host names against their code page 437 spelling in the DOS view.

// Converts UTF-8 to code page 437; false (out unchanged) when the text is not valid UTF-8
// or holds a character the code page lacks.
bool Utf8ToCp437(std::string_view utf8, std::string& out);

// Converts a code page 437 name to UTF-8; ASCII bytes, control bytes included, stay as
// they are, the upper half becomes its characters.
std::string Cp437NameToUtf8(std::string_view cp437);

// True when the text is valid UTF-8 and holds a character that code page 437 lacks: a host
// name the DOS view shows with its bytes kept.
bool IsUtf8OutsideCp437(std::string_view text);
