// The archiver programs' parts on their own: path arguments, command lines,
// listed names, lsar's JSON and the listing text.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "archive_rows.h"
#include "support/dos_test_drive.h"
#include "support/temp_tree.h"
#include "tools/archive_reader.h"
#include "tools/archiver_command.h"
#include "tools/dos_args.h"
#include "tools/listing_format.h"
#include "tools/member_extraction.h"

namespace archiver_parts_test {

// D: is mapped to the tree's root for this test. The cases cover a host path left as it is, drive
// letters and separators in either case, and the ~1 alias of the directory whose upper-case name
// collides. They also cover a non-ASCII letter upper-cased in UTF-8, a last component that does
// not exist yet, and the empty result for a missing directory or an unmapped drive.
TEST(HostPathForArgument, ResolvesThroughTheDosView) {
  TempTree tree;
  tree.File("ARC/Foo.zip");
  tree.File("arc/foo.zip");  // collides in upper case: gets an alias
  tree.File("Caf\xC3\xA9/a b.lzh");
  ScopedDosDrive drive('D', tree.root());
  struct Case {
    const char* text;
    std::string host;
  } cases[] = {
      {"/home/u/a b.zip", "/home/u/a b.zip"},
      {"D:\\ARC\\FOO.ZIP", tree.Path("ARC/Foo.zip")},
      {"d:/arc/foo.zip", tree.Path("ARC/Foo.zip")},
      {"D:\\ARC~1\\FOO.ZIP", tree.Path("arc/foo.zip")},
      {"D:\\CAF\xC3\x89\\A B.LZH", tree.Path("Caf\xC3\xA9/a b.lzh")},
      {"D:\\ARC\\NEW.ZIP", tree.Path("ARC/NEW.ZIP")},  // a new entry keeps its typed name
      {"D:\\NOWHERE\\T.ZIP", ""},                      // a missing directory on the way
      {"Q:\\T.ZIP", ""},                               // a drive that maps nowhere
      {"ARC\\FOO.ZIP", tree.Path("ARC/Foo.zip")},      // the current drive's directory
  };
  // The streamed text names the failing case, since the loop sets no trace.
  for (const auto& c : cases) EXPECT_EQ(HostPathForArgument(c.text), c.host) << c.text;
}

// Only the last path component counts, in any case; a suffix after the program name, or a program
// name used as a directory, gives nullopt.
TEST(ArchiverKindFromProgramName, TakesTheLastComponentInAnyCase) {
  EXPECT_EQ(ArchiverKindFromProgramName("/usr/libexec/qim/PKUNZIP.EXE"), ArchiverKind::kZip);
  EXPECT_EQ(ArchiverKindFromProgramName("zoo.exe"), ArchiverKind::kZoo);
  EXPECT_EQ(ArchiverKindFromProgramName("lha"), ArchiverKind::kLzh);
  EXPECT_EQ(ArchiverKindFromProgramName("PKUNZIP.EXE.bak"), std::nullopt);
  EXPECT_EQ(ArchiverKindFromProgramName("/bin/ARJ.EXE/sh"), std::nullopt);
}

// Each case gives the kind, the arguments and what the parsed command must hold. ZIP's "@" and
// ARJ's "!" mark list files, ARJ's "--" lets an archive name start with '-', and LZH takes both
// "-p" and "/P" as switches. ZOO has no list prefix, so "@L" is a member name.
TEST(ParseArchiverCommand, ReadsEachProgramsCommandLines) {
  using Action = ArchiverCommand::Action;
  struct Case {
    ArchiverKind kind;
    std::vector<std::string> args;
    Action action;
    std::string archive;
    std::vector<std::string> list_files, members;
  } cases[] = {
      {ArchiverKind::kZip, {"-v", "C:\\A.ZIP"}, Action::kList, "C:\\A.ZIP", {}, {}},
      {ArchiverKind::kZip,
       {"-e", "-o", "/a.zip", "@/t/l", "X\\Y"},
       Action::kExtract,
       "/a.zip",
       {"/t/l"},
       {"X\\Y"}},
      {ArchiverKind::kArc, {"-r", "A.ARC", "@L"}, Action::kExtract, "A.ARC", {"L"}, {}},
      {ArchiverKind::kArj, {"V", "A.ARJ"}, Action::kList, "A.ARJ", {}, {}},
      {ArchiverKind::kArj,
       {"e", "-y", "--", "-odd.arj", "!L", "@M"},
       Action::kExtract,
       "-odd.arj",
       {"L"},
       {"@M"}},
      {ArchiverKind::kLzh,
       {"e", "/p", "/srv/a.lzh", "@L"},
       Action::kExtract,
       "/srv/a.lzh",
       {"L"},
       {}},
      {ArchiverKind::kLzh, {"v", "/a"}, Action::kList, "/a", {}, {}},
      {ArchiverKind::kLzh, {"e", "-p", "/P", "/p.lzh"}, Action::kExtract, "/p.lzh", {}, {}},
      {ArchiverKind::kZoo,
       {"x:OS", "A.ZOO", "@L", "B"},
       Action::kExtract,
       "A.ZOO",
       {},
       {"@L", "B"}},
      {ArchiverKind::kZoo, {"l", "A.ZOO"}, Action::kList, "A.ZOO", {}, {}},
  };
  for (auto& c : cases) {
    // Every case has at least two arguments, which the trace shows.
    SCOPED_TRACE(c.args[0] + " " + c.args[1]);
    std::string error;
    auto command = ParseArchiverCommand(c.kind, c.args, &error);
    // A command that fails to parse stops the whole test here, since the checks below read through
    // the result.
    ASSERT_TRUE(command) << error;
    EXPECT_EQ(command->action, c.action);
    EXPECT_EQ(command->archive, c.archive);
    EXPECT_EQ(command->list_files, c.list_files);
    EXPECT_EQ(command->members, c.members);
  }
}

// The error text is compared exactly, and the result must be empty in each case.
TEST(ParseArchiverCommand, RejectsWhatNoProgramTakes) {
  struct Case {
    ArchiverKind kind;
    std::vector<std::string> args;
    const char* error;
  } cases[] = {
      {ArchiverKind::kZip, {"-q", "A.ZIP"}, "unknown switch -q"},
      {ArchiverKind::kZip, {"-e"}, "no archive given"},
      {ArchiverKind::kZip, {"-e", "A.ZIP", "@"}, "no list file after @"},
      {ArchiverKind::kArj, {}, "no command given"},
      {ArchiverKind::kArj, {"a", "A.ARJ"}, "unknown command a"},
      {ArchiverKind::kZoo, {"x:Z", "A.ZOO"}, "unknown command x:Z"},
      {ArchiverKind::kLzh, {"v", "A.LZH", "X"}, "a listing takes no member names"},
  };
  for (const auto& c : cases) {
    std::string error;
    EXPECT_FALSE(ParseArchiverCommand(c.kind, c.args, &error));
    EXPECT_EQ(error, c.error);
  }
}

// Builds a member with only its path and directory flag set; every other field keeps its default.
ArchiveMember Member(std::string path, bool directory = false) {
  ArchiveMember m;
  m.path = std::move(path);
  m.directory = directory;
  return m;
}

// Directories gain a trailing '/', backslashes become '/', "..", "." and empty components go, and
// control characters and DEL become '_'. A name that leaves nothing lists as "". Among these cases
// ARC alone turns blanks into '_'. Each hyphen run as long as the program's own rule (six for ZIP
// and ARC, eight for ZOO, eleven for LZH) becomes underscores, so ReadListing's end-rule search
// cannot stop on that line; ARJ's ten hyphens fall short of its eleven.
TEST(ListedName, KeepsNamesInsideTheArchiveAndPrintable) {
  struct Case {
    ArchiverKind kind;
    ArchiveMember member;
    const char* listed;
  } cases[] = {
      {ArchiverKind::kZip, Member("dir/a b.txt"), "dir/a b.txt"},
      {ArchiverKind::kZip, Member("dir", true), "dir/"},
      {ArchiverKind::kZip, Member("dir/", true), "dir/"},
      {ArchiverKind::kZip, Member("win\\path.txt"), "win/path.txt"},
      {ArchiverKind::kZip, Member("../up.txt"), "up.txt"},
      {ArchiverKind::kZip, Member("/abs.txt"), "abs.txt"},
      {ArchiverKind::kZip, Member("a/./../b//c"), "a/b/c"},
      {ArchiverKind::kZip, Member("new\nline\x7f"), "new_line_"},
      {ArchiverKind::kZip, Member("  padded  "), "padded"},
      {ArchiverKind::kZip, Member(" /x"), "x"},
      // The blanks that go are those where the name starts, past "." and "..".
      {ArchiverKind::kZip, Member("../ +0000"), "+0000"},
      {ArchiverKind::kZip, Member("./  / a/b "), "a/b"},
      {ArchiverKind::kZip, Member(" ..", true), ""},
      {ArchiverKind::kZip, Member("a/.."), ""},
      {ArchiverKind::kZip, Member(".."), ""},
      {ArchiverKind::kZip, Member("dir/   "), ""},
      {ArchiverKind::kZip, Member(""), ""},
      {ArchiverKind::kArc, Member("a b.txt"), "a_b.txt"},
      {ArchiverKind::kZoo, Member("a b.txt"), "a b.txt"},
      {ArchiverKind::kZip, Member("a------b-----c"), "a______b-----c"},
      {ArchiverKind::kArc, Member("------"), "______"},
      {ArchiverKind::kZoo, Member("--------/-------"), "________/-------"},
      {ArchiverKind::kArj, Member("a----------b"), "a----------b"},
      {ArchiverKind::kLzh, Member("a-----------b"), "a___________b"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ListedName(c.kind, c.member), c.listed) << c.member.path;
  }
  // ListedFileName keeps only the last component.
  EXPECT_EQ(ListedFileName("dir/sub/a b.txt"), "a b.txt");
  EXPECT_EQ(ListedFileName("top.txt"), "top.txt");
}

// Keys compare after ASCII upper-casing, turning '\' into '/', and dropping surrounding blanks and
// a trailing separator; a blank inside a name still counts.
TEST(MemberKey, ComparesAsQimNamesMembers) {
  EXPECT_EQ(MemberKey("DIR\\A B.TXT"), MemberKey("dir/a b.txt"));
  EXPECT_EQ(MemberKey(" Dir\\Sub\\ "), "DIR/SUB");
  EXPECT_NE(MemberKey("DIR\\AB.TXT"), MemberKey("dir/a b.txt"));
  EXPECT_EQ(MemberKey("caf\xc3\xa9.txt"), "CAF\xc3\xa9.TXT");  // only ASCII letters change
}

// Unlike MemberKey, non-ASCII letters are upper-cased too (é to É, ü to Ü), and a trailing '/'
// survives.
TEST(DosMemberName, SpellsEachComponentAsTheDosViewDoes) {
  struct Case {
    const char* listed;
    const char* dos;
  } cases[] = {
      {"dir/a b.txt", "DIR/A B.TXT"},
      {"caf\xc3\xa9/men\xc3\xbc.txt", "CAF\xC3\x89/MEN\xC3\x9C.TXT"},
      {"\xe2\x82\xac.txt", "\xe2\x82\xac.TXT"},  // no letters to change
      {"dir\\sub/", "DIR/SUB/"},
  };
  for (const auto& c : cases) EXPECT_EQ(DosMemberName(c.listed), c.dos) << c.listed;
}

// Lines may end in CRLF or LF; empty and blank-only lines are dropped, while blanks inside a name
// are kept.
TEST(ListFileNames, TakesOneNamePerLine) {
  EXPECT_EQ(ListFileNames("A\\B.TXT\r\nC D.TXT\n\n   \nE"),
            (std::vector<std::string>{"A\\B.TXT", "C D.TXT", "E"}));
  EXPECT_TRUE(ListFileNames("").empty());
}

// The values are picked for how they decode. 33060 is octal 100444, a mode with no write bit, so
// read_only. The negative ZipCRC32 is the signed form of 0xDD3861A8, data_end is 40 + 4, DOS
// attributes 7 set read-only, hidden and system, and LHACRC16 gives a 16-bit CRC. A directory's
// size reads as 0, and an unparsable date leaves modified empty.
TEST(ParseLsarJson, ReadsMembersAndTheirAttributes) {
  const char* json = R"({"lsarFormatVersion": 2, "lsarFormatName": "Zip", "lsarContents": [
    {"XADIndex": 0, "XADFileName": "ro.txt", "XADFileSize": 6, "XADCompressedSize": 4,
     "XADLastModificationDate": "1993-12-31 12:34:56 +0900", "XADPosixPermissions": 33060,
     "ZipCRC32": -583507544, "XADCompressionName": "Deflate", "ZipOSName": "Unix",
     "XADDataOffset": 40, "XADDataLength": 4},
    {"XADIndex": 1, "XADFileName": "dos.sys", "XADFileSize": 5000000000,
     "XADDOSFileAttributes": 7, "ZipOSName": "MS-DOS", "LHACRC16": 11439},
    {"XADIndex": 2, "XADFileName": "unix.txt", "XADDOSFileAttributes": 4516,
     "ARJOSName": "Unix"},
    {"XADIndex": 3, "XADFileName": "d", "XADIsDirectory": 1, "XADFileSize": 9,
     "XADLastModificationDate": "not a date"},
    {"XADIndex": 4, "XADFileName": "link", "XADIsLink": 1, "XADPosixPermissions": 41471}
  ]})";
  ArchiveContents contents = ParseLsarJson(json);
  EXPECT_EQ(contents.error, "");
  ASSERT_EQ(contents.members.size(), 5u);
  const auto& ro = contents.members[0];
  EXPECT_EQ(ro.path, "ro.txt");
  EXPECT_EQ(ro.size, 6u);
  EXPECT_EQ(ro.packed_size, 4u);
  ASSERT_TRUE(ro.modified);
  EXPECT_EQ(ro.modified->year, 1993);
  EXPECT_EQ(ro.modified->second, 56);
  EXPECT_TRUE(ro.read_only);
  EXPECT_EQ(ro.crc, 0xDD3861A8u);
  EXPECT_EQ(ro.crc_bits, 32);
  EXPECT_EQ(ro.method, "Deflate");
  EXPECT_EQ(ro.data_end, 44u);

  const auto& dos = contents.members[1];
  EXPECT_EQ(dos.size, 5000000000u);
  EXPECT_TRUE(dos.read_only && dos.hidden && dos.system);
  EXPECT_EQ(dos.crc_bits, 16);
  EXPECT_FALSE(dos.modified);

  const auto& unix_mode = contents.members[2];  // a Unix mode in the DOS field
  // With ARJOSName Unix, the test expects no DOS flag to come from that field.
  EXPECT_FALSE(unix_mode.read_only || unix_mode.hidden || unix_mode.system);

  EXPECT_TRUE(contents.members[3].directory);
  EXPECT_EQ(contents.members[3].size, 0u);
  EXPECT_FALSE(contents.members[3].modified);
  EXPECT_TRUE(contents.members[4].link);
  EXPECT_EQ(contents.members[4].index, 4);
}

