/*
 * Interned 32-bit numbers: MakeU interns a candidate under a hash of the value's bits, equality
 * compares the values, ordering goes through CompareLongI, and destruction forgets the interned
 * number.
 */
#include "core/number.h"

#include "core/errors.h"
#include "core/hash_package.h"

NonnullRef<Number> Number::MakeU(std::int32_t value) {
  return InternU(AdoptNonnullRef(new Number(value)), HashOf(value));
}

std::uint16_t Number::HashOf(std::int32_t value) {
  return HashValue(static_cast<std::uint32_t>(value));
}

Number::~Number() {
  ForgetInternedV(this);
}

UnequalFn Number::MGetUnequalPFI() {
  return UnequalI;
}

OrderFn Number::MGetOrderPFI() {
  return OrderI;
}

int Number::UnequalI(Item* a, Item* b) {
  return static_cast<Number*>(a)->value_ != static_cast<Number*>(b)->value_;
}

int Number::OrderI(Item* a, Item* b) {
  return CompareLongI(static_cast<Number*>(a)->value_, static_cast<Number*>(b)->value_);
}
