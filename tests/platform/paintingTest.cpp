// paintingTest.cpp: invalid areas and paint delivery, presenting into the shown image, the XOR band and frames.
#include "tests/platform/testSupport.h"

namespace {

using headless::runUntilIdle;

class Painting : public HeadlessTest {};

Surface solid(int32_t w, int32_t h, uint32_t pixel, int bits = 32)
{
    Surface s;
    createSurface(s, w, h, bits);
    fillRect(s, surfaceRect(s), pixel);
    return s;
}

TEST_F(Painting, TheUpdateRectangleIsTheBoundingBoxAndPaintValidatesIt)
{
    const WindowId w = makeWindow(WindowStyle::popup | WindowStyle::visible, {0, 0, 200, 100});
    runUntilIdle();
    std::vector<Rect> updates;
    setReaction([&](WindowId window, const Message& m) -> std::optional<intptr_t> {
        if (m.kind != MessageKind::paint)
            return std::nullopt;
        updates.push_back(beginPaint(window));
        endPaint(window);
        return 0;
    });
    invalidateRect(w, Rect{10, 10, 20, 20}, false);
    invalidateRect(w, Rect{50, 40, 60, 300}, false); // clipped to the client area
    invalidateRect(w, Rect{5, 5, 5, 50}, false);     // empty: nothing
    runUntilIdle();
    ASSERT_EQ(updates.size(), 1u);
    EXPECT_EQ(updates[0], (Rect{10, 10, 60, 100}));
    runUntilIdle();
    EXPECT_EQ(updates.size(), 1u);
    // updateWindow paints at once; with nothing invalid it sends nothing.
    invalidateRect(w, std::nullopt, true);
    updateWindow(w);
    ASSERT_EQ(updates.size(), 2u);
    EXPECT_EQ(updates[1], (Rect{0, 0, 200, 100}));
    updateWindow(w);
    EXPECT_EQ(updates.size(), 2u);
}

TEST_F(Painting, APaintThatNeverValidatesIsNotRepeatedForever)
{
    const WindowId w = makeWindow(WindowStyle::popup | WindowStyle::visible, {0, 0, 50, 50});
    setReaction([](WindowId, const Message& m) -> std::optional<intptr_t> {
        if (m.kind == MessageKind::paint)
            return 0;
        return std::nullopt;
    });
    runUntilIdle();
    EXPECT_EQ(messagesOf(w, MessageKind::paint).size(), 1u);
}

TEST_F(Painting, HiddenWindowsWaitAndChildrenPaintAfterTheirParent)
{
    const WindowId top = makeWindow(WindowStyle::popup, {0, 0, 200, 100});
    const WindowId child = makeWindow(WindowStyle::child | WindowStyle::visible, {0, 0, 20, 20}, top);
    runUntilIdle();
    EXPECT_TRUE(messagesOf(noWindow, MessageKind::paint).empty());
    showWindow(top, ShowCommand::normal);
    runUntilIdle();
    std::vector<WindowId> order;
    for (const Recorded& r : messagesOf(noWindow, MessageKind::paint))
        order.push_back(r.window);
    EXPECT_EQ(order, (std::vector<WindowId>{top, child}));
}

TEST_F(Painting, PresentingCopiesIntoTheClientAreaBehindTheFrame)
{
    const WindowId w = makeWindow(WindowStyle::popup | WindowStyle::caption | WindowStyle::visible, {100, 100, 300, 250});
    runUntilIdle();
    const Surface* shown = shownImage(w);
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->width, 200);
    EXPECT_EQ(shown->height, 150);
    // The frame is drawn: caption colour inside the caption, face on the border.
    EXPECT_EQ(headless::shownPixel(w, {50, 10}), pixelFromRgb(systemColour(SystemColour::activeCaption)));
    EXPECT_EQ(headless::shownPixel(w, {2, 100}), pixelFromRgb(systemColour(SystemColour::buttonFace)));

    const Surface red = solid(50, 50, 0x00FF0000);
    presentSurface(w, red, {10, 10, 30, 30}, {5, 5}); // 20 × 20 at client (5, 5)
    EXPECT_EQ(headless::shownPixel(w, {4 + 5, 23 + 5}), 0x00FF0000u);
    EXPECT_EQ(headless::shownPixel(w, {4 + 24, 23 + 24}), 0x00FF0000u);
    EXPECT_NE(headless::shownPixel(w, {4 + 25, 23 + 25}), 0x00FF0000u);
    // Clipped to the client area: nothing lands on the frame.
    presentSurface(w, red, surfaceRect(red), {-10, -10});
    EXPECT_EQ(headless::shownPixel(w, {50, 10}), pixelFromRgb(systemColour(SystemColour::activeCaption)));
    EXPECT_EQ(headless::shownPixel(w, {4, 23}), 0x00FF0000u);
    // 24-bit sources are converted; the frame takes window coordinates.
    const Surface green = solid(10, 10, 0x0000FF00, 24);
    presentWindowSurface(w, green, surfaceRect(green), {0, 0});
    EXPECT_EQ(headless::shownPixel(w, {0, 0}), 0x0000FF00u);
}

