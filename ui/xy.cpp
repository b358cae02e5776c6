#include "ui/xy.h"

#include <algorithm>
#include <ostream>

#include "core/hash_package.h"
#include "core/number.h"

XY* XY::MakeU(int x, int y) {
  auto* candidate = new XY(x, y);
  // The sum of the hashes of the two numbers.
  std::uint32_t hash = Number::HashOf(candidate->x_) + Number::HashOf(candidate->y_);
  return InternU(candidate, hash & 0xFFFF);
}

XY* XY::SumU(const XY* a, const XY* b) {
  return MakeU(a->x_ + b->x_, a->y_ + b->y_);
}

XY* XY::DifferenceU(const XY* a, const XY* b) {
  return MakeU(a->x_ - b->x_, a->y_ - b->y_);
}

XY* XY::MinU(const XY* a, const XY* b) {
  return MakeU(std::min(a->x_, b->x_), std::min(a->y_, b->y_));
}

XY::~XY() {
  ForgetInternedV(this);
}

UnequalFn XY::MGetUnequalPFI() {
  return UnequalI;
}

int XY::UnequalI(Item* a, Item* b) {
  auto* p = static_cast<XY*>(a);
  auto* q = static_cast<XY*>(b);
  return p->x_ != q->x_ || p->y_ != q->y_;
}

void XY::MOutToV(std::ostream* out) {
  if (out != nullptr) *out << '(' << x_ << ',' << y_ << ')';
}
