// Reading a large file byte by byte through FileReader (the block cache over the platform's
// read-ahead), forward and backward, against plain loops summing the same bytes: one read()
// per 512-byte block (what block reading costs without read-ahead) and one per 64 KiB. Each
// round opens the file anew, so every block is read from the system. Target: each direction
// costs at most as much as the loop of 512-byte read() calls (the 64 KiB loop, the floor,
// is shown for comparison).
//
//   build/bench/file_reader_bench [--quick]

#include <fcntl.h>
#include <stdlib.h>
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
#include "core/ref.h"
#include "files/file_reader.h"
#include "files/open_file.h"
#include "paths/path_name.h"
#include "platform/dos_drives.h"

namespace {
using bench::Clock;
using bench::Median;
using bench::Milliseconds;

uint64_t PlainSum(const std::string& path, size_t chunk) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  std::vector<unsigned char> buffer(chunk);
  uint64_t sum = 0;
  ssize_t n;
  while ((n = read(fd, buffer.data(), buffer.size())) > 0) {
    for (ssize_t i = 0; i < n; ++i) sum += buffer[i];
  }
  close(fd);
  return sum;
}

}  // namespace

int main(int argc, char** argv) {
  bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;
  const size_t size = (quick ? 16u : 64u) << 20;
  const int rounds = quick ? 3 : 5;

  const std::string pattern = bench::MakeScratchDirectory();
  if (pattern.empty()) return 1;
  const std::string root = pattern;
  const std::string host = root + "/big.bin";
  {
    std::vector<char> chunk(1 << 20);
    for (size_t i = 0; i < chunk.size(); ++i) chunk[i] = static_cast<char>(i * 131 % 251);
    int fd = open(host.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    for (size_t done = 0; done < size; done += chunk.size()) {
      if (write(fd, chunk.data(), chunk.size()) != static_cast<ssize_t>(chunk.size())) {
        perror("write");
        return 1;
      }
    }
    close(fd);
  }

  std::vector<double> forward_ms, backward_ms, plain_ms, block_ms;
  uint64_t expected = PlainSum(host, 65536);  // also warms the page cache
  bool sums_agree = true;
  {
    ProgramPackages packages;
    ResetDosDrives();
    MapDosDrive('B', root);
    Ref<PathName> path = PathName::FromTextU("B:\\BIG.BIN");
    for (int r = 0; r < rounds; ++r) {
      for (int direction = 0; direction < 2; ++direction) {
        (void)MOpenUOpenFile(path.get(), 1);
        auto t0 = Clock::now();
        Ref<OpenFile> file = MOpenUOpenFile(path.get(), 0);
        if (!file) return 1;
        FileReader reader(file.get());
        uint64_t sum = 0;
        if (direction == 0) {
          for (int c; (c = reader.MNextI()) >= 0;) sum += static_cast<unsigned>(c);
        } else {
          reader.MSeekV(file->size());
          for (int c; (c = reader.MPreviousI()) >= 0;) sum += static_cast<unsigned>(c);
        }
        auto t1 = Clock::now();
        (direction == 0 ? forward_ms : backward_ms).push_back(Milliseconds(t1 - t0));
        sums_agree = sums_agree && sum == expected;
      }
      auto t0 = Clock::now();
      sums_agree = sums_agree && PlainSum(host, 65536) == expected;
      auto t1 = Clock::now();
      sums_agree = sums_agree && PlainSum(host, 512) == expected;
      plain_ms.push_back(Milliseconds(t1 - t0));
      block_ms.push_back(Milliseconds(Clock::now() - t1));
    }
    (void)MOpenUOpenFile(path.get(), 1);
  }
  std::filesystem::remove_all(root);

  double forward = Median(forward_ms), backward = Median(backward_ms), plain = Median(plain_ms),
         blocks = Median(block_ms);
  std::printf("FileReader forward over %zu MiB:  %.1f ms\n", size >> 20, forward);
  std::printf("FileReader backward:             %.1f ms\n", backward);
  std::printf("read() of 512 bytes, summed:     %.1f ms\n", blocks);
  std::printf("read() of 64 KiB, summed:        %.1f ms\n", plain);
  std::printf(
      "mib=%zu forward_ms=%.1f backward_ms=%.1f read512_ms=%.1f read64k_ms=%.1f "
      "forward_ratio=%.2f backward_ratio=%.2f\n",
      size >> 20, forward, backward, blocks, plain, forward / blocks, backward / blocks);
  return sums_agree ? 0 : 1;
}
