// Trees a user may point the program at that are meant to break it: odd names, deep
// nesting, link loops, files that go away under it and directories it may not read.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/lru_heap.h"
#include "core/ref.h"
#include "file_ops_fixture.h"
#include "files/file_ops.h"
#include "listing/file_dir.h"
#include "platform/fault_injection.h"

namespace hostile_tree_test {

// The spec names one path with flags 0 and no third argument; the tests read an empty Ref as a
// directory that could not be listed.
Ref<FileDir> Listing(const std::string& dir) {
  Ref<ListSpec> spec = ListSpec::MakeU(List::OneU(PathName::FromTextU(dir)), 0, nullptr);
  return MTryUFileDir(spec.get());
}

// The entries found on disk that a listing shows.
int FoundEntries(FileDir* fd) {
  // Only kFound entries count, so the totals compare with what is really on disk.
  int found = 0;
  ListWalk walk(fd->entries());
  while (HashItem* e = walk.NextP()) {
    if (static_cast<FileEntry*>(e)->kind() == EntryKind::kFound) ++found;
  }
  return found;
}

class HostileTreeTest : public FileOpsTest {
 protected:
  // Dropping everything the program's LRU heap still holds keeps cached listings and open files
  // from carrying over into the next test.
  ~HostileTreeTest() override { LRUHeap::Program().MDiscardAllV(); }

