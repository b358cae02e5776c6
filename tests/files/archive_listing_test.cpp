/*
 * Tests ArchiveListingParser, which takes the lines an archiver prints when listing an archive and
 * makes one FileEntry for each name directly inside a chosen directory of that archive, filtered
 * by a mask and an optional directories-only flag. Parse feeds the lines one at a time with MLineV
 * and then calls MFinishI, whose nonzero result marks the listing unusable. Members deeper than
 * the directory become one synthesized subdirectory entry, names are upper-cased with backslashes,
 * entries come out sorted by name, and dates and times are packed in the DOS format. The listing
 * layouts tested are those for .ZIP, .ZOO, .ARJ, .LZH and .ARC, together with the helpers
 * ListingDosDate and ArchiveMemberDosName.
 */
#include "files/archive_listing.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/list.h"
#include "core/ref.h"
#include "files/archive_type.h"
#include "listing/file_entry.h"
#include "paths/path_name.h"

namespace archive_listing_test {

// The parser is built from the table row of the archive type that the extension selects.
const ArchiveTypeRow& Row(const char* extension) {
  return MFindPArchiveType(extension)->row();
}

// What one entry of a parsed listing holds.
struct Seen {
  std::string name;
  std::uint8_t attribute;
  std::uint16_t date;
  std::uint16_t time;
  std::int64_t size;
};

// DOS packed date: year minus 1980 in bits 9-15, month in bits 5-8 and day in bits 0-4. For
// example, 1993-12-31 gives (13 << 9) | (12 << 5) | 31 = 6656 + 384 + 31 = 7071.
std::uint16_t Date(int year, int month, int day) {
  return static_cast<std::uint16_t>(((year - 1980) << 9) | (month << 5) | day);
}

// DOS packed time with hours in bits 11-15 and minutes in bits 5-10, leaving the seconds field
// zero. The tests therefore expect a listed time such as 08:09:10 to keep only its hours and
// minutes.
std::uint16_t Time(int hours, int minutes) {
  return static_cast<std::uint16_t>((hours << 11) | (minutes << 5));
}

// Parses a listing for the directory `member`: the entries, or nothing with *unusable set.
std::vector<Seen> Parse(const char* extension, const std::vector<std::string>& lines,
                        const std::string& member = "", const char* mask = "*.*",
                        int directories_only = 0, bool* unusable = nullptr) {
  // The archive path is "C:\X" followed by the extension. Each entry's one version must list this
  // path first, which the loop below checks.
  Ref<PathName> where = PathName::FromTextU("C:\\X" + std::string(extension));
  ArchiveListingParser parser(Row(extension), member, directories_only, mask, List::OneU(where));
  for (const std::string& line : lines) parser.MLineV(line);
  std::vector<Ref<HashItem>> entries;
  int result = parser.MFinishI(entries);
  if (unusable != nullptr) *unusable = result != 0;
  std::vector<Seen> seen;
  for (const Ref<HashItem>& item : entries) {
    auto* entry = static_cast<FileEntry*>(item.get());
    EXPECT_EQ(entry->version_count(), 1);
    auto* version = entry->VersionAtP(0);
    EXPECT_EQ(version->paths()->ElementAtP(0), where.get());
    EXPECT_EQ(version->attribute(), entry->attribute());
    seen.push_back(
        {entry->name(), entry->attribute(), version->date(), version->time(), version->size()});
  }
  return seen;
}

// Joins the names with "|" in the order the parser returned them, which makes a whole listing one
// string to compare.
std::string Names(const std::vector<Seen>& seen) {
  std::string out;
  for (const Seen& s : seen) out += (out.empty() ? "" : "|") + s.name;
  return out;
}

// The title line, the column heading and the rule that the parser needs before it accepts entries.
const std::vector<std::string> kZipHead = {
    "Searching ZIP: X.ZIP", " Length  Method   Size  Ratio   Date    Time    CRC-32  Attr  Name",
    " ------  ------   ----  -----   ----    ----    ------  ----  ----"};
const std::string kZipEnd = " ------          ------  ---                                  -------";

// Wraps the entry lines in the heading, the closing rule and a totals line, as a full ZIP listing
// has them.
std::vector<std::string> Zip(const std::vector<std::string>& entries) {
  std::vector<std::string> lines = kZipHead;
  lines.insert(lines.end(), entries.begin(), entries.end());
  lines.push_back(kZipEnd);
  lines.push_back("   1234            1234   0%                                        1");
  return lines;
}

// Builds one ZIP entry line with the method Stored and the time fixed at 12:00. The name comes
// last, so everything after the attribute column belongs to it.
std::string ZipLine(const std::string& name, const std::string& size = "1234",
                    const std::string& date = "12-31-93", const std::string& attr = "--w-") {
  return "   " + size + "  Stored     1234   0%  " + date + "  12:00  5e2f3a11  " + attr + "  " +
         name;
}

// At the root, a member inside DOCS appears only as the directory DOCS: attribute 0x10 and zero
// date, time and size. Listing DOCS itself gives the file with the size and date from its line.
TEST(ArchiveListingTest, ZipLineGivesASubdirectoryAtTheRootAndTheFileBelowIt) {
  std::vector<std::string> lines = Zip({ZipLine("DOCS/READ.ME")});
  std::vector<Seen> root = Parse(".ZIP", lines);
  ASSERT_EQ(root.size(), 1u);
  EXPECT_EQ(root[0].name, "DOCS");
  EXPECT_EQ(root[0].attribute, 0x10);
  EXPECT_EQ(root[0].date, 0);
  EXPECT_EQ(root[0].time, 0);
  EXPECT_EQ(root[0].size, 0);

  std::vector<Seen> docs = Parse(".ZIP", lines, "DOCS");
  ASSERT_EQ(docs.size(), 1u);
  EXPECT_EQ(docs[0].name, "READ.ME");
  EXPECT_EQ(docs[0].attribute, 0);
  EXPECT_EQ(docs[0].size, 1234);
  EXPECT_EQ(docs[0].date, Date(1993, 12, 31));
  EXPECT_EQ(docs[0].time, Time(12, 0));
}

// The ZOO date column gives the month as a name ("Dec"), and the member name comes out
// upper-cased.
TEST(ArchiveListingTest, ZooLineTakesTheMonthFromItsName) {
  std::vector<std::string> lines = {"Archive X.ZOO:", "Length    CF  Size Now  Date      Time",
                                    "--------  --- --------  --------- --------",
                                    "    1234  54%      567  31 Dec 93 12:00:00+1   file.txt",
                                    "--------  --- --------  --------- --------"};
  std::vector<Seen> seen = Parse(".ZOO", lines);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].name, "FILE.TXT");
  EXPECT_EQ(seen[0].size, 1234);
  EXPECT_EQ(seen[0].date, Date(1993, 12, 31));
  EXPECT_EQ(seen[0].time, Time(12, 0));
}

