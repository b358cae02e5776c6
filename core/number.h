#pragma once

#include <cstdint>

#include "core/item.h"
#include "core/ref.h"

// The interned 32-bit number.
class Number : public HashItem {
 public:
  // The interned Number of the value, with a new reference.
  static NonnullRef<Number> MakeU(std::int32_t value);
  static std::uint16_t HashOf(std::int32_t value);

  // A candidate, not interned; MakeU is the way to get a shared number.
  explicit Number(std::int32_t value) : value_(value) {}
  ~Number() override;

  UnequalFn MGetUnequalPFI() override;
  OrderFn MGetOrderPFI() override;

  std::int32_t value() const { return value_; }

  static int UnequalI(Item* a, Item* b);
  static int OrderI(Item* a, Item* b);

 private:
  std::int32_t value_;
};
