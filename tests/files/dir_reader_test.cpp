#include "files/dir_reader.h"

#include <grp.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "core/hash_package.h"
#include "core/ref.h"
#include "listing/file_entry.h"
#include "paths/path_name.h"
#include "platform/dos_file.h"
#include "platform/fault_injection.h"
#include "platform/mask.h"
#include "support/dos_test_drive.h"
#include "support/entry_names.h"
#include "support/scoped_exclusions.h"
#include "support/temp_tree.h"

namespace dir_reader_test {

Ref<PathName> Path(std::string_view text) {
  return PathName::FromTextU(text);
}

Ref<HashItem> Read(std::string_view path, std::string_view mask = "*.*", int dirs_only = 0) {
  return MReadEntriesUList(Path(path).get(), dirs_only, mask);
}

FileEntry* Entry(HashItem* read, std::string_view name) {
  ListWalk walk(static_cast<List*>(read));
  while (HashItem* e = walk.NextP()) {
    if (static_cast<FileEntry*>(e)->name() == name) return static_cast<FileEntry*>(e);
  }
  ADD_FAILURE() << "no entry " << name;
  return nullptr;
}

FileVersion* OnlyVersion(FileEntry* entry) {
  EXPECT_EQ(entry->version_count(), 1);
  return entry->VersionAtP(0);
}

std::string Content(const std::string& path) {
  int handle = -1;
  if (DosOpen(path, DosOpenMode::kRead, handle) != 0) return "<cannot open>";
  char buffer[64];
  size_t done = 0;
  DosRead(handle, buffer, sizeof buffer, done);
  DosClose(handle);
  return std::string(buffer, done);
}

class DirReaderTest : public testing::Test {
 protected:
  DirReaderTest() : drive_('T', tree_.root()) {}

  TempTree tree_;
  ScopedDosDrive drive_;
};

TEST_F(DirReaderTest, EntriesComeInOrderWithOneVersionEach) {
  tree_.File("b.txt", "12345");
  tree_.File("a.txt", "1");
  tree_.Dir("sub");
  tree_.File("\xC3\xA9t\xC3\xA9");
  tree_.SetMtime("b.txt", LocalTime(1993, 12, 31, 12, 0, 10));
  Ref<HashItem> read = Read("T:\\");
  // Signed byte order: the bytes of letters beyond ASCII (0x80 and up) come first.
  EXPECT_EQ(Names(read.get()), "\xC3\x89T\xC3\x89 A.TXT B.TXT SUB");
  FileEntry* b = Entry(read.get(), "B.TXT");
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->kind(), EntryKind::kFound);
  EXPECT_EQ(b->attribute(), 0x20);
  FileVersion* v = OnlyVersion(b);
  EXPECT_EQ(v->size(), 5);
  EXPECT_EQ(v->date(), (13 << 9) | (12 << 5) | 31);
  EXPECT_EQ(v->time(), (12 << 11) | (0 << 5) | 5);
  EXPECT_EQ(v->attribute(), 0x20);
  ASSERT_EQ(v->paths()->count(), 1);
  EXPECT_EQ(v->paths()->ElementAtP(0), Path("T:\\").get());
  FileEntry* sub = Entry(read.get(), "SUB");
  EXPECT_EQ(sub->attribute(), 0x10);
  EXPECT_EQ(OnlyVersion(sub)->size(), 0);
  // One path set shared by every version of the read.
  EXPECT_EQ(OnlyVersion(sub)->paths(), v->paths());
}

TEST_F(DirReaderTest, NamesSortByEveryByteBeyondTheFirstEight) {
  // Shared long prefixes, a name ending where another goes on, and bytes above 0x7F
  // right after the end of a shorter name.
  for (const char* name : {"longname_b1", "x\xC3\xA9", "longname_a2", "longname", "x", "longnam",
                           "x\xC3\x87", "longname_a", "\xC3\xA9"}) {
    tree_.File(name);
  }
  EXPECT_EQ(Names(Read("T:\\").get()),
            "\xC3\x89 LONGNAM LONGNAME LONGNAME_A LONGNAME_A2 LONGNAME_B1 X X\xC3\x87 X\xC3\x89");
}

