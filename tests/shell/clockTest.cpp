// clockTest.cpp: the play clock and the time-limit countdown of a whole program, and the centring of popups.
#include "tests/shell/programHarness.h"

#include "model/puzzleSpec.h"
#include "shell/centring.h"
#include "shell/clock.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// A program whose puzzle shows the status bar (or not) with a time limit.
void limitTime(ProgramHarness& program, uint32_t showStatusBar, uint32_t seconds)
{
    program.editSpec([showStatusBar, seconds](PuzzleSpec& spec) {
        spec.showStatusBar = showStatusBar;
        spec.timeLimitSeconds = seconds;
    });
}

std::string statusNow()
{
    return statusText(theGame().shell.statusBar);
}

} // namespace

TEST(Clock, CountsDownFromTheLimitAndEndsTheGameWhenTimeIsUp)
{
    ProgramHarness program;
    limitTime(program, 1, 180);
    ASSERT_TRUE(program.start());
    // A saved game to lose: play a second, close, and come back to it.
    headless::advance(1000);
    ASSERT_EQ(program.closeAndWait(), 0);
    ASSERT_TRUE(program.restart());
    Game& game = program.game();
    const std::string savePath = game.save.savePath;
    ASSERT_TRUE(std::filesystem::exists(savePath));
    EXPECT_EQ(game.shell.elapsedMs, 1000u);
    EXPECT_TRUE(isVisible(game.shell.statusBar));

    headless::advance(500);
    EXPECT_EQ(statusNow(), "00:02:59 left"); // 1.5 s played
    headless::advance(178000);
    EXPECT_EQ(statusNow(), "00:00:01 left");
    EXPECT_TRUE(headless::popupLog().empty());

    // The next tick reaches the limit: the message stays up for a while.
    const WindowId main = program.main();
    const Rect mainRect = windowRect(main);
    std::string shownWithMessage;
    headless::expect({headless::PopupKind::messageBox, 0, "Your time is up", 300, DialogResult::ok, {}, {}, {}});
    headless::schedule(600, [&] { shownWithMessage = statusText(theGame().shell.statusBar); });
    headless::advance(1000);
    EXPECT_EQ(shownWithMessage, "00:00:00 left");
    ASSERT_EQ(headless::popupLog().size(), 1u);
    const headless::PopupRecord& box = headless::popupLog()[0];
    EXPECT_EQ(box.text, "Your time is up. Try harder next time.");
    EXPECT_EQ(box.caption, "Tilvern Solver");
    EXPECT_EQ(box.buttons, MessageBoxButtons::ok);
    EXPECT_EQ(box.owner, main);
    EXPECT_EQ(box.rect, centredOver(mainRect, box.rect, screenSize()));
    // The saved game is gone, and the window closed after the message.
    EXPECT_FALSE(std::filesystem::exists(savePath));
    EXPECT_FALSE(windowExists(main));
    EXPECT_EQ(headless::quitCode(), 0);
}

TEST(Clock, ReadsTheWholeLimitAtTheFirstTick)
{
    ProgramHarness program;
    limitTime(program, 1, 180);
    ASSERT_TRUE(program.start());
    EXPECT_EQ(statusNow(), "");
    headless::advance(500);
    EXPECT_EQ(statusNow(), "00:03:00 left");
    EXPECT_EQ(program.game().shell.remainingSeconds, 180);
    headless::advance(61000);
    EXPECT_EQ(statusNow(), "00:01:59 left");
}

TEST(Clock, StandsStillWhilePausedAndWhileMinimised)
{
    ProgramHarness program;
    limitTime(program, 1, 3600);
    ASSERT_TRUE(program.start());
    ShellState& s = program.game().shell;
    headless::advance(2000);
    EXPECT_EQ(s.elapsedMs, 2000u);
    EXPECT_EQ(statusNow(), "00:59:58 left");

    // Paused: nothing is counted; ending the pause restarts the clock.
    s.isPaused = 1;
    headless::advance(10000);
    EXPECT_EQ(s.elapsedMs, 2000u);
    EXPECT_EQ(statusNow(), "00:59:58 left");
    s.isPaused = 0;
    s.clockStart = {s.elapsedMs, tickCount()};
    headless::advance(3000);
    EXPECT_EQ(s.elapsedMs, 5000u);
    EXPECT_EQ(statusNow(), "00:59:55 left");

    // Minimised: the same, and restoring brings the clock back on its own.
    showWindow(program.main(), ShowCommand::minimised);
    headless::runUntilIdle();
    EXPECT_EQ(s.isPaused, 1);
    headless::advance(20000);
    EXPECT_EQ(s.elapsedMs, 5000u);
    EXPECT_EQ(statusNow(), "00:59:55 left");
    showWindow(program.main(), ShowCommand::restore);
    headless::runUntilIdle();
    EXPECT_EQ(s.isPaused, 0);
    headless::advance(2000);
    EXPECT_EQ(s.elapsedMs, 7000u);
    EXPECT_EQ(statusNow(), "00:59:53 left");

    // Minimising a paused game leaves it paused when restored.
    s.isPaused = 1;
    showWindow(program.main(), ShowCommand::minimised);
    headless::runUntilIdle();
    showWindow(program.main(), ShowCommand::restore);
    headless::runUntilIdle();
    EXPECT_EQ(s.isPaused, 1);
    headless::advance(2000);
    EXPECT_EQ(s.elapsedMs, 7000u);
}

