// windowsTest.cpp: frame metrics, size messages, show states, placement, size limits and the popup hook.
#include "tests/platform/testSupport.h"

namespace {

using headless::runUntilIdle;

// Checks top-level, popup and child windows on the headless backend: frame sizes, size messages,
// show states, placement, dragging, activation and the popup hook. The tests make windows with
// makeWindow, act through the platform calls or simulated mouse input, and compare window state
// with the messages recordingProc logged. A reaction stands in for a program's own window
// procedure where a test needs one to set limits, change a rectangle or refuse to close. Many
// expected numbers rest on one frame: 4 pixels at the sides and bottom and 23 at the top, so a 400
// × 300 overlapped window has a 392 × 273 client area.
class Windows : public HeadlessTest {};

TEST_F(Windows, FrameMetricsDecideTheClientArea)
{
    struct Case {
        const char* name;
        uint32_t style;
        bool child;
        Rect client; // in window coordinates, for a 400 × 300 window
    };
    constexpr uint32_t captioned = WindowStyle::popup | WindowStyle::caption | WindowStyle::systemMenu;
    // The margins add up from their parts: a frame of 4, a caption of 19 (15 for a tool window), a
    // client edge of 2 and scroll bars of 17. With an edge and both bars the right side is 400 - 2
    // - 17 = 381 and the bottom 300 - 2 - 17 = 281.
    const Case cases[] = {
        {"plain popup", WindowStyle::popup, false, {0, 0, 400, 300}},
        {"caption", captioned, false, {4, 23, 396, 296}},
        {"tool window caption", captioned | WindowStyle::toolWindow, false, {4, 19, 396, 296}},
        {"sizing frame only", WindowStyle::popup | WindowStyle::sizingFrame, false, {4, 4, 396, 296}},
        {"overlapped", WindowStyle::overlapped, false, {4, 23, 396, 296}},
        {"child with client edge", WindowStyle::child | WindowStyle::clientEdge, true, {2, 2, 398, 298}},
        {"child with scroll bars", WindowStyle::child | WindowStyle::hScroll | WindowStyle::vScroll, true, {0, 0, 383, 283}},
        {"client edge and scroll bars",
         WindowStyle::child | WindowStyle::clientEdge | WindowStyle::hScroll | WindowStyle::vScroll, true, {2, 2, 381, 281}},
    };
    const WindowId parent = makeWindow(WindowStyle::popup, {0, 0, 800, 600});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const WindowId w = makeWindow(c.style, {10, 20, 410, 320}, c.child ? parent : noWindow);
        ASSERT_NE(w, noWindow);
        EXPECT_EQ(headless::clientAreaInWindow(w), c.client);
        EXPECT_EQ(clientRect(w), (Rect{0, 0, c.client.width(), c.client.height()}));
        const Point origin = clientToScreen(w, {0, 0});
        // Client coordinates start at the inner corner of the frame, so the window's own position
        // and the client offset add up; for "caption" that gives (14, 43).
        EXPECT_EQ(origin, (Point{10 + c.client.left, 20 + c.client.top}));
        EXPECT_EQ(screenToClient(w, origin), (Point{0, 0}));
        destroyWindow(w);
    }
}

