/*
 * Tests the DOS-style file calls against a temporary host directory mounted as drive T:. The calls
 * cover creating, reading, seeking, duplicating, deleting, renaming, making directories and
 * setting times, and each result is checked on the host tree afterwards. Errors come back as errno
 * values. ScopedFault makes a chosen platform call fail for the span of a block. A recycler
 * installed with SetHandleRecycler is asked to free handles when opening runs short of them.
 */
#include "platform/dos_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/dos_find.h"
#include "platform/dos_time.h"
#include "platform/fault_injection.h"
#include "platform/handle_recycling.h"
#include "support/dos_test_drive.h"
#include "support/temp_tree.h"

namespace dos_file_test {

class DosFileTest : public testing::Test {
 protected:
  DosFileTest() : drive_('T', tree_.root()) {}
  // Clears the recycler a test installed, because it is process-wide state that later tests would
  // otherwise call.
  ~DosFileTest() override { SetHandleRecycler(nullptr); }

  // Writes a whole file through the DOS view; the error of the first call that fails.
  int WriteFile(const std::string& path, const std::string& content) {
    int handle = -1;
    if (int error = DosCreate(path, DosCreateMode::kTruncate, 0644, handle)) return error;
    size_t done = 0;
    int error = DosWrite(handle, content.data(), content.size(), done);
    // The handle is closed even when the write failed, and the close result is dropped, so the
    // caller sees the write error.
    DosClose(handle);
    return error;
  }

