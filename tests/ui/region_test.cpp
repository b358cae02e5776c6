#include "ui/region.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace region_test {

std::vector<Bounds> Sorted(std::vector<Bounds> v) {
  std::sort(v.begin(), v.end(), [](const Bounds& a, const Bounds& b) {
    return std::tie(a.y1, a.x1, a.y2, a.x2) < std::tie(b.y1, b.x1, b.y2, b.x2);
  });
  return v;
}

Ref<List> RegionFrom(const std::vector<Bounds>& rects) {
  Ref<List> region = EmptyRegion();
  for (const Bounds& b : rects) region = JoinRegions(region, RegionOf(b));
  return region;
}

// How many Rects of the region hold the cell.
int Cover(const List* region, int x, int y) {
  int n = 0;
  ForEachRect(region, [&](const Bounds& r) { n += r.Contains(x, y); });
  return n;
}

TEST(Region, ClipTakesTheInsideAndLeavesTheRest) {
  Ref<List> region = RegionOf(Bounds::Of(0, 0, 9, 9));
  Ref<List> inside = ClipRegion(region, Bounds::Of(2, 2, 5, 5));
  EXPECT_EQ(RegionBounds(inside.get()), (std::vector<Bounds>{Bounds::Of(2, 2, 5, 5)}));
  EXPECT_EQ(Sorted(RegionBounds(region.get())),
            Sorted({Bounds::Of(0, 0, 9, 1), Bounds::Of(0, 6, 9, 9), Bounds::Of(0, 2, 1, 5),
                    Bounds::Of(6, 2, 9, 5)}));
}

TEST(Region, ClipReplacesEachRectWhereItStood) {
  Ref<List> region =
      RegionFrom({Bounds::Of(0, 0, 3, 0), Bounds::Of(0, 1, 9, 1), Bounds::Of(20, 0, 29, 0)});
  Ref<List> inside = ClipRegion(region, Bounds::Of(2, 0, 5, 1));
  EXPECT_EQ(RegionBounds(region.get()),
            (std::vector<Bounds>{Bounds::Of(0, 0, 1, 0), Bounds::Of(0, 1, 1, 1),
                                 Bounds::Of(6, 1, 9, 1), Bounds::Of(20, 0, 29, 0)}));
  // Each inside part goes to the front of the result.
  EXPECT_EQ(RegionBounds(inside.get()),
            (std::vector<Bounds>{Bounds::Of(2, 1, 5, 1), Bounds::Of(2, 0, 3, 0)}));
}

TEST(Region, ClipOutsideOrEmptyChangesNothing) {
  Ref<List> region = RegionOf(Bounds::Of(0, 0, 9, 9));
  List* before = region.get();
  EXPECT_TRUE(ClipRegion(region, Bounds::Of(10, 0, 12, 9))->empty());
  EXPECT_TRUE(ClipRegion(region, Bounds::Of(5, 5, 4, 4))->empty());
  EXPECT_EQ(region.get(), before);
  Ref<List> empty = EmptyRegion();
  EXPECT_TRUE(ClipRegion(empty, Bounds::Of(0, 0, 5, 5))->empty());
}

TEST(Region, RepeatedClipsPartitionTheCells) {
  std::mt19937 random(7);
  std::uniform_int_distribution<int> coordinate(-3, 22);
  Ref<List> region = RegionOf(Bounds::Of(0, 0, 19, 19));
  std::vector<Ref<List>> clipped;
  for (int i = 0; i < 40; ++i) {
    int x1 = coordinate(random), x2 = coordinate(random);
    int y1 = coordinate(random), y2 = coordinate(random);
    clipped.push_back(ClipRegion(region, Bounds::Of(std::min(x1, x2), std::min(y1, y2),
                                                    std::max(x1, x2), std::max(y1, y2))));
  }
  for (int y = -4; y < 24; ++y) {
    for (int x = -4; x < 24; ++x) {
      int n = Cover(region.get(), x, y);
      for (const Ref<List>& part : clipped) n += Cover(part.get(), x, y);
      ASSERT_EQ(n, x >= 0 && x < 20 && y >= 0 && y < 20 ? 1 : 0) << x << "," << y;
    }
  }
  ForEachRect(region.get(), [](const Bounds& r) { EXPECT_FALSE(r.Empty()); });
}

TEST(Region, SubtractPutsPiecesInFront) {
  Ref<List> region = RegionOf(Bounds::Of(50, 50, 51, 51));
  SubtractIntoRegion(region, Bounds::Of(0, 0, 9, 9), Bounds::Of(2, 2, 5, 5));
  EXPECT_EQ(
      RegionBounds(region.get()),
      (std::vector<Bounds>{Bounds::Of(6, 2, 9, 5), Bounds::Of(0, 2, 1, 5), Bounds::Of(0, 6, 9, 9),
                           Bounds::Of(0, 0, 9, 1), Bounds::Of(50, 50, 51, 51)}));
}

TEST(Region, OffsetJoinAndContains) {
  Ref<List> a = RegionFrom({Bounds::Of(0, 0, 1, 1), Bounds::Of(5, 5, 6, 6)});
  Ref<List> moved = OffsetRegion(a.get(), -2, 3);
  EXPECT_EQ(RegionBounds(moved.get()),
            (std::vector<Bounds>{Bounds::Of(-2, 3, -1, 4), Bounds::Of(3, 8, 4, 9)}));
  EXPECT_EQ(RegionBounds(a.get())[0], Bounds::Of(0, 0, 1, 1));  // unchanged
  Ref<List> both = JoinRegions(a, moved);
  EXPECT_EQ(both->count(), 4);
  EXPECT_TRUE(RegionContains(both.get(), -1, 4));
  EXPECT_FALSE(RegionContains(both.get(), 2, 2));
  EXPECT_TRUE(RegionOf(Bounds::Of(3, 3, 2, 2))->empty());
}

}  // namespace region_test
