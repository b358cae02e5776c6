#include "platform/entry_stats.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "support/temp_tree.h"

namespace entry_stats_test {

// What stat tells of an entry as a listing shows it: a link that resolves by its target.
struct Expected {
  int error = 0;
  bool is_symlink = false;
  struct stat st {};
};

Expected StatOf(int dir_fd, const std::string& name) {
  Expected e;
  if (::fstatat(dir_fd, name.c_str(), &e.st, AT_SYMLINK_NOFOLLOW) != 0) {
    e.error = errno;
    return e;
  }
  if (S_ISLNK(e.st.st_mode)) {
    e.is_symlink = true;
    struct stat target;
    if (::fstatat(dir_fd, name.c_str(), &target, 0) == 0) e.st = target;
  }
  return e;
}

void ExpectSame(const EntryStat& got, const Expected& want, const std::string& name) {
  ASSERT_EQ(got.error, want.error) << name;
  if (want.error != 0) return;
  EXPECT_EQ(got.is_symlink, want.is_symlink) << name;
  EXPECT_EQ(got.mode, want.st.st_mode) << name;
  EXPECT_EQ(got.uid, want.st.st_uid) << name;
  EXPECT_EQ(got.gid, want.st.st_gid) << name;
  EXPECT_EQ(got.size, static_cast<std::uint64_t>(want.st.st_size)) << name;
  EXPECT_EQ(got.device, want.st.st_dev) << name;
  EXPECT_EQ(got.inode, want.st.st_ino) << name;
  EXPECT_EQ(got.mtime.tv_sec, want.st.st_mtim.tv_sec) << name;
  EXPECT_EQ(got.mtime.tv_nsec, want.st.st_mtim.tv_nsec) << name;
  EXPECT_EQ(got.ctime.tv_sec, want.st.st_ctim.tv_sec) << name;
  EXPECT_EQ(got.ctime.tv_nsec, want.st.st_ctim.tv_nsec) << name;
}

class EntryStatsTest : public testing::Test {
 protected:
  // A directory of `files` files of different sizes and times, a directory, a link to a
  // file, a link to the directory, a dangling link, and names that do not exist.
  void Fill(const std::string& dir, int files) {
    if (dir_fd_ >= 0) ::close(dir_fd_);
    tree_.Dir(dir);
    tree_.Dir(dir + "/sub");
    tree_.Symlink(dir + "/to_file", "f0");
    tree_.Symlink(dir + "/to_dir", "sub");
    tree_.Symlink(dir + "/dangling", "nowhere");
    names_ = {"sub", "to_file", "to_dir", "dangling", "missing"};
    for (int i = 0; i < files; ++i) {
      std::string name = "f" + std::to_string(i);
      tree_.File(dir + "/" + name, std::string(static_cast<size_t>(i % 7), 'x'));
      tree_.SetMtime(dir + "/" + name, 1000000 + i, i % 1000);
      names_.push_back(name);
      // Missing names among the others, in later slices too.
      if (i % 1000 == 999) names_.push_back("gone" + std::to_string(i));
    }
    dir_fd_ = ::open(tree_.Path(dir).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(dir_fd_, 0);
  }

  ~EntryStatsTest() override {
    if (dir_fd_ >= 0) ::close(dir_fd_);
  }

  TempTree tree_;
  std::vector<std::string> names_;
  int dir_fd_ = -1;
};

TEST_F(EntryStatsTest, OneEntryAsStatTellsIt) {
  Fill("d", 3);
  for (const std::string& name : names_) {
    ExpectSame(StatEntryAt(dir_fd_, name.c_str()), StatOf(dir_fd_, name), name);
  }
  EXPECT_EQ(StatEntryAt(dir_fd_, "missing").error, ENOENT);
  EntryStat dangling = StatEntryAt(dir_fd_, "dangling");
  EXPECT_TRUE(dangling.is_symlink);
  EXPECT_TRUE(S_ISLNK(dangling.mode));
  EntryStat to_dir = StatEntryAt(dir_fd_, "to_dir");
  EXPECT_TRUE(to_dir.is_symlink);
  EXPECT_TRUE(S_ISDIR(to_dir.mode));
}

// Small directories are looked up by the reader, large ones by threads in slices: each
// entry must come out as stat tells it, in order, whichever did the work.
TEST_F(EntryStatsTest, EveryEntryInOrderSmallAndSliced) {
  for (int files : {0, 10, 5000}) {
    SCOPED_TRACE(files);
    Fill("d" + std::to_string(files), files);
    EntryStats stats(dir_fd_, names_.size(), [this](size_t i) { return names_[i].c_str(); });
    for (size_t i = 0; i < names_.size(); ++i) {
      ExpectSame(stats.Get(i), StatOf(dir_fd_, names_[i]), names_[i]);
    }
  }
}

// A reader that stops early (a failed entry, a search closed) ends the threads at once,
// also while they wait for it to catch up. The names repeat: enough of them to fill
// every slice the threads may run ahead.
TEST_F(EntryStatsTest, StoppingEarlyEndsTheThreads) {
  Fill("d", 20);
  const std::vector<std::string> few = names_;
  while (names_.size() < 100000) names_.push_back(few[names_.size() % few.size()]);
  for (size_t read : {0, 1, 700, 40000}) {
    EntryStats stats(dir_fd_, names_.size(), [this](size_t i) { return names_[i].c_str(); });
    for (size_t i = 0; i < read; ++i)
      ExpectSame(stats.Get(i), StatOf(dir_fd_, names_[i]), names_[i]);
  }
}

}  // namespace entry_stats_test
