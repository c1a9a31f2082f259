// painting.cpp: the rubber band's outline, flipped pixel by pixel, and the bands of borders drawn at the screen's ratio.
#include "platform/common/common.h"

#include <algorithm>
#include <cmath>

namespace common {

std::array<Rect, 4> outlineEdges(const Rect& r, int32_t thickness)
{
    std::array<Rect, 4> edges{};
    if (rectIsEmpty(r) || thickness < 1)
        return edges;
    // The rows take the corners; an outline no higher or wider than two
    // thicknesses is the rows or columns alone, so nothing is covered twice.
    edges[0] = {r.left, r.top, r.right, std::min(r.top + thickness, r.bottom)};
    edges[1] = {r.left, std::max(r.bottom - thickness, edges[0].bottom), r.right, r.bottom};
    const int32_t top = edges[0].bottom, bottom = edges[1].top;
    edges[2] = {r.left, top, std::min(r.left + thickness, r.right), bottom};
    edges[3] = {std::max(r.right - thickness, edges[2].right), top, r.right, bottom};
    for (Rect& e : edges)
        if (rectIsEmpty(e))
            e = {};
    return edges;
}

std::array<Rect, 4> outlineEdges(const Rect& r) { return outlineEdges(r, layoutPixels(1)); }

void xorOutline(Surface& dst, const Rect& r, const Rect& clip, uint32_t pixel)
{
    if (!dst.pixels || dst.bitsPerPixel != 32)
        return;
    Rect bounds;
    rectIntersect(bounds, clip, surfaceRect(dst));
    for (const Rect& edge : outlineEdges(r)) {
        Rect e;
        rectIntersect(e, edge, bounds);
        if (rectIsEmpty(e))
            continue;
        for (int32_t y = e.top; y < e.bottom; ++y) {
            uint32_t* p = pixelAt(dst, e.left, y);
            for (int32_t x = e.left; x < e.right; ++x)
                *p++ ^= pixel;
        }
    }
}

int32_t layoutPixels(int32_t layout, double ratio)
{
    if (ratio == 1 || !std::isfinite(ratio) || ratio <= 0)
        return layout;
    return static_cast<int32_t>(std::lround(layout * ratio));
}

int32_t layoutPixels(int32_t layout) { return layoutPixels(layout, pixelRatio()); }

std::array<RingBand, 4> ringBands(const Rect& outer, int32_t from, int32_t to, bool topRightToTop)
{
    const Rect o{outer.left + from, outer.top + from, outer.right - from, outer.bottom - from};
    const int32_t t = to - from;
    if (t <= 0 || o.width() <= 0 || o.height() <= 0)
        return {};
    // Clamped so that a border wider than its window stays inside it.
    const int32_t tx = std::min(t, o.width()), ty = std::min(t, o.height());
    const int32_t topEnd = topRightToTop ? o.right : o.right - tx;
    const int32_t rightTop = topRightToTop ? o.top + ty : o.top;
    return {{{{o.left, o.top, topEnd, o.top + ty}, false},
             {{o.left, o.top + ty, o.left + tx, o.bottom - ty}, false},
             {{o.right - tx, rightTop, o.right, o.bottom - ty}, true},
             {{o.left, o.bottom - ty, o.right, o.bottom}, true}}};
}

void fillRing(Surface& dst, const Rect& outer, int32_t from, int32_t to, uint32_t first, uint32_t second, bool topRightToTop)
{
    for (const RingBand& b : ringBands(outer, from, to, topRightToTop))
        if (!rectIsEmpty(b.rect))
            fillRect(dst, b.rect, b.second ? second : first);
}

} // namespace common
