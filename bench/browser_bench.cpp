// Moving through a list browser: the cost of a key must follow what the screen
// shows, not what the list holds. An 80 × 25 headless screen, a browser over
// items of one row, started in the middle of the list; keys alternate PgDn/PgUp
// and Arrow-Down/Arrow-Up, one per pass, over 10,000 and 1,000,000 items.
// Target: growth (per-key cost at 10^6 over that at 10^4) at most 2.
//
//   build/bench/browser_bench [--quick]

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

#include "app/program_packages.h"
#include "bench/bench_support.h"
#include "browse/list_browser.h"
#include "core/list.h"
#include "core/list_cursor.h"
#include "core/number.h"
#include "platform/headless_console.h"
#include "platform/key_decoder.h"
#include "ui/job.h"

namespace {
using Clock = std::chrono::steady_clock;

// A balanced list of the numbers from..to-1.
NonnullRef<List> BuildU(std::int32_t from, std::int32_t to) {
  if (from >= to) return List::EmptyU();
  const std::int32_t mid = from + (to - from) / 2;
  return List::MakeU(BuildU(from, mid), Number::MakeU(mid), BuildU(mid + 1, to));
}

const std::uint16_t kCycle[] = {key::kPgDn, key::kPgUp, key::kDown, key::kUp};

// A browser over the numbers 0..items-1 covering the screen, its cursor on the
// middle item.
ListBrowser* OpenBrowser(std::int32_t items) {
  auto* browser =
      new ListBrowser(nullptr, std::make_unique<ListCursor>(BuildU(0, items), nullptr, 1), 0);
  Ref<HashItem> middle = Number::MakeU(items / 2);
  browser->MGoToItemV(middle.get(), 1);
  browser->MFillParentV();
  browser->MShowV();
  return browser;
}

// Nanoseconds per key for one round of keys.
double Round(ListBrowser* browser, int keys) {
  auto start = Clock::now();
  for (int k = 0; k < keys; ++k) {
    Ref<Job> job = Job::MakeKeyU(kCycle[k % 4]);
    browser->MRunJobI(job);
  }
  return std::chrono::duration<double, std::nano>(Clock::now() - start).count() / keys;
}

using bench::Median;

}  // namespace

int main(int argc, char** argv) {
  const bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;
  const int keys = 2000;
  const int rounds = quick ? 5 : 15;
  double small_ns, large_ns;
  bool drifted = false;
  {
    ProgramPackages packages;
    HeadlessConsole console(80, 25);
    ScopedConsole scoped(console);
    ListBrowser* small = OpenBrowser(10000);
    ListBrowser* large = OpenBrowser(1000000);
    // Rounds alternate between the two lists so that both see the same machine
    // load; the first round of each warms the caches.
    std::vector<double> small_times, large_times;
    for (int r = 0; r <= rounds; ++r) {
      const double s = Round(small, keys);
      const double l = Round(large, keys);
      if (r == 0) continue;
      small_times.push_back(s);
      large_times.push_back(l);
    }
    drifted = small->list_cursor()->index() != 5000 || large->list_cursor()->index() != 500000;
    delete large;
    delete small;
    small_ns = Median(small_times);
    large_ns = Median(large_times);
  }
  if (drifted) std::printf("the cursor did not come back to the middle\n");
  std::printf("10^4 items: %.0f ns per key\n", small_ns);
  std::printf("10^6 items: %.0f ns per key\n", large_ns);
  std::printf("keys=%d per_key_ns_1e4=%.0f per_key_ns_1e6=%.0f growth=%.2f\n", keys, small_ns,
              large_ns, large_ns / small_ns);
  return drifted ? 1 : 0;
}
