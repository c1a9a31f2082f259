// rectSet.h: an area kept as a handful of rectangles, for what a frame repaints and presents.
#pragma once

#include "raster/rect.h"

#include <array>
#include <cstdint>

// Covers everything added to it with at most capacity rectangles. Two
// rectangles become the one around them when that adds little area they
// did not cover (a moved shape's old and new place, the edges of a band
// drawn twice); past capacity the two that add the least are joined. So
// the union of the rectangles always holds what was added, and holds little
// else unless many scattered rectangles came.
struct RectSet {
    static constexpr int capacity = 16;
    std::array<Rect, capacity> rects{};
    int count = 0;
};

void addToRectSet(RectSet& set, const Rect& rect);
inline void clearRectSet(RectSet& set) { set.count = 0; }
inline bool rectSetIsEmpty(const RectSet& set) { return set.count == 0; }
// The rectangle around them all; empty for an empty set.
Rect rectSetBounds(const RectSet& set);
// Pixels covered, overlaps counted once for each rectangle.
int64_t rectSetArea(const RectSet& set);