// A missing format name means an unknown archive, and text that is not JSON is unreadable.
// lsarError 2 is reported as damaged, yet the members listed are kept.
TEST(ParseLsarJson, ReportsErrors) {
  EXPECT_EQ(ParseLsarJson("{\"lsarError\": 0}").error, "not a known archive");
  ArchiveContents partial = ParseLsarJson(
      R"({"lsarFormatName": "Zip", "lsarError": 2, "lsarContents": [{"XADFileName": "a"}]})");
  EXPECT_EQ(partial.error, "damaged archive");
  EXPECT_EQ(partial.members.size(), 1u);
  EXPECT_EQ(ParseLsarJson("garbage").error, "unreadable listing from lsar");
}

// Dereferences without a check, so each row's program name must resolve to a kind.
ArchiverKind KindOf(const ArchiveRow& row) {
  return *ArchiverKindFromProgramName(row.program);
}

// Members no real archive here holds: names with control characters, dates
// before 1980 and after 2079, sizes above 4 GiB, hyphen runs in a name.
TEST(FormatListing, EveryRowReadsBackWithItsColumns) {
  // Packed size equals size, and every member gets the same method name, one that holds a blank.
  auto member = [](std::string path, std::uint64_t size, LocalDateTime when) {
    ArchiveMember m = Member(std::move(path));
    m.size = m.packed_size = size;
    m.modified = when;
    m.method = "LZMA (v2)";
    return m;
  };
  // Dates outside 1980 to 2079 are expected clamped to those ends: 1975 lists as 1980-01-01 00:00
  // and 2085 as 2079-12-31 23:59. Seconds are dropped, the newline becomes '_', and the
  // eleven-hyphen run becomes underscores in every row's listing.
  std::vector<ArchiveMember> members = {
      member("old.txt", 1, {1975, 6, 1, 10, 0, 0}),
      member("new.txt", 2, {2085, 6, 1, 10, 0, 0}),
      member("big.iso", 5000000000ull, {2024, 2, 29, 23, 59, 58}),
      member("line\nbreak.txt", 3, {1999, 9, 9, 9, 9, 9}),
      member("x---y.txt", 4, {2000, 1, 1, 0, 0, 0}),
      member("rule" + std::string(11, '-'), 5, {2000, 1, 1, 0, 0, 0}),
  };
  members[2].read_only = true;
  members.push_back(Member("..", false));  // not nameable: not listed
  struct Expected {
    const char* name;
    std::uint64_t size;
    int year, month, day, hour, minute;
  } expected[] = {
      {"old.txt", 1, 1980, 1, 1, 0, 0},
      {"new.txt", 2, 2079, 12, 31, 23, 59},
      {"big.iso", 5000000000ull, 2024, 2, 29, 23, 59},
      {"line_break.txt", 3, 1999, 9, 9, 9, 9},
      {"x---y.txt", 4, 2000, 1, 1, 0, 0},
      {"rule___________", 5, 2000, 1, 1, 0, 0},
  };
  // Each row's listing text is read back through that same row.
  for (const auto& row : ArchiveRows()) {
    SCOPED_TRACE(row.label);
    std::string text = FormatListing(KindOf(row), members);
    ReadListingResult read = ReadListing(row, text);
    ASSERT_TRUE(read.table_found) << text;
    EXPECT_TRUE(read.ended) << text;
    // googletest evaluates the streamed message only on failure, so front() is never called on an
    // empty vector.
    ASSERT_TRUE(read.problems.empty()) << read.problems.front() << "\n" << text;
    ASSERT_EQ(read.entries.size(), std::size(expected)) << text;
    // Two-digit years end at 2079; QAR.EXE's four-digit years show the real date.
    const bool full_years = KindOf(row) == ArchiverKind::kAny;
    for (std::size_t i = 0; i < std::size(expected); ++i) {
      const auto& got = read.entries[i];
      // Entry 1 is new.txt, dated 2085, which QAR.EXE shows unclamped.
      if (full_years && i == 1) {
        EXPECT_EQ(std::vector<int>({got.year, got.month, got.day, got.hour, got.minute}),
                  std::vector<int>({2085, 6, 1, 10, 0}));
        continue;
      }
      EXPECT_EQ(got.name, expected[i].name);
      EXPECT_EQ(got.size, expected[i].size);
      EXPECT_EQ(got.year, expected[i].year) << got.name;
      EXPECT_EQ(got.month, expected[i].month) << got.name;
      EXPECT_EQ(got.day, expected[i].day) << got.name;
      EXPECT_EQ(got.hour, expected[i].hour) << got.name;
      EXPECT_EQ(got.minute, expected[i].minute) << got.name;
      // Only member 2, big.iso, is read-only, so only its attributes may hold R.
      if (row.attr) {
        EXPECT_EQ(got.attributes.find('R') != std::string::npos, i == 2) << got.name;
      }
    }
  }
}

// A damaged archive may claim a packed size far beyond the member's size.
TEST(FormatListing, AbsurdPackedSizesStillReadBack) {
  // ~0 and 2^62 are packed sizes far wider than any column. Each entry must still keep its word
  // count and read back its real size, 1 or 3.
  std::vector<ArchiveMember> members = {Member("a.txt"), Member("b.txt")};
  members[0].size = 1;
  members[0].packed_size = ~std::uint64_t{0};
  members[1].size = 3;
  members[1].packed_size = std::uint64_t{1} << 62;
  for (const auto& row : ArchiveRows()) {
    SCOPED_TRACE(row.label);
    std::string text = FormatListing(KindOf(row), members);
    ReadListingResult read = ReadListing(row, text);
    ASSERT_TRUE(read.problems.empty()) << read.problems.front() << "\n" << text;
    ASSERT_EQ(read.entries.size(), 2u) << text;
    EXPECT_EQ(read.entries[0].size, 1u);
    EXPECT_EQ(read.entries[1].size, 3u);
  }
}

}  // namespace archiver_parts_test
