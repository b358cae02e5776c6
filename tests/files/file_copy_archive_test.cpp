#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "core/ref.h"
#include "file_ops_fixture.h"
#include "files/file_copy.h"
#include "files/file_ops.h"
#include "files/program_paths.h"
#include "files/program_runner.h"
#include "files/runner_notices.h"
#include "platform/fault_injection.h"
#include "support/archive_writer.h"

namespace file_copy_archive_test {

std::vector<std::string> runs;
std::vector<std::string> failed_outputs;

void RecordRun(const char* text) {
  if (text != nullptr) runs.emplace_back(text);
}

void RecordOutput(PathName*, const char* title, const char*) {
  failed_outputs.emplace_back(title);
}

// Members copied out of archives by the archiver programs built with QIM.
class ArchiveCopyTest : public FileOpsTest {
 protected:
  ArchiveCopyTest() : path_("PATH", (ArchiverDirectoryFor(BuildDir()) + ":/usr/bin:/bin").c_str()) {
    runs.clear();
    failed_outputs.clear();
    SetRunningNotice(RecordRun);
    SetProgramOutputView(RecordOutput);
    tree_.Dir("out");
  }
  ~ArchiveCopyTest() override {
    SetRunningNotice(nullptr);
    SetProgramOutputView(nullptr);
  }

  static std::string BuildDir() {
    return std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path().string();
  }

  int Extract(const char* source, std::vector<std::string> names, int& copied) {
    copied = 0;
    return ExtractMembersI(Path(source).get(), names, Path("T:\\OUT").get(), copied);
  }

