/*
 * Prints a pair as "(x,y)" and interns XYKey objects so that equal pairs share one object,
 * compares keys by their pair, and unregisters each key when it is destroyed.
 */
#include "ui/xy.h"

#include <ostream>

#include "core/hash_package.h"
#include "core/number.h"

std::ostream& operator<<(std::ostream& out, XY xy) {
  return out << '(' << xy.x() << ',' << xy.y() << ')';
}

NonnullRef<XYKey> XYKey::Make(XY xy) {
  auto* candidate = new XYKey(xy);
  // The sum of the hashes of the two numbers.
  std::uint32_t hash = Number::HashOf(xy.x()) + Number::HashOf(xy.y());
  // Only the low 16 bits of the summed hash are passed.
  return InternU(AdoptNonnullRef(candidate), hash & 0xFFFF);
}

XYKey::~XYKey() {
  ForgetInternedV(this);
}

UnequalFn XYKey::MGetUnequalPFI() {
  return UnequalI;
}

int XYKey::UnequalI(Item* a, Item* b) {
  return static_cast<XYKey*>(a)->value_ != static_cast<XYKey*>(b)->value_;
}

void XYKey::MOutToV(std::ostream* out) {
  if (out != nullptr) *out << value_;
}
