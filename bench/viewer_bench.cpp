// The text viewer over a large file: paging through its lines a screen at a time, forward
// and back, and searching it from start to end with the viewer's search, against
// `grep -c -i -F` of the same string over the same file (case-insensitive, as the viewer
// searches). Each round opens the file anew, so every block is read from the system; the
// system's page cache is warm for both. Target: ratio_vs_grep (viewer search time / grep
// time) at most 4.
//
// Then a sparse 5 GiB file (all NUL bytes, no line feed, costing no disk): opening it
// (the first screen of lines) and going to its end (the last screen), in milliseconds.
// Its one line is shown in pieces, so both take a bounded amount of reading.
//
//   build/bench/viewer_bench [--quick]

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/program_packages.h"
#include "bench/bench_support.h"
#include "browse/line_tool.h"
#include "browse/text_line_tool.h"
#include "core/list_cursor.h"
#include "core/lru_heap.h"
#include "core/ref.h"
#include "files/open_file.h"
#include "paths/path_name.h"
#include "platform/dos_drives.h"

namespace {
using bench::Clock;
using bench::Median;
using bench::Milliseconds;

constexpr char kNeedle[] = "NEEDLEWORK";
constexpr int kScreen = 21;  // rows of a full-screen viewer

// Lines of words, 20 to 100 bytes long, with the needle in a few of them (in mixed case).
bool WriteText(const std::string& path, size_t size, int& needles, size_t& lines) {
  static const char* const kWords[] = {"alpha", "beta",  "gamma", "delta", "epsilon", "zeta",
                                       "eta",   "theta", "iota",  "kappa", "lambda",  "mu"};
  std::string text;
  text.reserve(size + 128);
  unsigned seed = 12345;
  needles = 0;
  lines = 0;
  while (text.size() < size) {
    seed = seed * 1103515245u + 12345u;
    const size_t length = 20 + (seed >> 16) % 80;
    const size_t start = text.size();
    if (lines % 40000 == 39999) {
      text += "the NeedleWork line ";
      ++needles;
    }
    while (text.size() - start < length) {
      seed = seed * 1103515245u + 12345u;
      text += kWords[(seed >> 16) % 12];
      text += ' ';
    }
    text += '\n';
    ++lines;
  }
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  bool ok = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  close(fd);
  return ok;
}

// A new cursor over the file's lines, opened afresh.
ListCursor* FreshCursor(PathName* path) {
  (void)MOpenUOpenFile(path, 1);
  LRUHeap::Program().MDiscardAllV();
  Ref<OpenFile> file = MOpenUOpenFile(path, 0);
  if (!file) return nullptr;
  return new ListCursor(std::move(file), AdoptRef<Tool>(new TextLineTool("bench", 0)), 1);
}

// Fetches the line at the cursor and the screen's lines after it (or before it).
size_t FetchScreen(ListCursor* cursor, int direction) {
  size_t seen = 0;
  for (int i = 0; i < kScreen; ++i) {
    if (cursor->MStepI(direction) == 0) break;
    if (cursor->MCurrentPHashItem() != nullptr) ++seen;
  }
  return seen;
}

}  // namespace

