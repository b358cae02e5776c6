/*
 * Covers the reference-counted item base: dropping and adding holds, allocation through the block
 * allocator, and ownership moves in Ref and NonnullRef. It checks how MCompareI chooses between an
 * ordering function and addresses, the default output adaptors, the placeholder virtuals that end
 * the process, and a Package's readiness flag. Probe counts destructions in `destroyed`, Valued
 * orders by its value while counting calls, and Other supplies a different ordering function so
 * mixed comparisons can be checked.
 */
#include "core/item.h"

#include <gtest/gtest.h>

#include <sstream>

#include "core/heap.h"
#include "core/ref.h"

namespace item_test {

int destroyed = 0;

class Probe : public HashItem {
 public:
  ~Probe() override { ++destroyed; }
};

int ValueOrder(Item* a, Item* b);

class Valued : public HashItem {
 public:
  explicit Valued(int v) : value(v) {}
  OrderFn MGetOrderPFI() override { return ValueOrder; }
  int value;
};

int order_calls = 0;
int ValueOrder(Item* a, Item* b) {
  ++order_calls;
  return static_cast<Valued*>(a)->value - static_cast<Valued*>(b)->value;
}

class Other : public HashItem {
 public:
  OrderFn MGetOrderPFI() override { return OtherOrder; }
  static int OtherOrder(Item*, Item*) { return 0; }
};

TEST(Item, DropsDestroyAfterTheLastHolder) {
  destroyed = 0;
  Probe* one = new Probe;
  // A new item carries no extra holds, so a single drop destroys it.
  one->MDropV();
  EXPECT_EQ(destroyed, 1);
  Probe* three = new Probe;
  three->MAddRefV();
  three->MAddRefV();
  // Each added reference is one extra hold, so three drops are needed in all.
  EXPECT_EQ(three->ExtraRefs(), 2);
  three->MDropV();
  three->MDropV();
  EXPECT_EQ(destroyed, 1);
  three->MDropV();
  EXPECT_EQ(destroyed, 2);
  // Both null variants are called with null, and the test expects them to be tolerated.
  MDropNullV(nullptr);
  MAddRefNullV(nullptr);
}

TEST(Item, ObjectsComeFromTheBlockAllocator) {
  BlockAllocator& heap = HeapPackage::Allocator();
  std::uint32_t before = heap.live_blocks();
  Probe* p = new Probe;
  EXPECT_EQ(heap.live_blocks(), before + 1);
  // The item's block is its size plus two, as with exact allocations.
  EXPECT_EQ(BlockAllocator::BlockSize(p), sizeof(Probe) + 2);
  p->MDropV();
  EXPECT_EQ(heap.live_blocks(), before);
  // Built in given storage: no allocation, and no release on destruction.
  alignas(Probe) unsigned char storage[sizeof(Probe)];
  Probe* local = new (storage) Probe;
  EXPECT_EQ(heap.live_blocks(), before);
  local->~Probe();
  EXPECT_EQ(heap.live_blocks(), before);
}

TEST(Ref, HandlesAddAndDropReferences) {
  destroyed = 0;
  {
    // AdoptRef takes the new item's only hold without adding one.
    Ref<Probe> a = AdoptRef(new Probe);
    EXPECT_EQ(a->ExtraRefs(), 0);
    Ref<Probe> b = a;
    EXPECT_EQ(a->ExtraRefs(), 1);
    // Moving leaves b empty and the count unchanged.
    Ref<Probe> c = std::move(b);
    EXPECT_FALSE(b);
    EXPECT_EQ(a->ExtraRefs(), 1);
    Ref<Probe> d = ShareRef(a.get());
    EXPECT_EQ(a->ExtraRefs(), 2);
    d.Reset();
    EXPECT_EQ(a->ExtraRefs(), 1);
    // Release hands the hold out without dropping it; the caller drops it by hand, leaving `a` as
    // the last holder when the scope closes.
    Probe* handed = c.Release();
    EXPECT_EQ(a->ExtraRefs(), 1);
    handed->MDropV();
    EXPECT_EQ(destroyed, 0);
  }
  EXPECT_EQ(destroyed, 1);
}

TEST(NonnullRef, CountsLikeRefAndHandsOverToRef) {
  destroyed = 0;
  {
    NonnullRef<Probe> a = AdoptNonnullRef(new Probe);
    NonnullRef<Probe> b = a;
    EXPECT_EQ(a.get(), b.get());
    EXPECT_EQ(a->ExtraRefs(), 1);
    // Base class and nullable holders: a copy shares, a move hands over.
    NonnullRef<HashItem> base = b;
    EXPECT_EQ(a->ExtraRefs(), 2);
    // A Ref built from a NonnullRef adds a hold, while moving a NonnullRef into a Ref hands its
    // hold over.
    Ref<Probe> shared = a;
    EXPECT_EQ(a->ExtraRefs(), 3);
    Ref<HashItem> moved = std::move(b);
    EXPECT_EQ(a->ExtraRefs(), 3);
    EXPECT_EQ(moved.get(), a.get());
    // b is reused after being moved from and takes a new shared hold.
    b = ShareNonnullRef(shared.get());
    EXPECT_EQ(a->ExtraRefs(), 4);
    EXPECT_EQ(destroyed, 0);
  }
  EXPECT_EQ(destroyed, 1);
}

TEST(NonnullRefDeathTest, RefusesANullItem) {
  EXPECT_EXIT({ NonnullRef<Probe> p = AdoptNonnullRef<Probe>(nullptr); },
              testing::ExitedWithCode(3), "NonnullRef::Adopt");
  EXPECT_EXIT({ NonnullRef<Probe> p = ShareNonnullRef<Probe>(nullptr); },
              testing::ExitedWithCode(3), "NonnullRef::Share");
}

TEST(MCompareI, OrdersByClassFunctionOrAddress) {
  Ref<Valued> two = AdoptRef(new Valued(2));
  Ref<Valued> five = AdoptRef(new Valued(5));
  order_calls = 0;
  // An item compared with itself gives 0 without calling the ordering function.
  EXPECT_EQ(MCompareI(two.get(), two.get()), 0);
  EXPECT_EQ(order_calls, 0);
  EXPECT_LT(MCompareI(two.get(), five.get()), 0);
  EXPECT_GT(MCompareI(five.get(), two.get()), 0);

  Ref<Probe> p = AdoptRef(new Probe);
  Ref<Probe> q = AdoptRef(new Probe);
  Probe* low = p.get() < q.get() ? p.get() : q.get();
  Probe* high = low == p.get() ? q.get() : p.get();
  // Probe has no ordering function, so items order by address, giving exactly -1 or 1.
  EXPECT_EQ(MCompareI(low, high), -1);
  EXPECT_EQ(MCompareI(high, low), 1);

  // Different ordering functions: one fixed direction whatever the values.
  Ref<Other> other = AdoptRef(new Other);
  // Items with different ordering functions get one direction fixed for the pair whatever their
  // values, and swapping the arguments reverses it.
  int dir = MCompareI(two.get(), other.get());
  EXPECT_NE(dir, 0);
  EXPECT_EQ(MCompareI(five.get(), other.get()), dir);
  EXPECT_EQ(MCompareI(other.get(), two.get()), -dir);
}

TEST(Item, OutputAdaptors) {
  Ref<Probe> p = AdoptRef(new Probe);
  std::ostringstream plain, tagged, data;
  p->MOutToV(&plain);
  EXPECT_EQ(plain.str(), "Item::MOutToV(&ostream) called!");
  p->MOutTaggedToV(&tagged);
  // The tagged form puts a type tag before the text.
  EXPECT_EQ(tagged.str(), "DFStream*Item::MOutToV(&ostream) called!");
  DFStream file{&data};
  p->MOutToV(&file);
  EXPECT_EQ(data.str(), "Item::MOutToV(&ostream) called!");
  // An item that was never interned reports kNeverInterned as its code.
  EXPECT_EQ(p->hash_code(), HashItem::kNeverInterned);
  EXPECT_EQ(p->MIdentityUHashItem(p).get(), p.get());
}

struct FatalCase {
  const char* name;
  void (*call)(HashItem*);
  const char* text;
};

TEST(ItemDeathTest, PlaceholderOperationsAreFatal) {
  const FatalCase cases[] = {
      {"copy", [](HashItem* h) { (void)h->MCopyUHashItem(); }, "Item::MCopyUHashItem\\(\\)!"},
      {"unequal", [](HashItem* h) { (void)h->MGetUnequalPFI()(h, h); },
       "HashItem::MUnequalI\\(\\)"},
      {"start place",
       [](HashItem* h) {
         std::int32_t i;
         Ref<HashItem> place;
         h->MStartPlaceV(i, place, 1);
       },
       "Undefined virtual"},
      {"clone", [](HashItem* h) { (void)h->MCloneUTool(); }, "Undefined virtual"},
  };
  for (const FatalCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case runs in its own child process, since each one ends with exit code 3.
    EXPECT_EXIT(
        {
          Probe probe;
          c.call(&probe);
        },
        testing::ExitedWithCode(3), c.text);
  }
}

TEST(PackageDeathTest, ReadinessEndsWithDestruction) {
  // Built in local storage, so the object's memory outlives its destructor and the readiness check
  // can still run on it afterwards.
  alignas(Package) unsigned char storage[sizeof(Package)];
  Package* p = new (storage) Package;
  p->MCheckReadyV();
  EXPECT_TRUE(p->IsReady());
  p->~Package();
  EXPECT_EXIT(p->MCheckReadyV(), testing::ExitedWithCode(3), "Package not ready!\n");
}

}  // namespace item_test
