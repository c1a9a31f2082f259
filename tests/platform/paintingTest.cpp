// paintingTest.cpp: invalid areas and paint delivery, presenting into the shown image, the XOR band and frames.
#include "tests/platform/testSupport.h"

#include "platform/common/common.h"

#include <functional>
#include <string>

namespace {

using headless::runUntilIdle;

// Checks when windows are painted and which pixels then stand in their shown images, and that
// borders scale correctly. The Painting tests invalidate or present surfaces and read single
// pixels back through headless::shownPixel, which takes window coordinates, frame included. For a
// captioned popup the client area starts at (4, 23), so client positions are written as 4 + x, 23
// + y. The ScaledBorders tests need no window: they draw with the common helpers into plain
// surfaces and compare pixel by pixel. Rectangles exclude their right and bottom edges throughout.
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
    // A popup without a caption has no frame, so its client area is the full 200 × 100.
    const WindowId w = makeWindow(WindowStyle::popup | WindowStyle::visible, {0, 0, 200, 100});
    runUntilIdle();
    std::vector<Rect> updates;
    setReaction([&](WindowId window, const Message& m) -> std::optional<intptr_t> {
        if (m.kind != MessageKind::paint)
            return std::nullopt;
        // beginPaint gives the update rectangle, and going through beginPaint and endPaint is what
        // makes the area valid again. The 0 returned marks the message as handled.
        updates.push_back(beginPaint(window));
        endPaint(window);
        return 0;
    });
    invalidateRect(w, Rect{10, 10, 20, 20}, false);
    invalidateRect(w, Rect{50, 40, 60, 300}, false); // clipped to the client area
    invalidateRect(w, Rect{5, 5, 5, 50}, false);     // empty: nothing
    runUntilIdle();
    ASSERT_EQ(updates.size(), 1u);
    // The union of the first two rectangles, the second cut from 300 to 100 at the bottom. The
    // empty one must not pull the left or top edge out to 5.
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
    // Claims to have handled the paint without beginPaint or endPaint, so the area is never
    // validated. runUntilIdle must still come to an end, after a single paint.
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
    // The child has the visible style, but under a hidden parent it gets no paint either.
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
    // The shown image covers the whole window, frame and all: 300 - 100 wide and 250 - 100 high.
    EXPECT_EQ(shown->width, 200);
    EXPECT_EQ(shown->height, 150);
    // The frame is drawn: caption colour inside the caption, face on the border.
    EXPECT_EQ(headless::shownPixel(w, {50, 10}), pixelFromRgb(systemColour(SystemColour::activeCaption)));
    EXPECT_EQ(headless::shownPixel(w, {2, 100}), pixelFromRgb(systemColour(SystemColour::buttonFace)));

    const Surface red = solid(50, 50, 0x00FF0000);
    presentSurface(w, red, {10, 10, 30, 30}, {5, 5}); // 20 × 20 at client (5, 5)
    EXPECT_EQ(headless::shownPixel(w, {4 + 5, 23 + 5}), 0x00FF0000u);
    // The last pixel of the 20 × 20 copy is client (24, 24), and (25, 25) is the first one outside
    // it.
    EXPECT_EQ(headless::shownPixel(w, {4 + 24, 23 + 24}), 0x00FF0000u);
    EXPECT_NE(headless::shownPixel(w, {4 + 25, 23 + 25}), 0x00FF0000u);
    // Clipped to the client area: nothing lands on the frame.
    presentSurface(w, red, surfaceRect(red), {-10, -10});
    EXPECT_EQ(headless::shownPixel(w, {50, 10}), pixelFromRgb(systemColour(SystemColour::activeCaption)));
    // Source pixel (10, 10) lands on client (0, 0), the first pixel inside the frame.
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
    // Exactly the client area of the 100 × 100 window: 100 - 4 - 4 wide and 100 - 23 - 4 high.
    const Surface grey = solid(92, 73, 0x00808080);
    presentSurface(w, grey, surfaceRect(grey), {0, 0});
    const Rect band{10, 10, 40, 30};
    xorRectOutlineOnWindow(w, band);
    // Flipping the colour bits turns 0x808080 into 0x7F7F7F, so a drawn band pixel can be told
    // from the grey around it.
    EXPECT_EQ(headless::shownPixel(w, {4 + 10, 23 + 10}), 0x007F7F7Fu);
    // The band ends before 40 and 30, so its last corner is client (39, 29). The inside at (20,
    // 20) and the point (40, 30) keep their grey.
    EXPECT_EQ(headless::shownPixel(w, {4 + 39, 23 + 29}), 0x007F7F7Fu);
    EXPECT_EQ(headless::shownPixel(w, {4 + 20, 23 + 20}), 0x00808080u);
    EXPECT_EQ(headless::shownPixel(w, {4 + 40, 23 + 30}), 0x00808080u);
    xorRectOutlineOnWindow(w, band);
    EXPECT_EQ(headless::shownPixel(w, {4 + 10, 23 + 10}), 0x00808080u);
    // A band reaching past the client area leaves the frame alone.
    const uint32_t caption = headless::shownPixel(w, {10, 22});
    // The top edge of this band lies on client row -1, which is window row 22, the row of the
    // pixel saved above. Without clipping that pixel would be flipped.
    xorRectOutlineOnWindow(w, {-5, -1, 50, 20});
    EXPECT_EQ(headless::shownPixel(w, {10, 22}), caption);
}