TEST_F(DirReaderTest, MasksApplyToFilesAndDirectories) {
  tree_.File("a.txt");
  tree_.File("b.doc");
  tree_.File("README");
  tree_.Dir("docs.txt");
  tree_.Dir("src");
  tree_.Dir(".git");
  tree_.File(".profile");
  struct Case {
    const char* mask;
    int dirs_only;
    const char* names;
  } cases[] = {
      {"*.*", 0, ".GIT .PROFILE A.TXT B.DOC DOCS.TXT README SRC"},
      {"*.*", 1, ".GIT DOCS.TXT SRC"},
      {"*.TXT", 0, "A.TXT DOCS.TXT"},
      {"*.TXT", 1, "DOCS.TXT"},
      {"*.", 0, "README SRC"},
      {"[A-C]*", 0, "A.TXT B.DOC"},
      {"[~A-C]*", 1, ".GIT DOCS.TXT SRC"},
      {"*.txt", 0, ""},  // masks are exact in case; DOS names are upper case
      {"[A-", 0, ""},
      {"*.XYZ", 0, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Names(Read("T:\\", c.mask, c.dirs_only).get()), c.names)
        << c.mask << " " << c.dirs_only;
  }
}

TEST_F(DirReaderTest, ExcludedNamesAreLeftOutUnderEveryMask) {
  tree_.File("a.txt");
  tree_.File("a.o");
  tree_.Dir("build");
  tree_.Dir("src");
  tree_.Dir(".git");
  ScopedExclusions scoped({"*.O", ".GIT", "BUILD"});
  struct Case {
    const char* mask;
    int dirs_only;
    const char* names;
  } cases[] = {
      {"*.*", 0, "A.TXT SRC"},
      {"*.*", 1, "SRC"},
      {"A.*", 0, "A.TXT"},
      {"*.O", 0, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Names(Read("T:\\", c.mask, c.dirs_only).get()), c.names)
        << c.mask << " " << c.dirs_only;
  }
}

TEST_F(DirReaderTest, CollidingNamesAreEachListedAndOpenTheirOwnFile) {
  tree_.File("dir/README", "upper");
  tree_.File("dir/readme", "lower");
  Ref<HashItem> read = Read("T:\\DIR");
  EXPECT_EQ(Names(read.get()), "README README~1");
  Ref<PathName> dir = Path("T:\\DIR");
  EXPECT_EQ(Content(dir->DosTextJoined("README")), "upper");
  EXPECT_EQ(Content(dir->DosTextJoined("README~1")), "lower");
}

TEST_F(DirReaderTest, UnusualNamesAndAMaskMadeFromAName) {
  tree_.File("my file.txt");
  tree_.File("a.b.c");
  tree_.File("star*name");
  tree_.File("photo[1].jpg", "bracket");
  tree_.File("photo1.jpg");
  EXPECT_EQ(Names(Read("T:\\").get()), "A.B.C MY FILE.TXT PHOTO1.JPG PHOTO[1].JPG STAR*NAME");
  std::string mask = QuoteNameAsMask("PHOTO[1].JPG");
  EXPECT_EQ(Names(Read("T:\\", mask).get()), "PHOTO[1].JPG");
  EXPECT_EQ(Names(Read("T:\\", QuoteNameAsMask("STAR*NAME")).get()), "STAR*NAME");
  Ref<PathName> photo = Path("T:\\")->ChildOrParentU("PHOTO[1].JPG");
  EXPECT_EQ(Content(photo->DosText()), "bracket");
}

TEST_F(DirReaderTest, AttributesOfSpecialEntries) {
  tree_.Dir("dir");
  tree_.File("dir/inside");
  tree_.Symlink("link", "dir");
  tree_.Fifo("fifo");
  tree_.File("locked", "", 0444);
  tree_.File(".dot");
  tree_.File("old");
  tree_.SetMtime("old", LocalTime(1975, 6, 1, 8, 30, 0));
  tree_.SparseFile("big", (uint64_t{5} << 30) + 7);
  Ref<HashItem> read = Read("T:\\");
  struct Case {
    const char* name;
    std::uint8_t attribute;
    std::int64_t size;
  } cases[] = {
      {"DIR", 0x10, 0},    {"LINK", 0x10, 0}, {"FIFO", 0x04, 0},
      {"LOCKED", 0x21, 0}, {".DOT", 0x22, 0}, {"BIG", 0x20, (std::int64_t{5} << 30) + 7},
  };
  for (const Case& c : cases) {
    FileEntry* e = Entry(read.get(), c.name);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->attribute(), c.attribute) << c.name;
    EXPECT_EQ(OnlyVersion(e)->size(), c.size) << c.name;
  }
  // Before 1980 clamps to its first moment.
  FileVersion* old = OnlyVersion(Entry(read.get(), "OLD"));
  EXPECT_EQ(old->date(), (0 << 9) | (1 << 5) | 1);
  EXPECT_EQ(old->time(), 0);
  // A link to a directory lists with the directories and reads as one.
  EXPECT_EQ(Names(Read("T:\\", "*.*", 1).get()), "DIR LINK");
  EXPECT_EQ(Names(Read("T:\\LINK").get()), "INSIDE");
}

