// Reading a directory through the DOS view against a plain readdir + fstatat loop.
// Target: find first / find next over a directory of 100,000 files costs at most 2.5 times
// the plain loop (names read anew each run, so the DOS-name map is built every time).
//
//   build/bench/dos_find [--quick]

#include "platform/dos_find.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "platform/dos_dir_cache.h"
#include "platform/dos_drives.h"

namespace {
using bench::Clock;
using bench::Median;
using bench::Milliseconds;

size_t DosLoop() {
  ClearDosNameCache();
  DosFind find;
  if (find.Start("B:\\", "*.*", 0x16) != 0) return 0;
  DosFindData data;
  size_t count = 0;
  while (find.Next(data)) ++count;
  return count;
}
}  // namespace

int main(int argc, char** argv) {
  bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;
  const int files = quick ? 20000 : 100000;
  const int rounds = quick ? 5 : 7;

  const std::string pattern = bench::MakeScratchDirectory();
  if (pattern.empty()) return 1;
  const std::string dir = pattern;
  for (int i = 0; i < files; ++i) {
    // Mixed case and a few colliding names, as real trees have.
    std::string name = dir + "/File_" + std::to_string(i) + (i % 3 ? ".txt" : ".Dat");
    if (i % 1000 == 0) name = dir + "/file_" + std::to_string(i) + ".TXT";
    int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd >= 0) close(fd);
  }
  ResetDosDrives();
  MapDosDrive('B', dir);

  std::vector<double> plain, dos;
  size_t plain_count = 0, dos_count = 0;
  bench::PlainDirectoryLoop(dir);  // warm the kernel's caches
  for (int r = 0; r < rounds; ++r) {
    auto t0 = Clock::now();
    plain_count = bench::PlainDirectoryLoop(dir);
    auto t1 = Clock::now();
    dos_count = DosLoop();
    auto t2 = Clock::now();
    plain.push_back(Milliseconds(t1 - t0));
    dos.push_back(Milliseconds(t2 - t1));
  }
  std::sort(plain.begin(), plain.end());
  std::sort(dos.begin(), dos.end());
  double plain_ms = plain[plain.size() / 2], dos_ms = dos[dos.size() / 2];
  std::filesystem::remove_all(dir);

  std::printf("plain readdir+fstatat: %.1f ms for %zu entries\n", plain_ms, plain_count);
  std::printf("DOS find first/next:   %.1f ms for %zu entries\n", dos_ms, dos_count);
  std::printf("files=%d plain_ms=%.1f find_ms=%.1f ratio=%.2f target_ratio=2.5\n", files, plain_ms,
              dos_ms, dos_ms / plain_ms);
  return dos_count == plain_count ? 0 : 1;
}
