#pragma once

// What the benchmarks share: timing, the median of rounds, a scratch directory,
// and the plain readdir + fstatat loop that directory reading is measured against.

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

namespace bench {

using Clock = std::chrono::steady_clock;

inline double Milliseconds(Clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

inline double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// A fresh directory under $TMPDIR (else /var/tmp); empty, with a message, on failure.
inline std::string MakeScratchDirectory() {
  const char* base = getenv("TMPDIR");
  std::string pattern = std::string(base && *base ? base : "/var/tmp") + "/qim-bench-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) {
    perror("mkdtemp");
    return {};
  }
  return pattern;
}

// Every name of a directory but . and .., with its status: what the DOS view adds to.
inline size_t PlainDirectoryLoop(const std::string& dir) {
  int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  DIR* d = fdopendir(fd);
  if (d == nullptr) return 0;
  size_t count = 0;
  while (dirent* e = readdir(d)) {
    if (e->d_name[0] == '.' && (e->d_name[1] == 0 || (e->d_name[1] == '.' && e->d_name[2] == 0)))
      continue;
    struct stat st;
    if (fstatat(dirfd(d), e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0) ++count;
  }
  closedir(d);
  return count;
}

}  // namespace bench
