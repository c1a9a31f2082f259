// paintingTest.cpp: invalid areas and paint messages, and what presenting leaves in the shown image.
#include "tests/platform_qt/helpers.h"

using namespace qtTest;

namespace {

// Tests the way from an invalid area to pixels on the screen: areas are gathered, a paint message
// is handled between beginPaint and endPaint, and what is presented is read back from the shown
// image and from Qt's own rendering. Windows come in two sorts here: plain ones, whose shown image
// keeps what was presented, and those with the repaintsClient style, whose procedure is asked to
// paint again when Qt needs the client area. Handlers note the painted rectangles in variables of
// the test, which are cleared before the step under test.
class Painting : public QtTest {};

// Makes a surface of one colour at the given bit depth; the tests use 24 and 32 bits to cover both
// pixel layouts.
Surface solid(int32_t width, int32_t height, int bits, uint32_t pixel)
{
    Surface s;
    createSurface(s, width, height, bits);
    fillRect(s, surfaceRect(s), pixel);
    return s;
}

// Reads a pixel of the shown image in window coordinates, frame included, without its top byte.
// The value for a missing image has its top byte set, so it equals no colour read here.
uint32_t shownPixel(WindowId w, int32_t x, int32_t y)
{
    const Surface* s = shownImage(w);
    return s ? *pixelAt(*s, x, y) & 0x00FFFFFF : 0xDEADBEEF;
}

// A child in a shown window, with every paint owed so far delivered.
WindowId paintedChild(WindowId& parent, const Rect& rect)
{
    parent = makeTopLevel({100, 100, 500, 400});
    const WindowId child = makeChild(parent, rect);
    // Processing events and then updating leaves no paint owed. Clearing the log afterwards lets
    // the tests count paints from zero.
    qtTesting::processEvents();
    updateWindow(child);
    log().clear();
    return child;
}

TEST_F(Painting, InvalidAreasGatherIntoOnePaint)
{
    Rect painted{};
    setHandler([&](WindowId window, const Message& m) -> std::optional<intptr_t> {
        if (m.kind != MessageKind::paint)
            return std::nullopt;
        painted = beginPaint(window);
        endPaint(window);
        return 0;
    });
    WindowId parent = noWindow;
    const WindowId child = paintedChild(parent, {0, 0, 200, 100});
    invalidateRect(child, Rect{10, 10, 20, 20}, false);
    invalidateRect(child, Rect{30, 5, 40, 15}, false);
    invalidateRect(child, Rect{150, 90, 260, 130}, false); // clipped to the client area
    // Invalidating only notes the area; the paint comes with updateWindow or with the event
    // processing.
    EXPECT_EQ(countOf(child, MessageKind::paint), 0u);
    updateWindow(child);
    EXPECT_EQ(countOf(child, MessageKind::paint), 1u);
    // This is the rectangle around the three areas: left 10 from the first, top 5 from the second,
    // and right and bottom from the third after it is cut to 200 by 100.
    EXPECT_EQ(painted, (Rect{10, 5, 200, 100}));
    updateWindow(child);
    EXPECT_EQ(countOf(child, MessageKind::paint), 1u); // nothing left to paint
    invalidateRect(child, std::nullopt, false);
    qtTesting::processEvents();
    EXPECT_EQ(countOf(child, MessageKind::paint), 2u);
    EXPECT_EQ(painted, (Rect{0, 0, 200, 100}));
}

TEST_F(Painting, ShowingAWindowPaintsItWhole)
{
    std::vector<Rect> painted;
    setHandler([&](WindowId window, const Message& m) -> std::optional<intptr_t> {
        if (m.kind != MessageKind::paint)
            return std::nullopt;
        painted.push_back(beginPaint(window));
        endPaint(window);
        return 0;
    });
    // Created hidden, the window may not be painted yet; showing it makes the whole client area
    // due at once.
    const WindowId w = makeTopLevel({100, 100, 400, 300}, frameStyle, false);
    EXPECT_EQ(countOf(w, MessageKind::paint), 0u);
    showWindow(w, ShowCommand::normal);
    qtTesting::processEvents();
    ASSERT_FALSE(painted.empty());
    EXPECT_EQ(painted.front(), clientRect(w));
    EXPECT_GE(countOf(w, MessageKind::ncPaint), 1u);
}

TEST_F(Painting, PresentedPixelsLandInTheClientArea)
{
    WindowId parent = noWindow;
    const WindowId child = paintedChild(parent, {10, 10, 110, 60});
    const Surface red = solid(20, 10, 32, 0x00FF0000);
    const Surface green = solid(20, 10, 24, 0x0000FF00);
    presentSurface(child, red, {0, 0, 20, 10}, {5, 5});
    // Takes the source from x 5 to 20, so 15 by 10 pixels land at 40, 30 and the last one is at
    // 54, 39. The red block above ends at 24, 14 in the same way.
    presentSurface(child, green, {5, 0, 20, 10}, {40, 30});
    EXPECT_EQ(shownPixel(child, 5, 5), 0x00FF0000u);
    EXPECT_EQ(shownPixel(child, 24, 14), 0x00FF0000u);
    EXPECT_NE(shownPixel(child, 25, 15), 0x00FF0000u);
    EXPECT_EQ(shownPixel(child, 40, 30), 0x0000FF00u);
    EXPECT_EQ(shownPixel(child, 54, 39), 0x0000FF00u);
    EXPECT_NE(shownPixel(child, 55, 30), 0x0000FF00u);
}

TEST_F(Painting, PresentingIsClippedToTheClientArea)
{
    const WindowId parent = makeTopLevel({100, 100, 400, 300});
    const WindowId child = makeChild(parent, {0, 0, 100, 50}, WindowStyle::clientEdge);
    qtTesting::processEvents();
    const int32_t edge = systemMetric(SystemMetric::edgeWidth);
    const uint32_t edgePixel = shownPixel(child, 0, 0);
    const Surface blue = solid(200, 200, 32, 0x000000FF);
    // The surface covers the client area from -50 to 150 in both directions and so overlaps the
    // edge on all four sides; the edge must still keep its colour.
    presentSurface(child, blue, {0, 0, 200, 200}, {-50, -50});
    EXPECT_EQ(shownPixel(child, 0, 0), edgePixel);
    EXPECT_EQ(shownPixel(child, edge, edge), 0x000000FFu);
    // The last client pixel lies just inside the edge: with an edge of 2 it is at 97, 47.
    EXPECT_EQ(shownPixel(child, 100 - edge - 1, 50 - edge - 1), 0x000000FFu);
    EXPECT_NE(shownPixel(child, 100 - 1, 50 - 1), 0x000000FFu);
    // The frame is reached with window coordinates.
    presentWindowSurface(child, blue, {0, 0, 1, 1}, {0, 0});
    EXPECT_EQ(shownPixel(child, 0, 0), 0x000000FFu);
}

TEST_F(Painting, RubberBandTwiceLeavesNoTrace)
{
    WindowId parent = noWindow;
    const WindowId child = paintedChild(parent, {0, 0, 120, 80});
    const Surface grey = solid(120, 80, 32, 0x00336699);
    presentSurface(child, grey, {0, 0, 120, 80}, {0, 0});
    // A copy is needed because the shown image itself changes with the drawing that follows.
    const Surface before = [&] {
        Surface copy;
        createSurface(copy, 120, 80, 32);
        copyRect(copy, 0, 0, *shownImage(child), {0, 0, 120, 80});
        return copy;
    }();
    xorRectOutlineOnWindow(child, {10, 10, 50, 40});
    // The outline inverts what is beneath: 0x00336699 becomes 0x00CC9966, and inverting it again
    // brings the colour back. The corner 49, 39 is the last one inside the exclusive right and
    // bottom sides.
    EXPECT_EQ(shownPixel(child, 10, 10), 0x00336699u ^ 0x00FFFFFFu);
    EXPECT_EQ(shownPixel(child, 49, 39), 0x00336699u ^ 0x00FFFFFFu);
    EXPECT_EQ(shownPixel(child, 30, 25), 0x00336699u);
    xorRectOutlineOnWindow(child, {10, 10, 50, 40});
    xorRectOutlineOnWindow(child, {-20, -20, 300, 300}); // off the edges: nothing to draw
    // Compares the whole child and not just the outline, so a stray pixel elsewhere is found too.
    for (int32_t y = 0; y < 80; ++y)
        for (int32_t x = 0; x < 120; ++x)
            ASSERT_EQ(shownPixel(child, x, y), *pixelAt(before, x, y) & 0x00FFFFFF) << x << ", " << y;
}

TEST_F(Painting, GrowingAChildRepaintsOnlyWhatIsNew)
{
    Rect painted{};
    setHandler([&](WindowId window, const Message& m) -> std::optional<intptr_t> {
        if (m.kind != MessageKind::paint)
            return std::nullopt;
        painted = beginPaint(window);
        endPaint(window);
        return 0;
    });
    WindowId parent = noWindow;
    const WindowId child = paintedChild(parent, {0, 0, 100, 80});
    // Growing from 100 to 150 in width leaves a strip of 50 to paint at the right. The second move
    // grows the height from 80 to 120 and owes the strip below, across the new width.
    moveWindow(child, {0, 0, 150, 80}, false);
    updateWindow(child);
    EXPECT_EQ(painted, (Rect{100, 0, 150, 80}));
    moveWindow(child, {0, 0, 150, 120}, false);
    updateWindow(child);
    EXPECT_EQ(painted, (Rect{0, 80, 150, 120}));
    const size_t paints = countOf(child, MessageKind::paint);
    moveWindow(child, {0, 0, 60, 50}, false); // shrinking uncovers nothing
    updateWindow(child);
    EXPECT_EQ(countOf(child, MessageKind::paint), paints);
}

TEST_F(Painting, WhatQtDrawsIsTheShownImage)
{
    // First the default procedure: the default frame and a client area of
    // the window colour; then one that paints a red block from its own image.
    const WindowId w = makeTopLevel({100, 100, 500, 400});
    qtTesting::processEvents();
    const Point corner = clientToScreen(w, {0, 0});
    // Moves the client area into window coordinates by taking away the window's position of 100,
    // 100.
    const Rect c = offsetRect(clientRect(w), corner.x - 100, corner.y - 100);
    const uint32_t windowColour = pixelFromRgb(systemColour(SystemColour::window));
    struct Case {
        const char* name;
        Point at; // window coordinates
        uint32_t plain;
        uint32_t block;
    };
    const uint32_t light = pixelFromRgb(systemColour(SystemColour::light3d));
    const uint32_t dark = pixelFromRgb(systemColour(SystemColour::darkShadow));
    const uint32_t shadow = pixelFromRgb(systemColour(SystemColour::buttonShadow));
    // The window is 400 by 300, so row 299 is its last and column 398 its last but one. The block
    // goes from 5, 5 up to but not including 25, 15 in the client area. Frame points have the same
    // colour in both columns, as client painting must not touch the frame.
    const Case cases[] = {
        {"the frame's corner", {0, 0}, light, light},
        {"the frame's bottom edge", {200, 299}, dark, dark},
        {"the frame's right edge", {398, 150}, shadow, shadow},
        {"the block's first pixel", {c.left + 5, c.top + 5}, windowColour, 0x00FF0000},
        {"the block's last pixel", {c.left + 24, c.top + 14}, windowColour, 0x00FF0000},
        {"beside the block", {c.left + 25, c.top + 5}, windowColour, 0x00123456},
        {"the client's last pixel", {c.right - 1, c.bottom - 1}, windowColour, 0x00123456},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        EXPECT_EQ(shownPixel(w, k.at.x, k.at.y), k.plain);
        EXPECT_EQ(qtTesting::renderedPixel(w, k.at), k.plain);
    }
    // With 24 bits the image has to be converted on its way to the window, unlike a 32-bit one.
    Surface image = solid(c.width(), c.height(), 24, 0x00123456);
    fillRect(image, {5, 5, 25, 15}, 0x00FF0000);
    presentOnPaint(image);
    invalidateRect(w, std::nullopt, false);
    qtTesting::processEvents();
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        EXPECT_EQ(shownPixel(w, k.at.x, k.at.y), k.block);
        EXPECT_EQ(qtTesting::renderedPixel(w, k.at), k.block);
    }
}

