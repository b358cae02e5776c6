/*
 * Checks how FileLineTool lays out a file listing as text. It covers the column heading, the name
 * field and how it overflows, the per-path presence map, size, date, time and attribute columns,
 * content-verdict marks, the name search, and listings read from disk. Helpers pack DOS dates and
 * times, build key lists, versions and entries, and render an item through a measure-mode layout
 * into trimmed lines. One fixture holds a sorted entry list for the search tests. Another mounts a
 * temporary tree as drive T, and it clears cached listings before and after each test so no
 * listing carries over between trees.
 */
#include "listing/file_line_tool.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "core/hash_package.h"
#include "core/indexed_item.h"
#include "core/list_tool.h"
#include "core/number.h"
#include "core/ref.h"
#include "core/string_item.h"
#include "listing/file_dir.h"
#include "listing/file_entry.h"
#include "paths/notices.h"
#include "paths/path_name.h"
#include "paths/path_row.h"
#include "platform/screen_text.h"
#include "support/dos_test_drive.h"
#include "support/entry_names.h"
#include "support/temp_tree.h"
#include "ui/layout.h"
#include "ui/text_block.h"
#include "ui/xy.h"

namespace file_line_tool_test {

// Packs a DOS date: years since 1980 in bits 9–15, month in bits 5–8 and day in bits 0–4. For
// example, Date(1993, 12, 31) is (13<<9)|(12<<5)|31 = 6656+384+31 = 7071. Years outside 1980–2107
// do not fit the seven year bits.
std::uint16_t Date(int year, int month, int day) {
  return static_cast<std::uint16_t>(((year - 1980) << 9) | (month << 5) | day);
}

// Packs a DOS time: hour in bits 11–15, minute in bits 5–10 and seconds halved in bits 0–4. An odd
// second therefore comes back one lower, so Time(12, 34, 56) holds 28 in the low bits and
// round-trips, while Time(3, 4, 5) would read back as 03:04:04.
std::uint16_t Time(int hour, int minute, int second) {
  return static_cast<std::uint16_t>((hour << 11) | (minute << 5) | (second / 2));
}

NonnullRef<PathName> PathU(const char* text) {
  return PathName::FromTextU(text);
}

// A key list over the paths, keyed "1" onwards, as a listing of them has it.
Ref<List> KeyListU(const std::vector<const char*>& paths) {
  Ref<List> pairs = List::EmptyU();
  for (size_t i = 0; i < paths.size(); ++i) {
    // Each key is a single character from PathKeyChar, null-terminated so that it can be interned
    // as a string.
    char key[2] = {PathKeyChar(static_cast<std::int32_t>(i)), '\0'};
    pairs = List::AppendU(
        pairs, MakeKeyPairU(StringItem::MakeInternedU(key), PathRow::MakeU(PathU(paths[i]))));
  }
  return pairs;
}

// A version held by the paths (given in path order).
FileVersion* VersionU(std::uint16_t date, std::uint16_t time, std::int64_t size,
                      std::uint8_t attribute, const std::vector<const char*>& holders) {
  Ref<List> paths = List::EmptyU();
  for (const char* p : holders) paths = List::AppendU(std::move(paths), PathU(p));
  // ReleaseNonnull hands out the reference the Ref held, so each result must be adopted exactly
  // once, as EntryU and the AdoptRef calls below do.
  return FileVersion::MakeU(date, time, size, attribute, std::move(paths)).ReleaseNonnull();
}

// Returns an owning raw pointer like VersionU does. Callers wrap it in AdoptRef, which also adopts
// the versions passed in.
FileEntry* EntryU(std::uint8_t attribute, const char* name, std::vector<FileVersion*> versions) {
  Ref<List> list = List::EmptyU();
  for (FileVersion* v : versions) list = List::AppendU(std::move(list), AdoptRef(v));
  return FileEntry::MakeU(attribute, name, std::move(list)).ReleaseNonnull();
}

// The rows of the item's measure-mode layout, trailing blanks cut, one per line.
std::string Lines(Tool* tool, HashItem* item, HashItem* decoration = nullptr, int width = 80) {
  // Ten rows is more than any case here needs; the row loop reads only the block's own height.
  XY size = XY(width, 10);
  Ref<TextBlock> block = LayOutUTextBlock(tool, item, size, LayoutMode::kMeasureLayout, decoration);
  std::string out;
  for (int y = 0; y < block->height(); ++y) {
    std::string row = block->RowText(y);
    // On an all-blank row, find_last_not_of gives npos, and npos+1 wraps to 0, so the whole row is
    // erased rather than left as spaces.
    row.erase(row.find_last_not_of(' ') + 1);
    // Rows are joined without a trailing newline, so a one-line item compares equal to a plain
    // string with no '\n'.
    if (y > 0) out += '\n';
    out += row;
  }
  return out;
}

std::string Heading(Tool* tool) {
  // The empty item lays out as the column heading, and its presence column has one star per listed
  // path.
  return Lines(tool, EmptyPHashItem());
}

// An even second count is used so that the packed time reads back unchanged as 12:34:56.
const std::uint16_t kDate = Date(1993, 12, 31);
const std::uint16_t kTime = Time(12, 34, 56);

// The heading depends only on the paths, so each case carries the heading its own path count
// gives.
struct LineCase {
  const char* name;
  std::vector<const char*> paths;  // the listing's paths
  Ref<FileEntry> entry;
  const char* heading;
  const char* lines;
};

TEST(FileLineTool, DrawsEntriesAsTheirLines) {
  const std::vector<const char*> one = {"T:\\A"};
  const std::vector<const char*> three = {"T:\\A", "T:\\B", "T:\\C"};
  const std::vector<const char*> archive = {"T:\\A", "T:\\X.ZIP"};
  // With one path there is no presence column. With three paths the column is "***", one cell per
  // path, and each line shows the key of a holding path or a dash.
  const char* one_heading = "FILE-NAME---- ------SIZE DATE------ TIME---- ATTR";
  const char* three_heading = "FILE-NAME---- *** ------SIZE DATE------ TIME---- ATTR";
  // With a .ZIP path in the listing, the time column is "TIME-" and drops its seconds, as the
  // archive case's lines show.
  const char* archive_heading = "FILE-NAME---- ** ------SIZE DATE------ TIME- ATTR";
  std::vector<LineCase> cases;
  // The name field is 13 cells wide: the name, a blank, then dashes up to the field's end, so
  // "README.TXT" plus " --" fills 13. Sizes are right-aligned in ten cells after dashes and a
  // blank.
  cases.push_back(
      {"one path", one,
       AdoptRef(EntryU(0x20, "README.TXT", {VersionU(kDate, kTime, 12345, 0x20, {"T:\\A"})})),
       one_heading, "README.TXT -- ---- 12345 1993-12-31 12:34:56 A---"});
  cases.push_back({"three paths", three,
                   AdoptRef(EntryU(0x20, "README.TXT",
                                   {VersionU(kDate, kTime, 12345, 0x20, {"T:\\A", "T:\\B"})})),
                   three_heading, "README.TXT -- 12- ---- 12345 1993-12-31 12:34:56 A---"});
  // Directories show "<+++DIR++>" in place of a size. The attribute letters come from bits 0x20,
  // 0x04, 0x02 and 0x01 in that order (A, S, H, R), so 0x12 shows only H and 0x25 shows "AS-R".
  cases.push_back(
      {"directory", three,
       AdoptRef(EntryU(0x12, "DOCS",
                       {VersionU(Date(2001, 2, 3), Time(4, 5, 6), 0, 0x12, {"T:\\B", "T:\\C"})})),
       three_heading, "DOCS -------- -23 <+++DIR++> 2001-02-03 04:05:06 --H-"});
  // Each further version goes on its own line, indented 14 cells past the name field and its
  // blank. There the presence map and size use blanks where the first line uses dashes.
  cases.push_back({"two versions", three,
                   AdoptRef(EntryU(0x20, "NOTES.TXT",
                                   {VersionU(Date(1994, 1, 2), Time(3, 4, 6), 7, 0x20, {"T:\\A"}),
                                    VersionU(Date(1990, 5, 6), Time(7, 8, 10), 4567, 0x25,
                                             {"T:\\B", "T:\\C"})})),
                   three_heading,
                   "NOTES.TXT --- 1-- -------- 7 1994-01-02 03:04:06 A---\n"
                   "              -23       4567 1990-05-06 07:08:10 AS-R"});
  cases.push_back(
      {"archive mode", archive,
       AdoptRef(EntryU(0x20, "A.TXT",
                       {VersionU(kDate, kTime, 5, 0x20, {"T:\\A", "T:\\X.ZIP"}),
                        VersionU(Date(1993, 1, 1), Time(9, 0, 0), 5, 0x01, {"T:\\X.ZIP"})})),
       archive_heading,
       "A.TXT ------- 12 -------- 5 1993-12-31 12:34 ----\n"
       "              -2          5 1993-01-01 09:00  --R"});
  // A 12-character name leaves one cell for the blank and none for dashes, so the line shows two
  // spaces before the size column.
  cases.push_back(
      {"name of 12", one,
       AdoptRef(EntryU(0x20, "ABCDEFGH.TXT", {VersionU(kDate, kTime, 1, 0x00, {"T:\\A"})})),
       one_heading, "ABCDEFGH.TXT  -------- 1 1993-12-31 12:34:56 ----"});
  cases.push_back({"name of 1", one,
                   AdoptRef(EntryU(0x20, "X", {VersionU(kDate, kTime, 1, 0x20, {"T:\\A"})})),
                   one_heading, "X ----------- -------- 1 1993-12-31 12:34:56 A---"});
  cases.push_back(
      {"name of 13", one,
       AdoptRef(EntryU(0x20, "ABCDEFGHI.TXT", {VersionU(kDate, kTime, 1, 0x20, {"T:\\A"})})),
       one_heading, "ABCDEFGHI.TXT -------- 1 1993-12-31 12:34:56 A---"});
  // Fourteen characters overflow the 13-cell field, so the name stands alone and every version's
  // columns move to the following lines at the same indent.
  cases.push_back(
      {"name of 14", one,
       AdoptRef(EntryU(0x20, "ABCDEFGHIJ.TXT", {VersionU(kDate, kTime, 1, 0x20, {"T:\\A"})})),
       one_heading,
       "ABCDEFGHIJ.TXT\n"
       "              -------- 1 1993-12-31 12:34:56 A---"});
  cases.push_back({"name of 30 with two versions", three,
                   AdoptRef(EntryU(0x20, "A-RATHER-LONG-FILE-NAME-30.TXT",
                                   {VersionU(kDate, kTime, 22, 0x20, {"T:\\A"}),
                                    VersionU(Date(1993, 1, 1), kTime, 333, 0x20, {"T:\\C"})})),
                   three_heading,
                   "A-RATHER-LONG-FILE-NAME-30.TXT\n"
                   "              1-- ------- 22 1993-12-31 12:34:56 A---\n"
                   "              --3        333 1993-01-01 12:34:56 A---"});
  // Nine digits leave only the blank before the size, and ten digits fill the size cells, so no
  // dashes remain between the name field and the size.
  cases.push_back(
      {"9-digit size", one,
       AdoptRef(EntryU(0x20, "NINE", {VersionU(kDate, kTime, 123456789, 0x20, {"T:\\A"})})),
       one_heading, "NINE --------  123456789 1993-12-31 12:34:56 A---"});
  cases.push_back(
      {"10-digit size", one,
       AdoptRef(EntryU(0x20, "TEN", {VersionU(kDate, kTime, 1234567890, 0x20, {"T:\\A"})})),
       one_heading, "TEN ---------  1234567890 1993-12-31 12:34:56 A---"});
  // Sizes of up to ten digits print in full, even past 4 GiB. Eleven digits switch to a scaled
  // form with one decimal: 12345678901 / 2^30 ≈ 11.498, shown as "11.5G".
  cases.push_back(
      {"size above 4 GiB", one,
       AdoptRef(
           EntryU(0x20, "HUGE.ISO",
                  {VersionU(kDate, kTime, (std::int64_t{1} << 32) + 5, 0x20, {"T:\\A"}),
                   VersionU(Date(1993, 1, 1), kTime, std::int64_t{12345678901}, 0x20, {"T:\\A"})})),
       one_heading,
       "HUGE.ISO ----  4294967301 1993-12-31 12:34:56 A---\n"
       "                   11.5G 1993-01-01 12:34:56 A---"});
  // The scaling steps by 1024: 238370684928 is exactly 222 × 2^30, giving "222.0G", and 2^40 gives
  // "1.0T". 9999999999 still fits ten digits and prints in full.
  cases.push_back(
      {"sizes past ten digits", one,
       AdoptRef(
           EntryU(0x20, "DISK.IMG",
                  {VersionU(kDate, kTime, std::int64_t{238370684928}, 0x20, {"T:\\A"}),
                   VersionU(Date(1993, 1, 1), kTime, std::int64_t{1} << 40, 0x20, {"T:\\A"}),
                   VersionU(Date(1992, 1, 1), kTime, std::int64_t{9999999999}, 0x20, {"T:\\A"})})),
       one_heading,
       "DISK.IMG ---- --- 222.0G 1993-12-31 12:34:56 A---\n"
       "                    1.0T 1993-01-01 12:34:56 A---\n"
       "               9999999999 1992-01-01 12:34:56 A---"});
  // The pseudo entries draw as fixed text with no columns, whatever the paths are.
  cases.push_back({"parent", three, FileEntry::ParentU(), three_heading, "{ Parent }"});
  cases.push_back(
      {"present path", one, FileEntry::PresentPathU(), one_heading, "{ Pick-Present-PATH }"});
  for (const LineCase& c : cases) {
    // A fresh tool per case ties the heading and the presence map to that case's paths.
    Ref<FileLineTool> tool = AdoptRef(new FileLineTool(KeyListU(c.paths), nullptr));
    EXPECT_EQ(Heading(tool.get()), c.heading) << c.name;
    EXPECT_EQ(Lines(tool.get(), c.entry.get()), c.lines) << c.name;
  }
}

TEST(FileLineTool, AWideLayoutGivesTheNameFieldTheWidthTheColumnsLeave) {
  const std::vector<const char*> one = {"T:\\A"};
  Ref<FileLineTool> tool = AdoptRef(new FileLineTool(KeyListU(one), nullptr));
  const std::string columns = "------SIZE DATE------ TIME---- ATTR";
  // 120 columns: the columns, a blank before them and two for a mark leave 82.
  const std::string heading = Lines(tool.get(), EmptyPHashItem(), nullptr, 120);
  // The 82-cell name field begins with "FILE-NAME" (9 cells), so 73 dashes follow.
  EXPECT_EQ(heading, "FILE-NAME" + std::string(82 - 9, '-') + " " + columns);
  Ref<FileEntry> longer = AdoptRef(EntryU(0x20, "A-RATHER-LONG-FILE-NAME-30.TXT",
                                          {VersionU(kDate, kTime, 22, 0x20, {"T:\\A"})}));
  // The 30-character name plus its blank takes 31 cells, leaving 51 dashes to reach the 82-cell
  // field's end.
  EXPECT_EQ(Lines(tool.get(), longer.get(), nullptr, 120),
            "A-RATHER-LONG-FILE-NAME-30.TXT " + std::string(82 - 31, '-') +
                " ------- 22 1993-12-31 12:34:56 A---");
  // A name is measured in cells, not bytes: five wide characters and ".TXT" take 14.
  Ref<FileEntry> wide =
      AdoptRef(EntryU(0x20, "\xE4\xB8\xAD\xE6\x96\x87\xE6\x96\x87\xE4\xBB\xB6\xE5\x90\x8D.TXT",
                      {VersionU(kDate, kTime, 1, 0x20, {"T:\\A"})}));
  const std::string wide_line = Lines(tool.get(), wide.get(), nullptr, 120);
  // No line break means the 14-cell name fitted the 82-cell field, even though its byte count is
  // larger.
  EXPECT_EQ(wide_line.find('\n'), std::string::npos) << wide_line;
  // Its columns end where the heading's do: the name took 14 cells, not its 22 bytes.
  EXPECT_EQ(TextWidth(wide_line), TextWidth(heading));
  // At 80 the name field is 13 as ever, so the same name puts its columns below.
  EXPECT_EQ(Lines(tool.get(), wide.get(), nullptr, 80),
            "\xE4\xB8\xAD\xE6\x96\x87\xE6\x96\x87\xE4\xBB\xB6\xE5\x90\x8D.TXT\n"
            "              -------- 1 1993-12-31 12:34:56 A---");
}

// Content verdicts: versions of equal bytes on the line of the newest, with every holder
// in its presence map; the marks after the attributes; other entries as ever.
TEST(FileLineTool, DrawsContentVerdicts) {
  const std::vector<const char*> three = {"T:\\A", "T:\\B", "T:\\C"};
  Ref<FileEntry> entry = AdoptRef(EntryU(0x20, "F.TXT",
                                         {VersionU(Date(1994, 1, 1), kTime, 5, 0x20, {"T:\\B"}),
                                          VersionU(Date(1993, 1, 1), kTime, 5, 0x20, {"T:\\C"}),
                                          VersionU(Date(1992, 1, 1), kTime, 5, 0x20, {"T:\\A"})}));
  Ref<FileEntry> unchecked =
      AdoptRef(EntryU(0x20, "G.TXT",
                      {VersionU(kDate, kTime, 1, 0x20, {"T:\\A"}),
                       VersionU(Date(1993, 1, 1), kTime, 2, 0x20, {"T:\\B"})}));
  struct Case {
    const char* name;
    ContentVerdict verdict;
    const char* lines;
  };
  // Each verdict gives, for each copy in version order, the copy whose line it joins, plus one
  // mark character. Here each version has a single holder, so the copies are B, C and A. A blank
  // mark draws nothing, and trailing blanks are trimmed.
  const std::vector<Case> cases = {
      {"checks to come",
       {{0, 1, 2}, "???"},
       "F.TXT ------- -2- -------- 5 1994-01-01 12:34:56 A--- ?\n"
       "              --3          5 1993-01-01 12:34:56 A--- ?\n"
       "              1--          5 1992-01-01 12:34:56 A--- ?"},
      {"newest and oldest of equal bytes",
       {{0, 1, 0}, "=  "},
       "F.TXT ------- 12- -------- 5 1994-01-01 12:34:56 A--- =\n"
       "              --3          5 1993-01-01 12:34:56 A---"},
      {"all equal", {{0, 0, 0}, "=  "}, "F.TXT ------- 123 -------- 5 1994-01-01 12:34:56 A--- ="},
      {"one unreadable",
       {{0, 1, 2}, " ! "},
       "F.TXT ------- -2- -------- 5 1994-01-01 12:34:56 A---\n"
       "              --3          5 1993-01-01 12:34:56 A--- !\n"
       "              1--          5 1992-01-01 12:34:56 A---"},
      // A verdict for another count of versions is not this listing's: not drawn.
      {"stale verdict",
       {{0, 0}, "= "},
       "F.TXT ------- -2- -------- 5 1994-01-01 12:34:56 A---\n"
       "              --3          5 1993-01-01 12:34:56 A---\n"
       "              1--          5 1992-01-01 12:34:56 A---"},
  };
  Ref<FileLineTool> plain = AdoptRef(new FileLineTool(KeyListU(three), nullptr));
  for (const Case& c : cases) {
    // The table is keyed by entry name, so G.TXT has no verdict. The check below requires that it
    // draws exactly as it does with no table at all.
    ContentTable table = {{"F.TXT", c.verdict}};
    // The verdicts come on a new tool. The plain tool keeps drawing without them, which the G.TXT
    // comparison relies on.
    Ref<FileLineTool> tool = plain->WithContentVerdictsU(&table);
    EXPECT_EQ(Lines(tool.get(), entry.get()), c.lines) << c.name;
    EXPECT_EQ(Lines(tool.get(), unchecked.get()), Lines(plain.get(), unchecked.get())) << c.name;
  }
}

// A verdict speaks of copies: the copies of one version with other bytes are split onto
// lines of their own, each drawn with its version's columns.
TEST(FileLineTool, DrawsCopiesOfOneVersionSplitByContent) {
  // Two holders of the newest version and one of the older give three copies in the order A, B, C.
  // Each copy takes one slot in a verdict.
  Ref<FileEntry> entry =
      AdoptRef(EntryU(0x20, "F.TXT",
                      {VersionU(Date(1994, 1, 1), kTime, 5, 0x20, {"T:\\A", "T:\\B"}),
                       VersionU(Date(1993, 1, 1), kTime, 5, 0x20, {"T:\\C"})}));
  Ref<FileLineTool> plain =
      AdoptRef(new FileLineTool(KeyListU({"T:\\A", "T:\\B", "T:\\C"}), nullptr));
  struct Case {
    const char* name;
    ContentVerdict verdict;
    const char* lines;
  };
  const std::vector<Case> cases = {
      {"the older version's copy holds the bytes of one newer copy",
       {{0, 1, 0}, "## "},
       "F.TXT ------- 1-3 -------- 5 1994-01-01 12:34:56 A--- #\n"
       "              -2-          5 1994-01-01 12:34:56 A--- #"},
      {"a version's copies split, the other version alone",
       {{0, 1, 2}, "## "},
       "F.TXT ------- 1-- -------- 5 1994-01-01 12:34:56 A--- #\n"
       "              -2-          5 1994-01-01 12:34:56 A--- #\n"
       "              --3          5 1993-01-01 12:34:56 A---"},
      // A copy on a line no copy leads would be lost: such a verdict is not drawn.
      {"a line that leads nowhere",
       {{0, 2, 1}, "   "},
       "F.TXT ------- 12- -------- 5 1994-01-01 12:34:56 A---\n"
       "              --3          5 1993-01-01 12:34:56 A---"},
  };
  for (const Case& c : cases) {
    ContentTable table = {{"F.TXT", c.verdict}};
    Ref<FileLineTool> tool = plain->WithContentVerdictsU(&table);
    EXPECT_EQ(Lines(tool.get(), entry.get()), c.lines) << c.name;
  }
}

// These are the two ends of the packed range. The year 2107 is 127 past 1980, the most that seven
// bits hold, and 23:59:58 is the last time with an even second.
TEST(FileLineTool, DatesAndTimesAtTheEndsOfTheirRanges) {
  Ref<FileLineTool> tool = AdoptRef(new FileLineTool(KeyListU({"T:\\A"}), nullptr));
  Ref<FileEntry> early =
      AdoptRef(EntryU(0x20, "E", {VersionU(Date(1980, 1, 1), Time(0, 0, 0), 0, 0x20, {"T:\\A"})}));
  EXPECT_EQ(Lines(tool.get(), early.get()), "E ----------- -------- 0 1980-01-01 00:00:00 A---");
  Ref<FileEntry> late = AdoptRef(
      EntryU(0x20, "L", {VersionU(Date(2107, 12, 31), Time(23, 59, 58), 0, 0x27, {"T:\\A"})}));
  EXPECT_EQ(Lines(tool.get(), late.get()), "L ----------- -------- 0 2107-12-31 23:59:58 ASHR");
}

// The end column follows the matched count but is clamped to the name's length, 10 for
// "README.TXT". So 99 gives 10 and -4 gives 0, always on row 0.
TEST(FileLineTool, MarksTheEndAfterTheMatchedCharacters) {
  Ref<FileLineTool> tool = AdoptRef(new FileLineTool(KeyListU({"T:\\A"}), nullptr));
  Ref<FileEntry> entry =
      AdoptRef(EntryU(0x20, "README.TXT", {VersionU(kDate, kTime, 1, 0x20, {"T:\\A"})}));
  XY size = XY(80, 3);
  struct {
    std::int32_t matched;
    int column;
  } cases[] = {{0, 0}, {3, 3}, {10, 10}, {99, 10}, {-4, 0}};
  for (const auto& c : cases) {
    Ref<HashItem> n = Number::MakeU(c.matched);
    XY end = EndPositionUXY(tool.get(), entry.get(), size, n.get());
    EXPECT_EQ(end.x(), c.column) << c.matched;
    EXPECT_EQ(end.y(), 0) << c.matched;
    // The mark does not change the text.
    EXPECT_EQ(Lines(tool.get(), entry.get(), n.get()), Lines(tool.get(), entry.get()));
  }
}

// The regular tool prints one version's columns without the name. With two paths and only B
// holding the version, the presence map is "-2". The attribute 0x21 shows as "A--R".
TEST(FileLineTool, PlainStreamsGetTheNameAndTheColumnsWithoutLayout) {
  Ref<FileLineTool> tool = AdoptRef(new FileLineTool(KeyListU({"T:\\A", "T:\\B"}), nullptr));
  Ref<FileVersion> version = AdoptRef(VersionU(kDate, kTime, 42, 0x21, {"T:\\B"}));
  std::ostringstream columns;
  tool->regular_tool()->MPrintV(version.get(), &columns);
  EXPECT_EQ(columns.str(), "-2 ------- 42 1993-12-31 12:34:56 A--R");
  // Passing a null stream must not crash, and nothing is written.
  tool->regular_tool()->MPrintV(version.get(), nullptr);  // a null stream takes nothing
}

// The names of a sorted listing's entries and the search through its list tool.
class FileLineSearchTest : public testing::Test {
 protected:
  FileLineSearchTest() {
    // The parent pseudo entry sits at index 0, so the real names take indices 1 to 4 in sorted
    // order.
    Ref<List> entries = List::OneU(FileEntry::ParentU());
    for (const char* name : {"ALPHA", "BETA", "BETTER", "GAMMA"}) {
      entries =
          List::AppendU(std::move(entries),
                        AdoptRef(EntryU(0x20, name, {VersionU(kDate, kTime, 1, 0x20, {"T:\\A"})})));
    }
    entries_ = std::move(entries);
  }