// Two-digit years 80-99 map to 1980-1999 and 0-79 to 2000-2079, and longer years stand as given.
// The packed 7-bit year field tops out at 1980 + 127 = 2107, so years outside 1980-2107 are
// clamped to those ends.
TEST(ArchiveListingTest, YearsOfTwoDigitsSpanTheCenturiesAndLongYearsStand) {
  struct Case {
    long year;
    int full;
  } cases[] = {{80, 1980}, {93, 1993},   {99, 1999},   {0, 2000},   {24, 2024},
               {79, 2079}, {1993, 1993}, {2024, 2024}, {2107, 2107}};
  for (const Case& c : cases) {
    EXPECT_EQ(ListingDosDate(c.year, 6, 15), Date(c.full, 6, 15)) << c.year;
  }
  // Out of the packed range: held at its ends rather than wrapped into other fields.
  EXPECT_EQ(ListingDosDate(1975, 6, 15), Date(1980, 6, 15));
  EXPECT_EQ(ListingDosDate(2200, 6, 15), Date(2107, 6, 15));

  // Through each kind of date column: the .ZIP month-day-year, the .ARJ year-month-day
  // and the .ZOO day, month name and year in columns of their own.
  std::vector<Seen> zip =
      Parse(".ZIP", Zip({ZipLine("OLD", "1", "12-31-93"), ZipLine("NEW", "2", "02-29-24")}));
  // Entries come out sorted by name, so NEW is first even though OLD was listed first.
  ASSERT_EQ(Names(zip), "NEW|OLD");
  EXPECT_EQ(zip[0].date, Date(2024, 2, 29));
  EXPECT_EQ(zip[1].date, Date(1993, 12, 31));
  // The ARJ listing puts each name on its own line, followed by a line with its data.
  std::vector<Seen> arj =
      Parse(".ARJ",
            {"Filename", "Rev Host OS    Original Compressed Ratio DateTime modified CRC-32   Attr",
             "------------ ---------- ---------- ----- ----------------- -------- ----", "new",
             "  1 UNIX             5          5 1.000 24-02-29 08:09:10 0000abcd ----", "old",
             "  1 UNIX             5          5 1.000 93-12-31 23:59:58 0000abcd ----",
             "------------ ---------- ---------- -----"});
  ASSERT_EQ(Names(arj), "NEW|OLD");
  EXPECT_EQ(arj[0].date, Date(2024, 2, 29));
  EXPECT_EQ(arj[0].time, Time(8, 9));
  EXPECT_EQ(arj[1].date, Date(1993, 12, 31));
  std::vector<Seen> zoo =
      Parse(".ZOO", {"Length    CF  Size Now  Date      Time", "--------  --- --------",
                     "       5   0%        5  29 Feb 24 08:09:10   new", "--------  --- --------"});
  ASSERT_EQ(zoo.size(), 1u);
  EXPECT_EQ(zoo[0].date, Date(2024, 2, 29));
}