TEST_F(Painting, ResizingKeepsWhatIsShown)
{
    const WindowId parent = makeTopLevel({100, 100, 500, 400});
    const WindowId child = makeChild(parent, {0, 0, 100, 60}, WindowStyle::clientEdge);
    qtTesting::processEvents();
    const int32_t edge = systemMetric(SystemMetric::edgeWidth);
    // Sized to fill the client area when the edge is 2 pixels wide: 100 less 4 by 60 less 4.
    const Surface blue = solid(96, 56, 32, 0x000000FF);
    presentSurface(child, blue, surfaceRect(blue), {0, 0});
    const uint32_t highlight = pixelFromRgb(systemColour(SystemColour::buttonHighlight));
    struct Case {
        Rect rect;
        Point kept; // the last client pixel presented that is still inside
    };
    // The cases build on each other: the child first grows from 100 by 60, then shrinks from 140
    // by 90. With an edge of 2 the kept points are 97, 57 and 47, 37.
    const Case cases[] = {
        {{0, 0, 140, 90}, {100 - edge - 1, 60 - edge - 1}},
        {{0, 0, 50, 40}, {50 - edge - 1, 40 - edge - 1}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.rect.right);
        moveWindow(child, k.rect, false);
        // The client pixels stay where they were; the edge follows the new size.
        EXPECT_EQ(shownPixel(child, edge, edge), 0x000000FFu);
        EXPECT_EQ(shownPixel(child, k.kept.x, k.kept.y), 0x000000FFu);
        EXPECT_EQ(shownPixel(child, k.rect.right - 1, k.rect.bottom - 1), highlight);
    }
}

