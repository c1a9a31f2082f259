// rect.cpp: rectangle arithmetic, including the split that keeps repaint lists disjoint.
#include "raster/rect.h"

#include <algorithm>
#include <cstddef>

void rectIntersect(Rect& out, const Rect& a, const Rect& b) { out = intersectRects(a, b); }

void rectIntersectU(Rect& out, const Rect& a, const Rect& b)
{
    // Unsigned comparisons turn the overlap test into plain arithmetic; the
    // coordinates are known to be non-negative here.
    const auto u = [](int32_t v) { return static_cast<uint32_t>(v); };
    const uint32_t overlap = static_cast<uint32_t>(u(b.top) < u(a.bottom)) & static_cast<uint32_t>(u(a.left) < u(b.right)) &
                             static_cast<uint32_t>(u(a.top) < u(b.bottom)) & static_cast<uint32_t>(u(b.left) < u(a.right)) &
                             static_cast<uint32_t>(u(a.left) < u(a.right)) & static_cast<uint32_t>(u(a.top) < u(a.bottom)) &
                             static_cast<uint32_t>(u(b.left) < u(b.right)) & static_cast<uint32_t>(u(b.top) < u(b.bottom));
    const int32_t keep = -static_cast<int32_t>(overlap); // all ones when they overlap
    const Rect both{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                    std::min(a.bottom, b.bottom)};
    out.left = (both.left & keep) | (a.right & ~keep);
    out.top = (both.top & keep) | (a.top & ~keep);
    out.right = (both.right & keep) | (a.right & ~keep);
    out.bottom = (both.bottom & keep) | (a.bottom & ~keep);
}

void rectUnion(Rect& out, const Rect& a, const Rect& b)
{
    if (rectIsEmpty(a)) {
        out = rectIsEmpty(b) ? Rect{} : b;
        return;
    }
    if (rectIsEmpty(b)) {
        out = a;
        return;
    }
    out = {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right), std::max(a.bottom, b.bottom)};
}

void rectCopy(Rect& dst, const Rect& src) { dst = src; }
void rectSet(Rect& r, int32_t left, int32_t top, int32_t right, int32_t bottom) { r = {left, top, right, bottom}; }
void rectOffset(Rect& r, int32_t dx, int32_t dy) { r = offsetRect(r, dx, dy); }
void rectClear(Rect& r) { r = {}; }

void rectFromCorners(Rect& r, int32_t x0, int32_t y0, int32_t x1, int32_t y1)
{
    r = {std::min(x0, x1), std::min(y0, y1), std::max(x0, x1), std::max(y0, y1)};
}

namespace {

// Splits a against b into at most two pieces written to pieces; returns how many.
// May rewrite b to its part outside a (the notch codes 1, 2, 4 and 8).
int splitRect(const Rect& a, Rect& b, Rect* pieces)
{
    const auto within = [](int32_t v, int32_t lo, int32_t hi) { return lo <= v && v < hi; };
    int code = (within(a.left, b.left, b.right) ? 1 : 0) | (within(a.top, b.top, b.bottom) ? 2 : 0) |
               (within(a.right - 1, b.left, b.right) ? 4 : 0) | (within(a.bottom - 1, b.top, b.bottom) ? 8 : 0);
    const bool horizontal = (code & 5) != 0;
    const bool vertical = (code & 10) != 0;
    if (horizontal != vertical) {
        // b covers a side of a in one direction only: it counts only when it
        // also spans a across the other direction.
        if (!(a.top < b.top && b.bottom < a.bottom))
            code &= ~5;
        if (!(a.left < b.left && b.right < a.right))
            code &= ~10;
    }
    const Rect& A = a;
    const Rect& B = b;
    switch (code) {
    case 1: b = {B.left, B.top, A.left, B.bottom}; break;
    case 2: b = {B.left, B.top, B.right, A.top}; break;
    case 4: b = {A.right, B.top, B.right, B.bottom}; break;
    case 8: b = {B.left, A.bottom, B.right, B.bottom}; break;
    case 3:
        pieces[0] = {A.left, B.bottom, A.right, A.bottom};
        pieces[1] = {B.right, A.top, A.right, B.bottom};
        return 2;
    case 5:
        pieces[0] = {A.left, A.top, A.right, B.top};
        pieces[1] = {A.left, B.bottom, A.right, A.bottom};
        return 2;
    case 6:
        pieces[0] = {A.left, A.top, B.left, B.bottom};
        pieces[1] = {A.left, B.bottom, A.right, A.bottom};
        return 2;
    case 7: pieces[0] = {A.left, B.bottom, A.right, A.bottom}; return 1;
    case 9:
        pieces[0] = {A.left, A.top, A.right, B.top};
        pieces[1] = {B.right, B.top, A.right, A.bottom};
        return 2;
    case 10:
        pieces[0] = {A.left, A.top, B.left, A.bottom};
        pieces[1] = {B.right, A.top, A.right, A.bottom};
        return 2;
    case 11: pieces[0] = {B.right, A.top, A.right, A.bottom}; return 1;
    case 12:
        pieces[0] = {A.left, A.top, A.right, B.top};
        pieces[1] = {A.left, B.top, B.left, A.bottom};
        return 2;
    case 13: pieces[0] = {A.left, A.top, A.right, B.top}; return 1;
    case 14: pieces[0] = {A.left, A.top, B.left, A.bottom}; return 1;
    case 15: return 0;
    default: break;
    }
    // Code 0, the notches and the codes not listed keep a whole. For a notch
    // that is consistent with the rewrite above: the part cut from b lies in a.
    pieces[0] = a;
    return 1;
}

int subtractInto(const Rect& a, Rect* list, int n, Rect* out, int capacity)
{
    // An empty rectangle adds nothing; splitting it could rewrite a
    // subtrahend against an edge that covers no pixel.
    if (rectIsEmpty(a))
        return 0;
    if (n == 0) {
        if (capacity < 1)
            return -1;
        out[0] = a;
        return 1;
    }
    Rect pieces[2];
    const int count = splitRect(a, list[0], pieces);
    int written = 0;
    for (int i = 0; i < count; ++i) {
        const int got = subtractInto(pieces[i], list + 1, n - 1, out + written, capacity - written);
        if (got < 0)
            return -1;
        written += got;
    }
    return written;
}

} // namespace

int rectSubtract(const Rect& a, Rect* list, int n, Rect* out)
{
    return subtractInto(a, list, n, out, 1 << 30);
}

int rectSubtractBounded(const Rect& a, Rect* list, int n, Rect* out, int capacity)
{
    return subtractInto(a, list, n, out, capacity);
}

void maskMarkRect(uint32_t* mask, int32_t stride, const Rect& r)
{
    if (r.right <= r.left || r.bottom <= r.top)
        return;
    const int32_t first = r.left >> 5;
    const int32_t last = (r.right - 1) >> 5;
    const uint32_t firstBits = ~uint32_t{0} << (r.left & 31);
    const uint32_t lastBits = ~uint32_t{0} >> (31 - ((r.right - 1) & 31));
    for (int32_t y = r.top; y < r.bottom; ++y) {
        uint32_t* row = reinterpret_cast<uint32_t*>(reinterpret_cast<unsigned char*>(mask) + static_cast<ptrdiff_t>(y) * stride);
        if (first == last) {
            row[first] |= firstBits & lastBits;
            continue;
        }
        row[first] |= firstBits;
        for (int32_t w = first + 1; w < last; ++w)
            row[w] = ~uint32_t{0};
        row[last] |= lastBits;
    }
}