// Several members under DIR, including the stored "DIR/" member itself, give one DIR entry at the
// root. A nested directory is asked for with a backslash, and names are matched without regard to
// case, so "same" duplicates "SAME" and the first one (size 1) is kept.
TEST(ArchiveListingTest, MembersUnderOneDirectoryGiveOneEntry) {
  std::vector<std::string> lines =
      Zip({ZipLine("DIR/A", "1"), ZipLine("DIR/B", "2"), ZipLine("DIR/SUB/C", "3"),
           ZipLine("DIR/", "0", "12-31-93", "d---"), ZipLine("TOP", "4")});
  EXPECT_EQ(Names(Parse(".ZIP", lines)), "DIR|TOP");
  std::vector<Seen> dir = Parse(".ZIP", lines, "DIR");
  EXPECT_EQ(Names(dir), "A|B|SUB");
  EXPECT_EQ(dir[2].attribute, 0x10);
  EXPECT_EQ(Names(Parse(".ZIP", lines, "DIR\\SUB")), "C");
  // The first of two members of one name wins.
  std::vector<Seen> twice = Parse(".ZIP", Zip({ZipLine("SAME", "1"), ZipLine("same", "2")}));
  ASSERT_EQ(Names(twice), "SAME");
  EXPECT_EQ(twice[0].size, 1);
}

// The mask also applies to synthesized directory names, so DOCS.TXT matches "*.TXT".
// Directories-only keeps just the two directories, and "*." keeps names without an extension. A
// malformed mask such as "[A-" matches nothing but still leaves the listing usable.
TEST(ArchiveListingTest, MaskAndDirectoriesOnly) {
  std::vector<std::string> lines =
      Zip({ZipLine("A.TXT"), ZipLine("B.DOC"), ZipLine("DOCS.TXT/X"), ZipLine("SRC/Y")});
  struct Case {
    const char* mask;
    int directories_only;
    const char* names;
  } cases[] = {
      {"*.*", 0, "A.TXT|B.DOC|DOCS.TXT|SRC"},
      {"*.TXT", 0, "A.TXT|DOCS.TXT"},
      {"*.*", 1, "DOCS.TXT|SRC"},
      {"*.", 0, "SRC"},
      {"[A-", 0, ""},
  };
  for (const Case& c : cases) {
    bool unusable = true;
    EXPECT_EQ(Names(Parse(".ZIP", lines, "", c.mask, c.directories_only, &unusable)), c.names)
        << c.mask << " " << c.directories_only;
    EXPECT_FALSE(unusable) << c.mask;
  }
  // A subdirectory whose members the mask all leaves out still exists: an empty list.
  bool unusable = true;
  EXPECT_EQ(Names(Parse(".ZIP", lines, "SRC", "*.TXT", 0, &unusable)), "");
  EXPECT_FALSE(unusable);
}

// Each case must give no entries and an unusable result. These include a directory no member lies
// under, a member name that only shares a prefix without the separator, a heading with no rule
// after it, no heading or no lines at all, and an ARJ entry whose data line never arrives.
TEST(ArchiveListingTest, ListingsThatDescribeNothingAreUnusable) {
  struct Case {
    const char* what;
    const char* extension;
    std::vector<std::string> lines;
    std::string member;
  } cases[] = {
      {"no member under the directory", ".ZIP", Zip({ZipLine("DOCS/READ.ME")}), "OTHER"},
      {"a name that only begins like it", ".ZIP", Zip({ZipLine("DOCSX/A")}), "DOCS"},
      {"a heading without its rule",
       ".ZIP",
       {kZipHead[1], "   1234  Stored     1234   0%  12-31-93  12:00  5e2f3a11  --w-  A", kZipEnd},
       ""},
      {"no heading", ".ZIP", {"PKUNZIP.EXE: cannot open X.ZIP"}, ""},
      {"nothing", ".ZIP", {}, ""},
      {"an entry cut short", ".ARJ", {"Rev Host OS", "-----------", "name-only"}, ""},
  };
  for (const Case& c : cases) {
    bool unusable = false;
    // unusable starts false here, so only the parser's result can make the check pass.
    EXPECT_EQ(Names(Parse(c.extension, c.lines, c.member, "*.*", 0, &unusable)), "") << c.what;
    EXPECT_TRUE(unusable) << c.what;
  }
  // A line after the heading that is itself a heading: the rule may follow it.
  std::vector<std::string> again = {kZipHead[1], kZipHead[1], kZipHead[2], ZipLine("A"), kZipEnd};
  bool unusable = true;
  EXPECT_EQ(Names(Parse(".ZIP", again, "", "*.*", 0, &unusable)), "A");
  EXPECT_FALSE(unusable);
  // A directory stored as a member of its own is there even with nothing in it.
  EXPECT_EQ(Names(Parse(".ZIP", Zip({ZipLine("DOCS/", "0", "12-31-93", "d---")}), "DOCS", "*.*", 0,
                        &unusable)),
            "");
  EXPECT_FALSE(unusable);
  // The archive itself is there once its table is, even without members.
  EXPECT_EQ(Names(Parse(".ZIP", Zip({}), "", "*.*", 0, &unusable)), "");
  EXPECT_FALSE(unusable);
}

