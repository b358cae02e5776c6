#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "core/errors.h"
#include "core/ref.h"
#include "file_ops_fixture.h"
#include "files/file_ops.h"
#include "platform/dos_drives.h"
#include "platform/dos_names.h"
#include "platform/fault_injection.h"
#include "platform/trash.h"
#include "support/child_process.h"
#include "support/scoped_env.h"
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

// A fatal error in the middle of a copy (here from the report of a failed write) ends the
// program without the half-written file, as an ending signal does.
TEST_F(CopyFileTest, AFatalErrorLeavesNoPartialFile) {
  tree_.File("a/big.dat", PatternBytes(200000));
  tree_.File("b/keep.txt", "keep");
  ChildResult r = RunInChild([]() -> int {
    SetErrorNotice([](const char*, int) -> int { FatalError("Heap block allocation"); });
    ScopedFault fault(PlatformCall::kWrite, ENOSPC, 2);
    CopyFileI("T:\\A\\BIG.DAT", "T:\\B\\BIG.DAT");
    return 0;
  });
  EXPECT_EQ(r.exit_code, 3) << r.err;
  EXPECT_EQ(Snapshot("b"), "/keep.txt=keep\n");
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

// A copied directory merges into the one of its name, as cp -r and rsync -a do: what only
// the destination holds stays, excluded names included, and the old directory keeps its
// permission bits; a new one gets the source's.
TEST_F(CopyEntriesTest, ACopiedTreeMergesIntoTheOldOne) {
  tree_.File("a/top.txt", "top");
  tree_.File("a/sub/g.txt", "new g");
  tree_.File("a/sub/deep/h.txt", "h");
  tree_.File("a/sub/.git/HEAD", "source head");
  tree_.Chmod("a/sub", 0750);
  tree_.Chmod("a/sub/deep", 0705);
  tree_.File("b/sub/g.txt", "old g");
  tree_.File("b/sub/only_old.txt", "old");
  tree_.File("b/sub/.git/HEAD", "r");
  tree_.File("b/sub/.git/objects/x", "object");
  tree_.File("b/keep.txt", "keep");
  tree_.Chmod("b/sub", 0700);

  ScopedExclusions scoped({".GIT"});
  EXPECT_EQ(Copy("T:\\A", "T:\\B", "*.*"), 0);
  EXPECT_EQ(Snapshot("b"),
            "/keep.txt=keep\n/sub/\n/sub/.git/\n/sub/.git/HEAD=r\n/sub/.git/objects/\n"
            "/sub/.git/objects/x=object\n/sub/deep/\n/sub/deep/h.txt=h\n/sub/g.txt=new g\n"
            "/sub/only_old.txt=old\n/top.txt=top\n");
  EXPECT_EQ(Stat("b/sub").st_mode & 07777, 0700u);
  EXPECT_EQ(Stat("b/sub/deep").st_mode & 07777, 0705u);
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

// The tree a merge leaves is the one cp -r and rsync -a (every file sent) leave, by diff -r;
// with .git excluded, the one rsync -a --exclude=.git leaves.
TEST_F(CopyEntriesTest, AMergeLeavesWhatCpAndRsyncLeave) {
  for (const char* side : {"b", "cp", "rsync"}) {
    const std::string s = side;
    tree_.File(s + "/p/src.c", "old");
    tree_.File(s + "/p/only_here/x", "x");
    tree_.File(s + "/p/deep/keep", "keep");
    tree_.File(s + "/p/deep/both", "old both");
    tree_.File(s + "/p/.git/HEAD", "dest head");
    tree_.File(s + "/lonely", "l");
  }
  tree_.File("a/p/src.c", "new");
  tree_.File("a/p/deep/both", "new both");
  tree_.File("a/p/deep/deeper/new", "n");
  tree_.File("a/p/added", "a");
  tree_.File("a/p/.git/HEAD", "source head");
  tree_.File("a/p/.git/config", "c");
  tree_.Symlink("a/p/deep/link", "both");
  ScopedExclusions scoped({".GIT"});
  EXPECT_EQ(Copy("T:\\A", "T:\\B", "*.*"), 0);
  const std::string from = "'" + tree_.Path("a") + "/.' ";
  ASSERT_EQ(std::system(("cp -r -P " + from + "'" + tree_.Path("cp") + "'").c_str()), 0);
  ASSERT_EQ(std::system(
                ("rsync -a --ignore-times --exclude=.git " + from + "'" + tree_.Path("rsync") + "'")
                    .c_str()),
            0);
  const std::string diff = "diff -r --no-dereference '" + tree_.Path("b") + "' '";
  EXPECT_EQ(std::system((diff + tree_.Path("rsync") + "'").c_str()), 0);
  EXPECT_EQ(Snapshot("b"), Snapshot("rsync"));
  // cp knows no exclusions: past .git, the trees are the same.
  std::filesystem::remove_all(tree_.Path("b/p/.git"));
  std::filesystem::remove_all(tree_.Path("cp/p/.git"));
  EXPECT_EQ(std::system((diff + tree_.Path("cp") + "'").c_str()), 0);
  EXPECT_EQ(Snapshot("b"), Snapshot("cp"));
}

// What a copy replaces goes to the trash of its file system, where a desktop finds it:
// a file written over, a link, and a file where a directory arrives. Without the trash
// it is removed. A read-only entry is never replaced.
TEST_F(CopyEntriesTest, WhatACopyReplacesGoesToTheTrash) {
  ScopedEnv data_home("XDG_DATA_HOME", tree_.Path("data"));
  tree_.Dir("data");
  tree_.File("a/p/f.txt", "new f");
  tree_.File("a/p/sub/x", "x");
  tree_.File("a/p/link", "now a file");
  tree_.File("b/p/f.txt", "old f");
  tree_.File("b/p/sub", "a file where a directory arrives");
  tree_.Symlink("b/p/link", "f.txt");
  tree_.File("b/p/mine.txt", "mine");
  struct Setting {
    bool trash;
    const char* trashed;  // what the trash's files/ holds afterwards
  } settings[] = {
      {true, "/f.txt=old f\n/link->f.txt\n/sub=a file where a directory arrives\n"},
      {false, ""},
  };
  for (const Setting& setting : settings) {
    SCOPED_TRACE(setting.trash);
    std::filesystem::remove_all(tree_.Path("c"));
    std::filesystem::copy(
        tree_.Path("b"), tree_.Path("c"),
        std::filesystem::copy_options::recursive | std::filesystem::copy_options::copy_symlinks);
    std::filesystem::remove_all(tree_.Path("data/Trash"));
    SetTrashUsed(setting.trash);
    EXPECT_EQ(Copy("T:\\A", "T:\\C", "*.*"), 0);
    SetTrashUsed(false);
    EXPECT_TRUE(reports().empty());
    EXPECT_EQ(Snapshot("c"),
              "/p/\n/p/f.txt=new f\n/p/link=now a file\n/p/mine.txt=mine\n/p/sub/\n/p/sub/x=x\n");
    if (!setting.trash) {
      EXPECT_FALSE(tree_.Exists("data/Trash"));
      continue;
    }
    EXPECT_EQ(Snapshot("data/Trash/files"), setting.trashed);
    const std::string real = std::filesystem::canonical(tree_.Path("c/p")).string();
    for (const char* name : {"f.txt", "link", "sub"}) {
      EXPECT_NE(tree_.Read(std::string("data/Trash/info/") + name + ".trashinfo")
                    .find("Path=" + real + "/" + name + "\n"),
                std::string::npos)
          << name;
    }
  }
}

// Where the trash cannot take what a copy would replace, the old entry stays and the copy
// fails, leaving no temporary file.
TEST_F(CopyEntriesTest, WhatCannotGoToTheTrashIsNotReplaced) {
  struct Case {
    const char* old_entry;  // under b/, a file where the source has...
    const char* source;     // ...this, under a/
  } cases[] = {{"f.txt", "f.txt"}, {"sub", "sub/x"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    std::filesystem::remove_all(tree_.Path("a"));
    std::filesystem::remove_all(tree_.Path("b"));
    tree_.File(std::string("a/") + c.source, "new");
    tree_.File(std::string("b/") + c.old_entry, "old");
    reports().clear();
    SetTrashUsed(true);
    {
      ScopedFault full(PlatformCall::kTrash, EXDEV);
      EXPECT_NE(Copy("T:\\A", "T:\\B", "*.*"), 0);
    }
    SetTrashUsed(false);
    ASSERT_EQ(reports().size(), 1u);
    EXPECT_EQ(reports()[0].message,
              "couldn't move to the trash, so not replaced: T:\\B\\" + UpperName(c.old_entry));
    EXPECT_EQ(reports()[0].code, EXDEV);
    EXPECT_EQ(Snapshot("b"), std::string("/") + c.old_entry + "=old\n");
  }
}

TEST_F(CopyEntriesTest, AReadOnlyEntryInADestinationIsNeverReplaced) {
  ScopedEnv data_home("XDG_DATA_HOME", tree_.Path("data"));
  tree_.Dir("data");
  tree_.File("a/p/locked", "new");
  tree_.File("b/p/locked", "locked", 0444);
  tree_.File("b/p/mine", "mine");
  SetTrashUsed(true);
  EXPECT_NE(Copy("T:\\A", "T:\\B", "*.*"), 0);
  SetTrashUsed(false);
  ASSERT_EQ(reports().size(), 1u);
  EXPECT_EQ(reports()[0].message, "CopyFileI: couldn't open for writing: T:\\B\\P\\LOCKED");
  EXPECT_EQ(reports()[0].code, EACCES);
  EXPECT_EQ(Snapshot("b"), "/p/\n/p/locked=locked\n/p/mine=mine\n");
  EXPECT_FALSE(tree_.Exists("data/Trash/files/locked"));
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

// Links stay links at every depth, whatever they lead to: a link to a private key file
// never becomes a readable copy of its bytes.
TEST_F(CopyEntriesTest, LinksAreCopiedAsLinksAndOnlyRegularFilesAreRead) {
  tree_.File("outside/secret.txt", "outside");
  tree_.File("a/file.txt", "file");
  tree_.Symlink("a/to_dir", "../outside");
  tree_.Symlink("a/dangling", "nowhere");
  tree_.Symlink("a/to_file", "file.txt");
  tree_.File("a/sub/.ssh/id_key", "key", 0600);
  tree_.Symlink("a/sub/key", ".ssh/id_key");
  tree_.Symlink("a/sub/deep/secret", "../../../outside/secret.txt");
  tree_.Dir("b");
  EXPECT_EQ(Copy("T:\\A", "T:\\B", "*.*"), 0);
  EXPECT_EQ(Snapshot("b"),
            "/dangling->nowhere\n/file.txt=file\n/sub/\n/sub/.ssh/\n/sub/.ssh/id_key=key\n"
            "/sub/deep/\n/sub/deep/secret->../../../outside/secret.txt\n/sub/key->.ssh/id_key\n"
            "/to_dir->../outside\n/to_file->file.txt\n");
  EXPECT_TRUE(reports().empty());
  EXPECT_EQ(Snapshot("outside"), "/secret.txt=outside\n");
  // A link replaces a file of its name, and a file a link, never writing through it.
  tree_.File("c/to_file", "old");
  tree_.Symlink("c/file.txt", "../outside/secret.txt");
  EXPECT_EQ(Copy("T:\\A", "T:\\C", "TO_FILE"), 0);
  EXPECT_EQ(Copy("T:\\A", "T:\\C", "FILE.TXT"), 0);
  EXPECT_EQ(Snapshot("c"), "/file.txt=file\n/to_file->file.txt\n");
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
      // The directory made for the fifo, left empty, goes again.
      {"T:\\", "A", "a/sub/m_pipe", "T:\\A\\SUB\\M_PIPE",
       "/a/\n/a/a_first.txt=1\n/a/z_last.txt=2\n"},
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