TEST_F(DirReaderTest, EmptyMissingAndUnreadablePaths) {
  tree_.Dir("empty");
  tree_.File("file");
  EXPECT_EQ(Names(Read("T:\\EMPTY").get()), "");
  EXPECT_EQ(Names(Read("T:\\EMPTY", "*.XYZ").get()), "");
  EXPECT_EQ(Names(Read("T:\\NONE").get()), "<unreadable>");
  EXPECT_EQ(Names(Read("T:\\FILE").get()), "<unreadable>");
  EXPECT_EQ(Names(Read("T:\\NONE\\DEEPER").get()), "<unreadable>");
  // A drive root always reads, even one that does not exist.
  EXPECT_EQ(Names(Read("Q:\\").get()), "");
  // A missing path and what lies below it read as empty, without a look at the disk.
  Ref<PathName> missing = Path("T:\\NONE")->WithMissingU();
  Ref<PathName> below = missing->ChildOrParentU("DEEPER");
  ScopedFault no_disk(PlatformCall::kOpendir, EIO, 1, true);
  EXPECT_EQ(Names(MReadEntriesUList(missing.get(), 0, "*.*").get()), "");
  EXPECT_EQ(Names(MReadEntriesUList(below.get(), 0, "*.*").get()), "");
  EXPECT_EQ(no_disk.calls(), 0);
}

TEST_F(DirReaderTest, AFailureToListReachesTheCaller) {
  tree_.File("dir/x");
  {
    ScopedFault fault(PlatformCall::kOpendir, EIO, 1, true);
    EXPECT_EQ(Names(Read("T:\\DIR").get()), "<unreadable>");
    EXPECT_GE(fault.calls(), 1);
  }
  EXPECT_EQ(Names(Read("T:\\DIR").get()), "X");
}

// A read started ahead is taken up once, by a read of the same path and mask: it lists the
// names as they were at its start, and its stamp dates from then too, so that a change
// since shows. Reads not taken up go with the object that started them.
TEST_F(DirReaderTest, AReadStartedAheadIsTakenUpOnceWithItsStamp) {
  tree_.File("dir/a.txt", "1");
  // Times within a clock tick of a read do not vouch for it.
  std::this_thread::sleep_for(std::chrono::milliseconds(60));
  Ref<PathName> dir = Path("T:\\DIR");
  DirectoryStamp stamp;
  Ref<HashItem> read = MReadEntriesUList(dir.get(), 0, "*.*", stamp);
  ASSERT_EQ(Names(read.get()), "A.TXT");
  ASSERT_TRUE(DirectoryUnchangedI(dir.get(), stamp)) << "an unchanged directory must hold";
  {
    EntryReadAhead ahead;
    ahead.StartV(dir.get(), "*.*");
    ahead.StartV(Path("T:\\NONE").get(), "*.*");
    tree_.File("dir/b.txt", "2");
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    read = MReadEntriesUList(dir.get(), 0, "*.*", stamp);
    EXPECT_EQ(Names(read.get()), "A.TXT");
    EXPECT_FALSE(DirectoryUnchangedI(dir.get(), stamp));
    EXPECT_EQ(Names(Read("T:\\DIR").get()), "A.TXT B.TXT");
    // Another mask reads for itself.
    ahead.StartV(dir.get(), "A*.*");
    EXPECT_EQ(Names(Read("T:\\DIR", "B*.*").get()), "B.TXT");
    // One that cannot be read was not started, and still fails.
    EXPECT_EQ(Names(Read("T:\\NONE").get()), "<unreadable>");
    ahead.StartV(dir.get(), "*.*");
  }
  tree_.File("dir/c.txt", "3");
  EXPECT_EQ(Names(Read("T:\\DIR").get()), "A.TXT B.TXT C.TXT");
  EXPECT_EQ(Names(Read("T:\\DIR", "A*.*").get()), "A.TXT");
}

// As a user the permission bits hold for.
[[noreturn]] void ReadLockedDirectory() {
  if (geteuid() == 0 && (setgroups(0, nullptr) != 0 || setgid(4343) != 0 || setuid(4343) != 0)) {
    _exit(2);
  }
  Ref<HashItem> read = MReadEntriesUList(Path("T:\\LOCKED").get(), 0, "*.*");
  Ref<HashItem> open = MReadEntriesUList(Path("T:\\OPEN").get(), 0, "*.*");
  _exit(IsEmptyItem(read.get()) && !IsEmptyItem(open.get()) ? 0 : 3);
}

TEST_F(DirReaderTest, DirectoryWithoutReadPermissionIsUnreadable) {
  tree_.File("locked/secret");
  tree_.Chmod("locked", 0311);
  tree_.File("open/visible");
  EXPECT_EXIT(ReadLockedDirectory(), testing::ExitedWithCode(0), "");
}

}  // namespace dir_reader_test
