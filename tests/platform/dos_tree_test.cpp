/*
 * Tests for the DOS view of a host tree: a TempTree is mapped as drive T, so a DOS path such as
 * "T:\A" reaches the host directory "a". Each test builds files, directories, links and fifos on
 * the host, then drives DosDirectory and DosPendingEntry. It checks the errno each call returns,
 * and then the host entries or DOS listing. ScopedFault makes a named platform call fail with a
 * given errno until the end of its scope, so failure paths run without a broken file system.
 */
#include "platform/dos_tree.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/dos_drives.h"
#include "platform/dos_file.h"
#include "platform/fault_injection.h"
#include "support/dos_test_drive.h"
#include "support/temp_tree.h"

namespace dos_tree_test {

class DosTreeTest : public testing::Test {
 protected:
  // Members are built in declaration order, so tree_ exists before drive_ reads its root.
  DosTreeTest() : drive_('T', tree_.root()) {}

  // A List failure is recorded by EXPECT_EQ but still returns whatever names were gathered; the
  // tests compare the result against names in alphabetical order.
  std::vector<std::string> Names(const DosDirectory& dir, const char* mask = "*.*") {
    std::vector<DosTreeEntry> entries;
    EXPECT_EQ(dir.List(mask, entries), 0);
    std::vector<std::string> names;
    for (const DosTreeEntry& e : entries) names.push_back(e.data.name);
    return names;
  }

