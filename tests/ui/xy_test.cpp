#include "ui/xy.h"

#include <gtest/gtest.h>

#include <sstream>

#include "core/ref.h"

namespace xy_test {

TEST(XY, EqualPairsAreOneObject) {
  Ref<XY> a = AdoptRef(XY::MakeU(80, 25));
  Ref<XY> b = AdoptRef(XY::MakeU(80, 25));
  Ref<XY> c = AdoptRef(XY::MakeU(25, 80));
  EXPECT_EQ(a.get(), b.get());
  EXPECT_NE(a.get(), c.get());
  EXPECT_GE(a->hash_code(), 0);
  EXPECT_EQ(a->ExtraRefs(), 1);
}

TEST(XY, Arithmetic) {
  Ref<XY> a = AdoptRef(XY::MakeU(10, -3));
  Ref<XY> b = AdoptRef(XY::MakeU(4, 7));
  Ref<XY> sum = AdoptRef(XY::SumU(a.get(), b.get()));
  Ref<XY> difference = AdoptRef(XY::DifferenceU(a.get(), b.get()));
  Ref<XY> minimum = AdoptRef(XY::MinU(a.get(), b.get()));
  Ref<XY> expected_min = AdoptRef(XY::MakeU(4, -3));
  EXPECT_EQ(sum->x(), 14);
  EXPECT_EQ(sum->y(), 4);
  EXPECT_EQ(difference->x(), 6);
  EXPECT_EQ(difference->y(), -10);
  EXPECT_EQ(minimum.get(), expected_min.get());
  std::ostringstream out;
  difference->MOutToV(&out);
  EXPECT_EQ(out.str(), "(6,-10)");
}

}  // namespace xy_test
