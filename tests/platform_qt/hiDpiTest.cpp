// hiDpiTest.cpp: device pixels at a device pixel ratio other than one (run again with QT_SCALE_FACTOR=2).
#include "tests/platform_qt/helpers.h"

#include "platform/common/common.h"

#include <cmath>

using namespace qtTest;

namespace {

// Checks that sizes, mouse positions and drawn pixels are counted in device pixels, whatever ratio
// Qt runs at. The tests build a top-level window, often with a child, let the pending events run
// so that paints are delivered, and compare what Qt renders or stores with the surface the window
// presented. Expected sizes that follow the layout are worked out from the ratio at run time, so
// the same expectations serve a ratio of 1 and of 2.
class HiDpi : public QtTest {};

// A metric is a layout size times the ratio, rounded to the nearest pixel: the edge of 2 is 2
// pixels at a ratio of 1, 3 at 1.5 and 4 at 2. The ratio is read from a window, so one is made
// first.
TEST_F(HiDpi, MetricsScaleWithTheRatio)
{
    const WindowId w = makeTopLevel({100, 100, 500, 400});
    const double ratio = qtTesting::devicePixelRatio(w);
    RecordProperty("devicePixelRatio", std::to_string(ratio));
    const int32_t edge = static_cast<int32_t>(std::lround(2 * ratio));
    EXPECT_EQ(systemMetric(SystemMetric::edgeWidth), edge);
    // The frame's two border lines are a layout pixel each, as the edge's are.
    EXPECT_EQ(systemMetric(SystemMetric::frameWidth), static_cast<int32_t>(std::lround(4 * ratio)));
    EXPECT_EQ(systemMetric(SystemMetric::captionHeight), static_cast<int32_t>(std::lround(24 * ratio)));
    EXPECT_EQ(logicalDpi().y, static_cast<int32_t>(std::lround(96 * ratio)));
}

TEST_F(HiDpi, RectanglesImagesAndTheMouseAreInDevicePixels)
{
    const Rect rect{100, 100, 500, 400};
    const WindowId w = makeTopLevel(rect);
    const WindowId board = makeChild(w, {0, 0, 200, 100});
    qtTesting::processEvents();
    // The rectangle comes back as it was given, so the ratio must not show in it.
    EXPECT_EQ(windowRect(w), rect);
    const Surface* shown = shownImage(board);
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->width, 200);
    EXPECT_EQ(shown->height, 100);
    // The point goes from the board to the screen and is sent through the top-level window, and
    // must reach the board as 40, 20 again. A conversion missed on the way would scale it by the
    // ratio.
    const Point at = clientToScreen(board, {40, 20});
    qtTesting::mouse(w, qtTesting::Mouse::press, qtTesting::Button::left, at);
    qtTesting::mouse(w, qtTesting::Mouse::release, qtTesting::Button::left, at);
    const std::vector<Message> downs = messagesOf(board, MessageKind::leftDown);
    ASSERT_EQ(downs.size(), 1u);
    EXPECT_EQ(downs[0].x, 40);
    EXPECT_EQ(downs[0].y, 20);
}

TEST_F(HiDpi, FrameAndClientPixelsAreDrawnOneToOne)
{
    const WindowId w = makeTopLevel({100, 100, 500, 400});
    qtTesting::processEvents();
    const Point corner = clientToScreen(w, {0, 0});
    // The window was placed at 100, 100, so taking that from the client corner's screen position
    // leaves the client area in window coordinates, which the pixel checks below use.
    const Rect c = offsetRect(clientRect(w), corner.x - 100, corner.y - 100);
    // Single device pixels of other colours at the client area's corner and inside it.
    Surface image;
    createSurface(image, c.width(), c.height(), 32);
    fillRect(image, surfaceRect(image), 0x00123456);
    *pixelAt(image, 0, 0) = 0x00FF0000;
    *pixelAt(image, 7, 3) = 0x0000FF00;
    presentOnPaint(image);
    invalidateRect(w, std::nullopt, false);
    qtTesting::processEvents();
    const uint32_t frame = qtTesting::renderedPixel(w, {c.left - 1, c.top + 10});
    EXPECT_EQ(frame, shownImage(w) ? *pixelAt(*shownImage(w), c.left - 1, c.top + 10) & 0x00FFFFFF : 0u);
    EXPECT_NE(frame, 0x00123456u);
    EXPECT_EQ(qtTesting::renderedPixel(w, {c.left, c.top}), 0x00FF0000u);
    // The neighbours must keep the fill colour. If the image were stretched at a ratio of 2, the
    // red corner would cover two pixels each way and fail here.
    EXPECT_EQ(qtTesting::renderedPixel(w, {c.left + 1, c.top}), 0x00123456u);
    EXPECT_EQ(qtTesting::renderedPixel(w, {c.left, c.top + 1}), 0x00123456u);
    EXPECT_EQ(qtTesting::renderedPixel(w, {c.left + 7, c.top + 3}), 0x0000FF00u);
    EXPECT_EQ(qtTesting::renderedPixel(w, {c.left + 8, c.top + 3}), 0x00123456u);
    EXPECT_EQ(qtTesting::renderedPixel(w, {0, 0}), pixelFromRgb(systemColour(SystemColour::light3d)));
}

