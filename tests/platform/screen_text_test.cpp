#include "platform/screen_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/cell_grid.h"

namespace screen_text_test {

// What the cells of a text hold, one entry per cell: the character and its marks in
// UTF-8, "]" for the right half of a wide character.
std::vector<std::string> Shown(const std::string& text) {
  std::vector<std::string> out;
  for (const Cell& cell : TextCells(text)) {
    out.push_back(cell.part == CellPart::kWideRight ? "]" : CellsToUtf8(&cell, 1));
  }
  return out;
}

TEST(ScreenText, CellsOfTextInAnyScript) {
  struct Case {
    const char* name;
    std::string text;
    std::vector<std::string> cells;
  } cases[] = {
      {"ascii", "ab", {"a", "b"}},
      {"accent", "caf\xC3\xA9", {"c", "a", "f", "\xC3\xA9"}},
      {"wide", "\xE4\xB8\xAD!", {"\xE4\xB8\xAD", "]", "!"}},
      {"combining mark joins its base", "e\xCC\x81x", {"e\xCC\x81", "x"}},
      {"two marks", "a\xCC\x81\xCC\xA3", {"a\xCC\x81\xCC\xA3"}},
      {"a mark first stands over a blank", "\xCC\x81", {" \xCC\x81"}},
      {"control bytes are pictures", "\x1b[\n", {"\xE2\x86\x90", "[", "\xE2\x97\x99"}},
      {"an invalid byte is its glyph", "\xFF\xE9", {"\xC2\xA0", "\xCE\x98"}},
      {"a truncated sequence is its bytes", "\xE4\xB8", {"\xCE\xA3", "\xE2\x95\x95"}},
      {"C1 control (CSI) is its bytes", "\xC2\x9B", {"\xE2\x94\xAC", "\xC2\xA2"}},
      {"bidi override is its bytes", "\xE2\x80\xAE", {"\xCE\x93", "\xC3\x87", "\xC2\xAB"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Shown(c.text), c.cells) << c.name;
    EXPECT_EQ(TextWidth(c.text), static_cast<int>(c.cells.size())) << c.name;
  }
}

TEST(ScreenText, CharactersAreStepsAndPrefixesFitWhole) {
  const std::string text =
      "a\xE4\xB8\xAD"
      "e\xCC\x81"
      "\xFF"
      "b";  // a 中 é(NFD) ÿ-byte b
  std::vector<size_t> ends;
  for (size_t pos = 0; pos < text.size(); pos = NextCharacterEnd(text, pos)) ends.push_back(pos);
  EXPECT_EQ(ends, (std::vector<size_t>{0, 1, 4, 7, 8}));
  EXPECT_EQ(PreviousCharacterStart(text, text.size()), 8u);
  EXPECT_EQ(PreviousCharacterStart(text, 8), 7u);
  EXPECT_EQ(PreviousCharacterStart(text, 7), 4u);
  EXPECT_EQ(PreviousCharacterStart(text, 4), 1u);
  EXPECT_EQ(PreviousCharacterStart(text, 1), 0u);
  // 中 does not fit in the second cell alone.
  EXPECT_EQ(PrefixWithin(text, 2), 1u);
  EXPECT_EQ(PrefixWithin(text, 3), 4u);
  EXPECT_EQ(PrefixWithin(text, 4), 7u);
}

TEST(ScreenText, UpperCaseBySimpleCaseMapping) {
  EXPECT_EQ(UpperText("\xC3\xBC"
                      "ber.txt"),
            "\xC3\x9C"
            "BER.TXT");
  EXPECT_EQ(UpperText("\xCE\xB1\xCE\xB2"), "\xCE\x91\xCE\x92");
  EXPECT_EQ(UpperText("\xE4\xB8\xAD"
                      "a"),
            "\xE4\xB8\xAD"
            "A");
  // Not UTF-8: only ASCII letters change, the bytes stay.
  EXPECT_EQ(UpperText("caf\xE9"), "CAF\xE9");
}

TEST(ScreenText, ControlPicturesKeepAPathOnOneRow) {
  EXPECT_EQ(ControlPictures("a\nb\x1b"),
            "a\xE2\x97\x99"
            "b\xE2\x86\x90");
  EXPECT_EQ(ControlPictures("\xC3\xA9"), "\xC3\xA9");
}

TEST(ScreenText, AGridNeverKeepsHalfAWideCharacter) {
  CellGrid grid(6, 1);
  const std::vector<Cell> wide = TextCells("\xE4\xB8\xAD\xE6\x96\x87");  // 中文 in 4 cells
  grid.Write(1, 0, 4, 1, wide.data());
  EXPECT_EQ(CellsToUtf8(grid.row(0), 6), " \xE4\xB8\xAD\xE6\x96\x87 ");
  // Over the right half of 中: its left half goes blank.
  const Cell z{U'Z'};
  CellGrid::Span span = grid.Write(2, 0, 1, 1, &z);
  EXPECT_EQ(CellsToUtf8(grid.row(0), 6), "  Z\xE6\x96\x87 ");
  EXPECT_EQ(span.x, 1);
  EXPECT_EQ(span.width, 2);
  // Over the left half of 文: its right half goes blank.
  span = grid.Write(3, 0, 1, 1, &z);
  EXPECT_EQ(CellsToUtf8(grid.row(0), 6), "  ZZ  ");
  EXPECT_EQ(span.width, 2);
  // A resize that cuts a wide character in two drops it.
  grid.Write(4, 0, 2, 1, wide.data());
  grid.Resize(5, 1);
  EXPECT_EQ(CellsToUtf8(grid.row(0), 5), "  ZZ ");
}

}  // namespace screen_text_test