TEST_F(Painting, InvalidatingWhilePaintingPaintsAgain)
{
    std::vector<Rect> painted;
    setHandler([&](WindowId window, const Message& m) -> std::optional<intptr_t> {
        if (m.kind != MessageKind::paint)
            return std::nullopt;
        painted.push_back(beginPaint(window));
        // Only the first paint invalidates, otherwise the window would ask for paints without end.
        // The area is added after beginPaint has taken the current one, so it must come back as a
        // paint of its own.
        if (painted.size() == 1)
            invalidateRect(window, Rect{5, 6, 7, 8}, false);
        endPaint(window);
        return 0;
    });
    WindowId parent = noWindow;
    const WindowId child = paintedChild(parent, {0, 0, 100, 80});
    // Making the child has already caused paints; clearing the list lets the first paint of the
    // test invalidate again.
    painted.clear();
    invalidateRect(child, Rect{0, 0, 50, 40}, false);
    updateWindow(child);
    qtTesting::processEvents();
    ASSERT_EQ(painted.size(), 2u);
    EXPECT_EQ(painted[0], (Rect{0, 0, 50, 40}));
    EXPECT_EQ(painted[1], (Rect{5, 6, 7, 8}));
    // A procedure that never begins painting is not asked forever.
    setHandler([&](WindowId, const Message& m) -> std::optional<intptr_t> {
        if (m.kind != MessageKind::paint)
            return std::nullopt;
        painted.push_back({});
        return 0;
    });
    painted.clear();
    invalidateRect(child, std::nullopt, false);
    updateWindow(child);
    qtTesting::processEvents();
    // One message without beginPaint must settle the request, or the event loop would keep sending
    // paints.
    EXPECT_EQ(painted.size(), 1u);
}

