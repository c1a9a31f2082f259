// windowsTest.cpp: window lifetimes, rectangles of our own frame, hit testing, moving, sizing and placement.
#include "tests/platform_qt/helpers.h"

using namespace qtTest;

namespace {

// The frame of a top-level window drawn by the program, at the metrics of this screen.
struct Frame {
    // Thickness of the left border and of the right one, so a client width is the window width
    // less twice this. The metrics are read when a Frame is constructed, which the tests do in
    // their bodies, after the fixture's set-up.
    int32_t side = systemMetric(SystemMetric::frameWidth);
    // The caption lies below the upper border, so the client area starts this far down.
    int32_t top = systemMetric(SystemMetric::frameHeight) + systemMetric(SystemMetric::captionHeight);
    int32_t bottom = systemMetric(SystemMetric::frameHeight);
};

// Adds nothing to the base fixture: each test makes the windows it needs, with the styles and
// handler it needs.
class Windows : public QtTest {};

TEST_F(Windows, OwnFrameLeavesTheClientAreaInside)
{
    const Frame f;
    const Rect rect{100, 100, 500, 400};
    const WindowId w = makeTopLevel(rect);
    ASSERT_NE(w, noWindow);
    EXPECT_EQ(windowRect(w), rect);
    // The rectangle is 400 by 300 outside. The client rectangle starts at 0, 0 and loses both
    // sides in width, and the caption with two borders in height.
    EXPECT_EQ(clientRect(w), (Rect{0, 0, 400 - 2 * f.side, 300 - f.top - f.bottom}));
    EXPECT_EQ(clientToScreen(w, {0, 0}), (Point{100 + f.side, 100 + f.top}));
    // The reverse of the line above: 110 + side less the client origin at 100 + side leaves 10,
    // and likewise 5 downwards.
    EXPECT_EQ(screenToClient(w, {110 + f.side, 105 + f.top}), (Point{10, 5}));
    // The shown image covers the frame too.
    const Surface* shown = shownImage(w);
    // Stops the test before the pointer is used if no image is shown.
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->width, 400);
    EXPECT_EQ(shown->height, 300);
}

TEST_F(Windows, ChildRectanglesAreInParentClientCoordinates)
{
    const Frame f;
    const WindowId parent = makeTopLevel({100, 100, 500, 400});
    const WindowId child = makeChild(parent, {10, 20, 110, 70});
    // The parent's client origin is at 100 + side, 100 + top. The child's 10, 20 is added to that,
    // which gives 110 + side, 120 + top.
    EXPECT_EQ(windowRect(child), (Rect{110 + f.side, 120 + f.top, 210 + f.side, 170 + f.top}));
    EXPECT_EQ(clientRect(child), (Rect{0, 0, 100, 50}));
    EXPECT_EQ(parentWindow(child), parent);
    // A child is moved in its parent's client coordinates too, so 0, 0 puts it at the client
    // origin and not at the screen's corner.
    moveWindow(child, {0, 0, 60, 30}, true);
    EXPECT_EQ(windowRect(child), (Rect{100 + f.side, 100 + f.top, 160 + f.side, 130 + f.top}));
    // A size message for each new client size, with the size.
    const std::vector<Message> sizes = messagesOf(child, MessageKind::size);
    ASSERT_FALSE(sizes.empty());
    // The last message is the one from the move, as creation has already logged a size of its own.
    EXPECT_EQ(sizes.back().x, 60);
    EXPECT_EQ(sizes.back().y, 30);
    EXPECT_EQ(sizes.back().id, static_cast<int32_t>(SizeType::restored));
}

