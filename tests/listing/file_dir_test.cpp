/*
 * Exercises FileDir listings built from a ListSpec of DOS paths on drive T, which maps onto a
 * temporary host tree. A listing merges the entries of all its paths, groups equal copies into one
 * version that records every path holding it, and keeps a row of file and byte counts per path
 * plus a key list pairing keys with rows. A per-program cache keyed by spec answers later look-ups
 * until changed directory times or a directory watch make a listing stale. Fault injection on
 * opendir and the watch call either fails host reads or counts them. The Messages hook captures
 * the continue prompts raised by unreadable or duplicate paths.
 */
#include "listing/file_dir.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "core/hash_package.h"
#include "core/ref.h"
#include "listing/file_dir_registry.h"
#include "paths/notices.h"
#include "platform/dir_watch.h"
#include "platform/dos_file.h"
#include "platform/fault_injection.h"
#include "support/dos_test_drive.h"
#include "support/entry_names.h"
#include "support/temp_tree.h"

namespace file_dir_test {

Ref<PathName> Path(std::string_view text) {
  return PathName::FromTextU(text);
}

// picker 1 selects the directory-picking mode. A null mask leaves the spec without one, which key
// lines show as *.*.
Ref<ListSpec> Spec(std::vector<std::string> texts, int picker = 0, const char* mask = nullptr) {
  Ref<List> paths = List::EmptyU();
  for (const std::string& text : texts)
    paths = List::AppendU(std::move(paths), PathName::FromTextU(text));
  return ListSpec::MakeU(
      std::move(paths), picker,
      mask != nullptr ? Ref<StringItem>(StringItem::MakeInternedU(mask)) : nullptr);
}

// A null result means some path could not be read. The tests below show that a still-valid cached
// listing comes back as the same object without reading the host.
Ref<FileDir> Listing(const Ref<ListSpec>& spec) {
  return MTryUFileDir(spec.get());
}

// "NAME" per entry, "{ Parent }" and "{ Pick-Present-PATH }" for the pseudo entries.
std::string Names(FileDir* fd) {
  std::string out;
  ListWalk walk(fd->entries());
  // Entries come in the listing's own order, so comparing these strings also checks sorting.
  while (HashItem* e = walk.NextP()) {
    if (!out.empty()) out += ' ';
    auto* entry = static_cast<FileEntry*>(e);
    if (entry->kind() == EntryKind::kParent) {
      out += "{ Parent }";
    } else if (entry->kind() == EntryKind::kPresentPath) {
      out += "{ Pick-Present-PATH }";
    } else {
      out += entry->name();
    }
  }
  return out;
}

FileEntry* Entry(FileDir* fd, const char* name) {
  return EntryNamed(fd->entries(), name);
}

FileVersion* VersionAt(FileEntry* entry, int i) {
  return entry->VersionAtP(i);
}

// The display texts of a version's paths.
std::string Holders(FileVersion* v) {
  std::string out;
  ListWalk walk(v->paths());
  while (HashItem* p = walk.NextP()) {
    if (!out.empty()) out += ' ';
    out += static_cast<PathName*>(p)->DisplayText();
  }
  return out;
}

// "path:files:bytes" per row.
std::string Rows(FileDir* fd) {
  std::string out;
  ListWalk walk(fd->path_rows());
  while (HashItem* r = walk.NextP()) {
    auto* row = static_cast<PathRow*>(r);
    if (!out.empty()) out += ' ';
    out += row->path()->DisplayText() + ":" + std::to_string(row->files()) + ":" +
           std::to_string(row->bytes());
  }
  return out;
}

// Hook for SetContinueMessage that records each text shown and returns answer. With answer 1,
// adding a duplicate path yields null instead of the unchanged listing.
struct Messages {
  static inline std::vector<std::string> shown;
  static inline int answer = 0;
  static int Show(const char* text) {
    shown.emplace_back(text);
    return answer;
  }
};

// Directory times within a clock tick of a read do not vouch for the listing; tests that
// rely on a cached listing wait past that.
void WaitPastClockTick() {
  std::this_thread::sleep_for(std::chrono::milliseconds(60));
}

class FileDirTest : public testing::Test {
 protected:
  // Each test starts with an empty cache and the hook installed, with answer reset to 0.
  FileDirTest() : drive_('T', tree_.root()) {
    ForgetAllFileDirsV();
    Messages::shown.clear();
    Messages::answer = 0;
    SetContinueMessage(Messages::Show);
  }
  // Clears the cache and the hook again so no listing of this tree or captured hook carries into
  // the next test.
  ~FileDirTest() override {
    ForgetAllFileDirsV();
    SetContinueMessage(nullptr);
  }