TEST(Clock, NoCountdownWithoutTheStatusBar)
{
    ProgramHarness program;
    limitTime(program, 0, 1);
    ASSERT_TRUE(program.start());
    const ShellState& s = program.game().shell;
    EXPECT_FALSE(isVisible(s.statusBar));
    headless::advance(10000);
    // The clock runs, but nothing counts down and nothing ends.
    EXPECT_EQ(s.elapsedMs, 10000u);
    EXPECT_EQ(s.remainingSeconds, 180);
    EXPECT_EQ(statusNow(), "");
    EXPECT_TRUE(headless::popupLog().empty());
    EXPECT_TRUE(windowExists(program.main()));
}

TEST(Clock, TheCountdownTextOfEveryPart)
{
    struct Case {
        int32_t seconds;
        const char* text;
    };
    const Case cases[] = {{0, "00:00:00 left"}, {59, "00:00:59 left"}, {3599, "00:59:59 left"},
                          {3661, "01:01:01 left"}, {360000, "100:00:00 left"}};
    ProgramHarness program;
    ASSERT_TRUE(program.start());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seconds);
        EXPECT_EQ(countdownText(c.seconds), c.text);
    }
}

TEST(Centring, APopupGoesOverTheMiddleOfItsReferenceAndStaysOnTheScreen)
{
    struct Case {
        const char* name;
        Rect reference;
        Point size;
        Rect expected;
    };
    const Point screen{1920, 1080};
    const Case cases[] = {
        {"inside", {100, 100, 500, 400}, {200, 100}, {200, 200, 400, 300}},
        {"odd difference truncates", {0, 0, 301, 201}, {100, 100}, {100, 50, 200, 150}},
        {"pushed right from the left edge", {-300, -200, 100, 0}, {200, 50}, {0, 0, 200, 50}},
        {"pushed left from the right edge", {1800, 900, 1920, 1080}, {400, 300}, {1520, 780, 1920, 1080}},
        {"wider and taller than the screen: right and bottom win", {0, 0, 100, 100}, {2000, 1200},
         {-80, -120, 1920, 1080}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(centredOver(c.reference, {0, 0, c.size.x, c.size.y}, screen), c.expected);
        // Only the size of the proposed rectangle counts, not where it was.
        EXPECT_EQ(centredOver(c.reference, {700, 30, 700 + c.size.x, 30 + c.size.y}, screen), c.expected);
    }
}

TEST(Centring, AMessageBoxAndWhatItOpensCentreOverTheOwner)
{
    ProgramHarness program;
    ASSERT_TRUE(program.start());
    // Near the screen's right edge, the box is pushed back onto the screen.
    moveWindow(program.main(), {1700, 100, 2100, 500}, true);
    headless::expectMessageBox(DialogResult::ok, "one");
    EXPECT_EQ(messageBoxCentred(program.main(), "one", MessageBoxButtons::ok), DialogResult::ok);
    const headless::PopupRecord& box = headless::popupLog().back();
    EXPECT_EQ(box.caption, "Tilvern Solver");
    EXPECT_EQ(box.rect.right, 1920);
    EXPECT_EQ(box.rect.top, 100 + (400 - box.rect.height()) / 2);
    // The hook went with the box: the next popup is not moved.
    moveWindow(program.main(), {0, 0, 400, 400}, true);
    messageBox(program.main(), "two", "caption", MessageBoxButtons::ok);
    const headless::PopupRecord& plain = headless::popupLog().back();
    EXPECT_EQ(plain.rect.left, (1920 - plain.rect.width()) / 2);

    // centreNextPopup places the next popup that opens.
    centreNextPopup(program.main());
    messageBox(program.main(), "three", "caption", MessageBoxButtons::ok);
    const headless::PopupRecord& centred = headless::popupLog().back();
    EXPECT_EQ(centred.rect, centredOver(windowRect(program.main()), centred.rect, screenSize()));
}
