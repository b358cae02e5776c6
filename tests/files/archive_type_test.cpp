/*
 * Checks the program's table of archive types: its rows come in a fixed order of twenty
 * extensions, each row is found by exact lookup of its extension, prints as that extension, and
 * matches the same position in kArchiveExtensions. A second test reads selected fields of the ARJ,
 * LZH, ZIP, ZOO and ARC rows.
 */
#include "files/archive_type.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>

namespace archive_type_test {

TEST(ArchiveTypeTest, TableRowsInOrder) {
  const char* extensions[] = {".ARC",    ".ARJ", ".LZH",     ".ZIP", ".ZOO",    ".TAR",     ".TGZ",
                              ".TAR.GZ", ".TBZ", ".TAR.BZ2", ".TXZ", ".TAR.XZ", ".TAR.ZST", ".7Z",
                              ".RAR",    ".CAB", ".ISO",     ".GZ",  ".BZ2",    ".XZ"};
  ArchiveTypeTable& table = ArchiveTypeTable::Program();
  // The counts must match before the loop, so indexing extensions by the table's row number stays
  // in range.
  ASSERT_EQ(table.count(), static_cast<int>(std::size(extensions)));
  for (int i = 0; i < table.count(); ++i) {
    EXPECT_STREQ(table.RowP(i)->extension(), extensions[i]);
    EXPECT_STREQ(kArchiveExtensions[i], extensions[i]);
    EXPECT_TRUE(IsArchiveExtension(extensions[i])) << extensions[i];
    // The same row object must come back, so an extension listed twice would fail on its later
    // row, where lookup returns the earlier one.
    EXPECT_EQ(MFindPArchiveType(extensions[i]), table.RowP(i));
    std::ostringstream out;
    table.RowP(i)->MOutToV(&out);
    EXPECT_EQ(out.str(), extensions[i]);
  }
  // Lookup is exact: lower case, a missing dot, a trailing space, an empty tag, and ".ZST" (only
  // ".TAR.ZST" is a row) all find nothing.
  for (const char* tag : {".zip", "ZIP", ".ZIP ", "", "TEXT", "DATA", ".ZST", ".tar.gz"}) {
    EXPECT_EQ(MFindPArchiveType(tag), nullptr) << tag;
    EXPECT_FALSE(IsArchiveExtension(tag)) << tag;
  }
}

TEST(ArchiveTypeTest, RowsDescribeTheListings) {
  const ArchiveTypeRow& arj = MFindPArchiveType(".ARJ")->row();
  EXPECT_STREQ(arj.list_command, "ARJ.EXE v");
  EXPECT_STREQ(arj.heading_word, "Rev Ho");
  EXPECT_EQ(std::strlen(arj.heading_rule), 11u);
  EXPECT_EQ(arj.lines_per_entry, 2);
  EXPECT_EQ(arj.attribute_column, 10);
  EXPECT_STREQ(arj.extract_command, "ARJ.EXE e -y --");
  EXPECT_STREQ(arj.list_file_prefix, " !");
  EXPECT_EQ(arj.swap, 1);

  const ArchiveTypeRow& lzh = MFindPArchiveType(".LZH")->row();
  EXPECT_STREQ(lzh.heading_word, "Name  ");
  EXPECT_STREQ(lzh.extract_command, "LHA.EXE e /p");

  const ArchiveTypeRow& zip = MFindPArchiveType(".ZIP")->row();
  EXPECT_EQ(zip.size_column, 1);
  EXPECT_EQ(zip.date_column, 5);
  EXPECT_EQ(zip.year, 3);
  EXPECT_EQ(zip.month, 1);
  EXPECT_EQ(zip.day, 2);
  EXPECT_EQ(zip.time_column, 6);
  EXPECT_EQ(zip.name_column, 9);
  EXPECT_STREQ(zip.end_rule, "------");

  const ArchiveTypeRow& zoo = MFindPArchiveType(".ZOO")->row();
  EXPECT_EQ(zoo.date_column, 0);
  EXPECT_EQ(zoo.year, 6);
  EXPECT_EQ(zoo.month, 5);
  EXPECT_EQ(zoo.day, 4);
  EXPECT_EQ(std::strlen(zoo.end_rule), 8u);
  EXPECT_STREQ(zoo.extract_command, "ZOO.EXE x:OS");
  // The ZOO row has no list file prefix at all: a null pointer, not an empty string.
  EXPECT_EQ(zoo.list_file_prefix, nullptr);

  const ArchiveTypeRow& arc = MFindPArchiveType(".ARC")->row();
  EXPECT_STREQ(arc.list_command, "PKUNPAK.EXE -v");
  EXPECT_EQ(arc.size_column, 2);
  EXPECT_EQ(arc.date_column, 6);
  EXPECT_EQ(arc.time_column, 7);
  EXPECT_EQ(arc.name_column, 1);
}

}  // namespace archive_type_test
