/*
 * Tests directory searches and name resolution on drive T:, where each host entry gets an
 * upper-case DOS name and colliding spellings get ~N aliases. A DosFind is started with a
 * directory, a mask and an attribute byte, then yields one DosFindData per selected entry until
 * Next returns false; error() then tells a clean end from a failure. The same names drive DosOpen,
 * DosLookUp and DosPathToHost, so the tests check that listed names lead back to their own host
 * entries. DosNameReads counts actual directory reads, which lets the last tests check when cached
 * names are read again.
 */
#include "platform/dos_find.h"

#include <grp.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <map>
#include <string>

#include "platform/dos_dir_cache.h"
#include "platform/dos_file.h"
#include "platform/dos_path.h"
#include "platform/fault_injection.h"
#include "platform/mask.h"
#include "support/dos_test_drive.h"
#include "support/temp_tree.h"

namespace dos_find_test {

class DosFindTest : public testing::Test {
 protected:
  DosFindTest() : drive_('T', tree_.root()) {}

  // DOS name -> find data of everything a search selects.
  std::map<std::string, DosFindData> FindAll(const std::string& directory, const std::string& mask,
                                             uint8_t attributes) {
    // A name listed twice fails the test. error() is checked after the loop, so a search that
    // stopped on an error does not pass as complete.
    std::map<std::string, DosFindData> found;
    DosFind find;
    EXPECT_EQ(find.Start(directory, mask, attributes), 0) << directory << " " << mask;
    DosFindData data;
    while (find.Next(data)) {
      EXPECT_EQ(found.count(data.name), 0u) << "listed twice: " << data.name;
      found[data.name] = data;
    }
    EXPECT_EQ(find.error(), 0);
    return found;
  }

  std::string Content(const std::string& path) {
    int handle = -1;
    EXPECT_EQ(DosOpen(path, DosOpenMode::kRead, handle), 0) << path;
    // A failed open leaves handle negative, and returning empty keeps the read away from it; at
    // most 64 bytes are read.
    if (handle < 0) return {};
    char buffer[64];
    size_t done = 0;
    EXPECT_EQ(DosRead(handle, buffer, sizeof buffer, done), 0);
    DosClose(handle);
    return std::string(buffer, done);
  }