// A child that keeps its own picture and paints it on request, as the board does.
struct SelfPainting {
    WindowId parent = noWindow;
    WindowId child = noWindow;
    Surface picture; // client-sized
    // The rectangles beginPaint gave, in order; tests clear the list before the step they watch.
    std::vector<Rect> painted;
};

// Fills s with a window and a painting child. The handler keeps a reference to s, so s must stay
// in place for as long as the handler can be called. A test changes the picture and then
// invalidates, and the paint shows the change.
void makeSelfPainting(SelfPainting& s, uint32_t style)
{
    s.parent = makeTopLevel({100, 100, 500, 400});
    s.child = makeChild(s.parent, {10, 10, 210, 130}, style | WindowStyle::repaintsClient);
    const Rect c = clientRect(s.child);
    s.picture = solid(c.width(), c.height(), 32, 0x00336699);
    fillRect(s.picture, {20, 10, 40, 30}, 0x00FF0000);
    setHandler([&s](WindowId window, const Message& m) -> std::optional<intptr_t> {
        if (m.kind != MessageKind::paint || window != s.child)
            return std::nullopt;
        const Rect r = beginPaint(window);
        s.painted.push_back(r);
        // Source and target are the same rectangle, since the picture has the size of the client
        // area.
        presentSurface(window, s.picture, r, {r.left, r.top});
        endPaint(window);
        return 0;
    });
    // Delivers the first paint, so tests start with a painted child and entries in the list.
    qtTesting::processEvents();
}

