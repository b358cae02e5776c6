/*
 * Tests the mapping between host and DOS names. DosNameFromHost upper-cases a host name,
 * HostNameFromDos keeps a typed name for new entries, and DosNameMap holds both names for one
 * directory. A map is either built from a whole list of host names or changed one name at a time
 * with Add and Remove. The last test checks that both ways give the same entries at every step.
 */
#include "platform/dos_names.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace dos_names_test {

TEST(DosNamesTest, HostNameToDosName) {
  struct Case {
    const char* host;
    const char* dos;
  } cases[] = {
      {"readme.txt", "README.TXT"},
      {"A Long Name With Blanks.tar.gz", "A LONG NAME WITH BLANKS.TAR.GZ"},
      {"Caf\xC3\xA9", "CAF\xC3\x89"},  // é to É
      {"\xC3\xBC"
       "ber.txt",
       "\xC3\x9C"
       "BER.TXT"},                                               // über to ÜBER
      {"\xCE\xB1\xCE\xB2\xCE\xB3", "\xCE\x91\xCE\x92\xCE\x93"},  // αβγ to ΑΒΓ
      {"\xD0\xB4\xD0\xB0", "\xD0\x94\xD0\x90"},                  // да to ДА
      {"\xE6\x97\xA5\xE6\x9C\xAC.txt", "\xE6\x97\xA5\xE6\x9C\xAC.TXT"},
      {"cafe\xCC\x81", "CAFE\xCC\x81"},  // decomposed: not normalized
      {"caf\xE9.txt", "CAF\xE9.TXT"},    // not UTF-8: ASCII letters only, bytes kept
      {"\xFF"
       "abc",
       "\xFF"
       "ABC"},
      {"back\\slash", "BACK_SLASH"},
      {".cache", ".CACHE"},
      {"photo[1].jpg", "PHOTO[1].JPG"},
      {"star*name", "STAR*NAME"},
  };
  // Non-ASCII letters are upper-cased only in valid UTF-8; otherwise only ASCII letters change and
  // other bytes stay. A backslash, the DOS separator, becomes an underscore.
  for (const auto& c : cases) EXPECT_EQ(DosNameFromHost(c.host), c.dos) << c.host;
}

TEST(DosNamesTest, DosNameToNewHostName) {
  // New host names keep the letters as typed, case included.
  EXPECT_EQ(HostNameFromDos("NewDir"), "NewDir");
  EXPECT_EQ(HostNameFromDos("Caf\xC3\xA9"), "Caf\xC3\xA9");
  EXPECT_EQ(HostNameFromDos("\xE6\x97\xA5.TXT"), "\xE6\x97\xA5.TXT");
}

TEST(DosNamesTest, ComposedAndDecomposedSpellingsStayTwoNames) {
  DosNameMap map;
  map.Build({"caf\xC3\xA9", "cafe\xCC\x81"});
  ASSERT_TRUE(map.FindHost("CAF\xC3\x89"));
  EXPECT_EQ(*map.FindHost("CAF\xC3\x89"), "caf\xC3\xA9");
  ASSERT_TRUE(map.FindHost("CAFE\xCC\x81"));
  EXPECT_EQ(*map.FindHost("CAFE\xCC\x81"), "cafe\xCC\x81");
  // No alias is needed, because the two spellings upper-case to different byte strings.
  EXPECT_EQ(map.aliases(), 0u);
}

TEST(DosNamesTest, CollidingNamesGetAliasesInNameOrder) {
  DosNameMap map;
  map.Build({"readme", "README", "notes.txt", "NOTES.TXT", "Notes.txt", "notes~1.txt", ".bashrc",
             ".BASHRC", "other"});
  // notes~1.txt takes its own upper-case name NOTES~1.TXT, so the colliding Notes.txt and
  // notes.txt get ~2 and ~3 in byte order. The upper-case README and .BASHRC keep the plain names.
  const std::map<std::string, std::string> expected = {
      {"README", "README"},           {"README~1", "readme"},       {"NOTES.TXT", "NOTES.TXT"},
      {"NOTES~1.TXT", "notes~1.txt"}, {"NOTES~2.TXT", "Notes.txt"}, {"NOTES~3.TXT", "notes.txt"},
      {".BASHRC", ".BASHRC"},         {".BASHRC~1", ".bashrc"},     {"OTHER", "other"},
  };
  EXPECT_EQ(map.size(), expected.size());
  for (const auto& [dos, host] : expected) {
    std::optional<std::string_view> found = map.FindHost(dos);
    ASSERT_TRUE(found) << dos;
    EXPECT_EQ(*found, host);
    ASSERT_TRUE(map.FindDos(host));
    EXPECT_EQ(*map.FindDos(host), dos);
  }
}

// DOS name -> host name of every entry.
std::map<std::string, std::string> Entries(const DosNameMap& map) {
  std::map<std::string, std::string> entries;
  map.ForEach([&](std::string_view dos, std::string_view host) {
    EXPECT_TRUE(entries.emplace(dos, host).second) << "listed twice: " << dos;
  });
  // ForEach must visit each entry once, as many as size() reports.
  EXPECT_EQ(entries.size(), map.size());
  return entries;
}

// Adding and removing names one by one gives the same names as reading the directory anew.
TEST(DosNamesTest, ChangesInStepMatchAFreshBuild) {
  // The fixed seed makes a failure repeatable. The pool mixes names that differ only in case with
  // names shaped like the aliases the map hands out.
  std::mt19937 random(12345);
  const std::vector<std::string> pool = {"a",     "A", "a~1", "A~1", "b.txt", "B.TXT", "b~1.txt",
                                         "B.txt", "c", ".c",  ".C",  "a~2",   "c~1",   "C"};
  std::set<std::string> present;
  DosNameMap map;
  for (int step = 0; step < 2000; ++step) {
    const std::string& name = pool[random() % pool.size()];
    // Each step toggles one name, then compares the changed map with one built from scratch.
    if (present.count(name)) {
      map.Remove(name);
      present.erase(name);
    } else {
      map.Add(name);
      present.insert(name);
    }
    DosNameMap fresh;
    fresh.Build(std::vector<std::string>(present.begin(), present.end()));
    ASSERT_EQ(Entries(map), Entries(fresh)) << "after step " << step << " (" << name << ")";
  }
}

}  // namespace dos_names_test