  ScopedEnv path_;
};

TEST_F(ArchiveCopyTest, ZipMembersComeOutThroughOneListFile) {
  tree_.File("src/one.txt", "first");
  tree_.File("src/two.txt", "second");
  tree_.File("src/dir/three.txt", "third");
  int code = -1;
  std::string archive = tree_.Path("arc.zip");
  ASSERT_EQ(MRunProgramI({"zip", "-q", "-r", archive, "one.txt", "two.txt", "dir"}, nullptr,
                         "T:\\SRC", 0, code),
            kRunStarted);
  ASSERT_EQ(code, 0);

  int copied = 0;
  EXPECT_EQ(Extract("T:\\ARC.ZIP", {"ONE.TXT", "TWO.TXT"}, copied), 0);
  EXPECT_EQ(copied, 2);
  EXPECT_EQ(Extract("T:\\ARC.ZIP\\DIR", {"THREE.TXT"}, copied), 0);
  EXPECT_EQ(copied, 1);
  // Straight into the destination, without the archive's directories.
  EXPECT_EQ(Snapshot("out"), "/one.txt=first\n/three.txt=third\n/two.txt=second\n");
  ASSERT_EQ(runs.size(), 2u);
  std::string start = "Running:\nPKUNZIP.EXE -e -o T:\\ARC.ZIP @";
  EXPECT_EQ(runs[0].substr(0, start.size()), start) << runs[0];
  EXPECT_TRUE(failed_outputs.empty());
  EXPECT_TRUE(reports().empty());
}

TEST_F(ArchiveCopyTest, ZooMembersGoOnOneCommandLineWhileTheyFit) {
  WriteBytesToFile(
      tree_.Path("arc.zoo"),
      ZooArchiveBytes(
          {{"a.txt", "alpha"}, {"b.txt", "beta"}, {"c.txt", "gamma"}, {"sub/d.txt", "delta"}}));
  int copied = 0;
  EXPECT_EQ(Extract("T:\\ARC.ZOO", {"A.TXT", "B.TXT", "C.TXT"}, copied), 0);
  EXPECT_EQ(copied, 3);
  EXPECT_EQ(runs, std::vector<std::string>{"Running:\nZOO.EXE x:OS T:\\ARC.ZOO A.TXT B.TXT C.TXT"});
  EXPECT_EQ(Extract("T:\\ARC.ZOO\\SUB", {"D.TXT"}, copied), 0);
  EXPECT_EQ(runs.back(), "Running:\nZOO.EXE x:OS T:\\ARC.ZOO SUB\\D.TXT");
  EXPECT_EQ(Snapshot("out"), "/a.txt=alpha\n/b.txt=beta\n/c.txt=gamma\n/d.txt=delta\n");
}

// Members that do not fit on one command line start the next one; a member longer than
// a whole line still goes, alone.
TEST_F(ArchiveCopyTest, MembersThatDoNotFitStartTheNextCommandLine) {
  WriteBytesToFile(tree_.Path("arc.zoo"), ZooArchiveBytes({{"a1.txt", "1"},
                                                           {"b2.txt", "2"},
                                                           {"c3.txt", "3"},
                                                           {"d4.txt", "4"},
                                                           {"long_name_of_a_member.txt", "5"}}));
  int copied = 0;
  // Each short name takes 7 bytes with its separator: two fit in 16.
  EXPECT_EQ(ExtractMembersI(Path("T:\\ARC.ZOO").get(),
                            {"A1.TXT", "B2.TXT", "C3.TXT", "D4.TXT", "LONG_NAME_OF_A_MEMBER.TXT"},
                            Path("T:\\OUT").get(), copied, 16),
            0);
  EXPECT_EQ(copied, 5);
  EXPECT_EQ(runs, (std::vector<std::string>{
                      "Running:\nZOO.EXE x:OS T:\\ARC.ZOO A1.TXT B2.TXT",
                      "Running:\nZOO.EXE x:OS T:\\ARC.ZOO C3.TXT D4.TXT",
                      "Running:\nZOO.EXE x:OS T:\\ARC.ZOO LONG_NAME_OF_A_MEMBER.TXT",
                  }));
  EXPECT_EQ(Snapshot("out"),
            "/a1.txt=1\n/b2.txt=2\n/c3.txt=3\n/d4.txt=4\n/long_name_of_a_member.txt=5\n");
}

TEST_F(ArchiveCopyTest, AnArchiverThatFailsFailsTheCopy) {
  WriteBytesToFile(tree_.Path("arc.zoo"), ZooArchiveBytes({{"a.txt", "alpha"}}));
  int copied = 0;
  EXPECT_NE(Extract("T:\\ARC.ZOO", {"NOPE.TXT"}, copied), 0);
  EXPECT_EQ(copied, 0);
  EXPECT_EQ(failed_outputs, std::vector<std::string>{"Error returned from program."});
}

TEST_F(ArchiveCopyTest, AListFileThatCannotBeWrittenStopsTheCopy) {
  tree_.File("src/one.txt", "first");
  int code = -1;
  ASSERT_EQ(
      MRunProgramI({"zip", "-q", tree_.Path("arc.zip"), "one.txt"}, nullptr, "T:\\SRC", 0, code),
      kRunStarted);
  ASSERT_EQ(code, 0);
  int copied = 0;
  {
    ScopedFault fault(PlatformCall::kWrite, ENOSPC);
    EXPECT_NE(Extract("T:\\ARC.ZIP", {"ONE.TXT"}, copied), 0);
  }
  EXPECT_EQ(copied, 0);
  EXPECT_TRUE(runs.empty());
  ASSERT_EQ(reports().size(), 1u);
  EXPECT_EQ(reports()[0].message, "list file ofstream");
  EXPECT_EQ(reports()[0].code, ENOSPC);
  EXPECT_EQ(Snapshot("out"), "");
}

// The copy command's routine over a place inside a .zip: the members the mask selects
// come out of the archive's top or one of its directories, directories stay behind.
TEST_F(ArchiveCopyTest, CopyEntriesTakesTheMembersAMaskSelects) {
  tree_.File("src/one.txt", "first");
  tree_.File("src/two.c", "second");
  tree_.File("src/a b.txt", "blank");
  tree_.File("src/dir/three.txt", "third");
  tree_.File("src/dir/four.h", "fourth");
  tree_.File("src/dir/x[1].h", "bracketed");
  int code = -1;
  ASSERT_EQ(
      MRunProgramI({"zip", "-q", "-r", tree_.Path("arc.zip"), "one.txt", "two.c", "a b.txt", "dir"},
                   nullptr, "T:\\SRC", 0, code),
      kRunStarted);
  ASSERT_EQ(code, 0);
  struct Case {
    const char* source;
    const char* mask;
    int result;  // 0 or non-zero
    const char* out;
    std::vector<std::string> messages;
  };
  const std::vector<Case> cases = {
      {"T:\\ARC.ZIP",
       "*.*",
       0,
       "/a b.txt=blank\n/dir/\n/dir/four.h=fourth\n/dir/three.txt=third\n/dir/x[1].h=bracketed\n"
       "/one.txt=first\n/two.c=second\n",
       {}},
      {"T:\\ARC.ZIP", "*.TXT", 0, "/a b.txt=blank\n/one.txt=first\n", {}},
      {"T:\\ARC.ZIP\\DIR", "*.H", 0, "/four.h=fourth\n/x[1].h=bracketed\n", {}},
      {"T:\\ARC.ZIP\\DIR", "*.*", 0, "/four.h=fourth\n/three.txt=third\n/x[1].h=bracketed\n", {}},
      // A name made a mask, its pattern characters quoted, selects that one member.
      {"T:\\ARC.ZIP\\DIR", "X\\[1\\].H", 0, "/x[1].h=bracketed\n", {}},
      // Nothing selected with a mask of its own copies nothing and says so.
      {"T:\\ARC.ZIP", "*.PAS", 1, "", {"No files to copy in T:\\OUT"}},
      {"T:\\ARC.ZIP\\NOPE", "*.*", 1, "", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.source) + " " + c.mask);
    std::filesystem::remove_all(tree_.Path("out"));
    tree_.Dir("out");
    messages().clear();
    EXPECT_EQ(
        MCopyEntriesI(Path(c.source).get(), Path("T:\\OUT").get(), c.mask, Notices::kShow) != 0,
        c.result != 0);
    EXPECT_EQ(Snapshot("out"), c.out);
    EXPECT_EQ(messages(), c.messages);
    EXPECT_TRUE(reports().empty());
  }
}

