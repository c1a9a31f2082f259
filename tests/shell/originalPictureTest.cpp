// originalPictureTest.cpp: the original-picture window of a whole program: size, aspect, paint, keys, reopening.
#include "tests/shell/programHarness.h"

#include "model/puzzleSpec.h"
#include "shell/originalPicture.h"

#include <gtest/gtest.h>

namespace {

using playing::command;

// Reads the id from the shell's own state at the moment of the call. Closing the window sets that
// state back to noWindow, so a test that reopens the window has to call this again: the id it held
// before is stale.
WindowId originalWindow() { return theShell().original.originalWindow; }

// The puzzle's picture at full size, 8 : 5. Expected heights below are therefore width × 5 / 8 and
// expected widths height × 8 / 5, in integers.
constexpr Point picture{1920, 1200};
constexpr Point frame{8, 23}; // the headless tool window: 4 px of frame, 15 px of small caption

// The mean colour (0x00RRGGBB) of a w × h area of a surface.
uint32_t meanColour(const Surface& s, int32_t left, int32_t top, int32_t w, int32_t h)
{
    // Sums each channel over the area, then divides by the pixel count, dropping the fraction.
    // Bytes lie blue, green, red, and the step between pixels follows the surface's depth, so
    // 24-bit and 32-bit images can be compared with each other. The area must lie inside the
    // surface and must not be empty, since w × h is the divisor.
    uint64_t r = 0, g = 0, b = 0;
    for (int32_t y = top; y < top + h; ++y)
        for (int32_t x = left; x < left + w; ++x) {
            const uint8_t* p = surfaceRow(s, y) + static_cast<ptrdiff_t>(x) * (s.bitsPerPixel / 8);
            b += p[0];
            g += p[1];
            r += p[2];
        }
    const uint64_t n = static_cast<uint64_t>(w) * static_cast<uint64_t>(h);
    return static_cast<uint32_t>(((r / n) << 16) | ((g / n) << 8) | (b / n));
}

bool closeColours(uint32_t a, uint32_t b, int tolerance)
{
    for (int shift = 0; shift < 24; shift += 8) {
        // Both channels become signed before the subtraction; unsigned, a small negative
        // difference would wrap to a huge value and fail the tolerance. The top byte of the colour
        // is left out, as the shift stops after 16.
        const int d = static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF);
        if (d < -tolerance || d > tolerance)
            return false;
    }
    return true;
}

// The window's client area as shown.
Surface clientImage(WindowId window)
{
    // The shown image covers the whole window with its frame, so the client area is cut out of it
    // and client pixel (0, 0) lands at (0, 0) of the result. With no shown image, or when the
    // surface can't be made, the surface comes back without the copy.
    const Surface* shown = shownImage(window);
    Surface out;
    const Rect c = headless::clientAreaInWindow(window);
    if (!shown || !createSurface(out, c.width(), c.height(), 32))
        return out;
    copyRect(out, 0, 0, *shown, c);
    return out;
}

} // namespace

