#include "ui/rect.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <vector>

#include "core/ref.h"

namespace rect_test {

std::vector<Bounds> Subtract(Bounds a, Bounds b) {
  Bounds out[4];
  int n = SubtractBounds(a, b, out);
  return std::vector<Bounds>(out, out + n);
}

// Every cell of a is in exactly one of: b, or one of the pieces; and no piece
// reaches outside a.
void ExpectPartition(Bounds a, Bounds b, const std::vector<Bounds>& pieces) {
  for (int y = a.y1 - 2; y <= a.y2 + 2; ++y) {
    for (int x = a.x1 - 2; x <= a.x2 + 2; ++x) {
      int covered = 0;
      for (const Bounds& p : pieces) covered += p.Contains(x, y);
      bool wanted = a.Contains(x, y) && !b.Contains(x, y);
      ASSERT_EQ(covered, wanted ? 1 : 0) << "cell " << x << "," << y << " of " << a << " - " << b;
    }
  }
}

TEST(Bounds, IntersectsAndIntersection) {
  Bounds a = Bounds::Of(0, 0, 9, 9);
  EXPECT_TRUE(a.Intersects(Bounds::Of(9, 9, 12, 12)));
  EXPECT_FALSE(a.Intersects(Bounds::Of(10, 0, 12, 9)));
  EXPECT_FALSE(a.Intersects(Bounds::Of(0, -3, 9, -1)));
  EXPECT_EQ(a.Intersection(Bounds::Of(5, -2, 20, 3)), Bounds::Of(5, 0, 9, 3));
  EXPECT_TRUE(Bounds().Empty());  // (0, 0, -1, -1): never placed
  EXPECT_EQ(Bounds::Of(1, 2, 3, 4).Offset(-1, 3), Bounds::Of(0, 5, 2, 7));
}

TEST(Bounds, SubtractMakesAboveBelowLeftRight) {
  EXPECT_EQ(Subtract(Bounds::Of(0, 0, 9, 9), Bounds::Of(2, 2, 5, 5)),
            (std::vector<Bounds>{Bounds::Of(0, 0, 9, 1), Bounds::Of(0, 6, 9, 9),
                                 Bounds::Of(0, 2, 1, 5), Bounds::Of(6, 2, 9, 5)}));
  EXPECT_TRUE(Subtract(Bounds::Of(2, 2, 5, 5), Bounds::Of(0, 0, 9, 9)).empty());
}

TEST(Bounds, SubtractPartitionsTheRest) {
  const Bounds a = Bounds::Of(3, 3, 8, 7);
  const Bounds cases[] = {
      Bounds::Of(0, 0, 20, 20),   Bounds::Of(3, 3, 8, 7),   Bounds::Of(4, 4, 5, 5),
      Bounds::Of(0, 0, 4, 4),     Bounds::Of(7, 6, 12, 12), Bounds::Of(0, 5, 20, 5),
      Bounds::Of(5, 0, 5, 20),    Bounds::Of(10, 0, 12, 9), Bounds::Of(0, 10, 9, 12),
      Bounds::Of(20, 20, 22, 22), Bounds::Of(0, 0, 1, 1),
  };
  for (const Bounds& b : cases) ExpectPartition(a, b, Subtract(a, b));
}

TEST(Bounds, IntersectionAndOffsetLeaveTheOperandsAlone) {
  const Bounds a = Bounds::Of(0, 0, 9, 9);
  const Bounds b = Bounds::Of(5, 5, 20, 20);
  EXPECT_EQ(a.Intersection(b), Bounds::Of(5, 5, 9, 9));
  EXPECT_EQ(a.Offset(2, -1), Bounds::Of(2, -1, 11, 8));
  EXPECT_EQ(a, Bounds::Of(0, 0, 9, 9));
  NonnullRef<Rect> held = MakeURect(a.Offset(2, -1));
  std::ostringstream out;
  held->MOutToV(&out);
  EXPECT_EQ(out.str(), "(2,-1,11,8)");
}

TEST(Rect, ReleasedRectsAreReusedAndThePoolClosesWhenNoneIsLive) {
  Pool& pool = RectanglePackage::Instance()->pool();
  ASSERT_EQ(pool.live(), 0u);
  Ref<Rect> first = MakeURect(Bounds::Of(1, 1, 2, 2));
  Ref<Rect> keep = MakeURect(Bounds::Of(0, 0, 0, 0));
  EXPECT_EQ(pool.live(), 2u);
  const Rect* first_block = first.get();
  first.Reset();
  EXPECT_EQ(pool.idle(), 1u);
  Ref<Rect> second = MakeURect(Bounds::Of(3, 3, 4, 4));
  EXPECT_EQ(second.get(), first_block);  // the free list is used before the allocator
  EXPECT_EQ(pool.idle(), 0u);
  second.Reset();
  keep.Reset();
  EXPECT_EQ(pool.live(), 0u);
  EXPECT_EQ(pool.idle(), 0u);  // closed: the free list went back to the allocator
}

}  // namespace rect_test
