// The main window follows what other programs do to the shown trees: with no key
// pressed, the list and the path-list totals come to show the disk again.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/key_decoder.h"
#include "support/child_process.h"
#include "viewer_screen.h"

namespace follow_disk_test {

constexpr char kQuitting[] = "Quitting program.";
// Long enough for a loaded machine, and the promise made to users.
constexpr int kWithinMs = 1000;

class FollowDiskTest : public ViewerScreenTest {
 protected:
  void SetUp() override {
    ViewerScreenTest::SetUp();
    const time_t noon = LocalTime(1999, 5, 6, 12, 0, 0);
    for (const char* tree : {"a", "b"}) {
      for (const char* name : {"gone.txt", "grow.txt", "keep.txt"}) {
        std::string path = std::string(tree) + "/" + name;
        tree_.File(path, std::string(name) == "grow.txt" ? "12" : "k");
        tree_.SetMtime(path, noon);
      }
    }
  }

  // Another process rewrites GROW.TXT in place (8 bytes), creates NEW.TXT and deletes
  // GONE.TXT, in both trees; then the key wait sleeps on the watch.
  void ChangeBothTrees() {
    ChildResult run = RunInChild([this] {
      const time_t later = LocalTime(2001, 1, 2, 3, 4, 6);
      for (const char* tree : {"a", "b"}) {
        std::string dir = tree_.Path(tree);
        int fd = ::open((dir + "/grow.txt").c_str(), O_WRONLY);  // no truncation, no rename
        CHILD_CHECK(fd >= 0);
        CHILD_CHECK(::write(fd, "12345678", 8) == 8);
        ::close(fd);
        timespec times[2] = {{later, 0}, {later, 0}};
        CHILD_CHECK(::utimensat(AT_FDCWD, (dir + "/grow.txt").c_str(), times, 0) == 0);
        FILE* f = std::fopen((dir + "/new.txt").c_str(), "w");
        CHILD_CHECK(f != nullptr);
        std::fputs(std::string(tree) == "a" ? "abc" : "abcd", f);
        std::fclose(f);
        CHILD_CHECK(::unlink((dir + "/gone.txt").c_str()) == 0);
      }
      return 0;
    });
    EXPECT_EQ(run.exit_code, 0) << run.err;
    console_.PushChangeWait(kWithinMs);
  }