  TempTree tree_;
  // Declared after tree_ so the tree exists before the drive is built on its root.
  ScopedDosDrive drive_;
};

TEST_F(FileDirTest, SameVersionInTwoTreesIsOneVersionHoldingBoth) {
  time_t noon = LocalTime(1993, 12, 31, 12, 0, 0);
  for (const char* tree : {"a", "b"}) {
    std::string file = std::string(tree) + "/same.txt";
    tree_.File(file, "12345");
    tree_.SetMtime(file, noon);
  }
  tree_.File("a/diff.txt", "1");
  tree_.File("b/diff.txt", "22");
  tree_.SetMtime("a/diff.txt", noon);
  tree_.SetMtime("b/diff.txt", noon + 3600);
  tree_.File("b/only.txt", "333");
  Ref<FileDir> fd = Listing(Spec({"T:\\A", "T:\\B"}));
  ASSERT_TRUE(fd);
  // Host names come out upper case, merged across both paths, sorted, and after the parent pseudo
  // entry.
  EXPECT_EQ(Names(fd.get()), "{ Parent } DIFF.TXT ONLY.TXT SAME.TXT");
  FileEntry* same = Entry(fd.get(), "SAME.TXT");
  ASSERT_EQ(same->version_count(), 1);
  // Same time and same size in both trees make one version held by both paths.
  EXPECT_EQ(Holders(VersionAt(same, 0)), "T:\\A T:\\B");
  FileEntry* diff = Entry(fd.get(), "DIFF.TXT");
  ASSERT_EQ(diff->version_count(), 2);
  EXPECT_EQ(Holders(VersionAt(diff, 0)), "T:\\B");  // the newer first
  EXPECT_EQ(VersionAt(diff, 0)->size(), 2);
  EXPECT_EQ(Holders(VersionAt(diff, 1)), "T:\\A");
  // Every (version, path) pair counts in its path's row.
  EXPECT_EQ(Rows(fd.get()), "T:\\A:2:6 T:\\B:3:10");
  // The key list pairs the keys with the rows as they are now.
  ASSERT_EQ(fd->key_list()->count(), 2);
  // Key 2 is paired with B's row: 10 bytes in 3 files (5 + 2 + 3 bytes), then the path and the
  // default mask.
  EXPECT_EQ(KeyListLineText(static_cast<List*>(fd->key_list()->ElementAtP(1)), fd->spec()->mask()),
            "  2         10      3 T:\\B *.*");
  // Specs are interned: an equal spec built afresh is the very object the listing holds.
  EXPECT_EQ(fd->spec(), Spec({"T:\\A", "T:\\B"}).get());
}

TEST_F(FileDirTest, DirectoriesCountAsFilesOfSizeZeroAndTotalsAre64Bit) {
  tree_.Dir("a/sub");
  tree_.SparseFile("a/big", (uint64_t{5} << 30) + 1);
  Ref<FileDir> fd = Listing(Spec({"T:\\A"}));
  ASSERT_TRUE(fd);
  // The sparse file is 5 GiB + 1 bytes, past 32 bits. The subdirectory adds a file but no bytes,
  // giving 2 files.
  EXPECT_EQ(Rows(fd.get()), "T:\\A:2:" + std::to_string((uint64_t{5} << 30) + 1));
}

TEST_F(FileDirTest, MaskFiltersDirectoriesByTheirOwnNames) {
  tree_.File("a/read.txt");
  tree_.File("a/make.doc");
  tree_.Dir("a/docs.txt");
  tree_.Dir("a/src");
  Ref<FileDir> all = Listing(Spec({"T:\\A"}));
  ASSERT_TRUE(all);
  EXPECT_EQ(Names(all.get()), "{ Parent } DOCS.TXT MAKE.DOC READ.TXT SRC");
  Ref<StringItem> mask = StringItem::MakeInternedU("*.TXT");
  // Derives a masked listing from an existing one. The directory DOCS.TXT passes *.TXT by its name
  // while SRC is dropped, and the path list is shared with the unmasked spec.
  Ref<FileDir> txt = MWithMaskUFileDir(all.get(), mask.get());
  ASSERT_TRUE(txt);
  EXPECT_EQ(Names(txt.get()), "{ Parent } DOCS.TXT READ.TXT");
  EXPECT_EQ(txt->spec()->mask(), mask.get());
  EXPECT_EQ(txt->spec()->paths(), all->spec()->paths());
}

TEST_F(FileDirTest, PickerModeListsDirectoriesAndThePseudoEntries) {
  tree_.File("a/file.txt");
  tree_.Dir("a/zeta");
  tree_.Dir("a/alpha");
  Ref<FileDir> fd = Listing(Spec({"T:\\A"}, 1));
  ASSERT_TRUE(fd);
  // Picker mode leaves files out, and both pseudo entries precede the directories.
  EXPECT_EQ(Names(fd.get()), "{ Parent } { Pick-Present-PATH } ALPHA ZETA");
  // A root has no parent entry.
  Ref<FileDir> root = Listing(Spec({"T:\\"}, 1));
  ASSERT_TRUE(root);
  EXPECT_EQ(Names(root.get()), "{ Pick-Present-PATH } A");
}

TEST_F(FileDirTest, EmptyReadsEmptyWhileAPathThatDoesNotExistIsUnreadable) {
  tree_.Dir("empty");
  Ref<FileDir> empty = Listing(Spec({"T:\\EMPTY"}));
  ASSERT_TRUE(empty);
  EXPECT_EQ(Names(empty.get()), "{ Parent }");
  EXPECT_EQ(Rows(empty.get()), "T:\\EMPTY:0:0");
  EXPECT_TRUE(Messages::shown.empty());

  // One unreadable path fails the whole listing with a single message, and nothing is cached for
  // that spec.
  EXPECT_FALSE(Listing(Spec({"T:\\EMPTY", "T:\\NONE"})));
  ASSERT_EQ(Messages::shown.size(), 1u);
  EXPECT_EQ(Messages::shown[0], "Path T:\\NONE is unreadable.");
  EXPECT_EQ(MLookUpUFileDir(Spec({"T:\\EMPTY", "T:\\NONE"}).get()), nullptr);
  // A failure to list a directory that exists reaches the caller the same way.
  {
    // The mask makes this a spec other than the one listed above, and the injected EIO on opendir
    // makes its read fail.
    ScopedFault fault(PlatformCall::kOpendir, EIO, 1, true);
    EXPECT_FALSE(Listing(Spec({"T:\\EMPTY"}, 0, "*.X")));
  }
  ASSERT_EQ(Messages::shown.size(), 2u);
  EXPECT_EQ(Messages::shown[1], "Path T:\\EMPTY is unreadable.");

  // Marked missing, it reads as empty and stays out of the totals.
  Ref<PathName> missing = Path("T:\\NONE")->WithMissingU();
  Ref<List> paths = List::AppendU(List::OneU(PathName::FromTextU("T:\\EMPTY")), missing);
  Ref<FileDir> fd = Listing(ListSpec::MakeU(std::move(paths), 0, nullptr));
  ASSERT_TRUE(fd);
  EXPECT_EQ(Names(fd.get()), "{ Parent }");
  // A missing path gets a key line with 0 bytes, 0 files and [DOES NOT EXIST], and shows no
  // message.
  EXPECT_EQ(KeyListLineText(static_cast<List*>(fd->key_list()->ElementAtP(1)), fd->spec()->mask()),
            "  2          0      0 T:\\NONE [DOES NOT EXIST] *.*");
  EXPECT_EQ(Messages::shown.size(), 2u);
}

TEST_F(FileDirTest, TryLookUpAndStoreShareOneCache) {
  tree_.File("a/x");
  WaitPastClockTick();
  Ref<ListSpec> spec = Spec({"T:\\A"});
  EXPECT_EQ(MLookUpUFileDir(spec.get()), nullptr);
  Ref<FileDir> built = Listing(spec);
  ASSERT_TRUE(built);
  {
    // Used here only to count opendir calls. Both calls below must be answered from the cache, so
    // the count stays 0.
    ScopedFault count(PlatformCall::kOpendir, EIO, 1 << 30);
    EXPECT_EQ(Listing(spec), built);
    EXPECT_EQ(MLookUpUFileDir(spec.get()), built);
    EXPECT_EQ(count.calls(), 0);
  }
  // Storing null removes the cached listing and returns null, and storing a listing puts it back
  // and returns it.
  EXPECT_EQ(MStoreUFileDir(spec.get(), nullptr), nullptr);
  EXPECT_EQ(MLookUpUFileDir(spec.get()), nullptr);
  EXPECT_EQ(MStoreUFileDir(spec.get(), built), built);
  EXPECT_EQ(MLookUpUFileDir(spec.get()), built);
}

TEST_F(FileDirTest, RemovingAPathRebuildsWhileAddingOneReadsOnlyThatPath) {
  tree_.File("a/x.txt", "a");
  tree_.File("b/x.txt", "bb");
  tree_.File("c/x.txt", "ccc");
  tree_.File("c/y.txt", "y");
  WaitPastClockTick();
  Ref<FileDir> ab = Listing(Spec({"T:\\A", "T:\\B"}));
  ASSERT_TRUE(ab);
  Ref<FileDir> abc;
  {
    ScopedFault count(PlatformCall::kOpendir, EIO, 1 << 30);
    // Adding a path reads only the new directory, one opendir call, and counts still-succeeding
    // reads.
    abc = MAddPathUFileDir(ab.get(), nullptr, Path("T:\\C").get());
    EXPECT_EQ(count.calls(), 1);
  }
  ASSERT_TRUE(abc);
  EXPECT_EQ(Names(abc.get()), "{ Parent } X.TXT Y.TXT");
  EXPECT_EQ(Rows(abc.get()), "T:\\A:1:1 T:\\B:1:2 T:\\C:2:4");
  EXPECT_EQ(abc->spec(), Spec({"T:\\A", "T:\\B", "T:\\C"}).get());
  EXPECT_EQ(abc->entry_tool(), ab->entry_tool());    // shared by the incremental copy
  EXPECT_EQ(Rows(ab.get()), "T:\\A:1:1 T:\\B:1:2");  // the first listing is unchanged
  EXPECT_EQ(MLookUpUFileDir(abc->spec()), abc);
  Ref<FileDir> bc;
  {
    ScopedFault count(PlatformCall::kOpendir, EIO, 1 << 30);
    // Removing a path rebuilds from the two that remain, opening each once.
    bc = MAddPathUFileDir(abc.get(), Path("T:\\A").get(), nullptr);
    EXPECT_EQ(count.calls(), 2);
  }
  ASSERT_TRUE(bc);
  EXPECT_EQ(Rows(bc.get()), "T:\\B:1:2 T:\\C:2:4");
  // Known by now: the cache answers without a read.
  {
    ScopedFault count(PlatformCall::kOpendir, EIO, 1 << 30);
    // The resulting spec is abc's, so the cached abc object itself comes back.
    EXPECT_EQ(MAddPathUFileDir(bc.get(), nullptr, Path("T:\\A").get()), abc);
    EXPECT_EQ(count.calls(), 0);
  }
  Ref<PathRow> c = ShareRef(abc->RowP(Path("T:\\C").get()));
  ASSERT_TRUE(c);
  EXPECT_EQ(c->files(), 2);
}

TEST_F(FileDirTest, AddingAPathAlreadyThereAsksAndCountsItOnce) {
  tree_.File("a/x.txt", "a");
  Ref<FileDir> fd = Listing(Spec({"T:\\A"}));
  ASSERT_TRUE(fd);
  // T:\\A\\. names the directory already listed. After a message (answer 0) the same listing
  // returns and its row still counts the file once.
  EXPECT_EQ(MAddPathUFileDir(fd.get(), nullptr, Path("T:\\A\\.").get()), fd);
  EXPECT_EQ(Rows(fd.get()), "T:\\A:1:1");
  Messages::answer = 1;
  // With answer 1 the add gives up and returns null, after a second message.
  EXPECT_EQ(MAddPathUFileDir(fd.get(), nullptr, Path("T:\\A").get()), nullptr);
  EXPECT_EQ(Messages::shown.size(), 2u);
}

TEST_F(FileDirTest, ADirectoryChangedByAnotherProgramIsReadAgain) {
  tree_.File("a/x.txt");
  WaitPastClockTick();
  Ref<ListSpec> spec = Spec({"T:\\A"});
  Ref<FileDir> before = Listing(spec);
  ASSERT_TRUE(before);
  // Nothing changed, so the cached object is returned.
  EXPECT_EQ(Listing(spec), before);
  tree_.File("a/new.txt");
  // The new file changes the directory, so the cache misses and a fresh listing is read.
  Ref<FileDir> after = Listing(spec);
  ASSERT_TRUE(after);
  EXPECT_NE(after, before);
  EXPECT_EQ(Names(after.get()), "{ Parent } NEW.TXT X.TXT");
  // Gone from the disk: the next look-up finds it unreadable.
  WaitPastClockTick();
  // A listing is cached again first, so the failure below comes from the directory's removal
  // alone.
  Ref<FileDir> again = Listing(spec);
  std::filesystem::remove_all(tree_.Path("a"));
  EXPECT_FALSE(Listing(spec));
}

// Writing into a file leaves its directory's times alone; the watch still tells.
TEST_F(FileDirTest, AFileRewrittenInPlaceMakesTheListingStale) {
  tree_.File("a/f.txt", "abc");
  tree_.File("b/g.txt", "g");
  WaitPastClockTick();
  Ref<ListSpec> a = Spec({"T:\\A"});
  Ref<ListSpec> b = Spec({"T:\\B"});
  Ref<FileDir> before = Listing(a);
  Ref<FileDir> other = Listing(b);
  ASSERT_TRUE(before && other);
  struct stat dir_before {};
  ASSERT_EQ(::stat(tree_.Path("a").c_str(), &dir_before), 0);
  FILE* f = std::fopen(tree_.Path("a/f.txt").c_str(), "r+");
  ASSERT_NE(f, nullptr);
  std::fputs("abcdefgh", f);
  std::fclose(f);
  struct stat dir_after {};
  ASSERT_EQ(::stat(tree_.Path("a").c_str(), &dir_after), 0);
  // Precondition: rewriting the file left the directory's times unchanged, so only the watch can
  // reveal the change.
  ASSERT_EQ(dir_after.st_mtim.tv_nsec, dir_before.st_mtim.tv_nsec);
  ASSERT_EQ(dir_after.st_ctim.tv_nsec, dir_before.st_ctim.tv_nsec);
  // The watch has already made the cached listing stale, so the look-up finds nothing.
  EXPECT_EQ(MLookUpUFileDir(a.get()), nullptr);
  Ref<FileDir> after = Listing(a);
  ASSERT_TRUE(after);
  EXPECT_NE(after, before);
  EXPECT_EQ(Rows(after.get()), "T:\\A:1:8");
  // The other tree is untouched: still cached, not read.
  ScopedFault count(PlatformCall::kOpendir, EIO, 1 << 30);
  EXPECT_EQ(Listing(b), other);
  EXPECT_EQ(count.calls(), 0);
}

// Past the system's watch limit a listing cannot be trusted from the cache: it is read
// again whenever it is entered.
TEST_F(FileDirTest, WithoutAWatchAListingIsReadAgainWhenEntered) {
  tree_.File("a/f.txt", "abc");
  WaitPastClockTick();
  Ref<ListSpec> spec = Spec({"T:\\A"});
  Ref<FileDir> first;
  {
    // ENOSPC on the watch call leaves the listing unwatched. Entering it again reads the directory
    // once and yields a new object.
    ScopedFault full(PlatformCall::kWatch, ENOSPC, 1, true);
    first = Listing(spec);
    ASSERT_TRUE(first);
    ScopedFault count(PlatformCall::kOpendir, EIO, 1 << 30);
    Ref<FileDir> second = Listing(spec);
    EXPECT_EQ(count.calls(), 1);
    ASSERT_TRUE(second);
    EXPECT_NE(second, first);
  }
  // Watched again: the next read is trusted.
  Ref<FileDir> watched = Listing(spec);
  // With the fault gone the listing is watched, so the second call returns the cached object.
  EXPECT_EQ(Listing(spec), watched);
}

// Watches follow the live listings: one that is gone stops its watch at the next sync.
TEST_F(FileDirTest, WatchesEndWithTheLastListingReadFromThem) {
  DirWatchReset();
  tree_.File("a/f.txt");
  tree_.File("b/g.txt");
  WaitPastClockTick();
  Ref<FileDir> a = Listing(Spec({"T:\\A"}));
  Ref<ListSpec> both = Spec({"T:\\A", "T:\\B"});
  Ref<FileDir> ab = Listing(both);
  // Syncing brings host watches in line with live listings: one each for A and B.
  FileDirRegistry::Program().MSyncWatchesV();
  EXPECT_EQ(DirWatchCount(), 2);
  // Dropping this reference and the cached entry leaves no live listing read from B, so the next
  // sync ends its watch.
  ab.Reset();
  EXPECT_EQ(MStoreUFileDir(both.get(), nullptr), nullptr);
  FileDirRegistry::Program().MSyncWatchesV();
  EXPECT_EQ(DirWatchCount(), 1);
  EXPECT_EQ(Listing(Spec({"T:\\A"})), a);
}

TEST_F(FileDirTest, NoteFileTakesADeletedFileOutOfEveryLiveListing) {
  time_t noon = LocalTime(2001, 5, 5, 12, 0, 0);
  for (const char* file : {"a/x.txt", "b/x.txt"}) {
    tree_.File(file, "1234");
    tree_.SetMtime(file, noon);
  }
  tree_.File("a/solo.txt", "55555");
  Ref<FileDir> ab = Listing(Spec({"T:\\A", "T:\\B"}));
  Ref<FileDir> a = Listing(Spec({"T:\\A"}));
  ASSERT_TRUE(ab && a);
  ASSERT_EQ(DosDelete("T:\\A\\X.TXT"), 0);
  // MNoteFileV removes the deleted copy from every live listing holding that path, both ab and a
  // here.
  FileDirRegistry::Program().MNoteFileV(Path("T:\\A\\X.TXT").get());
  // The shared version of X.TXT is now held by B alone, and A's row drops to 1 file of 5 bytes.
  EXPECT_EQ(Holders(VersionAt(Entry(ab.get(), "X.TXT"), 0)), "T:\\B");
  EXPECT_EQ(Rows(ab.get()), "T:\\A:1:5 T:\\B:1:4");
  EXPECT_EQ(Names(a.get()), "{ Parent } SOLO.TXT");
  EXPECT_EQ(Rows(a.get()), "T:\\A:1:5");
  ASSERT_EQ(DosDelete("T:\\A\\SOLO.TXT"), 0);
  FileDirRegistry::Program().MNoteFileV(Path("T:\\A\\SOLO.TXT").get());
  // A's row stays with 0 files and 0 bytes, and its key line shows the zeros.
  EXPECT_EQ(Names(ab.get()), "{ Parent } X.TXT");
  EXPECT_EQ(Rows(ab.get()), "T:\\A:0:0 T:\\B:1:4");
  EXPECT_EQ(KeyListLineText(static_cast<List*>(ab->key_list()->ElementAtP(0)), ab->spec()->mask()),
            "  1          0      0 T:\\A *.*");
}

// One version held by three trees knows, per tree, which host entry it was read from;
// merging the trees and taking one copy out keep each tree's own.
TEST_F(FileDirTest, EachPathOfAVersionKeepsTheIdentityOfItsOwnEntry) {
  time_t noon = LocalTime(2001, 5, 5, 12, 0, 0);
  for (const char* file : {"a/x.txt", "b/x.txt", "c/x.txt"}) {
    tree_.File(file, "1234");
    tree_.SetMtime(file, noon);
  }
  Ref<FileDir> fd = Listing(Spec({"T:\\A", "T:\\B", "T:\\C"}));
  ASSERT_TRUE(fd);
  // The inode of each copy, as the host has it.
  auto inode = [&](const char* file) {
    struct stat st;
    EXPECT_EQ(::stat(tree_.Path(file).c_str(), &st), 0);
    return static_cast<std::uint64_t>(st.st_ino);
  };
  auto identity_inode = [&](FileDir* listing, const char* path) -> std::uint64_t {
    FileVersion* v = VersionAt(Entry(listing, "X.TXT"), 0);
    const EntryIdentity* identity = v->IdentityP(Path(path).get());
    // 0 means the version has no identity for that path.
    return identity != nullptr ? identity->inode : 0;
  };
  ASSERT_EQ(Entry(fd.get(), "X.TXT")->version_count(), 1);
  EXPECT_EQ(identity_inode(fd.get(), "T:\\A"), inode("a/x.txt"));
  EXPECT_EQ(identity_inode(fd.get(), "T:\\B"), inode("b/x.txt"));
  EXPECT_EQ(identity_inode(fd.get(), "T:\\C"), inode("c/x.txt"));
  // A path the version is not held by has no identity in it.
  EXPECT_EQ(identity_inode(fd.get(), "T:\\D"), 0u);

  // Deleting B's copy removes only B's path and identity, and A's and C's stay untouched.
  ASSERT_EQ(DosDelete("T:\\B\\X.TXT"), 0);
  FileDirRegistry::Program().MNoteFileV(Path("T:\\B\\X.TXT").get());
  EXPECT_EQ(Holders(VersionAt(Entry(fd.get(), "X.TXT"), 0)), "T:\\A T:\\C");
  EXPECT_EQ(identity_inode(fd.get(), "T:\\A"), inode("a/x.txt"));
  EXPECT_EQ(identity_inode(fd.get(), "T:\\B"), 0u);
  EXPECT_EQ(identity_inode(fd.get(), "T:\\C"), inode("c/x.txt"));
}

// An entry goes from two versions to one as a copy is deleted, and back to two as a
// path with another copy joins; each step shows the right versions and holders.
TEST_F(FileDirTest, AnEntryGoesFromTwoVersionsToOneAndBack) {
  time_t noon = LocalTime(2001, 5, 5, 12, 0, 0);
  tree_.File("a/x.txt", "1234");
  tree_.File("b/x.txt", "12");
  tree_.File("c/x.txt", "123");
  for (const char* file : {"a/x.txt", "b/x.txt", "c/x.txt"}) tree_.SetMtime(file, noon);
  Ref<FileDir> ab = Listing(Spec({"T:\\A", "T:\\B"}));
  ASSERT_TRUE(ab);
  ASSERT_EQ(Entry(ab.get(), "X.TXT")->version_count(), 2);
  // Same time: the 4-byte copy in A sorts before the 2-byte one in B.
  EXPECT_EQ(Holders(VersionAt(Entry(ab.get(), "X.TXT"), 0)), "T:\\A");
  EXPECT_EQ(Holders(VersionAt(Entry(ab.get(), "X.TXT"), 1)), "T:\\B");

  ASSERT_EQ(DosDelete("T:\\A\\X.TXT"), 0);
  FileDirRegistry::Program().MNoteFileV(Path("T:\\A\\X.TXT").get());
  FileEntry* one = Entry(ab.get(), "X.TXT");
  ASSERT_EQ(one->version_count(), 1);
  EXPECT_EQ(VersionAt(one, 0)->size(), 2);
  // An index past the count gives null.
  EXPECT_EQ(VersionAt(one, 1), nullptr);
  EXPECT_EQ(Rows(ab.get()), "T:\\A:0:0 T:\\B:1:2");

  Ref<FileDir> abc = MAddPathUFileDir(ab.get(), nullptr, Path("T:\\C").get());
  ASSERT_TRUE(abc);
  FileEntry* two = Entry(abc.get(), "X.TXT");
  ASSERT_EQ(two->version_count(), 2);
  EXPECT_EQ(VersionAt(two, 0)->size(), 3);  // the same time: the larger first
  EXPECT_EQ(Holders(VersionAt(two, 0)), "T:\\C");
  EXPECT_EQ(Holders(VersionAt(two, 1)), "T:\\B");
}

TEST_F(FileDirTest, ForgetPathForgetsEveryListSpecAtOrUnderIt) {
  tree_.Dir("a/sub");
  tree_.Dir("b");
  tree_.Dir("ab");
  Ref<ListSpec> at = Spec({"T:\\A"});
  Ref<ListSpec> under = Spec({"T:\\A\\SUB", "T:\\B"});
  Ref<ListSpec> beside = Spec({"T:\\AB", "T:\\B"});
  Ref<ListSpec> above = Spec({"T:\\"});
  for (const Ref<ListSpec>& spec : {at, under, beside, above}) ASSERT_TRUE(Listing(spec));
  FileDirRegistry::Program().MForgetPathV(Path("T:\\A").get());
  EXPECT_EQ(MLookUpUFileDir(at.get()), nullptr);
  EXPECT_EQ(MLookUpUFileDir(under.get()), nullptr);
  WaitPastClockTick();  // the others stay while their directories do
  for (const Ref<ListSpec>& spec : {beside, above}) ASSERT_TRUE(Listing(spec));
  FileDirRegistry::Program().MForgetPathV(Path("T:\\A").get());
  EXPECT_TRUE(MLookUpUFileDir(beside.get()));
  EXPECT_TRUE(MLookUpUFileDir(above.get()));
}

TEST_F(FileDirTest, FortyPathsGetKeysOneToNineThenLettersThenTwoLetters) {
  std::vector<std::string> texts;
  for (int i = 0; i < 40; ++i) {
    char name[8];
    // Names D00 to D39 give 40 paths. Keys 1–9 cover 9 rows and A–Z 26 more, so the last 5 rows
    // get AA to AE.
    std::snprintf(name, sizeof name, "D%02d", i);
    tree_.Dir(name);
    texts.push_back(std::string("T:\\") + name);
  }
  Ref<FileDir> fd = Listing(Spec(texts));
  ASSERT_TRUE(fd);
  std::string keys;
  ListWalk walk(fd->key_list());
  int i = 0;
  while (HashItem* pair = walk.NextP()) {
    auto* list = static_cast<List*>(pair);
    keys += static_cast<StringItem*>(list->ElementAtP(0))->text();
    keys += ' ';
    EXPECT_EQ(static_cast<PathRow*>(list->ElementAtP(1))->path()->DisplayText(), texts[i++]);
  }
  // Past Z two letters, never punctuation.
  EXPECT_EQ(keys,
            "1 2 3 4 5 6 7 8 9 A B C D E F G H I J K L M N O P Q R S T U V W X Y Z "
            "AA AB AC AD AE ");
}

TEST_F(FileDirTest, ArchiveModeComesWithASecondPathInsideAnArchive) {
  auto key_list = [](std::vector<const char*> texts) {
    Ref<List> list = List::EmptyU();
    for (const char* text : texts) {
      // The key for the row at this index, so the first row gets '1'.
      char key = PathKeyChar(list->count());
      list =
          List::AppendU(std::move(list), MakeKeyPairU(StringItem::MakeInternedU(&key, 1),
                                                      PathRow::MakeU(PathName::FromTextU(text))));
    }
    return list;
  };
  Ref<FileLineTool> one = AdoptRef(new FileLineTool(key_list({"T:\\X.ZIP"}), nullptr));
  // A single path that is itself an archive leaves archive mode off and uses the exact version
  // order.
  EXPECT_EQ(one->regular_tool()->archive_mode(), 0);
  EXPECT_EQ(one->VersionOrderPFI(), &FileVersion::ExactOrderI);
  // A second path inside X.ZIP turns archive mode on for both tools and switches to the loose
  // order, which does not separate versions by seconds.
  Ref<FileLineTool> two = one->WithKeyListU(key_list({"T:\\A", "T:\\X.ZIP\\D"}));
  EXPECT_EQ(two->regular_tool()->archive_mode(), 1);
  EXPECT_EQ(two->directory_tool()->archive_mode(), 1);
  EXPECT_EQ(two->directory_tool()->directory_flag(), 1);
  EXPECT_EQ(two->VersionOrderPFI(), &FileVersion::LooseOrderI);
  // Two plain paths turn archive mode off again.
  Ref<FileLineTool> plain = two->WithKeyListU(key_list({"T:\\A", "T:\\B"}));
  EXPECT_EQ(plain->regular_tool()->archive_mode(), 0);
}

}  // namespace file_dir_test
