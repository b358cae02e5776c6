/*
 * Checks temporary files. MMakeTempULocalFile hands out LocalFile objects named TMPn.$$$ with
 * rising numbers inside QIMTMP.$$$ on an existing drive. That DOS directory maps to a host
 * directory of the process's own, with mode 0700. A number already held by another LocalFile is
 * skipped, and asking LocalFile::MakeU for a temporary's path returns the same object. The host
 * file goes once its last holder, the open-file cache included, lets go.
 */
#include "files/temp_files.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <regex>
#include <string>

#include "files/local_file.h"
#include "files/open_file.h"
#include "files_fixture.h"
#include "platform/dos_drives.h"
#include "platform/dos_path.h"
#include "platform/temp_dir.h"
#include "support/child_process.h"

namespace temp_files_test {

Ref<LocalFile> MakeTemp() {
  return MMakeTempULocalFile();
}

// Text after the last backslash. With no backslash, rfind gives npos and npos + 1 wraps to 0, so
// the whole text comes back.
std::string Leaf(const char* path) {
  std::string text(path);
  return text.substr(text.rfind('\\') + 1);
}

// Skips the three letters TMP and parses the digits; stoi stops at the dot, so TMP12.$$$ gives 12.
int Number(const char* path) {
  std::string leaf = Leaf(path);
  return std::stoi(leaf.substr(3));
}

using TempFilesTest = FilesTest;

TEST_F(TempFilesTest, TheDirectoryHasItsDosNameOnAnExistingDrive) {
  std::string dir = MGetTempDirPChar();
  // A drive letter plus :\QIMTMP.$$$ (12 characters) makes 13, and a second call gives the same
  // text.
  ASSERT_EQ(dir.size(), 13u);
  EXPECT_EQ(dir.substr(1), ":\\QIMTMP.$$$");
  EXPECT_TRUE(DosDriveExists(dir[0]));
  EXPECT_EQ(std::string(MGetTempDirPChar()), dir);
}

TEST_F(TempFilesTest, NamesAreFreshAndLeadIntoThePrivateDirectory) {
  Ref<LocalFile> first = MakeTemp();
  Ref<LocalFile> second = MakeTemp();
  ASSERT_TRUE(first && second);
  std::regex name(R"([A-Z]:\\QIMTMP\.\$\$\$\\TMP[0-9]+\.\$\$\$)");
  EXPECT_TRUE(std::regex_match(first->path_text(), name)) << first->path_text();
  EXPECT_EQ(Number(second->path_text()), Number(first->path_text()) + 1);
  // delete_on_release is 1 for a temporary and 0 for an ordinary LocalFile made by path.
  EXPECT_EQ(first->delete_on_release(), 1);

  // The DOS path resolves into the run's own host directory.
  std::string host;
  ASSERT_EQ(DosPathToHost(first->path_text(), host), 0);
  EXPECT_EQ(host, std::string(RunTempDirPath()) + "/" + Leaf(first->path_text()));
  struct stat st;
  ASSERT_EQ(::stat(RunTempDirPath(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST_F(TempFilesTest, ANameStillInUseIsSkipped) {
  Ref<LocalFile> first = MakeTemp();
  ASSERT_TRUE(first);
  // Someone holds the name that would come next, as an ordinary file of that path.
  std::string next = std::string(MGetTempDirPChar()) + "\\TMP" +
                     std::to_string(Number(first->path_text()) + 1) + ".$$$";
  // The ordinary LocalFile holds number first+1, so the next temporary gets first+2.
  Ref<LocalFile> holder = LocalFile::MakeU(next, 0);
  Ref<LocalFile> second = MakeTemp();
  ASSERT_TRUE(second);
  EXPECT_EQ(Number(second->path_text()), Number(first->path_text()) + 2);
  EXPECT_EQ(holder->delete_on_release(), 0);
  // Asking for the temporary file's path gives the temporary object itself.
  Ref<LocalFile> same = LocalFile::MakeU(second->path_text(), 0);
  EXPECT_EQ(same.get(), second.get());
  EXPECT_EQ(same->delete_on_release(), 1);
}

TEST_F(TempFilesTest, ATemporaryFileGoesWithItsObject) {
  Ref<LocalFile> temp = MakeTemp();
  ASSERT_TRUE(temp);
  std::string host;
  ASSERT_EQ(DosPathToHost(temp->path_text(), host), 0);
  {
    Ref<OpenFile> out = MCreateUOpenFile(temp.get());
    ASSERT_TRUE(out);
    EXPECT_EQ(out->MWriteI("x", 1), 0);
  }
  // Read through the cache, which keeps it while the cache entry lives.
  Ref<PathName> path = PathName::ParseU(temp->path_text());
  Ref<OpenFile> in = MOpenUOpenFile(path.get(), 0);
  ASSERT_TRUE(in);
  EXPECT_EQ(in->file(), temp.get());
  // Dropping both references is not enough, because the cache entry still holds the object. The
  // host file stays until the cache releases it.
  temp.Reset();
  in.Reset();
  EXPECT_EQ(::access(host.c_str(), F_OK), 0);
  (void)MOpenUOpenFile(path.get(), 1);  // the cache lets go
  EXPECT_NE(::access(host.c_str(), F_OK), 0);
}

// The forked child gets its own run directory and removes it before exiting. The parent's
// directory path is unchanged and the directory still exists afterwards.
TEST_F(TempFilesTest, TwoProcessesNeverShareTheDirectory) {
  Ref<LocalFile> mine = MakeTemp();
  ASSERT_TRUE(mine);
  std::string my_dir = RunTempDirPath();
  ChildResult child = RunInChild([&]() -> int {
    Ref<LocalFile> theirs = MMakeTempULocalFile();
    CHILD_CHECK(theirs);
    CHILD_CHECK(RunTempDirPath() != nullptr && my_dir != RunTempDirPath());
    std::string host;
    CHILD_CHECK(DosPathToHost(theirs->path_text(), host) == 0);
    CHILD_CHECK(host.rfind(std::string(RunTempDirPath()) + "/", 0) == 0);
    // The child's files are its own, even under the name the parent uses.
    Ref<OpenFile> out = MCreateUOpenFile(theirs.get());
    CHILD_CHECK(out);
    theirs.Reset();
    out.Reset();
    RemoveRunTempDir();
    return 0;
  });
  EXPECT_EQ(child.exit_code, 0) << child.err;
  EXPECT_EQ(std::string(RunTempDirPath()), my_dir);
  EXPECT_EQ(::access(my_dir.c_str(), F_OK), 0);
}

}  // namespace temp_files_test
