// scrollBarsTest.cpp: when the bars show, how positions clamp, and which requests the real bars send.
#include "tests/platform_qt/helpers.h"

using namespace qtTest;

namespace {

// Exercises the two standard scroll bars of a child window through real Qt widgets, from the range
// a program sets to the messages its window receives. The fixture builds a board with both bars
// inside a top-level window, and the tests then set ranges, press arrows, drag the thumb or send
// mouse events. What the board received is read back from the shared message log, so a test that
// counts messages clears the log first. The bars send requests, and the stored position changes
// when the program sets it, either directly or from a handler installed with setHandler.
constexpr uint32_t boardStyle = WindowStyle::clientEdge | WindowStyle::hScroll | WindowStyle::vScroll;

class ScrollBars : public QtTest {
protected:
    void SetUp() override
    {
        // The base set-up runs first, before any window is made.
        QtTest::SetUp();
        main = makeTopLevel({50, 50, 650, 500});
        board = makeChild(main, {0, 0, 400, 300}, boardStyle);
        // Lets Qt deal with the events of creation, so a test starts from settled windows. The log
        // is not cleared here and still holds the creation messages.
        qtTesting::processEvents();
    }

    // Filters the log for messages the board received since the last clear. It serves size and
    // mouse messages as well as scroll requests.
    std::vector<Message> requests(MessageKind kind) const { return messagesOf(board, kind); }

