/*
 * Builds regions and splits them, using SubtractBounds and the list operations, by returning new
 * lists or reassigning the caller's reference. ClipRegion is the step painting relies on: it takes
 * the part under a rectangle out of the region.
 */
#include "ui/region.h"

void AppendToRegion(Ref<List>& region, const Bounds& bounds) {
  region = List::AppendU(std::move(region), MakeURect(bounds));
}

Ref<List> EmptyRegion() {
  return List::EmptyU();
}

Ref<List> RegionOf(const Bounds& bounds) {
  if (bounds.Empty()) return EmptyRegion();
  return List::OneU(MakeURect(bounds));
}

void SubtractIntoRegion(Ref<List>& region, const Bounds& a, const Bounds& b) {
  Bounds pieces[4];
  int n = SubtractBounds(a, b, pieces);
  for (int i = 0; i < n; ++i) {
    // Prepending puts the pieces at the front in reverse order.
    region = List::PrependU(MakeURect(pieces[i]), std::move(region));
  }
}

Ref<List> ClipRegion(Ref<List>& region, const Bounds& rect) {
  Ref<List> inside = EmptyRegion();
  if (rect.Empty()) return inside;
  bool touched = false;
  // A first pass that finds no overlap leaves the region as it was instead of rebuilding it.
  ForEachRect(region.get(), [&](const Bounds& r) { touched = touched || r.Intersects(rect); });
  if (!touched) return inside;

  Ref<List> rest = EmptyRegion();
  ListWalk walk(region.get());
  while (HashItem* item = walk.NextP()) {
    const Bounds& r = static_cast<Rect*>(item)->bounds();
    if (!r.Intersects(rect)) {
      rest = List::AppendU(std::move(rest), ShareRef(item));  // the same Rect stays
      continue;
    }
    // Region {(0,0,9,9)} clipped to (5,5,14,14) gives (5,5,9,9) and leaves (0,0,9,4) and
    // (0,5,4,9).
    inside = List::PrependU(MakeURect(r.Intersection(rect)), std::move(inside));
    Bounds pieces[4];
    int n = SubtractBounds(r, rect, pieces);
    for (int i = 0; i < n; ++i) AppendToRegion(rest, pieces[i]);
  }
  region = std::move(rest);
  return inside;
}

Ref<List> OffsetRegion(const List* region, int dx, int dy) {
  Ref<List> moved = EmptyRegion();
  ForEachRect(region, [&](const Bounds& r) { AppendToRegion(moved, r.Offset(dx, dy)); });
  return moved;
}

Ref<List> JoinRegions(const Ref<List>& a, const Ref<List>& b) {
  // When one side is empty, the other list itself is returned and shared.
  if (a->empty()) return b;
  if (b->empty()) return a;
  return List::ConcatenateU(a, b);
}

bool RegionContains(const List* region, int x, int y) {
  bool found = false;
  ForEachRect(region, [&](const Bounds& r) { found = found || r.Contains(x, y); });
  return found;
}

std::vector<Bounds> RegionBounds(const List* region) {
  std::vector<Bounds> out;
  ForEachRect(region, [&](const Bounds& r) { out.push_back(r); });
  return out;
}
