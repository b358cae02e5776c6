/*
 * Exercises interning: equal candidates collapse into one stored item and the spare candidate is
 * destroyed, and stored codes keep fifteen bits. The bucket table is allocated with the first item
 * and freed with the last, widens under load, and moves found items to the front of their chain;
 * miscounted users are fatal. Numbers go through the program's package. Probe items go into local
 * packages that each test empties by hand with MDeleteV and MDropV, since destroying a package
 * that still holds items ends the process.
 */
#include "core/hash_package.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "core/heap.h"
#include "core/number.h"
#include "core/ref.h"

namespace hash_package_test {

// An item interned in a local package: tests remove it from that package
// themselves, so its destructor leaves the program's package alone.
class Probe : public HashItem {
 public:
  explicit Probe(int v) : value(v) { ++alive; }
  ~Probe() override { --alive; }
  // Equality for interning is by value, so two Probes with the same value collapse into one.
  UnequalFn MGetUnequalPFI() override { return UnequalI; }
  static int UnequalI(Item* a, Item* b) {
    return static_cast<Probe*>(a)->value != static_cast<Probe*>(b)->value;
  }
  int value;
  static int alive;
};
int Probe::alive = 0;

// The tests keep the table's items as raw links and remove them themselves.
HashItem* Intern(HashPackage& local, HashItem* candidate, std::uint32_t hash) {
  // Adopting takes over the caller's hold on the candidate, and releasing hands back a hold on
  // whichever item the package keeps, so each call leaves the caller one hold to drop.
  return local.MInternUHashItem(AdoptNonnullRef(candidate), hash).ReleaseNonnull();
}

std::uint32_t LiveBlocks() {
  return HeapPackage::Allocator().live_blocks();
}

TEST(HashPackage, EqualValuesAreOneObjectAndTheCandidateIsDestroyed) {
  std::uint32_t before = LiveBlocks();
  Ref<Number> five = Number::MakeU(5);
  EXPECT_EQ(five->ExtraRefs(), 0);
  std::uint32_t with_one = LiveBlocks();
  Ref<Number> again = Number::MakeU(5);
  EXPECT_EQ(again.get(), five.get());
  EXPECT_EQ(five->ExtraRefs(), 1);
  // The unchanged block count shows that the second candidate was freed and only the first five
  // occupies a block.
  EXPECT_EQ(LiveBlocks(), with_one) << "the second candidate is gone";
  EXPECT_NE(Number::MakeU(6).get(), five.get());
  five.Reset();
  again.Reset();
  EXPECT_EQ(LiveBlocks(), before);
}

TEST(HashPackage, LocalCandidateIsDestroyedWhateverItsCount) {
  HashPackage local(false);
  Probe* first = new Probe(1);
  ASSERT_EQ(Intern(local, first, 77), first);
  Probe* candidate = new Probe(1);
  candidate->MAddRefV();  // a stray count does not keep the candidate alive
  // The second Intern returns first again, so first now carries two holds from the test, which is
  // why it is dropped twice below.
  EXPECT_EQ(Intern(local, candidate, 77), first);
  EXPECT_EQ(Probe::alive, 1);
  EXPECT_EQ(local.users(), 1u);
  local.MDeleteV(first);
  first->MDropV();
  first->MDropV();
  EXPECT_EQ(Probe::alive, 0);
}

TEST(HashPackage, EqualCodesOfDifferentValuesShareABucket) {
  // Two numbers whose codes collide, found by the hash itself.
  std::int32_t a = 0, b = -1;
  std::vector<std::int32_t> seen(HashPackage::kCodeMask + 1, -1);
  // Pigeonhole search: each masked code remembers the last value that produced it, and the loop
  // stops at the first value whose code is already taken, which makes b non-negative.
  for (std::int32_t v = 0; b < 0; ++v) {
    std::int32_t& slot = seen[Number::HashOf(v) & HashPackage::kCodeMask];
    if (slot >= 0) {
      a = slot;
      b = v;
    }
    slot = v;
  }
  Ref<Number> x = Number::MakeU(a);
  Ref<Number> y = Number::MakeU(b);
  EXPECT_NE(x.get(), y.get());
  EXPECT_EQ(x->hash_code(), y->hash_code());
  // Both stay found by value.
  EXPECT_EQ(Number::MakeU(a).get(), x.get());
  EXPECT_EQ(Number::MakeU(b).get(), y.get());
}

TEST(HashPackage, CodesKeepFifteenBits) {
  HashPackage local(false);
  Probe* p = new Probe(1);
  // The stored code keeps only the low fifteen bits: 0x8005 becomes 5, and 0xFFFF becomes 0x7FFF.
  Intern(local, p, 0x8005);
  EXPECT_EQ(p->hash_code(), 5);
  Probe* q = new Probe(2);
  Intern(local, q, 0xFFFF);
  EXPECT_EQ(q->hash_code(), 0x7FFF);
  local.MDeleteV(p);
  local.MDeleteV(q);
  // Removal marks the item's code as kRemoved rather than leaving its old value.
  EXPECT_EQ(p->hash_code(), HashItem::kRemoved);
  p->MDropV();
  q->MDropV();
}

TEST(HashPackage, BucketTableLivesExactlyWhileSomethingIsInterned) {
  HashPackage local(false);
  EXPECT_EQ(local.bucket_count(), 0u);
  Probe* p = new Probe(1);
  std::uint32_t before = LiveBlocks();
  Intern(local, p, 9);
  // The first interned item brings the table into being with kMinBuckets buckets.
  EXPECT_EQ(local.bucket_count(), HashPackage::kMinBuckets);
  EXPECT_EQ(LiveBlocks(), before + 1) << "the table is one block";
  local.MDeleteV(p);
  EXPECT_EQ(local.bucket_count(), 0u);
  EXPECT_EQ(LiveBlocks(), before);
  Intern(local, p, 9);  // a removed item can be interned again
  EXPECT_EQ(local.bucket_count(), HashPackage::kMinBuckets);
  local.MDeleteV(p);
  p->MDropV();
}

TEST(HashPackage, TableWidensWithManyItemsAndKeepsThemFound) {
  HashPackage local(false);
  const int n = 40000;
  std::vector<Probe*> items;
  for (int i = 0; i < n; ++i) {
    items.push_back(new Probe(i));
    Intern(local, items.back(), Number::HashOf(i));
  }
  // 40000 items push the table up to kMaxBuckets.
  EXPECT_EQ(local.bucket_count(), HashPackage::kMaxBuckets);
  EXPECT_LE(local.LongestChainI(), 16u) << "mixed codes spread over the buckets";
  for (int i = 0; i < n; i += 97) {
    // Each fresh candidate equal to a stored Probe is destroyed, and the stored one comes back
    // with an added hold, which the next line drops.
    HashItem* found = Intern(local, new Probe(i), Number::HashOf(i));
    EXPECT_EQ(found, items[i]);
    found->MDropV();
  }
  for (Probe* p : items) {
    local.MDeleteV(p);
    p->MDropV();
  }
  EXPECT_EQ(local.users(), 0u);
  EXPECT_EQ(local.bucket_count(), 0u);
  EXPECT_EQ(Probe::alive, 0);
}

TEST(HashPackage, FoundItemMovesToTheFrontOfItsBucket) {
  HashPackage local(false);
  Probe* a = new Probe(1);
  Probe* b = new Probe(2);
  Intern(local, a, 3);
  Intern(local, b, 3);
  // A newly interned item is linked at the front of its bucket's chain, so b leads and points to
  // a.
  EXPECT_EQ(b->bucket_link(), a);
  HashItem* found = Intern(local, new Probe(1), 3);
  EXPECT_EQ(found, a);
  // Finding a through an equal candidate moves it ahead of b.
  EXPECT_EQ(a->bucket_link(), b);
  EXPECT_EQ(b->bucket_link(), nullptr);
  found->MDropV();
  local.MDeleteV(a);
  local.MDeleteV(b);
  a->MDropV();
  b->MDropV();
}

TEST(HashPackage, EmptyItemIsSharedAndCounted) {
  Ref<HashItem> e = EmptyUHashItem();
  EXPECT_EQ(e.get(), EmptyPHashItem());
  EXPECT_EQ(e->hash_code(), 0);
  EXPECT_TRUE(IsEmptyItem(e.get()));
  // The count is read first because other code may already hold the shared empty item; each call
  // adds exactly one.
  std::int32_t refs = e->ExtraRefs();
  Ref<HashItem> again = EmptyUHashItem();
  EXPECT_EQ(again, e);
  EXPECT_EQ(e->ExtraRefs(), refs + 1);
}

TEST(HashPackage, UnlinkFromChainTakesAnyLink) {
  Probe a(1), b(2), c(3);
  // The chain a, b, c is rebuilt on each pass, so head, middle and tail are each removed once.
  for (Probe* gone : {&a, &b, &c}) {
    a.set_bucket_link(&b);
    b.set_bucket_link(&c);
    c.set_bucket_link(nullptr);
    HashItem* head = &a;
    UnlinkFromChainV(&head, gone);
    std::vector<HashItem*> left;
    for (HashItem* at = head; at != nullptr; at = at->bucket_link()) left.push_back(at);
    ASSERT_EQ(left.size(), 2u);
    for (HashItem* at : left) EXPECT_NE(at, gone);
  }
}

TEST(HashPackage, HashesSpreadSimilarKeys) {
  // Keys that byte sums would put into a few hundred codes.
  std::vector<bool> used(HashPackage::kCodeMask + 1);
  int distinct = 0;
  // Sequential integers: their 20000 hashes must land on more than 14000 distinct masked codes.
  for (std::uint32_t v = 0; v < 20000; ++v) {
    std::uint16_t code = HashValue(v) & HashPackage::kCodeMask;
    if (!used[code]) ++distinct;
    used[code] = true;
  }
  EXPECT_GT(distinct, 14000);
  char name[16] = "FILE0000.TXT";
  std::vector<bool> text_used(HashPackage::kCodeMask + 1);
  int texts = 0;
  for (int i = 0; i < 10000; ++i) {
    // Writes i as four digits into positions 4 to 7, lowest digit last, giving FILE0000.TXT
    // through FILE9999.TXT.
    for (int d = 7, k = i; d >= 4; --d, k /= 10) name[d] = static_cast<char>('0' + k % 10);
    std::uint16_t code = HashText(name) & HashPackage::kCodeMask;
    if (!text_used[code]) ++texts;
    text_used[code] = true;
  }
  EXPECT_GT(texts, 8000);
}

TEST(HashPackageDeathTest, FailuresAreFatal) {
  // The package is destroyed while its Probe is still interned, which is fatal.
  EXPECT_EXIT(
      {
        HashPackage local(false);
        Intern(local, new Probe(1), 4);
      },
      testing::ExitedWithCode(3), "~HashPackage\\(\\), user count");
  // The Probe was never interned, so deleting it miscounts the package's users.
  EXPECT_EXIT(
      {
        HashPackage local(false);
        Probe p(1);
        local.MDeleteV(&p);
      },
      testing::ExitedWithCode(3), "HashPackage::MDeleteV\\(\\), user miscount");
  // A class without an unequal function fails once its code meets another's.
  EXPECT_EXIT(
      {
        HashPackage local(false);
        Intern(local, new HashItem, 4);
        Intern(local, new HashItem, 5);
        Intern(local, new HashItem, 4);
      },
      testing::ExitedWithCode(3), "HashItem::MUnequalI\\(\\)");
}

}  // namespace hash_package_test