// A name that ends its line takes all the rest, keeping inner double blanks and dropping trailing
// blanks and "\r", and names over 300 characters are kept whole. In the LZH form the name sits on
// its own line, so its blanks do not shift the data columns, and the attribute "-hsr" gives 0x07.
// ARC takes only the first word as the name.
TEST(ArchiveListingTest, NamesEndingTheirLineTakeTheRestOfIt) {
  const std::string long_name =
      "DIR/" + std::string(240, 'N') + " " + std::string(60, 'M') + ".TXT";
  std::vector<Seen> zip =
      Parse(".ZIP", Zip({ZipLine("my file  name.txt \r"), ZipLine(long_name, "77")}));
  ASSERT_EQ(Names(zip), "DIR|MY FILE  NAME.TXT");
  std::vector<Seen> in_dir = Parse(".ZIP", Zip({ZipLine(long_name, "77")}), "DIR");
  ASSERT_EQ(in_dir.size(), 1u);
  EXPECT_EQ(in_dir[0].name, long_name.substr(4));
  EXPECT_EQ(in_dir[0].size, 77);

  // Two lines per entry: a name with blanks on the first does not move the columns of
  // the second.
  std::vector<Seen> lzh =
      Parse(".LZH", {"  Name          Original    Packed  Ratio   Date     Time    Attr Type  CRC",
                     "--------------  --------  -------- ------ -------- -------- ---- ----- ----",
                     "a b c.txt",
                     "                      42        42 100.0% 24-02-29 08:09:10 -hsr -lh0- 1234",
                     "--------------  --------  -------- ------"});
  ASSERT_EQ(lzh.size(), 1u);
  EXPECT_EQ(lzh[0].name, "A B C.TXT");
  EXPECT_EQ(lzh[0].size, 42);
  EXPECT_EQ(lzh[0].attribute, 0x07);
  EXPECT_EQ(lzh[0].date, Date(2024, 2, 29));

  // The .ARC name is the first of many words: one word only.
  std::vector<Seen> arc =
      Parse(".ARC", {"Name          Length    Stowage    SF   Size now  Date      Time    CRC",
                     "------------  --------  --------  ----  --------  --------  ------  ----",
                     "a_b.txt              6  Stored      0%         6  02-29-24  08:09   1a2b",
                     "------------  --------            ----  --------"});
  ASSERT_EQ(arc.size(), 1u);
  EXPECT_EQ(arc[0].name, "A_B.TXT");
  EXPECT_EQ(arc[0].size, 6);
  EXPECT_EQ(arc[0].time, Time(8, 9));
}

// Slashes become backslashes and letters are upper-cased, multi-byte ones included, while the
// third case shows that a character without a case is kept. The last check finds a member by the
// DOS spelling of its directory name.
TEST(ArchiveListingTest, MemberNamesTakeTheDosViewsSpelling) {
  struct Case {
    const char* listed;
    const char* dos;
  } cases[] = {
      {"docs/read.me", "DOCS\\READ.ME"},
      {"caf\xC3\xA9/men\xC3\xBC.txt", "CAF\xC3\x89\\MEN\xC3\x9C.TXT"},
      // A character without a case stays as it is.
      {"\xE2\x82\xAC.txt", "\xE2\x82\xAC.TXT"},
      {"dir\\sub/", "DIR\\SUB\\"},
  };
  for (const Case& c : cases) EXPECT_EQ(ArchiveMemberDosName(c.listed), c.dos) << c.listed;
  EXPECT_EQ(Names(Parse(".ZIP", Zip({ZipLine("caf\xC3\xA9/x")}), "CAF\xC3\x89")), "X");
}

}  // namespace archive_listing_test