TEST_F(Painting, AWindowThatRepaintsItsClientAreaIsPaintedStraightIntoQt)
{
    SelfPainting s;
    makeSelfPainting(s, WindowStyle::clientEdge);
    const int32_t edge = systemMetric(SystemMetric::edgeWidth);
    // Both readers take client coordinates and add the edge, because the pixel functions count
    // from the window's corner.
    const auto rendered = [&](int32_t x, int32_t y) { return qtTesting::renderedPixel(s.child, {edge + x, edge + y}); };
    const auto shown = [&](int32_t x, int32_t y) { return shownPixel(s.child, edge + x, edge + y); };
    EXPECT_EQ(rendered(0, 0), 0x00336699u);
    EXPECT_EQ(rendered(20, 10), 0x00FF0000u);
    EXPECT_EQ(rendered(40, 30), 0x00336699u);
    // The edge is kept; the client area is painted for the snapshot.
    EXPECT_EQ(shownPixel(s.child, 0, 0), pixelFromRgb(systemColour(SystemColour::buttonShadow)));
    EXPECT_EQ(shown(39, 29), 0x00FF0000u);
    EXPECT_EQ(shown(100, 50), 0x00336699u);

    // A present outside paint is asked for again by a paint.
    fillRect(s.picture, {60, 40, 70, 50}, 0x0000FF00);
    s.painted.clear();
    presentSurface(s.child, s.picture, {60, 40, 70, 50}, {60, 40});
    // The present has not called the procedure by the time it returns; the paint follows when
    // events are processed.
    EXPECT_TRUE(s.painted.empty());
    qtTesting::processEvents();
    ASSERT_FALSE(s.painted.empty());
    // The paint may be larger than the area presented, so the test asks only that the area lies
    // within it.
    Rect covered;
    rectIntersect(covered, s.painted.back(), {60, 40, 70, 50});
    EXPECT_EQ(covered, (Rect{60, 40, 70, 50}));
    EXPECT_EQ(rendered(65, 45), 0x0000FF00u);
}

TEST_F(Painting, WhatQtDrawsIsOpaqueInABufferWithAlpha)
{
    // A compositor's buffer (Wayland's) keeps alpha; pixels of ours, which
    // carry none, must not come out transparent there.
    SelfPainting s;
    makeSelfPainting(s, 0);
    const Rect window = windowRect(s.parent);
    const Point child = clientToScreen(s.child, {0, 0});
    // The pixels are read through the top-level window, so the child's corner is given relative to
    // that window's corner.
    const Point inChild{child.x - window.left, child.y - window.top};
    const Point client = clientToScreen(s.parent, {0, 0});
    struct Case {
        const char* name;
        Point at; // the top-level window's coordinates
        uint32_t colour;
    };
    const Case cases[] = {
        {"the frame", {0, 0}, pixelFromRgb(systemColour(SystemColour::light3d))},
        {"the client area", {client.x - window.left + 300, client.y - window.top + 200},
         pixelFromRgb(systemColour(SystemColour::window))},
        {"a child that paints straight into Qt", inChild, 0x00336699},
        {"its block", {inChild.x + 20, inChild.y + 10}, 0x00FF0000},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // The top byte is kept here and must be 0xFF, that is fully opaque; the colour is compared
        // separately.
        const uint32_t pixel = qtTesting::renderedPixelWithAlpha(s.parent, k.at);
        EXPECT_EQ(pixel >> 24, 0xFFu);
        EXPECT_EQ(pixel & 0x00FFFFFF, k.colour);
    }
}

