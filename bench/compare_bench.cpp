// The difference report of two trees against rsync's dry run over the same two. Each tree
// holds 100,000 small files in 1,000 directories (10,000 in 100 with --quick); in the
// second tree 1% of the files have other contents and times. Measured: `qim --report A B`
// done in this process (trees read and compared, lines written to nowhere) against
// `rsync -an --itemize-changes --delete A/ B/`. The aim is ratio_vs_rsync <= 1.0.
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
#include "platform/dos_drives.h"

namespace {
using bench::Clock;
using bench::Median;
using bench::Milliseconds;

bool MakeFile(const std::string& path, const std::string& content, const timespec& when) {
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

  const std::string rsync =
      "rsync -an --itemize-changes --delete '" + root + "/A/' '" + root + "/B/' >/dev/null";
  std::vector<double> report_ms, rsync_ms;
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
    LRUHeap::Program().MDiscardAllV();
  }
  std::filesystem::remove_all(root);

  double report = Median(report_ms), copy = Median(rsync_ms);
  std::printf("qim --report of two trees:         %.1f ms, %ld lines\n", report, lines);
  std::printf("rsync -an --itemize-changes:       %.1f ms\n", copy);
  std::printf("files=%d changed=%d report_ms=%.1f rsync_ms=%.1f ratio_vs_rsync=%.2f\n",
              directories * per_directory, changed, report, copy, report / copy);
  return status == 1 && lines == changed ? 0 : 1;
}
