#include "platform/dir_watch.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

#include "platform/fault_injection.h"
#include "platform/headless_console.h"
#include "support/child_process.h"
#include "support/dos_test_drive.h"
#include "support/temp_tree.h"

namespace dir_watch_test {

class DirWatchTest : public testing::Test {
 protected:
  DirWatchTest() : drive_('T', tree_.root()) { DirWatchReset(); }
  ~DirWatchTest() override { DirWatchReset(); }

  TempTree tree_;
  ScopedDosDrive drive_;
};

// Each change another program can make in a watched directory, including those that
// leave the directory's own times alone.
TEST_F(DirWatchTest, EveryKindOfChangeBreaksTheMark) {
  struct Case {
    const char* what;
    std::function<void(TempTree&)> change;
  };
  const Case cases[] = {
      {"rewritten in place",
       [](TempTree& t) {
         FILE* f = std::fopen(t.Path("d/old.txt").c_str(), "r+");
         ASSERT_NE(f, nullptr);
         std::fputs("longer than before", f);
         std::fclose(f);
       }},
      {"created", [](TempTree& t) { t.File("d/new.txt", "n"); }},
      {"deleted", [](TempTree& t) { ASSERT_EQ(::unlink(t.Path("d/old.txt").c_str()), 0); }},
      {"renamed",
       [](TempTree& t) {
         ASSERT_EQ(std::rename(t.Path("d/old.txt").c_str(), t.Path("d/other.txt").c_str()), 0);
       }},
      {"made read-only", [](TempTree& t) { t.Chmod("d/old.txt", 0444); }},
      {"touched", [](TempTree& t) { t.SetMtime("d/old.txt", 1000000000); }},
      {"subdirectory made", [](TempTree& t) { t.Dir("d/sub"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DirWatchReset();
    tree_.File("d/old.txt", "old");
    tree_.File("quiet/q.txt", "q");
    DirWatchMark mark = DirWatchMarkNow("T:\\D");
    DirWatchMark quiet = DirWatchMarkNow("T:\\QUIET");
    ASSERT_NE(mark.serial, 0u);
    EXPECT_TRUE(DirWatchUnchanged(mark));
    // Reading changes nothing.
    EXPECT_EQ(tree_.Read("d/old.txt"), "old");
    EXPECT_TRUE(DirWatchUnchanged(mark));
    c.change(tree_);
    EXPECT_FALSE(DirWatchUnchanged(mark));
    EXPECT_TRUE(DirWatchUnchanged(quiet));
    // A mark taken after the change holds again.
    EXPECT_TRUE(DirWatchUnchanged(DirWatchMarkNow("T:\\D")));
    std::filesystem::remove_all(tree_.Path("d"));
    std::filesystem::remove_all(tree_.Path("quiet"));
  }
}

TEST_F(DirWatchTest, AnArchiveFileIsWatchedItself) {
  tree_.File("a.zip", "PK");
  DirWatchMark mark = DirWatchMarkNow("T:\\A.ZIP");
  ASSERT_NE(mark.serial, 0u);
  tree_.File("a.zip", "PK and more");
  EXPECT_FALSE(DirWatchUnchanged(mark));
  // Replaced by another file: the old watch is gone, a new mark follows the new file.
  DirWatchMark second = DirWatchMarkNow("T:\\A.ZIP");
  tree_.File("b.zip", "PK");
  ASSERT_EQ(std::rename(tree_.Path("b.zip").c_str(), tree_.Path("a.zip").c_str()), 0);
  EXPECT_FALSE(DirWatchUnchanged(second));
  DirWatchMark third = DirWatchMarkNow("T:\\A.ZIP");
  EXPECT_NE(third.serial, second.serial);
  EXPECT_TRUE(DirWatchUnchanged(third));
}

TEST_F(DirWatchTest, TwoTextsOfOneDirectoryShareAWatch) {
  tree_.Dir("d");
  tree_.Symlink("link", "d");
  DirWatchMark direct = DirWatchMarkNow("T:\\D");
  DirWatchMark linked = DirWatchMarkNow("T:\\LINK");
  EXPECT_EQ(direct.serial, linked.serial);
  EXPECT_EQ(DirWatchCount(), 1);
  // Keeping one text keeps the watch; keeping neither ends it.
  DirWatchKeepOnly({"T:\\LINK"});
  EXPECT_TRUE(DirWatchUnchanged(direct));
  DirWatchKeepOnly({});
  EXPECT_EQ(DirWatchCount(), 0);
  EXPECT_FALSE(DirWatchUnchanged(direct));
  tree_.File("d/x", "x");
  EXPECT_FALSE(DirWatchCollect());
}

// A link turned to another directory: the text follows it, and the old watch ends.
TEST_F(DirWatchTest, ATextThatNamesAnotherDirectoryNowFollowsIt) {
  tree_.Dir("d1");
  tree_.Dir("d2");
  tree_.Symlink("link", "d1");
  DirWatchMark first = DirWatchMarkNow("T:\\LINK");
  ASSERT_NE(first.serial, 0u);
  ASSERT_EQ(::unlink(tree_.Path("link").c_str()), 0);
  tree_.Symlink("link", "d2");
  DirWatchMark second = DirWatchMarkNow("T:\\LINK");
  EXPECT_NE(second.serial, first.serial);
  EXPECT_EQ(DirWatchCount(), 1);
  tree_.File("d1/x", "x");
  EXPECT_TRUE(DirWatchUnchanged(second));
  tree_.File("d2/y", "y");
  EXPECT_FALSE(DirWatchUnchanged(second));
}

TEST_F(DirWatchTest, NothingToWatchGivesNoMark) {
  EXPECT_EQ(DirWatchMarkNow("T:\\NOT-THERE").serial, 0u);
  EXPECT_EQ(DirWatchMarkNow("Q:\\NO-DRIVE").serial, 0u);
  EXPECT_FALSE(DirWatchUnchanged(DirWatchMark{}));
}

// At the system's limit nothing more is watched, and the log says so once.
TEST_F(DirWatchTest, TheWatchLimitIsLoggedOnce) {
  tree_.Dir("a");
  tree_.Dir("b");
  ChildResult run = RunInChild([] {
    ScopedFault full(PlatformCall::kWatch, ENOSPC, 1, true);
    CHILD_CHECK(DirWatchMarkNow("T:\\A").serial == 0);
    CHILD_CHECK(DirWatchMarkNow("T:\\B").serial == 0);
    return 0;
  });
  EXPECT_EQ(run.exit_code, 0) << run.err;
  const std::string limit = "no more directories can be watched";
  size_t first = run.err.find(limit);
  ASSERT_NE(first, std::string::npos) << run.err;
  EXPECT_EQ(run.err.find(limit, first + 1), std::string::npos) << run.err;
}

// The key wait reports a burst of changes once, after it settled.
TEST_F(DirWatchTest, ABurstOfChangesWakesTheKeyWaitOnce) {
  tree_.Dir("build");
  HeadlessConsole console;
  console.Start();
  ASSERT_NE(DirWatchMarkNow("T:\\BUILD").serial, 0u);
  ChildResult run = RunInChild([this] {
    for (int i = 0; i < 2000; ++i) {
      FILE* f = std::fopen(tree_.Path("build/o" + std::to_string(i)).c_str(), "w");
      if (f == nullptr) return 1;
      std::fputs("object", f);
      std::fclose(f);
    }
    return 0;
  });
  ASSERT_EQ(run.exit_code, 0);
  console.PushChangeWait(2000);
  console.PushChangeWait(300);
  console.PushKey('x');
  EXPECT_EQ(console.WaitKey(), key::kChanged);
  // Nothing new: the second wait runs out and the script goes on.
  EXPECT_EQ(console.WaitKey(), 'x');
  EXPECT_EQ(console.FallbacksUsed(), 0);
}

TEST_F(DirWatchTest, TheLookAheadPollNeverWaitsForChanges) {
  tree_.Dir("d");
  HeadlessConsole console;
  console.Start();
  ASSERT_NE(DirWatchMarkNow("T:\\D").serial, 0u);
  tree_.File("d/x", "x");
  console.PushChangeWait(2000);
  EXPECT_EQ(console.PollKey(), 0);
  EXPECT_EQ(console.PendingKeys(), 1u);
  EXPECT_EQ(console.WaitKey(), key::kChanged);
}

TEST(ChangeDebounce, DueWhenQuietOrAfterTheLongestWait) {
  ChangeDebounce debounce;
  EXPECT_EQ(debounce.WaitMs(), -1);
  debounce.Note();
  int wait = debounce.WaitMs();
  EXPECT_GT(wait, 0);
  EXPECT_LE(wait, ChangeDebounce::kQuietMs);
  // Changes that keep coming push the report back, but not past the longest wait.
  for (int i = 0; i < 12; ++i) {
    ::usleep(50 * 1000);
    debounce.Note();
  }
  EXPECT_EQ(debounce.WaitMs(), 0);
  debounce.Clear();
  EXPECT_EQ(debounce.WaitMs(), -1);
}

}  // namespace dir_watch_test
