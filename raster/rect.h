// rect.h: integer rectangles (left and top included, right and bottom excluded) and one-bit repaint masks.
#pragma once

#include <cstdint>

struct Rect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;

    constexpr int32_t width() const { return right - left; }
    constexpr int32_t height() const { return bottom - top; }
    friend constexpr bool operator==(const Rect&, const Rect&) = default;
};

struct Point {
    int32_t x = 0;
    int32_t y = 0;
    friend constexpr bool operator==(const Point&, const Point&) = default;
};

// Empty when left ≥ right or top ≥ bottom, computed as differences like the original.
constexpr bool rectIsEmpty(const Rect& r) { return r.left - r.right >= 0 || r.top - r.bottom >= 0; }

constexpr bool rectContains(const Rect& r, int32_t x, int32_t y)
{
    return r.left <= x && x < r.right && r.top <= y && y < r.bottom;
}

// Both rectangles hold a point of each other.
constexpr bool rectsOverlap(const Rect& a, const Rect& b)
{
    return !rectIsEmpty(a) && !rectIsEmpty(b) && b.top < a.bottom && a.left < b.right && a.top < b.bottom && b.left < a.right;
}

// Without overlap the result is a with left moved to a.right: empty, and
// still telling where a ended.
void rectIntersect(Rect& out, const Rect& a, const Rect& b);
// The same result, branch-free, for non-negative coordinates only.
void rectIntersectU(Rect& out, const Rect& a, const Rect& b);
// Smallest rectangle holding both; an empty one is ignored.
void rectUnion(Rect& out, const Rect& a, const Rect& b);
void rectCopy(Rect& dst, const Rect& src);
void rectSet(Rect& r, int32_t left, int32_t top, int32_t right, int32_t bottom);
void rectOffset(Rect& r, int32_t dx, int32_t dy);
void rectClear(Rect& r);
void rectFromCorners(Rect& r, int32_t x0, int32_t y0, int32_t x1, int32_t y1);

constexpr Rect offsetRect(Rect r, int32_t dx, int32_t dy) { return {r.left + dx, r.top + dy, r.right + dx, r.bottom + dy}; }
// rectIntersect's result as a value; inline, as piece drawing clips all the time.
constexpr Rect intersectRects(const Rect& a, const Rect& b)
{
    if (rectsOverlap(a, b))
        return {a.left > b.left ? a.left : b.left, a.top > b.top ? a.top : b.top, a.right < b.right ? a.right : b.right,
                a.bottom < b.bottom ? a.bottom : b.bottom};
    return {a.right, a.top, a.right, a.bottom};
}

// Writes disjoint rectangles covering a minus the n rectangles of list to out
// and returns their count. out needs room for 2^n pieces in the worst case;
// callers bound it by their list capacity (see rectSubtractBounded).
// A subtrahend that bites a notch into one side of a is rewritten in place to
// its part outside a, which keeps the list's union unchanged. An empty a
// gives nothing.
int rectSubtract(const Rect& a, Rect* list, int n, Rect* out);
// The same, but writes at most capacity pieces; returns −1 (and writes
// nothing beyond capacity) when more would be needed.
int rectSubtractBounded(const Rect& a, Rect* list, int n, Rect* out, int capacity);

// Mask rows are stride bytes apart; column x is bit (x & 31) of word x >> 5.
void maskMarkRect(uint32_t* mask, int32_t stride, const Rect& r);
