// inputTest.cpp: mouse routing with capture and set-cursor, disabled windows, cancel mode, the toolbar and the status bar.
#include "resources/resourceIds.h"
#include "tests/platform/testSupport.h"

namespace {

using headless::runUntilIdle;

// Two children lie side by side in the parent's client area, at x 0 to 300 and 400 to 700, both
// 300 high. A point such as (450, 100) in the parent is therefore (50, 100) in the right child,
// while the gap between them belongs to the parent.
class Input : public HeadlessTest {
protected:
    void SetUp() override
    {
        HeadlessTest::SetUp();
        top = makeWindow(WindowStyle::overlapped | WindowStyle::visible, {0, 0, 800, 600});
        left = makeWindow(WindowStyle::child | WindowStyle::visible, {0, 0, 300, 300}, top, 1);
        right = makeWindow(WindowStyle::child | WindowStyle::visible, {400, 0, 700, 300}, top, 2);
        // Creating and showing the windows causes messages of its own. They are delivered and
        // forgotten here, so that a test can count only what its own input brings about.
        runUntilIdle();
        clearRecorded();
    }
    WindowId top = noWindow;
    WindowId left = noWindow;
    WindowId right = noWindow;
};

TEST_F(Input, MouseGoesToTheWindowUnderItAfterHitTestAndSetCursor)
{
    headless::mouseMove(top, {450, 100});
    const std::vector<MessageKind> expected = {MessageKind::ncHitTest, MessageKind::setCursor, MessageKind::mouseMove};
    std::vector<MessageKind> got = kindsFor(right);
    EXPECT_EQ(got, expected);
    const std::vector<Recorded> moves = messagesOf(right, MessageKind::mouseMove);
    ASSERT_EQ(moves.size(), 1u);
    EXPECT_EQ((Point{moves[0].message.x, moves[0].message.y}), (Point{50, 100}));
    const std::vector<Recorded> cursor = messagesOf(right, MessageKind::setCursor);
    EXPECT_EQ(cursor[0].message.id, static_cast<int32_t>(HitTest::client));
    EXPECT_EQ(cursor[0].message.from, right);
    // Nobody set a cursor: the default gives the arrow.
    EXPECT_EQ(headless::currentCursor(), standardCursor(StandardCursor::arrow));
    EXPECT_EQ(cursorPosition(), clientToScreen(top, {450, 100}));
}

TEST_F(Input, CaptureTakesEveryMouseMessageInItsOwnCoordinates)
{
    // A value returned from the reaction answers the message and nullopt leaves it to the default
    // handling. Set-cursor has to return 1, since the default would put the arrow in place of the
    // cross.
    setReaction([this](WindowId window, const Message& m) -> std::optional<intptr_t> {
        if (window == left && m.kind == MessageKind::leftDown)
            setCapture(left);
        if (window == left && m.kind == MessageKind::leftUp)
            releaseCapture();
        if (window == left && m.kind == MessageKind::setCursor) {
            setCursor(standardCursor(StandardCursor::cross));
            return 1;
        }
        return std::nullopt;
    });
    headless::mouseDown(left, {10, 10});
    EXPECT_EQ(captureWindow(), left);
    // The press asks for the cursor before leftDown is delivered: once left holds the capture no
    // set-cursor is sent, so the cross can only have been set before.
    EXPECT_EQ(headless::currentCursor(), standardCursor(StandardCursor::cross));
    clearRecorded();
    headless::mouseMove(top, {450, 100}); // over the right window, and beyond left's client area
    EXPECT_TRUE(kindsFor(right).empty());
    const std::vector<Recorded> moves = messagesOf(left, MessageKind::mouseMove);
    ASSERT_EQ(moves.size(), 1u);
    // left starts at the parent's client origin, so the point reads the same in both windows,
    // though at x 450 it lies outside left, which is 300 wide.
    EXPECT_EQ((Point{moves[0].message.x, moves[0].message.y}), (Point{450, 100}));
    EXPECT_EQ(moves[0].message.keys & MouseKeys::left, MouseKeys::left);
    // Under capture no set-cursor is asked.
    EXPECT_TRUE(messagesOf(left, MessageKind::setCursor).empty());
    headless::mouseMove(left, {-20, -5});
    EXPECT_EQ(messagesOf(left, MessageKind::mouseMove).back().message.x, -20);
    headless::mouseUp(top, {450, 100}, headless::Button::left, MouseKeys::shift);
    const std::vector<Recorded> ups = messagesOf(left, MessageKind::leftUp);
    ASSERT_EQ(ups.size(), 1u);
    EXPECT_EQ(ups[0].message.keys, MouseKeys::shift); // the released button is no longer held
    EXPECT_EQ(captureWindow(), noWindow);
    clearRecorded();
    headless::mouseMove(top, {450, 100});
    EXPECT_EQ(messagesOf(right, MessageKind::mouseMove).size(), 1u);
}

TEST_F(Input, DisabledWindowsGetNoInput)
{
    enableWindow(right, false);
    clearRecorded();
    headless::click(top, {450, 100});
    EXPECT_TRUE(messagesOf(right, MessageKind::leftDown).empty());
    // The click lands on the parent instead, the disabled child being skipped.
    EXPECT_EQ(messagesOf(top, MessageKind::leftDown).size(), 1u);
    enableWindow(top, false);
    clearRecorded();
    // The point lies over left, which is itself still enabled. A disabled ancestor is enough to
    // keep the click away, and the key as well, even after the focus was set to left.
    headless::click(top, {100, 100});
    setFocus(left);
    headless::keyDown(Key::space);
    EXPECT_TRUE(messagesOf(noWindow, MessageKind::leftDown).empty());
    EXPECT_TRUE(messagesOf(noWindow, MessageKind::keyDown).empty());
}

TEST_F(Input, DisablingAWindowEndsTheGestureOfItsChild)
{
    setReaction([this](WindowId window, const Message& m) -> std::optional<intptr_t> {
        if (window == left && m.kind == MessageKind::leftDown)
            setCapture(left);
        return std::nullopt;
    });
    headless::mouseDown(left, {10, 10});
    ASSERT_EQ(captureWindow(), left);
    // The parent is disabled, not the window that holds the capture. The reaction never releases
    // the capture itself, so its end has to come from disabling the window.
    enableWindow(top, false);
    EXPECT_EQ(messagesOf(left, MessageKind::cancelMode).size(), 1u);
    EXPECT_EQ(captureWindow(), noWindow);
}

TEST_F(Input, TheWheelGoesToTheFocusWindowAndOnToItsParent)
{
    setFocus(left);
    clearRecorded();
    // The wheel follows the focus and not the pointer. No reaction answers it here, so the default
    // handling passes it on and both windows see it once.
    headless::mouseWheel(-120, MouseKeys::control);
    const std::vector<Recorded> childWheel = messagesOf(left, MessageKind::mouseWheel);
    const std::vector<Recorded> parentWheel = messagesOf(top, MessageKind::mouseWheel);
    ASSERT_EQ(childWheel.size(), 1u);
    EXPECT_EQ(childWheel[0].message.value, -120);
    EXPECT_EQ(childWheel[0].message.keys, MouseKeys::control);
    EXPECT_EQ(parentWheel.size(), 1u);
}

// The parent plays the program's part for the toolbar: it supplies tooltip texts, paints the
// background and receives the commands. The erased list keeps the windows it was asked to paint,
// in order.
class Toolbar : public HeadlessTest {
protected:
    void SetUp() override
    {
        HeadlessTest::SetUp();
        parent = makeWindow(WindowStyle::overlapped | WindowStyle::visible, {0, 0, 800, 600});
        setReaction([this](WindowId window, const Message& m) -> std::optional<intptr_t> {
            if (window != parent)
                return std::nullopt;
            if (m.kind == MessageKind::notify) {
                auto* n = static_cast<Notification*>(m.data);
                n->text = "tip " + std::to_string(n->id);
                return 0;
            }
            if (m.kind == MessageKind::eraseBackground) {
                const auto* request = static_cast<const EraseRequest*>(m.data);
                erased.push_back(request->window);
                Surface s;
                // At 200 by 30 the surface is larger than the 79 by 26 toolbar, so the fill covers
                // all of it.
                createSurface(s, 200, 30, 32);
                fillRect(s, surfaceRect(s), 0x00123456);
                presentSurface(request->window, s, surfaceRect(s), {0, 0});
                return 1;
            }
            return std::nullopt;
        });
        const int32_t commands[] = {CommandId::zoomIn, CommandId::zoomOut, CommandId::zoomOne};
        // Three buttons of 25 pixels and 4 more make the toolbar 79 wide. The tests aim at x 5 for
        // button 0, 30 for button 1 and 55 or 60 for button 2.
        toolbar = createToolbar(parent, 100, {2, 2, 2 + 3 * 25 + 4, 2 + 26}, {25, 23}, commands);
        runUntilIdle();
        clearRecorded();
    }
    // Returns the command ids in the order they were recorded, and on the way checks that each
    // message names the toolbar as its sender.
    std::vector<int32_t> commandsPosted() const
    {
        std::vector<int32_t> out;
        for (const Recorded& r : messagesOf(parent, MessageKind::command)) {
            EXPECT_EQ(r.message.from, toolbar);
            out.push_back(r.message.id);
        }
        return out;
    }
    WindowId parent = noWindow;
    WindowId toolbar = noWindow;
    std::vector<WindowId> erased;
};

TEST_F(Toolbar, ButtonsPostTheirCommandsToTheParent)
{
    ASSERT_EQ(toolbarButtonCount(toolbar), 3);
    EXPECT_EQ(toolbarButton(toolbar, 1)->command, CommandId::zoomOut);
    EXPECT_EQ(toolbarButton(toolbar, 2)->image, 2);
    EXPECT_FALSE(toolbarButton(toolbar, 3));
    headless::click(toolbar, {30, 10});
    EXPECT_EQ(commandsPosted(), std::vector<int32_t>{CommandId::zoomOut});
    // Released off the button: nothing; disabled: nothing.
    clearRecorded();
    headless::mouseDown(toolbar, {5, 10});
    EXPECT_TRUE(toolbarButton(toolbar, 0)->pressed);
    // The release at x 60 is over button 2, which is still enabled at this point. So neither the
    // button pressed nor the one under the release may post a command.
    headless::mouseUp(toolbar, {60, 10});
    EXPECT_FALSE(toolbarButton(toolbar, 0)->pressed);
    enableToolbarButton(toolbar, CommandId::zoomOne, false);
    headless::click(toolbar, {60, 10});
    EXPECT_TRUE(commandsPosted().empty());
    EXPECT_FALSE(toolbarButton(toolbar, 2)->enabled);
    checkToolbarButton(toolbar, CommandId::zoomIn, true);
    EXPECT_TRUE(toolbarButton(toolbar, 0)->checked);
}

TEST_F(Toolbar, HoveringAsksTheParentForTheTooltip)
{
    headless::mouseMove(toolbar, {55, 5});
    EXPECT_EQ(headless::lastToolTip(), "tip " + std::to_string(CommandId::zoomOne));
    ASSERT_EQ(messagesOf(parent, MessageKind::notify).size(), 1u);
    headless::mouseMove(toolbar, {60, 6}); // the same button: not asked again
    EXPECT_EQ(messagesOf(parent, MessageKind::notify).size(), 1u);
    headless::mouseMove(parent, {400, 400});
    headless::mouseMove(toolbar, {55, 5}); // back again: asked again
    EXPECT_EQ(messagesOf(parent, MessageKind::notify).size(), 2u);
}

TEST_F(Toolbar, PaintingIsTheParentsErase)
{
    erased.clear();
    checkToolbarButton(toolbar, CommandId::zoomIn, true);
    // Painting happens while the queue is worked off, and one change must lead to exactly one
    // erase request, for the toolbar and not the parent.
    runUntilIdle();
    EXPECT_EQ(erased, std::vector<WindowId>{toolbar});
    EXPECT_EQ(headless::shownPixel(toolbar, {10, 10}), 0x00123456u);
    // The toolbar lies over its parent in the composed image.
    const Surface screen = headless::composedImage(parent);
    // The composed image includes the frame, so the client area's offset is added: 4 + 2 + 10
    // across and 23 + 2 + 10 down, where 2 is the toolbar's place in the client area and 10 the
    // pixel within it.
    const Point at = headless::clientAreaInWindow(parent).left == 4 ? Point{4 + 2 + 10, 23 + 2 + 10} : Point{};
    EXPECT_EQ(*pixelAt(screen, at.x, at.y) & 0xFFFFFFu, 0x00123456u);
}

TEST_F(Toolbar, StatusBarSitsAtTheBottomAndKeepsItsText)
{
    const WindowId status = createStatusBar(parent, 101, true);
    ASSERT_NE(status, noWindow);
    // No rectangle is passed for the bar: it places itself along the lower edge of the client area
    // and takes its full width.
    const Rect pc = clientRect(parent);
    EXPECT_EQ(windowRect(status).bottom, clientToScreen(parent, {0, pc.bottom}).y);
    EXPECT_EQ(windowRect(status).width(), pc.width());
    EXPECT_TRUE(isVisible(status));
    setStatusText(status, "00:03:00 left");
    EXPECT_EQ(statusText(status), "00:03:00 left");
    const WindowId hidden = createStatusBar(parent, 103, false);
    EXPECT_FALSE(isVisible(hidden));
    // A hidden bar has its height already, so a layout can reckon with it before it is shown.
    EXPECT_GT(windowRect(hidden).height(), 0);
}

TEST_F(Input, TheStatusBarsGripSizesItsParentAsTheFramesCorner)
{
    setReaction([](WindowId, const Message& m) -> std::optional<intptr_t> {
        if (m.kind == MessageKind::getMinMaxInfo)
            static_cast<MinMaxInfo*>(m.data)->minTrackSize = {200, 200};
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
    // A drag moves only the lower right corner: (500, 400) plus (60, 40) gives (560, 440).
    // Shrinking by (350, 250) would leave 50 by 50, so the 200 minimum stops it at (300, 300). As
    // bar.right is just past the last column, a press grip columns from it hits the grip's first
    // column and grip + 1 misses.
    const Case cases[] = {
        {"dragged out", WindowStyle::overlapped, false, 3, {60, 40}, HitTest::bottomRight, {100, 100, 560, 440}},
        {"the minimum holds", WindowStyle::overlapped, false, grip, {-350, -250}, HitTest::bottomRight, {100, 100, 300, 300}},
        {"left of the grip", WindowStyle::overlapped, false, grip + 1, {60, 40}, HitTest::client, start},
        {"no sizing frame", WindowStyle::overlapped & ~WindowStyle::sizingFrame, false, 3, {60, 40}, HitTest::client, start},
        {"maximised", WindowStyle::overlapped, true, 3, {60, 40}, HitTest::client, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const WindowId parent = makeWindow(c.style | WindowStyle::visible, start);
        if (c.maximise)
            showWindow(parent, ShowCommand::maximised);
        const WindowId status = createStatusBar(parent, 101, true);
        runUntilIdle();
        const Rect before = windowRect(parent);
        const Rect bar = windowRect(status);
        // The grip's ridges are drawn only where it works.
        const bool active = (c.style & WindowStyle::sizingFrame) && !c.maximise;
        // Comparing the match with active tests both ways: the ridge colour has to be there when
        // the grip works and must be absent when it does not.
        EXPECT_EQ(headless::shownPixel(status, {bar.width() - 2, bar.height() - 2}) == pixelFromRgb(systemColour(SystemColour::buttonShadow)),
                  active);
        EXPECT_EQ(headless::shownPixel(status, {bar.width() - 2, bar.height() - 1}) ==
                      pixelFromRgb(systemColour(SystemColour::buttonHighlight)),
                  active);
        const Point press{bar.right - c.fromRight, bar.top + bar.height() / 2};
        Message hit;
        hit.kind = MessageKind::ncHitTest;
        hit.x = press.x;
        hit.y = press.y;
        EXPECT_EQ(static_cast<HitTest>(sendMessage(status, hit)), c.hit);
        clearRecorded();
        // Screen coordinates are used for the whole drag because the bar moves with the corner,
        // which would shift any coordinates relative to it.
        headless::mouseDownAt(press);
        headless::mouseMoveTo({press.x + c.drag.x, press.y + c.drag.y});
        headless::mouseUpAt({press.x + c.drag.x, press.y + c.drag.y});
        EXPECT_EQ(windowRect(parent), c.maximise ? before : c.after);
        const std::vector<Recorded> sizing = messagesOf(parent, MessageKind::sizing);
        EXPECT_EQ(sizing.empty(), c.hit != HitTest::bottomRight);
        if (!sizing.empty()) {
            EXPECT_EQ(sizing.back().message.id, static_cast<int32_t>(SizingEdge::bottomRight));
        }
        destroyWindow(parent);
    }
}

} // namespace
