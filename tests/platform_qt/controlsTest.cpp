// controlsTest.cpp: the toolbar's button logic and painting through its parent, and the status bar.
#include "resources/resourceIds.h"
#include "tests/platform_qt/helpers.h"

using namespace qtTest;

namespace {

// Checks the toolbar and the status bar of the Qt backend together with the parent window they
// depend on. The parent paints the toolbar's background, supplies its tooltip texts and receives
// its commands, so the tests install a handler in the parent's place and look at what it was
// asked. SetUp makes a main window, a three-button toolbar and a board beneath it, then processes
// events so that creation and first painting are over. Mouse input is given to the top-level
// window at screen positions, and posted commands show up only after events are processed again.
constexpr Point buttonSize{25, 23};
constexpr int32_t commands[] = {CommandId::zoomIn, CommandId::zoomOut, CommandId::zoomOne};

class Controls : public QtTest {
protected:
    void SetUp() override
    {
        QtTest::SetUp();
        main = makeTopLevel({100, 100, 500, 400});
        // Three buttons of 25 and 4 spare pixels make the toolbar 79 wide and 26 high. The spare
        // columns belong to no button, which the tooltip test uses.
        toolbar = createToolbar(main, 100, {2, 2, 2 + 3 * 25 + 4, 2 + 26}, buttonSize, commands);
        // Something under the toolbar, as the board is in the program.
        board = makeChild(main, {0, 0, 300, 200});
        qtTesting::processEvents();
    }

    // A screen point at the middle of button i: button 1 is hit at column 37 of the toolbar.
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
    // Indexes on either side of the valid 0 to 2 give no button rather than a neighbour.
    EXPECT_FALSE(toolbarButton(toolbar, 3));
    EXPECT_FALSE(toolbarButton(toolbar, -1));
    // Changes go by command while reading goes by index: zoomOut is button 1 and zoomOne is button
    // 2.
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
    // The message arrives at the parent, but the request names the toolbar as the window to draw
    // on. The handler must present to that window, or the strip would not land on the toolbar.
    setHandler([&](WindowId window, const Message& m) -> std::optional<intptr_t> {
        if (window != main || m.kind != MessageKind::eraseBackground)
            return std::nullopt;
        const auto* request = static_cast<const EraseRequest*>(m.data);
        asked.push_back(request->window);
        presentSurface(request->window, strip, {0, 0, 76, 23}, {0, 0});
        return 1;
    });
    invalidateRect(toolbar, std::nullopt, false);
    // Paints at once, so the request can be checked without processing events.
    updateWindow(toolbar);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0], toolbar);
    const Surface* shown = shownImage(toolbar);
    ASSERT_NE(shown, nullptr);
    // The mask drops the top byte and compares only the colour; (10, 10) lies inside the 76 × 23
    // area that was presented.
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
    // The command is posted, not sent, so it reaches the parent only when events are processed.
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
    // Still the one command from the first click. Leaving the button before the release cancels
    // the press, and the capture must be given back in that case too.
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
        // Only zoomOne gets a text, so the same handler serves both the tip that appears and the
        // one that stays away.
        n->text = n->id == CommandId::zoomOne ? "Original Picture Zoom (Numpad *)" : "";
        return 0;
    });
    EXPECT_TRUE(qtTesting::showToolbarTip(toolbar, {2 * buttonSize.x + 5, 5}));
    EXPECT_EQ(qtTesting::toolTipText(), "Original Picture Zoom (Numpad *)");
    EXPECT_FALSE(qtTesting::showToolbarTip(toolbar, {5, 5})); // an empty text shows nothing
    EXPECT_FALSE(qtTesting::showToolbarTip(toolbar, {3 * buttonSize.x + 2, 5})); // no button there
    // Column 77 is past the last button, which ends at 75, so the parent was not asked a third
    // time.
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
    // The client bottom is turned into a screen position because windowRect reports screen
    // coordinates.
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

