#pragma once

#include <vector>

#include "core/list.h"
#include "core/ref.h"
#include "ui/rect.h"

// A region is a List of disjoint, non-empty Rects in one pane's coordinates; the
// order carries no meaning. The empty list is the empty region. Regions are
// values like every list: the operations below build new ones.

// The region of one rectangle; empty when the bounds are.
Ref<List> RegionOf(const Bounds& bounds);
Ref<List> EmptyRegion();

// Adds a Rect at the end of the region.
void AppendToRegion(Ref<List>& region, const Bounds& bounds);

// Puts the parts of a outside b (above, below, left, right) at the front of the
// region.
void SubtractIntoRegion(Ref<List>& region, const Bounds& a, const Bounds& b);

// Returns the region's part inside the rectangle and leaves the rest in the
// region: each Rect that meets the rectangle gives its intersection to the result
// and is replaced, where it stood, by its parts outside.
Ref<List> ClipRegion(Ref<List>& region, const Bounds& rect);

// Every Rect moved by (dx, dy).
Ref<List> OffsetRegion(const List* region, int dx, int dy);

// The Rects of a followed by those of b.
Ref<List> JoinRegions(const Ref<List>& a, const Ref<List>& b);

bool RegionContains(const List* region, int x, int y);

// The region's Rects, in list order.
std::vector<Bounds> RegionBounds(const List* region);

// Calls f(const Bounds&) for each Rect of the region, in list order.
template <typename F>
void ForEachRect(const List* region, F&& f) {
  ListWalk walk(region);
  while (HashItem* item = walk.NextP()) f(static_cast<const Rect*>(item)->bounds());
}
