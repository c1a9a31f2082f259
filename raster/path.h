// path.h: the vector path record shared by knobs, toolbar buttons and glyphs.
#pragma once

#include <cstdint>

enum class PathKind : uint8_t { curve = 0, line = 1, close = 2 };

struct PathPoint {
    double x = 0;
    double y = 0;
    friend constexpr bool operator==(const PathPoint&, const PathPoint&) = default;
};

// A curve runs from p0 through the controls p1, p2 to the next element's p0,
// so a curve is never the last element. A line runs from p0 to p1. A close
// carries the start of the subpath it ends in p0. Coordinates are view
// pixels, y growing downwards.
struct PathElement {
    PathKind kind = PathKind::line;
    PathPoint p0;
    PathPoint p1;
    PathPoint p2;
};
