// Synchronization of two trees against rsync over the same two. Each tree holds 100,000
// small files in 1,000 directories (10,000 in 100 with --quick); on each side 1% of the
// files are newer than the other side's and 1% are missing. Measured: the plan
// (`qim --plan=mirror=1 A B`, done in this process, lines written to nowhere) against
// `rsync -an --delete A/ B/`, and the run (`qim --sync=mirror=1 --yes A B`, plan
// included) against `rsync -a --delete A/ B/`, with B put back between rounds. The aims
// are plan_ratio_vs_rsync <= 1.0 and run_ratio_vs_rsync <= 1.5.
//
//   build/bench/sync_bench [--quick]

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
#include "app/sync_command.h"
#include "app/tree_report.h"
#include "bench/bench_support.h"
#include "core/errors.h"
#include "core/lru_heap.h"

namespace {
using bench::Clock;
using bench::CountingBuffer;
using bench::MakeFile;
using bench::Median;
using bench::Milliseconds;

constexpr int kPerDirectory = 100;
const timespec kWhen{946684800, 0};   // 2000-01-01
const timespec kLater{978307200, 0};  // 2001-01-01

// What file f of a directory holds in a tree: A's are newer at 7, B's at 17; A lacks 27,
// B lacks 37. False when the tree lacks it.
bool Content(char tree, int d, int f, std::string& content, timespec& when) {
  if ((tree == 'A' && f == 27) || (tree == 'B' && f == 37)) return false;
  content = "file " + std::to_string(d) + "/" + std::to_string(f) + "\n";
  when = kWhen;
  if ((tree == 'A' && f == 7) || (tree == 'B' && f == 17)) {
    content += "changed in " + std::string(1, tree) + "\n";
    when = kLater;
  }
  return true;
}

// Writes a tree, or (again) only the files in which the trees differ.
bool WriteTree(const std::string& top, char tree, int directories, bool differences_only) {
  mkdir(top.c_str(), 0755);
  for (int d = 0; d < directories; ++d) {
    const std::string dir = top + "/dir" + std::to_string(d);
    mkdir(dir.c_str(), 0755);
    for (int f = 0; f < kPerDirectory; ++f) {
      if (differences_only && f != 7 && f != 17 && f != 27 && f != 37) continue;
      const std::string path = dir + "/file" + std::to_string(f) + ".txt";
      std::string content;
      timespec when;
      if (!Content(tree, d, f, content, when)) {
        unlink(path.c_str());
      } else if (!MakeFile(path, content, when)) {
        perror("create");
        return false;
      }
    }
  }
  return true;
}

SyncOptions Options(const std::string& root, bool run) {
  SyncOptions options;
  options.report.paths = {root + "/A", root + "/B"};
  options.rule = "mirror=1";
  options.run = run;
  options.yes = run;
  return options;
}
}  // namespace

int main(int argc, char** argv) {
  const bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;
  const int directories = quick ? 100 : 1000;
  const int rounds = 3;

  const std::string root = bench::MakeScratchDirectory();
  if (root.empty()) return 1;
  if (!WriteTree(root + "/A", 'A', directories, false) ||
      !WriteTree(root + "/B", 'B', directories, false)) {
    return 1;
  }
  const std::string from = "'" + root + "/A/' '" + root + "/B/' >/dev/null";
  const std::string rsync_plan = "rsync -an --delete " + from;
  const std::string rsync_run = "rsync -a --delete " + from;
  std::vector<double> plan_ms, rsync_plan_ms, run_ms, rsync_run_ms;
  long lines = 0;
  int plan_status = 0, run_status = 0, same = 0;
  {
    ProgramPackages packages;
    SetErrorNotice(nullptr);
    std::ostringstream errors;
    {
      // Warm up both: kernel caches and the programs.
      CountingBuffer nowhere;
      std::ostream out(&nowhere);
      PlanTreesI(Options(root, false), out, errors);
      LRUHeap::Program().MDiscardAllV();
    }
    if (std::system(rsync_plan.c_str()) != 0) return 1;
    for (int r = 0; r < rounds; ++r) {
      CountingBuffer nowhere;
      std::ostream out(&nowhere);
      auto t0 = Clock::now();
      plan_status = PlanTreesI(Options(root, false), out, errors);
      auto t1 = Clock::now();
      LRUHeap::Program().MDiscardAllV();
      if (std::system(rsync_plan.c_str()) != 0) return 1;
      auto t2 = Clock::now();
      plan_ms.push_back(Milliseconds(t1 - t0));
      rsync_plan_ms.push_back(Milliseconds(t2 - t1));
      lines = nowhere.lines;
    }
    for (int r = 0; r < rounds; ++r) {
      CountingBuffer nowhere;
      std::ostream out(&nowhere);
      auto t0 = Clock::now();
      run_status = PlanTreesI(Options(root, true), out, errors);
      auto t1 = Clock::now();
      LRUHeap::Program().MDiscardAllV();
      // The run made the trees the same.
      ReportOptions report;
      report.paths = {root + "/A", root + "/B"};
      CountingBuffer rest;
      std::ostream left(&rest);
      same += ReportTreesI(report, left, errors) == 0 ? 1 : 0;
      LRUHeap::Program().MDiscardAllV();
      if (!WriteTree(root + "/B", 'B', directories, true)) return 1;
      auto t2 = Clock::now();
      if (std::system(rsync_run.c_str()) != 0) return 1;
      auto t3 = Clock::now();
      if (!WriteTree(root + "/B", 'B', directories, true)) return 1;
      run_ms.push_back(Milliseconds(t1 - t0));
      rsync_run_ms.push_back(Milliseconds(t3 - t2));
    }
    if (plan_status != 1 || run_status != 0) std::fputs(errors.str().c_str(), stderr);
  }
  std::filesystem::remove_all(root);

  const double plan = Median(plan_ms), rsync_n = Median(rsync_plan_ms);
  const double run = Median(run_ms), rsync_a = Median(rsync_run_ms);
  std::printf("qim --plan=mirror=1 of two trees:   %.1f ms, %ld lines\n", plan, lines);
  std::printf("rsync -an --delete:                 %.1f ms\n", rsync_n);
  std::printf("qim --sync=mirror=1 --yes:          %.1f ms\n", run);
  std::printf("rsync -a --delete:                  %.1f ms\n", rsync_a);
  std::printf(
      "files=%d plan_ms=%.1f rsync_n_ms=%.1f plan_ratio_vs_rsync=%.2f run_ms=%.1f "
      "rsync_ms=%.1f run_ratio_vs_rsync=%.2f\n",
      directories * kPerDirectory, plan, rsync_n, plan / rsync_n, run, rsync_a, run / rsync_a);
  // Four actions a directory (two copies, one copy in, one delete) and two totals.
  const bool right =
      plan_status == 1 && run_status == 0 && same == rounds && lines == 4L * directories + 2;
  return right ? 0 : 1;
}
