/*
 * Implements Bounds intersection and printing, the cutting of one rectangle out of another, and
 * the pooled making of Rects. Rect's new and delete go through the pool of the one
 * RectanglePackage, whose constructor records it here and whose destructor clears it, so Rects can
 * be made only while that package lives.
 */
#include "ui/rect.h"

#include <algorithm>
#include <ostream>

#include "core/errors.h"

namespace {
RectanglePackage* rectangle_package = nullptr;
}

// The result may be empty: (0,0,5,5) with (7,0,9,5) gives (7,0,5,5), whose right edge lies left of
// its left edge.
Bounds Bounds::Intersection(const Bounds& b) const {
  return Of(std::max(x1, b.x1), std::max(y1, b.y1), std::min(x2, b.x2), std::min(y2, b.y2));
}

std::ostream& operator<<(std::ostream& out, const Bounds& b) {
  return out << '(' << b.x1 << ',' << b.y1 << ',' << b.x2 << ',' << b.y2 << ')';
}

int SubtractBounds(const Bounds& a, const Bounds& b, Bounds out[4]) {
  if (a.Empty()) return 0;
  if (b.Empty() || !a.Intersects(b)) {
    out[0] = a;
    return 1;
  }
  int n = 0;
  // b meets a here, but may reach past it: each piece is cut to a.
  if (a.y1 < b.y1) out[n++] = Bounds::Of(a.x1, a.y1, a.x2, std::min<int>(a.y2, b.y1 - 1));
  if (b.y2 < a.y2) out[n++] = Bounds::Of(a.x1, std::max<int>(a.y1, b.y2 + 1), a.x2, a.y2);
  int top = std::max(a.y1, b.y1);
  int bottom = std::min(a.y2, b.y2);
  if (bottom < top) return n;
  // With a=(0,0,9,9) and b=(3,3,5,5) the four pieces are (0,0,9,2), (0,6,9,9), (0,3,2,5) and
  // (6,3,9,5).
  if (a.x1 < b.x1) out[n++] = Bounds::Of(a.x1, top, std::min<int>(a.x2, b.x1 - 1), bottom);
  if (b.x2 < a.x2) out[n++] = Bounds::Of(std::max<int>(a.x1, b.x2 + 1), top, a.x2, bottom);
  return n;
}

void Rect::MOutToV(std::ostream* out) {
  if (out != nullptr) *out << bounds_;
}

// The size is not used: each block comes from a pool sized for one Rect.
void* Rect::operator new(std::size_t) {
  RectanglePackage* package = RectanglePackage::Instance();
  if (package == nullptr) FatalError("Package not ready!\n");
  return package->pool().Take();
}

void Rect::operator delete(void* storage) {
  RectanglePackage::Instance()->pool().Give(storage);
}

NonnullRef<Rect> MakeURect(Bounds bounds) {
  return AdoptNonnullRef(new Rect(bounds));
}

RectanglePackage::RectanglePackage() {
  rectangle_package = this;
}

RectanglePackage::~RectanglePackage() {
  rectangle_package = nullptr;
}

RectanglePackage* RectanglePackage::Instance() {
  return rectangle_package;
}
