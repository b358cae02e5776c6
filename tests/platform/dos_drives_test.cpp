/*
 * Tests the table that maps DOS drive letters to host directories: the default table, LETTER=/PATH
 * mapping lists, a current directory kept per drive, translation of DOS paths to host paths and
 * back, the temporary directory's separate DOS name, and the view exported to an environment
 * variable and read back as a child would. TearDown resets the table so mappings from one fixture
 * test do not reach the next.
 */
#include "platform/dos_drives.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>

#include "platform/dos_path.h"
#include "support/dos_test_drive.h"
#include "support/scoped_env.h"
#include "support/temp_tree.h"

namespace dos_drives_test {

// The DOS text of a host path below "/" on C: when every name is plain ASCII.
std::string PlainDosText(const std::string& host) {
  // Upper-cases byte by byte and swaps slashes, so /srv/a becomes C:\SRV\A; this matches DOS text
  // only for ASCII names.
  std::string text = "C:";
  for (char c : host) text += c == '/' ? '\\' : static_cast<char>(toupper(c));
  return text;
}

class DosDrivesTest : public testing::Test {
 protected:
  void TearDown() override { ResetDosDrives(); }
  TempTree tree_;
};

TEST_F(DosDrivesTest, DefaultTableMapsCToTheRootAndTheWorkingDirectory) {
  char old_cwd[4096];
  ASSERT_NE(getcwd(old_cwd, sizeof old_cwd), nullptr);
  tree_.Dir("work/sub");
  // The default table is built while the working directory is inside the tree, then the old
  // directory is restored; C keeps the directory it recorded.
  ASSERT_EQ(chdir(tree_.Path("work/sub").c_str()), 0);
  ResetDosDrives();
  ASSERT_EQ(chdir(old_cwd), 0);

  EXPECT_EQ(DosDriveRoot('C'), "/");
  EXPECT_EQ(DosCurrentDrive(), 'C');
  std::string directory;
  EXPECT_EQ(DosGetCurrentDirectory('C', directory), 0);
  EXPECT_EQ("C:\\" + directory, PlainDosText(tree_.Path("work/sub")));
  EXPECT_FALSE(DosDriveExists('D'));
  EXPECT_FALSE(DosDriveIsRemovable('C'));
}

TEST_F(DosDrivesTest, MappingsAddReplaceAndRemove) {
  ResetDosDrives();
  // Lower-case letters are accepted and a trailing slash is dropped, as E shows.
  EXPECT_EQ(MapDosDrives("D=/srv/data;e=/media/usb/"), 0);
  EXPECT_EQ(DosDriveRoot('D'), "/srv/data");
  EXPECT_EQ(DosDriveRoot('E'), "/media/usb");
  // An empty path removes a mapping: D= drops D while C is replaced.
  EXPECT_EQ(MapDosDrives("C=" + tree_.root() + ";D="), 0);
  EXPECT_EQ(DosDriveRoot('C'), tree_.root());
  EXPECT_FALSE(DosDriveExists('D'));
  // Malformed entries are skipped; the good ones still apply.
  EXPECT_EQ(MapDosDrives("F=relative;G=/g;junk;1=/x"), EINVAL);
  EXPECT_FALSE(DosDriveExists('F'));
  EXPECT_EQ(DosDriveRoot('G'), "/g");
}

TEST_F(DosDrivesTest, DriveThatMapsNowhereDoesNotExist) {
  ResetDosDrives();
  std::string host, directory;
  uint64_t free_bytes = 0;
  EXPECT_EQ(DosSelectDrive('Q'), ENODEV);
  EXPECT_EQ(DosCurrentDrive(), 'C');
  EXPECT_EQ(DosPathToHost("Q:\\X", host), ENODEV);
  EXPECT_EQ(DosGetCurrentDirectory('Q', directory), ENODEV);
  EXPECT_EQ(DosFreeSpace('Q', free_bytes), ENODEV);
  EXPECT_EQ(DosFreeSpace('C', free_bytes), 0);
  EXPECT_GT(free_bytes, 0u);
}

TEST_F(DosDrivesTest, QimDrivesAppliesAtStart) {
  // Clearing the exported view makes InitDosDrives take its mappings from QIM_DRIVES.
  ScopedEnv view(kDosViewVariable, nullptr);
  ScopedEnv drives("QIM_DRIVES", ("T=" + tree_.root()).c_str());
  InitDosDrives();
  EXPECT_EQ(DosDriveRoot('T'), tree_.root());
  EXPECT_EQ(DosDriveRoot('C'), "/");
  std::string directory = "unchanged";
  EXPECT_EQ(DosGetCurrentDirectory('T', directory), 0);
  EXPECT_EQ(directory, "");  // a mapped drive starts at its root
}

TEST_F(DosDrivesTest, EachDriveKeepsItsCurrentDirectory) {
  tree_.Dir("a/b");
  tree_.Dir("c");
  tree_.File("a/file");
  ScopedDosDrive drive('T', tree_.root());
  ASSERT_EQ(MapDosDrive('U', tree_.Path("c")), 0);

  // Changing a drive's directory does not select that drive: after both calls T is still current.
  EXPECT_EQ(DosChangeDirectory("T:\\A\\B"), 0);
  EXPECT_EQ(DosChangeDirectory("U:\\"), 0);
  std::string t, u, host;
  EXPECT_EQ(DosGetCurrentDirectory('T', t), 0);
  EXPECT_EQ(DosGetCurrentDirectory('U', u), 0);
  EXPECT_EQ(t, "A\\B");
  EXPECT_EQ(u, "");
  EXPECT_EQ(DosCurrentDrive(), 'T');

  // T:X is relative to T's directory A\B; with no drive, ..\FILE goes up from A\B to A; a leading
  // backslash starts at the current drive's root.
  EXPECT_EQ(DosPathToHost("T:X", host), 0);
  EXPECT_EQ(host, tree_.Path("a/b/X"));
  EXPECT_EQ(DosPathToHost("..\\FILE", host), 0);
  EXPECT_EQ(host, tree_.Path("a/file"));
  EXPECT_EQ(DosPathToHost("\\C", host), 0);
  EXPECT_EQ(host, tree_.Path("c"));
  EXPECT_EQ(DosSelectDrive('U'), 0);
  EXPECT_EQ(DosPathToHost("Y", host), 0);
  EXPECT_EQ(host, tree_.Path("c/Y"));

  EXPECT_EQ(DosChangeDirectory("T:..\\."), 0);
  EXPECT_EQ(DosGetCurrentDirectory('T', t), 0);
  EXPECT_EQ(t, "A");
  EXPECT_EQ(DosChangeDirectory("T:\\A\\FILE"), ENOTDIR);
  EXPECT_EQ(DosChangeDirectory("T:\\NONE"), ENOENT);
  EXPECT_EQ(DosGetCurrentDirectory('T', t), 0);
  EXPECT_EQ(t, "A");
}

TEST_F(DosDrivesTest, ExportedViewComesBackInAChild) {
  // The mapped directory's name holds ;, | and %, which the exported view uses as separators and
  // as its escape, so they must survive being encoded.
  tree_.Dir("odd;name|with%chars/sub");
  tree_.Dir("private");
  ScopedDosDrive drive('T', tree_.Path("odd;name|with%chars"));
  ASSERT_EQ(DosChangeDirectory("T:\\SUB"), 0);
  ASSERT_EQ(SetDosTempDirectory("C:\\QIMTMP.$$$", tree_.Path("private")), 0);
  auto variables = ExportDosView();
  ASSERT_EQ(variables.size(), 1u);
  EXPECT_EQ(variables[0].first, kDosViewVariable);

  // Resetting the table and reading the variable back stands for what a child process does at
  // start.
  ResetDosDrives();
  ASSERT_FALSE(DosDriveExists('T'));
  ScopedEnv view(kDosViewVariable, variables[0].second.c_str());
  InitDosDrives();
  EXPECT_EQ(DosDriveRoot('T'), tree_.Path("odd;name|with%chars"));
  EXPECT_EQ(DosCurrentDrive(), 'T');
  std::string directory, host;
  EXPECT_EQ(DosGetCurrentDirectory('T', directory), 0);
  EXPECT_EQ(directory, "SUB");
  EXPECT_EQ(DosTempDirectory(), "C:\\QIMTMP.$$$");
  EXPECT_EQ(DosPathToHost("C:\\QIMTMP.$$$\\TMP1.$$$", host), 0);
  EXPECT_EQ(host, tree_.Path("private/TMP1.$$$"));
}

TEST_F(DosDrivesTest, MalformedViewIsRefused) {
  ResetDosDrives();
  for (const char* value :
       {"", "garbage", "cur=Q", "cur=C;C=relative|", "cur=C;C=/|%4", "cur=C", "cur=C;C=|",
        "cur=C;C=/|;tmp=C:\\T|rel", "cur=C;C=/|;tmp=C:\\T|./rel", "cur=C;C=/|;tmp=C:\\T|",
        "cur=C;C=/|;tmp=C:\\T|/", "cur=C;C=/|;tmp=|/var/tmp/q",
        // The DOS side of the temporary directory must be a drive path: a host path there
        // turned host paths below it into host paths again without end.
        "cur=C;C=/|;tmp=/x/y|/var/tmp/q", "cur=C;C=/|;tmp=C:|/var/tmp/q",
        "cur=C;C=/|;tmp=C:\\a/b|/var/tmp/q", "cur=C;C=/|;tmp=7:\\T|/var/tmp/q"}) {
    // Each malformed view is refused and leaves the temporary directory unset.
    EXPECT_FALSE(ImportDosView(value)) << value;
    EXPECT_EQ(DosTempDirectory(), "") << value;
  }
  // A temporary directory that leads somewhere absolute is taken, trailing slashes gone.
  EXPECT_TRUE(ImportDosView("cur=C;C=/|;tmp=C:\\T|/var/tmp/q//"));
  EXPECT_EQ(DosTempHostDirectory(), "/var/tmp/q");
  std::string host;
  EXPECT_EQ(DosPathToHost("C:\\T", host), 0);
  EXPECT_EQ(host, "/var/tmp/q");
  ResetDosDrives();
  // %3B in the directory decodes to ;, and a view that lists only D leaves C unmapped.
  EXPECT_TRUE(ImportDosView("cur=D;D=/srv|X%3BY"));
  std::string directory;
  EXPECT_EQ(DosGetCurrentDirectory('D', directory), 0);
  EXPECT_EQ(directory, "X;Y");
  EXPECT_FALSE(DosDriveExists('C'));
}

TEST_F(DosDrivesTest, TemporaryDirectoryHasItsOwnDosPath) {
  tree_.Dir("private/x");
  ScopedDosDrive drive('T', tree_.root());
  ASSERT_EQ(SetDosTempDirectory("T:\\QIMTMP.$$$", tree_.Path("private")), 0);
  std::string host, dos;
  // The DOS name matches regardless of case, and turning the host path back gives the upper-case
  // form.
  EXPECT_EQ(DosPathToHost("T:\\qimtmp.$$$\\X", host), 0);
  EXPECT_EQ(host, tree_.Path("private/x"));
  EXPECT_EQ(HostPathToDosText(tree_.Path("private/x"), dos), 0);
  EXPECT_EQ(dos, "T:\\QIMTMP.$$$\\X");
  // Empty names clear the temporary directory, after which its DOS path no longer resolves.
  EXPECT_EQ(SetDosTempDirectory("", ""), 0);
  EXPECT_EQ(DosPathToHost("T:\\QIMTMP.$$$\\X", host), ENOENT);
}

// Mappings that cannot work are named with their cause, so that a path read through
// them later is not just "No such file".
TEST(DosDrives, MappingProblemsNameTheEntryAndTheCause) {
  TempTree tree;
  tree.Dir("dir");
  tree.File("file", "x");
  const std::string dir = tree.Path("dir");
  const std::string file = tree.Path("file");
  struct Case {
    std::string mappings;
    std::vector<std::string> problems;
  };
  // An empty path and a trailing ; raise no problem; a missing directory and a plain file are
  // named with the system's error text; each malformed entry is listed while the good D entry is
  // not.
  const std::vector<Case> cases = {
      {"D=" + dir + ";E=;", {}},
      {"C=" + tree.Path("missing"), {"C=" + tree.Path("missing") + ": No such file or directory"}},
      {"F=" + file, {"F=" + file + ": Not a directory"}},
      {"x;1=/tmp;G=rel;D=" + dir,
       {"x: not LETTER=/PATH", "1=/tmp: not LETTER=/PATH", "G=rel: not LETTER=/PATH"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mappings);
    EXPECT_EQ(DosDriveMappingProblems(c.mappings), c.problems);
  }
}

}  // namespace dos_drives_test