  int Copy(const char* source, const char* destination) {
    // The "*.*" mask with notices shown copies every entry; the tests take 0 as success.
    return MCopyEntriesI(Path(source).get(), Path(destination).get(), "*.*", Notices::kShow);
  }
  int Delete(const char* directory) {
    return MDeleteEntriesI(Path(directory).get(), "*.*", Notices::kShow);
  }
};

TEST_F(HostileTreeTest, OddNamesAreListedCopiedAndDeleted) {
  // Blanks, shell and glob characters, control bytes, a newline, a 255-byte name and UTF-8 text
  // must each pass through listing, copy and delete unchanged.
  const std::vector<std::string> names = {
      "with blanks.txt",
      " leading blank",
      "trailing blank ",
      "[brackets].txt",
      "{braces}",
      "new\nline",
      "-leading-dash",
      "--",
      "*star?",
      "quote\"'s",
      "back\\slash",
      "semi;colon|pipe",
      "$(echo x)",
      "tab\there",
      "\x01\x7f",
      std::string(255, 'n'),
      std::string(251, 'e') + ".txt",
      "\xc3\xa9t\xc3\xa9",
  };
  for (size_t i = 0; i < names.size(); ++i) {
    tree_.File("a/" + names[i], "content " + std::to_string(i));
  }
  // A 200-character directory holding a name with a blank adds exactly one found entry, so the
  // expected count is 18 names plus 1.
  tree_.File("a/" + std::string(200, 'd') + "/inner name", "inner");
  tree_.Dir("b");

  Ref<FileDir> fd = Listing("T:\\A");
  ASSERT_TRUE(fd);
  EXPECT_EQ(FoundEntries(fd.get()), static_cast<int>(names.size()) + 1);

  EXPECT_EQ(Copy("T:\\A", "T:\\B"), 0);
  // The streamed message is only evaluated when the expectation fails, so reports()[0] is read
  // only when a report exists.
  EXPECT_TRUE(reports().empty()) << reports()[0].message;
  EXPECT_EQ(Snapshot("b"), Snapshot("a"));
  Ref<FileDir> copied = Listing("T:\\B");
  ASSERT_TRUE(copied);
  EXPECT_EQ(FoundEntries(copied.get()), FoundEntries(fd.get()));

  // The delete empties B but keeps B itself, which is why B can still be listed below and shows 0
  // entries.
  EXPECT_EQ(Delete("T:\\B"), 0);
  EXPECT_EQ(Snapshot("b"), "");
  // The source is untouched by all of it.
  for (size_t i = 0; i < names.size(); ++i) {
    EXPECT_EQ(tree_.Read("a/" + names[i]), "content " + std::to_string(i)) << i;
  }
  Ref<FileDir> emptied = Listing("T:\\B");
  ASSERT_TRUE(emptied);
  EXPECT_EQ(FoundEntries(emptied.get()), 0);
}

TEST_F(HostileTreeTest, TwoHundredLevelsAreCopiedAndDeleted) {
  std::string deep = "a";
  // This gives 200 directories cycling through the names d0 to d9, so "d0" recurs 20 times along
  // one path.
  for (int i = 0; i < 200; ++i) deep += "/d" + std::to_string(i % 10);
  tree_.File(deep + "/bottom.txt", "bottom");
  tree_.File("a/top.txt", "top");
  tree_.Dir("b");

  EXPECT_EQ(Copy("T:\\A", "T:\\B"), 0);
  EXPECT_TRUE(reports().empty()) << reports()[0].message;
  EXPECT_EQ(Snapshot("b"), Snapshot("a"));
  // The copy has the same path with the leading "a" replaced by "b".
  std::string copied = "b" + deep.substr(1) + "/bottom.txt";
  EXPECT_EQ(tree_.Read(copied), "bottom");

  EXPECT_EQ(Delete("T:\\B"), 0);
  EXPECT_TRUE(reports().empty()) << reports()[0].message;
  EXPECT_EQ(Snapshot("b"), "");
  EXPECT_EQ(tree_.Read(deep + "/bottom.txt"), "bottom");
  // And the source itself, from its parent.
  EXPECT_EQ(MDeleteEntriesI(Path("T:\\A").get(), nullptr, Notices::kShow), 0);
  EXPECT_FALSE(tree_.Exists("a"));
}

TEST_F(HostileTreeTest, LinkLoopsAreListedCopiedAsLinksAndDeletedWithoutFollowing) {
  tree_.File("outside/keep.txt", "keep");
  tree_.File("a/file.txt", "file");
  // The links loop on themselves, on each other, back up to the tree root, and out of A; listing,
  // copying or deleting by following them would never end or would reach outside.
  tree_.Symlink("a/self", ".");
  tree_.Symlink("a/ping", "pong");
  tree_.Symlink("a/pong", "ping");
  tree_.Symlink("a/sub/up", "../..");
  tree_.Symlink("a/sub/out", "../../outside");
  tree_.Symlink("a/me", "me");
  tree_.Dir("b");

  Ref<FileDir> fd = Listing("T:\\A");
  ASSERT_TRUE(fd);
  // The six found entries are file.txt, self, ping, pong, sub and me; SUB holds up and out. Links
  // are counted without being followed.
  EXPECT_EQ(FoundEntries(fd.get()), 6);
  Ref<FileDir> sub = Listing("T:\\A\\SUB");
  ASSERT_TRUE(sub);
  EXPECT_EQ(FoundEntries(sub.get()), 2);

  EXPECT_EQ(Copy("T:\\A", "T:\\B"), 0);
  // Each link is copied as a link with its target text unchanged, and nothing behind any link is
  // copied.
  EXPECT_EQ(Snapshot("b"),
            "/file.txt=file\n/me->me\n/ping->pong\n/pong->ping\n/self->.\n/sub/\n"
            "/sub/out->../../outside\n/sub/up->../..\n");

  EXPECT_EQ(Delete("T:\\A"), 0);
  EXPECT_EQ(Snapshot("a"), "");
  // The delete did not follow sub/out into the outside directory.
  EXPECT_EQ(Snapshot("outside"), "/keep.txt=keep\n");
  EXPECT_EQ(tree_.Read("b/file.txt"), "file");
}

TEST_F(HostileTreeTest, AFileThatVanishesAfterListingIsReportedWhenViewed) {
  tree_.File("a/gone.txt", "soon gone");
  tree_.File("a/other.txt", "other");
  Ref<FileDir> fd = Listing("T:\\A");
  ASSERT_TRUE(fd);
  ASSERT_EQ(FoundEntries(fd.get()), 2);
  // The listing taken above still holds gone.txt after it is removed on disk.
  ASSERT_TRUE(std::filesystem::remove(tree_.Path("a/gone.txt")));

  EXPECT_FALSE(Open("T:\\A\\GONE.TXT"));
  ASSERT_FALSE(reports().empty());
  EXPECT_EQ(reports().back().code, ENOENT);
  // Copying it now is a reported failure, not an empty copy.
  reports().clear();
  tree_.Dir("b");
  // The failed copy must leave B empty rather than create an empty GOONE file.
  EXPECT_NE(CopyFileI("T:\\A\\GONE.TXT", "T:\\B\\GONE.TXT"), 0);
  EXPECT_FALSE(reports().empty());
  EXPECT_EQ(Snapshot("b"), "");
  // The listing read again drops it.
  Ref<FileDir> again = Listing("T:\\A");
  ASSERT_TRUE(again);
  EXPECT_EQ(FoundEntries(again.get()), 1);
}

// A directory that cannot be read any more: refused when listed, copied or deleted, with
// a report, and nothing of it is lost. Made unreadable for real where permissions bind,
// else by failing the call.
TEST_F(HostileTreeTest, ADirectoryMadeUnreadableWhileShownIsReported) {
  tree_.File("a/locked/inside.txt", "inside");
  tree_.File("a/free.txt", "free");
  tree_.Dir("b");
  Ref<FileDir> shown = Listing("T:\\A\\LOCKED");
  ASSERT_TRUE(shown);
  ASSERT_EQ(FoundEntries(shown.get()), 1);

  // Root ignores permission bits, so chmod 0 would not lock the directory; in that case opendir is
  // made to fail with EACCES instead.
  bool permissions_bind = ::geteuid() != 0;
  std::unique_ptr<ScopedFault> fault;
  if (permissions_bind) {
    tree_.Chmod("a/locked", 0);
  } else {
    fault = std::make_unique<ScopedFault>(PlatformCall::kOpendir, EACCES, 1, true);
  }
  // Both the cache and the listing held here are dropped, so the next listing reads the disk
  // again.
  LRUHeap::Program().MDiscardAllV();
  shown.Reset();
  EXPECT_FALSE(Listing("T:\\A\\LOCKED"));
  EXPECT_NE(Copy("T:\\A", "T:\\B"), 0);
  // The refusal may show as a recorded report or as a message; either one is enough.
  EXPECT_FALSE(reports().empty() && messages().empty());
  EXPECT_NE(Delete("T:\\A"), 0);
  fault.reset();
  // Permissions are restored before the checks, so the contents can be read and the tree removed
  // afterwards.
  if (permissions_bind) tree_.Chmod("a/locked", 0755);
  EXPECT_EQ(tree_.Read("a/locked/inside.txt"), "inside");
  // Whatever the copy made of it holds nothing half-written.
  if (tree_.Exists("b/free.txt")) {
    EXPECT_EQ(tree_.Read("b/free.txt"), "free");
  }
}

}  // namespace hostile_tree_test