TEST_F(Painting, TheXorBandRestoresTheImageWhenDrawnTwice)
{
    const WindowId w = makeWindow(WindowStyle::popup | WindowStyle::caption | WindowStyle::visible, {0, 0, 100, 100});
    runUntilIdle();
    const Surface grey = solid(92, 73, 0x00808080);
    presentSurface(w, grey, surfaceRect(grey), {0, 0});
    const Rect band{10, 10, 40, 30};
    xorRectOutlineOnWindow(w, band);
    EXPECT_EQ(headless::shownPixel(w, {4 + 10, 23 + 10}), 0x007F7F7Fu);
    EXPECT_EQ(headless::shownPixel(w, {4 + 39, 23 + 29}), 0x007F7F7Fu);
    EXPECT_EQ(headless::shownPixel(w, {4 + 20, 23 + 20}), 0x00808080u);
    EXPECT_EQ(headless::shownPixel(w, {4 + 40, 23 + 30}), 0x00808080u);
    xorRectOutlineOnWindow(w, band);
    EXPECT_EQ(headless::shownPixel(w, {4 + 10, 23 + 10}), 0x00808080u);
    // A band reaching past the client area leaves the frame alone.
    const uint32_t caption = headless::shownPixel(w, {10, 22});
    xorRectOutlineOnWindow(w, {-5, -1, 50, 20});
    EXPECT_EQ(headless::shownPixel(w, {10, 22}), caption);
}

TEST_F(Painting, OwnFramesPaintThemselvesAndCaptionButtonsAreDrawnOnRequest)
{
    const WindowId w = makeWindow(WindowStyle::overlapped | WindowStyle::ownFrame | WindowStyle::visible, {0, 0, 300, 200});
    setReaction([](WindowId window, const Message& m) -> std::optional<intptr_t> {
        if (m.kind == MessageKind::ncPaint || m.kind == MessageKind::ncActivate) {
            const Surface black = solid(300, 200, 0);
            presentWindowSurface(window, black, surfaceRect(black), {0, 0});
            return 1;
        }
        return std::nullopt;
    });
    redrawFrame(w);
    EXPECT_EQ(headless::shownPixel(w, {250, 10}), 0u);
    // Close, maximise and minimise buttons, each 16 × 14, right-aligned in
    // the caption; two pixels inside each lies its face.
    drawCaptionButtons(w, {0, 0, 300, 30});
    const uint32_t face = pixelFromRgb(systemColour(SystemColour::buttonFace));
    const Point close{300 - 22 + 2, 6 + 2};
    const Point maximise{300 - 40 + 2, 6 + 2};
    const Point minimise{300 - 56 + 2, 6 + 2};
    for (const Point p : {close, maximise, minimise}) {
        SCOPED_TRACE(p.x);
        EXPECT_EQ(headless::shownPixel(w, p), face);
    }
    EXPECT_EQ(headless::shownPixel(w, {300 - 62, 8}), 0u);
    // Only inside the rectangle asked for.
    redrawFrame(w);
    drawCaptionButtons(w, {300 - 22, 6, 300 - 6, 20});
    EXPECT_EQ(headless::shownPixel(w, close), face);
    EXPECT_EQ(headless::shownPixel(w, maximise), 0u);
}

TEST_F(Painting, TheComposedImageLaysChildrenOverTheirParent)
{
    const WindowId top = makeWindow(WindowStyle::popup | WindowStyle::visible, {0, 0, 100, 100});
    const WindowId a = makeWindow(WindowStyle::child | WindowStyle::visible, {10, 10, 60, 60}, top);
    const WindowId b = makeWindow(WindowStyle::child | WindowStyle::visible, {40, 40, 90, 90}, top);
    runUntilIdle();
    presentSurface(top, solid(100, 100, 0x000000FF), {0, 0, 100, 100}, {0, 0});
    presentSurface(a, solid(50, 50, 0x0000FF00), {0, 0, 50, 50}, {0, 0});
    presentSurface(b, solid(50, 50, 0x00FF0000), {0, 0, 50, 50}, {0, 0});
    const Surface screen = headless::composedImage(top);
    ASSERT_EQ(screen.width, 100);
    EXPECT_EQ(*pixelAt(screen, 5, 5) & 0xFFFFFF, 0x000000FFu);
    EXPECT_EQ(*pixelAt(screen, 20, 20) & 0xFFFFFF, 0x0000FF00u);
    EXPECT_EQ(*pixelAt(screen, 80, 80) & 0xFFFFFF, 0x00FF0000u);
    // The first child created lies on top where they overlap.
    EXPECT_EQ(*pixelAt(screen, 50, 50) & 0xFFFFFF, 0x0000FF00u);
    showWindow(a, ShowCommand::hide);
    const Surface later = headless::composedImage(top);
    EXPECT_EQ(*pixelAt(later, 20, 20) & 0xFFFFFF, 0x000000FFu);
}

} // namespace