  TempTree tree_;
  // Declared after tree_ because its constructor takes tree_.root(), and members are built in
  // declaration order.
  ScopedDosDrive drive_;
};

TEST_F(DosFileTest, WriteSeekReadRoundTrip) {
  int handle = -1;
  ASSERT_EQ(DosCreate("T:\\Data.bin", DosCreateMode::kExclusive, 0600, handle), 0);
  // Handles are expected to be close-on-exec, so a child process started later does not inherit
  // them.
  EXPECT_TRUE(fcntl(handle, F_GETFD) & FD_CLOEXEC);
  size_t done = 0;
  ASSERT_EQ(DosWrite(handle, "hello world", 11, done), 0);
  EXPECT_EQ(done, 11u);
  int64_t position = -1;
  ASSERT_EQ(DosSeek(handle, 6, DosSeekFrom::kStart, position), 0);
  char buffer[16] = {};
  ASSERT_EQ(DosRead(handle, buffer, sizeof buffer, done), 0);
  EXPECT_EQ(std::string(buffer, done), "world");
  ASSERT_EQ(DosSeek(handle, 0, DosSeekFrom::kEnd, position), 0);
  EXPECT_EQ(position, 11);
  // Seeking 5 GiB into an 11-byte file succeeds and reports the full position, which would not fit
  // in 32 bits.
  ASSERT_EQ(DosSeek(handle, (5ll << 30), DosSeekFrom::kStart, position), 0);
  EXPECT_EQ(position, 5ll << 30);

  int copy = -1;
  // The duplicate is a separate handle with its own close-on-exec flag. Closing one leaves the
  // other usable, and closing the same handle a second time reports EBADF.
  ASSERT_EQ(DosDuplicate(handle, copy), 0);
  EXPECT_NE(copy, handle);
  EXPECT_TRUE(fcntl(copy, F_GETFD) & FD_CLOEXEC);
  EXPECT_EQ(DosClose(handle), 0);
  EXPECT_EQ(DosClose(copy), 0);
  EXPECT_EQ(DosClose(copy), EBADF);
  EXPECT_EQ(tree_.Read("Data.bin"), "hello world");  // the typed spelling is kept
  struct stat st;
  ASSERT_EQ(stat(tree_.Path("Data.bin").c_str(), &st), 0);
  // The 0600 passed to DosCreate is found on the host file.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(DosFileTest, OpeningRefusesAnythingButRegularFiles) {
  tree_.Fifo("fifo");
  tree_.Dir("dir");
  tree_.Symlink("to-fifo", "fifo");
  tree_.Symlink("dangling", "nowhere");
  struct Case {
    const char* path;
    DosOpenMode mode;
    int error;
  } cases[] = {
      {"T:\\FIFO", DosOpenMode::kRead, EOPNOTSUPP},
      {"T:\\FIFO", DosOpenMode::kWrite, EOPNOTSUPP},
      {"T:\\TO-FIFO", DosOpenMode::kRead, EOPNOTSUPP},
      {"T:\\DIR", DosOpenMode::kRead, EISDIR},
      {"T:\\NONE", DosOpenMode::kRead, ENOENT},
      {"T:\\DANGLING", DosOpenMode::kRead, ENOENT},
      {"T:\\NONE\\X", DosOpenMode::kRead, ENOENT},
  };
  // Every refused open must leave handle at -1. Links are followed, so TO-FIFO is refused like
  // FIFO, while DANGLING and a path through a missing directory give ENOENT.
  for (const Case& c : cases) {
    int handle = -1;
    EXPECT_EQ(DosOpen(c.path, c.mode, handle), c.error) << c.path;
    EXPECT_EQ(handle, -1);
  }
  int handle = -1;
  // Creating with truncation over a FIFO is refused just like opening it.
  EXPECT_EQ(DosCreate("T:\\FIFO", DosCreateMode::kTruncate, 0644, handle), EOPNOTSUPP);
}

TEST_F(DosFileTest, ExclusiveCreateNeverGoesThroughALink) {
  tree_.Dir("elsewhere");
  // trap points at a path that does not exist yet; an exclusive create through it must report
  // EEXIST and must not create elsewhere/target.
  tree_.Symlink("trap", "elsewhere/target");
  tree_.File("existing", "keep");
  tree_.File("README", "upper");
  int handle = -1;
  EXPECT_EQ(DosCreate("T:\\TRAP", DosCreateMode::kExclusive, 0644, handle), EEXIST);
  EXPECT_FALSE(tree_.Exists("elsewhere/target"));
  EXPECT_EQ(DosCreate("T:\\EXISTING", DosCreateMode::kExclusive, 0644, handle), EEXIST);
  // Names are compared without regard to case, so readme finds README and counts as existing.
  EXPECT_EQ(DosCreate("T:\\readme", DosCreateMode::kExclusive, 0644, handle), EEXIST);
  EXPECT_EQ(tree_.Read("existing"), "keep");
}

TEST_F(DosFileTest, ReadOnlyEntriesAreNotOverwrittenOrDeleted) {
  // Mode 0444 has no write bit, which makes the entry read-only in the DOS view.
  tree_.File("locked", "keep", 0444);
  int handle = -1;
  EXPECT_EQ(DosCreate("T:\\LOCKED", DosCreateMode::kTruncate, 0644, handle), EACCES);
  EXPECT_EQ(DosOpen("T:\\LOCKED", DosOpenMode::kWrite, handle), EACCES);
  EXPECT_EQ(DosOpen("T:\\LOCKED", DosOpenMode::kReadWrite, handle), EACCES);
  EXPECT_EQ(DosDelete("T:\\LOCKED"), EACCES);
  EXPECT_EQ(tree_.Read("locked"), "keep");
  EXPECT_EQ(DosErrorText(EACCES), "Permission denied");
  ASSERT_EQ(DosOpen("T:\\LOCKED", DosOpenMode::kRead, handle), 0);
  DosClose(handle);
  // A writable file, by contrast, is truncated and replaced by a second kTruncate create.
  EXPECT_EQ(WriteFile("T:\\WRITABLE", "old"), 0);
  EXPECT_EQ(WriteFile("T:\\WRITABLE", "new"), 0);
  EXPECT_EQ(tree_.Read("WRITABLE"), "new");
}

TEST_F(DosFileTest, DeleteRemovesFilesAndLinksOnly) {
  tree_.File("file");
  tree_.Dir("dir");
  tree_.File("dir/inside", "safe");
  tree_.Symlink("link", "dir");
  // Deleting a link removes only the link; the directory it points at and its content stay.
  EXPECT_EQ(DosDelete("T:\\LINK"), 0);
  EXPECT_FALSE(tree_.Exists("link"));
  EXPECT_EQ(tree_.Read("dir/inside"), "safe");
  EXPECT_EQ(DosDelete("T:\\DIR"), EISDIR);
  EXPECT_EQ(DosDelete("T:\\FILE"), 0);
  EXPECT_FALSE(tree_.Exists("file"));
  EXPECT_EQ(DosDelete("T:\\FILE"), ENOENT);
  // The drive root itself cannot be deleted.
  EXPECT_EQ(DosDelete("T:\\"), EACCES);
}

TEST_F(DosFileTest, RenameNeverReplaces) {
  tree_.File("a", "A");
  tree_.File("b", "B");
  tree_.File("README", "upper");
  tree_.File("lower", "l");
  tree_.Dir("dir");
  tree_.Dir("dir2");
  struct Case {
    const char* from;
    const char* to;
    int error;
  } refused[] = {
      {"T:\\A", "T:\\B", EEXIST},
      {"T:\\A", "T:\\readme", EEXIST},  // README holds that DOS name
      {"T:\\DIR", "T:\\DIR2", EEXIST},
      {"T:\\DIR", "T:\\B", EEXIST},
      {"T:\\NONE", "T:\\X", ENOENT},
      {"T:\\A", "T:\\NONE\\X", ENOENT},
  };
  // An existing target is never replaced, whether file or directory, and a missing source or
  // target directory gives ENOENT; both original files must stay as they were.
  for (const Case& c : refused) EXPECT_EQ(DosRename(c.from, c.to), c.error) << c.from << c.to;
  EXPECT_EQ(tree_.Read("a"), "A");
  EXPECT_EQ(tree_.Read("b"), "B");

  EXPECT_EQ(DosRename("T:\\A", "T:\\New Name.txt"), 0);  // the name as typed
  EXPECT_EQ(tree_.Read("New Name.txt"), "A");
  EXPECT_EQ(DosRename("T:\\LOWER", "T:\\Lower"), 0);  // only the case changes
  EXPECT_EQ(tree_.Read("Lower"), "l");
  EXPECT_FALSE(tree_.Exists("lower"));
  EXPECT_EQ(DosRename("T:\\B", "T:\\DIR\\Caf\xC3\xA9"), 0);  // moved, named as typed
  EXPECT_EQ(tree_.Read("dir/Caf\xC3\xA9"), "B");
  // Renaming a directory moves its content with it, as the read through the new path shows.
  EXPECT_EQ(DosRename("T:\\DIR", "T:\\DIR2\\Moved"), 0);
  EXPECT_EQ(tree_.Read("dir2/Moved/Caf\xC3\xA9"), "B");
}

TEST_F(DosFileTest, MakeAndRemoveDirectories) {
  tree_.Dir("full");
  tree_.File("full/x");
  // locked has no write bits, so removing it is expected to fail with EACCES even though its
  // parent is writable.
  tree_.Dir("locked", 0555);
  tree_.Dir("target");
  tree_.Symlink("link", "target");
  EXPECT_EQ(DosMakeDirectory("T:\\NewDir"), 0);
  struct stat st;
  EXPECT_EQ(stat(tree_.Path("NewDir").c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  // NEWDIR matches the existing NewDir regardless of case.
  EXPECT_EQ(DosMakeDirectory("T:\\NEWDIR"), EEXIST);
  EXPECT_EQ(DosMakeDirectory("T:\\NONE\\X"), ENOENT);
  EXPECT_EQ(DosRemoveDirectory("T:\\FULL"), ENOTEMPTY);
  EXPECT_EQ(DosRemoveDirectory("T:\\LOCKED"), EACCES);
  // A link to a directory is not removed as one, and its target survives.
  EXPECT_EQ(DosRemoveDirectory("T:\\LINK"), ENOTDIR);
  EXPECT_TRUE(tree_.Exists("target"));
  EXPECT_EQ(DosRemoveDirectory("T:\\NEWDIR"), 0);
  EXPECT_FALSE(tree_.Exists("NewDir"));
  EXPECT_EQ(DosRemoveDirectory("T:\\NEWDIR"), ENOENT);
}

TEST_F(DosFileTest, FileTimesInPackedFormAndInFull) {
  ASSERT_EQ(WriteFile("T:\\F", "x"), 0);
  int handle = -1;
  ASSERT_EQ(DosOpen("T:\\F", DosOpenMode::kReadWrite, handle), 0);
  // Packed fields: date is (years since 1980) << 9 | month << 5 | day, and time is hours << 11 |
  // minutes << 5 | seconds / 2. So 33, 7, 4 and 18, 30, 10 give 4 July 2013, 18:30:20, as checked
  // below.
  const uint16_t date = (33 << 9) | (7 << 5) | 4, time = (18 << 11) | (30 << 5) | 10;
  ASSERT_EQ(DosSetFileTime(handle, date, time), 0);
  uint16_t got_date = 0, got_time = 0;
  ASSERT_EQ(DosGetFileTime(handle, got_date, got_time), 0);
  EXPECT_EQ(got_date, date);
  EXPECT_EQ(got_time, time);
  timespec mtime{};
  ASSERT_EQ(DosGetFileModificationTime(handle, mtime), 0);
  EXPECT_EQ(mtime.tv_sec, LocalTime(2013, 7, 4, 18, 30, 20));

  const timespec precise{LocalTime(2021, 2, 3, 4, 5, 7), 987654321};
  // The full form keeps nanoseconds, unlike the packed form with its two-second steps.
  ASSERT_EQ(DosSetFileModificationTime(handle, precise), 0);
  ASSERT_EQ(DosSetFilePermissions(handle, 06755), 0);
  DosClose(handle);
  DosFindData data;
  ASSERT_EQ(DosLookUp("T:\\F", data), 0);
  EXPECT_EQ(data.mtime.tv_sec, precise.tv_sec);
  EXPECT_EQ(data.mtime.tv_nsec, precise.tv_nsec);
  EXPECT_EQ(data.time & 31, 3);         // seconds / 2
  EXPECT_EQ(data.mode & 07777, 0755u);  // never set-id
}

TEST_F(DosFileTest, InjectedFailuresReachTheCaller) {
  ASSERT_EQ(WriteFile("T:\\FILE", "content"), 0);
  ASSERT_EQ(DosMakeDirectory("T:\\DIR"), 0);
  int handle = -1;
  {
    // The fault lasts as long as the object lives; with no count given, only the first call fails.
    ScopedFault fault(PlatformCall::kOpen, EIO);
    EXPECT_EQ(DosOpen("T:\\FILE", DosOpenMode::kRead, handle), EIO);
    EXPECT_EQ(DosOpen("T:\\FILE", DosOpenMode::kRead, handle), 0);  // only the first call
    DosClose(handle);
  }
  {
    ScopedFault fault(PlatformCall::kWrite, ENOSPC);
    EXPECT_EQ(WriteFile("T:\\OTHER", "x"), ENOSPC);
  }
  {
    // With a count of 2 the second read fails, the first and third succeed, and calls() counts all
    // three.
    ScopedFault fault(PlatformCall::kRead, EIO, 2);
    ASSERT_EQ(DosOpen("T:\\FILE", DosOpenMode::kRead, handle), 0);
    char c;
    size_t done;
    EXPECT_EQ(DosRead(handle, &c, 1, done), 0);
    EXPECT_EQ(DosRead(handle, &c, 1, done), EIO);
    EXPECT_EQ(DosRead(handle, &c, 1, done), 0);
    EXPECT_EQ(fault.calls(), 3);
    DosClose(handle);
  }
  {
    // The fourth argument keeps every call failing from the counted one on, so a retry fails too.
    ScopedFault fault(PlatformCall::kRename, EXDEV, 1, true);
    EXPECT_EQ(DosRename("T:\\FILE", "T:\\X"), EXDEV);
    EXPECT_EQ(DosRename("T:\\FILE", "T:\\X"), EXDEV);
  }
  {
    ScopedFault fault(PlatformCall::kMkdir, EROFS);
    EXPECT_EQ(DosMakeDirectory("T:\\NEW"), EROFS);
  }
  {
    ScopedFault fault(PlatformCall::kRmdir, EBUSY);
    EXPECT_EQ(DosRemoveDirectory("T:\\DIR"), EBUSY);
  }
  {
    ScopedFault fault(PlatformCall::kUnlink, EPERM);
    EXPECT_EQ(DosDelete("T:\\FILE"), EPERM);
  }
  // No failed call may have left a change behind: the file and directory remain, and no rename or
  // mkdir took effect.
  EXPECT_TRUE(tree_.Exists("FILE"));
  EXPECT_TRUE(tree_.Exists("DIR"));
  EXPECT_FALSE(tree_.Exists("X"));
  EXPECT_FALSE(tree_.Exists("NEW"));
}

// Counts calls to RecycleOnce, which reports freed handles only on its first call.
int recycled = 0;
bool RecycleOnce() {
  return recycled++ == 0;
}
// Frees nothing, so the first shortage goes straight back to the caller.
bool RecycleNothing() {
  return false;
}

TEST_F(DosFileTest, HandleShortageRetriesWhileTheCacheFreesHandles) {
  ASSERT_EQ(WriteFile("T:\\FILE", "x"), 0);
  int handle = -1;
  // Reset because the counter is global and shared across tests.
  recycled = 0;
  SetHandleRecycler(RecycleOnce);
  {
    // EMFILE on the first open makes DosOpen ask the recycler; it reports success, so the open is
    // retried and succeeds.
    ScopedFault fault(PlatformCall::kOpen, EMFILE);
    EXPECT_EQ(DosOpen("T:\\FILE", DosOpenMode::kRead, handle), 0);
    EXPECT_EQ(recycled, 1);
    DosClose(handle);
  }
  {
    // Here every open fails. The recycler is asked again and returns false, so ENFILE is returned
    // and the count ends at 2.
    ScopedFault fault(PlatformCall::kOpen, ENFILE, 1, true);
    EXPECT_EQ(DosOpen("T:\\FILE", DosOpenMode::kRead, handle), ENFILE);
    EXPECT_EQ(recycled, 2);  // the second round frees nothing
  }
  SetHandleRecycler(RecycleNothing);
  {
    // Starting a search opens a directory and meets the same shortage; with nothing freed, Start
    // returns EMFILE.
    ScopedFault fault(PlatformCall::kOpendir, EMFILE);
    DosFind find;
    EXPECT_EQ(find.Start("T:\\", "*.*", 0x16), EMFILE);
  }
}

// Handles the "cache" keeps open in the child below.
std::vector<int> cached_handles;
// Closes the most recently cached handle. It returns false once none are left, which ends the
// retrying.
bool CloseCachedHandle() {
  if (cached_handles.empty()) return false;
  DosClose(cached_handles.back());
  cached_handles.pop_back();
  return true;
}

// In a child process with few handles: fill them with cached files, then open, create and
// read directories while the recycler closes cached handles. Exits 0 when all worked.
[[noreturn]] void RunOutOfHandles() {
  // A limit of 64 handles makes the shortage quick to reach; it only affects the child process.
  rlimit limit{64, 64};
  if (setrlimit(RLIMIT_NOFILE, &limit) != 0) _exit(2);
  int handle;
  while (DosOpen("T:\\FILE", DosOpenMode::kRead, handle) == 0) cached_handles.push_back(handle);
  // The recycler is installed only after the filling loop, so that loop ends at the limit instead
  // of closing what it cached. At least ten cached handles are needed for five rounds that keep
  // two each.
  if (cached_handles.size() < 10) _exit(3);
  SetHandleRecycler(CloseCachedHandle);
  // mine keeps every handle opened below, so each round needs handles the recycler has to free.
  std::vector<int> mine;
  for (int i = 0; i < 5; ++i) {
    if (DosOpen("T:\\FILE", DosOpenMode::kRead, handle) != 0) _exit(4);
    mine.push_back(handle);
    int created;
    std::string name = "T:\\NEW" + std::to_string(i);
    if (DosCreate(name, DosCreateMode::kExclusive, 0644, created) != 0) _exit(5);
    mine.push_back(created);
    DosFind find;
    if (find.Start("T:\\DIR", "*.*", 0x16) != 0) _exit(6);
    DosFindData data;
    // dir holds only x, so the first entry must be X. Each exit code names the step that failed.
    if (!find.Next(data) || data.name != "X") _exit(7);
  }
  _exit(0);
}

TEST_F(DosFileTest, RunningOutOfHandlesClosesCachedOnes) {
  ASSERT_EQ(WriteFile("T:\\FILE", "x"), 0);
  tree_.File("dir/x");
  // EXPECT_EXIT runs the body in a child, so the handle limit and the opened handles never reach
  // the test process.
  EXPECT_EXIT(RunOutOfHandles(), testing::ExitedWithCode(0), "");
}

}  // namespace dos_file_test