  TempTree tree_;
  ScopedDosDrive drive_;
};

TEST_F(DosFindTest, CollidingHostNamesAreEachListedAndReachable) {
  tree_.File("README", "upper");
  tree_.File("readme", "lower");
  tree_.File("notes.txt", "n1");
  tree_.File("NOTES.TXT", "n2");
  // 0x16 adds hidden, system and directory entries to the plain files.
  auto found = FindAll("T:\\", "*.*", 0x16);
  ASSERT_EQ(found.size(), 4u);
  // The upper-case spelling keeps the plain DOS name and the other gets the ~1 alias, which then
  // opens the lower-case file.
  EXPECT_EQ(found["README"].host_name, "README");
  EXPECT_EQ(found["README~1"].host_name, "readme");
  EXPECT_EQ(found["NOTES.TXT"].host_name, "NOTES.TXT");
  EXPECT_EQ(found["NOTES~1.TXT"].host_name, "notes.txt");
  EXPECT_EQ(Content("T:\\README"), "upper");
  EXPECT_EQ(Content("T:\\README~1"), "lower");
  EXPECT_EQ(Content("T:\\readme~1"), "lower");  // typed names are matched in upper case
  EXPECT_EQ(Content("T:\\NOTES~1.TXT"), "n1");
}

TEST_F(DosFindTest, UnusualNamesAreListedAndResolved) {
  tree_.File("my file.txt", "blank");
  tree_.File("a.b.c", "dots");
  tree_.File("star*name", "star");
  tree_.File("photo[1].jpg", "bracket");
  tree_.File("photo1.jpg", "plain");
  tree_.File("Caf\xC3\xA9/inner", "accent");
  tree_.File(".cache/x", "dot");
  tree_.File("\xE6\x97\xA5", "kept");
  // Blanks, extra dots, wildcard and bracket characters and leading dots all stay in the DOS name;
  // only the case of letters changes.
  auto found = FindAll("T:\\", "*.*", 0x16);
  for (const char* name : {"MY FILE.TXT", "A.B.C", "STAR*NAME", "PHOTO[1].JPG", "PHOTO1.JPG",
                           "CAF\xC3\x89", ".CACHE", "\xE6\x97\xA5"}) {
    EXPECT_EQ(found.count(name), 1u) << name;
  }
  EXPECT_EQ(found.size(), 8u);
  EXPECT_EQ(Content("T:\\MY FILE.TXT"), "blank");
  // Forward slashes work as separators, and a * in a typed path names the file star*name itself.
  EXPECT_EQ(Content("T:/star*name"), "star");
  EXPECT_EQ(Content("T:\\CAF\xC3\x89\\INNER"), "accent");
  EXPECT_EQ(Content("T:\\.CACHE\\X"), "dot");
  EXPECT_EQ(Content("T:\\\xE6\x97\xA5"), "kept");

  // QuoteNameAsMask makes the mask match just this name, so PHOTO1.JPG is not listed.
  auto one = FindAll("T:\\", QuoteNameAsMask("PHOTO[1].JPG"), 0x16);
  ASSERT_EQ(one.size(), 1u);
  EXPECT_EQ(one.begin()->first, "PHOTO[1].JPG");
}

TEST_F(DosFindTest, HostArgumentsFindTheirEntries) {
  tree_.File("Caf\xC3\xA9/x", "accent");
  tree_.File("dir/README", "upper");
  tree_.File("dir/readme", "lower");
  std::string dos;
  // The host path of the lower-case readme comes back through its alias; its last 13 characters
  // are \DIR\README~1.
  ASSERT_EQ(HostPathToDosText(tree_.Path("dir/readme"), dos), 0);
  EXPECT_EQ(dos.substr(dos.size() - 13), "\\DIR\\README~1");
  EXPECT_EQ(Content(tree_.Path("dir/readme")), "lower");
  // Content also takes host paths, including ones with . and .. parts, and reaches the entry they
  // name.
  EXPECT_EQ(Content(tree_.Path("dir/./../dir/README")), "upper");
  std::string text = DosTextFromHostArgument(tree_.Path("Caf\xC3\xA9/x"));
  EXPECT_EQ(Content(text), "accent");
  EXPECT_EQ(text.substr(text.size() - 8), "\\CAF\xC3\x89\\X");
}

TEST_F(DosFindTest, AttributesFollowTheKindOfEntry) {
  tree_.Dir("dir");
  tree_.File("dir/inside");
  tree_.File("file", "12345");
  tree_.File("readonly", "", 0444);
  tree_.File(".dotfile");
  tree_.Dir(".dotdir");
  tree_.Symlink("link-to-dir", "dir");
  tree_.Symlink("link-to-file", "file");
  tree_.Symlink("dangling", "nowhere");
  tree_.Symlink("link-to-device", "/dev/null");
  tree_.Fifo("fifo");
  // Expected: 0x10 for a directory and 0x20 for a plain file, plus 0x01 without write access and
  // 0x02 for dot names. Entries that are neither a file nor a directory, including dangling links
  // and links to devices, show 0x04. Links report their target's kind and size with is_symlink
  // set.
  struct Case {
    const char* name;
    uint8_t attributes;
    bool symlink;
    uint64_t size;
  } cases[] = {
      {"DIR", 0x10, false, 0},           {"FILE", 0x20, false, 5},
      {"READONLY", 0x21, false, 0},      {".DOTFILE", 0x22, false, 0},
      {".DOTDIR", 0x12, false, 0},       {"LINK-TO-DIR", 0x10, true, 0},
      {"LINK-TO-FILE", 0x20, true, 5},   {"DANGLING", 0x04, true, 0},
      {"LINK-TO-DEVICE", 0x04, true, 0}, {"FIFO", 0x04, false, 0},
  };
  auto found = FindAll("T:\\", "*.*", 0x16);
  EXPECT_EQ(found.size(), std::size(cases));
  for (const Case& c : cases) {
    ASSERT_EQ(found.count(c.name), 1u) << c.name;
    const DosFindData& data = found[c.name];
    EXPECT_EQ(data.attributes, c.attributes) << c.name;
    EXPECT_EQ(data.is_symlink, c.symlink) << c.name;
    EXPECT_EQ(data.size, c.size) << c.name;
    DosFindData looked_up;
    // A lookup of the single name must agree with what the search listed.
    ASSERT_EQ(DosLookUp(std::string("T:\\") + c.name, looked_up), 0) << c.name;
    EXPECT_EQ(looked_up.attributes, c.attributes) << c.name;
    EXPECT_EQ(looked_up.is_symlink, c.symlink) << c.name;
  }
  // A link to a directory reports the inode of the directory it points at.
  EXPECT_EQ(found["LINK-TO-DIR"].inode, found["DIR"].inode);
}

TEST_F(DosFindTest, ReadOnlyMeansTheUserMayNotWrite) {
  // Changing owners and switching users needs root, so otherwise the test is skipped.
  if (geteuid() != 0) GTEST_SKIP() << "making entries of other users needs root";
  tree_.File("mine-ro", "", 0444);
  tree_.File("others-rw", "", 0666);
  tree_.File("group-only", "", 0664);
  ASSERT_EQ(chown(tree_.Path("others-rw").c_str(), 4242, 4242), 0);
  // Both entries now belong to uid and gid 4242, so user 4343 below is neither their owner nor in
  // their group.
  ASSERT_EQ(chown(tree_.Path("group-only").c_str(), 4242, 4242), 0);
  // Root may write anything but keeps entries without any write bit read-only.
  auto found = FindAll("T:\\", "*.*", 0);
  EXPECT_EQ(found["MINE-RO"].attributes, 0x21);
  EXPECT_EQ(found["OTHERS-RW"].attributes, 0x20);
  // For root GROUP-ONLY is writable. For user 4343 below, 0664 gives no write bit to others, so it
  // must show 0x21.
  EXPECT_EQ(found["GROUP-ONLY"].attributes, 0x20);
  // Another user: write access through the "other" class only.
  EXPECT_EXIT(
      {
        if (setgroups(0, nullptr) != 0 || setgid(4343) != 0 || setuid(4343) != 0) _exit(2);
        auto found = FindAll("T:\\", "*.*", 0);
        bool ok = found["MINE-RO"].attributes == 0x21 && found["OTHERS-RW"].attributes == 0x20 &&
                  found["GROUP-ONLY"].attributes == 0x21;
        _exit(ok ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}

TEST_F(DosFindTest, DatesArePackedLocalTimesWithinTheDosRange) {
  tree_.File("old");
  tree_.File("y2k");
  tree_.File("late");
  tree_.File("odd-second");
  // 1975 lies before the packed range and 2200 after it.
  tree_.SetMtime("old", LocalTime(1975, 3, 4, 5, 6, 7));
  tree_.SetMtime("y2k", LocalTime(2000, 6, 15, 13, 45, 31), 123456789);
  tree_.SetMtime("late", LocalTime(2200, 1, 1));
  tree_.SetMtime("odd-second", LocalTime(1980, 1, 1, 0, 0, 1));
  auto found = FindAll("T:\\", "*.*", 0);
  // Times before 1980 clamp to 1 January 1980, 00:00:00: year 0, month 1, day 1, time 0.
  EXPECT_EQ(found["OLD"].date, (0 << 9) | (1 << 5) | 1);
  EXPECT_EQ(found["OLD"].time, 0);
  EXPECT_EQ(found["Y2K"].date, (20 << 9) | (6 << 5) | 15);
  // 31 seconds is stored as 15 two-second units, while mtime keeps the exact second and
  // nanoseconds.
  EXPECT_EQ(found["Y2K"].time, (13 << 11) | (45 << 5) | 15);
  EXPECT_EQ(found["Y2K"].mtime.tv_sec, LocalTime(2000, 6, 15, 13, 45, 31));
  EXPECT_EQ(found["Y2K"].mtime.tv_nsec, 123456789);
  // 2200 clamps to the latest packed value: year 127 (2107), 31 December, 23:59:58 (29 units).
  EXPECT_EQ(found["LATE"].date, (127 << 9) | (12 << 5) | 31);
  EXPECT_EQ(found["LATE"].time, (23 << 11) | (59 << 5) | 29);
  EXPECT_EQ(found["ODD-SECOND"].date, (0 << 9) | (1 << 5) | 1);
  // One second rounds down to 0 in two-second units.
  EXPECT_EQ(found["ODD-SECOND"].time, 0);
}

TEST_F(DosFindTest, SizesAre64Bit) {
  const uint64_t size = (5ull << 30) + 7;
  // 5 GiB + 7 does not fit in 32 bits; a sparse file avoids writing that much data.
  tree_.SparseFile("big", size);
  tree_.Dir("dir");
  tree_.SparseFile("dir/content", 1000);
  auto found = FindAll("T:\\", "*.*", 0x10);
  EXPECT_EQ(found["BIG"].size, size);
  // A directory reports size 0 whatever it holds.
  EXPECT_EQ(found["DIR"].size, 0u);
}

TEST_F(DosFindTest, AttributeMaskSelectsHiddenSystemAndDirectories) {
  tree_.File("plain");
  tree_.File("readonly", "", 0444);
  tree_.File(".hidden");
  tree_.Dir("dir");
  tree_.Dir(".git");
  tree_.Fifo("fifo");
  auto names = [&](uint8_t attributes) {
    std::string list;
    for (const auto& [name, data] : FindAll("T:\\", "*.*", attributes)) list += name + " ";
    return list;
  };
  // Plain and read-only files are listed under every mask here. 0x02 adds dot-named files, 0x04
  // the FIFO and 0x10 directories, while .git is both hidden and a directory and appears with
  // 0x16. The map sorts by byte, so dot names come first.
  EXPECT_EQ(names(0x00), "PLAIN READONLY ");
  EXPECT_EQ(names(0x02), ".HIDDEN PLAIN READONLY ");
  EXPECT_EQ(names(0x04), "FIFO PLAIN READONLY ");
  EXPECT_EQ(names(0x10), "DIR PLAIN READONLY ");
  EXPECT_EQ(names(0x16), ".GIT .HIDDEN DIR FIFO PLAIN READONLY ");
}

TEST_F(DosFindTest, MaskSelectsFilesAndDirectoriesAlike) {
  tree_.File("a.txt");
  tree_.File("b.doc");
  tree_.Dir("sub.txt");
  tree_.Dir("sub");
  tree_.File("sub/inner.txt");
  std::string list;
  // The mask selects the directory SUB.TXT too, and the search does not descend into
  // subdirectories.
  for (const auto& [name, data] : FindAll("T:\\", "*.TXT", 0x16)) list += name + " ";
  EXPECT_EQ(list, "A.TXT SUB.TXT ");
  list.clear();
  for (const auto& [name, data] : FindAll("T:/SUB", "*.*", 0x16)) list += name + " ";
  EXPECT_EQ(list, "INNER.TXT ");
}

TEST_F(DosFindTest, EmptyDirectoryAndRootReadFine) {
  tree_.Dir("empty");
  EXPECT_TRUE(FindAll("T:\\EMPTY", "*.*", 0x16).empty());
  // The root holds only EMPTY.
  EXPECT_EQ(FindAll("T:\\", "*.*", 0x16).size(), 1u);
  DosFindData root;
  EXPECT_EQ(DosLookUp("T:\\", root), 0);
  EXPECT_EQ(root.attributes & 0x10, 0x10);
  // The root has the directory bit and an empty name.
  EXPECT_EQ(root.name, "");
}

TEST_F(DosFindTest, DirectoryThatCannotBeReadIsAnError) {
  tree_.Dir("locked");
  tree_.File("locked/secret");
  tree_.File("file");
  DosFind find;
  // Start reports why a directory cannot be searched: a missing path, a file, or a drive letter
  // with no mapping.
  EXPECT_EQ(find.Start("T:\\NONE", "*.*", 0x16), ENOENT);
  EXPECT_EQ(find.Start("T:\\FILE", "*.*", 0x16), ENOTDIR);
  EXPECT_EQ(find.Start("Q:\\", "*.*", 0x16), ENODEV);
  {
    // Every directory read fails; LOCKED is still found in its unreadable parent by name.
    ScopedFault fault(PlatformCall::kOpendir, EACCES, 1, true);
    EXPECT_EQ(find.Start("T:\\LOCKED", "*.*", 0x16), EACCES);
    EXPECT_GE(fault.calls(), 1);
  }
  // Once the block ends, the same DosFind starts again and succeeds.
  EXPECT_EQ(find.Start("T:\\LOCKED", "*.*", 0x16), 0);
}

// As a user the permission bits hold for: a directory that may be searched but not read.
[[noreturn]] void ReadLockedDirectory(const std::string& secret_host) {
  // Root ignores permission bits, so as root the child first becomes user and group 4343 with no
  // supplementary groups. Exit codes 2 to 4 mark the failed step.
  if (geteuid() == 0 && (setgroups(0, nullptr) != 0 || setgid(4343) != 0 || setuid(4343) != 0)) {
    _exit(2);
  }
  DosFind find;
  if (find.Start("T:\\LOCKED", "*.*", 0x16) != EACCES) _exit(3);
  std::string host;
  // Still reachable by name, found without reading the directory.
  if (DosPathToHost("T:\\LOCKED\\SECRET", host) != 0 || host != secret_host) _exit(4);
  _exit(0);
}

TEST_F(DosFindTest, DirectoryWithoutReadPermissionIsAnError) {
  tree_.Dir("locked");
  tree_.File("locked/secret");
  // 0311 lets the owner write and search and everyone else only search; nobody may read the
  // listing.
  tree_.Chmod("locked", 0311);
  EXPECT_EXIT(ReadLockedDirectory(tree_.Path("locked/secret")), testing::ExitedWithCode(0), "");
}

// Directory names read within a clock tick of the directory's last change are not
// trusted; waiting past that lets the cache keep them.
void WaitPastClockTick() {
  // 60 ms, waited out before the cache is cleared in the tests below.
  usleep(60 * 1000);
}

TEST_F(DosFindTest, ResolvingReadsEachDirectoryOnceWhileUnchanged) {
  tree_.File("a/b/c/d/file", "x");
  WaitPastClockTick();
  ClearDosNameCache();
  std::string host;
  // Starting from an empty cache, resolving five levels reads the root, A, B, C and D once each;
  // the ten repeats read nothing.
  long before = DosNameReads();
  ASSERT_EQ(DosPathToHost("T:\\A\\B\\C\\D\\FILE", host), 0);
  EXPECT_EQ(DosNameReads() - before, 5);
  for (int i = 0; i < 10; ++i) ASSERT_EQ(DosPathToHost("T:\\A\\B\\C\\D\\FILE", host), 0);
  EXPECT_EQ(DosNameReads() - before, 5);

  // Another program adds an entry: only that directory is read again.
  tree_.File("a/b/new", "y");
  ASSERT_EQ(DosPathToHost("T:\\A\\B\\NEW", host), 0);
  EXPECT_EQ(host, tree_.Path("a/b/new"));
  // Adding a/b/new changes only B, so one more read makes six.
  EXPECT_EQ(DosNameReads() - before, 6);
}

TEST_F(DosFindTest, ChangeRightAfterAReadIsSeen) {
  // A change within the clock tick of a read may leave the directory's times as they were.
  for (int i = 0; i < 20; ++i) {
    // Each round creates, resolves and extends a fresh directory with no wait, so TWO must be
    // found although ONE was cached moments before.
    std::string name = "d" + std::to_string(i);
    tree_.File(name + "/one");
    std::string host;
    ASSERT_EQ(DosPathToHost("T:\\" + name + "\\ONE", host), 0);
    tree_.File(name + "/two");
    DosFindData data;
    EXPECT_EQ(DosLookUp("T:\\" + name + "\\TWO", data), 0) << i;
  }
}

TEST_F(DosFindTest, OwnChangesKeepTheCachedNames) {
  tree_.Dir("dest");
  WaitPastClockTick();
  ClearDosNameCache();
  std::string host;
  // Looking up the missing X reads DEST's names into the cache.
  ASSERT_EQ(DosPathToHost("T:\\DEST\\X", host), 0);
  long before = DosNameReads();
  for (int i = 0; i < 200; ++i) {
    int handle = -1;
    std::string name = "T:\\DEST\\File" + std::to_string(i);
    ASSERT_EQ(DosCreate(name, DosCreateMode::kExclusive, 0644, handle), 0) << name;
    DosClose(handle);
  }
  ASSERT_EQ(DosMakeDirectory("T:\\DEST\\Sub"), 0);
  ASSERT_EQ(DosRename("T:\\DEST\\FILE7", "T:\\DEST\\Seven"), 0);
  ASSERT_EQ(DosDelete("T:\\DEST\\FILE8"), 0);
  // Creating, making a directory, renaming and deleting through these calls update the cached
  // names, so nothing is read again.
  EXPECT_EQ(DosNameReads() - before, 0);
  // 200 files plus Sub, less the deleted FILE8, makes 200 entries; the rename keeps the count.
  EXPECT_EQ(FindAll("T:\\DEST", "*.*", 0x16).size(), 200u);
  EXPECT_EQ(DosPathToHost("T:\\DEST\\SEVEN", host), 0);
  EXPECT_EQ(host, tree_.Path("dest/Seven"));
  // Cached DOS names lead to the host names as typed, such as File199.
  EXPECT_EQ(DosPathToHost("T:\\DEST\\FILE199", host), 0);
  EXPECT_EQ(host, tree_.Path("dest/File199"));
}

}  // namespace dos_find_test