TEST_F(Windows, CreateComesFirstAndDestroyReachesChildrenFirst)
{
    const WindowId parent = makeTopLevel({50, 50, 350, 250});
    const WindowId child = makeChild(parent, {0, 0, 100, 100});
    const WindowId grandchild = makeChild(child, {0, 0, 10, 10});
    const std::vector<MessageKind> kinds = kindsOf(grandchild);
    // Guards the two indexed reads below. More messages may follow, but create must be first and
    // size second.
    ASSERT_GE(kinds.size(), 2u);
    EXPECT_EQ(kinds[0], MessageKind::create);
    EXPECT_EQ(kinds[1], MessageKind::size);

    log().clear();
    destroyWindow(parent);
    std::vector<WindowId> order;
    // The log holds the messages of all windows in order of arrival, so one pass over it gives the
    // order of destruction across the three windows.
    for (const Recorded& r : log())
        if (r.message.kind == MessageKind::destroy)
            order.push_back(r.window);
    // The deepest window goes first, so a parent still exists while its children handle their
    // destroy message.
    EXPECT_EQ(order, (std::vector<WindowId>{grandchild, child, parent}));
    EXPECT_FALSE(windowExists(parent));
    EXPECT_FALSE(windowExists(grandchild));
}

TEST_F(Windows, CreateReturningMinusOneFails)
{
    // The handler must be in place before the window is made, because create is sent during
    // creation. A result of -1 there makes the creation fail, and the caller gets noWindow.
    setHandler([](WindowId, const Message& m) -> std::optional<intptr_t> {
        if (m.kind == MessageKind::create)
            return -1;
        return std::nullopt;
    });
    EXPECT_EQ(makeTopLevel({0, 0, 100, 100}), noWindow);
}

TEST_F(Windows, DefaultHitTestOfOwnFrame)
{
    const Rect rect{100, 100, 500, 400};
    const WindowId w = makeTopLevel(rect);
    const int32_t button = systemMetric(SystemMetric::captionButtonWidth);
    const int32_t edge = systemMetric(SystemMetric::edgeWidth);
    // Right end of the close button in window coordinates, for a window 400 wide: the edge and a
    // margin of 4 are left free beside it.
    const int32_t closeRight = 400 - edge - 4;
    const int32_t captionY = systemMetric(SystemMetric::frameHeight) + systemMetric(SystemMetric::captionHeight) / 2;
    struct Case {
        const char* name;
        Point at; // window coordinates
        HitTest hit;
    };
    // The button points step left by one button width at a time, with a gap of 2 beside the close
    // button, and the small additions keep them well inside. Right and bottom are exclusive, so
    // 398 and 298 are the second pixels from the far sides. At 10, 1 the point is past the corner
    // itself but still counts as the corner, not as the top border.
    const Case cases[] = {
        {"client", {200, 150}, HitTest::client},
        {"caption", {150, captionY}, HitTest::caption},
        {"close button", {closeRight - button / 2, captionY}, HitTest::closeButton},
        {"maximise button", {closeRight - button - 2 - button / 2 + 1, captionY}, HitTest::maximiseButton},
        {"minimise button", {closeRight - 2 * button - 2 - button / 2 + 3, captionY}, HitTest::minimiseButton},
        {"left border", {1, 150}, HitTest::left},
        {"right border", {398, 150}, HitTest::right},
        {"top border", {200, 1}, HitTest::top},
        {"bottom border", {200, 298}, HitTest::bottom},
        {"top-left corner", {1, 1}, HitTest::topLeft},
        {"corner reaches along the top", {10, 1}, HitTest::topLeft},
        {"top-right corner along the side", {398, 10}, HitTest::topRight},
        {"bottom-left corner", {1, 298}, HitTest::bottomLeft},
        {"bottom-right corner", {398, 298}, HitTest::bottomRight},
        {"outside", {-5, 150}, HitTest::nowhere},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The default procedure is called directly, so no handler takes part. Hit tests carry
        // screen coordinates, hence the window's origin is added: -5 becomes 95, just left of the
        // window.
        Message m;
        m.kind = MessageKind::ncHitTest;
        m.x = rect.left + c.at.x;
        m.y = rect.top + c.at.y;
        EXPECT_EQ(static_cast<HitTest>(defaultWindowProc(w, m)), c.hit);
    }
}

