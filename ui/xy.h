#pragma once

#include <cstdint>
#include <iosfwd>

#include "core/item.h"
#include "core/ref.h"

// A pair of 16-bit numbers: a size (x the width, y the height) or an offset.
// A small value, passed and returned by value.
class XY {
 public:
  constexpr XY() = default;
  constexpr XY(int x, int y) : x_(static_cast<std::int16_t>(x)), y_(static_cast<std::int16_t>(y)) {}

  constexpr int x() const { return x_; }
  constexpr int y() const { return y_; }

  // Component by component.
  static constexpr XY Sum(XY a, XY b) { return XY(a.x_ + b.x_, a.y_ + b.y_); }
  static constexpr XY Difference(XY a, XY b) { return XY(a.x_ - b.x_, a.y_ - b.y_); }
  static constexpr XY Min(XY a, XY b) {
    return XY(a.x_ < b.x_ ? a.x_ : b.x_, a.y_ < b.y_ ? a.y_ : b.y_);
  }

  constexpr bool operator==(const XY&) const = default;

 private:
  std::int16_t x_ = 0;
  std::int16_t y_ = 0;
};

// Writes "(x,y)".
std::ostream& operator<<(std::ostream& out, XY xy);

// The interned form of a size, for where a size is a cache key (the layout
// memo tables): equal pairs are one object, so comparing keys compares pointers.
class XYKey final : public HashItem {
 public:
  static NonnullRef<XYKey> Make(XY xy);

  ~XYKey() override;

  XY value() const { return value_; }

  UnequalFn MGetUnequalPFI() override;
  // Writes "(x,y)".
  void MOutToV(std::ostream* out) override;

  static int UnequalI(Item* a, Item* b);

 private:
  explicit XYKey(XY xy) : value_(xy) {}

  XY value_;
};
