// statusBar.cpp: the status bar's size grip, its hit test and its ridges, the same on both backends.
#include "platform/common/common.h"

#include <algorithm>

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

void drawSizeGrip(Surface& target, const Rect& grip, uint32_t lightPixel, uint32_t shadowPixel)
{
    // Ridges four pixels apart, the first one pixel in from the corner; each
    // line runs from the bottom edge up to the right edge.
    const int32_t side = std::min(grip.width(), grip.height());
    const int32_t right = grip.right - 1;
    const int32_t bottom = grip.bottom - 1;
    for (int32_t ridge = 0; ridge < 3; ++ridge) {
        for (int32_t line = 0; line < 3; ++line) {
            const int32_t d = 4 * ridge + line + 2; // distance of the line from the corner along each edge
            if (d > side)
                return;
            drawLine(target, right - d + 1, bottom, right + 1, bottom - d, line == 0 ? lightPixel : shadowPixel);
        }
    }
}

} // namespace common