TEST_F(Windows, DraggingTheCaptionMovesTheWindow)
{
    const WindowId w = makeTopLevel({100, 100, 500, 400});
    // Five pixels into the caption and far from the buttons at its right end, so the press starts
    // a move and not a button.
    const Point grab{300, 100 + systemMetric(SystemMetric::frameHeight) + 5};
    qtTesting::mouse(w, qtTesting::Mouse::press, qtTesting::Button::left, grab);
    qtTesting::mouse(w, qtTesting::Mouse::move, qtTesting::Button::left, {grab.x + 30, grab.y + 20});
    qtTesting::mouse(w, qtTesting::Mouse::release, qtTesting::Button::left, {grab.x + 30, grab.y + 20});
    // The window follows the pointer by the same 30 and 20, and its size stays 400 by 300.
    EXPECT_EQ(windowRect(w), (Rect{130, 120, 530, 420}));
    const std::vector<Message> downs = messagesOf(w, MessageKind::ncLeftDown);
    ASSERT_EQ(downs.size(), 1u);
    EXPECT_EQ(downs[0].id, static_cast<int32_t>(HitTest::caption));
    // The caption is outside the client area, so the press must come as ncLeftDown alone.
    EXPECT_EQ(countOf(w, MessageKind::leftDown), 0u);
}

TEST_F(Windows, SizingFollowsTheProcedureAndStopsAtTheMinimum)
{
    setHandler([](WindowId, const Message& m) -> std::optional<intptr_t> {
        if (m.kind == MessageKind::getMinMaxInfo) {
            // The message lends a structure to be changed in place. Just the minimum is written,
            // and the other limits stay as they were filled in.
            static_cast<MinMaxInfo*>(m.data)->minTrackSize = {200, 200};
            return 0;
        }
        return std::nullopt;
    });
    const WindowId w = makeTopLevel({100, 100, 500, 400});
    // Column 499 is the last one of the window, as the right edge at 500 is exclusive. The pointer
    // is thus one pixel inside the edge and keeps that distance: at 450 the edge is at 451.
    qtTesting::mouse(w, qtTesting::Mouse::press, qtTesting::Button::left, {499, 250});
    qtTesting::mouse(w, qtTesting::Mouse::move, qtTesting::Button::left, {450, 250});
    EXPECT_EQ(windowRect(w), (Rect{100, 100, 451, 400}));
    qtTesting::mouse(w, qtTesting::Mouse::move, qtTesting::Button::left, {150, 250});
    qtTesting::mouse(w, qtTesting::Mouse::release, qtTesting::Button::left, {150, 250});
    // The pointer at 150 would give a width of 51. The minimum of 200 holds instead, and the right
    // edge stops at 100 + 200 = 300 while the left one stays.
    EXPECT_EQ(windowRect(w), (Rect{100, 100, 300, 400}));
    const std::vector<Message> sizing = messagesOf(w, MessageKind::sizing);
    ASSERT_FALSE(sizing.empty());
    EXPECT_EQ(sizing.back().id, static_cast<int32_t>(SizingEdge::right));
    const std::vector<Message> sizes = messagesOf(w, MessageKind::size);
    ASSERT_FALSE(sizes.empty());
    // The size message gives the client width, so both borders come off the smallest window width
    // of 200.
    EXPECT_EQ(sizes.back().x, 200 - 2 * systemMetric(SystemMetric::frameWidth));
}

