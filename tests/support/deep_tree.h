#pragma once

#include <string>

// A chain of directories below a root whose full host path is longer than the kernel
// takes in one piece (PATH_MAX), made and removed through directory handles. The deepest
// directory holds one file, "bottom.txt".
class DeepTree {
 public:
  // `levels` directories, each named by its level and padded with 'x' to `name_length`.
  DeepTree(const std::string& root, int levels, int name_length = 200);
  ~DeepTree();
  DeepTree(const DeepTree&) = delete;
  DeepTree& operator=(const DeepTree&) = delete;

  // The host name of a level (0 = the top one) and the host path down to it.
  std::string Name(int level) const;
  std::string Path(int level) const;
  int levels() const { return levels_; }

 private:
  std::string root_;
  int levels_;
  int name_length_;
};