TEST_F(Painting, WhatQtAsksForDuringAPaintIsPaintedAfterIt)
{
    SelfPainting s;
    makeSelfPainting(s, 0);
    // A procedure that makes Qt paint it from inside its own paint.
    uint32_t seenInside = 0;
    bool inside = false;
    // Replaces the handler from makeSelfPainting with one that also renders the window in the
    // middle of its own paint.
    const Handler painting = [&](WindowId window, const Message& m) -> std::optional<intptr_t> {
        if (m.kind != MessageKind::paint || window != s.child)
            return std::nullopt;
        const Rect r = beginPaint(window);
        s.painted.push_back(r);
        // The flag is set before rendering, so a nested or later paint does not render again.
        if (!inside) {
            inside = true;
            seenInside = qtTesting::renderedPixel(window, {100, 50});
        }
        presentSurface(window, s.picture, r, {r.left, r.top});
        endPaint(window);
        return 0;
    };
    setHandler(painting);
    s.painted.clear();
    invalidateRect(s.child, std::nullopt, false);
    qtTesting::processEvents();
    EXPECT_TRUE(inside);
    // Nothing has been presented when the inner rendering happens, so it finds the button face
    // colour instead of the picture.
    EXPECT_EQ(seenInside, pixelFromRgb(systemColour(SystemColour::buttonFace)));
    EXPECT_GE(s.painted.size(), 2u); // the paint, then the one owed to Qt
    EXPECT_EQ(qtTesting::renderedPixel(s.child, {100, 50}), 0x00336699u);
}

