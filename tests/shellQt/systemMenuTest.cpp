// systemMenuTest.cpp: the menu of the main window's frame on the Qt backend: opened by Qt's own key and mouse events, drawn, and worked with the keys.
#include "tests/shellQt/qtProgram.h"

#include "platform/qt/testing.h"
#include "resources/resourceIds.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

bool menuDrawn(WindowId menu)
{
    // The highlighted row stands out in the caption's blue from the face colour.
    const std::optional<PopupMenuState> s = popupMenuState(menu);
    if (!s || s->highlighted < 0)
        return false;
    const Rect row = s->rows[static_cast<size_t>(s->highlighted)];
    const Surface* shown = shownImage(menu);
    if (!shown || shown->width != s->size.x)
        return false;
    const uint32_t lit = qtTesting::renderedPixel(menu, {row.left + 3, row.top + 3});
    return (lit & 0xFF) > ((lit >> 16) & 0xFF) + 40;
}

} // namespace

TEST(SystemMenuQt, OpensByAltSpaceAndARightClickOnTheCaptionDrawsAndFollowsTheKeys)
{
    QtProgram program;
    const std::string config = (program.scratch / "config").string();
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    ASSERT_TRUE(program.start());
    Game& game = program.game();
    const WindowId main = game.shell.mainWindow;
    qtTesting::processEvents(50);

    struct Case {
        const char* name;
        bool rightClick;
    };
    constexpr Case cases[] = {{"Alt+Space", false}, {"a right click on the caption", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.rightClick) {
            const Rect r = windowRect(main);
            const Point caption{r.left + r.width() / 2, r.top + systemMetric(SystemMetric::frameHeight) + 6};
            qtTesting::mouse(main, qtTesting::Mouse::press, qtTesting::Button::right, caption);
            qtTesting::mouse(main, qtTesting::Mouse::release, qtTesting::Button::right, caption);
        } else {
            qtTesting::key(main, Key::space, KeyModifiers::alt);
        }
        qtTesting::processEvents(20);
        const WindowId menu = popupMenuWindow();
        ASSERT_NE(menu, noWindow);
        EXPECT_TRUE(isVisible(menu));
        EXPECT_EQ(game.shell.isPaused, 0); // Alt+Space is not Space
        qtTesting::key(main, Key::down);
        qtTesting::processEvents(20);
        EXPECT_TRUE(menuDrawn(menu));
        qtTesting::key(main, Key::escape);
        qtTesting::processEvents(20);
        EXPECT_EQ(popupMenuWindow(), noWindow);
        EXPECT_TRUE(windowExists(main));
    }

    // The keys choose: Up from nothing reaches About, then the rows above
    // it, passing over separators; Enter runs the row reached.
    const auto chooseFromBelow = [&](int32_t command) {
        qtTesting::key(main, Key::space, KeyModifiers::alt);
        qtTesting::processEvents(20);
        ASSERT_NE(popupMenuWindow(), noWindow);
        qtTesting::key(main, Key::up);
        EXPECT_EQ(popupMenuState(popupMenuWindow())->items[static_cast<size_t>(popupMenuState(popupMenuWindow())->highlighted)].command,
                  CommandId::about);
        for (int k = 0; k < 20; ++k) {
            const std::optional<PopupMenuState> state = popupMenuState(popupMenuWindow());
            if (state->items[static_cast<size_t>(state->highlighted)].command == command)
                break;
            qtTesting::key(main, Key::up);
        }
        const std::optional<PopupMenuState> state = popupMenuState(popupMenuWindow());
        EXPECT_EQ(state->items[static_cast<size_t>(state->highlighted)].command, command);
        qtTesting::key(main, Key::enter);
        qtTesting::processEvents(20);
        EXPECT_EQ(popupMenuWindow(), noWindow);
    };
    ASSERT_EQ(game.shell.soundOn, 1);
    chooseFromBelow(CommandId::sound);
    EXPECT_EQ(game.shell.soundOn, 0);
    // The menu's rows of the board's own commands reach the board.
    ASSERT_FALSE(game.view.edgesOnly);
    chooseFromBelow(CommandId::edgePiecesOnly);
    EXPECT_TRUE(game.view.edgesOnly);
    chooseFromBelow(CommandId::edgePiecesOnly);
    EXPECT_FALSE(game.view.edgesOnly);
    program.stop();
    unsetenv("XDG_CONFIG_HOME");
}
