// The difference report of two trees against rsync's dry run over the same two. Each tree
// holds 100,000 small files in 1,000 directories (10,000 in 100 with --quick); in the
// second tree 1% of the files have other contents and times. Measured: `qim --report A B`
// done in this process (trees read and compared, lines written to nowhere) against
// `rsync -an --itemize-changes --delete A/ B/`. The aim is ratio_vs_rsync <= 1.0.
//
// Content checks, each against the tool that answers the same question:
// - content_ratio_vs_diff: `qim --report --content` of A and a copy of it whose times all
//   differ (every file must be read), without the cache, against `diff -rq`; aim <= 1.0;
// - big_ratio_vs_cmp: a 1 GiB pair (64 MiB with --quick) differing in its last byte
//   against `cmp`; aim <= 1.2;
// - cached_ratio: the second `--report --content` of the same trees, its verdicts taken
//   from the cache file the first one wrote, against the first; aim <= 0.2.
//
//   build/bench/compare_bench [--quick]

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <ostream>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#include "app/program_packages.h"
#include "app/tree_report.h"
#include "bench/bench_support.h"
#include "core/lru_heap.h"
#include "files/content_cache.h"
#include "platform/dos_drives.h"

namespace {
using bench::Clock;
using bench::CountingBuffer;
using bench::MakeFile;
using bench::Median;
using bench::Milliseconds;

}  // namespace