  // Reads the host directory directly, bypassing the DOS layer, and sorts because
  // directory_iterator gives no order.
  std::vector<std::string> HostEntries(const std::string& relative) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(tree_.Path(relative))) {
      names.push_back(e.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  TempTree tree_;
  // Declared after tree_ on purpose: reversing the two would map the drive to a root that is not
  // yet built.
  ScopedDosDrive drive_;
};

// A link to a file counts as regular, a link to a directory is not reported as a directory, and a
// dangling link is neither.
TEST_F(DosTreeTest, EntriesTellLinksFromWhatTheyLeadTo) {
  tree_.File("a/file.txt", "x");
  tree_.Dir("a/dir");
  tree_.Symlink("a/to_dir", "dir");
  tree_.Symlink("a/to_file", "file.txt");
  tree_.Symlink("a/dangling", "nowhere");
  DosDirectory dir;
  ASSERT_EQ(dir.Open("T:\\A"), 0);
  std::vector<DosTreeEntry> entries;
  ASSERT_EQ(dir.List("*.*", entries), 0);
  struct Expected {
    const char* name;
    bool link, directory, regular;
  } expected[] = {
      {"DANGLING", true, false, false}, {"DIR", false, true, false},
      {"FILE.TXT", false, false, true}, {"TO_DIR", true, false, false},
      {"TO_FILE", true, false, true},
  };
  ASSERT_EQ(entries.size(), std::size(expected));
  for (size_t i = 0; i < entries.size(); ++i) {
    EXPECT_EQ(entries[i].data.name, expected[i].name);
    EXPECT_EQ(entries[i].is_link, expected[i].link) << expected[i].name;
    EXPECT_EQ(entries[i].is_directory, expected[i].directory) << expected[i].name;
    EXPECT_EQ(entries[i].is_regular, expected[i].regular) << expected[i].name;
  }
  // A link's identity is its own.
  struct stat st;
  // entries[3] is TO_DIR in the sorted table, so its inode must be the link's own, not the
  // directory's.
  ASSERT_EQ(::lstat(tree_.Path("a/to_dir").c_str(), &st), 0);
  EXPECT_EQ(entries[3].identity.inode, st.st_ino);
}

TEST_F(DosTreeTest, AChildIsNeverOpenedThroughALink) {
  tree_.File("outside/secret.txt", "s");
  tree_.Symlink("a/link", "../outside");
  tree_.Dir("a/real");
  DosDirectory parent, child;
  ASSERT_EQ(parent.Open("T:\\A"), 0);
  int error = child.OpenChild(parent, "link");
  // Either errno is accepted, as both mean the link was refused rather than followed.
  EXPECT_TRUE(error == ELOOP || error == ENOTDIR) << error;
  EXPECT_FALSE(child.is_open());
  EXPECT_EQ(child.OpenChild(parent, "real"), 0);
  EXPECT_EQ(child.host_path(), tree_.Path("a/real"));
  // Opening by a path the user gave follows a link, as browsing does.
  DosDirectory chosen;
  EXPECT_EQ(chosen.Open("T:\\A\\LINK"), 0);
  EXPECT_EQ(Names(chosen), std::vector<std::string>{"SECRET.TXT"});
}

// DOS rules apply on top of the host's: a 0444 file or 0555 directory is refused with EACCES.
// Removing a link deletes only the link, and the wrong remove call for the entry type gives EISDIR
// or ENOTDIR.
TEST_F(DosTreeTest, RemovingKeepsReadOnlyEntriesAndNeverFollowsALink) {
  tree_.File("outside/keep.txt", "k");
  tree_.Symlink("a/link", "../outside");
  tree_.File("a/locked.txt", "l", 0444);
  tree_.Dir("a/locked_dir", 0555);
  tree_.Dir("a/sub");
  DosDirectory dir;
  ASSERT_EQ(dir.Open("T:\\A"), 0);
  EXPECT_EQ(dir.RemoveFile("link"), 0);
  EXPECT_EQ(dir.RemoveFile("locked.txt"), EACCES);
  EXPECT_EQ(dir.RemoveFile("sub"), EISDIR);
  EXPECT_EQ(dir.RemoveDirectory("locked_dir"), EACCES);
  EXPECT_EQ(dir.RemoveDirectory("locked.txt"), ENOTDIR);
  {
    ScopedFault fault(PlatformCall::kRmdir, EBUSY);
    // With the fault gone the same call succeeds, so the failure left the directory in place.
    EXPECT_EQ(dir.RemoveDirectory("sub"), EBUSY);
  }
  EXPECT_EQ(dir.RemoveDirectory("sub"), 0);
  // Only the link and sub were removed; the read-only entries survive.
  EXPECT_EQ(HostEntries("a"), (std::vector<std::string>{"locked.txt", "locked_dir"}));
  EXPECT_TRUE(tree_.Exists("outside/keep.txt"));
  // The DOS view saw the changes.
  EXPECT_EQ(Names(dir), (std::vector<std::string>{"LOCKED.TXT", "LOCKED_DIR"}));
}

// A pending file is written under a temporary name and only takes a real name at Commit. Commit
// without an old name to replace refuses an existing entry with EEXIST. A failed rename during
// replacement keeps the old file's bytes.
TEST_F(DosTreeTest, APendingFileAppearsOnlyWhenCommittedAndNeverReplacesAStranger) {
  tree_.File("a/taken.txt", "taken");
  tree_.File("a/old.txt", "old");
  DosDirectory dir;
  ASSERT_EQ(dir.Open("T:\\A"), 0);
  {
    DosPendingEntry pending(dir);
    int handle = -1;
    ASSERT_EQ(pending.CreateFile(handle), 0);
    size_t done = 0;
    ASSERT_EQ(DosWrite(handle, "new", 3, done), 0);
    DosClose(handle);
    struct stat st;
    ASSERT_EQ(::lstat(tree_.Path("a").c_str(), &st), 0);
    // old.txt, taken.txt and the temporary file.
    EXPECT_EQ(HostEntries("a").size(), 3u);  // under its temporary name, private
    EXPECT_EQ(pending.Commit("taken.txt", nullptr), EEXIST);
    // Replacing an entry that a failure keeps in place.
    {
      std::string old_name = "old.txt";
      ScopedFault fault(PlatformCall::kRename, EIO, 2);
      EXPECT_EQ(pending.Commit("old.txt", &old_name), EIO);
    }
    EXPECT_EQ(tree_.Read("a/old.txt"), "old");
  }
  // Dropped uncommitted: nothing is left.
  EXPECT_EQ(HostEntries("a"), (std::vector<std::string>{"old.txt", "taken.txt"}));

  // Committing with the old name given replaces old.txt with the new bytes and leaves no temporary
  // entry behind.
  DosPendingEntry pending(dir);
  int handle = -1;
  ASSERT_EQ(pending.CreateFile(handle), 0);
  size_t done = 0;
  ASSERT_EQ(DosWrite(handle, "new", 3, done), 0);
  DosClose(handle);
  std::string old_name = "old.txt";
  EXPECT_EQ(pending.Commit("old.txt", &old_name), 0);
  EXPECT_EQ(tree_.Read("a/old.txt"), "new");
  EXPECT_EQ(HostEntries("a"), (std::vector<std::string>{"old.txt", "taken.txt"}));
}

// A pending file is created with mode 0600 whatever the umask allows. A link keeps its target text
// as given, and a failed symlink call leaves nothing on the host.
TEST_F(DosTreeTest, APendingFileIsPrivateAndALinkKeepsItsTarget) {
  tree_.Dir("a");
  DosDirectory dir;
  ASSERT_EQ(dir.Open("T:\\A"), 0);
  DosPendingEntry file(dir);
  int handle = -1;
  ASSERT_EQ(file.CreateFile(handle), 0);
  uint32_t mode = 0;
  ASSERT_EQ(DosGetFileMode(handle, mode), 0);
  EXPECT_EQ(mode & 0777, 0600u);
  DosClose(handle);
  ASSERT_EQ(file.Commit("f", nullptr), 0);

  DosPendingEntry link(dir);
  ASSERT_EQ(link.CreateLink("../somewhere"), 0);
  ASSERT_EQ(link.Commit("l", nullptr), 0);
  std::string target;
  EXPECT_EQ(dir.ReadLink("l", target), 0);
  EXPECT_EQ(target, "../somewhere");
  {
    ScopedFault fault(PlatformCall::kSymlink, ENOSPC);
    DosPendingEntry failed(dir);
    EXPECT_EQ(failed.CreateLink("x"), ENOSPC);
  }
  EXPECT_EQ(HostEntries("a"), (std::vector<std::string>{"f", "l"}));
}

// A link to a regular file opens like the file; a fifo gives EOPNOTSUPP and a directory EISDIR. A
// handle is closed only when one was returned.
TEST_F(DosTreeTest, OnlyRegularFilesAreOpened) {
  tree_.File("a/file.txt", "x");
  tree_.Symlink("a/to_file", "file.txt");
  tree_.Fifo("a/pipe");
  tree_.Dir("a/dir");
  DosDirectory dir;
  ASSERT_EQ(dir.Open("T:\\A"), 0);
  struct Case {
    const char* name;
    int error;
  } cases[] = {{"file.txt", 0}, {"to_file", 0}, {"pipe", EOPNOTSUPP}, {"dir", EISDIR}};
  for (const Case& c : cases) {
    int handle = -1;
    EXPECT_EQ(dir.OpenFile(c.name, handle), c.error) << c.name;
    if (handle >= 0) DosClose(handle);
  }
}

// The chain climbs the directories really above, whichever drive letter or link led there.
TEST_F(DosTreeTest, IdentityChainsSeeThroughAliases) {
  tree_.Dir("a/b/c");
  tree_.Symlink("l", "a/b");
  // U is mapped to host "a", so U:\B\C and T:\L\C (through link l to a/b) both reach a/b/c.
  ASSERT_EQ(MapDosDrive('U', tree_.Path("a")), 0);
  DosDirectory a, by_letter, by_link;
  ASSERT_EQ(a.Open("T:\\A"), 0);
  ASSERT_EQ(by_letter.Open("U:\\B\\C"), 0);
  ASSERT_EQ(by_link.Open("T:\\L\\C"), 0);
  DosIdentity a_id;
  ASSERT_EQ(a.Identity(a_id), 0);
  for (DosDirectory* dir : {&by_letter, &by_link}) {
    std::vector<DosIdentity> chain;
    ASSERT_EQ(dir->IdentityChain(chain), 0);
    // The chain runs upward from the directory itself: c, b, a, then on to the host root "/", so
    // entry 2 is "a".
    ASSERT_GE(chain.size(), 4u);
    EXPECT_EQ(chain[2], a_id);
    struct stat root;
    ASSERT_EQ(::stat("/", &root), 0);
    EXPECT_EQ(chain.back().inode, root.st_ino);
  }
}

// Each injected fault surfaces as the call's own errno and leaves the host tree unchanged.
TEST_F(DosTreeTest, FailuresComeFromTheFaultHook) {
  tree_.Dir("a/sub");
  tree_.File("a/f.txt", "f");
  DosDirectory dir, child;
  ASSERT_EQ(dir.Open("T:\\A"), 0);
  {
    ScopedFault fault(PlatformCall::kOpendir, EMFILE, 1, true);
    EXPECT_EQ(child.OpenChild(dir, "sub"), EMFILE);
  }
  {
    ScopedFault fault(PlatformCall::kUnlink, EROFS);
    EXPECT_EQ(dir.RemoveFile("f.txt"), EROFS);
  }
  {
    ScopedFault fault(PlatformCall::kMkdir, ENOSPC);
    EXPECT_EQ(dir.MakeDirectory("new"), ENOSPC);
  }
  {
    ScopedFault fault(PlatformCall::kSetAttributes, EPERM);
    // Opening succeeds inside this scope because only the attribute call is faulted.
    ASSERT_EQ(child.OpenChild(dir, "sub"), 0);
    EXPECT_EQ(child.SetPermissions(0755), EPERM);
  }
  EXPECT_EQ(HostEntries("a"), (std::vector<std::string>{"f.txt", "sub"}));
  ASSERT_EQ(dir.MakeDirectory("new"), 0);
  struct stat st;
  ASSERT_EQ(::stat(tree_.Path("a/new").c_str(), &st), 0);
  // A directory made through the DOS layer gets mode 0700.
  EXPECT_EQ(st.st_mode & 0777, 0700u);
}

}  // namespace dos_tree_test