  // The row of the file list's current line.
  int CurrentRow() {
    std::vector<int> rows = HighlightedRows();
    return rows.size() == 1 ? rows[0] : -1;
  }
};

TEST_F(FollowDiskTest, ChangesInBothTreesShowWithoutAKey) {
  // Rows: path heading 2, paths 3 and 4, separator 5, file heading 6, then
  // { Parent } 7, GONE.TXT 8, GROW.TXT 9, KEEP.TXT 10.
  KeySteps steps(console_);
  steps.Then(key::kDown);
  steps.Then(key::kDown);
  steps.Then(key::kDown, [&] {
    EXPECT_EQ(Inside(3), "  1          4      3 T:\\A *.*");
    EXPECT_EQ(Inside(4), "  2          4      3 T:\\B *.*");
    EXPECT_EQ(Inside(8).substr(0, 8), "GONE.TXT");
  });
  // No key: the change itself wakes the window.
  steps.Then(0, [&] {
    EXPECT_EQ(CurrentRow(), 10);
    ChangeBothTrees();
  });
  steps.Then(key::kEsc, [&] {
    EXPECT_EQ(console_.PendingKeys(), 0u);
    EXPECT_EQ(Inside(3), "  1         12      3 T:\\A *.*");
    EXPECT_EQ(Inside(4), "  2         13      3 T:\\B *.*");
    EXPECT_EQ(RowWith("GONE.TXT"), -1);
    const int grow = RowWith("GROW.TXT");
    ASSERT_NE(grow, -1);
    EXPECT_EQ(Inside(grow), "GROW.TXT ---- 12 -------- 8 2001-01-02 03:04:06 A---");
    EXPECT_NE(RowWith("NEW.TXT"), -1);
    // The cursor stays on its name.
    EXPECT_EQ(CurrentRow(), RowWith("KEEP.TXT"));
  });
  steps.Then(key::kEnter, [&] { EXPECT_TRUE(Shows(kQuitting)); });
  EXPECT_EQ(RunEntry({"T:\\A", "T:\\B"}), 0);
  EXPECT_EQ(steps.used(), steps.size());
}

TEST_F(FollowDiskTest, TheCursorOnADeletedNameGoesToItsNeighbour) {
  // { Parent } 7, AAA.TXT 8, GONE.TXT 9, GROW.TXT 10, KEEP.TXT 11.
  tree_.File("a/aaa.txt", "a");
  KeySteps steps(console_);
  steps.Then(key::kDown);
  steps.Then(key::kDown);
  steps.Then(0, [&] {
    EXPECT_EQ(CurrentRow(), RowWith("GONE.TXT"));
    ChangeBothTrees();
  });
  steps.Then(key::kEsc, [&] {
    EXPECT_EQ(RowWith("GONE.TXT"), -1);
    // The line before it, not the top of the list.
    EXPECT_EQ(CurrentRow(), 8);
    EXPECT_EQ(RowWith("AAA.TXT"), 8);
  });
  steps.Then(key::kEnter, [&] { EXPECT_TRUE(Shows(kQuitting)); });
  EXPECT_EQ(RunEntry({"T:\\A", "T:\\B"}), 0);
  EXPECT_EQ(steps.used(), steps.size());
}

// A command dialog acts on the entries it was opened over: the listing waits until
// it closes.
TEST_F(FollowDiskTest, AnOpenDialogHoldsTheRefreshUntilItCloses) {
  constexpr std::uint16_t kAltI = 0x1700;
  KeySteps steps(console_);
  steps.Then(kAltI);
  steps.Then(0, [&] {
    EXPECT_TRUE(Shows("Include Path"));
    ChangeBothTrees();
  });
  steps.Then(key::kEsc, [&] {
    // Beside the dialog (it opens over the names) the old lines still show their
    // times: GROW.TXT not rewritten.
    EXPECT_TRUE(Shows("Include Path"));
    EXPECT_NE(console_.RowBytes(9).find("-05-06 12:00:00"), std::string::npos);
    EXPECT_FALSE(Shows("2001-01-02"));
  });
  steps.Then(key::kEsc, [&] {
    EXPECT_FALSE(Shows("Include Path"));
    EXPECT_EQ(Inside(3), "  1         12      3 T:\\A *.*");
    EXPECT_EQ(RowWith("GONE.TXT"), -1);
    EXPECT_TRUE(Shows("2001-01-02"));
  });
  steps.Then(key::kEnter, [&] { EXPECT_TRUE(Shows(kQuitting)); });
  EXPECT_EQ(RunEntry({"T:\\A", "T:\\B"}), 0);
  EXPECT_EQ(steps.used(), steps.size());
}

// A shown tree that goes away stops nothing: no message comes by itself, and the
// window keeps what it showed.
TEST_F(FollowDiskTest, ATreeThatGoesAwayIsNotReportedByItself) {
  KeySteps steps(console_);
  steps.Then(0, [&] {
    ChildResult run = RunInChild([this] {
      std::error_code error;
      std::filesystem::remove_all(tree_.Path("b"), error);
      return error ? 1 : 0;
    });
    EXPECT_EQ(run.exit_code, 0) << run.err;
    console_.PushChangeWait(kWithinMs);
  });
  steps.Then(key::kEsc, [&] {
    EXPECT_FALSE(Shows("is unreadable"));
    EXPECT_EQ(Inside(4), "  2          4      3 T:\\B *.*");
  });
  steps.Then(key::kEnter, [&] { EXPECT_TRUE(Shows(kQuitting)); });
  EXPECT_EQ(RunEntry({"T:\\A", "T:\\B"}), 0);
  EXPECT_EQ(steps.used(), steps.size());
}

}  // namespace follow_disk_test
