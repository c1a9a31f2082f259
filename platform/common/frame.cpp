// frame.cpp: a window's frame as its style makes it: insets, caption buttons and the default hit test.
#include "platform/common/common.h"

#include <algorithm>

namespace common {

namespace {

// The tool window style selects the smaller caption metric. frameInsets and captionBand both take
// the height from here, so the client area starts where the caption band ends, plus the client
// edge if there is one.
int32_t captionHeight(uint32_t style)
{
    return systemMetric((style & WindowStyle::toolWindow) ? SystemMetric::smallCaptionHeight : SystemMetric::captionHeight);
}

// How far along an edge from a corner the sizing frame counts as that corner.
int32_t cornerZone() { return systemMetric(SystemMetric::captionButtonWidth); }

// Expects p relative to the window's top left corner. A point inside the window but past the
// sizing frame, such as one on the client edge, gives border.
HitTest sizingPart(const FrameLayout& f, Point p)
{
    const int32_t fw = systemMetric(SystemMetric::frameWidth);
    const int32_t fh = systemMetric(SystemMetric::frameHeight);
    const int32_t width = f.window.width();
    const int32_t height = f.window.height();
    bool left = p.x < fw;
    bool right = p.x >= width - fw;
    bool top = p.y < fh;
    bool bottom = p.y >= height - fh;
    if (!left && !right && !top && !bottom)
        return HitTest::border;
    const int32_t corner = cornerZone();
    // A point on one edge counts as a corner when it lies within the corner zone along that edge.
    // With a frame of 4 and a zone of 18, (2, 10) is on the left edge only, but 10 < 18 sets top
    // as well, so the result is topLeft.
    if (left || right) {
        top = top || p.y < corner;
        bottom = bottom || p.y >= height - corner;
    }
    if (top || bottom) {
        left = left || p.x < corner;
        right = right || p.x >= width - corner;
    }
    // Corners are tested before sides because a corner point has two flags set. In a window so
    // small that opposite flags are both set, top and left win.
    if (top && left)
        return HitTest::topLeft;
    if (top && right)
        return HitTest::topRight;
    if (bottom && left)
        return HitTest::bottomLeft;
    if (bottom && right)
        return HitTest::bottomRight;
    if (left)
        return HitTest::left;
    if (right)
        return HitTest::right;
    return top ? HitTest::top : HitTest::bottom;
}

} // namespace

FrameInsets frameInsets(uint32_t style)
{
    FrameInsets in;
    // A style with both bits still gets a single frame thickness. With a frame of 4, a caption of
    // 19 and a client edge of 2, the top inset is 25 and the others are 6.
    if (style & (WindowStyle::caption | WindowStyle::sizingFrame)) {
        const int32_t fw = systemMetric(SystemMetric::frameWidth);
        const int32_t fh = systemMetric(SystemMetric::frameHeight);
        in = {fw, fh, fw, fh};
    }
    if (style & WindowStyle::caption)
        in.top += captionHeight(style);
    if (style & WindowStyle::clientEdge) {
        const int32_t ew = systemMetric(SystemMetric::edgeWidth);
        const int32_t eh = systemMetric(SystemMetric::edgeHeight);
        in = {in.left + ew, in.top + eh, in.right + ew, in.bottom + eh};
    }
    return in;
}

// The band is in window coordinates and lies inside the frame, whose thickness frameInsets also
// counts for a caption without a sizing frame.
Rect captionBand(uint32_t style, int32_t windowWidth)
{
    if (!(style & WindowStyle::caption))
        return {};
    const int32_t fw = systemMetric(SystemMetric::frameWidth);
    const int32_t fh = systemMetric(SystemMetric::frameHeight);
    return {fw, fh, windowWidth - fw, fh + captionHeight(style)};
}

Rect captionButtonRect(uint32_t style, int32_t windowWidth, HitTest button)
{
    const Rect caption = captionBand(style, windowWidth);
    if (rectIsEmpty(caption) || !(style & WindowStyle::systemMenu))
        return {};
    // Two layout pixels inside the caption, flush right: the close button
    // alone, the other two a gap of two to its left, each 2 layout pixels
    // narrower and 4 lower than the metric.
    const int32_t two = layoutPixels(2), four = layoutPixels(4);
    const int32_t width = systemMetric(SystemMetric::captionButtonWidth) - two;
    // The caption's own height caps the button, so that it still fits in a small caption.
    const int32_t height = std::min(systemMetric(SystemMetric::captionButtonHeight) - four, caption.height() - four);
    const int32_t top = caption.top + two;
    const int32_t closeRight = caption.right - two;
    // With 18 by 18 button metrics, a pixel ratio of 1 and a caption of {4, 4, 196, 23}, close is
    // {178, 6, 194, 20}, maximise {160, 6, 176, 20} and minimise {144, 6, 160, 20}.
    const Rect close{closeRight - width, top, closeRight, top + height};
    const Rect maximise{close.left - two - width, top, close.left - two, top + height};
    const Rect minimise{maximise.left - width, top, maximise.left, top + height};
    // Either box bit gives both buttons their place; captionButtonEnabled tells which of them
    // works.
    const bool boxes = style & (WindowStyle::minimiseBox | WindowStyle::maximiseBox);
    switch (button) {
    case HitTest::closeButton:
        return close;
    case HitTest::maximiseButton:
        return boxes ? maximise : Rect{};
    case HitTest::minimiseButton:
        return boxes ? minimise : Rect{};
    default:
        return {};
    }
}

// Looks at the button's own style bit alone; whether the button has a place at all is for
// captionButtonRect to say.
bool captionButtonEnabled(uint32_t style, HitTest button)
{
    switch (button) {
    case HitTest::closeButton:
        return style & WindowStyle::systemMenu;
    case HitTest::maximiseButton:
        return style & WindowStyle::maximiseBox;
    case HitTest::minimiseButton:
        return style & WindowStyle::minimiseBox;
    default:
        return false;
    }
}

HitTest defaultHitTest(const FrameLayout& f, Point screen)
{
    if (!rectContains(f.window, screen.x, screen.y))
        return HitTest::nowhere;
    // The client, scroll bar and caption rectangles are all compared in window coordinates.
    const Point p{screen.x - f.window.left, screen.y - f.window.top};
    if (rectContains(f.client, p.x, p.y))
        return HitTest::client;
    if (rectContains(f.vScrollBar, p.x, p.y))
        return HitTest::vScroll;
    if (rectContains(f.hScrollBar, p.x, p.y))
        return HitTest::hScroll;
    const int32_t width = f.window.width();
    if (rectContains(captionBand(f.style, width), p.x, p.y)) {
        // The icon is tested first, so it wins where a narrow window makes it overlap a button.
        if (rectContains(systemMenuIconRect(f.style, width), p.x, p.y))
            return HitTest::systemMenu;
        // A greyed button is still where it is drawn: a press on it does nothing.
        for (const HitTest button : {HitTest::closeButton, HitTest::maximiseButton, HitTest::minimiseButton})
            if (rectContains(captionButtonRect(f.style, width, button), p.x, p.y))
                return button;
        return HitTest::caption;
    }
    // A maximised or minimised window reports a plain border, so its edges offer no sizing.
    return (f.style & WindowStyle::sizingFrame) && !f.maximisedOrMinimised ? sizingPart(f, p) : HitTest::border;
}

} // namespace common