TEST_F(Controls, TheStatusBarsGripSizesItsParentAsTheFramesCorner)
{
    setHandler([](WindowId, const Message& m) -> std::optional<intptr_t> {
        if (m.kind == MessageKind::getMinMaxInfo) {
            static_cast<MinMaxInfo*>(m.data)->minTrackSize = {200, 200};
            return 0;
        }
        return std::nullopt;
    });
    const int32_t grip = systemMetric(SystemMetric::vScrollWidth);
    struct Case {
        const char* name;
        uint32_t style;
        bool maximise;
        int32_t fromRight; // where the press lands, columns left of the bar's right end
        Point drag;
        HitTest hit;
        Rect after;
    };
    const Rect start{100, 100, 500, 400};
    // The grip is as wide as a vertical scroll bar. A press grip columns from the right end hits
    // its first column, and one column further left misses it. In "the minimum holds" the drag
    // would leave 50 × 50, so the window stops at 200 × 200 with its top left corner fixed.
    const Case cases[] = {
        {"dragged out", frameStyle, false, 3, {60, 40}, HitTest::bottomRight, {100, 100, 560, 440}},
        {"the minimum holds", frameStyle, false, grip, {-350, -250}, HitTest::bottomRight, {100, 100, 300, 300}},
        {"left of the grip", frameStyle, false, grip + 1, {60, 40}, HitTest::client, start},
        {"no sizing frame", frameStyle & ~WindowStyle::sizingFrame, false, 3, {60, 40}, HitTest::client, start},
        {"maximised", frameStyle, true, 3, {60, 40}, HitTest::client, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const WindowId parent = makeTopLevel(start, c.style);
        if (c.maximise)
            showWindow(parent, ShowCommand::maximised);
        const WindowId status = createStatusBar(parent, 101, true);
        qtTesting::processEvents();
        // The maximised case compares with this rectangle, not with its table entry, which is left
        // empty.
        const Rect before = windowRect(parent);
        const Rect bar = windowRect(status);
        // The grip's ridges are drawn only where it works.
        const uint32_t shadow = pixelFromRgb(systemColour(SystemColour::buttonShadow));
        const uint32_t light = pixelFromRgb(systemColour(SystemColour::buttonHighlight));
        // The grip works only on a parent that has a sizing frame and is not maximised; the same
        // condition decides whether the two ridge pixels below are drawn.
        const bool active = (c.style & WindowStyle::sizingFrame) && !c.maximise;
        EXPECT_EQ(qtTesting::renderedPixel(status, {bar.width() - 2, bar.height() - 2}) == shadow, active);
        EXPECT_EQ(qtTesting::renderedPixel(status, {bar.width() - 2, bar.height() - 1}) == light, active);
        const Point press{bar.right - c.fromRight, bar.top + bar.height() / 2};
        Message hit;
        hit.kind = MessageKind::ncHitTest;
        hit.x = press.x;
        hit.y = press.y;
        // The status bar itself answers bottomRight over its grip, and the drag then sizes the
        // parent rather than the bar.
        EXPECT_EQ(static_cast<HitTest>(sendMessage(status, hit)), c.hit);
        // Leaves only the messages of the coming drag, so that sizing shows whether this press
        // started one.
        log().clear();
        qtTesting::mouse(parent, qtTesting::Mouse::press, qtTesting::Button::left, press);
        qtTesting::mouse(parent, qtTesting::Mouse::move, qtTesting::Button::left, {press.x + c.drag.x, press.y + c.drag.y});
        qtTesting::mouse(parent, qtTesting::Mouse::release, qtTesting::Button::left, {press.x + c.drag.x, press.y + c.drag.y});
        EXPECT_EQ(windowRect(parent), c.maximise ? before : c.after);
        const std::vector<Message> sizing = messagesOf(parent, MessageKind::sizing);
        EXPECT_EQ(sizing.empty(), c.hit != HitTest::bottomRight);
        if (!sizing.empty()) {
            EXPECT_EQ(sizing.back().id, static_cast<int32_t>(SizingEdge::bottomRight));
        }
        destroyWindow(parent);
    }
}

} // namespace
