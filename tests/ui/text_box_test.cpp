#include "ui/text_box.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/ref.h"
#include "platform/cp437.h"
#include "ui/text_block.h"

namespace text_box_test {

// A finished block's rows as strings.
std::vector<std::string> Rows(const TextBlock& block) {
  std::vector<std::string> rows;
  for (int y = 0; y < block.height(); ++y) rows.push_back(block.RowText(y));
  return rows;
}

Ref<TextBlock> LayOut(const std::string& text, int width, int height,
                      LayoutMode mode = LayoutMode::kMeasureLayout) {
  TextBox box(width, height, mode);
  box << text;
  return box.FinishUTextBlock();
}

struct WrapCase {
  const char* name;
  std::string text;
  int width, height;
  std::vector<std::string> rows;
};

TEST(TextBox, WrapsWordsLinesAndBlanks) {
  const WrapCase cases[] = {
      {"words move whole", "abcd efgh", 4, 5, {"abcd", "efgh"}},
      {"a long word breaks after the width", "abcdefgh", 4, 5, {"abcd", "efgh"}},
      {"a word one longer than the row", "abcde", 4, 5, {"abcd", "e   "}},
      {"line feeds start rows", "ab\ncd", 10, 5, {"ab", "cd"}},
      {"trailing blanks do not count", "ab   ", 10, 5, {"ab"}},
      {"a blank on the slack column is dropped", "abc de fg", 6, 5, {"abc de", "fg    "}},
      {"several words per row", "aa bb cc dd ee", 8, 5, {"aa bb cc", "dd ee   "}},
      {"an empty line", "ab\n\ncd", 10, 5, {"ab", "  ", "cd"}},
      {"leading blanks stay", "  ab", 10, 5, {"  ab"}},
      {"nothing written", "", 10, 5, {}},
      {"a row of exactly the width", "abcd", 4, 5, {"abcd"}},
      {"a long word after a short one", "ab cdefghij", 4, 5, {"ab  ", "cdef", "ghij"}},
  };
  for (const WrapCase& c : cases) {
    Ref<TextBlock> block = LayOut(c.text, c.width, c.height);
    EXPECT_EQ(Rows(*block), c.rows) << c.name;
  }
}

struct SizeCase {
  std::string text;
  int width, height;
  int used_width, used_height;
};

TEST(TextBox, UsedSize) {
  const SizeCase cases[] = {
      {"abcd efgh", 4, 5, 4, 2}, {"ab\ncd", 10, 5, 2, 2}, {"ab   ", 10, 5, 2, 1},
      {"", 10, 5, 0, 0},         {"a\n", 10, 5, 1, 1},    {"abc de fg", 6, 5, 6, 2},
  };
  for (const SizeCase& c : cases) {
    TextBox box(c.width, c.height, LayoutMode::kMeasureLayout);
    box << c.text;
    EXPECT_EQ(box.UsedWidth(), c.used_width) << '"' << c.text << '"';
    EXPECT_EQ(box.UsedHeight(), c.used_height) << '"' << c.text << '"';
  }
}

TEST(TextBox, DrawModeIsAsWideAsTheSize) {
  Ref<TextBlock> block = LayOut("ab\ncd", 10, 5, LayoutMode::kDrawLayout);
  EXPECT_EQ(block->width(), 10);
  EXPECT_EQ(Rows(*block), (std::vector<std::string>{"ab        ", "cd        "}));
}

// A wide character where the rows start one column before the edge can go to no row: one
// cell stands for it, and the block stays inside the size.
TEST(TextBox, AWideCharacterWithNoRoomTakesOneCell) {
  for (int width : {1, 4}) {
    SCOPED_TRACE(width);
    TextBox box(width, 3, LayoutMode::kMeasureLayout);
    box.MoveTo(width - 1, 0);
    box << "\xE4\xB8\xAD";  // 中
    box.Flush();
    Ref<TextBlock> block = box.FinishUTextBlock();
    EXPECT_LE(block->width(), width);
    EXPECT_EQ(block->height(), 1);
    EXPECT_EQ(block->Row(0)[width - 1].ch, U'\uFFFD');
  }
}

TEST(TextBox, OverflowMarkerReplacesTheLastRow) {
  TextBox box(4, 2, LayoutMode::kMeasureLayout);
  box << "aaaa bbbb cccc";
  box << "more";  // refused
  EXPECT_EQ(box.UsedWidth(), 4);
  EXPECT_EQ(box.UsedHeight(), 2);
  Ref<TextBlock> block = box.FinishUTextBlock();
  EXPECT_EQ(Rows(*block), (std::vector<std::string>{"aaaa", "!!! "}));
}

TEST(TextBox, OverflowMarkerIsCutToTheWidth) {
  Ref<TextBlock> wide = LayOut(std::string(200, 'x'), 30, 3);
  // The marker goes over the beginning of the row; the rest stays.
  EXPECT_EQ(Rows(*wide).back(), "!!! TEXT WILL NOT FIT !!!xxxxx");
  Ref<TextBlock> narrow = LayOut("one two three four five", 5, 1);
  EXPECT_EQ(Rows(*narrow), (std::vector<std::string>{"!!! T"}));
  // Too many line feeds overflow as well.
  Ref<TextBlock> tall = LayOut("a\nb\nc\nd", 10, 3);
  EXPECT_EQ(Rows(*tall), (std::vector<std::string>{"a         ", "b         ", "!!! TEXT W"}));
}

TEST(TextBox, OverflowLeavesNoLineFeedInTheLastRow) {
  // The text after the overflow is refused; the line feed never shows as one.
  Ref<TextBlock> block = LayOut(std::string(26, 'x') + "\ny\nz", 30, 1, LayoutMode::kDrawLayout);
  EXPECT_EQ(Rows(*block), (std::vector<std::string>{"!!! TEXT WILL NOT FIT !!!x    "}));
}

TEST(TextBox, RefusedCharactersReportFailureToTheStream) {
  TextBox box(3, 1, LayoutMode::kMeasureLayout);
  box << "abc def";
  EXPECT_TRUE(box.fail());
}

TEST(TextBox, ZeroHeightHoldsNothing) {
  Ref<TextBlock> block = LayOut("abc", 10, 0, LayoutMode::kDrawLayout);
  EXPECT_EQ(block->width(), 0);
  EXPECT_EQ(block->height(), 0);
}

TEST(TextBox, ZeroWidthHoldsNothing) {
  // Text in a box without columns overflows at once; no row may grow wider than 0.
  for (const char* text : {"a", "ab cd", "x\ny", " "}) {
    for (LayoutMode mode : {LayoutMode::kMeasureLayout, LayoutMode::kDrawLayout}) {
      TextBox box(0, 3, mode);
      box << text;
      EXPECT_TRUE(box.fail()) << text;
      EXPECT_EQ(box.UsedWidth(), 0) << text;
      Ref<TextBlock> block = box.FinishUTextBlock();
      EXPECT_EQ(block->width(), 0) << text;
    }
  }
}

TEST(TextBox, StartAtTheWidthHoldsNothing) {
  // A row filled to the width leaves the write position on the slack column; keeping
  // that column for a later row must not lay text out past the size.
  TextBox box(2, 4, LayoutMode::kMeasureLayout);
  box << "ab";
  ASSERT_EQ(box.Column(), 2);
  box.MoveTo(-1, 2);
  box << "c";
  EXPECT_TRUE(box.fail());
  Ref<TextBlock> block = box.FinishUTextBlock();
  EXPECT_LE(block->width(), 2);
  EXPECT_EQ(Rows(*block), (std::vector<std::string>{"ab", "  ", "  ", "!!"}));
}

TEST(TextBox, CentresRowsWithinTheUsedWidth) {
  TextBox box(10, 5, LayoutMode::kMeasureLayout);
  box << "ab\nabcd\nabc\n\nx";
  box.Centre();
  Ref<TextBlock> block = box.FinishUTextBlock();
  // The extra blank of an odd difference goes to the right.
  EXPECT_EQ(Rows(*block), (std::vector<std::string>{" ab ", "abcd", "abc ", "    ", " x  "}));
}

TEST(TextBox, CentringKeepsInnerBlanksAndMovesLeadingOnes) {
  TextBox box(8, 2, LayoutMode::kDrawLayout);
  box << "   a b";
  box.Centre();
  Ref<TextBlock> block = box.FinishUTextBlock();
  EXPECT_EQ(Rows(*block), (std::vector<std::string>{"  a b   "}));
}

TEST(TextBox, EndMarkMovesWithItsWord) {
  TextBox box(6, 3, LayoutMode::kDrawLayout);
  box << "ab cd";
  box.MarkEnd();  // inside the word cdef, after cd
  box << "ef gh";
  Ref<TextBlock> block = box.FinishUTextBlock();
  EXPECT_EQ(Rows(*block), (std::vector<std::string>{"ab    ", "cdef  ", "gh    "}));
  EXPECT_EQ(block->end_column(), 2);
  EXPECT_EQ(block->end_row(), 1);
}

TEST(TextBox, EndMarkBeforeTheMovedWordStays) {
  TextBox box(6, 3, LayoutMode::kDrawLayout);
  box << "ab";
  box.MarkEnd();
  box << " cdefg";
  Ref<TextBlock> block = box.FinishUTextBlock();
  EXPECT_EQ(Rows(*block), (std::vector<std::string>{"ab    ", "cdefg "}));
  EXPECT_EQ(block->end_column(), 2);
  EXPECT_EQ(block->end_row(), 0);
}

TEST(TextBox, UnmarkedEndIsTheOrigin) {
  Ref<TextBlock> block = LayOut("abc def ghi", 4, 4);
  EXPECT_EQ(block->end_column(), 0);
  EXPECT_EQ(block->end_row(), 0);
}

TEST(TextBox, MoveToKeepsTheStartColumnForLaterRows) {
  TextBox box(10, 4, LayoutMode::kMeasureLayout);
  box << "x";
  box.MoveTo(3, 1);
  box << "ab cd ef gh";
  Ref<TextBlock> block = box.FinishUTextBlock();
  EXPECT_EQ(Rows(*block), (std::vector<std::string>{"x       ", "   ab cd", "   ef gh"}));
}

TEST(TextBox, WritePositionFollowsTheWrappedText) {
  TextBox box(6, 4, LayoutMode::kMeasureLayout);
  LayoutStream& layout = box;
  layout << "ab cdefg";
  // cdefg does not fit behind ab and moved to the next row.
  EXPECT_EQ(layout.MColumnI(), 5);
  EXPECT_EQ(layout.MRowI(), 1);
  layout.MMoveToV(2, -1);
  EXPECT_EQ(layout.MColumnI(), 2);
  EXPECT_EQ(layout.MRowI(), 1);
  layout.MMoveToV(-1, 3);
  EXPECT_EQ(layout.MColumnI(), 2);
  EXPECT_EQ(layout.MRowI(), 3);
  layout << "x";
  Ref<TextBlock> block = box.FinishUTextBlock();
  EXPECT_EQ(Rows(*block), (std::vector<std::string>{"ab   ", "cdefg", "     ", "  x  "}));
}

TEST(TextBox, MoveToOutsideTheGridRefusesText) {
  TextBox box(5, 2, LayoutMode::kMeasureLayout);
  box << "ab";
  box.MoveTo(-1, 7);
  box << "cd";
  Ref<TextBlock> block = box.FinishUTextBlock();
  EXPECT_EQ(Rows(*block), (std::vector<std::string>{"ab   ", "!!! T"}));
}

TEST(TextBox, OtherSeparatorsNeverWidenTheRow) {
  // A tab or a code page 437 letter in the slack column moves on instead of
  // making the row one wider than the size.
  for (char separator : {'\t', '\x82'}) {
    TextBox box(4, 3, LayoutMode::kMeasureLayout);
    box << "abcd" << separator << "ef";
    Ref<TextBlock> block = box.FinishUTextBlock();
    ASSERT_EQ(block->width(), 4) << int(separator);
    EXPECT_EQ(Rows(*block)[0], "abcd");
    EXPECT_EQ(Rows(*block)[1], Cp437GlyphsToUtf8(std::string(1, separator)) + "ef ");
  }
}

}  // namespace text_box_test