  Ref<FileLineTool> tool_ = AdoptRef(new FileLineTool(KeyListU({"T:\\A"}), nullptr));
  Ref<List> entries_;
};

TEST_F(FileLineSearchTest, FindsTheFirstNameWithThePrefixAndReportsItsLength) {
  Ref<ListTool> list_tool = ListTool::MakeU(tool_);
  struct {
    const char* text;
    std::int32_t index;  // -1: not found
    std::int32_t matched;
  } cases[] = {{"BE", 2, 2},      {"BET", 2, 3},     {"BETT", 3, 4},  {"BETTER", 3, 6},
               {"A", 1, 1},       {"", 1, 0},        {"GAMMA", 4, 5}, {"C", -1, 0},
               {"ALPHAX", -1, 0}, {"GAMMAS", -1, 0}, {"beta", -1, 0}};
  for (const auto& c : cases) {
    Ref<HashItem> found = list_tool->MSearchPlaceUHashItem(entries_.get(), nullptr, c.text, 1);
    if (c.index < 0) {
      EXPECT_FALSE(found) << c.text;
      continue;
    }
    auto* place = dynamic_cast<IndexedItem*>(found.get());
    ASSERT_NE(place, nullptr) << c.text;
    EXPECT_EQ(place->index(), c.index) << c.text;
    auto* n = dynamic_cast<Number*>(place->item());
    ASSERT_NE(n, nullptr) << c.text;
    EXPECT_EQ(n->value(), c.matched) << c.text;
  }
}

TEST_F(FileLineSearchTest, PseudoEntriesNeverMatch) {
  Ref<FileEntry> parent = FileEntry::ParentU();
  Ref<FileEntry> present = FileEntry::PresentPathU();
  // Even the empty prefix, which matches every real name, finds neither pseudo entry.
  EXPECT_EQ(tool_->MSearchPlaceUHashItem(parent.get(), nullptr, "", 1), nullptr);
  EXPECT_EQ(tool_->MSearchPlaceUHashItem(present.get(), nullptr, "", 1), nullptr);
}

TEST_F(FileLineSearchTest, SearchKeyIsTheEntrySearchKey) {
  Ref<HashItem> key = tool_->MMakeSearchUHashItem("BET");
  Ref<FileEntry> expected = FileEntry::SearchKeyU("BET");
  // Equal pointers mean that the same search text yields the same shared key object.
  EXPECT_EQ(key.get(), expected.get());
  auto* entry = static_cast<FileEntry*>(key.get());
  EXPECT_EQ(entry->attribute(), 255);
  EXPECT_EQ(entry->version_count(), 0);
  // In FileEntry order it stands between ALPHA and BETA, the first name after it.
  EXPECT_GT(FileEntry::EntryOrderI(key.get(), entries_->ElementAtP(1)), 0);
  EXPECT_LT(FileEntry::EntryOrderI(key.get(), entries_->ElementAtP(2)), 0);
}

class FileLinesOnDiskTest : public testing::Test {
 protected:
  // The drive maps T: to the temporary tree's root. tree_ is declared before drive_, so it is
  // built first and outlives the mapping.
  FileLinesOnDiskTest() : drive_('T', tree_.root()) {
    ForgetAllFileDirsV();
    // The continue prompt answers 0 to any message without waiting. The destructor clears it so
    // later tests get no leftover handler.
    SetContinueMessage([](const char*) { return 0; });
  }
  ~FileLinesOnDiskTest() override {
    ForgetAllFileDirsV();
    SetContinueMessage(nullptr);
  }

