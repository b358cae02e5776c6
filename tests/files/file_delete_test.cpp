/*
 * Tests deleting, renaming and counting entries by drive-letter path on a fresh temporary tree
 * mapped as drive T:. Each deletion goes through MDeleteEntriesI with a path and an optional mask.
 * Results are checked against the tree's snapshot and the recorded messages, notices and reports,
 * and where relevant against current directories and cached listings. Failures are forced with
 * read-only modes, scoped platform faults and scoped name exclusions.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "core/list.h"
#include "core/ref.h"
#include "file_ops_fixture.h"
#include "files/file_ops.h"
#include "listing/file_dir.h"
#include "listing/file_entry.h"
#include "paths/list_spec.h"
#include "platform/dos_drives.h"
#include "platform/fault_injection.h"
#include "support/scoped_exclusions.h"

namespace file_delete_test {

class DeleteTest : public FileOpsTest {
 protected:
  // Builds a path object from the DOS-style text. The tests pass a null mask when the path names
  // the one entry to delete, and a mask to select entries inside the path's directory. A nonzero
  // result means failure.
  int Delete(const char* path, const char* mask, Notices notices = Notices::kShow) {
    return MDeleteEntriesI(Path(path).get(), mask, notices);
  }
};

TEST_F(DeleteTest, DeletingTheCurrentDirectoryMovesItOutFirst) {
  tree_.File("a/b/c/x.txt", "x");
  tree_.File("a/top.txt", "t");
  tree_.File("keep.txt", "k");
  // U: maps the same root, so both drives have their current directory inside the tree being
  // deleted.
  ASSERT_EQ(MapDosDrive('U', tree_.root()), 0);
  ASSERT_EQ(DosChangeDirectory("T:\\A\\B\\C"), 0);
  ASSERT_EQ(DosChangeDirectory("U:\\A\\B"), 0);

  // Deletes A itself, with its whole subtree, while both current directories lie inside it.
  EXPECT_EQ(Delete("T:\\A", nullptr), 0);
  EXPECT_EQ(Snapshot(), "/keep.txt=k\n");
  std::string current;
  ASSERT_EQ(DosGetCurrentDirectory('T', current), 0);
  // An empty string is the drive's root: the current directory was moved out before its directory
  // went.
  EXPECT_EQ(current, "");
  ASSERT_EQ(DosGetCurrentDirectory('U', current), 0);  // the same place by another letter
  EXPECT_EQ(current, "");
  EXPECT_EQ(DosCurrentDrive(), 'T');
  // Each directory's notice shows as it is entered and is cleared with "-" once it is done, so
  // three nested shows come before three clears.
  EXPECT_EQ(notices(), (std::vector<std::string>{"Deleting T:\\A", "Deleting T:\\A\\B",
                                                 "Deleting T:\\A\\B\\C", "-", "-", "-"}));
  EXPECT_TRUE(messages().empty());
  EXPECT_TRUE(reports().empty());
}

TEST_F(DeleteTest, ALinkToADirectoryGoesAndNothingItLeadsTo) {
  tree_.File("outside/keep.txt", "keep");
  tree_.File("outside/sub/deep.txt", "deep");
  tree_.Symlink("a/link", "../outside");
  tree_.Symlink("solo", "outside");
  // With a mask, only the entries inside A go and A itself stays, as the "/a/" line of the
  // snapshot shows; the link is removed without deleting what it points to.
  EXPECT_EQ(Delete("T:\\A", "*.*"), 0);
  // Without a mask, the link the path names is itself the entry removed.
  EXPECT_EQ(Delete("T:\\SOLO", nullptr), 0);
  EXPECT_FALSE(tree_.Exists("solo"));
  EXPECT_EQ(Snapshot(),
            "/a/\n/outside/\n/outside/keep.txt=keep\n/outside/sub/\n"
            "/outside/sub/deep.txt=deep\n");
  // A link is no directory to walk: no notice.
  EXPECT_TRUE(notices().empty());
}

TEST_F(DeleteTest, AReadOnlyFileSurvivesWithAReport) {
  tree_.File("a/a.txt", "a");
  tree_.File("a/b.txt", "b", 0444);
  tree_.File("a/c.txt", "c");
  // Names are handled in order: a.txt goes, b.txt is refused with EACCES, and c.txt is never
  // reached.
  EXPECT_NE(Delete("T:\\A", "*.TXT"), 0);
  EXPECT_EQ(Snapshot("a"), "/b.txt=b\n/c.txt=c\n");  // stopped at the failure
  ASSERT_EQ(reports().size(), 1u);
  EXPECT_EQ(reports()[0].message, "deleting T:\\A\\B.TXT");
  EXPECT_EQ(reports()[0].code, EACCES);
  // The report says why; "No files match" would not be true.
  EXPECT_TRUE(messages().empty());

  // Quietly: nothing shown, still refused.
  reports().clear();
  // Notices::kQuiet suppresses the report but still returns nonzero.
  EXPECT_NE(Delete("T:\\A", "B.TXT", Notices::kQuiet), 0);
  EXPECT_TRUE(reports().empty());
  EXPECT_TRUE(tree_.Exists("a/b.txt"));
}

TEST_F(DeleteTest, ADirectoryThatCannotBeRemovedIsReported) {
  tree_.File("a/sub/x.txt", "x");
  {
    // While the fault is in scope, rmdir fails with EBUSY. x.txt is deleted first, so the empty
    // sub/ is left behind.
    ScopedFault fault(PlatformCall::kRmdir, EBUSY);
    EXPECT_NE(Delete("T:\\A\\SUB", nullptr), 0);
  }
  ASSERT_EQ(reports().size(), 1u);
  EXPECT_EQ(reports()[0].message, "removing directory T:\\A\\SUB");
  EXPECT_EQ(reports()[0].code, EBUSY);
  EXPECT_EQ(Snapshot("a"), "/sub/\n");
}

// A directory without any write bit is refused before anything inside it goes, also
// for root, who could otherwise empty it first.
TEST_F(DeleteTest, AReadOnlyDirectoryKeepsWhatItHolds) {
  // The read-only directory is reached three ways: by naming it, through a mask in its parent, and
  // by deleting the parent whole. Each way gets the same single report.
  struct Case {
    const char* path;
    const char* mask;
    const char* reported;
  } cases[] = {
      {"T:\\A\\RO", nullptr, "removing directory T:\\A\\RO"},
      {"T:\\A", "R*", "removing directory T:\\A\\RO"},
      {"T:\\A", nullptr, "removing directory T:\\A\\RO"},
  };
  for (const Case& c : cases) {
    tree_.File("a/ro/x.txt", "x");
    tree_.File("a/ro/sub/y.txt", "y");
    tree_.Chmod("a/ro", 0555);
    reports().clear();
    messages().clear();
    EXPECT_NE(Delete(c.path, c.mask), 0) << c.path;
    EXPECT_EQ(Snapshot("a/ro"), "/sub/\n/sub/y.txt=y\n/x.txt=x\n") << c.path;
    ASSERT_EQ(reports().size(), 1u) << c.path;
    EXPECT_EQ(reports()[0].message, c.reported) << c.path;
    EXPECT_EQ(reports()[0].code, EACCES) << c.path;
    EXPECT_TRUE(messages().empty()) << c.path;
    // Makes a/ro writable again before the next case writes into it.
    tree_.Chmod("a/ro", 0755);
  }
  // Once writable again it goes like any other.
  EXPECT_EQ(Delete("T:\\A\\RO", nullptr), 0);
  EXPECT_FALSE(tree_.Exists("a/ro"));
}

TEST_F(DeleteTest, MasksThatMatchNothingAndTheRoot) {
  tree_.File("a/x.txt", "x");
  tree_.Dir("empty");
  struct Case {
    const char* path;
    const char* mask;
    int result;
    const char* message;  // null: none
  } cases[] = {
      {"T:\\A", "*.Q", 1, "No files match: *.Q"},
      {"T:\\EMPTY", "*.*", 0, nullptr},
      {"T:\\MISSING", "*.*", 1, "No files match: *.*"},
      {"T:\\A\\NONE.TXT", nullptr, 1, "No files match: NONE.TXT"},
      {"T:\\", nullptr, 1, "Can't delete root directory: T:"},
  };
  for (const Case& c : cases) {
    messages().clear();
    // Only compares whether each call failed, not the exact value it returned.
    EXPECT_EQ(Delete(c.path, c.mask) != 0, c.result != 0) << c.path;
    std::vector<std::string> expected;
    if (c.message != nullptr) expected.push_back(c.message);
    EXPECT_EQ(messages(), expected) << c.path;
  }
  EXPECT_EQ(Snapshot(), "/a/\n/a/x.txt=x\n/empty/\n");
}

// A name given as the path selects that one entry, whatever pattern characters it holds.
// A mask deletes what the listing shows: names left out of it stay, also inside a deleted
// directory, which then stays with them; a path named itself goes whatever its name.
TEST_F(DeleteTest, ExcludedNamesStayEvenInsideADeletedDirectory) {
  tree_.File("a/keep.o", "o");
  tree_.File("a/gone.c", "c");
  tree_.File("a/sub/inner.o", "i");
  tree_.File("a/sub/deep/more.o", "m");
  tree_.File("a/sub/deep/gone.c", "g");
  tree_.File("a/whole/gone.c", "g");
  tree_.File("a/old.o/x", "x");
  // Hides names matching *.O from listings for the rest of the test.
  ScopedExclusions scoped({"*.O"});
  EXPECT_EQ(Delete("T:\\A", "*.*"), 0);
  // gone.c files go everywhere. sub/ and sub/deep/ stay because they still hold excluded .o files.
  // old.o/ stays because its own name is excluded, and whole/ goes entirely.
  EXPECT_EQ(Snapshot("a"),
            "/keep.o=o\n/old.o/\n/old.o/x=x\n/sub/\n/sub/deep/\n/sub/deep/more.o=m\n"
            "/sub/inner.o=i\n");
  // As a mask, KEEP.O matches nothing because the exclusion hides it from the listing, so the call
  // fails and the file stays.
  EXPECT_EQ(Delete("T:\\A", "KEEP.O"), 1);
  EXPECT_TRUE(tree_.Exists("a/keep.o"));
  // Naming the directory as the path deletes it even though its name is excluded.
  EXPECT_EQ(Delete("T:\\A\\OLD.O", nullptr), 0);
  EXPECT_FALSE(tree_.Exists("a/old.o"));
  // Nothing the exclusions leave out below it: a directory goes whole.
  tree_.File("a/whole/gone.c", "g");
  EXPECT_EQ(Delete("T:\\A", "WHOLE"), 0);
  EXPECT_FALSE(tree_.Exists("a/whole"));
}

TEST_F(DeleteTest, ANameIsNoPattern) {
  for (const char* name : {"a[1].txt", "a1.txt", "ab.txt", "a?.txt"}) tree_.File(name, name);
  // The brackets and question mark are taken literally, so a1.txt and ab.txt stay while a[1].txt
  // and a?.txt go.
  EXPECT_EQ(Delete("T:\\A[1].TXT", nullptr), 0);
  EXPECT_EQ(Delete("T:\\A?.TXT", nullptr), 0);
  EXPECT_EQ(Snapshot(), "/a1.txt=a1.txt\n/ab.txt=ab.txt\n");
}

TEST_F(DeleteTest, DeletedEntriesLeaveTheLiveListings) {
  tree_.File("a/x.txt", "1234");
  tree_.File("a/y.txt", "55555");
  tree_.File("a/sub/z.txt", "z");
  Ref<List> paths = List::AppendU(List::EmptyU(), PathName::FromTextU("T:\\A"));
  Ref<ListSpec> spec = ListSpec::MakeU(std::move(paths), 0, nullptr);
  // Opens listings of A and A\SUB before deleting anything, so both are live while the deletions
  // run.
  Ref<FileDir> live = MTryUFileDir(spec.get());
  ASSERT_TRUE(live);
  Ref<List> sub_paths = List::AppendU(List::EmptyU(), PathName::FromTextU("T:\\A\\SUB"));
  Ref<ListSpec> sub_spec = ListSpec::MakeU(std::move(sub_paths), 0, nullptr);
  Ref<FileDir> sub = MTryUFileDir(sub_spec.get());
  ASSERT_TRUE(sub);

  EXPECT_EQ(Delete("T:\\A\\X.TXT", nullptr), 0);
  EXPECT_EQ(Delete("T:\\A\\SUB", nullptr), 0);
  std::string names;
  // The live listing of A now lacks both X.TXT and SUB, and its names read back in upper case.
  ListWalk walk(live->entries());
  while (HashItem* item = walk.NextP()) {
    auto* entry = static_cast<FileEntry*>(item);
    if (entry->name() != nullptr) names += std::string(entry->name()) + " ";
  }
  EXPECT_EQ(names, "Y.TXT ");
  // The listing of the directory that went is no longer cached.
  EXPECT_EQ(MLookUpUFileDir(sub_spec.get()), nullptr);
}

class RenameTest : public FileOpsTest {};

TEST_F(RenameTest, ARenameNeverReplaces) {
  tree_.File("a.txt", "a");
  tree_.File("b.txt", "b");
  // B.TXT already exists, so the rename fails with EEXIST and both files keep their contents.
  EXPECT_NE(MRenameEntryI(Path("T:\\").get(), "A.TXT", "B.TXT"), 0);
  ASSERT_EQ(reports().size(), 1u);
  EXPECT_EQ(reports()[0].message, "T:\\A.TXT\nbeing renamed to\nT:\\B.TXT");
  EXPECT_EQ(reports()[0].code, EEXIST);
  EXPECT_EQ(Snapshot(), "/a.txt=a\n/b.txt=b\n");
}

TEST_F(RenameTest, RenamesAndMovesWithinADrive) {
  tree_.File("d/a.txt", "a");
  tree_.Dir("e");
  EXPECT_EQ(MRenameEntryI(Path("T:\\D").get(), "A.TXT", "New.txt"), 0);
  // The new name is resolved against the given directory, so ..\E moves the file into E, and the
  // new name keeps the case it was given.
  EXPECT_EQ(MRenameEntryI(Path("T:\\D").get(), "NEW.TXT", "..\\E\\Moved.txt"), 0);
  EXPECT_EQ(Snapshot(), "/d/\n/e/\n/e/Moved.txt=a\n");
  EXPECT_TRUE(reports().empty());
}

TEST(CountMatchesTest, DirectoriesCountTwoAndFilesOne) {
  TempTree tree;
  ScopedDosDrive drive('T', tree.root());
  tree.File("a/x.txt");
  tree.File("a/y.txt");
  tree.Dir("a/d.txt");
  tree.Dir("a/sub");
  tree.File("a/[x].txt");
  struct Case {
    const char* path;
    const char* mask;
    int count;
  } cases[] = {
      {"T:\\A", "*.TXT", 5},
      {"T:\\A", "*.txt", 5},
      {"T:\\A", "*.*", 7},
      {"T:\\A", "*.Q", 0},
      {"T:\\A\\SUB", nullptr, 2},
      {"T:\\A\\X.TXT", "", 1},
      {"T:\\A\\[X].TXT", nullptr, 1},
      {"T:\\A\\NONE", nullptr, 0},
      {"T:\\MISSING", "*.*", 0},
      {"T:\\", nullptr, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MCountMatchesI(Path(c.path).get(), c.mask), c.count)
        << c.path << " " << (c.mask != nullptr ? c.mask : "(none)");
  }
}

}  // namespace file_delete_test
