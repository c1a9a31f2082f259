// controlsTest.cpp: the toolbar's button logic and painting through its parent, and the status bar.
#include "resources/resourceIds.h"
#include "tests/platform_qt/helpers.h"

using namespace qtTest;

namespace {

constexpr Point buttonSize{25, 23};
constexpr int32_t commands[] = {CommandId::zoomIn, CommandId::zoomOut, CommandId::zoomOne};

class Controls : public QtTest {
protected:
    void SetUp() override
    {
        QtTest::SetUp();
        main = makeTopLevel({100, 100, 500, 400});
        toolbar = createToolbar(main, 100, {2, 2, 2 + 3 * 25 + 4, 2 + 26}, buttonSize, commands);
        // Something under the toolbar, as the board is in the program.
        board = makeChild(main, {0, 0, 300, 200});
        qtTesting::processEvents();
    }

    Point button(int32_t i) const { return clientToScreen(toolbar, {i * buttonSize.x + 12, 11}); }

    WindowId main = noWindow;
    WindowId toolbar = noWindow;
    WindowId board = noWindow;
};

TEST_F(Controls, ToolbarButtonsFromTheCommands)
{
    ASSERT_NE(toolbar, noWindow);
    EXPECT_EQ(controlId(toolbar), 100);
    EXPECT_EQ(toolbarButtonCount(toolbar), 3);
    for (int32_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const std::optional<ToolbarButton> b = toolbarButton(toolbar, i);
        ASSERT_TRUE(b);
        EXPECT_EQ(b->command, commands[i]);
        EXPECT_EQ(b->image, i);
        EXPECT_TRUE(b->enabled);
        EXPECT_FALSE(b->checked);
    }
    EXPECT_FALSE(toolbarButton(toolbar, 3));
    EXPECT_FALSE(toolbarButton(toolbar, -1));
    checkToolbarButton(toolbar, CommandId::zoomOut, true);
    enableToolbarButton(toolbar, CommandId::zoomOne, false);
    EXPECT_TRUE(toolbarButton(toolbar, 1)->checked);
    EXPECT_FALSE(toolbarButton(toolbar, 2)->enabled);
}

TEST_F(Controls, TheParentPaintsTheToolbar)
{
    Surface strip;
    createSurface(strip, 79, 26, 32);
    fillRect(strip, surfaceRect(strip), 0x00123456);
    std::vector<WindowId> asked;
    setHandler([&](WindowId window, const Message& m) -> std::optional<intptr_t> {
        if (window != main || m.kind != MessageKind::eraseBackground)
            return std::nullopt;
        const auto* request = static_cast<const EraseRequest*>(m.data);
        asked.push_back(request->window);
        presentSurface(request->window, strip, {0, 0, 76, 23}, {0, 0});
        return 1;
    });
    invalidateRect(toolbar, std::nullopt, false);
    updateWindow(toolbar);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0], toolbar);
    const Surface* shown = shownImage(toolbar);
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(*pixelAt(*shown, 10, 10) & 0x00FFFFFF, 0x00123456u);
    // The toolbar lies over the board.
    const Rect t = windowRect(toolbar);
    EXPECT_EQ(t.left - windowRect(board).left, 2);
}

TEST_F(Controls, AClickOnAnEnabledButtonPostsItsCommand)
{
    using qtTesting::Button;
    using qtTesting::Mouse;
    qtTesting::mouse(main, Mouse::press, Button::left, button(1));
    EXPECT_TRUE(toolbarButton(toolbar, 1)->pressed);
    qtTesting::mouse(main, Mouse::move, Button::left, button(2));
    EXPECT_FALSE(toolbarButton(toolbar, 1)->pressed); // held, but off the button
    qtTesting::mouse(main, Mouse::move, Button::left, button(1));
    EXPECT_TRUE(toolbarButton(toolbar, 1)->pressed);
    qtTesting::mouse(main, Mouse::release, Button::left, button(1));
    EXPECT_FALSE(toolbarButton(toolbar, 1)->pressed);
    qtTesting::processEvents();
    std::vector<Message> sent = messagesOf(main, MessageKind::command);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].id, CommandId::zoomOut);
    EXPECT_EQ(sent[0].from, toolbar);

    // Released over another button, or pressed on a disabled one: nothing.
    qtTesting::mouse(main, Mouse::press, Button::left, button(0));
    qtTesting::mouse(main, Mouse::move, Button::left, button(2));
    qtTesting::mouse(main, Mouse::release, Button::left, button(2));
    enableToolbarButton(toolbar, CommandId::zoomIn, false);
    qtTesting::mouse(main, Mouse::press, Button::left, button(0));
    EXPECT_FALSE(toolbarButton(toolbar, 0)->pressed);
    qtTesting::mouse(main, Mouse::release, Button::left, button(0));
    qtTesting::processEvents();
    EXPECT_EQ(messagesOf(main, MessageKind::command).size(), 1u);
    EXPECT_EQ(captureWindow(), noWindow);
}

TEST_F(Controls, TooltipsComeFromTheParent)
{
    std::vector<int32_t> asked;
    setHandler([&](WindowId, const Message& m) -> std::optional<intptr_t> {
        if (m.kind != MessageKind::notify)
            return std::nullopt;
        auto* n = static_cast<Notification*>(m.data);
        EXPECT_EQ(n->code, NotifyCode::toolTipText);
        asked.push_back(n->id);
        n->text = n->id == CommandId::zoomOne ? "Original Picture Zoom (Numpad *)" : "";
        return 0;
    });
    EXPECT_TRUE(qtTesting::showToolbarTip(toolbar, {2 * buttonSize.x + 5, 5}));
    EXPECT_EQ(qtTesting::toolTipText(), "Original Picture Zoom (Numpad *)");
    EXPECT_FALSE(qtTesting::showToolbarTip(toolbar, {5, 5})); // an empty text shows nothing
    EXPECT_FALSE(qtTesting::showToolbarTip(toolbar, {3 * buttonSize.x + 2, 5})); // no button there
    EXPECT_EQ(asked, (std::vector<int32_t>{CommandId::zoomOne, CommandId::zoomIn}));
}

TEST_F(Controls, TheStatusBarLiesAlongTheBottom)
{
    const WindowId status = createStatusBar(main, 101, true);
    ASSERT_NE(status, noWindow);
    const Rect bar = windowRect(status);
    const Rect client = clientRect(main);
    const Point bottomLeft = clientToScreen(main, {0, client.bottom});
    EXPECT_GT(bar.height(), 10);
    EXPECT_EQ(bar.bottom, bottomLeft.y);
    EXPECT_EQ(bar.left, bottomLeft.x);
    EXPECT_EQ(bar.width(), client.width());
    EXPECT_TRUE(isVisible(status));
    setStatusText(status, "00:03:00 left");
    EXPECT_EQ(statusText(status), "00:03:00 left");
    const WindowId hidden = createStatusBar(main, 102, false);
    EXPECT_FALSE(isVisible(hidden));
    EXPECT_EQ(statusText(hidden), "");
}

} // namespace