  Ref<FileDir> Listing(std::vector<const char*> texts) {
    Ref<List> paths = List::EmptyU();
    for (const char* text : texts) paths = List::AppendU(std::move(paths), PathU(text));
    Ref<ListSpec> spec = ListSpec::MakeU(std::move(paths), 0, nullptr);
    // MTryUFileDir may return null, so each test asserts on the result before using it.
    return MTryUFileDir(spec.get());
  }

  // Every line of the listing, the heading first.
  std::vector<std::string> AllLines(FileDir* fd) {
    std::vector<std::string> lines = {Heading(fd->file_line_tool())};
    ListWalk walk(fd->entries());
    while (HashItem* e = walk.NextP()) lines.push_back(Lines(fd->file_line_tool(), e));
    return lines;
  }

  TempTree tree_;
  ScopedDosDrive drive_;
};

TEST_F(FileLinesOnDiskTest, ThreeTreesShowTheirPresenceMaps) {
  time_t noon = LocalTime(1993, 12, 31, 12, 0, 0);
  // The files in a and b match in size and time, so they form one version held by paths 1 and 2.
  // The 3-byte copy in c, written 62 seconds later, is a second version that is listed first as
  // 12:01:02.
  for (const char* tree : {"a", "b"}) {
    tree_.File(std::string(tree) + "/same.txt", "12345");
    tree_.SetMtime(std::string(tree) + "/same.txt", noon);
  }
  tree_.File("c/same.txt", "123");
  tree_.SetMtime("c/same.txt", noon + 62);
  tree_.Dir("b/docs");
  tree_.SetMtime("b/docs", LocalTime(2001, 2, 3, 4, 5, 6));
  // Mode 0444 shows as the R attribute. The sparse file is 5 × 2^30 + 1 = 5368709121 bytes, ten
  // digits, printed in full.
  tree_.File("c/ro.dat", "x", 0444);
  tree_.SetMtime("c/ro.dat", noon);
  tree_.SparseFile("a/big.iso", (std::uint64_t{5} << 30) + 1);
  tree_.SetMtime("a/big.iso", noon);
  Ref<FileDir> fd = Listing({"T:\\A", "T:\\B", "T:\\C"});
  ASSERT_TRUE(fd);
  std::vector<std::string> expected = {
      "FILE-NAME---- *** ------SIZE DATE------ TIME---- ATTR",
      "{ Parent }",
      "BIG.ISO ----- 1--  5368709121 1993-12-31 12:00:00 A---",
      "DOCS -------- -2- <+++DIR++> 2001-02-03 04:05:06 ----",
      "RO.DAT ------ --3 -------- 1 1993-12-31 12:00:00 A--R",
      "SAME.TXT ---- --3 -------- 3 1993-12-31 12:01:02 A---\n"
      "              12-          5 1993-12-31 12:00:00 A---",
  };
  EXPECT_EQ(AllLines(fd.get()), expected);
}

// Versions are told apart by the full time: lines whose columns would look alike (one
// two-second step, or dates clamped to 1980) end with that time; others do not.
TEST_F(FileLinesOnDiskTest, LinesThatLookAlikeEndWithTheirFullTimes) {
  const time_t noon = LocalTime(2024, 5, 1, 12, 0, 0);
  struct Stamp {
    const char* path;
    time_t when;
  };
  // In step.txt, noon and noon+1 both pack to 12:00:00 and noon+60 packs to 12:01:00. The 1960 and
  // 1970 stamps both show as 1980-01-01 00:00:00, so only the look-alike lines get their full
  // times appended. The two 1970 copies form one version.
  const Stamp stamps[] = {
      {"a/step.txt", noon},
      {"b/step.txt", noon + 1},
      {"c/step.txt", noon + 60},
      {"a/old.txt", LocalTime(1960, 1, 1, 0, 0, 0)},
      {"b/old.txt", LocalTime(1970, 1, 2, 0, 0, 0)},
      {"c/old.txt", LocalTime(1970, 1, 2, 0, 0, 0)},
  };
  for (const Stamp& s : stamps) {
    tree_.File(s.path, "12345");
    tree_.SetMtime(s.path, s.when);
  }
  Ref<FileDir> fd = Listing({"T:\\A", "T:\\B", "T:\\C"});
  ASSERT_TRUE(fd);
  std::vector<std::string> expected = {
      "FILE-NAME---- *** ------SIZE DATE------ TIME---- ATTR",
      "{ Parent }",
      "OLD.TXT ----- -23 -------- 5 1980-01-01 00:00:00 A--- 1970-01-02 00:00:00\n"
      "              1--          5 1980-01-01 00:00:00 A--- 1960-01-01 00:00:00",
      "STEP.TXT ---- --3 -------- 5 2024-05-01 12:01:00 A---\n"
      "              -2-          5 2024-05-01 12:00:00 A--- 2024-05-01 12:00:01\n"
      "              1--          5 2024-05-01 12:00:00 A--- 2024-05-01 12:00:00",
  };
  EXPECT_EQ(AllLines(fd.get()), expected);
}

// A version carries the host spelling of its name and a link's target: trees that spell
// a name otherwise, or links with other targets, hold other versions, and their lines say
// how they differ.
TEST_F(FileLinesOnDiskTest, SpellingsAndLinkTargetsAreVersionsOfTheirOwn) {
  const time_t noon = LocalTime(2024, 5, 1, 12, 0, 0);
  // Trees a and b spell "readme" differently, so README gets two versions, each line ending with
  // its host spelling. The ONE and TWO files are identical and form one version each.
  for (const char* path : {"a/readme", "b/README", "a/one", "a/two", "b/one", "b/two"}) {
    tree_.File(path, "12345");
    tree_.SetMtime(path, noon);
  }
  // LINK points at different targets in the two trees, so it has two versions with "-> one" and
  // "-> two". SAME points at the same target in both, so it has one version.
  tree_.Symlink("a/link", "one");
  tree_.Symlink("b/link", "two");
  tree_.Symlink("a/same", "one");
  tree_.Symlink("b/same", "one");
  Ref<FileDir> fd = Listing({"T:\\A", "T:\\B"});
  ASSERT_TRUE(fd);
  std::vector<std::string> expected = {
      "FILE-NAME---- ** ------SIZE DATE------ TIME---- ATTR",
      "{ Parent }",
      "LINK -------- 1- -------- 5 2024-05-01 12:00:00 A--- -> one\n"
      "              -2          5 2024-05-01 12:00:00 A--- -> two",
      "ONE --------- 12 -------- 5 2024-05-01 12:00:00 A---",
      "README ------ 1- -------- 5 2024-05-01 12:00:00 A--- as readme\n"
      "              -2          5 2024-05-01 12:00:00 A--- as README",
      "SAME -------- 12 -------- 5 2024-05-01 12:00:00 A---",
      "TWO --------- 12 -------- 5 2024-05-01 12:00:00 A---",
  };
  EXPECT_EQ(AllLines(fd.get()), expected);
  FileEntry* link = EntryNamed(fd->entries(), "LINK");
  ASSERT_NE(link, nullptr);
  ASSERT_EQ(link->version_count(), 2);
  // Version 1 is the second line, the one held by path 2, and its host name keeps that tree's
  // lower-case spelling.
  EXPECT_STREQ(link->VersionAtP(1)->LinkTargetP(), "two");
  EXPECT_EQ(link->VersionAtP(1)->HostName("LINK"), "link");
}

TEST_F(FileLinesOnDiskTest, PathListLinesLayOutThroughTheirTools) {
  tree_.File("a/one.txt", "12345");
  tree_.Dir("b");
  Ref<FileDir> fd = Listing({"T:\\A", "T:\\B"});
  ASSERT_TRUE(fd);
  Tool* keys = fd->key_list_tool();
  // The key list shows bytes and file counts per path. The empty directory b gives 0 and 0.
  EXPECT_EQ(Lines(keys, EmptyPHashItem()), "KEY -----BYTES -FILES PATH FILE-MASK");
  ASSERT_EQ(fd->key_list()->count(), 2);
  EXPECT_EQ(Lines(keys, fd->key_list()->ElementAtP(0)), "  1          5      1 T:\\A *.*");
  EXPECT_EQ(Lines(keys, fd->key_list()->ElementAtP(1)), "  2          0      0 T:\\B *.*");
  // The row tool alone draws the row part; its heading is the heading's row part.
  PathRowTool* rows = static_cast<KeyListTool*>(keys)->row_tool();
  EXPECT_EQ(Lines(rows, EmptyPHashItem()), "-----BYTES -FILES PATH FILE-MASK");
  EXPECT_EQ(Lines(rows, fd->path_rows()->ElementAtP(0)), "         5      1 T:\\A *.*");
  // A missing path shows so.
  Ref<PathName> gone = PathU("T:\\GONE");
  Ref<PathName> missing = gone->WithMissingU();
  // The row is made with zero bytes and zero files. The missing flag on the path adds the marker
  // after the path text.
  Ref<PathRow> row = PathRow::MakeU(missing, 0, 0);
  EXPECT_EQ(Lines(rows, row.get()), "         0      0 T:\\GONE [DOES NOT EXIST] *.*");
}

}  // namespace file_line_tool_test
