/*
 * Checks the path services that turn DOS-style text into full, upper-cased paths, change the
 * current drive and directory, and create missing destination directories after asking one
 * question. The fixture builds a host tree that is seen as drive T: and makes T:\A current, so the
 * relative cases resolve against it. MMakeDestDirI asks its question through the function given to
 * SetDestDirMessage, and the scripted answer decides whether creation goes ahead. It hands back
 * the directories it made, parents first, so MRemoveCreatedDirsV can take them back later.
 * Platform failures land in ReportRecorder, which several tests count.
 */
#include "files/path_services.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "core/list.h"
#include "files/runner_notices.h"
#include "files_fixture.h"
#include "listing/file_dir.h"
#include "paths/list_spec.h"
#include "platform/dos_drives.h"
#include "platform/dos_names.h"
#include "platform/fault_injection.h"

namespace path_services_test {

// Each joined result is folded to upper case with . and .. resolved: C:\DOCS + ..\TMP\.\X climbs
// out of DOCS to C:\TMP\X. A name with a leading backslash still joins below the directory, and ..
// never climbs above the root, so C: + ..\..\X gives C:\X.
TEST(JoinPathTest, JoinsAndNormalises) {
  struct Case {
    const char* directory;
    const char* name;
    const char* joined;
  } cases[] = {
      {"C:\\DOCS", "..\\TMP\\.\\X", "C:\\TMP\\X"},
      {"c:\\", "a.txt", "C:\\A.TXT"},
      {"C:\\A", "\\B", "C:\\A\\B"},
      {"C:\\A\\", "B", "C:\\A\\B"},
      {"C:", "..\\..\\X", "C:\\X"},
      {"C:\\HOME", ".cache", "C:\\HOME\\.CACHE"},
      {"C:\\A", "", "C:\\A"},
      {"", "x", "X"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MJoinPathPChar(c.directory, c.name), c.joined) << c.directory << " + " << c.name;
  }
}

class PathServicesTest : public FilesTest {
 protected:
  // A nested directory and a file give T:\A\B to enter and T:\FILE.TXT to fail on; the ASSERT
  // stops the test unless T:\A is current, because every case here depends on it.
  void SetUp() override {
    tree_.Dir("a/b");
    tree_.File("file.txt", "x");
    ASSERT_EQ(DosChangeDirectory("T:\\A"), 0);
  }
};

// With T:\A current, B becomes T:\A\B, a leading backslash starts at T:'s root, and a bare drive
// letter means that drive's root. Surplus .. stops at the root, so ..\..\.. gives T:\.
// MCurrentDirPChar uses only the drive of its argument, and text with no drive letter, or null,
// gives the current drive's directory.
TEST_F(PathServicesTest, FullPathsAndCurrentDirectories) {
  struct Case {
    const char* path;
    const char* full;
  } cases[] = {
      {"B", "T:\\A\\B"}, {"t:b\\..\\.", "T:\\A"}, {"\\X\\Y", "T:\\X\\Y"}, {"T:", "T:\\"},
      {"T:\\", "T:\\"},  {"C:\\usr", "C:\\USR"},  {"..\\..\\..", "T:\\"},
  };
  for (const Case& c : cases) EXPECT_EQ(MFullPathPChar(c.path), c.full) << c.path;
  EXPECT_EQ(MCurrentDirPChar(nullptr), "T:\\A");
  EXPECT_EQ(MCurrentDirPChar("t:\\whatever"), "T:\\A");
  EXPECT_EQ(MCurrentDirPChar("NO DRIVE"), "T:\\A");
}

TEST_F(PathServicesTest, SettingTheDefaultDirectory) {
  EXPECT_EQ(MSetDefaultDirI("B"), 0);
  EXPECT_EQ(MCurrentDirPChar(nullptr), "T:\\A\\B");
  EXPECT_EQ(MSetDefaultDirI("T:"), 0);
  EXPECT_EQ(MCurrentDirPChar(nullptr), "T:\\");
  EXPECT_TRUE(ReportRecorder::reports().empty());

  // Another drive becomes the current one; a failure leaves the old one current.
  EXPECT_EQ(MSetDefaultDirI("C:\\"), 0);
  EXPECT_EQ(DosCurrentDrive(), 'C');
  // Each failure returns its errno (ENOTDIR for a file, ENOENT for a missing directory, ENODEV for
  // an unknown drive) and adds one report, which makes three. The current drive stays C.
  EXPECT_EQ(MSetDefaultDirI("T:\\FILE.TXT"), ENOTDIR);
  EXPECT_EQ(MSetDefaultDirI("T:\\NOWHERE"), ENOENT);
  EXPECT_EQ(MSetDefaultDirI("Q:\\"), ENODEV);
  EXPECT_EQ(DosCurrentDrive(), 'C');
  ASSERT_EQ(ReportRecorder::reports().size(), 3u);
  EXPECT_EQ(ReportRecorder::reports()[0].message, "setting default directory to T:\\FILE.TXT");
  EXPECT_EQ(ReportRecorder::reports()[2].code, ENODEV);
}

// The destination-directory messages the user saw, answered from a script.
std::vector<std::string> dest_messages;
// Zero-based index of the question that is answered by abandoning; -1 goes ahead on every
// question.
int dest_answer_abandon_at = -1;

// Records the message and returns 1 (abandon) only when its index equals dest_answer_abandon_at;
// otherwise it returns 0.
int RecordDestMessage(const char* text) {
  dest_messages.push_back(text);
  return static_cast<int>(dest_messages.size()) - 1 == dest_answer_abandon_at ? 1 : 0;
}

class DestDirTest : public PathServicesTest {
 protected:
  // The globals outlive each test, so they are reset before the recorder is installed.
  void SetUp() override {
    PathServicesTest::SetUp();
    dest_messages.clear();
    dest_answer_abandon_at = -1;
    SetDestDirMessage(RecordDestMessage);
  }
  // Removes the hook so that later tests are not routed to this recorder.
  void TearDown() override { SetDestDirMessage(nullptr); }
};

// The whole missing chain is created after one question naming the destination.
TEST_F(DestDirTest, MissingDirectoriesAreCreatedAfterOneQuestion) {
  std::vector<Ref<PathName>> created;
  // Below the existing T:\A\B only C and D are missing. One question names the full destination,
  // and two directories come back.
  EXPECT_EQ(MMakeDestDirI(Path("T:\\A\\B\\C\\D").get(), {}, nullptr, &created), 0);
  EXPECT_EQ(dest_messages,
            std::vector<std::string>{"T:\\A\\B\\C\\D\ndoes not exist.  It must be created."});
  // New directories take the names as given (in the upper case of path names).
  EXPECT_TRUE(tree_.Exists("a/b/C/D"));
  ASSERT_EQ(created.size(), 2u);
  EXPECT_EQ(created[0]->DosText(), "T:\\A\\B\\C");
  EXPECT_EQ(created[1]->DosText(), "T:\\A\\B\\C\\D");
  // Existing directories and roots ask nothing.
  EXPECT_EQ(MMakeDestDirI(Path("T:\\A\\B\\C\\D").get()), 0);
  EXPECT_EQ(MMakeDestDirI(Path("T:\\").get()), 0);
  EXPECT_EQ(dest_messages.size(), 1u);
  // Taken back, the deepest first, as far as they are empty.
  tree_.File("a/b/C/kept.txt", "k");
  // Removal goes deepest first and skips a directory that is not empty. D goes, and C stays while
  // kept.txt is in it. A second call after the file is gone removes C, while the pre-existing B
  // stays.
  MRemoveCreatedDirsV(created);
  EXPECT_FALSE(tree_.Exists("a/b/C/D"));
  EXPECT_TRUE(tree_.Exists("a/b/C/kept.txt"));
  std::filesystem::remove(tree_.Path("a/b/C/kept.txt"));
  MRemoveCreatedDirsV(created);
  EXPECT_FALSE(tree_.Exists("a/b/C"));
  EXPECT_TRUE(tree_.Exists("a/b"));
}

// A created directory is spelt as typed; typed in upper case only (as a template
// gives it), as the source directory at the same place when there is one.
TEST_F(DestDirTest, CreatedDirectoriesTakeTheTypedOrTheSourceSpelling) {
  // Separate dst roots keep each source case from seeing the directories made by the others.
  tree_.Dir("src/Lib/Sub");
  tree_.Dir("src/Other");
  for (const char* tree : {"dst", "dst2", "dst3"}) tree_.Dir(tree);
  struct Case {
    std::string typed;
    const char* source;             // null: no copy
    std::vector<std::string> made;  // host paths, parents first
  };
  // Mixed-case typed names keep their spelling, a host path is accepted, and a trailing [] is
  // dropped. An all-upper typed name takes the source's spelling, counted back from the last
  // component: DST\LIB\SUB becomes Lib and Sub. Under DST3 the source has LIB where OTHER is
  // typed, so OTHER stays upper and only SUB becomes Sub.
  const std::vector<Case> cases = {
      {"T:\\A\\NewDir\\Sub", nullptr, {"a/NewDir", "a/NewDir/Sub"}},
      {"Rel\\Made", nullptr, {"a/Rel", "a/Rel/Made"}},
      {tree_.Path("a/Host Made/Deep"), nullptr, {"a/Host Made", "a/Host Made/Deep"}},
      {"t:/a/caf\xC3\xA9", nullptr, {"a/caf\xC3\xA9"}},
      {"T:\\A\\Tagged.d[]", nullptr, {"a/Tagged.d"}},
      {"T:\\A\\UPPER", nullptr, {"a/UPPER"}},
      {"T:\\DST\\LIB\\SUB", "T:\\SRC\\LIB\\SUB", {"dst/Lib", "dst/Lib/Sub"}},
      {"T:\\DST2\\lib", "T:\\SRC\\LIB", {"dst2/lib"}},
      {"T:\\DST3\\OTHER\\SUB", "T:\\SRC\\LIB\\SUB", {"dst3/OTHER", "dst3/OTHER/Sub"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    dest_messages.clear();
    // An empty Ref passes null, meaning there is no source to copy spellings from.
    Ref<PathName> source = c.source != nullptr ? Path(c.source) : Ref<PathName>();
    EXPECT_EQ(MMakeDestDirI(Path(c.typed).get(), c.typed, source.get()), 0);
    EXPECT_EQ(dest_messages.size(), 1u);
    for (const std::string& made : c.made) {
      EXPECT_TRUE(tree_.Exists(made)) << made;
      // Each name was made only in its own spelling, not also in upper case. The check runs only
      // when the two spellings differ, and both substrings keep the leading slash.
      const std::string upper = UpperName(made.substr(made.rfind('/')));
      if (upper != made.substr(made.rfind('/'))) {
        EXPECT_FALSE(tree_.Exists(made.substr(0, made.rfind('/')) + upper)) << made;
      }
    }
  }
  EXPECT_TRUE(ReportRecorder::reports().empty());
}

// Creating a child under T:\A makes the listing cache drop its FileDir for T:\A. This shows as the
// extra reference count falling from 1 to 0.
TEST_F(DestDirTest, TheParentsListingIsReadAgain) {
  Ref<ListSpec> spec =
      ListSpec::MakeU(List::AppendU(List::EmptyU(), PathName::FromTextU("T:\\A")), 0, nullptr);
  Ref<FileDir> before = MTryUFileDir(spec.get());
  ASSERT_TRUE(before);
  EXPECT_EQ(before->ExtraRefs(), 1);  // ours and the cache's
  EXPECT_EQ(MMakeDestDirI(Path("T:\\A\\NEW").get()), 0);
  EXPECT_EQ(before->ExtraRefs(), 0);  // the cache let it go
}

TEST_F(DestDirTest, AbandoningTheFirstQuestionCreatesNothing) {
  dest_answer_abandon_at = 0;
  // Abandoning the first question returns 1 and creates nothing, not even the first missing level.
  EXPECT_EQ(MMakeDestDirI(Path("T:\\A\\X\\Y").get()), 1);
  EXPECT_EQ(dest_messages.size(), 1u);
  EXPECT_FALSE(tree_.Exists("a/x"));
}

TEST_F(DestDirTest, AFileInTheWayIsNotADirectory) {
  // The file in the path gives a single explanatory message instead of the creation question, and
  // it is not reported as an error.
  EXPECT_EQ(MMakeDestDirI(Path("T:\\FILE.TXT\\SUB").get()), 1);
  ASSERT_EQ(dest_messages.size(), 1u);
  EXPECT_EQ(dest_messages[0], "T:\\FILE.TXT exists but is not a subdirectory.");
  EXPECT_TRUE(ReportRecorder::reports().empty());
}

// Asking for the root alone or for deeper levels gives the same single message naming only the
// drive, with no report.
TEST_F(DestDirTest, AMissingDriveIsNamed) {
  ASSERT_FALSE(DosDriveExists('Q'));
  for (const char* path : {"Q:\\", "Q:\\NEW", "Q:\\NEW\\SUB"}) {
    dest_messages.clear();
    EXPECT_EQ(MMakeDestDirI(Path(path).get()), 1) << path;
    EXPECT_EQ(dest_messages, std::vector<std::string>{"Drive Q: does not exist."}) << path;
  }
  EXPECT_TRUE(ReportRecorder::reports().empty());
}

TEST_F(DestDirTest, ACreationFailureIsReported) {
  // With mkdir failing with ENOSPC, the report names the full destination and carries that code.
  // Directories already made in this call are removed again.
  ScopedFault full(PlatformCall::kMkdir, ENOSPC, 2);
  EXPECT_EQ(MMakeDestDirI(Path("T:\\A\\NEW\\SUB").get()), 1);
  EXPECT_EQ(dest_messages.size(), 1u);
  ASSERT_EQ(ReportRecorder::reports().size(), 1u);
  EXPECT_EQ(ReportRecorder::reports()[0].message,
            "Unable to create destination directory\n T:\\A\\NEW\\SUB");
  EXPECT_EQ(ReportRecorder::reports()[0].code, ENOSPC);
  // What was made before the failure goes again.
  EXPECT_FALSE(tree_.Exists("a/NEW"));
}

}  // namespace path_services_test
