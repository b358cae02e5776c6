#include "ui/xy.h"

#include <gtest/gtest.h>

#include <sstream>

#include "core/ref.h"

namespace xy_test {

TEST(XY, Arithmetic) {
  const XY a(10, -3);
  const XY b(4, 7);
  EXPECT_EQ(XY::Sum(a, b), XY(14, 4));
  EXPECT_EQ(XY::Difference(a, b), XY(6, -10));
  EXPECT_EQ(XY::Min(a, b), XY(4, -3));
  std::ostringstream out;
  out << XY::Difference(a, b);
  EXPECT_EQ(out.str(), "(6,-10)");
}

TEST(XYKey, EqualPairsAreOneKey) {
  NonnullRef<XYKey> a = XYKey::Make(XY(80, 25));
  NonnullRef<XYKey> b = XYKey::Make(XY(80, 25));
  NonnullRef<XYKey> c = XYKey::Make(XY(25, 80));
  EXPECT_EQ(a.get(), b.get());
  EXPECT_NE(a.get(), c.get());
  EXPECT_EQ(a->value(), XY(80, 25));
  EXPECT_GE(a->hash_code(), 0);
  EXPECT_EQ(a->ExtraRefs(), 1);
  std::ostringstream out;
  c->MOutToV(&out);
  EXPECT_EQ(out.str(), "(25,80)");
}

}  // namespace xy_test
