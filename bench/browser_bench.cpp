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
List* BuildU(std::int32_t from, std::int32_t to) {
  if (from >= to) return List::EmptyU();
  const std::int32_t mid = from + (to - from) / 2;
  return List::MakeU(BuildU(from, mid), Number::MakeU(mid), BuildU(mid + 1, to));
}

// Nanoseconds per key, the median of the rounds.
double PerKey(std::int32_t items, int keys, int rounds) {
  ListBrowser* browser = new ListBrowser(nullptr, new ListCursor(BuildU(0, items), nullptr, 1), 0);
  Ref<HashItem> middle = AdoptRef<HashItem>(Number::MakeU(items / 2));
  browser->MGoToItemV(middle.get(), 1);
  browser->MFillParentV();
  browser->MShowV();
  const std::uint16_t cycle[] = {key::kPgDn, key::kPgUp, key::kDown, key::kUp};
  std::vector<double> times;
  for (int r = 0; r <= rounds; ++r) {
    auto start = Clock::now();
    for (int k = 0; k < keys; ++k) {
      Ref<Job> job = AdoptRef(Job::MakeKeyU(cycle[k % 4]));
      browser->MRunJobI(job);
    }
    const double ns = std::chrono::duration<double, std::nano>(Clock::now() - start).count();
    if (r > 0) times.push_back(ns / keys);  // the first round warms the caches
  }
  if (browser->list_cursor()->index() != items / 2) std::printf("cursor drifted!\n");
  delete browser;
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  const bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;
  const int keys = 2000;
  const int rounds = quick ? 5 : 15;
  double small_ns, large_ns;
  {
    ProgramPackages packages;
    HeadlessConsole console(80, 25);
    ScopedConsole scoped(console);
    small_ns = PerKey(10000, keys, rounds);
    large_ns = PerKey(1000000, keys, rounds);
  }
  std::printf("10^4 items: %.0f ns per key\n", small_ns);
  std::printf("10^6 items: %.0f ns per key\n", large_ns);
  std::printf("keys=%d per_key_ns_1e4=%.0f per_key_ns_1e6=%.0f growth=%.2f\n", keys, small_ns,
              large_ns, large_ns / small_ns);
  return 0;
}
