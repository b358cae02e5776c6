#include "platform/code_page.h"

#include <utility>

bool Utf8ToCp437(std::string_view utf8, std::string& out) {
  std::string result;
  result.reserve(utf8.size());
  for (size_t i = 0; i < utf8.size();) {
    long ch = DecodeUtf8(utf8, i);
    if (ch < 0) return false;
    int byte = UnicodeToCp437(static_cast<char32_t>(ch));
    // The pictures of the control bytes are glyphs, not characters of names: a name
    // holding one keeps its bytes, so it converts back to the same host name.
    if (byte < 0 || (byte < 0x80 && ch >= 0x80)) return false;
    result += static_cast<char>(byte);
  }
  out = std::move(result);
  return true;
}

std::string Cp437NameToUtf8(std::string_view cp437) {
  std::string out;
  out.reserve(cp437.size() + 8);
  for (char c : cp437) {
    auto byte = static_cast<unsigned char>(c);
    if (byte < 0x80) {
      out += c;
    } else {
      AppendCp437AsUtf8(out, byte);
    }
  }
  return out;
}

bool IsUtf8OutsideCp437(std::string_view text) {
  bool outside = false;
  for (size_t i = 0; i < text.size();) {
    long ch = DecodeUtf8(text, i);
    if (ch < 0) return false;
    int byte = UnicodeToCp437(static_cast<char32_t>(ch));
    if (byte < 0 || (byte < 0x80 && ch >= 0x80)) outside = true;
  }
  return outside;
}
