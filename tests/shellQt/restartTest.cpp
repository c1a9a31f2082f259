// restartTest.cpp: what a restart of the program on the Qt backend brings back.
#include "tests/shellQt/qtProgram.h"

#include "platform/qt/testing.h"

#include <gtest/gtest.h>

TEST(RestartQt, TheStoredScrollPositionComesBackAtAnyWindowSize)
{
    // The default size is the case that lost it: no size message of the
    // main window came before the position was kept inside the bars' range.
    struct Case {
        const char* name;
        Point size; // 0 × 0: the size the system chose
    };
    constexpr Case cases[] = {{"the default size", {0, 0}}, {"a smaller window", {520, 410}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QtProgram program;
        ASSERT_TRUE(program.start());
        Game& game = program.game();
        if (c.size.x) {
            const Rect r = windowRect(game.shell.mainWindow);
            moveWindow(game.shell.mainWindow, {r.left, r.top, r.left + c.size.x, r.top + c.size.y}, true);
            qtTesting::processEvents();
        }
        const WindowId board = game.shell.boardWindow;
        scrollTo(game.view, 300, 200);
        setScrollPosition(board, ScrollBar::horizontal, game.view.scrollX, true);
        setScrollPosition(board, ScrollBar::vertical, game.view.scrollY, true);
        ASSERT_EQ(game.view.scrollX, 300);
        const Rect before = windowRect(game.shell.mainWindow);
        program.stop();

        ASSERT_TRUE(program.start());
        Game& again = program.game();
        EXPECT_EQ(windowRect(again.shell.mainWindow), before);
        EXPECT_EQ(again.view.scrollX, 300);
        EXPECT_EQ(again.view.scrollY, 200);
        EXPECT_EQ(qtTesting::scrollBarValue(again.shell.boardWindow, ScrollBar::horizontal), 300);
        EXPECT_EQ(qtTesting::scrollBarValue(again.shell.boardWindow, ScrollBar::vertical), 200);
        program.stop();
    }
}