TEST_F(Windows, ASizeLockedByTheProcedureKeepsEveryEdge)
{
    // The pause rule: the dragged edge is set from the opposite one.
    setHandler([](WindowId, const Message& m) -> std::optional<intptr_t> {
        if (m.kind != MessageKind::sizing)
            return std::nullopt;
        Rect& r = *static_cast<Rect*>(m.data);
        const auto edge = static_cast<SizingEdge>(m.id);
        // The side that is not dragged has to be the anchor. With the left edge pulled to 60 the
        // right one is still at 500, so the left returns to 500 - 400 = 100. Setting the right
        // from the left would move it to 460 and shift the window.
        if (edge == SizingEdge::left || edge == SizingEdge::topLeft || edge == SizingEdge::bottomLeft)
            r.left = r.right - 400;
        else
            r.right = r.left + 400;
        if (edge == SizingEdge::top || edge == SizingEdge::topLeft || edge == SizingEdge::topRight)
            r.top = r.bottom - 300;
        else
            r.bottom = r.top + 300;
        // Tells the caller that the rectangle was handled here, after it was changed in place
        // through m.data.
        return 1;
    });
    const WindowId w = makeTopLevel({100, 100, 500, 400});
    // Taken once, before the drags: the grip's points stay valid because no case may move or
    // resize the window.
    const Rect bar = windowRect(createStatusBar(w, 101, true));
    struct Case {
        const char* name;
        Point from, to;
    };
    const Case cases[] = {
        {"bottom-right corner", {499, 399}, {560, 450}},
        {"left edge", {100, 250}, {60, 250}},
        {"top edge", {300, 100}, {300, 60}},
        {"the status bar's grip", {bar.right - 3, bar.bottom - 3}, {bar.right + 60, bar.bottom + 50}},
    };
    // The cases share one window. Each must leave it exactly where it was, or the next one would
    // press beside its edge.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        qtTesting::mouse(w, qtTesting::Mouse::press, qtTesting::Button::left, c.from);
        qtTesting::mouse(w, qtTesting::Mouse::move, qtTesting::Button::left, c.to);
        qtTesting::mouse(w, qtTesting::Mouse::release, qtTesting::Button::left, c.to);
        EXPECT_EQ(windowRect(w), (Rect{100, 100, 500, 400}));
    }
}

TEST_F(Windows, CaptionButtonsActOnRelease)
{
    const WindowId w = makeTopLevel({100, 100, 500, 400});
    const int32_t edge = systemMetric(SystemMetric::edgeWidth);
    // The middle of the close button in screen coordinates, from the same edge and margin of 4 as
    // in the hit test above.
    const Point close{100 + 400 - edge - 4 - systemMetric(SystemMetric::captionButtonWidth) / 2,
                      100 + systemMetric(SystemMetric::frameHeight) + systemMetric(SystemMetric::captionHeight) / 2};
    // Pressed, then released elsewhere: nothing.
    qtTesting::mouse(w, qtTesting::Mouse::press, qtTesting::Button::left, close);
    qtTesting::mouse(w, qtTesting::Mouse::move, qtTesting::Button::left, {250, 250});
    qtTesting::mouse(w, qtTesting::Mouse::release, qtTesting::Button::left, {250, 250});
    EXPECT_TRUE(windowExists(w));
    EXPECT_EQ(countOf(w, MessageKind::close), 0u);
    // Pressed and released over it: a close request, which the default answers by destroying.
    qtTesting::mouse(w, qtTesting::Mouse::press, qtTesting::Button::left, close);
    qtTesting::mouse(w, qtTesting::Mouse::release, qtTesting::Button::left, close);
    // The log keeps the messages of a window after it is destroyed, so they can still be counted
    // here.
    EXPECT_EQ(countOf(w, MessageKind::close), 1u);
    EXPECT_FALSE(windowExists(w));
}

