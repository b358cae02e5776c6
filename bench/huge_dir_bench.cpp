// One directory of 1,000,000 empty files (100,000 with --quick), listed with an arena
// too small to keep two of its listings but large enough for one. The listing is built,
// a second listing of the same directory with another mask must push the first out of
// the cache, and the first is built again. Each must list every file. Figures: the
// arena the one listing takes, the arena given, and the time of each build; the live
// arena bytes per entry while the first listing is kept, and the peak resident set after
// that first listing (one listing shown) and at the end (with the arena of the second part).
//
//   build/bench/huge_dir_bench [--quick] [--files N] [--keep DIR]
//
// --files N lists N files instead.
// --keep DIR reuses (or makes and keeps) the files in DIR, as making them takes a while.

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "app/program_packages.h"
#include "bench/bench_support.h"
#include "core/heap.h"
#include "core/list.h"
#include "core/lru_heap.h"
#include "core/string_item.h"
#include "listing/file_dir.h"
#include "platform/dos_drives.h"

namespace {
using bench::Clock;
using bench::Milliseconds;

bool MakeFiles(const std::string& dir, int count) {
  std::filesystem::create_directories(dir);
  char name[32];
  for (int i = 0; i < count; ++i) {
    std::snprintf(name, sizeof name, "/F%07d.DAT", i);
    std::string path = dir + name;
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
      perror(path.c_str());
      return false;
    }
    close(fd);
  }
  return true;
}

Ref<ListSpec> Spec(const char* mask) {
  return ListSpec::MakeU(
      List::OneU(PathName::FromTextU("B:\\HUGE")), 0,
      mask != nullptr ? Ref<StringItem>(StringItem::MakeInternedU(mask)) : nullptr);
}

// Builds the listing of the list spec: its entries found on disk, or -1; the time in *ms.
int Build(ListSpec* spec, double* ms) {
  auto t0 = Clock::now();
  Ref<FileDir> fd = MTryUFileDir(spec);
  *ms = Milliseconds(Clock::now() - t0);
  if (!fd) return -1;
  int found = 0;
  ListWalk walk(fd->entries());
  while (HashItem* e = walk.NextP()) {
    if (static_cast<FileEntry*>(e)->kind() == EntryKind::kFound) ++found;
  }
  return found;
}

double PeakRssMegabytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss / 1024.0;
}

}  // namespace

int main(int argc, char** argv) {
  bool quick = false;
  std::string keep;
  int files = 0;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--quick") == 0) quick = true;
    if (std::strcmp(argv[i], "--keep") == 0 && i + 1 < argc) keep = argv[++i];
    if (std::strcmp(argv[i], "--files") == 0 && i + 1 < argc) files = std::atoi(argv[++i]);
  }
  const int count = files > 0 ? files : quick ? 100000 : 1000000;
  std::string root = keep.empty() ? bench::MakeScratchDirectory() : keep;
  if (root.empty()) return 1;
  std::string dir = root + "/HUGE";
  int present = 0;
  if (std::filesystem::is_directory(dir)) {
    for (auto it = std::filesystem::directory_iterator(dir);
         it != std::filesystem::directory_iterator(); ++it)
      ++present;
  }
  if (present != count) {
    std::filesystem::remove_all(dir);
    if (!MakeFiles(dir, count)) return 1;
  }

  // The arena one listing takes, measured with the default arena.
  std::size_t one_listing = 0;
  std::size_t live_bytes = 0;
  double first_ms = 0;
  {
    ProgramPackages packages;
    ResetDosDrives();
    MapDosDrive('B', root);
    std::size_t before = HeapPackage::Allocator().arena_used();
    std::size_t live_before = HeapPackage::Allocator().live_bytes();
    Ref<ListSpec> spec = Spec(nullptr);
    if (Build(spec.get(), &first_ms) != count) {
      std::fprintf(stderr, "the listing with the default arena is wrong\n");
      return 1;
    }
    one_listing = HeapPackage::Allocator().arena_used() - before;
    live_bytes = HeapPackage::Allocator().live_bytes() - live_before;
    (void)MStoreUFileDir(spec.get(), nullptr);
    spec.Reset();
    LRUHeap::Program().MDiscardAllV();
  }
  const double one_listing_rss_mb = PeakRssMegabytes();

  // Room for one listing and a half on top of what the program itself takes.
  std::size_t base = 0;
  {
    ProgramPackages packages;
    base = HeapPackage::Allocator().arena_used();
  }
  std::size_t arena = base + one_listing + one_listing / 2;
  HeapPackage::Allocator().SetArenaLimit(arena);
  int status = 0;
  double ms[3] = {0, 0, 0};
  int found[3] = {0, 0, 0};
  std::size_t arena_given = 0;
  {
    ProgramPackages packages;
    arena_given = HeapPackage::Allocator().arena_size();
    ResetDosDrives();
    MapDosDrive('B', root);
    Ref<ListSpec> all = Spec(nullptr);
    Ref<ListSpec> masked = Spec("F*.DAT");
    found[0] = Build(all.get(), &ms[0]);
    found[1] = Build(masked.get(), &ms[1]);
    found[2] = Build(all.get(), &ms[2]);
    for (int i = 0; i < 3; ++i) {
      if (found[i] != count) {
        std::fprintf(stderr, "build %d listed %d of %d files\n", i + 1, found[i], count);
        status = 1;
      }
    }
    all.Reset();
    masked.Reset();
    ForgetAllFileDirsV();
    LRUHeap::Program().MDiscardAllV();
  }
  HeapPackage::Allocator().SetArenaLimit(BlockAllocator::kDefaultArena);
  if (keep.empty()) std::filesystem::remove_all(root);

  std::printf("one listing of %d files takes %.1f MB of arena; arena given %.1f MB\n", count,
              one_listing / 1048576.0, arena_given / 1048576.0);
  std::printf("builds: %.0f ms, another mask %.0f ms, the first again %.0f ms\n", ms[0], ms[1],
              ms[2]);
  std::printf(
      "files=%d listing_mb=%.1f arena_mb=%.1f default_build_ms=%.0f build_ms=%.0f "
      "other_mask_ms=%.0f rebuild_ms=%.0f live_bytes_per_entry=%.0f peak_rss_mb=%.0f "
      "end_peak_rss_mb=%.0f "
      "ok=%d\n",
      count, one_listing / 1048576.0, arena_given / 1048576.0, first_ms, ms[0], ms[1], ms[2],
      static_cast<double>(live_bytes) / count, one_listing_rss_mb, PeakRssMegabytes(),
      status == 0 ? 1 : 0);
  return status;
}