TEST_F(Painting, OwnFramesPaintThemselvesAndCaptionButtonsAreDrawnOnRequest)
{
    const WindowId w = makeWindow(WindowStyle::overlapped | WindowStyle::ownFrame | WindowStyle::visible, {0, 0, 300, 200});
    // The window draws its own frame, black over its full size, and returns 1 so that the standard
    // frame is not drawn over it.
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
    // x 238 is left of the minimise button at 244, so the black frame must still show.
    EXPECT_EQ(headless::shownPixel(w, {300 - 62, 8}), 0u);
    // Only inside the rectangle asked for.
    redrawFrame(w);
    // The rectangle is just the close button, 278 to 294 across, so maximise must stay black.
    drawCaptionButtons(w, {300 - 22, 6, 300 - 6, 20});
    EXPECT_EQ(headless::shownPixel(w, close), face);
    EXPECT_EQ(headless::shownPixel(w, maximise), 0u);
}

TEST_F(Painting, TheComposedImageLaysChildrenOverTheirParent)
{
    const WindowId top = makeWindow(WindowStyle::popup | WindowStyle::visible, {0, 0, 100, 100});
    const WindowId a = makeWindow(WindowStyle::child | WindowStyle::visible, {10, 10, 60, 60}, top);
    // Overlaps the first child in the square from (40, 40) to (60, 60), where (50, 50) is tested
    // below.
    const WindowId b = makeWindow(WindowStyle::child | WindowStyle::visible, {40, 40, 90, 90}, top);
    runUntilIdle();
    presentSurface(top, solid(100, 100, 0x000000FF), {0, 0, 100, 100}, {0, 0});
    presentSurface(a, solid(50, 50, 0x0000FF00), {0, 0, 50, 50}, {0, 0});
    presentSurface(b, solid(50, 50, 0x00FF0000), {0, 0, 50, 50}, {0, 0});
    const Surface screen = headless::composedImage(top);
    ASSERT_EQ(screen.width, 100);
    // The top byte is masked off, so only the colour is compared. The points tested lie in the
    // parent alone, in a alone, in b alone and in both children.
    EXPECT_EQ(*pixelAt(screen, 5, 5) & 0xFFFFFF, 0x000000FFu);
    EXPECT_EQ(*pixelAt(screen, 20, 20) & 0xFFFFFF, 0x0000FF00u);
    EXPECT_EQ(*pixelAt(screen, 80, 80) & 0xFFFFFF, 0x00FF0000u);
    // The first child created lies on top where they overlap.
    EXPECT_EQ(*pixelAt(screen, 50, 50) & 0xFFFFFF, 0x0000FF00u);
    showWindow(a, ShowCommand::hide);
    const Surface later = headless::composedImage(top);
    // With a hidden, the parent's blue shows where a's green was.
    EXPECT_EQ(*pixelAt(later, 20, 20) & 0xFFFFFF, 0x000000FFu);
}

} // namespace