TEST_F(Windows, CloseRequestsCanBeRefused)
{
    // Returning 0 ends the handling, so the default, which would destroy the window, is not
    // reached.
    setHandler([](WindowId, const Message& m) -> std::optional<intptr_t> {
        if (m.kind == MessageKind::close)
            return 0;
        return std::nullopt;
    });
    const WindowId w = makeTopLevel({100, 100, 300, 300});
    Message close;
    close.kind = MessageKind::close;
    // A posted message waits in the queue; it is delivered when events are processed, so the
    // checks come after that.
    postMessage(w, close);
    qtTesting::processEvents();
    EXPECT_EQ(countOf(w, MessageKind::close), 1u);
    EXPECT_TRUE(windowExists(w));
}

TEST_F(Windows, PlacementRoundTripsAndRejectsNonsense)
{
    const WindowId w = makeTopLevel({100, 100, 400, 400});
    const WindowPlacement now = windowPlacement(w);
    EXPECT_EQ(now.length, 44u);
    EXPECT_EQ(now.showCommand, 1u);
    EXPECT_EQ(now.normalPosition, (Rect{100, 100, 400, 400}));

    const Point screen = screenSize();
    struct Case {
        const char* name;
        Rect asked;
        Rect expected;
    };
    // The order matters. The first case moves the window to 50, 60, and the two rejected
    // rectangles must leave it there. The last one keeps its size of 300 by 300 but is centred: on
    // a screen 1000 wide it would run from 350 to 650.
    const Case cases[] = {
        {"a plain rectangle", {50, 60, 350, 360}, {50, 60, 350, 360}},
        {"no size at all", {10, 10, 10, 10}, {50, 60, 350, 360}},
        {"turned inside out", {300, 300, 100, 100}, {50, 60, 350, 360}},
        {"far off the screen", {screen.x + 5000, 40, screen.x + 5300, 340},
         {(screen.x - 300) / 2, (screen.y - 300) / 2, (screen.x - 300) / 2 + 300, (screen.y - 300) / 2 + 300}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh structure for each case, so apart from the rectangle the default values are
        // passed.
        WindowPlacement p;
        p.normalPosition = c.asked;
        setWindowPlacement(w, p);
        EXPECT_EQ(windowRect(w), c.expected);
    }
}

TEST_F(Windows, StylesAndTitlesAreKept)
{
    const WindowId w = makeTopLevel({0, 0, 300, 200});
    EXPECT_TRUE(windowStyle(w) & WindowStyle::maximiseBox);
    EXPECT_TRUE(windowStyle(w) & WindowStyle::visible);
    // Clears one bit and writes the rest back, since the call replaces the whole style. The
    // ownFrame check shows that the others survive.
    setWindowStyle(w, windowStyle(w) & ~WindowStyle::maximiseBox);
    EXPECT_FALSE(windowStyle(w) & WindowStyle::maximiseBox);
    EXPECT_TRUE(windowStyle(w) & WindowStyle::ownFrame);
    // The title has characters outside ASCII, so the round trip also tests the text conversion.
    setWindowTitle(w, "Tilvern Solver – ü");
    EXPECT_EQ(windowTitle(w), "Tilvern Solver – ü");
    enableWindow(w, false);
    EXPECT_FALSE(isWindowEnabled(w));
    enableWindow(w, true);
    EXPECT_TRUE(isWindowEnabled(w));
}

TEST_F(Windows, HiddenChildrenAndHiddenParents)
{
    // The last argument makes the parent without showing it.
    const WindowId parent = makeTopLevel({0, 0, 300, 200}, frameStyle, false);
    const WindowId child = makeChild(parent, {0, 0, 50, 50});
    EXPECT_FALSE(isVisible(parent));
    EXPECT_FALSE(isVisible(child)); // visible only with its parent
    // Showing the parent is enough to make the child visible: the child kept its own visible state
    // while its parent was hidden.
    showWindow(parent, ShowCommand::normal);
    EXPECT_TRUE(isVisible(child));
    showWindow(child, ShowCommand::hide);
    EXPECT_FALSE(isVisible(child));
    EXPECT_TRUE(isVisible(parent));
}

// The topmost picture window: the window manager's frame, our metrics.
constexpr uint32_t toolStyle = WindowStyle::popup | WindowStyle::caption | WindowStyle::systemMenu |
                               WindowStyle::sizingFrame | WindowStyle::toolWindow | WindowStyle::topmost;

TEST_F(Windows, AFramedToolWindowAddsUpAsComputed)
{
    // What the frame adds in all: two borders across, and two borders with the small caption down.
    // A client area of 480 by 300 plus these gives the outer rectangle.
    const int32_t fx = 2 * systemMetric(SystemMetric::frameWidth);
    const int32_t fy = 2 * systemMetric(SystemMetric::frameHeight) + systemMetric(SystemMetric::smallCaptionHeight);
    const Rect rect{30, 30, 30 + 480 + fx, 30 + 300 + fy};
    const WindowId w = makeTopLevel(rect, toolStyle);
    EXPECT_EQ(windowRect(w), rect);
    EXPECT_EQ(clientRect(w), (Rect{0, 0, 480, 300}));
    // The client area starts one border in and below the caption. That is fy less the bottom
    // border, taken here as fx / 2, which relies on borders of equal thickness in both directions.
    EXPECT_EQ(clientToScreen(w, {0, 0}), (Point{30 + fx / 2, 30 + fy - fx / 2}));
}

TEST_F(Windows, AWindowManagerResizeIsOfferedToSizing)
{
    // The aspect rule of the picture window: 8 : 5, whichever edge is dragged.
    const int32_t fx = 2 * systemMetric(SystemMetric::frameWidth);
    const int32_t fy = 2 * systemMetric(SystemMetric::frameHeight) + systemMetric(SystemMetric::smallCaptionHeight);
    setHandler([=](WindowId, const Message& m) -> std::optional<intptr_t> {
        if (m.kind != MessageKind::sizing)
            return std::nullopt;
        Rect& r = *static_cast<Rect*>(m.data);
        const auto edge = static_cast<SizingEdge>(m.id);
        // The ratio holds for the client area, so the frame is taken off before scaling and added
        // again after. A side edge sets the height from the width, and the other edges set the
        // width from the height.
        if (edge == SizingEdge::left || edge == SizingEdge::right)
            r.bottom = r.top + fy + (r.width() - fx) * 5 / 8;
        else
            r.right = r.left + fx + (r.height() - fy) * 8 / 5;
        return 1;
    });
    const Rect rect{30, 30, 30 + 480 + fx, 30 + 300 + fy};
    const WindowId w = makeTopLevel(rect, toolStyle);
    // Just the width changes, from 480 to 640, so the edge offered is the right one. The handler
    // then makes the height 640 * 5 / 8 = 400.
    qtTesting::resizeAsWindowManager(w, {30, 30, 30 + 640 + fx, 30 + 300 + fy});
    qtTesting::processEvents();
    const std::vector<Message> sizing = messagesOf(w, MessageKind::sizing);
    ASSERT_EQ(sizing.size(), 1u);
    EXPECT_EQ(sizing[0].id, static_cast<int32_t>(SizingEdge::right));
    EXPECT_EQ(clientRect(w), (Rect{0, 0, 640, 400}));
    // The program's own moves are not offered.
    moveWindow(w, rect, true);
    qtTesting::processEvents();
    // The log was not cleared, so a count still at one means that moveWindow sent no sizing
    // message.
    EXPECT_EQ(messagesOf(w, MessageKind::sizing).size(), 1u);
    EXPECT_EQ(clientRect(w), (Rect{0, 0, 480, 300}));
}

TEST_F(Windows, AWindowManagersCornerDragIsOfferedAsTheCorner)
{
    // The picture window's corner rule at 8 : 5: whichever side asks for
    // the larger picture wins; an edge sets the other side from it.
    const int32_t fx = 2 * systemMetric(SystemMetric::frameWidth);
    const int32_t fy = 2 * systemMetric(SystemMetric::frameHeight) + systemMetric(SystemMetric::smallCaptionHeight);
    setHandler([=](WindowId, const Message& m) -> std::optional<intptr_t> {
        if (m.kind != MessageKind::sizing)
            return std::nullopt;
        Rect& r = *static_cast<Rect*>(m.data);
        const auto edge = static_cast<SizingEdge>(m.id);
        // The client width and height asked for, without the frame.
        int32_t f = r.width() - fx;
        int32_t e = r.height() - fy;
        if (edge == SizingEdge::left || edge == SizingEdge::right)
            e = f * 5 / 8;
        else if (edge == SizingEdge::top || edge == SizingEdge::bottom)
            f = e * 8 / 5;
        else if (f * 5 > e * 8)
            e = f * 5 / 8;
        else
            f = e * 8 / 5;
        // Left and top are kept, so the window grows or shrinks from its upper left corner
        // whichever edge was named.
        r.right = r.left + f + fx;
        r.bottom = r.top + e + fy;
        return 1;
    });
    // Turns a client size into the outer rectangle at 30, 30, the form in which sizes are asked
    // for.
    const auto framed = [=](int32_t f, int32_t e) { return Rect{30, 30, 30 + f + fx, 30 + e + fy}; };
    struct Step {
        Rect asked;    // what the window manager sets
        bool atCorner; // it holds the mouse at the window's bottom-right corner, else in the middle
        SizingEdge edge;
        Point client;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
    };
    // In the second step of the first case the height alone differs from the window's 662. It must
    // still count as the corner: as a bottom edge, 650 would give a width of 1040. In the second
    // case the width alone changes, and the pointer at the corner is what tells it from the right
    // edge in the third.
    const Case cases[] = {
        {"the corner dragged out, then the manager takes back the height it did not ask for",
         {{framed(1060, 650), false, SizingEdge::bottomRight, {1060, 662}},
          {framed(1060, 650), false, SizingEdge::bottomRight, {1060, 662}}}},
        {"the corner dragged straight in keeps the larger height",
         {{framed(900, 600), true, SizingEdge::bottomRight, {960, 600}}}},
        {"the right edge dragged in", {{framed(900, 600), false, SizingEdge::right, {900, 562}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new window for each case, so each starts from 960 by 600. The steps within a case
        // build on one another.
        const WindowId w = makeTopLevel(framed(960, 600), toolStyle);
        for (const Step& step : c.steps) {
            // Makes the first sizing message in the log the one that belongs to this step.
            log().clear();
            const std::optional<Point> pointer =
                step.atCorner ? std::optional<Point>(Point{step.asked.right - 2, step.asked.bottom - 2}) : std::nullopt;
            qtTesting::resizeAsWindowManager(w, step.asked, pointer);
            qtTesting::processEvents();
            const std::vector<Message> sizing = messagesOf(w, MessageKind::sizing);
            ASSERT_FALSE(sizing.empty());
            // Judges the edge by the first offer of the step. The final client size is checked
            // separately below.
            EXPECT_EQ(sizing.front().id, static_cast<int32_t>(step.edge));
            EXPECT_EQ(clientRect(w), (Rect{0, 0, step.client.x, step.client.y}));
        }
        destroyWindow(w);
    }
}

TEST_F(Windows, MinimisingAndMaximisingAreSizeMessages)
{
    const Frame f;
    const WindowId w = makeTopLevel({100, 100, 500, 400});
    showWindow(w, ShowCommand::minimised);
    qtTesting::processEvents();
    ASSERT_TRUE(isMinimised(w));
    std::vector<Message> sizes = messagesOf(w, MessageKind::size);
    ASSERT_FALSE(sizes.empty());
    EXPECT_EQ(sizes.back().id, static_cast<int32_t>(SizeType::minimised));
    EXPECT_EQ(sizes.back().x, 0);
    EXPECT_EQ(sizes.back().y, 0);
    EXPECT_EQ(clientRect(w), (Rect{}));
    EXPECT_EQ(windowPlacement(w).showCommand, 2u);
    // The placement keeps the rectangle of the normal state while the window is minimised, and
    // again below while it is maximised.
    EXPECT_EQ(windowPlacement(w).normalPosition, (Rect{100, 100, 500, 400}));

    showWindow(w, ShowCommand::restore);
    qtTesting::processEvents();
    // The list is a copy of what the log held at the time, so it is fetched again after each
    // change. The newest message is at the back.
    sizes = messagesOf(w, MessageKind::size);
    EXPECT_EQ(sizes.back().id, static_cast<int32_t>(SizeType::restored));
    EXPECT_EQ(sizes.back().x, 400 - 2 * f.side);

    showWindow(w, ShowCommand::maximised);
    qtTesting::processEvents();
    ASSERT_TRUE(isMaximised(w));
    sizes = messagesOf(w, MessageKind::size);
    EXPECT_EQ(sizes.back().id, static_cast<int32_t>(SizeType::maximised));
    EXPECT_EQ(windowPlacement(w).showCommand, 3u);
    EXPECT_EQ(windowPlacement(w).normalPosition, (Rect{100, 100, 500, 400}));
    // A maximised window has no borders to size it by.
    Message hit;
    hit.kind = MessageKind::ncHitTest;
    const Rect r = windowRect(w);
    // One pixel in from the left side, which the hit test of a normal window reports as the left
    // border.
    hit.x = r.left + 1;
    hit.y = r.top + 200;
    EXPECT_NE(static_cast<HitTest>(defaultWindowProc(w, hit)), HitTest::left);
}

TEST_F(Windows, ADoubleClickOnTheCaptionMaximisesAndRestores)
{
    const WindowId w = makeTopLevel({100, 100, 500, 400});
    // Double-clicks the caption and waits for the maximised state to become the expected one.
    const auto doubleClickCaption = [w](bool expected) {
        // Read anew on each call, because the caption of a maximised window is somewhere else. The
        // point 60 from the left keeps away from the buttons at the right.
        const Rect r = windowRect(w);
        const Point caption{r.left + 60, r.top + systemMetric(SystemMetric::frameHeight) + systemMetric(SystemMetric::captionHeight) / 2};
        // Two clicks as the window system sends them: press, release, then
        // press, double click and release.
        qtTesting::mouse(w, qtTesting::Mouse::press, qtTesting::Button::left, caption);
        qtTesting::mouse(w, qtTesting::Mouse::release, qtTesting::Button::left, caption);
        qtTesting::mouse(w, qtTesting::Mouse::doubleClick, qtTesting::Button::left, caption);
        // A window manager answers in its own time.
        qtTesting::processEvents();
        // Gives the window manager up to twenty more rounds and stops as soon as the state is
        // right. If it never gets there the loop still ends, and the check after the call fails.
        for (int i = 0; i < 20 && isMaximised(w) != expected; ++i)
            qtTesting::processEvents(20);
    };
    doubleClickCaption(true);
    EXPECT_TRUE(isMaximised(w));
    doubleClickCaption(false);
    EXPECT_FALSE(isMaximised(w));
    // Restoring must bring back the exact rectangle from before, not just leave the maximised
    // state.
    EXPECT_EQ(windowRect(w), (Rect{100, 100, 500, 400}));
    // Without the maximise box the caption does nothing of the kind.
    setWindowStyle(w, windowStyle(w) & ~WindowStyle::maximiseBox);
    // The window is already in the expected state, so the extra rounds are skipped and the events
    // processed right after the click are the ones that count.
    doubleClickCaption(false);
    EXPECT_FALSE(isMaximised(w));
    EXPECT_EQ(windowRect(w), (Rect{100, 100, 500, 400}));
}

} // namespace
