#include "platform/cp437.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace cp437_test {

TEST(Cp437, EveryByteRoundTrips) {
  std::set<char32_t> glyphs;
  for (int b = 0; b < 256; ++b) {
    char32_t cp = Cp437ToUnicode(static_cast<uint8_t>(b));
    EXPECT_EQ(UnicodeToCp437(cp), b) << b;
    glyphs.insert(cp);
  }
  EXPECT_EQ(glyphs.size(), 256u);  // no two bytes share a glyph

  std::string all;
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  std::optional<std::string> back = Utf8ToCp437(Cp437GlyphsToUtf8(all));
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(*back, all);
}

TEST(Cp437, NoControlCharacterLeavesAsItself) {
  // Drawn glyphs never include C0 or C1 controls or DEL, so a byte cannot start
  // an escape sequence on the terminal.
  for (int b = 1; b < 256; ++b) {
    char32_t cp = Cp437ToUnicode(static_cast<uint8_t>(b));
    EXPECT_FALSE(cp < 0x20 || (cp >= 0x7F && cp < 0xA0)) << b;
  }
}

TEST(Cp437, KnownGlyphs) {
  const std::pair<uint8_t, const char*> cases[] = {
      {0xDA, "┌"}, {0xC4, "─"},      {0xBF, "┐"}, {0xB3, "│"}, {0xC9, "╔"},
      {0xDB, "█"}, {0x01, "☺"},      {0x1B, "←"}, {0x7F, "⌂"}, {0x82, "é"},
      {0xE1, "ß"}, {0xFF, "\u00A0"}, {'A', "A"},
  };
  for (auto [byte, utf8] : cases) {
    EXPECT_EQ(Cp437GlyphsToUtf8(std::string(1, static_cast<char>(byte))), utf8) << int(byte);
  }
}

TEST(Cp437, Utf8ToCp437RejectsWhatItCannotHold) {
  EXPECT_EQ(Utf8ToCp437("Caf\xc3\xa9 \xe2\x94\x80"), std::string("Caf\x82 \xc4"));
  EXPECT_EQ(Utf8ToCp437("\xe2\x82\xac"), std::nullopt);      // euro sign
  EXPECT_EQ(Utf8ToCp437("a\xc3"), std::nullopt);             // truncated
  EXPECT_EQ(Utf8ToCp437("\xc0\xa9"), std::nullopt);          // overlong
  EXPECT_EQ(Utf8ToCp437("\xed\xa0\x80"), std::nullopt);      // surrogate
  EXPECT_EQ(Utf8ToCp437("\xf0\x9f\x98\x80"), std::nullopt);  // beyond the BMP
  EXPECT_EQ(Utf8ToCp437(""), std::string());
  EXPECT_EQ(UnicodeToCp437(0x263A), 0x01);
  EXPECT_EQ(UnicodeToCp437(0x20AC), -1);
}

}  // namespace cp437_test
