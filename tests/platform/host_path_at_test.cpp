/*
 * Tests HostStat and HostOpen on paths longer than PATH_MAX, built 24 levels deep by DeepTree. The
 * same table covers short and long paths that must succeed, and paths that must fail with ENOENT,
 * ENOTDIR or ENAMETOOLONG. Every path goes to both calls, so both must report the same error.
 */
#include "platform/host_path_at.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "support/deep_tree.h"
#include "support/temp_tree.h"

namespace host_path_at_test {

// Paths past PATH_MAX are reached stretch by stretch, and fail as the path would.
TEST(HostPathAt, LongPathsAreStatedAndOpenedAndFailAsTheyShould) {
  TempTree tree;
  DeepTree deep(tree.root(), 24);
  // The deepest level, already longer than PATH_MAX and holding bottom.txt.
  const std::string bottom = deep.Path(23);
  ASSERT_GT(bottom.size(), static_cast<size_t>(PATH_MAX));
  struct Case {
    std::string path;
    int error;
    bool directory;
  };
  const Case cases[] = {
      {tree.root(), 0, true},
      {bottom, 0, true},
      {bottom + "/", 0, true},
      {bottom + "/bottom.txt", 0, false},
      {bottom + "/none", ENOENT, false},
      {deep.Path(22) + "/none/" + deep.Name(23), ENOENT, false},
      {bottom + "/bottom.txt/" + deep.Name(1) + "/x", ENOTDIR, false},
      {"/" + std::string(NAME_MAX + 1, 'n'), ENAMETOOLONG, false},
      {"/" + std::string(PATH_MAX + 10, 'n'), ENAMETOOLONG, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path.size());
    struct stat st;
    EXPECT_EQ(HostStat(c.path, st, true), c.error);
    if (c.error == 0) {
      EXPECT_EQ(S_ISDIR(st.st_mode), c.directory);
    }
    int fd = HostOpen(c.path, O_RDONLY);
    // HostOpen reports failure through errno, HostStat through its return value.
    EXPECT_EQ(fd >= 0 ? 0 : errno, c.error);
    if (fd >= 0) ::close(fd);
  }
  int fd = HostOpen(bottom + "/bottom.txt", O_RDONLY);
  ASSERT_GE(fd, 0);
  char text[8];
  EXPECT_EQ(::read(fd, text, sizeof text), 4);
  EXPECT_EQ(std::string(text, 4), "deep");
  // Files opened this way are close-on-exec.
  EXPECT_EQ(::fcntl(fd, F_GETFD) & FD_CLOEXEC, FD_CLOEXEC);
  ::close(fd);
}

}  // namespace host_path_at_test
