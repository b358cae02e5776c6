/*
 * Converts between code page 437 bytes and Unicode code points using two fixed glyph tables and a
 * reverse table built and sorted at compile time. DecodeUtf8 reads one code point, and the
 * converters build on it and on the byte-to-glyph and glyph-to-byte lookups. Any failure makes the
 * optional-returning Utf8ToCp437 give nullopt.
 */
#include "platform/cp437.h"

#include <algorithm>
#include <array>

namespace {

// Glyphs of the control bytes 0x00-0x1F.
constexpr char16_t kLow[32] = {
    0x0000, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,  // 00-07
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,  // 08-0F
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,  // 10-17
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,  // 18-1F
};

constexpr char16_t kHouse = 0x2302;  // 0x7F

// Glyphs of 0x80-0xFF.
constexpr char16_t kHigh[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 80
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,  // 88
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 90
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,  // 98
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // A0
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,  // A8
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // B0
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,  // B8
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // C0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,  // C8
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // D0
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,  // D8
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  // E0
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,  // E8
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  // F0
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,  // F8
};

struct Reverse {
  char16_t code_point;
  uint8_t byte;
};

// Every non-ASCII glyph with its byte, sorted by code point for binary search.
constexpr auto kReverse = [] {
  // Holds 31 control glyphs (byte 0 is left out), the 0x7F glyph and 128 high glyphs.
  std::array<Reverse, 31 + 1 + 128> table{};
  size_t n = 0;
  for (int b = 1; b < 32; ++b) table[n++] = {kLow[b], static_cast<uint8_t>(b)};
  table[n++] = {kHouse, 0x7F};
  for (int b = 0; b < 128; ++b) table[n++] = {kHigh[b], static_cast<uint8_t>(0x80 + b)};
  std::sort(table.begin(), table.end(),
            [](const Reverse& a, const Reverse& b) { return a.code_point < b.code_point; });
  return table;
}();

}  // namespace

long DecodeUtf8(std::string_view text, size_t& pos) {
  // pos must be below text.size(). It is advanced past the sequence on success and may stop
  // partway on failure.
  auto lead = static_cast<unsigned char>(text[pos++]);
  if (lead < 0x80) return lead;
  int more;
  char32_t cp;
  char32_t min;
  // 0xC0, 0xC1 and 0xF5 and above cannot start a valid sequence, and stray continuation bytes
  // 0x80-0xBF also fall to the else.
  if (lead >= 0xC2 && lead <= 0xDF) {
    more = 1, cp = lead & 0x1F, min = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    more = 2, cp = lead & 0x0F, min = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    more = 3, cp = lead & 0x07, min = 0x10000;
  } else {
    return -1;
  }
  for (; more > 0; --more) {
    if (pos >= text.size()) return -1;
    auto c = static_cast<unsigned char>(text[pos]);
    if ((c & 0xC0) != 0x80) return -1;
    // For E2 94 80, cp starts as 0x2, becomes (0x2<<6)|0x14 = 0x94, then (0x94<<6)|0x00 = 0x2500.
    cp = (cp << 6) | (c & 0x3F);
    ++pos;
  }
  // Rejects overlong forms by the minimum, values above the Unicode range, and surrogate halves.
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return -1;
  return static_cast<long>(cp);
}

char32_t Cp437ToUnicode(uint8_t byte) {
  if (byte < 0x20) return kLow[byte];
  if (byte == 0x7F) return kHouse;
  if (byte >= 0x80) return kHigh[byte - 0x80];
  // Printable ASCII maps to itself.
  return byte;
}

int UnicodeToCp437(char32_t code_point) {
  // Code points below 0x80 give their own byte; the control-byte glyphs are found only through the
  // reverse table.
  if (code_point < 0x80) return static_cast<int>(code_point);
  // The reverse table holds only char16_t code points, so anything above 0xFFFF has no byte.
  if (code_point > 0xFFFF) return -1;
  auto it = std::lower_bound(
      kReverse.begin(), kReverse.end(), code_point,
      [](const Reverse& r, char32_t cp) { return static_cast<char32_t>(r.code_point) < cp; });
  if (it == kReverse.end() || it->code_point != code_point) return -1;
  return it->byte;
}

void AppendCp437AsUtf8(std::string& out, uint8_t byte) {
  char32_t cp = Cp437ToUnicode(byte);
  // Every glyph fits in char16_t, so one to three UTF-8 bytes suffice.
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    // Two-byte form: 0xE9 gives C3 A9.
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

std::string Cp437GlyphsToUtf8(std::string_view cp437) {
  std::string out;
  out.reserve(cp437.size());
  // Every byte, control bytes included, becomes its glyph.
  for (char c : cp437) AppendCp437AsUtf8(out, static_cast<uint8_t>(c));
  return out;
}

std::optional<std::string> Utf8ToCp437(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  size_t pos = 0;
  while (pos < utf8.size()) {
    long cp = DecodeUtf8(utf8, pos);
    if (cp < 0) return std::nullopt;
    int byte = UnicodeToCp437(static_cast<char32_t>(cp));
    // Unlike the name conversion, this accepts both ASCII control code points and their glyphs.
    if (byte < 0) return std::nullopt;
    out += static_cast<char>(byte);
  }
  return out;
}
