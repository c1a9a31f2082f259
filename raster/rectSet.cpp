// rectSet.cpp: joining rectangles while the area they add stays small.
#include "raster/rectSet.h"

#include <algorithm>

namespace {

int64_t area(const Rect& r) { return rectIsEmpty(r) ? 0 : int64_t{r.width()} * r.height(); }

// What the rectangle around a and b covers that neither of them does.
int64_t waste(const Rect& a, const Rect& b)
{
    Rect u;
    rectUnion(u, a, b);
    return area(u) - area(a) - area(b) + area(intersectRects(a, b));
}

// Joined when the rectangle around them is at most an eighth more than they
// cover, or wastes no more than a strip of a small piece's rim: a draw of
// its own costs more than copying that many pixels.
bool worthJoining(const Rect& a, const Rect& b)
{
    constexpr int64_t slack = 1024;
    const int64_t w = waste(a, b);
    return w <= slack || w * 8 <= area(a) + area(b);
}

void removeAt(RectSet& set, int i)
{
    set.rects[static_cast<size_t>(i)] = set.rects[static_cast<size_t>(set.count - 1)];
    --set.count;
}

} // namespace

void addToRectSet(RectSet& set, const Rect& rect)
{
    if (rectIsEmpty(rect))
        return;
    Rect r = rect;
    for (;;) {
        // What r joins may now join another of the set: join until none does.
        for (bool joined = true; joined;) {
            joined = false;
            for (int i = 0; i < set.count; ++i) {
                const Rect& e = set.rects[static_cast<size_t>(i)];
                if (worthJoining(e, r)) {
                    rectUnion(r, r, e);
                    removeAt(set, i);
                    joined = true;
                    break;
                }
            }
        }
        if (set.count < RectSet::capacity) {
            set.rects[static_cast<size_t>(set.count++)] = r;
            // Rectangles that overlap so much that together they cover more
            // than the one around them cost more to present than it does.
            const Rect bounds = rectSetBounds(set);
            if (rectSetArea(set) > area(bounds)) {
                set.rects[0] = bounds;
                set.count = 1;
            }
            return;
        }
        // Full: the pair (r among them) whose joining adds the least becomes
        // one, which is then added as r was: it may hold others of the set,
        // which would otherwise be presented twice.
        int bestA = -1, bestB = -1;
        int64_t best = INT64_MAX;
        for (int i = 0; i <= set.count; ++i)
            for (int j = i + 1; j <= set.count; ++j) {
                const Rect& a = i < set.count ? set.rects[static_cast<size_t>(i)] : r;
                const Rect& b = j < set.count ? set.rects[static_cast<size_t>(j)] : r;
                const int64_t w = waste(a, b);
                if (w < best) {
                    best = w;
                    bestA = i;
                    bestB = j;
                }
            }
        Rect joined;
        rectUnion(joined, set.rects[static_cast<size_t>(bestA)], bestB == set.count ? r : set.rects[static_cast<size_t>(bestB)]);
        if (bestB == set.count) {
            removeAt(set, bestA);
        } else {
            // r takes the place of the pair's second; the first leaves.
            set.rects[static_cast<size_t>(bestB)] = r;
            removeAt(set, bestA);
        }
        r = joined;
    }
}

Rect rectSetBounds(const RectSet& set)
{
    Rect u;
    for (int i = 0; i < set.count; ++i)
        rectUnion(u, u, set.rects[static_cast<size_t>(i)]);
    return u;
}

int64_t rectSetArea(const RectSet& set)
{
    int64_t sum = 0;
    for (int i = 0; i < set.count; ++i)
        sum += area(set.rects[static_cast<size_t>(i)]);
    return sum;
}
