// Costs of the object core: inserting at random places into large lists, and
// interning numbers with many items live.
//
//   core_bench [--quick]
//
// The last line carries list_insert_ns_1e4, list_insert_ns_1e6, intern_ns_1e4 and
// intern_ns_1e5: nanoseconds per operation.

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

#include "app/program_packages.h"
#include "core/hash_package.h"
#include "core/list.h"
#include "core/number.h"
#include "core/ref.h"

namespace {

using Clock = std::chrono::steady_clock;

double NsPer(Clock::time_point start, Clock::time_point end, std::size_t operations) {
  return std::chrono::duration<double, std::nano>(end - start).count() /
         static_cast<double>(operations);
}

// A balanced list of the items [from, to), built node by node.
List* Build(const std::vector<HashItem*>& items, std::size_t from, std::size_t to) {
  if (from == to) return List::EmptyU().ReleaseNonnull();
  std::size_t mid = from + (to - from) / 2;
  items[mid]->MAddRefV();
  return List::MakeU(AdoptRef(Build(items, from, mid)), AdoptRef(items[mid]),
                     AdoptRef(Build(items, mid + 1, to)))
      .ReleaseNonnull();
}

// A list of n loose items and random places to insert at.
struct InsertCase {
  InsertCase(std::size_t n, std::size_t inserts, std::mt19937& random) : items(n), places(inserts) {
    for (HashItem*& item : items) item = new HashItem;
    list = AdoptRef(Build(items, 0, n));
    for (std::int32_t& place : places) place = static_cast<std::int32_t>(random() % (n + 1));
  }
  ~InsertCase() {
    list.Reset();
    for (HashItem* item : items) item->MDropV();
  }

  // Inserts at every place; each new version is dropped again, so the list keeps
  // its size.
  double RoundNs(HashItem* extra) {
    auto start = Clock::now();
    for (std::int32_t place : places) {
      Ref<List> longer = List::InsertAtU(ShareRef(extra), list, place);
    }
    return NsPer(start, Clock::now(), places.size());
  }

  std::vector<HashItem*> items;
  std::vector<std::int32_t> places;
  Ref<List> list;
  double best = 1e30;
};

// Inserts into lists of 10^4 and 10^6 elements, rounds alternating between the two
// so that a change of load on the machine touches both alike. Best of the rounds.
void ListInsertNs(std::size_t inserts, int rounds, std::mt19937& random, double* small,
                  double* large) {
  InsertCase a(10000, inserts, random);
  InsertCase b(1000000, inserts, random);
  Ref<HashItem> extra = AdoptRef(new HashItem);
  for (int round = 0; round < rounds; ++round) {
    for (InsertCase* c : {&a, &b}) {
      double ns = c->RoundNs(extra.get());
      if (ns < c->best) c->best = ns;
    }
  }
  for (InsertCase* c : {&a, &b}) {
    std::printf("list of %d: height %d, %.1f ns per insert\n", c->list->count(), c->list->HeightI(),
                c->best);
  }
  *small = a.best;
  *large = b.best;
}

// Interns n numbers, then looks up random ones of them. Best of a few rounds.
double InternNs(std::size_t n, std::size_t lookups, std::mt19937& random) {
  std::vector<Number*> live(n);
  for (std::size_t i = 0; i < n; ++i)
    live[i] = Number::MakeU(static_cast<std::int32_t>(i * 7)).ReleaseNonnull();
  std::vector<std::int32_t> values(lookups);
  for (std::int32_t& v : values) v = static_cast<std::int32_t>(random() % n) * 7;
  HashPackage& hash = HashPackage::Program();
  double best = 1e30;
  std::uint64_t check = 0;
  for (int round = 0; round < 3; ++round) {
    auto start = Clock::now();
    for (std::int32_t v : values) {
      Number* found = Number::MakeU(v).ReleaseNonnull();
      check += static_cast<std::uint64_t>(found->value());
      found->MDropV();
    }
    double ns = NsPer(start, Clock::now(), lookups);
    if (ns < best) best = ns;
  }
  std::printf("%zu numbers live: %u buckets, longest chain %u, %.1f ns per look-up (%llu)\n", n,
              hash.bucket_count(), hash.LongestChainI(), best,
              static_cast<unsigned long long>(check % 10));
  for (Number* number : live) number->MDropV();
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;
  ProgramPackages packages;
  std::mt19937 random(1);
  const std::size_t inserts = quick ? 100000 : 1000000;
  const std::size_t lookups = quick ? 1000000 : 10000000;
  double list_small, list_large;
  ListInsertNs(inserts, quick ? 5 : 9, random, &list_small, &list_large);
  double intern_small = InternNs(10000, lookups, random);
  double intern_large = InternNs(100000, lookups, random);
  std::printf(
      "list_insert_ns_1e4=%.1f list_insert_ns_1e6=%.1f intern_ns_1e4=%.1f intern_ns_1e5=%.1f\n",
      list_small, list_large, intern_small, intern_large);
  return 0;
}