namespace {

// The device pixels of an image drawn at ratio 1, each grown into a k × k block.
Surface blownUp(const Surface& s, int32_t k)
{
    Surface out;
    createSurface(out, s.width * k, s.height * k, 32);
    // Whole-number division gives each source pixel its block: with k = 2, output columns 0 and 1
    // read column 0, and columns 2 and 3 read column 1.
    for (int32_t y = 0; y < out.height; ++y)
        for (int32_t x = 0; x < out.width; ++x)
            *pixelAt(out, x, y) = *pixelAt(s, x / k, y / k);
    return out;
}

// Counts over the size of a, so b must be at least as large. All 32 bits are compared, the top
// byte included.
int32_t differingPixels(const Surface& a, const Surface& b)
{
    int32_t n = 0;
    for (int32_t y = 0; y < a.height; ++y)
        for (int32_t x = 0; x < a.width; ++x)
            n += *pixelAt(a, x, y) != *pixelAt(b, x, y);
    return n;
}

// Inverts the colour of the outline's pixels in place. Nothing is clipped, so r must lie within
// the surface, and a pixel covered by two edges would flip back and seem undrawn.
void flipEdges(Surface& s, const Rect& r, int32_t thickness)
{
    for (const Rect& e : common::outlineEdges(r, thickness))
        for (int32_t y = e.top; y < e.bottom; ++y)
            for (int32_t x = e.left; x < e.right; ++x)
                *pixelAt(s, x, y) ^= 0xFFFFFF;
}

// What the frames, the size grip and the band draw at a whole ratio is what
// they draw unscaled, each pixel grown into a square.
TEST(ScaledBorders, AtWholeRatiosTheyAreTheUnscaledOnesGrown)
{
    struct Case {
        const char* name;
        Point size; // layout pixels
        std::function<void(Surface&, double)> draw;
    };
    const auto rings = [](bool sunken) {
        // sunken is captured by value because the returned function outlives the call that made
        // it.
        return [sunken](Surface& s, double r) {
            const int32_t one = common::layoutPixels(1, r), two = common::layoutPixels(2, r);
            // Two nested rings, each one layout pixel thick: at ratio 2 the outer covers depths 0
            // to 2 and the inner 2 to 4. They share the boundary one, so no gap or overlap can
            // arise between them.
            common::fillRing(s, surfaceRect(s), 0, one, 0x111111, 0x222222, sunken);
            common::fillRing(s, surfaceRect(s), one, two, 0x333333, 0x444444, sunken);
        };
    };
    // The 3 × 2 window is smaller than the four pixels that two rings need across it, so the rings
    // from opposite sides meet. That case must scale like the others.
    const Case cases[] = {
        {"raised rings", {9, 7}, rings(false)},
        {"sunken rings", {9, 7}, rings(true)},
        {"rings wider than their window", {3, 2}, rings(false)},
        {"size grip", {16, 16}, [](Surface& s, double r) { common::drawSizeGrip(s, surfaceRect(s), 0x555555, 0x666666, r); }},
        {"band",
         {9, 6},
         [](Surface& s, double r) {
             const int32_t one = common::layoutPixels(1, r);
             // Inset by one layout pixel, so a pixel drawn outside the band would be noticed. At
             // ratio 2 the 18 × 12 surface gets the band {2, 2, 16, 10}, two pixels thick.
             flipEdges(s, {one, one, s.width - one, s.height - one}, one);
         }},
    };
    for (const Case& c : cases)
        for (const int32_t k : {2, 3}) {
            SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(k));
            Surface unscaled = solid(c.size.x, c.size.y, 0);
            c.draw(unscaled, 1);
            Surface scaled = solid(c.size.x * k, c.size.y * k, 0);
            c.draw(scaled, k);
            // The picture drawn at ratio k must equal the one drawn at ratio 1 and then enlarged,
            // with no pixel differing.
            EXPECT_EQ(differingPixels(scaled, blownUp(unscaled, k)), 0);
        }
}

// A band of any thickness covers each pixel of its outline once, even where
// its rectangle is too small for four sides, so drawing it twice removes it.
TEST(ScaledBorders, TheBandsEdgesNeverOverlap)
{
    // One roomy rectangle, then ones a single pixel high or wide, and small ones where thicknesses
    // 2 and 3 leave no inside.
    for (const Rect r : {Rect{1, 1, 11, 9}, Rect{1, 1, 11, 2}, Rect{1, 1, 2, 6}, Rect{1, 1, 4, 4}, Rect{1, 1, 5, 3}})
        for (const int32_t t : {1, 2, 3}) {
            SCOPED_TRACE(std::to_string(r.width()) + " × " + std::to_string(r.height()) + ", thickness " + std::to_string(t));
            // One counter for each pixel of a 12 × 10 grid, stored row by row. The rectangles end
            // at 11 and 9 at most, which leaves a border that must stay at 0.
            std::vector<int> times(12 * 10, 0);
            for (const Rect& e : common::outlineEdges(r, t))
                for (int32_t y = e.top; y < e.bottom; ++y)
                    for (int32_t x = e.left; x < e.right; ++x)
                        ++times[static_cast<size_t>(y * 12 + x)];
            // For the 3 × 3 rectangle, thickness 1 leaves the middle pixel as inside. Thickness 2
            // gives {3, 3, 2, 2}, which contains no point, so the whole rectangle counts as
            // outline.
            const Rect inner{r.left + t, r.top + t, r.right - t, r.bottom - t};
            for (int32_t y = 0; y < 10; ++y)
                for (int32_t x = 0; x < 12; ++x) {
                    const bool outline = rectContains(r, x, y) && !rectContains(inner, x, y);
                    EXPECT_EQ(times[static_cast<size_t>(y * 12 + x)], outline ? 1 : 0) << x << ", " << y;
                }
        }
}

} // namespace
