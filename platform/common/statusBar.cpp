// statusBar.cpp: the status bar's size grip, its hit test and its ridges, the same on both backends.
#include "platform/common/common.h"

#include <algorithm>
#include <utility>

namespace common {

bool sizeGripActive(uint32_t parentStyle, bool parentMaximised)
{
    return (parentStyle & WindowStyle::sizingFrame) && !parentMaximised;
}

Rect sizeGripRect(Point barSize, int32_t gripWidth)
{
    if (barSize.x <= 0 || barSize.y <= 0 || gripWidth <= 0)
        return {};
    return {barSize.x - std::min(gripWidth, barSize.x), 0, barSize.x, barSize.y};
}

HitTest statusBarHitTest(Point barSize, Point client, int32_t gripWidth, bool gripActive)
{
    if (client.x < 0 || client.y < 0 || client.x >= barSize.x || client.y >= barSize.y)
        return HitTest::nowhere;
    if (gripActive && rectContains(sizeGripRect(barSize, gripWidth), client.x, client.y))
        return HitTest::bottomRight;
    return HitTest::client;
}

void drawSizeGrip(Surface& target, const Rect& grip, uint32_t lightPixel, uint32_t shadowPixel, double ratio)
{
    // Ridges four layout pixels apart, the first one in from the corner;
    // each line runs from the bottom edge up to the right edge. A layout
    // pixel u columns left of and v rows above the corner covers the device
    // pixels between the scaled edges, so the ridges grow without gaps.
    const int32_t side = std::min(grip.width(), grip.height());
    const auto band = [ratio](int32_t from, int32_t k) { return std::pair{from - layoutPixels(k + 1, ratio), from - layoutPixels(k, ratio)}; };
    for (int32_t ridge = 0; ridge < 3; ++ridge) {
        for (int32_t line = 0; line < 3; ++line) {
            const int32_t d = 4 * ridge + line + 2; // distance of the line from the corner along each edge
            if (layoutPixels(d, ratio) > side)
                return;
            const uint32_t pixel = line == 0 ? lightPixel : shadowPixel;
            for (int32_t v = 0; v < d; ++v) {
                const auto [left, right] = band(grip.right, d - 1 - v);
                const auto [top, bottom] = band(grip.bottom, v);
                fillRect(target, {left, top, right, bottom}, pixel);
            }
        }
    }
}

} // namespace common
