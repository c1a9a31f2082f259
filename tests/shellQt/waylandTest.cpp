// waylandTest.cpp: the whole program on a Wayland compositor (run by tests/e2e/wayland.sh under a headless one): where its windows sit, the caption's requests, dialogs and printing.
#include "tests/shellQt/qtProgram.h"

#include "platform/qt/testing.h"
#include "resources/resourceIds.h"
#include "shell/printing.h"
#include "shell/shell.h"
#include "tests/platform_qt/helpers.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <vector>

namespace {

Message command(int32_t id)
{
    Message m;
    m.kind = MessageKind::command;
    m.id = id;
    return m;
}

// Inside r (screen coordinates) as a whole.
bool inside(const Rect& inner, const Rect& r)
{
    return inner.left >= r.left && inner.top >= r.top && inner.right <= r.right && inner.bottom <= r.bottom &&
           inner.width() > 0 && inner.height() > 0;
}

Rect clientOnScreen(WindowId window)
{
    const Rect c = clientRect(window);
    const Point o = clientToScreen(window, {0, 0});
    return offsetRect(c, o.x, o.y);
}

class WaylandProgram : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(program.start());
        main = program.game().shell.mainWindow;
        // The compositor's first configure comes after a round trip or two.
        qtTesting::processEvents(300);
        ASSERT_TRUE(isVisible(main));
    }
    QtProgram program;
    WindowId main = noWindow;
};

} // namespace

TEST_F(WaylandProgram, TheToolbarAndThePopupMenuSitInTheMainWindowAndTheOriginalPictureGoesWithIt)
{
    const WindowId toolbar = program.game().shell.toolbarWindow;
    ASSERT_NE(toolbar, noWindow);
    EXPECT_EQ(parentWindow(toolbar), main);
    EXPECT_TRUE(inside(windowRect(toolbar), clientOnScreen(main)));

    // The frame's menu from a right click on the caption opens at the mouse, as a popup of the main window.
    const Rect r = windowRect(main);
    const Point caption{r.left + r.width() / 2, r.top + systemMetric(SystemMetric::frameHeight) + 6};
    qtTesting::mouse(main, qtTesting::Mouse::press, qtTesting::Button::right, caption);
    qtTesting::mouse(main, qtTesting::Mouse::release, qtTesting::Button::right, caption);
    qtTesting::processEvents(100);
    const WindowId menu = popupMenuWindow();
    ASSERT_NE(menu, noWindow);
    EXPECT_TRUE(isVisible(menu));
    EXPECT_TRUE(qtTesting::isPopupOfOwner(menu));
    EXPECT_EQ(qtTesting::ownerShownWith(menu), main);
    const Rect m = windowRect(menu);
    EXPECT_LE(std::abs(m.left - caption.x), 1);
    EXPECT_LE(std::abs(m.top - caption.y), 1);
    closePopupMenu();

    // The original picture: a window of its own that the compositor keeps with the main window.
    sendMessage(main, command(CommandId::originalPicture));
    qtTesting::processEvents(200);
    const WindowId original = theShell().original.originalWindow;
    ASSERT_NE(original, noWindow);
    EXPECT_TRUE(isVisible(original));
    EXPECT_EQ(qtTesting::ownerShownWith(original), main);
    sendMessage(main, command(CommandId::originalPicture));
    qtTesting::processEvents(50);
    EXPECT_EQ(theShell().original.originalWindow, noWindow);
}

TEST_F(WaylandProgram, DraggingTheCaptionOrAnEdgeAsksTheCompositor)
{
    // Without a seat (a headless compositor has none) the compositor cannot
    // run them, and the window follows the mouse as without a window manager.
    struct Case {
        const char* name;
        bool move;
    };
    const Case cases[] = {{"the caption", true}, {"the right edge", false}};
    const Rect start = windowRect(main);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        moveWindow(main, start, true); // where the last case left it: the compositor would not have moved it
        qtTesting::processEvents(50);
        const Rect r = windowRect(main);
        const Point from = c.move ? Point{r.left + r.width() / 3, r.top + systemMetric(SystemMetric::frameHeight) + 6}
                                  : Point{r.right - 1, r.top + r.height() / 2};
        const int moves = qtTesting::systemMovesAsked();
        const int resizes = qtTesting::systemResizesAsked();
        qtTesting::mouse(main, qtTesting::Mouse::press, qtTesting::Button::left, from);
        for (int32_t step = 1; step <= 4; ++step)
            qtTesting::mouse(main, qtTesting::Mouse::move, qtTesting::Button::left, {from.x - 10 * step, from.y - 5 * step});
        qtTesting::mouse(main, qtTesting::Mouse::release, qtTesting::Button::left, {from.x - 40, from.y - 20});
        qtTesting::processEvents(50);
        EXPECT_EQ(qtTesting::systemMovesAsked(), moves + (c.move ? 1 : 0));
        EXPECT_EQ(qtTesting::systemResizesAsked(), resizes + (c.move ? 0 : 1));
        EXPECT_TRUE(windowExists(main));
    }
}

TEST_F(WaylandProgram, TheAboutBoxAndThePrintDialogOpenOverTheMainWindowAndClose)
{
    const WindowId timers = qtTest::makeTopLevel({0, 0, 10, 10}, WindowStyle::popup, false);
    WindowId seen = noWindow;
    qtTest::whileModal<intptr_t>(
        timers,
        [&](WindowId about) {
            seen = about;
            EXPECT_TRUE(isVisible(about));
            EXPECT_EQ(qtTesting::ownerShownWith(about), main);
            EXPECT_TRUE(qtTesting::closePopupWithCloseBox(about));
        },
        [&] { return sendMessage(main, command(CommandId::about)); });
    EXPECT_NE(seen, noWindow);
    EXPECT_FALSE(windowExists(seen));

    // Printing: our print settings, then Qt's print dialog, which is cancelled.
    std::vector<WindowId> popups;
    std::function<void(WindowId)> step = [&](WindowId popup) {
        if (!popups.empty() && popups.back() == popup) {
            qtTest::armModalTimer(timers, step); // still closing
            return;
        }
        popups.push_back(popup);
        EXPECT_NE(qtTesting::ownerShownWith(popup), noWindow);
        if (dialogItem(popup, PrintControl::captionEdit) != noWindow) {
            EXPECT_TRUE(qtTesting::clickDialogItem(popup, static_cast<int32_t>(DialogResult::ok)));
        } else if (!qtTesting::clickMessageBoxButton(popup, DialogResult::yes)) {
            EXPECT_TRUE(qtTesting::closePopupWithCloseBox(popup));
            return;
        }
        qtTest::armModalTimer(timers, step); // the next popup of the job
    };
    qtTest::whileModal<intptr_t>(timers, step, [&] { return sendMessage(program.game().shell.boardWindow, command(CommandId::print)); });
    EXPECT_GE(popups.size(), 2u);
    EXPECT_EQ(program.game().shell.isPrinting, 0);
    EXPECT_EQ(qtTesting::activeModalPopup(), noWindow);
    destroyWindow(timers);
}

TEST_F(WaylandProgram, ClosingSavesTheGame)
{
    const std::string saved = program.game().save.savePath;
    program.stop();
    EXPECT_TRUE(std::filesystem::exists(saved)) << saved;
}
