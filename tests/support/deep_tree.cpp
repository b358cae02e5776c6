/*
 * Builds and removes a chain of deep directories one level at a time through directory handles, so
 * no call receives a path longer than one name. The constructor goes downward creating levels; the
 * destructor reopens the chain and removes the levels bottom-up.
 */
#include "support/deep_tree.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

DeepTree::DeepTree(const std::string& root, int levels, int name_length)
    : root_(root), levels_(levels), name_length_(name_length) {
  int dir = ::open(root_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  EXPECT_GE(dir, 0) << root_;
  for (int level = 0; level < levels_ && dir >= 0; ++level) {
    const std::string name = Name(level);
    EXPECT_EQ(::mkdirat(dir, name.c_str(), 0755), 0) << level;
    // Closing the parent after opening the child keeps at most two descriptors open. A failure
    // sets dir to -1, which ends the loop and skips the file.
    int child = ::openat(dir, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ::close(dir);
    dir = child;
  }
  if (dir >= 0) {
    int file = ::openat(dir, "bottom.txt", O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    EXPECT_GE(file, 0);
    if (file >= 0) {
      EXPECT_EQ(::write(file, "deep", 4), 4);
      ::close(file);
    }
    ::close(dir);
  }
}

DeepTree::~DeepTree() {
  // Down through handles, then empty each level from the bottom up.
  std::vector<int> dirs = {::open(root_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
  for (int level = 0; level < levels_ && dirs.back() >= 0; ++level) {
    dirs.push_back(::openat(dirs.back(), Name(level).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  }
  // The file is unlinked only when every level opened.
  if (static_cast<int>(dirs.size()) == levels_ + 1 && dirs.back() >= 0) {
    ::unlinkat(dirs.back(), "bottom.txt", 0);
  }
  // dirs[level] holds Name(level); going from the bottom up means each directory is already empty
  // when it is removed.
  for (int level = static_cast<int>(dirs.size()) - 2; level >= 0; --level) {
    if (dirs[level] >= 0) ::unlinkat(dirs[level], Name(level).c_str(), AT_REMOVEDIR);
  }
  for (int fd : dirs) {
    if (fd >= 0) ::close(fd);
  }
}

std::string DeepTree::Name(int level) const {
  std::string name = "level" + std::to_string(level) + "_";
  // With name_length 10, Name(3) is "level3_xxx"; a shorter length truncates the prefix instead.
  name.resize(static_cast<size_t>(name_length_), 'x');
  return name;
}

std::string DeepTree::Path(int level) const {
  std::string path = root_;
  for (int i = 0; i <= level; ++i) path += "/" + Name(i);
  return path;
}
