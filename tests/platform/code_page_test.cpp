/*
 * Checks the code page 437 conversions against the C library's iconv converter and against fixed
 * cases: each upper-half byte must give the same UTF-8 as iconv's IBM437 and survive a trip
 * through Unicode and back, and UTF-8 text converts only in the cases where it is valid and every
 * character has a byte.
 */
#include "platform/code_page.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <string>

namespace code_page_test {

// What the C library's own IBM437 converter makes of one byte, in UTF-8.
std::string LibraryCp437(unsigned char byte) {
  iconv_t cd = iconv_open("UTF-8", "IBM437");
  // When iconv lacks the converter, the "?" returned makes the comparison fail rather than the
  // test crash.
  if (cd == reinterpret_cast<iconv_t>(-1)) return "?";
  char in[1] = {static_cast<char>(byte)};
  char out[8] = {};
  char* in_ptr = in;
  char* out_ptr = out;
  size_t in_left = 1, out_left = sizeof out;
  size_t rc = iconv(cd, &in_ptr, &in_left, &out_ptr, &out_left);
  iconv_close(cd);
  if (rc == static_cast<size_t>(-1)) return "?";
  // iconv moves out_ptr past what it wrote, so out up to out_ptr is exactly the UTF-8 for the one
  // byte.
  return std::string(out, out_ptr);
}

TEST(CodePageTest, HighHalfAgreesWithTheSystemConverterBothWays) {
  for (int byte = 0x80; byte <= 0xFF; ++byte) {
    std::string one(1, static_cast<char>(byte));
    EXPECT_EQ(Cp437NameToUtf8(one), LibraryCp437(static_cast<unsigned char>(byte))) << byte;
    EXPECT_EQ(UnicodeToCp437(Cp437ToUnicode(static_cast<unsigned char>(byte))), byte);
  }
}

TEST(CodePageTest, LowBytesShowAsTheirGlyphs) {
  EXPECT_EQ(Cp437ToUnicode(0x01), U'\u263A');
  EXPECT_EQ(Cp437ToUnicode(0x1F), U'\u25BC');
  EXPECT_EQ(Cp437ToUnicode(0x7F), U'\u2302');
  EXPECT_EQ(Cp437ToUnicode('A'), U'A');
  std::string out;
  EXPECT_FALSE(Utf8ToCp437("\xE2\x98\xBA", out));  // a glyph, not a character of names
}

TEST(CodePageTest, Utf8ToCp437) {
  struct Case {
    const char* utf8;
    bool ok;
    const char* cp437;
  } cases[] = {
      {"caf\xC3\xA9", true, "caf\x82"},
      {"\xE2\x94\x8C\xE2\x94\x80", true, "\xDA\xC4"},  // ┌─
      {"plain", true, "plain"},
      {"\xE6\x97\xA5\xE6\x9C\xAC", false, ""},  // 日本
      {"\xFF"
       "abc",
       false, ""},                  // not UTF-8
      {"\xC0\xAF", false, ""},      // overlong '/'
      {"\xC3", false, ""},          // cut short
      {"\xED\xA0\x80", false, ""},  // surrogate
  };
  for (const Case& c : cases) {
    // out starts as "unchanged" so each refused case can show that Utf8ToCp437 left it alone.
    std::string out = "unchanged";
    EXPECT_EQ(Utf8ToCp437(c.utf8, out), c.ok) << c.utf8;
    EXPECT_EQ(out, c.ok ? std::string(c.cp437) : "unchanged") << c.utf8;
  }
}

TEST(CodePageTest, TellsNamesThatKeepTheirBytes) {
  EXPECT_TRUE(IsUtf8OutsideCp437("\xE6\x97\xA5"));
  EXPECT_TRUE(IsUtf8OutsideCp437("\xE2\x98\xBA"));  // a control byte's picture
  EXPECT_FALSE(IsUtf8OutsideCp437("caf\xC3\xA9"));
  EXPECT_FALSE(IsUtf8OutsideCp437("\xFF\xFE"));  // not UTF-8 at all
  EXPECT_FALSE(IsUtf8OutsideCp437("ascii"));
}

}  // namespace code_page_test