    WindowId main = noWindow;
    WindowId board = noWindow;
};

TEST_F(ScrollBars, ShownExactlyWhenTheRangeHoldsMoreThanAPage)
{
    struct Case {
        const char* name;
        // The order is minimum, maximum, page, position and track position.
        ScrollInfo asked;
        bool shown;
        int32_t position;
    };
    // With a page, the highest position is maximum - page + 1: for 0 to 999 and a page of 300 that
    // is 700, so 900 comes back as 700. Without a page it is the maximum itself. A page of 1000
    // covers all thousand values of 0 to 999, so that bar hides and its position is 0.
    const Case cases[] = {
        {"page smaller than the range", {0, 999, 300, 100, 0}, true, 100},
        {"page equal to the range", {0, 999, 1000, 0, 0}, false, 0},
        {"page larger than the range", {0, 99, 500, 0, 0}, false, 0},
        {"position past the end", {0, 999, 300, 900, 0}, true, 700},
        {"position before the start", {0, 999, 300, -40, 0}, true, 0},
        {"no page: up to the maximum", {0, 50, 0, 80, 0}, true, 50},
        {"a range starting above zero", {10, 59, 20, 5, 0}, true, 10},
        {"maximum below minimum", {10, 5, 0, 7, 0}, true, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setScrollInfo(board, ScrollBar::vertical, c.asked, true);
        qtTesting::processEvents();
        EXPECT_EQ(qtTesting::scrollBarShown(board, ScrollBar::vertical), c.shown);
        EXPECT_EQ(scrollInfo(board, ScrollBar::vertical).position, c.position);
        // With no drag under way the track position equals the clamped position, although each
        // case asks for 0.
        EXPECT_EQ(scrollInfo(board, ScrollBar::vertical).trackPosition, c.position);
        // The widget's own value is compared just for a bar that shows.
        if (c.shown) {
            EXPECT_EQ(qtTesting::scrollBarValue(board, ScrollBar::vertical), c.position);
        }
    }
    setScrollInfo(board, ScrollBar::vertical, {0, 999, 300, 0, 0}, true);
    // Setting the position alone keeps the range and page given before, so 1000 is again cut to
    // 999 - 300 + 1 = 700.
    setScrollPosition(board, ScrollBar::vertical, 12, true);
    EXPECT_EQ(scrollInfo(board, ScrollBar::vertical).position, 12);
    setScrollPosition(board, ScrollBar::vertical, 1000, true);
    EXPECT_EQ(scrollInfo(board, ScrollBar::vertical).position, 700);
    EXPECT_EQ(scrollInfo(board, ScrollBar::vertical).page, 300);
}

TEST_F(ScrollBars, TheClientAreaGivesWayToTheBars)
{
    const int32_t edge = systemMetric(SystemMetric::edgeWidth);
    const int32_t vw = systemMetric(SystemMetric::vScrollWidth);
    const int32_t hh = systemMetric(SystemMetric::hScrollHeight);
    // New bars have a range of a hundred and no page: both show.
    EXPECT_EQ(clientRect(board), (Rect{0, 0, 400 - 2 * edge - vw, 300 - 2 * edge - hh}));
    // Drops the size messages of creation, so the counts below cover the range changes alone.
    log().clear();
    // A page of 500 exceeds the hundred values of 0 to 99. The horizontal bar hides and the client
    // area gains its height, while the vertical bar still takes its width.
    setScrollInfo(board, ScrollBar::horizontal, {0, 99, 500, 0, 0}, true);
    EXPECT_EQ(clientRect(board), (Rect{0, 0, 400 - 2 * edge - vw, 300 - 2 * edge}));
    // Read without running the event loop: the size message has to arrive while setScrollInfo
    // runs.
    std::vector<Message> sizes = requests(MessageKind::size);
    ASSERT_EQ(sizes.size(), 1u);
    EXPECT_EQ(sizes[0].x, 400 - 2 * edge - vw);
    EXPECT_EQ(sizes[0].y, 300 - 2 * edge);
    setScrollInfo(board, ScrollBar::vertical, {0, 99, 500, 0, 0}, true);
    EXPECT_EQ(clientRect(board), (Rect{0, 0, 400 - 2 * edge, 300 - 2 * edge}));
    // The same range again changes nothing and says nothing.
    setScrollInfo(board, ScrollBar::vertical, {0, 99, 400, 0, 0}, true);
    // Two in total, one for each bar that went away. The log has not been cleared in between.
    EXPECT_EQ(requests(MessageKind::size).size(), 2u);
    // The bar lies beside the client area, inside the edge.
    setScrollInfo(board, ScrollBar::vertical, {0, 999, 100, 0, 0}, true);
    qtTesting::processEvents();
    const Rect bar = qtTesting::scrollBarRect(board, ScrollBar::vertical);
    const Rect window = windowRect(board);
    EXPECT_EQ(bar.right, window.right - edge);
    EXPECT_EQ(bar.top, window.top + edge);
    EXPECT_EQ(bar.width(), vw);
}

TEST_F(ScrollBars, ArrowsAndTroughOnlyAsk)
{
    setScrollInfo(board, ScrollBar::vertical, {0, 999, 100, 500, 0}, true);
    setScrollInfo(board, ScrollBar::horizontal, {0, 999, 100, 200, 0}, true);
    struct Case {
        const char* name;
        ScrollBar bar;
        qtTesting::BarAction action;
        ScrollRequest request;
    };
    const Case cases[] = {
        {"down arrow", ScrollBar::vertical, qtTesting::BarAction::lineDown, ScrollRequest::lineDown},
        {"up arrow", ScrollBar::vertical, qtTesting::BarAction::lineUp, ScrollRequest::lineUp},
        {"trough below", ScrollBar::vertical, qtTesting::BarAction::pageDown, ScrollRequest::pageDown},
        {"trough left", ScrollBar::horizontal, qtTesting::BarAction::pageUp, ScrollRequest::pageUp},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this the messages of the earlier cases would be counted too, and the test for a
        // single request would fail.
        log().clear();
        qtTesting::scrollBarAction(board, c.bar, c.action);
        const MessageKind kind = c.bar == ScrollBar::vertical ? MessageKind::vScroll : MessageKind::hScroll;
        const std::vector<Message> sent = requests(kind);
        // An action on the bar gives one request and no closing endScroll, unlike the mouse press
        // and release in the last test.
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].id, static_cast<int32_t>(c.request));
        // Nobody moved it: the bar stays where the position says.
        EXPECT_EQ(qtTesting::scrollBarValue(board, c.bar), c.bar == ScrollBar::vertical ? 500 : 200);
    }
    // A procedure that follows the request moves it.
    setHandler([](WindowId window, const Message& m) -> std::optional<intptr_t> {
        if (m.kind != MessageKind::vScroll || m.id != static_cast<int32_t>(ScrollRequest::lineDown))
            return std::nullopt;
        setScrollPosition(window, ScrollBar::vertical, scrollInfo(window, ScrollBar::vertical).position + 10, true);
        return 0;
    });
    qtTesting::scrollBarAction(board, ScrollBar::vertical, qtTesting::BarAction::lineDown);
    EXPECT_EQ(scrollInfo(board, ScrollBar::vertical).position, 510);
    EXPECT_EQ(qtTesting::scrollBarValue(board, ScrollBar::vertical), 510);
}