TEST_F(Windows, SizeMessagesFollowCreationShowingAndMoving)
{
    const WindowId top = makeWindow(WindowStyle::overlapped, {100, 100, 500, 400});
    // An overlapped window hears of its size when first shown; a child at once.
    EXPECT_TRUE(messagesOf(top, MessageKind::size).empty());
    // The child gets its size message during creation, which is seen here only because makeWindow
    // sets the procedure before the window is created.
    const WindowId child = makeWindow(WindowStyle::child, {0, 0, 50, 40}, top);
    ASSERT_EQ(messagesOf(child, MessageKind::size).size(), 1u);
    EXPECT_EQ(messagesOf(child, MessageKind::size)[0].message.x, 50);
    showWindow(top, ShowCommand::normal);
    ASSERT_EQ(messagesOf(top, MessageKind::size).size(), 1u);
    EXPECT_EQ(messagesOf(top, MessageKind::size)[0].message.x, 392);
    EXPECT_EQ(messagesOf(top, MessageKind::size)[0].message.y, 273);
    // Moving without resizing sends nothing; resizing sends the new client size.
    moveWindow(top, {0, 0, 400, 300}, true);
    EXPECT_EQ(messagesOf(top, MessageKind::size).size(), 1u);
    moveWindow(top, {0, 0, 600, 300}, true);
    ASSERT_EQ(messagesOf(top, MessageKind::size).size(), 2u);
    // The frame takes 4 pixels on either side, so a width of 600 gives 592.
    EXPECT_EQ(messagesOf(top, MessageKind::size)[1].message.x, 592);
    // A child moves in its parent's client coordinates.
    moveWindow(child, {10, 10, 30, 30}, false);
    // The parent now lies at (0, 0) with its client area at (4, 23), so {10, 10, 30, 30} lands at
    // {14, 33, 34, 53} on the screen.
    EXPECT_EQ(windowRect(child), (Rect{14, 33, 34, 53}));
}