int main(int argc, char** argv) {
  const bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;
  const size_t size = (quick ? 16u : 50u) << 20;
  const int rounds = quick ? 3 : 5;

  const std::string root = bench::MakeScratchDirectory();
  if (root.empty()) return 1;
  const std::string host = root + "/big.txt";
  int needles = 0;
  size_t lines = 0;
  if (!WriteText(host, size, needles, lines)) {
    perror("write");
    return 1;
  }

  std::vector<double> forward_ms, backward_ms, search_ms, grep_ms;
  bool agree = true;
  const std::string grep = "grep -c -i -F " + std::string(kNeedle) + " " + host + " > /dev/null";
  {
    ProgramPackages packages;
    ResetDosDrives();
    MapDosDrive('B', root);
    Ref<PathName> path = PathName::FromTextU("B:\\BIG.TXT");
    for (int r = 0; r < rounds; ++r) {
      // Paging: a screen of lines per step, each line fetched as the browser does.
      ListCursor* cursor = FreshCursor(path.get());
      if (cursor == nullptr) return 1;
      size_t seen = 0;
      auto t0 = Clock::now();
      for (;;) {
        const std::int32_t moved = cursor->MStepI(kScreen);
        if (cursor->MCurrentPHashItem() != nullptr) ++seen;
        if (moved < kScreen) break;
      }
      auto t1 = Clock::now();
      while (cursor->MStepI(-kScreen) == -kScreen) {
        if (cursor->MCurrentPHashItem() != nullptr) ++seen;
      }
      auto t2 = Clock::now();
      forward_ms.push_back(Milliseconds(t1 - t0));
      backward_ms.push_back(Milliseconds(t2 - t1));
      agree = agree && seen >= 2 * (lines / kScreen);
      delete cursor;

      // Searching: Find Next from the first line until nothing more is found.
      cursor = FreshCursor(path.get());
      if (cursor == nullptr) return 1;
      int found = 0;
      t0 = Clock::now();
      cursor->MStepI(1);
      Ref<HashItem> place = cursor->MPlaceKeyUHashItem();
      for (;;) {
        Ref<HashItem> next =
            cursor->tool()->MSearchPlaceUHashItem(cursor->whole(), place.get(), kNeedle, 1);
        if (!next) break;
        ++found;
        place = next;
      }
      t1 = Clock::now();
      search_ms.push_back(Milliseconds(t1 - t0));
      agree = agree && found == needles;
      delete cursor;

      t0 = Clock::now();
      agree = agree && std::system(grep.c_str()) == 0;
      grep_ms.push_back(Milliseconds(Clock::now() - t0));
    }
    (void)MOpenUOpenFile(path.get(), 1);
    LRUHeap::Program().MDiscardAllV();
  }

  // The sparse file: one line of 5 GiB of NUL bytes.
  constexpr std::int64_t kSparseSize = std::int64_t{5} << 30;
  const std::string sparse = root + "/sparse.bin";
  std::vector<double> sparse_first_ms, sparse_end_ms;
  {
    int fd = open(sparse.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0 || ftruncate(fd, kSparseSize) != 0) {
      perror("sparse file");
      return 1;
    }
    close(fd);
    ProgramPackages packages;
    ResetDosDrives();
    MapDosDrive('B', root);
    Ref<PathName> path = PathName::FromTextU("B:\\SPARSE.BIN");
    for (int r = 0; r < rounds; ++r) {
      auto t0 = Clock::now();
      ListCursor* cursor = FreshCursor(path.get());
      if (cursor == nullptr) return 1;
      agree = agree && FetchScreen(cursor, 1) == static_cast<size_t>(kScreen);
      auto t1 = Clock::now();
      cursor->MRestartV(-1);
      agree = agree && FetchScreen(cursor, -1) == static_cast<size_t>(kScreen);
      auto t2 = Clock::now();
      sparse_first_ms.push_back(Milliseconds(t1 - t0));
      sparse_end_ms.push_back(Milliseconds(t2 - t1));
      delete cursor;
    }
    (void)MOpenUOpenFile(path.get(), 1);
    LRUHeap::Program().MDiscardAllV();
  }
  std::filesystem::remove_all(root);

  const double forward = Median(forward_ms), backward = Median(backward_ms),
               search = Median(search_ms), grep_time = Median(grep_ms);
  std::printf("file: %zu MiB, %zu lines, %d matches\n", size >> 20, lines, needles);
  std::printf("paging forward, %d lines a step:  %.1f ms\n", kScreen, forward);
  std::printf("paging backward:                  %.1f ms\n", backward);
  std::printf("viewer search, start to end:      %.1f ms\n", search);
  std::printf("grep -c -i -F:                    %.1f ms\n", grep_time);
  const double sparse_first = Median(sparse_first_ms), sparse_end = Median(sparse_end_ms);
  std::printf("sparse 5 GiB, first screen:       %.1f ms\n", sparse_first);
  std::printf("sparse 5 GiB, End:                %.1f ms\n", sparse_end);
  std::printf(
      "mib=%zu lines=%zu page_forward_ms=%.1f page_backward_ms=%.1f search_ms=%.1f grep_ms=%.1f "
      "ratio_vs_grep=%.2f sparse_first_ms=%.1f sparse_end_ms=%.1f\n",
      size >> 20, lines, forward, backward, search, grep_time, search / grep_time, sparse_first,
      sparse_end);
  return agree ? 0 : 1;
}
