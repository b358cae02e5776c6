// Building the merged listing of three directories against `ls -l` of the same three.
// Each directory holds 20,000 empty files: names 1 to 13,333 are in all three with equal size
// and time, the rest are unique to their directory. Targets: the build through MTryUFileDir
// (cache emptied between runs) costs at most 2.0 times `LC_ALL=C ls -l A B C`, and the arena
// holds at most 400 bytes per merged name after the build (measured as the arena carved since
// before the first build, which also counts blocks freed and waiting for reuse).
// Then two directories of 100,000 files each (20,000 with --quick), half of the names in
// both, against one `find A B -maxdepth 1 -printf '%s %T@ %f\n'` stat pass over them
// in the same run. Target: ratio_vs_find at most 1.0.
//
//   build/bench/listing_bench [--quick]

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
#include "core/heap.h"
#include "core/list.h"
#include "listing/file_dir.h"
#include "platform/dos_drives.h"

namespace {
using bench::Clock;
using bench::Median;
using bench::Milliseconds;

bool MakeFile(const std::string& path, const timespec& when) {
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  timespec times[2] = {when, when};
  bool ok = futimens(fd, times) == 0;
  close(fd);
  return ok;
}
// Median build time of the merged listing of the directories at `dirs` under drive B.
double BuildMilliseconds(const std::vector<std::string>& dirs, int rounds, std::int32_t* names) {
  Ref<List> paths = List::EmptyU();
  for (const std::string& dir : dirs) {
    paths = List::AppendU(std::move(paths), PathName::FromTextU(("B:\\" + dir).c_str()));
  }
  Ref<ListSpec> spec = ListSpec::MakeU(std::move(paths), 0, nullptr);
  std::vector<double> ms;
  for (int r = 0; r <= rounds; ++r) {  // the first round warms up
    auto t0 = Clock::now();
    Ref<FileDir> fd = MTryUFileDir(spec.get());
    if (r > 0) ms.push_back(Milliseconds(Clock::now() - t0));
    if (!fd) return -1;
    *names = fd->entries()->count() - 1;
    fd.Reset();
    (void)MStoreUFileDir(spec.get(), nullptr);
  }
  return Median(ms);
}

// Two large directories against find's stat pass: the line with find_ms and ratio_vs_find.
int TwoLargeDirectories(bool quick) {
  const int per_directory = quick ? 20000 : 100000;
  const int rounds = quick ? 3 : 5;
  const std::string root = bench::MakeScratchDirectory();
  if (root.empty()) return 1;
  const timespec when{946684800, 0};
  for (const char* dir : {"A", "B"}) {
    std::string path = root + "/" + dir;
    mkdir(path.c_str(), 0755);
    for (int i = 0; i < per_directory; ++i) {
      // Even numbers in both directories, odd ones only in their own.
      std::string name = i % 2 == 0 ? "shared_" + std::to_string(i) + ".dat"
                                    : std::string(dir) + "_" + std::to_string(i) + ".dat";
      if (!MakeFile(path + "/" + name, when)) {
        perror("create");
        return 1;
      }
    }
  }
  usleep(100 * 1000);
  std::string find = "cd '" + root + "' && find A B -maxdepth 1 -printf '%s %T@ %f\\n' >/dev/null";
  std::int32_t names = 0;
  double build = 0;
  std::vector<double> find_ms;
  {
    ProgramPackages packages;
    ResetDosDrives();
    MapDosDrive('B', root);
    if (std::system(find.c_str()) != 0) return 1;
    build = BuildMilliseconds({"A", "B"}, rounds, &names);
    for (int r = 0; r < rounds; ++r) {
      auto t0 = Clock::now();
      if (std::system(find.c_str()) != 0) return 1;
      find_ms.push_back(Milliseconds(Clock::now() - t0));
    }
  }
  std::filesystem::remove_all(root);
  double found = Median(find_ms);
  std::printf("MTryUFileDir of two directories: %.1f ms for %d merged names\n", build, names);
  std::printf("find A B -maxdepth 1 -printf:    %.1f ms\n", found);
  std::printf("large_names=%d large_build_ms=%.1f find_ms=%.1f ratio_vs_find=%.2f\n", names, build,
              found, build / found);
  int expected = per_directory / 2 + 2 * (per_directory / 2);
  return names == expected ? 0 : 1;
}
}  // namespace

int main(int argc, char** argv) {
  bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;
  const int per_directory = 20000;
  const int shared = 13333;
  const int rounds = quick ? 5 : 9;

  const std::string pattern = bench::MakeScratchDirectory();
  if (pattern.empty()) return 1;
  const std::string root = pattern;
  const timespec when{946684800, 0};  // 2000-01-01
  for (const char* dir : {"A", "B", "C"}) {
    std::string path = root + "/" + dir;
    mkdir(path.c_str(), 0755);
    for (int i = 1; i <= per_directory; ++i) {
      std::string name = i <= shared ? "file_" + std::to_string(i) + ".txt"
                                     : std::string(dir) + "_only_" + std::to_string(i) + ".txt";
      if (!MakeFile(path + "/" + name, when)) {
        perror("create");
        return 1;
      }
    }
  }
  // Let the directories' times settle, so that a built listing counts as current.
  usleep(100 * 1000);

  std::string ls = "cd '" + root + "' && LC_ALL=C ls -l A B C >/dev/null";
  std::vector<double> build_ms, ls_ms;
  std::int32_t names = 0;
  double bytes_per_entry = 0;
  {
    ProgramPackages packages;
    ResetDosDrives();
    MapDosDrive('B', root);
    Ref<List> paths = List::EmptyU();
    for (const char* dir : {"B:\\A", "B:\\B", "B:\\C"}) {
      paths = List::AppendU(std::move(paths), PathName::FromTextU(dir));
    }
    Ref<ListSpec> spec = ListSpec::MakeU(std::move(paths), 0, nullptr);
    std::size_t arena_before = HeapPackage::Allocator().arena_used();
    // Warm up both: kernel caches, the DOS names, the programs.
    Ref<FileDir> warm = MTryUFileDir(spec.get());
    (void)MStoreUFileDir(spec.get(), nullptr);
    if (std::system(ls.c_str()) != 0) return 1;
    for (int r = 0; r < rounds; ++r) {
      auto t0 = Clock::now();
      Ref<FileDir> fd = MTryUFileDir(spec.get());
      auto t1 = Clock::now();
      if (std::system(ls.c_str()) != 0) return 1;
      auto t2 = Clock::now();
      build_ms.push_back(Milliseconds(t1 - t0));
      ls_ms.push_back(Milliseconds(t2 - t1));
      if (!fd) return 1;
      // Every entry but "{ Parent }".
      names = fd->entries()->count() - 1;
      bytes_per_entry =
          static_cast<double>(HeapPackage::Allocator().arena_used() - arena_before) / names;
      fd.Reset();
      (void)MStoreUFileDir(spec.get(), nullptr);
    }
  }
  std::filesystem::remove_all(root);

  double build = Median(build_ms), listing = Median(ls_ms);
  std::printf("MTryUFileDir of three directories: %.1f ms for %d merged names\n", build, names);
  std::printf("LC_ALL=C ls -l A B C:              %.1f ms\n", listing);
  std::printf("names=%d build_ms=%.1f ls_ms=%.1f ratio_vs_ls=%.2f bytes_per_entry=%.0f\n", names,
              build, listing, build / listing, bytes_per_entry);
  int expected = shared + 3 * (per_directory - shared);
  if (names != expected) return 1;
  return TwoLargeDirectories(quick);
}