TEST(OriginalPicture, OpensHalvedToFitTheScreenBesideTheMainWindow)
{
    struct Case {
        const char* name;
        Point screen;
        Point client;
    };
    // Halving goes on until client plus frame fits the screen in both directions. On 1024 × 768,
    // 1920 + 8 is too wide, while 960 + 8 = 968 and 600 + 23 = 623 fit. On 1920 × 1080 the full
    // width misses by just the 8 pixels of frame, and both sides halve.
    const Case cases[] = {
        {"1024 x 768: halved once", {1024, 768}, {960, 600}},
        {"800 x 600: halved twice", {800, 600}, {480, 300}},
        {"1920 x 1080: the frame does not fit beside the full width", {1920, 1080}, {960, 600}},
        {"2560 x 1440: the whole picture", {2560, 1440}, {1920, 1200}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh program for each case, with the screen size set before start so that the whole
        // run sees the one screen.
        ProgramHarness program;
        headless::setScreenSize(c.screen);
        ASSERT_TRUE(program.start());
        command(program.board(), CommandId::originalPicture);
        const WindowId original = originalWindow();
        ASSERT_NE(original, noWindow);
        EXPECT_EQ(program.game().shell.isOriginalShown, 1);
        EXPECT_TRUE(isVisible(original));
        EXPECT_EQ(clientRect(original), (Rect{0, 0, c.client.x, c.client.y}));
        const Rect main = windowRect(program.main());
        const Rect r = windowRect(original);
        EXPECT_EQ(r.left, main.left + 30);
        EXPECT_EQ(r.top, main.top + 30);
        // The size chosen is that of the client; the window around it is larger by the frame, 968
        // × 623 for a 960 × 600 client.
        EXPECT_EQ(r.width(), c.client.x + frame.x);
        EXPECT_EQ(r.height(), c.client.y + frame.y);
        EXPECT_EQ(windowTitle(original), "Tilvern Solver - Original Picture");
        EXPECT_EQ(parentWindow(original), program.main()); // owned by the main window
        const uint32_t style = windowStyle(original);
        // Each bit is tested by itself, so a failure prints the one that is missing.
        for (const uint32_t bit : {WindowStyle::popup, WindowStyle::caption, WindowStyle::systemMenu,
                                   WindowStyle::sizingFrame, WindowStyle::toolWindow, WindowStyle::topmost})
            EXPECT_TRUE(style & bit) << bit;
    }
}

// Calls the size calculation directly, without a program. With a frame 8 wide on a screen 4 wide
// not even an empty client fits, so fitting alone can't end the loop; reaching zero must. Halving
// with truncation takes 1920 through 15, 7, 3 and 1 to 0, and 1200 gets there in the same eleven
// steps.
TEST(OriginalPicture, ClientSizeNeverHalvesForEver)
{
    // A screen narrower than the frame alone halves down to nothing and stops.
    EXPECT_EQ(originalClientSize(picture, {4, 4}, frame), (Point{0, 0}));
    // An empty picture stays empty: there is nothing to halve.
    EXPECT_EQ(originalClientSize({0, 0}, {800, 600}, frame), (Point{0, 0}));
    // Only the height asks for halving here, and the width halves with it.
    EXPECT_EQ(originalClientSize({601, 1000}, {800, 600}, frame), (Point{300, 500}));
}

// The dragged edge decides which side is kept. A side edge keeps the width and moves the bottom:
// 808 − 8 = 800, × 5 / 8 = 500, + 23 = 523. The top or bottom edge keeps the height and moves the
// right: 323 − 23 = 300, × 8 / 5 = 480, + 8 = 488. A corner keeps whichever side asks for the
// larger window and moves its own edges. For the top-left case the height gives 977 × 8 / 5 =
// 1563, + 8 = 1571, and left becomes 500 − 1571 = −1071.
TEST(OriginalPicture, KeepsTheAspectRatioWhileResized)
{
    struct Case {
        const char* name;
        SizingEdge edge;
        Rect proposed;
        Rect expected;
    };
    // Client f × e for a window of the proposed size: the picture is 8 : 5.
    const Case cases[] = {
        {"right edge sets the bottom", SizingEdge::right, {0, 0, 808, 400}, {0, 0, 808, 523}},
        {"left edge sets the bottom", SizingEdge::left, {100, 50, 908, 900}, {100, 50, 908, 573}},
        {"bottom edge sets the right", SizingEdge::bottom, {0, 0, 900, 323}, {0, 0, 488, 323}},
        {"top edge sets the right", SizingEdge::top, {10, 100, 20, 423}, {10, 100, 498, 423}},
        {"edge division truncates", SizingEdge::right, {0, 0, 109, 0}, {0, 0, 109, 23 + 101 * 5 / 8}},
        {"bottom-right corner, width asks more", SizingEdge::bottomRight, {0, 0, 1008, 323}, {0, 0, 1008, 648}},
        {"bottom-right corner, height asks more", SizingEdge::bottomRight, {0, 0, 108, 623}, {0, 0, 968, 623}},
        {"top-left corner moves left and top", SizingEdge::topLeft, {100, 100, 500, 1100}, {-1071, 100, 500, 1100}},
        {"top-right corner moves right and top", SizingEdge::topRight, {100, 0, 908, 100}, {100, -423, 908, 100}},
        {"bottom-left corner moves left and bottom", SizingEdge::bottomLeft, {500, 0, 600, 323}, {112, 0, 600, 323}},
    };
    ProgramHarness program;
    ASSERT_TRUE(program.start());
    command(program.board(), CommandId::originalPicture);
    const WindowId original = originalWindow();
    ASSERT_NE(original, noWindow);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A copy, because the handler rewrites the rectangle in place through the message's data
        // pointer. The edge travels in the id, and the answer 1 comes with the adjusted rectangle.
        Rect r = c.proposed;
        Message m;
        m.kind = MessageKind::sizing;
        m.id = static_cast<int32_t>(c.edge);
        m.data = &r;
        EXPECT_EQ(sendMessage(original, m), 1);
        EXPECT_EQ(r, c.expected);
    }
}

