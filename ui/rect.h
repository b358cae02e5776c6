#pragma once

#include <cstddef>
#include <cstdint>
#include <iosfwd>

#include "core/heap.h"
#include "core/item.h"
#include "core/package.h"
#include "core/ref.h"

// Four inclusive cell coordinates: left, top, right, bottom. Empty when the
// right edge lies left of the left edge or the bottom above the top.
struct Bounds {
  std::int16_t x1 = 0, y1 = 0, x2 = -1, y2 = -1;

  static Bounds Of(int x1, int y1, int x2, int y2) {
    return Bounds{static_cast<std::int16_t>(x1), static_cast<std::int16_t>(y1),
                  static_cast<std::int16_t>(x2), static_cast<std::int16_t>(y2)};
  }

  bool Empty() const { return x2 < x1 || y2 < y1; }
  int Width() const { return x2 - x1 + 1; }
  int Height() const { return y2 - y1 + 1; }
  bool Contains(int x, int y) const { return x1 <= x && x <= x2 && y1 <= y && y <= y2; }
  bool Intersects(const Bounds& b) const {
    return !(b.y2 < y1 || y2 < b.y1 || b.x2 < x1 || x2 < b.x1);
  }
  Bounds Intersection(const Bounds& b) const;
  Bounds Offset(int dx, int dy) const { return Of(x1 + dx, y1 + dy, x2 + dx, y2 + dy); }

  bool operator==(const Bounds&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Bounds& b);

// The parts of a outside b: the band above b, the band below it, then the pieces
// left and right of it on the rows they share, each cut to a (a b that misses a
// leaves a whole; an empty a leaves nothing). Returns how many of the four slots
// it filled, in that order.
int SubtractBounds(const Bounds& a, const Bounds& b, Bounds out[4]);

// A pooled, counted rectangle. Rects are the most frequently made objects of the
// screen code: a released one waits on the pool's free list for the next make.
class Rect final : public HashItem {
 public:
  explicit Rect(const Bounds& bounds) : bounds_(bounds) {}
  Rect(int x1, int y1, int x2, int y2) : bounds_(Bounds::Of(x1, y1, x2, y2)) {}

  const Bounds& bounds() const { return bounds_; }
  int x1() const { return bounds_.x1; }
  int y1() const { return bounds_.y1; }
  int x2() const { return bounds_.x2; }
  int y2() const { return bounds_.y2; }
  bool Empty() const { return bounds_.Empty(); }

  // Writes "(x1,y1,x2,y2)".
  void MOutToV(std::ostream* out) override;

  static void* operator new(std::size_t size);
  static void operator delete(void* storage);

 private:
  Bounds bounds_;
};

// A new Rect, for a region's list.
NonnullRef<Rect> MakeURect(Bounds bounds);

// The rectangle package: the pool that Rects are made from.
class RectanglePackage : public Package {
 public:
  RectanglePackage();
  ~RectanglePackage();
  static RectanglePackage* Instance();

  Pool& pool() { return pool_; }

 private:
  Pool pool_{sizeof(Rect)};
};
