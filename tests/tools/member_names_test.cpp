// Every member of an archive is listed and can be asked for: names that differ only in
// case, a name stored twice, names starting with '.'.

#include <string>
#include <vector>

#include "archiver_fixture.h"

namespace member_names_test {

// Names that QIM's DOS view shows alike get aliases as host entries do, in every
// format that keeps case; the alias extracts that member under its own name.
TEST_F(ArchiverTest, NamesDifferingInCaseAreAllListedAndReachable) {
  WriteFile("src/README", "upper\n");
  WriteFile("src/Readme", "mixed case\n");
  WriteFile("src/Docs/a.txt", "a\n");
  WriteFile("src/docs/b.txt", "b\n");
  WriteFile("src/.profile", "dot\n");
  struct Case {
    std::string archive;
    std::vector<std::string> make;  // run in src
  } cases[] = {
      {"t.tar", {"tar", "--sort=name", "-cf", "../t.tar", "."}},
      {"t.zip", {"zip", "-qr", "../t.zip", "."}},
      {"t.7z", {"7z", "a", "-bd", "-bso0", "../t.7z", "."}},
      {"t.iso", {"genisoimage", "-quiet", "-R", "-o", "../t.iso", "."}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.archive);
    ProgramRun made = Run(c.make, "src");
    ASSERT_TRUE(made.started) << made.start_error;
    ASSERT_EQ(made.exit_code, 0) << made.errors;
    const std::string program = Program(c.archive == "t.zip" ? "PKUNZIP.EXE" : "QAR.EXE");
    ProgramRun listed = Run({program, "-v", Path(c.archive)});
    EXPECT_EQ(listed.exit_code, 0) << listed.errors;
    // "README" sorts before "Readme": it keeps the name.
    for (const char* name :
         {"  README\n", "  README~1\n", "  Docs/a.txt\n", "  DOCS~1/b.txt\n", "-h-w  .profile\n"}) {
      EXPECT_NE(listed.output.find(name), std::string::npos) << name << listed.output;
    }
    std::filesystem::remove_all(Path("out"));
    std::filesystem::create_directory(Path("out"));
    ProgramRun run =
        Run({program, "-e", "-o", Path(c.archive), "README~1", "DOCS~1\\B.TXT"}, "out");
    EXPECT_EQ(run.exit_code, 0) << run.errors;
    EXPECT_EQ(ReadFile(Path("out/Readme")), "mixed case\n");
    EXPECT_EQ(ReadFile(Path("out/b.txt")), "b\n");
    EXPECT_FALSE(std::filesystem::exists(Path("out/README")));
  }
}

// A tar holding a name twice (an updated file appended) lists and extracts the last
// copy, as tar -x leaves it.
TEST_F(ArchiverTest, TheLastCopyOfANameStoredTwiceWins) {
  WriteFile("src/notes.txt", "old\n");
  ASSERT_EQ(Run({"tar", "-cf", "../t.tar", "notes.txt"}, "src").exit_code, 0);
  WriteFile("src/notes.txt", "newer text\n");
  ASSERT_EQ(Run({"tar", "-rf", "../t.tar", "notes.txt"}, "src").exit_code, 0);
  ProgramRun listed = Run({Program("QAR.EXE"), "-v", Path("t.tar")});
  EXPECT_EQ(listed.exit_code, 0) << listed.errors;
  EXPECT_NE(listed.output.find("     11  "), std::string::npos) << listed.output;
  EXPECT_EQ(listed.output.find("      4  "), std::string::npos) << listed.output;
  std::filesystem::create_directory(Path("out"));
  ProgramRun run = Run({Program("QAR.EXE"), "-e", "-o", Path("t.tar"), "NOTES.TXT"}, "out");
  EXPECT_EQ(run.exit_code, 0) << run.errors;
  EXPECT_EQ(ReadFile(Path("out/notes.txt")), "newer text\n");
}

// LZH names in 8-bit code pages (Latin-1, Shift-JIS) are listed and extracted with
// their bytes as they are, as host names that are not UTF-8 are; UTF-8 ones stay UTF-8.
TEST_F(ArchiverTest, EightBitLzhNamesKeepTheirBytes) {
  const std::string latin1 = "caf\xE9.txt", sjis = "\x83\x65\x83\x58\x83\x67.txt",
                    utf8 =
                        "\xC3\xBC"
                        "ber.txt";
  WriteFile("x.lzh", LzhArchiveBytes({{"first.txt", "one\n"},
                                      {latin1, "latin\n"},
                                      {sjis, "sjis\n"},
                                      {utf8, "utf8\n"},
                                      {"last.txt", "end\n"}}));
  ProgramRun listed = Run({Program("LHA.EXE"), "v", Path("x.lzh")});
  EXPECT_EQ(listed.exit_code, 0) << listed.errors;
  for (const std::string& name : {latin1, sjis, utf8, std::string("last.txt")}) {
    EXPECT_NE(listed.output.find("\n" + name + "\n"), std::string::npos) << name;
  }
  std::filesystem::create_directory(Path("out"));
  ProgramRun run =
      Run({Program("LHA.EXE"), "e", "/p", Path("x.lzh"), "CAF\xE9.TXT", utf8, sjis}, "out");
  EXPECT_EQ(run.exit_code, 0) << run.errors;
  EXPECT_EQ(ReadFile(Path("out/" + latin1)), "latin\n");
  EXPECT_EQ(ReadFile(Path("out/" + sjis)), "sjis\n");
  EXPECT_EQ(ReadFile(Path("out/" + utf8)), "utf8\n");
}

}  // namespace member_names_test