TEST_F(ScrollBars, DraggingTheThumbTracksThenSettles)
{
    setScrollInfo(board, ScrollBar::vertical, {0, 999, 100, 0, 0}, true);
    std::vector<int32_t> tracked;
    // Reads the track position while the message is being handled, since it holds the thumb's
    // place during the drag and returns to the real position afterwards.
    setHandler([&](WindowId window, const Message& m) -> std::optional<intptr_t> {
        if (m.kind == MessageKind::vScroll && m.id == static_cast<int32_t>(ScrollRequest::thumbTrack))
            tracked.push_back(scrollInfo(window, ScrollBar::vertical).trackPosition);
        return std::nullopt;
    });
    // All three lie within reach, as the highest position here is 999 - 100 + 1 = 900.
    const int32_t positions[] = {50, 120, 300};
    qtTesting::dragScrollThumb(board, ScrollBar::vertical, positions);
    std::vector<std::pair<int32_t, int32_t>> sent;
    for (const Message& m : requests(MessageKind::vScroll))
        sent.emplace_back(m.id, m.value);
    const auto track = static_cast<int32_t>(ScrollRequest::thumbTrack);
    // One thumbTrack for each stop, then thumbPosition with the final value, then endScroll with
    // the value 0. The order is part of the check.
    const std::vector<std::pair<int32_t, int32_t>> expected{
        {track, 50}, {track, 120}, {track, 300},
        {static_cast<int32_t>(ScrollRequest::thumbPosition), 300}, {static_cast<int32_t>(ScrollRequest::endScroll), 0}};
    EXPECT_EQ(sent, expected);
    EXPECT_EQ(tracked, (std::vector<int32_t>{50, 120, 300}));
    // The procedure never set a position: the thumb goes back to it.
    EXPECT_EQ(scrollInfo(board, ScrollBar::vertical).position, 0);
    EXPECT_EQ(qtTesting::scrollBarValue(board, ScrollBar::vertical), 0);
    EXPECT_EQ(scrollInfo(board, ScrollBar::vertical).trackPosition, 0);
}

TEST_F(ScrollBars, ABarClaimedForTheClientAreaDoesNotRespond)
{
    // The paused board reports the client area everywhere.
    setHandler([](WindowId, const Message& m) -> std::optional<intptr_t> {
        if (m.kind == MessageKind::ncHitTest)
            return static_cast<intptr_t>(HitTest::client);
        return std::nullopt;
    });
    setScrollInfo(board, ScrollBar::vertical, {0, 999, 100, 500, 0}, true);
    qtTesting::processEvents();
    const Rect bar = qtTesting::scrollBarRect(board, ScrollBar::vertical);
    // Halfway across the bar and two bar widths up from its end, which is clear of the down arrow
    // and below the thumb at 500.
    const Point trough{(bar.left + bar.right) / 2, bar.bottom - bar.width() * 2};
    qtTesting::mouse(main, qtTesting::Mouse::press, qtTesting::Button::left, trough);
    qtTesting::mouse(main, qtTesting::Mouse::release, qtTesting::Button::left, trough);
    EXPECT_TRUE(requests(MessageKind::vScroll).empty());
    EXPECT_EQ(scrollInfo(board, ScrollBar::vertical).position, 500);
    // The press went to the window as a client press instead, and so did the release.
    const std::vector<Message> downs = requests(MessageKind::leftDown);
    ASSERT_EQ(downs.size(), 1u);
    // The position is in client coordinates even though the point lies to the right of the client
    // area.
    EXPECT_EQ(downs[0].x, screenToClient(board, trough).x);
    EXPECT_EQ(requests(MessageKind::leftUp).size(), 1u);

    // Left to the default hit test, the same press pages down.
    setHandler(nullptr);
    // The first half left mouse messages in the log; the second half starts afresh with the same
    // point.
    log().clear();
    qtTesting::mouse(main, qtTesting::Mouse::press, qtTesting::Button::left, trough);
    qtTesting::mouse(main, qtTesting::Mouse::release, qtTesting::Button::left, trough);
    const std::vector<Message> pages = requests(MessageKind::vScroll);
    // Guards front and back, which may not be called on an empty vector. The first request must be
    // pageDown and the last endScroll.
    ASSERT_FALSE(pages.empty());
    EXPECT_EQ(pages.front().id, static_cast<int32_t>(ScrollRequest::pageDown));
    EXPECT_EQ(pages.back().id, static_cast<int32_t>(ScrollRequest::endScroll));
}

} // namespace