TEST_F(Windows, ShowCommandsChangeStateAndSendTheMatchingSize)
{
    const WindowId top = makeWindow(WindowStyle::overlapped | WindowStyle::visible, {100, 100, 500, 400});
    runUntilIdle();
    clearRecorded();
    struct Case {
        const char* name;
        ShowCommand command;
        SizeType type;
        Point client;
        bool minimised;
        bool maximised;
    };
    // The cases run in order on one window, and each starts from the state the one before left.
    // Restoring from minimised leads back to the state before it, which is normal the first time
    // and maximised the second; only ShowCommand::normal leaves both. The maximised client of 1912
    // × 1053 plus the frame's 8 and 27 makes 1920 × 1080.
    const Case cases[] = {
        {"minimise", ShowCommand::minimised, SizeType::minimised, {0, 0}, true, false},
        {"restore", ShowCommand::restore, SizeType::restored, {392, 273}, false, false},
        {"maximise", ShowCommand::maximised, SizeType::maximised, {1912, 1053}, false, true},
        {"minimise from maximised", ShowCommand::minimised, SizeType::minimised, {0, 0}, true, false},
        {"restore goes back to maximised", ShowCommand::restore, SizeType::maximised, {1912, 1053}, false, true},
        {"normal", ShowCommand::normal, SizeType::restored, {392, 273}, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clearRecorded();
        showWindow(top, c.command);
        const std::vector<Recorded> sizes = messagesOf(top, MessageKind::size);
        ASSERT_EQ(sizes.size(), 1u);
        EXPECT_EQ(sizes[0].message.id, static_cast<int32_t>(c.type));
        EXPECT_EQ((Point{sizes[0].message.x, sizes[0].message.y}), c.client);
        EXPECT_EQ(isMinimised(top), c.minimised);
        EXPECT_EQ(isMaximised(top), c.maximised);
        // A minimised window still counts as visible; only hiding it changes that.
        EXPECT_TRUE(isVisible(top));
    }
    // Going through the minimised and maximised states must not lose the normal rectangle.
    EXPECT_EQ(windowRect(top), (Rect{100, 100, 500, 400}));
    showWindow(top, ShowCommand::hide);
    EXPECT_FALSE(isVisible(top));
}

TEST_F(Windows, PlacementKeepsTheNormalRectangleThroughStates)
{
    const WindowId top = makeWindow(WindowStyle::overlapped | WindowStyle::visible, {100, 100, 500, 400});
    showWindow(top, ShowCommand::maximised);
    WindowPlacement p = windowPlacement(top);
    EXPECT_EQ(p.length, 44u);
    EXPECT_EQ(p.showCommand, 3u);
    // While maximised the placement still reports the rectangle to return to, not the one the
    // window covers now.
    EXPECT_EQ(p.normalPosition, (Rect{100, 100, 500, 400}));
    showWindow(top, ShowCommand::minimised);
    p = windowPlacement(top);
    EXPECT_EQ(p.showCommand, 2u);
    EXPECT_EQ(p.flags, 2u); // restores to maximised

    const WindowId other = makeWindow(WindowStyle::overlapped, {0, 0, 300, 300});
    WindowPlacement q;
    // Placing a hidden window as maximised also shows it, and normalPosition is kept aside until
    // the restore below brings it into use.
    q.showCommand = 3;
    q.normalPosition = {50, 60, 450, 360};
    setWindowPlacement(other, q);
    EXPECT_TRUE(isMaximised(other));
    EXPECT_TRUE(isVisible(other));
    showWindow(other, ShowCommand::restore);
    EXPECT_EQ(windowRect(other), (Rect{50, 60, 450, 360}));
}

TEST_F(Windows, SizesStayWithinTheTrackSizeTheWindowAsksFor)
{
    const WindowId top = makeWindow(WindowStyle::overlapped | WindowStyle::visible, {100, 100, 500, 400});
    // The limit is written into the structure the message points to, and the message then still
    // goes to the default handling, which must leave the new value in place.
    setReaction([](WindowId, const Message& m) -> std::optional<intptr_t> {
        if (m.kind == MessageKind::getMinMaxInfo)
            static_cast<MinMaxInfo*>(m.data)->minTrackSize = {200, 200};
        return std::nullopt;
    });
    moveWindow(top, {100, 100, 150, 150}, true);
    // The request was for 50 × 50; both sides grow to 200 while the top left corner stays where it
    // was asked to be.
    EXPECT_EQ(windowRect(top), (Rect{100, 100, 300, 300}));
    // Dragging the left edge far to the right stops at the minimum width, the right edge held.
    moveWindow(top, {100, 100, 500, 400}, true);
    headless::mouseDownAt(headless::windowPartPoint(top, HitTest::left));
    headless::mouseMoveTo({480, 250});
    headless::mouseUpAt({480, 250});
    // At x = 480 the window would be only 20 wide. The right edge stays at 500, so the left edge
    // stops at 500 - 200 = 300.
    EXPECT_EQ(windowRect(top), (Rect{300, 100, 500, 400}));
    ASSERT_FALSE(messagesOf(top, MessageKind::sizing).empty());
    EXPECT_EQ(messagesOf(top, MessageKind::sizing)[0].message.id, static_cast<int32_t>(SizingEdge::left));
}

TEST_F(Windows, SizingLetsTheProcedureChangeTheRectangle)
{
    const WindowId top = makeWindow(WindowStyle::overlapped | WindowStyle::visible, {100, 100, 500, 400});
    // A size lock: the dragged corner is held at 400 × 300.
    setReaction([](WindowId, const Message& m) -> std::optional<intptr_t> {
        if (m.kind != MessageKind::sizing)
            return std::nullopt;
        // The message carries a pointer to the proposed rectangle, so changes made here become the
        // new window rectangle, and returning 1 marks the message as handled.
        Rect& r = *static_cast<Rect*>(m.data);
        r.right = r.left + 400;
        r.bottom = r.top + 300;
        return 1;
    });
    const Point corner = headless::windowPartPoint(top, HitTest::bottomRight);
    headless::mouseDownAt(corner);
    headless::mouseMoveTo({corner.x + 120, corner.y + 80});
    headless::mouseUpAt({corner.x + 120, corner.y + 80});
    // Without the lock this drag would have given 520 × 380.
    EXPECT_EQ(windowRect(top), (Rect{100, 100, 500, 400}));
    EXPECT_EQ(messagesOf(top, MessageKind::sizing).back().message.id, static_cast<int32_t>(SizingEdge::bottomRight));
    // The caption moves the window.
    const Point caption = headless::windowPartPoint(top, HitTest::caption);
    headless::mouseDownAt(caption);
    headless::mouseMoveTo({caption.x + 30, caption.y + 40});
    headless::mouseUpAt({caption.x + 30, caption.y + 40});
    EXPECT_EQ(windowRect(top), (Rect{130, 140, 530, 440}));
}

TEST_F(Windows, CaptionButtonsCloseMinimiseAndMaximise)
{
    const WindowId top = makeWindow(WindowStyle::overlapped | WindowStyle::visible, {100, 100, 500, 400});
    // headless::click takes client coordinates while windowPartPoint gives screen ones, so the
    // point is converted; it lies above the client area and has a negative y.
    headless::click(top, screenToClient(top, headless::windowPartPoint(top, HitTest::maximiseButton)));
    EXPECT_TRUE(isMaximised(top));
    // The point is asked for again because the button has moved with the maximised frame.
    headless::click(top, screenToClient(top, headless::windowPartPoint(top, HitTest::maximiseButton)));
    EXPECT_FALSE(isMaximised(top));
    // Without the maximise box the button does nothing.
    setWindowStyle(top, windowStyle(top) & ~WindowStyle::maximiseBox);
    headless::click(top, screenToClient(top, headless::windowPartPoint(top, HitTest::maximiseButton)));
    EXPECT_FALSE(isMaximised(top));
    // A close button press released elsewhere does nothing; released on it, it asks to close.
    setReaction([](WindowId, const Message& m) -> std::optional<intptr_t> {
        if (m.kind == MessageKind::close)
            return 0; // refused, as while printing
        return std::nullopt;
    });
    const Point close = headless::windowPartPoint(top, HitTest::closeButton);
    headless::mouseDownAt(close);
    headless::mouseUpAt({close.x - 100, close.y});
    EXPECT_TRUE(messagesOf(top, MessageKind::close).empty());
    headless::mouseDownAt(close);
    headless::mouseUpAt(close);
    EXPECT_EQ(messagesOf(top, MessageKind::close).size(), 1u);
    EXPECT_TRUE(windowExists(top));
    // With no reaction the close request reaches the default handling, which destroys the window.
    // The point in close is still good, as the window has not moved since it was taken.
    setReaction({});
    headless::mouseDownAt(close);
    headless::mouseUpAt(close);
    EXPECT_FALSE(windowExists(top));
}

TEST_F(Windows, ADoubleClickOnTheCaptionMaximisesAndRestores)
{
    struct Case {
        const char* name;
        uint32_t pauseMs; // between the two clicks
        int32_t dx;       // how far the second lies from the first
        bool maximiseBox;
        bool toggles;
    };
    // The cases sit close to the limits: a second click 2 columns away still counts and one 3 away
    // does not, and a pause of 501 ms is already too long.
    constexpr Case cases[] = {
        {"a double click", 100, 2, true, true},
        {"too slow", 501, 0, true, false},
        {"too far apart", 0, 3, true, false},
        {"no maximise box", 0, 0, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const WindowId top = makeWindow(WindowStyle::overlapped | WindowStyle::visible, {100, 100, 500, 400});
        if (!c.maximiseBox)
            setWindowStyle(top, windowStyle(top) & ~WindowStyle::maximiseBox);
        const auto twoClicks = [&] {
            // Without this pause the first click could pair with the last click of the previous
            // round and toggle the window too early.
            headless::advance(1000); // well apart from the clicks before
            // Taken anew in each round, since the caption is elsewhere once the first round has
            // maximised the window.
            const Point at = headless::windowPartPoint(top, HitTest::caption);
            headless::mouseDownAt(at);
            headless::mouseUpAt(at);
            headless::advance(c.pauseMs);
            headless::mouseDownAt({at.x + c.dx, at.y});
            headless::mouseUpAt({at.x + c.dx, at.y});
            runUntilIdle();
        };
        twoClicks();
        EXPECT_EQ(isMaximised(top), c.toggles);
        twoClicks();
        // In the toggling case the second round restores the window; in the others it was never
        // maximised.
        EXPECT_FALSE(isMaximised(top));
        EXPECT_EQ(windowRect(top), (Rect{100, 100, 500, 400}));
        destroyWindow(top);
    }
}

TEST_F(Windows, StyleChangesMoveTheFrameAndActivationReachesTopLevelWindows)
{
    const WindowId a = makeWindow(WindowStyle::overlapped | WindowStyle::visible, {0, 0, 400, 300});
    EXPECT_EQ(headless::activeWindow(), a);
    const WindowId b = makeWindow(WindowStyle::overlapped | WindowStyle::visible, {50, 50, 450, 350});
    EXPECT_EQ(headless::activeWindow(), b);
    std::vector<std::pair<WindowId, int32_t>> activations;
    // Asking for noWindow keeps the messages of both windows in one sequence, so the order between
    // them can be checked: a must hear that it loses activation before b hears that it gains it.
    for (const Recorded& r : messagesOf(noWindow, MessageKind::activate))
        activations.emplace_back(r.window, r.message.value);
    const std::vector<std::pair<WindowId, int32_t>> expected = {{a, 1}, {a, 0}, {b, 1}};
    EXPECT_EQ(activations, expected);
    EXPECT_EQ(focusWindow(), b); // the default activation takes the focus
    // Clicking the other window brings it to the front.
    headless::click(a, {5, 5});
    EXPECT_EQ(headless::activeWindow(), a);
    destroyWindow(a);
    // Destroying the active window hands activation to the one that remains.
    EXPECT_EQ(headless::activeWindow(), b);
}

TEST_F(Windows, ThePopupHookMovesPopupsAndHearsThemGo)
{
    // Static, so that the hook's lambdas can reach them without captures. They outlive the test
    // and are therefore cleared before use, in case it runs more than once in a process.
    static std::vector<std::pair<WindowId, Rect>> created;
    static std::vector<WindowId> destroyed;
    created.clear();
    destroyed.clear();
    // The hook is handed over by address, so it must outlive its registration.
    static const PopupHook hook{
        [](WindowId popup, Rect& rect) {
            created.emplace_back(popup, rect);
            rect = offsetRect(rect, -rect.left + 10, -rect.top + 20); // to (10, 20)
        },
        [](WindowId popup) { destroyed.push_back(popup); },
    };
    setPopupHook(&hook);
    const WindowId w = makeWindow(WindowStyle::popup | WindowStyle::caption, {100, 100, 300, 200});
    ASSERT_EQ(created.size(), 1u);
    // The entry was made before the hook changed the rectangle, so it holds the position asked
    // for. The shift of (-90, -80) then moves the popup and keeps its size of 200 × 100.
    EXPECT_EQ(created[0], (std::pair<WindowId, Rect>{w, {100, 100, 300, 200}}));
    EXPECT_EQ(windowRect(w), (Rect{10, 20, 210, 120}));
    // Not a popup: not offered.
    const WindowId plain = makeWindow(WindowStyle::overlapped, {0, 0, 100, 100});
    EXPECT_EQ(created.size(), 1u);
    destroyWindow(plain);
    destroyWindow(w);
    // The plain window was destroyed first and must not appear here.
    EXPECT_EQ(destroyed, std::vector<WindowId>{w});
    // The hook has to be taken out again, or popups made afterwards would still be offered to it.
    setPopupHook(nullptr);
    makeWindow(WindowStyle::popup, {0, 0, 10, 10});
    EXPECT_EQ(created.size(), 1u);
}

TEST_F(Windows, DefaultPositionAndSize)
{
    const WindowId top = makeWindow(WindowStyle::overlapped, {useDefault, useDefault, useDefault, useDefault});
    // 1440 × 810 is three quarters of 1920 × 1080, the size a maximised window covers before the
    // screen is changed below.
    EXPECT_EQ(windowRect(top), (Rect{32, 32, 32 + 1440, 32 + 810}));
    const WindowId child = makeWindow(WindowStyle::child, {useDefault, useDefault, useDefault, useDefault}, top);
    // A child has no default size to fall back on and comes out empty.
    EXPECT_EQ(clientRect(child), (Rect{0, 0, 0, 0}));
    headless::setScreenSize({1024, 768});
    EXPECT_EQ(screenSize(), (Point{1024, 768}));
    EXPECT_EQ(systemMetric(SystemMetric::screenWidth), 1024);
    EXPECT_EQ(logicalDpi(), (Point{96, 96}));
}

} // namespace