TEST(OriginalPicture, DraggingTheFrameKeepsTheAspect)
{
    ProgramHarness program;
    headless::setScreenSize({1024, 768});
    ASSERT_TRUE(program.start());
    command(program.board(), CommandId::originalPicture);
    const WindowId original = originalWindow();
    ASSERT_NE(original, noWindow);
    // Narrower by 161 pixels through the right edge: the height follows.
    const Point at = headless::windowPartPoint(original, HitTest::right);
    headless::mouseDownAt(at);
    // The client starts at 960 × 600 on this screen, so it becomes 799 wide. 799 isn't a multiple
    // of 8, which makes the truncation visible: 799 × 5 / 8 = 499.
    headless::mouseMoveTo({at.x - 161, at.y});
    headless::mouseUpAt({at.x - 161, at.y});
    EXPECT_EQ(clientRect(original), (Rect{0, 0, 799, 799 * 5 / 8}));
    // A corner dragged outward grows along the side that needs more.
    const Point corner = headless::windowPartPoint(original, HitTest::bottomRight);
    headless::mouseDownAt(corner);
    // Starting from 799 × 499, the drag asks for 819 × 599. A width of 819 would need a height of
    // only 511, so the height of 599 wins and the width becomes 599 × 8 / 5 = 958.
    headless::mouseMoveTo({corner.x + 20, corner.y + 100});
    headless::mouseUpAt({corner.x + 20, corner.y + 100});
    const Rect c = clientRect(original);
    EXPECT_EQ(c.height(), 499 + 100);
    EXPECT_EQ(c.width(), 599 * 8 / 5);
}

