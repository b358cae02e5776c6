#pragma once

// What the benchmarks share: timing, the median of rounds, a scratch directory, files
// made with a given time, an output that only counts lines, and the plain readdir +
// fstatat loop that directory reading is measured against.

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <streambuf>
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

// A file holding the content, modified at `when`: false on failure.
inline bool MakeFile(const std::string& path, const std::string& content, const timespec& when) {
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  bool ok = write(fd, content.data(), content.size()) == static_cast<ssize_t>(content.size());
  timespec times[2] = {when, when};
  ok = ok && futimens(fd, times) == 0;
  close(fd);
  return ok;
}

// Counts what is written and keeps nothing.
class CountingBuffer : public std::streambuf {
 public:
  long lines = 0;

 protected:
  int overflow(int c) override {
    if (c == '\n') ++lines;
    return c;
  }
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    for (std::streamsize i = 0; i < n; ++i) lines += s[i] == '\n' ? 1 : 0;
    return n;
  }
};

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