TEST_F(HiDpi, AWindowThatRepaintsItsClientAreaIsDrawnOneToOne)
{
    const WindowId w = makeTopLevel({100, 100, 500, 400});
    const WindowId child = makeChild(w, {10, 10, 210, 130}, WindowStyle::repaintsClient);
    Surface image;
    createSurface(image, 200, 120, 32);
    fillRect(image, surfaceRect(image), 0x00123456);
    *pixelAt(image, 7, 3) = 0x0000FF00;
    presentOnPaint(image, child);
    qtTesting::processEvents();
    xorRectOutlineOnWindow(child, {20, 20, 30, 30});
    qtTesting::processEvents();
    const uint32_t inverse = 0x00123456u ^ 0x00FFFFFFu;
    // The band's outline is a layout pixel wide.
    const int32_t t = static_cast<int32_t>(std::lround(qtTesting::devicePixelRatio(w)));
    struct Case {
        Point at;
        uint32_t pixel;
    };
    // The right and bottom sides of the band are exclusive, so its last pixel is 29, 29. With t at
    // 1 the computed points are 20 and 29 on the outline, 21 and 28 inside it; with t at 2 they
    // are 21 and 28 on it, 22 and 27 inside. The band is 10 pixels across, so t must stay below 5
    // for an inside to remain.
    const Case cases[] = {
        {{7, 3}, 0x0000FF00}, {{8, 3}, 0x00123456}, {{7, 4}, 0x00123456}, {{20, 20}, inverse}, {{29, 29}, inverse},
        {{19 + t, 19 + t}, inverse}, {{30 - t, 25}, inverse}, {{20 + t, 20 + t}, 0x00123456}, {{29 - t, 25}, 0x00123456},
        {{19, 20}, 0x00123456}, {{30, 29}, 0x00123456},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::to_string(k.at.x) + ", " + std::to_string(k.at.y));
        EXPECT_EQ(qtTesting::renderedPixel(child, k.at), k.pixel);
        EXPECT_EQ(shownImage(child) ? *pixelAt(*shownImage(child), k.at.x, k.at.y) & 0x00FFFFFF : 0u, k.pixel);
    }
}

TEST_F(HiDpi, WhatIsPresentedIsWhatTheScreenIsSent)
{
    // Every pixel of the picture differs from its neighbours; the window
    // presents only the left part of what it is asked for, and the rest
    // shows the face colour. A second paint of a small area changes only it.
    const WindowId w = makeTopLevel({100, 100, 500, 400});
    const WindowId child = makeChild(w, {10, 10, 210, 130}, WindowStyle::repaintsClient);
    const Rect c = clientRect(child);
    Surface image;
    createSurface(image, c.width(), c.height(), 32);
    // Blue holds x, green holds y and red mixes both, so a pixel shifted or blended shows as a
    // wrong value. At 10, 2 the red part is 30 + 10 = 40 and the pixel is 0x0028020A.
    for (int32_t y = 0; y < image.height; ++y)
        for (int32_t x = 0; x < image.width; ++x)
            *pixelAt(image, x, y) = static_cast<uint32_t>((x & 0xFF) | (y & 0xFF) << 8 | ((x * 3 + y * 5) & 0xFF) << 16);
    const int32_t presented = c.width() * 3 / 4;
    // The image is captured by reference, so what is filled into it later is what the next paint
    // presents.
    setHandler([&](WindowId window, const Message& m) -> std::optional<intptr_t> {
        if (m.kind != MessageKind::paint || window != child)
            return std::nullopt;
        const Rect r = beginPaint(window);
        Rect left;
        // Cuts the painted rectangle at the presented width, 150 of 200 pixels here. Source and
        // target use the same corner, which keeps picture and client coordinates equal.
        rectIntersect(left, r, {0, 0, presented, c.height()});
        presentSurface(window, image, left, {left.left, left.top});
        endPaint(window);
        return 0;
    });
    qtTesting::processEvents();
    const Rect changed{40, 30, 90, 70};
    fillRect(image, changed, 0x00FF8000);
    // Invalidates just the changed area, so the pixels around it have to survive from the first
    // paint.
    invalidateRect(child, changed, false);
    qtTesting::processEvents();
    const Rect outline{100, 80, 130, 100};
    xorRectOutlineOnWindow(child, outline);
    qtTesting::processEvents();

    const Point origin = clientToScreen(child, {0, 0});
    const Rect window = windowRect(w);
    const uint32_t face = pixelFromRgb(systemColour(SystemColour::buttonFace));
    const int32_t band = common::layoutPixels(1); // the band's outline is a layout pixel wide
    int wrong = 0;
    // Compares pixel by pixel and gives up after five mismatches, which keeps a failure's output
    // short.
    for (int32_t y = 0; y < c.height() && wrong < 5; ++y)
        for (int32_t x = 0; x < c.width() && wrong < 5; ++x) {
            // A pixel is on the outline when it lies in the rectangle but not in the one shrunk by
            // the band on each side: with a band of 1, that inner one is 101, 81 to 129, 99.
            const bool edge = rectContains(outline, x, y) &&
                              !rectContains({outline.left + band, outline.top + band, outline.right - band, outline.bottom - band}, x, y);
            const uint32_t shown = x < presented ? *pixelAt(image, x, y) & 0x00FFFFFF : face;
            const uint32_t expected = edge ? shown ^ 0x00FFFFFF : shown;
            // The stored pixel is looked up in the top-level window, so the child's coordinates
            // are moved by its offset from that window's corner.
            const uint32_t stored = qtTesting::storedPixel(w, {origin.x - window.left + x, origin.y - window.top + y});
            if (stored != expected) {
                ADD_FAILURE() << "at " << x << ", " << y << ": " << std::hex << stored << " for " << expected;
                ++wrong;
            }
        }
}

} // namespace
