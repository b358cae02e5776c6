#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "core/ref.h"
#include "file_ops_fixture.h"
#include "files/file_ops.h"
#include "platform/dos_drives.h"
#include "platform/fault_injection.h"
#include "support/scoped_exclusions.h"

namespace file_copy_test {

class CopyFileTest : public FileOpsTest {};

TEST_F(CopyFileTest, ACopyKeepsTheFullModificationTimeAndThePermissionBits) {
  struct Case {
    mode_t source;
    mode_t copy;  // never set-id
  } cases[] = {{0640, 0640}, {0755 | S_ISUID | S_ISGID, 0755}, {0444, 0444}, {0600, 0600}};
  tree_.Dir("b");
  for (const Case& c : cases) {
    std::string name = "x" + std::to_string(c.source);
    tree_.File("a/" + name, PatternBytes(70000));
    tree_.Chmod("a/" + name, c.source);
    tree_.SetMtime("a/" + name, LocalTime(2003, 4, 5, 6, 7, 9), 123456789);
    ASSERT_EQ(CopyFileI("T:\\A\\" + name, "T:\\B\\" + name), 0) << name;
    struct stat st = Stat("b/" + name);
    EXPECT_EQ(st.st_mode & 07777, c.copy) << name;
    EXPECT_EQ(st.st_mtim.tv_sec, LocalTime(2003, 4, 5, 6, 7, 9)) << name;
    EXPECT_EQ(st.st_mtim.tv_nsec, 123456789) << name;
    EXPECT_EQ(tree_.Read("b/" + name), PatternBytes(70000)) << name;
  }
  EXPECT_TRUE(reports().empty());
  // Nothing but the copies is left in the destination.
  EXPECT_EQ(Snapshot("b").size(), Snapshot("a").size());
}

TEST_F(CopyFileTest, ACopyReplacesAWritableDestinationButNotAReadOnlyOne) {
  tree_.File("a/new.txt", "new");
  tree_.File("b/old.txt", "old");
  tree_.File("b/locked.txt", "locked", 0444);
  EXPECT_EQ(CopyFileI("T:\\A\\NEW.TXT", "T:\\B\\OLD.TXT"), 0);
  EXPECT_EQ(tree_.Read("b/old.txt"), "new");

  EXPECT_EQ(CopyFileI("T:\\A\\NEW.TXT", "T:\\B\\LOCKED.TXT"), -1);
  EXPECT_EQ(tree_.Read("b/locked.txt"), "locked");
  ASSERT_EQ(reports().size(), 1u);
  EXPECT_EQ(reports()[0].message, "CopyFileI: couldn't open for writing: T:\\B\\LOCKED.TXT");
  EXPECT_EQ(reports()[0].code, EACCES);
  EXPECT_EQ(Snapshot("b"), "/locked.txt=locked\n/old.txt=new\n");
}

TEST_F(CopyFileTest, ANewCopyTakesTheSourcesSpellingAndAMissingSourceIsReported) {
  tree_.File("a/MixedCase.txt", "m");
  tree_.Dir("b");
  EXPECT_EQ(CopyFileI("T:\\A\\MIXEDCASE.TXT", "T:\\B\\MIXEDCASE.TXT"), 0);
  EXPECT_TRUE(tree_.Exists("b/MixedCase.txt"));

  EXPECT_EQ(CopyFileI("T:\\A\\NONE.TXT", "T:\\B\\NONE.TXT"), -1);
  ASSERT_EQ(reports().size(), 1u);
  EXPECT_EQ(reports()[0].message, "couldn't open for reading: T:\\A\\NONE.TXT");
  EXPECT_EQ(reports()[0].code, ENOENT);
  EXPECT_FALSE(tree_.Exists("b/NONE.TXT"));
}

// A failure in the middle leaves no partial file, and an old destination as it was.
TEST_F(CopyFileTest, AFailedTransferLeavesNoPartialFile) {
  struct Case {
    PlatformCall call;
    int error;
    int nth;
    const char* report;
  } cases[] = {
      {PlatformCall::kWrite, ENOSPC, 2, "CopyFileI: write error"},
      {PlatformCall::kRead, EIO, 3, "CopyFileI: read error"},
      {PlatformCall::kSetAttributes, EPERM, 1, "CopyFileI: write error"},
      {PlatformCall::kOpen, EROFS, 2, "CopyFileI: couldn't open for writing: T:\\B\\BIG.DAT"},
      {PlatformCall::kRename, EIO, 1, "CopyFileI: couldn't open for writing: T:\\B\\BIG.DAT"},
  };
  tree_.File("a/big.dat", PatternBytes(200000));
  tree_.Dir("b");
  for (const Case& c : cases) {
    for (bool with_old : {false, true}) {
      if (with_old) tree_.File("b/big.dat", "old");
      reports().clear();
      {
        ScopedFault fault(c.call, c.error, c.nth);
        EXPECT_EQ(CopyFileI("T:\\A\\BIG.DAT", "T:\\B\\BIG.DAT"), -1) << c.report;
      }
      ASSERT_EQ(reports().size(), 1u) << c.report;
      EXPECT_EQ(reports()[0].message, c.report);
      EXPECT_EQ(reports()[0].code, c.error) << c.report;
      EXPECT_EQ(Snapshot("b"), with_old ? "/big.dat=old\n" : "") << c.report;
      if (with_old) {
        ASSERT_TRUE(std::filesystem::remove(tree_.Path("b/big.dat")));
      }
    }
  }
}

class CopyEntriesTest : public FileOpsTest {
 protected:
  int Copy(const char* source, const char* destination, const char* mask,
           Notices notices = Notices::kShow) {
    return MCopyEntriesI(Path(source).get(), Path(destination).get(), mask, notices);
  }
};

TEST_F(CopyEntriesTest, ExcludedNamesAreNotCopiedAtAnyDepth) {
  tree_.File("a/main.c", "c");
  tree_.File("a/main.o", "o");
  tree_.File("a/sub/util.c", "u");
  tree_.File("a/sub/util.o", "uo");
  tree_.File("a/sub/.git/config", "g");
  tree_.File("a/.git/HEAD", "h");
  tree_.Dir("b");
  ScopedExclusions scoped({"*.O", ".GIT"});
  EXPECT_EQ(Copy("T:\\A", "T:\\B", "*.*"), 0);
  EXPECT_EQ(Snapshot("b"), "/main.c=c\n/sub/\n/sub/util.c=u\n");
  EXPECT_TRUE(reports().empty());
  // A mask that selects only excluded names copies nothing.
  tree_.Dir("c");
  EXPECT_EQ(Copy("T:\\A", "T:\\C", "*.O"), 1);
  EXPECT_EQ(Snapshot("c"), "");
}

TEST_F(CopyEntriesTest, ACopiedTreeReplacesTheOldOne) {
  tree_.File("a/top.txt", "top");
  tree_.File("a/sub/g.txt", "new g");
  tree_.File("a/sub/deep/h.txt", "h");
  tree_.Chmod("a/sub", 0750);
  tree_.File("b/sub/g.txt", "old g");
  tree_.File("b/sub/only_old.txt", "old");
  tree_.File("b/keep.txt", "keep");

  EXPECT_EQ(Copy("T:\\A", "T:\\B", "*.*"), 0);
  EXPECT_EQ(Snapshot("b"),
            "/keep.txt=keep\n/sub/\n/sub/deep/\n/sub/deep/h.txt=h\n/sub/g.txt=new g\n"
            "/top.txt=top\n");
  EXPECT_EQ(Stat("b/sub").st_mode & 07777, 0750u);
  EXPECT_EQ(notices(),
            (std::vector<std::string>{"Copying T:\\A\\SUB", "Copying T:\\A\\SUB\\DEEP", "-", "-"}));
  EXPECT_TRUE(messages().empty());
  EXPECT_TRUE(reports().empty());

  // Quietly: the same, without notices.
  notices().clear();
  EXPECT_EQ(Copy("T:\\A", "T:\\C", "*.*", Notices::kQuiet), 1);  // no such destination
  tree_.Dir("c");
  reports().clear();
  EXPECT_EQ(Copy("T:\\A", "T:\\C", "*.*", Notices::kQuiet), 0);
  EXPECT_TRUE(notices().empty());
  EXPECT_EQ(Snapshot("c"),
            "/sub/\n/sub/deep/\n/sub/deep/h.txt=h\n/sub/g.txt=new g\n/top.txt=top\n");
}

// A copy into the source itself, into its own child, or into an alias of either (another
// drive letter, a link) is refused before anything is deleted.
TEST_F(CopyEntriesTest, CopiesIntoThemselvesAreRefusedBeforeAnythingIsDeleted) {
  tree_.File("a/a1.txt", "a1");
  tree_.File("a/b/inside.txt", "inside");
  tree_.File("a/b/b/deeper.txt", "deeper");
  tree_.File("a/z.txt", "z");
  tree_.Symlink("l", "a");
  ASSERT_EQ(MapDosDrive('U', tree_.root()), 0);
  struct Case {
    const char* source;
    const char* destination;
    const char* mask;
    const char* message;
    const char* copied;  // what the copy left, relative to the tree
  } cases[] = {
      {"T:\\A", "T:\\A", "*.*", "Destination contains source", nullptr},
      {"T:\\A", "U:\\A", "*.*", "Destination contains source", nullptr},
      {"T:\\A", "T:\\L", "*.*", "Destination contains source", nullptr},
      {"T:\\A\\B", "T:\\A", "B", "Destination contains source", nullptr},
      {"T:\\A", "T:\\A\\B", "*.*", "Source contains destination", "a/b/a1.txt"},
      {"T:\\A", "U:\\A\\B", "*.*", "Source contains destination", "a/b/a1.txt"},
      {"T:\\A", "T:\\L\\B", "*.*", "Source contains destination", "a/b/a1.txt"},
  };
  std::string before = Snapshot();
  for (const Case& c : cases) {
    messages().clear();
    EXPECT_NE(Copy(c.source, c.destination, c.mask), 0) << c.source << " " << c.destination;
    EXPECT_EQ(messages(), std::vector<std::string>{std::string(c.message) + ".\n\nCopy aborted."})
        << c.source << " " << c.destination;
    if (c.copied != nullptr) {
      EXPECT_EQ(tree_.Read(c.copied), "a1");
      ASSERT_TRUE(std::filesystem::remove(tree_.Path(c.copied)));
    }
    EXPECT_EQ(Snapshot(), before) << c.source << " " << c.destination;
  }
  EXPECT_TRUE(reports().empty());
}

TEST_F(CopyEntriesTest, LinksAreCopiedAsLinksAndOnlyRegularFilesAreRead) {
  tree_.File("outside/secret.txt", "outside");
  tree_.File("a/file.txt", "file");
  tree_.Symlink("a/to_dir", "../outside");
  tree_.Symlink("a/dangling", "nowhere");
  tree_.Symlink("a/to_file", "file.txt");
  tree_.Dir("b");
  EXPECT_EQ(Copy("T:\\A", "T:\\B", "*.*"), 0);
  EXPECT_EQ(Snapshot("b"),
            "/dangling->nowhere\n/file.txt=file\n/to_dir->../outside\n/to_file=file\n");
  EXPECT_TRUE(reports().empty());
  EXPECT_EQ(Snapshot("outside"), "/secret.txt=outside\n");
}

// A fifo (like a device or socket) is never opened: the copy reports it and fails
// there, at any depth, and copies nothing after it.
TEST_F(CopyEntriesTest, ASpecialFileEndsTheCopyAsAFailure) {
  struct Case {
    const char* source;
    const char* mask;
    const char* pipe;      // where the fifo is made, under the tree
    const char* reported;  // the source named in the report
    const char* copied;    // what the destination holds afterwards
  } cases[] = {
      {"T:\\A", "*.*", "a/m_pipe", "T:\\A\\M_PIPE", "/a_first.txt=1\n"},
      {"T:\\A", "M_PIPE", "a/m_pipe", "T:\\A\\M_PIPE", ""},
      {"T:\\", "A", "a/sub/m_pipe", "T:\\A\\SUB\\M_PIPE",
       "/a/\n/a/a_first.txt=1\n/a/sub/\n/a/z_last.txt=2\n"},
  };
  for (const Case& c : cases) {
    tree_.File("a/a_first.txt", "1");
    tree_.File("a/z_last.txt", "2");
    tree_.Fifo(c.pipe);
    tree_.Dir("b");
    reports().clear();
    messages().clear();
    EXPECT_NE(Copy(c.source, "T:\\B", c.mask), 0) << c.mask;
    // Named, with the cause in words rather than "Operation not supported".
    EXPECT_TRUE(reports().empty()) << c.mask;
    ASSERT_EQ(messages().size(), 1u) << c.mask;
    EXPECT_EQ(messages()[0], std::string("couldn't open for reading: ") + c.reported +
                                 ".\n\nIt is no file but a named pipe (FIFO), a device or a "
                                 "socket:\nonly files, directories and links are copied.");
    EXPECT_EQ(Snapshot("b"), c.copied) << c.mask;
    std::filesystem::remove_all(tree_.root() + "/a");
    std::filesystem::remove_all(tree_.root() + "/b");
  }
}

TEST_F(CopyEntriesTest, NothingToCopy) {
  tree_.File("a/x.txt", "x");
  tree_.Dir("b");
  tree_.Dir("empty");
  EXPECT_NE(Copy("T:\\A", "T:\\B", "*.Q"), 0);
  EXPECT_EQ(messages(), std::vector<std::string>{"No files to copy in T:\\B"});
  messages().clear();
  // "*.*" in an empty directory is no failure; a blank mask or a missing source is one,
  // without a message.
  EXPECT_EQ(Copy("T:\\EMPTY", "T:\\B", "*.*"), 0);
  EXPECT_NE(Copy("T:\\A", "T:\\B", "  "), 0);
  EXPECT_NE(Copy("T:\\A", "T:\\B", nullptr), 0);
  EXPECT_NE(Copy("T:\\MISSING", "T:\\B", "*.*"), 0);
  EXPECT_TRUE(messages().empty());
  EXPECT_EQ(Snapshot("b"), "");
}

TEST_F(CopyEntriesTest, ADirectoryThatCannotBeMadeIsReported) {
  tree_.File("a/sub/x.txt", "x");
  tree_.Dir("b");
  {
    ScopedFault fault(PlatformCall::kMkdir, ENOSPC);
    EXPECT_NE(Copy("T:\\A", "T:\\B", "*.*"), 0);
  }
  ASSERT_EQ(reports().size(), 1u);
  EXPECT_EQ(reports()[0].message, "Unable to create destination directory\n T:\\B\\SUB");
  EXPECT_EQ(reports()[0].code, ENOSPC);
  EXPECT_EQ(Snapshot("b"), "");
}

}  // namespace file_copy_test
