// Listings whose member names climb out of the archive, stand for a directory itself or
// hold a NUL byte.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/list.h"
#include "core/ref.h"
#include "files/archive_listing.h"
#include "files/archive_type.h"
#include "listing/file_entry.h"
#include "paths/path_name.h"

namespace hostile_archive_listing_test {

// The names a .ZIP listing of the members gives for the directory `member`; "-" when the
// listing is unusable.
std::string Names(const std::vector<std::string>& members, const std::string& member) {
  Ref<PathName> where = PathName::FromTextU("C:\\X.ZIP");
  // Each member line below is read relative to the directory named by `member`, so the same
  // listing is asked for its top level with "" and for the SUB directory with "SUB".
  ArchiveListingParser parser(MFindPArchiveType(".ZIP")->row(), member, 0, "*.*",
                              List::OneU(where));
  // The parser takes the archiver's listing one line at a time through MLineV, header and rule
  // lines first as the archiver prints them, and only MFinishI turns what it has gathered into
  // entries.
  parser.MLineV(" Length  Method   Size  Ratio   Date    Time    CRC-32  Attr  Name");
  parser.MLineV(" ------  ------   ----  -----   ----    ----    ------  ----  ----");
  for (const std::string& name : members) {
    // Every member gets the same size, date, CRC and attributes, so only its name can make the
    // parser keep it or drop it.
    parser.MLineV("      5  Stored        5   0%  12-31-93  12:00  5e2f3a11  --w-  " + name);
  }
  parser.MLineV(" ------          ------  ---                                  -------");
  std::vector<Ref<HashItem>> entries;
  // A nonzero result from MFinishI marks the whole listing as unusable, which shows as "-" instead
  // of an empty name list.
  if (parser.MFinishI(entries) != 0) return "-";
  std::string out;
  for (const Ref<HashItem>& item : entries) {
    // Names are joined with "|" in the order the entries come back, so the top-level case reads
    // "GOOD.TXT|SUB".
    out += (out.empty() ? "" : "|") + std::string(static_cast<FileEntry*>(item.get())->name());
  }
  return out;
}

TEST(HostileArchiveListingTest, MembersThatClimbOutStayPutOrHoldANulAreNotListed) {
  // The names holding a NUL are built with explicit lengths, since a plain literal would end at
  // the first NUL and lose the byte under test.
  const std::vector<std::string> members = {"../../x",
                                            "../y",
                                            "./dot.txt",
                                            "..",
                                            "sub/../../z",
                                            "sub/./w",
                                            "sub/ok.txt",
                                            ".",
                                            "good.txt",
                                            "..\\back",
                                            std::string("nul\0name", 8),
                                            std::string("sub/in\0sub", 10),
                                            std::string("\0", 1)};
  // At the top only GOOD.TXT and the directory SUB are expected, and inside SUB only OK.TXT:
  // climbing names, backslash climbing, "." and "./" paths, "sub/./w" and names with a NUL all
  // stay out.
  struct Case {
    const char* member;
    const char* names;
  } cases[] = {
      {"", "GOOD.TXT|SUB"},
      {"SUB", "OK.TXT"},
  };
  for (const Case& c : cases) EXPECT_EQ(Names(members, c.member), c.names) << c.member;
}

}  // namespace hostile_archive_listing_test
