// keyboardPlayTest.cpp: Tab, Shift+Tab and the arrows reach the board through real Qt key events, which Qt would spend on its focus chain.
#include "tests/shellQt/qtProgram.h"

#include "model/keyboardStops.h"
#include "platform/qt/testing.h"

#include <gtest/gtest.h>

#include <vector>

TEST(KeyboardPlayQt, TabAndTheArrowsMoveTheCursorOnTheBoard)
{
    QtProgram program;
    ASSERT_TRUE(program.start());
    Game& game = program.game();
    const WindowId board = game.shell.boardWindow;
    std::vector<CursorStop> stops;
    struct Look {
        int32_t cursor = -2;
        WindowId focus = noWindow;
    };
    Look afterTab, afterRight, afterBack, afterEscape;
    int32_t right = -1;
    DragState carried = DragState::idle;
    double carriedX = 0, carriedFrom = 0;
    runInProgramLoop([&] {
        setFocus(board);
        qtTesting::processEvents();
        const auto look = [&] {
            qtTesting::processEvents();
            return Look{game.input.cursorPiece, focusWindow()};
        };
        stops = cursorStops(game.puzzle);
        qtTesting::key(board, Key::tab);
        afterTab = look();
        right = nearestStop(stops, 0, CursorDirection::right);
        qtTesting::key(board, Key::right);
        afterRight = look();
        qtTesting::key(board, Key::tab, KeyModifiers::shift);
        qtTesting::key(board, Key::tab, KeyModifiers::shift);
        afterBack = look();
        // Enter lifts the group, an arrow carries it, Escape puts it back.
        qtTesting::key(board, Key::enter);
        qtTesting::processEvents();
        carried = game.input.dragState;
        carriedFrom = game.input.grabbedPiece ? game.input.grabbedPiece->x : 0;
        qtTesting::key(board, Key::right, KeyModifiers::shift);
        qtTesting::processEvents();
        carriedX = game.input.grabbedPiece ? game.input.grabbedPiece->x : 0;
        qtTesting::key(board, Key::escape);
        afterEscape = look();
    });
    ASSERT_FALSE(stops.empty());
    EXPECT_EQ(afterTab.cursor, stops.front().piece);
    EXPECT_EQ(afterTab.focus, board); // Tab did not take the focus elsewhere
    ASSERT_GE(right, 0);
    EXPECT_EQ(afterRight.cursor, stops[static_cast<size_t>(right)].piece);
    EXPECT_EQ(afterBack.cursor, stops.back().piece);
    EXPECT_EQ(afterBack.focus, board);
    EXPECT_EQ(carried, DragState::carrying);
    EXPECT_DOUBLE_EQ(carriedX, carriedFrom + 1 / game.view.zoomX);
    EXPECT_EQ(afterEscape.cursor, stops.back().piece); // still there: Escape only put the piece back
    EXPECT_EQ(game.input.dragState, DragState::idle);
}