TEST(OriginalPicture, PaintsThePictureFittedAndLeavesNoPictureInMemory)
{
    ProgramHarness program;
    headless::setScreenSize({1024, 768});
    ASSERT_TRUE(program.start());
    Game& game = program.game();
    command(program.board(), CommandId::originalPicture);
    const WindowId original = originalWindow();
    ASSERT_NE(original, noWindow);
    // The window has been opened by now, yet the game's picture holds no decoded pixels. The same
    // check after the repaints at the end shows that painting again leaves none behind either.
    EXPECT_EQ(game.view.picture.picturePixels, nullptr);

    // The picture itself, to compare with.
    Picture full;
    // Only the path is taken over. The test decodes into a Picture of its own, so the game's
    // picture stays without pixels and the check on it still means something.
    full.pictureFilePath = game.view.picture.pictureFilePath;
    ASSERT_TRUE(loadPicture(full));
    const Surface source = pictureSurface(full);

    // 960 × 600: the client is the picture at half size. Mean colours of
    // areas match the picture's, top to bottom, left to right.
    Surface image = clientImage(original);
    ASSERT_EQ(image.width, 960);
    ASSERT_EQ(image.height, 600);
    // Sixteen blocks of 60 × 60, each compared with the 120 × 120 block at twice its position in
    // the source. Means with a tolerance of 8 allow for the smoothing of the scaler, while a
    // shifted, flipped or channel-swapped picture would show in some block.
    for (int32_t y = 0; y < 600; y += 150)
        for (int32_t x = 0; x < 960; x += 240) {
            SCOPED_TRACE(::testing::Message() << x << ", " << y);
            EXPECT_TRUE(closeColours(meanColour(image, x, y, 60, 60), meanColour(source, 2 * x, 2 * y, 120, 120), 8));
        }

    // Wider than the picture's aspect: centred across, the window colour beside it.
    const Rect r = windowRect(original);
    moveWindow(original, {r.left, r.top, r.left + 1000 + frame.x, r.top + 500 + frame.y}, true);
    // Lets the pending size and paint messages run; an image taken earlier could still show the
    // old size.
    headless::runUntilIdle();
    image = clientImage(original);
    ASSERT_EQ(image.width, 1000);
    const int32_t drawnWidth = 800; // MulDiv(500, 1920, 1200)
    const int32_t x0 = (1000 - drawnWidth) / 2;
    // The picture covers columns 100 to 899. Columns 99 and 900 are the nearest ones outside it,
    // so an error of one pixel in the placing shows here.
    EXPECT_EQ(*pixelAt(image, x0 - 1, 250) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(*pixelAt(image, x0 + drawnWidth, 250) & 0xFFFFFF, 0xFFFFFFu);
    // The scale is now 1200 / 500 = 2.4, so 100 pixels into the drawn picture is source pixel 240,
    // and a block of 50 matches one of 120.
    EXPECT_TRUE(closeColours(meanColour(image, x0 + 100, 100, 50, 50), meanColour(source, 240, 240, 120, 120), 8));
    // Taller: centred down.
    moveWindow(original, {r.left, r.top, r.left + 400 + frame.x, r.top + 500 + frame.y}, true);
    headless::runUntilIdle();
    image = clientImage(original);
    const int32_t drawnHeight = 250; // MulDiv(400, 1200, 1920)
    const int32_t y0 = (500 - drawnHeight) / 2;
    // The drawn rows are 125 to 374; rows 124 and 375 are window colour, and the middle row shows
    // picture.
    EXPECT_EQ(*pixelAt(image, 200, y0 - 1) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(*pixelAt(image, 200, y0 + drawnHeight) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_NE(*pixelAt(image, 200, y0 + drawnHeight / 2) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(game.view.picture.picturePixels, nullptr);
}

// The side on which the client is relatively smaller is filled, and the other is scaled with
// rounding and then centred with truncation. For 10 × 3 and a 3 : 1 picture the client is the
// wider shape, so the height is filled and the width is 9. An empty client or picture gives the
// zero rectangle at the origin, not a centred one.
TEST(OriginalPicture, FittedRectangleRoundsAndCentres)
{
    struct Case {
        const char* name;
        Point client;
        Point picture;
        Rect expected;
    };
    const Case cases[] = {
        {"exact", {960, 600}, {1920, 1200}, {0, 0, 960, 600}},
        {"wider: centred across", {1000, 500}, {1920, 1200}, {100, 0, 900, 500}},
        {"taller: centred down", {400, 500}, {1920, 1200}, {0, 125, 400, 375}},
        {"MulDiv rounds half up", {3, 10}, {2, 1}, {0, 4, 3, 6}},     // 3 × 1 ÷ 2 = 1.5 → 2
        {"odd space truncates", {10, 3}, {3, 1}, {0, 0, 9, 3}},       // 9 wide, (10 − 9) ÷ 2 = 0
        {"empty client", {0, 100}, {1920, 1200}, {0, 0, 0, 0}},
        {"no picture", {100, 100}, {0, 0}, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(fittedPictureRect(c.client, c.picture), c.expected);
    }
}

TEST(OriginalPicture, F1InEitherWindowAndEscapeCloseItWhereTheUserLeftIt)
{
    ProgramHarness program;
    ASSERT_TRUE(program.start());
    Game& game = program.game();
    int updates = 0;
    // The hook's lambda captures nothing, so it reaches the local count through this static
    // pointer.
    static int* counter = nullptr;
    counter = &updates;
    game.hooks.updateToolbarButtons = [](Game&) { ++*counter; };

    setFocus(program.board());
    headless::keyDown(Key::f1);
    WindowId original = originalWindow();
    ASSERT_NE(original, noWindow);
    EXPECT_EQ(game.shell.isOriginalShown, 1);
    EXPECT_GE(updates, 1);

    // The user moves and sizes it; F1 in the picture window closes it.
    const Rect moved{50, 60, 50 + 408, 60 + 273};
    // The client inside is 400 × 250, already 8 : 5, so the aspect rule has no reason to alter the
    // rectangle that the test later expects back.
    moveWindow(original, moved, true);
    setFocus(original);
    headless::keyDown(Key::f1);
    EXPECT_FALSE(windowExists(original));
    EXPECT_EQ(originalWindow(), noWindow);
    EXPECT_EQ(game.shell.isOriginalShown, 0);
    // The place is stored as the window closes, and outlives it for the next opening.
    EXPECT_EQ(theShell().original.originalRect, moved);

    // Reopened from the board, it comes back where it was.
    const int before = updates;
    // Keys go to the window with the focus, and the one that had it is gone, so the board gets it
    // back before each reopening.
    setFocus(program.board());
    headless::keyDown(Key::f1);
    original = originalWindow();
    ASSERT_NE(original, noWindow);
    EXPECT_EQ(windowRect(original), moved);
    EXPECT_GT(updates, before);

    // Escape in the picture window closes only the picture window.
    setFocus(original);
    headless::keyDown(Key::escape);
    EXPECT_FALSE(windowExists(original));
    EXPECT_TRUE(windowExists(program.main()));
    EXPECT_EQ(game.shell.isOriginalShown, 0);

    // So does its close box, and it still remembers.
    setFocus(program.board());
    headless::keyDown(Key::f1);
    original = originalWindow();
    ASSERT_NE(original, noWindow);
    EXPECT_EQ(windowRect(original), moved);
    const Point closeBox = headless::windowPartPoint(original, HitTest::closeButton);
    headless::mouseDownAt(closeBox);
    headless::mouseUpAt(closeBox);
    EXPECT_FALSE(windowExists(original));
    EXPECT_EQ(game.shell.isOriginalShown, 0);
    EXPECT_EQ(theShell().original.originalRect, moved);
    // Locals go in reverse order, so the count dies before the program is torn down. A toolbar
    // update during the teardown would otherwise write through a dangling pointer.
    game.hooks.updateToolbarButtons = nullptr;
    counter = nullptr;
}

// Each half has its own scope, so the first program is gone before the second starts; both would
// use the same shell state.
TEST(OriginalPicture, NotWhilePausedNorWhenThePuzzleForbidsIt)
{
    {
        ProgramHarness program;
        ASSERT_TRUE(program.start());
        // Sets the flag directly, so the refusal is tested without a fade running.
        program.game().shell.isPaused = 1;
        command(program.board(), CommandId::originalPicture);
        EXPECT_EQ(originalWindow(), noWindow);
        EXPECT_EQ(program.game().shell.isOriginalShown, 0);
    }
    {
        ProgramHarness program;
        // The spec is edited before start. After that both ways in are tried, the key and the
        // command, and neither may open the window.
        program.editSpec([](PuzzleSpec& spec) { spec.allowOriginalPicture = 0; });
        ASSERT_TRUE(program.start());
        setFocus(program.board());
        headless::keyDown(Key::f1);
        command(program.board(), CommandId::originalPicture);
        EXPECT_EQ(originalWindow(), noWindow);
    }
}

TEST(OriginalPicture, ClosingTheProgramWithThePictureOpen)
{
    ProgramHarness program;
    ASSERT_TRUE(program.start());
    command(program.board(), CommandId::originalPicture);
    ASSERT_NE(originalWindow(), noWindow);
    // The picture window is owned by the main window and has to go with it. The exit code stays 0,
    // and the shell's id and the game's flag are reset as after an ordinary close.
    EXPECT_EQ(program.closeAndWait(), 0);
    EXPECT_EQ(originalWindow(), noWindow);
    EXPECT_EQ(program.game().shell.isOriginalShown, 0);
}
