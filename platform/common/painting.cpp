// painting.cpp: the rubber band's outline, flipped pixel by pixel.
#include "platform/common/common.h"

namespace common {

std::array<Rect, 4> outlineEdges(const Rect& r)
{
    std::array<Rect, 4> edges{};
    if (rectIsEmpty(r))
        return edges;
    // The rows take the corners; a one-pixel-high or -wide outline has one row or column.
    edges[0] = {r.left, r.top, r.right, r.top + 1};
    if (r.bottom - 1 != r.top)
        edges[1] = {r.left, r.bottom - 1, r.right, r.bottom};
    edges[2] = {r.left, r.top + 1, r.left + 1, r.bottom - 1};
    if (r.right - 1 != r.left)
        edges[3] = {r.right - 1, r.top + 1, r.right, r.bottom - 1};
    return edges;
}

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

} // namespace common