int main(int argc, char** argv) {
  bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;
  const int directories = quick ? 100 : 1000;
  const int per_directory = 100;
  const int rounds = quick ? 3 : 5;

  const std::string root = bench::MakeScratchDirectory();
  if (root.empty()) return 1;
  const timespec when{946684800, 0};   // 2000-01-01
  const timespec later{978307200, 0};  // 2001-01-01
  int changed = 0;
  for (const char* tree : {"A", "B"}) {
    std::string top = root + "/" + tree;
    mkdir(top.c_str(), 0755);
    for (int d = 0; d < directories; ++d) {
      std::string dir = top + "/dir" + std::to_string(d);
      mkdir(dir.c_str(), 0755);
      for (int f = 0; f < per_directory; ++f) {
        bool change = tree[0] == 'B' && (d * per_directory + f) % 100 == 7;
        std::string content = "file " + std::to_string(d) + "/" + std::to_string(f) + "\n";
        if (change) content += "changed\n";
        changed += change ? 1 : 0;
        if (!MakeFile(dir + "/file" + std::to_string(f) + ".txt", content, change ? later : when)) {
          perror("create");
          return 1;
        }
      }
    }
  }

  // The copy for content checks: the bytes of A, every time another.
  const timespec copied{1009843200, 0};  // 2002-01-01
  {
    std::string top = root + "/C";
    mkdir(top.c_str(), 0755);
    for (int d = 0; d < directories; ++d) {
      std::string dir = top + "/dir" + std::to_string(d);
      mkdir(dir.c_str(), 0755);
      for (int f = 0; f < per_directory; ++f) {
        std::string content = "file " + std::to_string(d) + "/" + std::to_string(f) + "\n";
        if (!MakeFile(dir + "/file" + std::to_string(f) + ".txt", content, copied)) {
          perror("create");
          return 1;
        }
      }
    }
  }
  const std::size_t big_size = quick ? (64u << 20) : (1u << 30);
  for (const char* tree : {"BIGA", "BIGB"}) {
    const std::string top = root + "/" + tree;
    mkdir(top.c_str(), 0755);
    const std::string path = top + "/big.bin";
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return 1;
    std::string block(1 << 20, '\0');
    for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<char>(i * 131 % 251);
    for (std::size_t done = 0; done < big_size; done += block.size()) {
      if (done + block.size() == big_size && tree[3] == 'B') block.back() ^= 1;
      if (write(fd, block.data(), block.size()) != static_cast<ssize_t>(block.size())) return 1;
    }
    timespec times[2] = {tree[3] == 'A' ? when : later, tree[3] == 'A' ? when : later};
    futimens(fd, times);
    close(fd);
  }
  const std::string cache_home = root + "/cache";
  mkdir(cache_home.c_str(), 0700);
  setenv("XDG_CACHE_HOME", cache_home.c_str(), 1);

  const std::string rsync =
      "rsync -an --itemize-changes --delete '" + root + "/A/' '" + root + "/B/' >/dev/null";
  std::vector<double> report_ms, rsync_ms, content_ms, diff_ms, big_ms, cmp_ms, first_ms, second_ms;
  bool content_ok = true, big_ok = true;
  long lines = 0;
  int status = 0;
  {
    ProgramPackages packages;
    ResetDosDrives();
    MapDosDrive('B', root);
    ReportOptions options;
    options.paths = {"B:\\A", "B:\\B"};
    std::ostringstream errors;
    // Warm up both: kernel caches and the programs.
    {
      CountingBuffer nowhere;
      std::ostream out(&nowhere);
      ReportTreesI(options, out, errors);
    }
    if (std::system(rsync.c_str()) != 0) return 1;
    for (int r = 0; r < rounds; ++r) {
      CountingBuffer nowhere;
      std::ostream out(&nowhere);
      auto t0 = Clock::now();
      status = ReportTreesI(options, out, errors);
      auto t1 = Clock::now();
      if (std::system(rsync.c_str()) != 0) return 1;
      auto t2 = Clock::now();
      report_ms.push_back(Milliseconds(t1 - t0));
      rsync_ms.push_back(Milliseconds(t2 - t1));
      lines = nowhere.lines;
    }

    // Content checks: every file read, nothing remembered from an earlier round.
    ReportOptions content = options;
    content.paths = {"B:\\A", "B:\\C"};
    content.rules.content = true;
    content.cache = false;
    const std::string diff = "diff -rq '" + root + "/A' '" + root + "/C' >/dev/null";
    ReportOptions big = content;
    big.paths = {"B:\\BIGA", "B:\\BIGB"};
    const std::string cmp =
        "cmp -s '" + root + "/BIGA/big.bin' '" + root + "/BIGB/big.bin' >/dev/null";
    ReportOptions cached = content;
    cached.cache = true;
    auto report = [&errors](const ReportOptions& run, int& result) {
      CountingBuffer nowhere;
      std::ostream out(&nowhere);
      auto t0 = Clock::now();
      result = ReportTreesI(run, out, errors);
      return Milliseconds(Clock::now() - t0);
    };
    auto tool = [](const std::string& command) {
      auto t0 = Clock::now();
      const int result = std::system(command.c_str());
      return std::make_pair(Milliseconds(Clock::now() - t0), result);
    };
    int result = 0;
    ContentCache::Session().Clear();
    report(content, result);
    tool(diff);
    for (int r = 0; r < rounds; ++r) {
      ContentCache::Session().Clear();
      content_ms.push_back(report(content, result));
      content_ok = content_ok && result == 0;
      auto [ms, diff_result] = tool(diff);
      diff_ms.push_back(ms);
      content_ok = content_ok && diff_result == 0;
    }
    for (int r = 0; r < rounds; ++r) {
      ContentCache::Session().Clear();
      big_ms.push_back(report(big, result));
      big_ok = big_ok && result == 1;
      auto [ms, cmp_result] = tool(cmp);
      cmp_ms.push_back(ms);
      big_ok = big_ok && cmp_result != 0;
    }
    for (int r = 0; r < rounds; ++r) {
      // A first run as a new process makes it, and a second one as the next process.
      ContentCache::Session().Clear();
      std::filesystem::remove(cache_home + "/qim/content-v1");
      first_ms.push_back(report(cached, result));
      content_ok = content_ok && result == 0;
      ContentCache::Session().Clear();
      second_ms.push_back(report(cached, result));
      content_ok = content_ok && result == 0;
    }
    ContentCache::Session().Clear();
    LRUHeap::Program().MDiscardAllV();
  }
  std::filesystem::remove_all(root);

  double report = Median(report_ms), copy = Median(rsync_ms);
  const double content = Median(content_ms), diff = Median(diff_ms);
  const double big = Median(big_ms), cmp = Median(cmp_ms);
  const double first = Median(first_ms), second = Median(second_ms);
  std::printf("qim --report of two trees:         %.1f ms, %ld lines\n", report, lines);
  std::printf("rsync -an --itemize-changes:       %.1f ms\n", copy);
  std::printf("qim --report --content, all read:  %.1f ms\n", content);
  std::printf("diff -rq:                          %.1f ms\n", diff);
  std::printf("qim --report --content, big pair:  %.1f ms\n", big);
  std::printf("cmp:                               %.1f ms\n", cmp);
  std::printf("--content, cache made / used:      %.1f ms / %.1f ms\n", first, second);
  std::printf(
      "files=%d changed=%d report_ms=%.1f rsync_ms=%.1f ratio_vs_rsync=%.2f "
      "content_ms=%.1f diff_ms=%.1f content_ratio_vs_diff=%.2f big_mib=%zu big_ms=%.1f "
      "cmp_ms=%.1f big_ratio_vs_cmp=%.2f cached_ratio=%.2f\n",
      directories * per_directory, changed, report, copy, report / copy, content, diff,
      content / diff, big_size >> 20, big, cmp, big / cmp, second / first);
  return status == 1 && lines == changed && content_ok && big_ok ? 0 : 1;
}
