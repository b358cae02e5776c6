// Browsing a tree whose host paths are longer than the kernel takes in one piece:
// reading, looking up, viewing and changing into its directories.
#include "support/deep_tree.h"

#include <gtest/gtest.h>
#include <limits.h>

#include <string>
#include <vector>

#include "core/hash_package.h"
#include "core/list.h"
#include "core/ref.h"
#include "files/dir_reader.h"
#include "files/file_ops.h"
#include "files/path_services.h"
#include "files/runner_notices.h"
#include "listing/file_entry.h"
#include "paths/path_name.h"
#include "platform/dos_drives.h"
#include "platform/dos_file.h"
#include "platform/dos_find.h"
#include "platform/dos_names.h"
#include "platform/dos_path.h"
#include "platform/dos_tree.h"
#include "support/dos_test_drive.h"
#include "support/entry_names.h"
#include "support/temp_tree.h"

namespace deep_tree_test {

constexpr int kLevels = 24;  // 24 names of 200 bytes: well past PATH_MAX

class DeepTreeTest : public testing::Test {
 protected:
  DeepTreeTest() : drive_('T', tree_.root()), deep_(tree_.root(), kLevels) {}

  // The path browsing reaches by stepping into each directory in turn.
  Ref<PathName> Browsed(int level) {
    Ref<PathName> path = PathName::FromTextU("T:\\");
    for (int i = 0; i <= level; ++i) {
      path = path->ChildOrParentU(UpperName(deep_.Name(i)), "");
    }
    return path;
  }

  TempTree tree_;
  ScopedDosDrive drive_;
  DeepTree deep_;
};

TEST_F(DeepTreeTest, DirectoriesBelowThePathLimitReadLikeAnyOther) {
  const int bottom = kLevels - 1;
  ASSERT_GT(deep_.Path(bottom).size(), static_cast<size_t>(PATH_MAX));
  for (int level : {bottom - 1, bottom}) {
    SCOPED_TRACE(level);
    const std::string expected = level == bottom ? "BOTTOM.TXT" : UpperName(deep_.Name(bottom));
    Ref<PathName> browsed = Browsed(level);
    DirectoryStamp stamp;
    Ref<HashItem> read = MReadEntriesUList(browsed.get(), 0, "*.*", stamp);
    EXPECT_EQ(Names(read.get()), expected);
    EXPECT_TRUE(stamp.taken);
    // A host path given on the command line (drive C:) reads the same.
    Ref<PathName> typed = PathName::FromTextU(DosTextFromHostArgument(deep_.Path(level)));
    read = MReadEntriesUList(typed.get(), 0, "*.*");
    EXPECT_EQ(Names(read.get()), expected);
  }
}

TEST_F(DeepTreeTest, DeepEntriesAreLookedUpViewedAndMadeCurrent) {
  const int bottom = kLevels - 1;
  const std::string dos = Browsed(bottom)->DosText();
  DosFindData data;
  ASSERT_EQ(DosLookUp(dos, data), 0);
  EXPECT_EQ(data.attributes & kDosDirectory, kDosDirectory);
  ASSERT_EQ(DosLookUp(dos + "\\BOTTOM.TXT", data), 0);
  EXPECT_EQ(data.size, 4u);

  int handle = -1;
  ASSERT_EQ(DosOpen(dos + "\\BOTTOM.TXT", DosOpenMode::kRead, handle), 0);
  char buffer[8];
  size_t done = 0;
  EXPECT_EQ(DosRead(handle, buffer, sizeof buffer, done), 0);
  DosClose(handle);
  EXPECT_EQ(std::string(buffer, done), "deep");

  ASSERT_EQ(DosChangeDirectory(dos), 0);
  std::string current;
  ASSERT_EQ(DosGetCurrentDirectory('T', current), 0);
  std::string host;
  ASSERT_EQ(DosPathToHost("T:" + current.insert(0, "\\"), host), 0);
  EXPECT_EQ(host, deep_.Path(bottom));
  EXPECT_EQ(DosLookUp(dos + "\\NONE", data), ENOENT);

  // Copy and delete start from a directory handle opened the same way.
  DosDirectory directory;
  ASSERT_EQ(directory.Open(dos), 0);
  std::vector<DosTreeEntry> entries;
  ASSERT_EQ(directory.List("*.*", entries), 0);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].data.name, "BOTTOM.TXT");
}

// Rename and copy work below the path limit too: a rename by directory handles, a copy
// into a new chain of directories made after one question.
TEST_F(DeepTreeTest, DeepEntriesAreRenamedAndCopiedIntoNewDirectories) {
  const int bottom = kLevels - 1;
  Ref<PathName> source = Browsed(bottom);
  // By the browsed path (drive T:) and by the host path given on the command line.
  Ref<PathName> typed = PathName::FromTextU(DosTextFromHostArgument(deep_.Path(bottom)));
  ASSERT_EQ(MRenameEntryI(typed.get(), "BOTTOM.TXT", "first.txt"), 0);
  ASSERT_EQ(MRenameEntryI(source.get(), "FIRST.TXT", "Moved.txt"), 0);
  DosFindData data;
  EXPECT_EQ(DosLookUp(source->DosText() + "\\MOVED.TXT", data), 0);
  EXPECT_EQ(DosLookUp(source->DosText() + "\\BOTTOM.TXT", data), ENOENT);

  static std::vector<std::string> asked;
  asked.clear();
  SetDestDirMessage([](const char* text) {
    asked.emplace_back(text);
    return 0;
  });
  Ref<PathName> destination = Browsed(bottom - 3)->ChildOrParentU("NEWA", "");
  destination = destination->ChildOrParentU("NEWB", "")->ChildOrParentU("NEWC", "");
  ASSERT_GT(destination->DosText().size(), static_cast<size_t>(PATH_MAX));
  EXPECT_EQ(MMakeDestDirI(destination.get()), 0);
  SetDestDirMessage(nullptr);
  EXPECT_EQ(asked.size(), 1u);
  EXPECT_EQ(MCopyEntriesI(source.get(), destination.get(), "*.*", Notices::kQuiet), 0);
  int handle = -1;
  ASSERT_EQ(DosOpen(destination->DosText() + "\\MOVED.TXT", DosOpenMode::kRead, handle), 0);
  char buffer[8];
  size_t done = 0;
  EXPECT_EQ(DosRead(handle, buffer, sizeof buffer, done), 0);
  DosClose(handle);
  EXPECT_EQ(std::string(buffer, done), "deep");
}

}  // namespace deep_tree_test
