#include "files/open_file.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "core/lru_heap.h"
#include "files/file_reader.h"
#include "files/local_file.h"
#include "files_fixture.h"
#include "support/child_process.h"

namespace open_file_test {

std::string Contents(OpenFile* file) {
  FileReader reader(file);
  return ReadForward(reader);
}

using OpenFileTest = FilesTest;

// Files just written count as changed on every open until their times lie a clock tick
// behind; tests of caching wait that long.
void LetTimesSettle() {
  ::usleep(30000);
}

TEST_F(OpenFileTest, AnOpenFileIsCachedPerPath) {
  tree_.File("a.txt", "alpha");
  LetTimesSettle();
  Ref<OpenFile> first = Open("T:\\A.TXT");
  ASSERT_TRUE(first);
  EXPECT_EQ(first->size(), 5);
  EXPECT_STREQ(first->file()->path_text(), "T:\\A.TXT");
  EXPECT_EQ(first->file()->delete_on_release(), 0);
  Ref<OpenFile> again = Open("t:\\a.txt");
  EXPECT_EQ(again.get(), first.get());
  EXPECT_EQ(Contents(again.get()), "alpha");

  // Refresh forgets it: the next request opens the file anew.
  EXPECT_EQ(MOpenUOpenFile(Path("T:\\A.TXT").get(), 1), nullptr);
  Ref<OpenFile> reopened = Open("T:\\A.TXT");
  ASSERT_TRUE(reopened);
  EXPECT_NE(reopened.get(), first.get());
  EXPECT_NE(reopened->handle(), first->handle());
  EXPECT_TRUE(ReportRecorder::reports().empty());
}

TEST_F(OpenFileTest, WhatCannotBeOpenedIsReported) {
  tree_.Dir("dir");
  tree_.Fifo("fifo");  // opening must not block waiting for a writer
  tree_.Symlink("dangling", "nowhere");
  struct Case {
    const char* path;
    int code;
  } cases[] = {
      {"T:\\MISSING.TXT", ENOENT},
      {"T:\\DIR", EISDIR},
      {"T:\\FIFO", EOPNOTSUPP},
      {"T:\\DANGLING", ENOENT},
  };
  for (const Case& c : cases) {
    ReportRecorder::reports().clear();
    EXPECT_FALSE(Open(c.path)) << c.path;
    ASSERT_EQ(ReportRecorder::reports().size(), 1u) << c.path;
    EXPECT_EQ(ReportRecorder::reports()[0].message, "open()");
    EXPECT_EQ(ReportRecorder::reports()[0].code, c.code) << c.path;
  }
}

TEST_F(OpenFileTest, AFileChangedOnDiskReadsChanged) {
  // Same size and rewritten at once (times within one clock tick), a different size, and
  // replaced by another file under the same name.
  struct Case {
    const char* before;
    const char* after;
    bool replace;
  } cases[] = {{"abc", "xyz", false}, {"one", "three", false}, {"old", "new", true}};
  for (const Case& c : cases) {
    tree_.File("f.txt", c.before);
    Ref<OpenFile> before = Open("T:\\F.TXT");
    ASSERT_TRUE(before);
    EXPECT_EQ(Contents(before.get()), c.before);
    if (c.replace) {
      tree_.File("g.txt", c.after);
      ASSERT_EQ(::rename(tree_.Path("g.txt").c_str(), tree_.Path("f.txt").c_str()), 0);
    } else {
      tree_.File("f.txt", c.after);
    }
    Ref<OpenFile> after = Open("T:\\F.TXT");
    ASSERT_TRUE(after);
    EXPECT_EQ(after->size(), static_cast<int64_t>(std::string(c.after).size()));
    EXPECT_EQ(Contents(after.get()), c.after);
  }
}

TEST_F(OpenFileTest, AnUnchangedSettledFileStaysOpen) {
  tree_.File("old.txt", "kept");
  Ref<OpenFile> fresh = Open("T:\\OLD.TXT");
  ASSERT_TRUE(fresh);
  EXPECT_FALSE(fresh->stamp().settled);
  EXPECT_NE(Open("T:\\OLD.TXT").get(), fresh.get());
  LetTimesSettle();
  Ref<OpenFile> first = Open("T:\\OLD.TXT");
  ASSERT_TRUE(first);
  EXPECT_TRUE(first->stamp().settled);
  EXPECT_EQ(Open("T:\\OLD.TXT").get(), first.get());
}

TEST_F(OpenFileTest, CreateWritesAFileThatIsNotCached) {
  Ref<LocalFile> local = LocalFile::MakeU("T:\\NEW.TXT", 0);
  Ref<OpenFile> created = MCreateUOpenFile(local.get());
  ASSERT_TRUE(created);
  EXPECT_EQ(created->size(), 0);
  EXPECT_EQ(created->MWriteI("written\n", 8), 0);
  created.Reset();
  EXPECT_EQ(tree_.Read("NEW.TXT"), "written\n");
  Ref<OpenFile> read = Open("T:\\NEW.TXT");
  ASSERT_TRUE(read);
  EXPECT_EQ(Contents(read.get()), "written\n");

  Ref<LocalFile> nowhere = LocalFile::MakeU("T:\\NO\\SUCH\\DIR.TXT", 0);
  EXPECT_FALSE(MCreateUOpenFile(nowhere.get()));
  ASSERT_EQ(ReportRecorder::reports().size(), 1u);
  EXPECT_EQ(ReportRecorder::reports()[0].message, "open()");
}

// With the process's handles nearly used up, opening many files works by closing the
// least recently used cached ones; when the cache has nothing left to give, the open
// fails with the handle-recycling report.
TEST_F(OpenFileTest, RunningOutOfHandlesRecyclesCachedFiles) {
  constexpr int kFiles = 40;
  for (int i = 0; i < kFiles; ++i) tree_.File("f" + std::to_string(i), std::to_string(i));
  ChildResult result = RunInChild([&]() -> int {
    LRUHeap::Program().MDiscardAllV();
    int probe = ::dup(0);
    CHILD_CHECK(probe >= 0);
    ::close(probe);
    // Room for about ten more handles than are in use now.
    struct rlimit limit = {static_cast<rlim_t>(probe + 10), static_cast<rlim_t>(probe + 10)};
    CHILD_CHECK(::setrlimit(RLIMIT_NOFILE, &limit) == 0);
    for (int round = 0; round < 2; ++round) {
      for (int i = 0; i < kFiles; ++i) {
        Ref<OpenFile> file = Open("T:\\F" + std::to_string(i));
        CHILD_CHECK(file);
        CHILD_CHECK(Contents(file.get()) == std::to_string(i));
      }
    }
    CHILD_CHECK(ReportRecorder::reports().empty());
    // Now hold every file: the cache cannot free a handle.
    std::vector<Ref<OpenFile>> held;
    bool refused = false;
    for (int i = 0; i < kFiles && !refused; ++i) {
      Ref<OpenFile> file = Open("T:\\F" + std::to_string(i));
      if (file) {
        held.push_back(file);
      } else {
        refused = true;
      }
    }
    CHILD_CHECK(refused);
    CHILD_CHECK(ReportRecorder::reports().size() == 1);
    CHILD_CHECK(ReportRecorder::reports()[0].message == "open() handle recycling");
    CHILD_CHECK(ReportRecorder::reports()[0].code == EMFILE);
    return 0;
  });
  EXPECT_EQ(result.exit_code, 0) << result.err;
}

TEST_F(OpenFileTest, LocalFilesAreOnePerPath) {
  Ref<LocalFile> a = LocalFile::MakeU("T:\\SAME.TXT", 0);
  Ref<LocalFile> b = MMakeULocalFile(Path("t:\\same.txt").get());
  EXPECT_EQ(a.get(), b.get());
  Ref<LocalFile> other = LocalFile::MakeU("T:\\OTHER.TXT", 0);
  EXPECT_NE(a.get(), other.get());
}

}  // namespace open_file_test