// The .ARC listing shows a blank in a name as '_'; the copy still gets the real name.
TEST_F(ArchiveCopyTest, ArcMembersComeOutUnderTheirRealNames) {
  tree_.File("src/a b.txt", "blank");
  tree_.File("src/top.txt", "top");
  int code = -1;
  ASSERT_EQ(MRunProgramI({"arc", "as", tree_.Path("x.arc"), "top.txt", "a b.txt"}, nullptr,
                         "T:\\SRC", 0, code),
            kRunStarted);
  ASSERT_EQ(code, 0);
  EXPECT_EQ(MCopyEntriesI(Path("T:\\X.ARC").get(), Path("T:\\OUT").get(), "*.*", Notices::kShow),
            0);
  EXPECT_EQ(Snapshot("out"), "/a b.txt=blank\n/top.txt=top\n");
  EXPECT_TRUE(reports().empty());
}

// Directories copy out with all they hold, to any depth and spelled as in the archive,
// whether the archive stores them or only the paths of their members imply them; a
// directory holding only directories too.
TEST_F(ArchiveCopyTest, DirectoriesComeOutWithAllTheyHold) {
  tree_.File("src/Docs/Guide/intro.txt", "intro");
  tree_.File("src/Docs/notes.txt", "notes");
  tree_.Dir("src/Docs/Empty");
  tree_.File("src/Only/Deeper/leaf.txt", "leaf");
  tree_.File("src/top.txt", "top");
  const std::string all = Snapshot("src");
  struct Case {
    const char* archive;
    std::vector<std::string> make;  // run in src
  } cases[] = {
      {"ARC.TAR", {"tar", "-cf", tree_.Path("ARC.TAR"), "."}},
      {"ARC.ZIP", {"zip", "-qr", tree_.Path("ARC.ZIP"), "."}},
      // Without directory entries: Docs and Only are implied by their members.
      {"FLAT.ZIP",
       {"zip", "-qrD", tree_.Path("FLAT.ZIP"), "Docs/Guide/intro.txt", "Docs/notes.txt", "Only",
        "top.txt"}},
      {"ARC.7Z", {"7z", "a", "-bd", "-bso0", tree_.Path("ARC.7Z"), "."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.archive);
    int code = -1;
    ASSERT_EQ(MRunProgramI(c.make, nullptr, "T:\\SRC", 0, code), kRunStarted);
    ASSERT_EQ(code, 0);
    const std::string archive = std::string("T:\\") + c.archive;
    std::string expected = all;
    if (std::string(c.archive) == "FLAT.ZIP") {
      expected.erase(expected.find("/Docs/Empty/\n"), std::string("/Docs/Empty/\n").size());
    }
    std::filesystem::remove_all(tree_.Path("out"));
    tree_.Dir("out");
    EXPECT_EQ(MCopyEntriesI(Path(archive).get(), Path("T:\\OUT").get(), "*.*", Notices::kShow), 0);
    EXPECT_EQ(Snapshot("out"), expected);
    // One directory alone, and one that holds only a directory.
    std::filesystem::remove_all(tree_.Path("out"));
    tree_.Dir("out");
    EXPECT_EQ(MCopyEntriesI(Path(archive).get(), Path("T:\\OUT").get(), "ONLY", Notices::kShow), 0);
    EXPECT_EQ(Snapshot("out"), "/Only/\n/Only/Deeper/\n/Only/Deeper/leaf.txt=leaf\n");
    std::filesystem::remove_all(tree_.Path("out"));
    tree_.Dir("out");
    EXPECT_EQ(
        MCopyEntriesI(Path(archive + "\\DOCS").get(), Path("T:\\OUT").get(), "G*", Notices::kShow),
        0);
    EXPECT_EQ(Snapshot("out"), "/Guide/\n/Guide/intro.txt=intro\n");
    EXPECT_TRUE(failed_outputs.empty());
    EXPECT_TRUE(reports().empty());
  }
}

// A directory of the destination that is a link is never extracted through: what would
// go below it stays in the archive, and the copy fails.
TEST_F(ArchiveCopyTest, ADirectoryIsNeverFilledThroughALink) {
  tree_.File("src/Docs/Guide/intro.txt", "intro");
  tree_.Dir("elsewhere");
  int code = -1;
  ASSERT_EQ(
      MRunProgramI({"tar", "-cf", tree_.Path("ARC.TAR"), "Docs"}, nullptr, "T:\\SRC", 0, code),
      kRunStarted);
  ASSERT_EQ(code, 0);
  for (const char* link : {"out/Docs", "out/Docs/Guide"}) {
    SCOPED_TRACE(link);
    std::filesystem::remove_all(tree_.Path("out"));
    tree_.Dir("out");
    if (std::string(link) == "out/Docs/Guide") tree_.Dir("out/Docs");
    std::filesystem::create_directory_symlink(tree_.Path("elsewhere"), tree_.Path(link));
    EXPECT_NE(
        MCopyEntriesI(Path("T:\\ARC.TAR").get(), Path("T:\\OUT").get(), "*.*", Notices::kQuiet), 0);
    EXPECT_TRUE(std::filesystem::is_empty(tree_.Path("elsewhere")));
    EXPECT_FALSE(failed_outputs.empty());
    failed_outputs.clear();
  }
}

}  // namespace file_copy_archive_test
