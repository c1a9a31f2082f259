// zoomKeysTest.cpp: the main keyboard's zoom keys, Ctrl with the wheel and the guide picture's keys, through real Qt events in the program's loop.
#include "tests/shellQt/qtProgram.h"

#include "play/boardWindow.h"
#include "platform/qt/testing.h"
#include "shell/shell.h"

#include <gtest/gtest.h>

// Drives a running program with simulated keys and wheel turns and checks the zoom and guide
// levels that result. Each test starts its own QtProgram, gives the board the focus, and sends a
// table of presses from inside the program's loop. After a press the pending events are processed
// and the game's state is noted; the expectations run once the loop is over. The rows of a table
// build on one another, so their order is part of the test.
TEST(ZoomKeysQt, TheMainKeyboardAndCtrlWheelZoomTheBoard)
{
    QtProgram program;
    ASSERT_TRUE(program.start());
    Game& game = program.game();
    const WindowId board = game.shell.boardWindow;
    struct Press {
        const char* name;
        uint32_t character; // as Qt names the key
        uint32_t keycode;
        uint32_t modifiers;
        // The zoom after this press, counted from all presses before it: steps of 1.5 give 1.5,
        // 2.25 and 3.375, Ctrl+- returns to 2.25, Ctrl+0 to 1, and = without Ctrl leaves 1.
        double zoom;
    };
    constexpr uint32_t ctrl = KeyModifiers::control, shift = KeyModifiers::shift;
    const Press presses[] = {
        {"Ctrl+=", '=', 21, ctrl, 1.5},
        {"Ctrl+Shift+= gives + with Shift", '+', 21, ctrl | shift, 1.5 * 1.5},
        {"Ctrl++ of a key of its own", '+', 35, ctrl, 1.5 * 1.5 * 1.5},
        {"Ctrl+-", '-', 20, ctrl, 1.5 * 1.5},
        {"Ctrl+0", '0', 19, ctrl, 1},
        {"= alone", '=', 21, 0, 1},
    };
    std::vector<double> zooms;
    double wheelIn = 0, wheelOut = 0;
    double pointBefore = 0, pointAfter = 0;
    runInProgramLoop([&] {
        setFocus(board);
        qtTesting::processEvents();
        for (const Press& p : presses) {
            qtTesting::keyOfLayout(board, p.character, p.keycode, p.modifiers);
            qtTesting::processEvents();
            zooms.push_back(game.requestedZoom);
        }
        // Zoomed in once and scrolled away from the edges, the wheel zooms
        // about the point under it.
        qtTesting::key(board, Key::numpadAdd, 0, true);
        scrollTo(game.view, 300, 200);
        // The bars take the position read back from the view, not 300 and 200 again, so that bars
        // and view agree.
        setScrollPosition(board, ScrollBar::horizontal, game.view.scrollX, true);
        setScrollPosition(board, ScrollBar::vertical, game.view.scrollY, true);
        qtTesting::processEvents();
        const Point client{120, 90};
        const Point screen = clientToScreen(board, client);
        // The unscaled point under the mouse: with scrollX 300 and zoomX 1.5 it is (120 + 300) /
        // 1.5 = 280. To keep it there at 2.25, scrollX has to become 510.
        pointBefore = (client.x + game.view.scrollX) / game.view.zoomX;
        qtTesting::wheel(board, screen, 120, ctrl);
        qtTesting::processEvents();
        wheelIn = game.requestedZoom;
        pointAfter = (client.x + game.view.scrollX) / game.view.zoomX;
        qtTesting::wheel(board, screen, -120, ctrl);
        qtTesting::processEvents();
        wheelOut = game.requestedZoom;
    });
    ASSERT_EQ(zooms.size(), std::size(presses));
    for (size_t i = 0; i < zooms.size(); ++i) {
        SCOPED_TRACE(presses[i].name);
        EXPECT_DOUBLE_EQ(zooms[i], presses[i].zoom);
    }
    EXPECT_DOUBLE_EQ(wheelIn, 1.5 * 1.5);
    EXPECT_NEAR(pointAfter, pointBefore, 1.0);
    EXPECT_DOUBLE_EQ(wheelOut, 1.5);
}

TEST(GuideKeysQt, IShowsAndHidesTheGuideAndShiftIMakesItStrongerOnAnyLayout)
{
    QtProgram program;
    const std::string config = (program.scratch / "config").string();
    // Set before the start, so that settings looked up under XDG_CONFIG_HOME come from the scratch
    // folder and not from the user's own.
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    ASSERT_TRUE(program.start());
    Game& game = program.game();
    const WindowId board = game.shell.boardWindow;
    struct Press {
        const char* name;
        uint32_t character; // as Qt names the key
        uint32_t modifiers;
        // The guide's level after this press. Hiding gives 0 but does not forget the strength: the
        // next Shift press goes on from 89 to 128 instead of beginning at 51.
        int32_t level;
    };
    // 31 is the place of the I key; a Russian layout gives Ш there.
    constexpr Press presses[] = {
        {"I", 'I', 0, 51},
        {"Shift+I", 'I', KeyModifiers::shift, 89},
        {"Ш at the place of I", 0x428, 0, 0},
        {"Shift+Ш", 0x428, KeyModifiers::shift, 128},
        {"Ctrl+I does nothing", 'I', KeyModifiers::control, 128},
    };
    std::vector<int32_t> levels;
    runInProgramLoop([&] {
        setFocus(board);
        qtTesting::processEvents();
        for (const Press& p : presses) {
            qtTesting::keyOfLayout(board, p.character, 31, p.modifiers);
            qtTesting::processEvents();
            levels.push_back(game.view.guide.level);
        }
    });
    // The environment belongs to the whole process, so later tests would inherit the folder.
    unsetenv("XDG_CONFIG_HOME");
    ASSERT_EQ(levels.size(), std::size(presses));
    for (size_t i = 0; i < levels.size(); ++i) {
        SCOPED_TRACE(presses[i].name);
        EXPECT_EQ(levels[i], presses[i].level);
    }
}