// Qt asks for a region of several rectangles; the procedure paints the
// rectangle around them, and that must settle the request.
TEST_F(Painting, APaintOfSeveralRectanglesDoesNotAskForItselfAgain)
{
    SelfPainting s;
    makeSelfPainting(s, 0);
    struct Case {
        const char* name;
        std::vector<Rect> invalid;
    };
    // The rectangle around the two corners, and around the L, is the whole 200 by 120 client area;
    // around the dots it is a single row from 10 to 101.
    const Case cases[] = {
        {"two corners", {{0, 0, 10, 10}, {150, 90, 200, 120}}},
        {"an L", {{0, 0, 200, 8}, {0, 8, 8, 120}}},
        {"a row of dots", {{10, 50, 11, 51}, {40, 50, 41, 51}, {70, 50, 71, 51}, {100, 50, 101, 51}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        s.painted.clear();
        for (const Rect& r : c.invalid)
            invalidateRect(s.child, r, false);
        // The longer wait gives a paint that asks for itself again time to show up as a second
        // entry.
        qtTesting::processEvents(200);
        EXPECT_EQ(s.painted.size(), 1u);
        // The point is in the red block. The row of dots does not reach it, so there it has to
        // survive from the paint before.
        EXPECT_EQ(qtTesting::renderedPixel(s.child, {30, 20}), 0x00FF0000u);
    }
}

// A drag invalidates and updates on every motion: only Qt's paint puts
// pixels on the screen, so it is the only paint the procedure is asked for.
TEST_F(Painting, UpdatingAWindowThatRepaintsItsClientAreaPaintsItOnce)
{
    SelfPainting s;
    makeSelfPainting(s, 0);
    fillRect(s.picture, {60, 40, 70, 50}, 0x0000FF00);
    s.painted.clear();
    invalidateRect(s.child, Rect{60, 40, 70, 50}, false);
    // For a window of this style the update must not lead to a paint of its own on top of Qt's;
    // the count below would then be 2.
    updateWindow(s.child);
    qtTesting::processEvents();
    EXPECT_EQ(s.painted.size(), 1u);
    EXPECT_EQ(qtTesting::renderedPixel(s.child, {65, 45}), 0x0000FF00u);
    EXPECT_EQ(qtTesting::renderedPixel(s.child, {30, 20}), 0x00FF0000u);
}

// The rims of a large selection make a region of many small rectangles:
// a present into it takes a few draws, not one for each rectangle.
TEST_F(Painting, APresentIntoARegionOfManyRectanglesTakesFewDraws)
{
    SelfPainting s;
    makeSelfPainting(s, 0);
    // Covers the red block from the setup, so the dots are the only red left.
    fillRect(s.picture, {0, 0, 200, 120}, 0x00336699);
    for (int32_t y = 0; y < 120; y += 6)
        for (int32_t x = 0; x < 200; x += 6)
            fillRect(s.picture, {x, y, x + 2, y + 2}, 0x00FF0000);
    s.painted.clear();
    // Dots of 2 by 2 every 6 pixels make 34 columns and 20 rows, so 680 separate rectangles are
    // invalid.
    for (int32_t y = 0; y < 120; y += 6)
        for (int32_t x = 0; x < 200; x += 6)
            invalidateRect(s.child, Rect{x, y, x + 2, y + 2}, false);
    // The counter runs on across paints, so the test compares its value before and after.
    const int before = qtTesting::presentDrawCalls();
    qtTesting::processEvents();
    EXPECT_EQ(s.painted.size(), 1u);
    EXPECT_LE(qtTesting::presentDrawCalls() - before, 4);
    struct Case {
        Point at;
        uint32_t pixel;
    };
    // A pixel is red when both coordinates leave 0 or 1 after division by 6. For 97, 61 both leave
    // 1; for 100, 100 both leave 4, and for 3, 3 both leave 3.
    const Case cases[] = {{{0, 0}, 0x00FF0000}, {{97, 61}, 0x00FF0000}, {{100, 100}, 0x00336699}, {{3, 3}, 0x00336699}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.at.x << ", " << c.at.y);
        EXPECT_EQ(qtTesting::renderedPixel(s.child, c.at), c.pixel);
    }
}

TEST_F(Painting, RubberBandsStayOverWhatIsPaintedBeneath)
{
    SelfPainting s;
    makeSelfPainting(s, 0);
    const uint32_t inverse = 0x00336699u ^ 0x00FFFFFFu;
    const Rect band{25, 5, 60, 45};
    xorRectOutlineOnWindow(s.child, band);
    qtTesting::processEvents();
    struct Case {
        const char* name;
        Point at;
        uint32_t withBand;
        uint32_t without;
    };
    // Over the red block the band inverts 0x00FF0000 to 0x0000FFFF. The band ends before 60, 45,
    // so 59, 44 is its last corner, and 24, 5 lies just outside its left side.
    const Case cases[] = {
        {"top left corner", {25, 5}, inverse, 0x00336699},
        {"bottom right corner", {59, 44}, inverse, 0x00336699},
        {"left side over the red block", {25, 15}, 0x0000FFFF, 0x00FF0000},
        {"inside, on the red block", {30, 15}, 0x00FF0000, 0x00FF0000},
        {"inside", {50, 40}, 0x00336699, 0x00336699},
        {"outside", {24, 5}, 0x00336699, 0x00336699},
    };
    // Checks Qt's rendering and the shown image alike, as the band has to appear in both.
    const auto check = [&](bool withBand) {
        for (const Case& k : cases) {
            SCOPED_TRACE(k.name);
            EXPECT_EQ(qtTesting::renderedPixel(s.child, k.at), withBand ? k.withBand : k.without);
            EXPECT_EQ(shownPixel(s.child, k.at.x, k.at.y), withBand ? k.withBand : k.without);
        }
    };
    {
        SCOPED_TRACE("drawn");
        check(true);
    }
    // Painting beneath does not take the band away.
    invalidateRect(s.child, std::nullopt, false);
    // The procedure presents its picture without the band, so the band has to be put back over the
    // fresh pixels.
    updateWindow(s.child);
    qtTesting::processEvents();
    {
        SCOPED_TRACE("painted beneath");
        check(true);
    }
    // The same rectangle a second time takes the band away, which relies on its being given
    // unchanged.
    xorRectOutlineOnWindow(s.child, band);
    qtTesting::processEvents();
    {
        SCOPED_TRACE("drawn again");
        check(false);
    }
    // An empty band draws nothing, and one off the edges only what falls inside.
    xorRectOutlineOnWindow(s.child, {});
    // All four sides lie beyond the client area, so the corner pixel keeps its colour.
    xorRectOutlineOnWindow(s.child, {-20, -20, 500, 500});
    qtTesting::processEvents();
    EXPECT_EQ(qtTesting::renderedPixel(s.child, {0, 0}), 0x00336699u);
}

TEST_F(Painting, CaptionButtonsAreDrawnWhereAsked)
{
    // A procedure that paints its own frame plain grey.
    setHandler([](WindowId window, const Message& m) -> std::optional<intptr_t> {
        if (m.kind != MessageKind::ncPaint)
            return std::nullopt;
        const Rect r = windowRect(window);
        // Covers the whole window, frame included, so a pixel that is no longer grey must come
        // from the caption buttons.
        Surface grey = solid(r.width(), r.height(), 32, 0x00404040);
        presentWindowSurface(window, grey, surfaceRect(grey), {0, 0});
        return 0;
    });
    const WindowId w = makeTopLevel({100, 100, 500, 400});
    // Sends the frame message at once, so the grey is in place before the first pixel is read.
    redrawFrame(w);
    const int32_t edge = systemMetric(SystemMetric::edgeWidth);
    const int32_t bw = systemMetric(SystemMetric::captionButtonWidth);
    const int32_t bh = systemMetric(SystemMetric::captionButtonHeight);
    const int32_t right = 400 - edge - 4;
    const int32_t top = edge + 4;
    // A button is 2 narrower and 4 lower than its metrics, and ends 4 inside the edge at the
    // right.
    const Rect close{right - bw + 2, top, right, top + bh - 4};
    const Point insideClose{close.left + 3, close.top + 3};
    // Steps over the gap of 2 beside the close button and 5 further into the next one.
    const Point insideMaximise{close.left - 2 - 5, close.top + 3};
    EXPECT_EQ(shownPixel(w, insideClose.x, insideClose.y), 0x00404040u);
    drawCaptionButtons(w, close);
    EXPECT_NE(shownPixel(w, insideClose.x, insideClose.y), 0x00404040u);
    // Drawing in the close button's rectangle must leave its neighbour untouched.
    EXPECT_EQ(shownPixel(w, insideMaximise.x, insideMaximise.y), 0x00404040u);
    EXPECT_EQ(shownPixel(w, close.left - 1, close.top + 3), 0x00404040u); // the gap stays
    // This rectangle is 2 * bw - 4 wide, room for two buttons of bw - 2 side by side, and it ends
    // where the gap begins.
    drawCaptionButtons(w, {close.left - 2 - 2 * bw + 4, top, close.left - 2, top + bh - 4});
    EXPECT_NE(shownPixel(w, insideMaximise.x, insideMaximise.y), 0x00404040u);
    EXPECT_EQ(shownPixel(w, close.left - 1, close.top + 3), 0x00404040u);
}

TEST_F(Painting, FrameMessagesWhenAsked)
{
    const WindowId w = makeTopLevel({100, 100, 400, 300});
    // Making the window may already have caused frame messages, so the test counts from here. The
    // extra one must be there as soon as redrawFrame returns, as no events are processed in
    // between.
    const size_t before = countOf(w, MessageKind::ncPaint);
    redrawFrame(w);
    EXPECT_EQ(countOf(w, MessageKind::ncPaint), before + 1);
    // The default frame paints the corner pixel with the light colour.
    EXPECT_EQ(shownPixel(w, 0, 0), pixelFromRgb(systemColour(SystemColour::light3d)));
}

} // namespace
