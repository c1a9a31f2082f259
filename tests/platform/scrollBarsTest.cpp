// scrollBarsTest.cpp: the scroll bar clamp rule, bars taking client space while shown, and scrolling by mouse.
#include "tests/platform/testSupport.h"

namespace {

// Checks the scroll bars of a child window: how a position is held inside its range, how showing
// or hiding a bar changes the client area, and which requests mouse presses produce. SetUp builds
// a top window with the board inside it, lets pending work run and then clears the log, so a test
// counts only messages it caused itself. The tests set scroll values or press at points the
// headless backend supplies, then read the outcome from scrollInfo, clientRect and the log kept by
// recordingProc. Bar state carries over from one call to the next, so the order of calls within a
// test matters.
class ScrollBars : public HeadlessTest {
protected:
    void SetUp() override
    {
        HeadlessTest::SetUp();
        top = makeWindow(WindowStyle::overlapped | WindowStyle::visible, {0, 0, 800, 600});
        // The client edge takes 2 pixels on each side, so 504 × 404 leaves a round 500 × 400
        // before the bars take their share.
        board = makeWindow(WindowStyle::child | WindowStyle::visible | WindowStyle::clientEdge | WindowStyle::hScroll | WindowStyle::vScroll,
                           {0, 0, 504, 404}, top, 102);
        headless::runUntilIdle();
        clearRecorded();
    }
    WindowId top = noWindow;
    WindowId board = noWindow;
};

// With a page set, the highest position is maximum - page + 1, where the last page ends on the
// maximum: 999 - 100 + 1 = 900, so 950 is cut to 900. A range of 0 to 100 holds 101 values, one
// more than a page of 100, so the bar stays and the position can reach 1.
TEST_F(ScrollBars, PositionIsClampedAndTheBarShownOnlyForMoreThanAPage)
{
    struct Case {
        const char* name;
        ScrollInfo set;
        int32_t position;
        int32_t page; // a page larger than the range is cut to it
        bool shown;
    };
    // The values in set are minimum, maximum, page and position, in that order. One board serves
    // the whole table, so the bar hidden by "range equals the page" must come back for the case
    // after it.
    const Case cases[] = {
        {"inside", {0, 999, 100, 300, 0}, 300, 100, true},
        {"past the last page", {0, 999, 100, 950, 0}, 900, 100, true},
        {"below the minimum", {10, 999, 100, -5, 0}, 10, 100, true},
        {"page zero clamps to maximum", {0, 999, 0, 5000, 0}, 999, 0, true},
        {"range equals the page", {0, 99, 100, 50, 0}, 0, 100, false},
        {"range one more than the page", {0, 100, 100, 50, 0}, 1, 100, true},
        {"empty range", {0, 0, 500, -20, 0}, 0, 1, false},
        {"maximum below minimum", {5, 2, 0, 9, 0}, 5, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setScrollInfo(board, ScrollBar::vertical, c.set, true);
        const ScrollInfo got = scrollInfo(board, ScrollBar::vertical);
        EXPECT_EQ(got.position, c.position);
        EXPECT_EQ(got.page, c.page);
        EXPECT_EQ(got.minimum, c.set.minimum);
        // A hidden bar loses its style bit, so the window style tells whether the bar is shown.
        EXPECT_EQ((windowStyle(board) & WindowStyle::vScroll) != 0, c.shown);
    }
    setScrollInfo(board, ScrollBar::horizontal, {0, 999, 100, 0, 0}, true);
    // Setting only the position obeys the same limits as setting the whole range: 2000 falls back
    // to 900 and -1 to 0.
    setScrollPosition(board, ScrollBar::horizontal, 2000, true);
    EXPECT_EQ(scrollInfo(board, ScrollBar::horizontal).position, 900);
    setScrollPosition(board, ScrollBar::horizontal, -1, true);
    EXPECT_EQ(scrollInfo(board, ScrollBar::horizontal).position, 0);
}

TEST_F(ScrollBars, ShowingAndHidingABarResizesTheClientAreaAtOnce)
{
    EXPECT_EQ(clientRect(board), (Rect{0, 0, 500 - 17, 400 - 17}));
    // The size message arrives from inside setScrollInfo, as a layout that
    // sets both bars in turn expects.
    setScrollInfo(board, ScrollBar::vertical, {0, 0, 383, 0, 0}, true);
    // A range of 0 to 0 fits any page, so the vertical bar goes and its 17 columns return to the
    // client: 483 becomes 500, while the height stays 383 under the horizontal bar. No
    // runUntilIdle comes before this check, because the message must already be there.
    ASSERT_EQ(messagesOf(board, MessageKind::size).size(), 1u);
    EXPECT_EQ(messagesOf(board, MessageKind::size)[0].message.x, 500);
    EXPECT_EQ(messagesOf(board, MessageKind::size)[0].message.y, 383);
    setScrollInfo(board, ScrollBar::horizontal, {0, 0, 500, 0, 0}, true);
    EXPECT_EQ(clientRect(board), (Rect{0, 0, 500, 400}));
    setScrollInfo(board, ScrollBar::horizontal, {0, 1999, 500, 0, 0}, true);
    EXPECT_EQ(clientRect(board), (Rect{0, 0, 500, 383}));
    // One message for each real change: vertical bar hidden, horizontal bar hidden, horizontal bar
    // shown again.
    EXPECT_EQ(messagesOf(board, MessageKind::size).size(), 3u);
    // Setting the same state again sends nothing.
    setScrollInfo(board, ScrollBar::horizontal, {0, 1999, 500, 10, 0}, true);
    EXPECT_EQ(messagesOf(board, MessageKind::size).size(), 3u);
}

TEST_F(ScrollBars, ArrowsPagesAndTheThumbSendScrollRequests)
{
    setScrollInfo(board, ScrollBar::vertical, {0, 999, 100, 0, 0}, true);
    // Returning no value lets the default handling run as well. Only thumbTrack moves the position
    // here, so the line and page presses leave it at 0.
    setReaction([this](WindowId window, const Message& m) -> std::optional<intptr_t> {
        // Follow the thumb as the board does.
        if (window == board && m.kind == MessageKind::vScroll && m.id == static_cast<int32_t>(ScrollRequest::thumbTrack))
            setScrollPosition(board, ScrollBar::vertical, scrollInfo(board, ScrollBar::vertical).trackPosition, true);
        return std::nullopt;
    });
    const auto requests = [this] {
        std::vector<int32_t> out;
        for (const Recorded& r : messagesOf(board, MessageKind::vScroll))
            out.push_back(r.message.id);
        return out;
    };
    const Point down = headless::scrollBarPoint(board, ScrollBar::vertical, ScrollRequest::lineDown);
    headless::mouseDownAt(down);
    headless::mouseUpAt(down);
    EXPECT_EQ(requests(), (std::vector<int32_t>{static_cast<int32_t>(ScrollRequest::lineDown), static_cast<int32_t>(ScrollRequest::endScroll)}));
    clearRecorded();
    const Point page = headless::scrollBarPoint(board, ScrollBar::vertical, ScrollRequest::pageDown);
    headless::mouseDownAt(page);
    headless::mouseUpAt(page);
    EXPECT_EQ(requests(), (std::vector<int32_t>{static_cast<int32_t>(ScrollRequest::pageDown), static_cast<int32_t>(ScrollRequest::endScroll)}));
    clearRecorded();
    // Dragging the thumb to the far end reaches the last page.
    const Point thumb = headless::scrollBarPoint(board, ScrollBar::vertical, ScrollRequest::thumbTrack);
    headless::mouseDownAt(thumb);
    // 1000 pixels is far more than the 383 rows of the client, so the tracked position runs into
    // its limit of 900.
    headless::mouseMoveTo({thumb.x, thumb.y + 1000});
    headless::mouseUpAt({thumb.x, thumb.y + 1000});
    const std::vector<Recorded> got = messagesOf(board, MessageKind::vScroll);
    // The release at the point already reached adds no second thumbTrack, only the final position
    // and the end of the scroll.
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0].message.id, static_cast<int32_t>(ScrollRequest::thumbTrack));
    EXPECT_EQ(got[0].message.value, 900);
    EXPECT_EQ(got[1].message.id, static_cast<int32_t>(ScrollRequest::thumbPosition));
    EXPECT_EQ(got[1].message.value, 900);
    EXPECT_EQ(got[2].message.id, static_cast<int32_t>(ScrollRequest::endScroll));
    EXPECT_EQ(scrollInfo(board, ScrollBar::vertical).position, 900);
}

// The answer to ncHitTest decides where a press goes. With client returned everywhere, a press on
// the arrow reaches the board as an ordinary leftDown and the bar sends no request.
TEST_F(ScrollBars, AProcedureThatAnswersClientEverywhereKeepsTheBarsStill)
{
    setScrollInfo(board, ScrollBar::vertical, {0, 999, 100, 0, 0}, true);
    setReaction([this](WindowId window, const Message& m) -> std::optional<intptr_t> {
        if (window == board && m.kind == MessageKind::ncHitTest)
            return static_cast<intptr_t>(HitTest::client);
        return std::nullopt;
    });
    const Point down = headless::scrollBarPoint(board, ScrollBar::vertical, ScrollRequest::lineDown);
    headless::mouseDownAt(down);
    headless::mouseUpAt(down);
    EXPECT_TRUE(messagesOf(board, MessageKind::vScroll).empty());
    EXPECT_EQ(messagesOf(board, MessageKind::leftDown).size(), 1u);
}

} // namespace
