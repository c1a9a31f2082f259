// pauseTest.cpp: pausing into the grey relief and back: Space, the clock, the size lock and the maximise box.
#include "tests/shell/programHarness.h"

#include "model/puzzleSpec.h"
#include "shell/sequences.h"

#include <gtest/gtest.h>

namespace {

// Gives the board the focus first, since the key goes to the focused window.
void pressSpace(const ProgramHarness& program)
{
    setFocus(program.board());
    headless::keyDown(Key::space);
}

// Of the sampled pixels in the middle of the board window, how many are grey.
double greyShare(const ProgramHarness& program)
{
    // Samples every fifth pixel of the middle half in each direction, which keeps clear of the
    // borders. A pixel is grey when its three channels are equal, so black and white count too. If
    // the area were too small to sample, 0 / 0 would give NaN, which fails each comparison made
    // with the result.
    const Surface shown = headless::composedImage(program.board());
    const Rect c = headless::clientAreaInWindow(program.board());
    size_t grey = 0;
    size_t all = 0;
    for (int32_t y = c.top + c.height() / 4; y < c.bottom - c.height() / 4; y += 5)
        for (int32_t x = c.left + c.width() / 4; x < c.right - c.width() / 4; x += 5) {
            const uint32_t p = *pixelAt(shown, x, y);
            grey += ((p >> 16) & 0xFF) == ((p >> 8) & 0xFF) && ((p >> 8) & 0xFF) == (p & 0xFF);
            ++all;
        }
    return static_cast<double>(grey) / static_cast<double>(all);
}

// Drags the window's bottom-right corner by (dx, dy) and returns the window size after.
Point dragCorner(WindowId window, int32_t dx, int32_t dy)
{
    // Goes through real mouse input on the frame, so a size lock has to act on the drag itself.
    // When the lock holds, the size returned equals the size before.
    const Point corner = headless::windowPartPoint(window, HitTest::bottomRight);
    headless::mouseDownAt(corner);
    headless::mouseMoveTo({corner.x + dx, corner.y + dy});
    headless::mouseUpAt({corner.x + dx, corner.y + dy});
    const Rect r = windowRect(window);
    return {r.width(), r.height()};
}

// The fade timer tells the phase: 3 while the relief fades in, 4 while it fades out, 0 at rest.
// The level covers 0 to 255 in 850 ms, so after 400 ms it stands at 120 going in and at 255 − 120
// = 135 coming back.
TEST(Pause, FadesInIgnoresSpaceUntilFullThenFadesBackWithoutCountingTheTime)
{
    ProgramHarness program;
    ASSERT_TRUE(program.start());
    Game& game = program.game();
    headless::advance(2000);
    // The reading is taken just before Space, and the clock must still show it after the fade and
    // five seconds of pause.
    const uint32_t before = game.shell.elapsedMs;
    EXPECT_GE(before, 1500u);
    EXPECT_LT(greyShare(program), 0.05); // a few of the picture's own pixels are grey

    pressSpace(program);
    EXPECT_EQ(game.shell.isPaused, 1);
    EXPECT_EQ(game.shell.fadeTimer, 3);
    EXPECT_EQ(game.view.effectKind, EffectKind::pauseRelief);
    headless::advance(400);
    EXPECT_EQ(game.view.effectLevel, 120);
    // Half-way in, Space does nothing.
    pressSpace(program);
    // Still 3: a press in mid-fade neither turns the fade round nor starts it again.
    EXPECT_EQ(game.shell.fadeTimer, 3);
    headless::advance(450);
    EXPECT_EQ(game.view.effectLevel, 255);
    EXPECT_EQ(game.shell.fadeTimer, 0);
    EXPECT_EQ(greyShare(program), 1.0);

    // Paused: nothing moves, the clock stands.
    headless::advance(5000);
    EXPECT_EQ(game.shell.elapsedMs, before);
    EXPECT_EQ(game.view.effectLevel, 255);

    pressSpace(program);
    EXPECT_EQ(game.shell.fadeTimer, 4);
    headless::advance(400);
    EXPECT_EQ(game.view.effectLevel, 135);
    // The game stays paused while the relief fades out; the flag clears only when the level has
    // reached 0. At that point the effect's source image is released as well.
    EXPECT_EQ(game.shell.isPaused, 1);
    headless::advance(450);
    EXPECT_EQ(game.view.effectLevel, 0);
    EXPECT_EQ(game.shell.fadeTimer, 0);
    EXPECT_EQ(game.shell.isPaused, 0);
    EXPECT_FALSE(game.view.effectActive);
    EXPECT_EQ(game.view.effectSource.pixels, nullptr);
    EXPECT_LT(greyShare(program), 0.05); // a few of the picture's own pixels are grey

    // The clock goes on from where it stood.
    headless::advance(1000);
    // The upper bound is the strict one: more than 1000 ms would mean that some of the pause or
    // its fades had been counted. The lower bound leaves room for the clock's coarse steps.
    EXPECT_GT(game.shell.elapsedMs, before + 500);
    EXPECT_LE(game.shell.elapsedMs, before + 1000);
}

// The lock is tried twice, 300 ms into the fade and again after 900 ms, when the relief is full.
// It therefore has to hold from the key press on, not just from the end of the fade.
TEST(Pause, WindowKeepsItsSizeAndLosesTheMaximiseBox)
{
    ProgramHarness program;
    ASSERT_TRUE(program.start());
    Game& game = program.game();
    const WindowId main = program.main();
    const Rect start = windowRect(main);
    // Not paused, the frame resizes the window.
    const Point grown = dragCorner(main, 60, 40);
    EXPECT_EQ(grown, (Point{start.width() + 60, start.height() + 40}));
    ASSERT_NE(windowStyle(main) & WindowStyle::maximiseBox, 0u);

    pressSpace(program);
    headless::advance(300);
    EXPECT_EQ(windowStyle(main) & WindowStyle::maximiseBox, 0u);
    // The locked rectangle is the window's normal position, taken after the first drag had already
    // changed it.
    EXPECT_EQ(game.shell.lockedRect, windowPlacement(main).normalPosition);
    EXPECT_EQ(dragCorner(main, -100, 70), grown);
    headless::advance(600);
    EXPECT_EQ(dragCorner(main, 30, -30), grown);

    pressSpace(program);
    headless::advance(850);
    EXPECT_EQ(game.shell.isPaused, 0);
    EXPECT_NE(windowStyle(main) & WindowStyle::maximiseBox, 0u);
    // With the pause over, the same corner resizes again, starting from the size that was locked.
    EXPECT_EQ(dragCorner(main, -20, -10), (Point{grown.x - 20, grown.y - 10}));
}

TEST(Pause, TheStatusBarsGripIsTheFramesCornerLockedAlike)
{
    ProgramHarness program;
    program.editSpec([](PuzzleSpec& spec) { spec.showStatusBar = 1; });
    ASSERT_TRUE(program.start());
    const WindowId main = program.main();
    const WindowId status = program.game().shell.statusBar;
    ASSERT_TRUE(isVisible(status));
    // Pressed a little inside the grip, wherever the layout has put the bar.
    const auto dragGrip = [&](int32_t dx, int32_t dy) {
        // Read anew for each drag, as the bar moves with every resize; a point kept from before
        // would miss the grip.
        const Rect bar = windowRect(status);
        const Point grip{bar.right - 3, bar.bottom - 3};
        headless::mouseDownAt(grip);
        headless::mouseMoveTo({grip.x + dx, grip.y + dy});
        headless::mouseUpAt({grip.x + dx, grip.y + dy});
        const Rect r = windowRect(main);
        return Point{r.width(), r.height()};
    };
    const Rect start = windowRect(main);
    const Point grown = dragGrip(60, 40);
    EXPECT_EQ(grown, (Point{start.width() + 60, start.height() + 40}));
    EXPECT_EQ(windowRect(status).bottom, clientToScreen(main, {0, clientRect(main).bottom}).y);
    // A drag far past the top left stops at the smallest window, 200 × 200. The next drag enlarges
    // it again to give the size that the pause must keep.
    EXPECT_EQ(dragGrip(-5000, -5000), (Point{200, 200}));
    const Point small = dragGrip(300, 250);
    pressSpace(program);
    headless::advance(300);
    EXPECT_EQ(dragGrip(80, 60), small);
}

// A window maximised before the pause keeps the box, unlike one of normal size, and the relief
// still covers all of the sampled area.
TEST(Pause, MaximisedWindowKeepsItsMaximiseBox)
{
    ProgramHarness program;
    ASSERT_TRUE(program.start());
    showWindow(program.main(), ShowCommand::maximised);
    headless::runUntilIdle();
    ASSERT_TRUE(isMaximised(program.main()));
    pressSpace(program);
    headless::advance(850);
    EXPECT_EQ(program.game().view.effectLevel, 255);
    EXPECT_NE(windowStyle(program.main()) & WindowStyle::maximiseBox, 0u);
    EXPECT_EQ(greyShare(program), 1.0);
}

TEST(Pause, NothingWhileTheOriginalPictureIsShown)
{
    ProgramHarness program;
    ASSERT_TRUE(program.start());
    // Only the flag is set and no picture window is opened: the flag alone must stop Space from
    // pausing or starting a fade.
    program.game().shell.isOriginalShown = 1;
    pressSpace(program);
    EXPECT_EQ(program.game().shell.isPaused, 0);
    EXPECT_EQ(program.game().shell.fadeTimer, 0);
}

} // namespace
