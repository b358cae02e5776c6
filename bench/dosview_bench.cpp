// Reading a directory into its ordered entry list against a plain readdir + fstatat loop.
// Target: MReadEntriesUList over a directory of 100,000 empty files, warm, costs at most 2.5
// times the plain loop.
//
//   build/bench/dosview_bench [--quick]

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

#include "app/program_packages.h"
#include "bench/bench_support.h"
#include "core/hash_package.h"
#include "core/list.h"
#include "files/dir_reader.h"
#include "paths/path_name.h"
#include "platform/dos_drives.h"

namespace {
using bench::Clock;
using bench::Median;
using bench::Milliseconds;

// Yields 0 when the read gave the empty item; any other result is taken to be a List, and its
// element count is returned.
size_t Count(HashItem* read) {
  return IsEmptyItem(read) ? 0 : static_cast<size_t>(static_cast<List*>(read)->count());
}

}  // namespace

int main(int argc, char** argv) {
  bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;
  // The file count stays at 100,000 even with --quick, the size the 2.5 target is stated for; only
  // the number of rounds shrinks.
  const int files = 100000;
  const int rounds = quick ? 5 : 9;

  const std::string pattern = bench::MakeScratchDirectory();
  if (pattern.empty()) return 1;
  const std::string dir = pattern;
  for (int i = 0; i < files; ++i) {
    std::string name = dir + "/File_" + std::to_string(i) + (i % 3 ? ".txt" : ".Dat");
    int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd >= 0) close(fd);
  }

  size_t plain_count = 0, dos_count = 0;
  std::vector<double> plain, dos;
  {
    // The Refs declared below are released at the end of this block, before the packages go away
    // and before the directory is removed.
    ProgramPackages packages;
    ResetDosDrives();
    MapDosDrive('B', dir);
    Ref<PathName> path = PathName::FromTextU("B:\\");
    bench::PlainDirectoryLoop(dir);  // warm the kernel's caches and the DOS names
    // This untimed read runs first, so the timed rounds all measure a warm read.
    Ref<HashItem> warm = MReadEntriesUList(path.get(), 0, "*.*");
    for (int r = 0; r < rounds; ++r) {
      // Each round times the plain loop and then the view back to back, so a change of load on the
      // machine touches both alike.
      auto t0 = Clock::now();
      plain_count = bench::PlainDirectoryLoop(dir);
      auto t1 = Clock::now();
      Ref<HashItem> read = MReadEntriesUList(path.get(), 0, "*.*");
      auto t2 = Clock::now();
      // The count is taken after t2, so it stays outside the measured time.
      dos_count = Count(read.get());
      plain.push_back(Milliseconds(t1 - t0));
      dos.push_back(Milliseconds(t2 - t1));
    }
  }
  std::filesystem::remove_all(dir);

  double plain_ms = Median(plain), dos_ms = Median(dos);
  std::printf("plain readdir+fstatat: %.1f ms for %zu entries\n", plain_ms, plain_count);
  std::printf("MReadEntriesUList:     %.1f ms for %zu entries\n", dos_ms, dos_count);
  std::printf("files=%d plain_ms=%.1f read_ms=%.1f ratio_vs_readdir=%.2f\n", files, plain_ms,
              dos_ms, dos_ms / plain_ms);
  // Exits with 1 when the last round's two counts differ.
  return dos_count == plain_count ? 0 : 1;
}
