#pragma once

#include <cstdint>
#include <iosfwd>

#include "core/item.h"

// An interned pair of 16-bit numbers: a size (x the width, y the height) or an
// offset. Equal pairs are one object, so comparing sizes compares pointers.
class XY final : public HashItem {
 public:
  // The interned pair, with a new reference.
  static XY* MakeU(int x, int y);
  // Component by component; the arguments are borrowed.
  static XY* SumU(const XY* a, const XY* b);
  static XY* DifferenceU(const XY* a, const XY* b);
  static XY* MinU(const XY* a, const XY* b);

  ~XY() override;

  int x() const { return x_; }
  int y() const { return y_; }

  UnequalFn MGetUnequalPFI() override;
  // Writes "(x,y)".
  void MOutToV(std::ostream* out) override;

  static int UnequalI(Item* a, Item* b);

 private:
  XY(int x, int y) : x_(static_cast<std::int16_t>(x)), y_(static_cast<std::int16_t>(y)) {}

  std::int16_t x_;
  std::int16_t y_;
};
