// platformContractTest.cpp: what every backend answers alike behind platform.h, compiled into each backend's tests.
#include "platform/platform.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

// The one list of received commands, shared by contractProc, which fills it, and the tests, which
// read and clear it. A window procedure is a plain function with no way to the fixture, so the
// list lives here as a static, built on first use. It outlives a test, so it has to be emptied
// between cases and tests or old commands would count again.
std::vector<Message>& commands()
{
    static std::vector<Message> received;
    return received;
}

// Notes each command message and then hands it on with the rest, so that hit tests, scroll bars
// and frames are answered by the backend's own defaultWindowProc and the tests measure that, not
// this procedure.
intptr_t contractProc(WindowId window, const Message& m)
{
    if (m.kind == MessageKind::command)
        commands().push_back(m);
    return defaultWindowProc(window, m);
}

// The full frame the tests start from. CaptionButtonsFollowTheStyle clears single bits from it, so
// it has to carry the system menu and both boxes for those cases to mean anything.
constexpr uint32_t ownFrame = WindowStyle::overlapped | WindowStyle::ownFrame;

class Contract : public ::testing::Test {
protected:
    void TearDown() override
    {
        // The menu and the mouse capture go first, while their windows still exist; a test that
        // stopped at a failed ASSERT may have left either behind.
        closePopupMenu();
        releaseCapture();
        // A test may already have destroyed a window it made, hence the check before each one.
        for (const WindowId w : made)
            if (windowExists(w))
                destroyWindow(w);
        // Cleared last, so a command that arrives while the windows go down does not reach the
        // next test.
        commands().clear();
    }

    // Creates, shows and records a window. The default rectangle is 400 wide and 300 high, and the
    // hit tests count on it: buttonsOf(400), x = 398 for the right border and y = 298 for the
    // bottom one. Changing it means changing those numbers.
    WindowId topLevel(uint32_t style, const Rect& rect = {100, 100, 500, 400})
    {
        WindowSpec spec;
        spec.title = "Contract";
        spec.style = style;
        spec.rect = rect;
        spec.proc = contractProc;
        const WindowId w = createWindow(spec);
        showWindow(w, ShowCommand::normal);
        made.push_back(w);
        return w;
    }

    // The rectangle is in the parent's client coordinates. The child is not entered in made, so
    // TearDown names only its top-level parent.
    WindowId child(WindowId parent, uint32_t style, const Rect& rect)
    {
        WindowSpec spec;
        spec.parent = parent;
        spec.style = WindowStyle::child | WindowStyle::visible | style;
        spec.rect = rect;
        spec.proc = contractProc;
        return createWindow(spec);
    }

    // Asks the window itself, through a message sent and answered at once. The message carries
    // screen coordinates, so the window's corner is added: in a window at (100, 100) the point (1,
    // 150) is asked as (101, 250). Other windows lying over the same spot make no difference.
    static HitTest hitAt(WindowId w, Point windowPoint)
    {
        const Rect wr = windowRect(w);
        Message m;
        m.kind = MessageKind::ncHitTest;
        m.x = wr.left + windowPoint.x;
        m.y = wr.top + windowPoint.y;
        return static_cast<HitTest>(sendMessage(w, m));
    }

    // Lets a backend with an event loop of its own catch up.
    static void settle(WindowId w) { dispatchPendingMessages(w, false); }

    std::vector<WindowId> made;
};

int32_t metric(SystemMetric m) { return systemMetric(m); }

// The caption buttons of an own-frame window of width W, in window coordinates.
struct Buttons {
    // The order matters: buttonsOf fills the three by position.
    Rect close, maximise, minimise;
};
// Works from the right edge inwards, two pixels inside the frame. With a frame of 4, caption
// buttons of 18 × 18 and a caption of 19, a width of 400 gives w = 16, h = 14, top = 6 and right =
// 394: close covers columns 378 to 393, maximise 360 to 375 after a gap of two, and minimise 344
// to 359 with no gap.
Buttons buttonsOf(int32_t width)
{
    const int32_t w = metric(SystemMetric::captionButtonWidth) - 2;
    // The lower of the two heights counts, so that a button never stands out of a caption lower
    // than itself; the 4 leaves two rows above and two below.
    const int32_t h = std::min(metric(SystemMetric::captionButtonHeight), metric(SystemMetric::captionHeight)) - 4;
    const int32_t top = metric(SystemMetric::frameHeight) + 2;
    const int32_t right = width - metric(SystemMetric::frameWidth) - 2;
    const Rect close{right - w, top, right, top + h};
    const Rect maximise{close.left - 2 - w, top, close.left - 2, top + h};
    return {close, maximise, {maximise.left - w, top, maximise.left, top + h}};
}

// Right and bottom are exclusive, yet the halved sum still falls inside a rectangle that is not
// empty: columns 360 to 375 are stored as 360 and 376 and give 368.
Point centre(const Rect& r) { return {(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

TEST_F(Contract, FrameHitTestFindsEveryPartOfAnOwnFrame)
{
    const WindowId w = topLevel(ownFrame);
    const Buttons b = buttonsOf(400);
    // A corner reaches as far along the edges as a caption button is wide, so column corner - 1 of
    // the top border still sizes diagonally and column corner no longer does.
    const int32_t corner = metric(SystemMetric::captionButtonWidth);
    // The caption's second row, one above the buttons' first, so these points cannot touch a
    // button whatever their x.
    const int32_t captionY = metric(SystemMetric::frameHeight) + 1;
    struct Case {
        const char* name;
        Point at;
        HitTest hit;
    };
    // The cases go in pairs on either side of a boundary, because rectangles leave out their right
    // and bottom: right - 1 still hits a button, and the column left of its first belongs to the
    // caption again.
    const Case cases[] = {
        {"client", {200, 150}, HitTest::client},
        {"caption", {150, captionY}, HitTest::caption},
        {"the icon at the caption's left end", {metric(SystemMetric::frameWidth) + 2, captionY}, HitTest::systemMenu},
        {"just right of the icon", {metric(SystemMetric::frameWidth) + metric(SystemMetric::captionHeight), captionY},
         HitTest::caption},
        {"close button", centre(b.close), HitTest::closeButton},
        {"close button's first column", {b.close.left, b.close.top}, HitTest::closeButton},
        {"close button's last pixel", {b.close.right - 1, b.close.bottom - 1}, HitTest::closeButton},
        {"the gap left of the close button", {b.close.left - 1, b.close.top}, HitTest::caption},
        {"below the buttons", {b.close.left, b.close.bottom}, HitTest::caption},
        {"maximise button", centre(b.maximise), HitTest::maximiseButton},
        {"maximise button's last column", {b.maximise.right - 1, b.maximise.top}, HitTest::maximiseButton},
        {"minimise button", centre(b.minimise), HitTest::minimiseButton},
        {"left of the minimise button", {b.minimise.left - 1, b.minimise.top}, HitTest::caption},
        {"left border", {1, 150}, HitTest::left},
        {"right border", {398, 150}, HitTest::right},
        {"top border", {200, 1}, HitTest::top},
        {"bottom border", {200, 298}, HitTest::bottom},
        {"top-left corner", {1, 1}, HitTest::topLeft},
        {"the corner's last column along the top", {corner - 1, 1}, HitTest::topLeft},
        {"past the corner along the top", {corner, 1}, HitTest::top},
        {"the corner's last row along the right", {398, corner - 1}, HitTest::topRight},
        {"past the corner along the right", {398, corner}, HitTest::right},
        {"bottom-left corner", {1, 298}, HitTest::bottomLeft},
        {"bottom-right corner", {398, 298}, HitTest::bottomRight},
        {"outside", {-5, 150}, HitTest::nowhere},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(hitAt(w, c.at), c.hit);
    }
}

TEST_F(Contract, CaptionButtonsFollowTheStyle)
{
    const Buttons b = buttonsOf(400);
    struct Case {
        const char* name;
        uint32_t style;
        HitTest atClose, atMaximise, atMinimise;
    };
    // Taking away one box leaves both places answering as buttons; only without both do they turn
    // into caption. Without the system menu all three go, even though both box styles are still
    // set.
    const Case cases[] = {
        // A greyed button still lies where it is drawn (the main window while paused).
        {"no maximise box", ownFrame & ~WindowStyle::maximiseBox, HitTest::closeButton, HitTest::maximiseButton,
         HitTest::minimiseButton},
        {"no minimise box", ownFrame & ~WindowStyle::minimiseBox, HitTest::closeButton, HitTest::maximiseButton,
         HitTest::minimiseButton},
        {"neither box", ownFrame & ~(WindowStyle::minimiseBox | WindowStyle::maximiseBox), HitTest::closeButton,
         HitTest::caption, HitTest::caption},
        {"no close box: no buttons at all", ownFrame & ~WindowStyle::systemMenu, HitTest::caption, HitTest::caption,
         HitTest::caption},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case has a window of its own at the same place and size, so the one set of
        // rectangles in b fits them all. The windows pile up until TearDown.
        const WindowId w = topLevel(c.style);
        EXPECT_EQ(hitAt(w, centre(b.close)), c.atClose);
        EXPECT_EQ(hitAt(w, centre(b.maximise)), c.atMaximise);
        EXPECT_EQ(hitAt(w, centre(b.minimise)), c.atMinimise);
    }
}

TEST_F(Contract, AChildsScrollBarsAreHitAsScrollBars)
{
    const WindowId parent = topLevel(ownFrame);
    const WindowId board = child(parent, WindowStyle::clientEdge | WindowStyle::hScroll | WindowStyle::vScroll, {0, 0, 300, 200});
    // From the outside in, a child has its edge, then the bars, then the client area. With an edge
    // of 2 and a bar of 16, the vertical bar covers columns 282 to 297 of the 300, and the case
    // below asks at 290.
    const int32_t edge = metric(SystemMetric::edgeWidth);
    const int32_t bar = metric(SystemMetric::vScrollWidth);
    const int32_t barHeight = metric(SystemMetric::hScrollHeight);
    struct Case {
        const char* name;
        Point at;
        HitTest hit;
    };
    const Case cases[] = {
        {"client", {100, 100}, HitTest::client},
        {"vertical bar", {300 - edge - bar / 2, 100}, HitTest::vScroll},
        {"horizontal bar", {100, 200 - edge - barHeight / 2}, HitTest::hScroll},
        {"the box between the bars", {300 - edge - 1, 200 - edge - 1}, HitTest::border},
        {"client edge", {0, 100}, HitTest::border},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(hitAt(board, c.at), c.hit);
    }
}

TEST_F(Contract, ScrollBarsSettleWhatTheyAreAsked)
{
    const WindowId parent = topLevel(ownFrame);
    const WindowId board = child(parent, WindowStyle::hScroll | WindowStyle::vScroll, {0, 0, 300, 200});
    // Read before anything is set, to pin down the range a new bar starts with.
    const ScrollInfo fresh = scrollInfo(board, ScrollBar::vertical);
    EXPECT_EQ(fresh.minimum, 0);
    EXPECT_EQ(fresh.maximum, 100);
    EXPECT_EQ(fresh.page, 0);
    setScrollInfo(board, ScrollBar::horizontal, {0, 0, 1000, 0, 0}, true); // hidden: the height stays put
    struct Case {
        const char* name;
        ScrollInfo set;
        int32_t maximum, page, position;
        bool shown;
    };
    // The position is held between the minimum and maximum - page + 1, or the maximum itself for
    // page zero: 0 to 999 with page 100 ends at 900. A page that covers the range hides the bar: 0
    // to 99 holds 100 values, so page 500 is cut to 100 and the position falls to 0. The widest
    // range holds 2^32 values, more than 32 bits can count, so a backend has to reckon it in a
    // wider type.
    const Case cases[] = {
        {"inside", {0, 999, 100, 300, 0}, 999, 100, 300, true},
        {"past the last page", {0, 999, 100, 950, 0}, 999, 100, 900, true},
        {"below the minimum", {10, 999, 100, -5, 0}, 999, 100, 10, true},
        {"page zero: up to the maximum", {0, 999, 0, 5000, 0}, 999, 0, 999, true},
        {"range equal to the page", {0, 99, 100, 50, 0}, 99, 100, 0, false},
        {"range one more than the page", {0, 100, 100, 50, 0}, 100, 100, 1, true},
        {"page larger than the range is cut to it", {0, 99, 500, 50, 0}, 99, 100, 0, false},
        {"maximum below the minimum", {5, 2, 0, 9, 0}, 5, 0, 5, true},
        {"the widest range", {INT32_MIN, INT32_MAX, 100, INT32_MAX, 0}, INT32_MAX, 100, INT32_MAX - 99, true},
    };
    const int32_t width = 300;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setScrollInfo(board, ScrollBar::vertical, c.set, true);
        const ScrollInfo got = scrollInfo(board, ScrollBar::vertical);
        EXPECT_EQ(got.minimum, c.set.minimum);
        EXPECT_EQ(got.maximum, c.maximum);
        EXPECT_EQ(got.page, c.page);
        EXPECT_EQ(got.position, c.position);
        // The cases pass 0 as the track position, yet reading it back has to give the settled
        // position while no drag is going on.
        EXPECT_EQ(got.trackPosition, c.position);
        // The board has no client edge, so its client area is the full 300 columns less the bar,
        // and the width tells whether the bar is shown.
        EXPECT_EQ(clientRect(board).right, width - (c.shown ? metric(SystemMetric::vScrollWidth) : 0));
    }
    // Setting the position alone obeys the same limits as setting the whole bar: 2000 becomes 900
    // and -1 becomes 0.
    setScrollInfo(board, ScrollBar::vertical, {0, 999, 100, 0, 0}, true);
    setScrollPosition(board, ScrollBar::vertical, 2000, true);
    EXPECT_EQ(scrollInfo(board, ScrollBar::vertical).position, 900);
    setScrollPosition(board, ScrollBar::vertical, -1, true);
    EXPECT_EQ(scrollInfo(board, ScrollBar::vertical).position, 0);
}

TEST_F(Contract, ToolbarButtonsTrackThePressAndPostOnRelease)
{
    const WindowId parent = topLevel(ownFrame);
    const Point size{25, 23};
    const int32_t ids[] = {32771, 32772, 32773};
    // Three buttons of 25 columns and four more for the edge, 23 rows and three more. Button i
    // starts at column 25 * i, so the second covers 25 to 49 and the third 50 to 74.
    const WindowId toolbar = createToolbar(parent, 100, {2, 2, 2 + 3 * 25 + 4, 2 + 26}, size, ids);
    ASSERT_NE(toolbar, noWindow);
    // The third button stays greyed for the whole test; the case that presses at (62, 11) needs it
    // so.
    enableToolbarButton(toolbar, 32773, false);
    const auto mouse = [&](MessageKind kind, Point at) {
        Message m;
        m.kind = kind;
        m.x = at.x;
        m.y = at.y;
        // Moves carry the left button as held, as in a real drag; only the release reports no
        // button down.
        m.keys = kind == MessageKind::leftUp ? 0 : MouseKeys::left;
        sendMessage(toolbar, m);
    };
    const Point second{37, 11};
    // Below the strip, which is 26 rows high, but in the second button's columns, so only the y
    // decides that the mouse has left it.
    const Point away{37, 60};
    struct Step {
        MessageKind kind;
        Point at;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
        bool disableWhileHeld;
        bool pressedAtEnd; // drawn pressed
        bool held;         // the toolbar still follows the mouse
        std::vector<int32_t> posted;
    };
    // Drawn pressed and held are separate: dragging off lifts the button but keeps the capture, so
    // coming back can press it again. Greying it ends both at once, and the release that follows
    // posts nothing.
    const Case cases[] = {
        {"pressed and released on a button", {{MessageKind::leftDown, second}, {MessageKind::leftUp, second}}, false, false, false, {32772}},
        {"held: drawn pressed", {{MessageKind::leftDown, second}}, false, true, true, {}},
        {"dragged off: no longer pressed", {{MessageKind::leftDown, second}, {MessageKind::mouseMove, away}}, false, false, true, {}},
        {"released off the button", {{MessageKind::leftDown, second}, {MessageKind::mouseMove, away}, {MessageKind::leftUp, away}},
         false, false, false, {}},
        {"dragged off and back", {{MessageKind::leftDown, second}, {MessageKind::mouseMove, away}, {MessageKind::mouseMove, second},
          {MessageKind::leftUp, second}}, false, false, false, {32772}},
        {"a greyed button takes no press", {{MessageKind::leftDown, {62, 11}}}, false, false, false, {}},
        {"greyed while held: it lets go", {{MessageKind::leftDown, second}}, true, false, false, {}},
        {"greyed while held, then released", {{MessageKind::leftDown, second}, {MessageKind::leftUp, second}}, true, false, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases that grey the button while it is held leave it greyed, so each case starts by
        // enabling it again.
        enableToolbarButton(toolbar, 32772, true);
        for (size_t i = 0; i < c.steps.size(); ++i) {
            mouse(c.steps[i].kind, c.steps[i].at);
            // Greyed right after the first step, the press, and before any release.
            if (c.disableWhileHeld && i == 0)
                enableToolbarButton(toolbar, 32772, false);
        }
        // The command is posted, not sent, so the parent has it only after its queue has run.
        settle(parent);
        EXPECT_EQ(toolbarButton(toolbar, 1)->pressed, c.pressedAtEnd);
        EXPECT_EQ(captureWindow() == toolbar, c.held);
        std::vector<int32_t> posted;
        for (const Message& m : commands())
            posted.push_back(m.id);
        EXPECT_EQ(posted, c.posted);
        commands().clear();
        // Ends the press that the held cases leave open. The release is off the button so that it
        // posts no command, and the list is cleared once more before the next case.
        mouse(MessageKind::leftUp, away);
        settle(parent);
        commands().clear();
    }
    // A button without width makes no toolbar.
    EXPECT_EQ(createToolbar(parent, 101, {0, 0, 100, 26}, {0, 23}, ids), noWindow);
}

TEST_F(Contract, RubberBandFlipsItsOutlineInsideTheClientArea)
{
    const WindowId parent = topLevel(ownFrame);
    const WindowId w = child(parent, WindowStyle::clientEdge, {0, 0, 120, 80});
    settle(parent);
    const int32_t edge = metric(SystemMetric::edgeWidth);
    Surface grey;
    // As large as the whole window, so it covers the client area, which is smaller by the edge on
    // each side.
    ASSERT_TRUE(createSurface(grey, 120, 80, 32));
    fillRect(grey, surfaceRect(grey), 0x00336699);
    presentSurface(w, grey, surfaceRect(grey), {0, 0});
    // The shown image includes the frame, so points are in window coordinates; client points need
    // the edge added. The top byte is no colour and is masked off.
    const auto pixel = [&](Point windowPoint) { return *pixelAt(*shownImage(w), windowPoint.x, windowPoint.y) & 0x00FFFFFFu; };
    // Taken before the first flip, as the colour the frame must keep.
    const uint32_t frame = pixel({0, 0});
    const uint32_t flipped = 0x00336699u ^ 0x00FFFFFFu;
    // With one row, the outline's top and bottom are the same line. Flipped twice it would vanish,
    // so the backend has to flip it once. The right end is exclusive: column 39 is in, column 40
    // is not.
    const Rect band{-5, 10, 40, 11}; // one row high, off the left of the client area
    struct Case {
        const char* name;
        Point at; // client coordinates
        uint32_t withBand;
    };
    const Case cases[] = {
        {"on the row", {20, 10}, flipped},
        {"its first client column", {0, 10}, flipped},
        {"its last column", {39, 10}, flipped},
        {"past its end", {40, 10}, 0x00336699},
        {"below the row", {20, 11}, 0x00336699},
    };
    // The first round draws the band and the second takes it away: flipping 0x00336699 gives
    // 0x00CC9966, and flipping that gives 0x00336699 back.
    for (int round = 0; round < 2; ++round) {
        xorRectOutlineOnWindow(w, band);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            EXPECT_EQ(pixel({edge + c.at.x, edge + c.at.y}), round == 0 ? c.withBand : 0x00336699u);
        }
        // This point is on the band's row, left of the client area. With an edge of 2 it is client
        // column -2, which the band, starting at -5, would cover if it were not clipped.
        EXPECT_EQ(pixel({0, edge + 10}), frame); // the frame is never drawn on
    }
}

} // namespace

TEST_F(Contract, APopupMenuFollowsTheKeysAndTheMouseAndPostsWhatIsChosen)
{
    const WindowId owner = topLevel(ownFrame);
    // Row 1 is greyed and row 2 is the separator, so only rows 0 and 3 can be chosen, and the keys
    // have to step over two rows of different kinds.
    const std::vector<MenuItem> items = {{1, "One", "Ctrl+1", true, false}, {2, "Two (greyed)", "", false, false},
                                         {0, "", "", true, false}, {3, "Three", "", true, true}};
    const Rect wr = windowRect(owner);
    const Point at{wr.left + 20, wr.top + 30};
    const int32_t row = metric(SystemMetric::captionHeight) + 2;
    constexpr int32_t border = 3;
    constexpr int32_t separator = 7;
    enum class Act { down, up, enter, escape, hover, release, pressOutside };
    struct Step {
        Act act;
        // Key steps and the press outside leave it at 0, which is a valid row, so the lookup in
        // the loop holds for them too.
        int32_t item = 0; // hover and release: on this item's row
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
        // A row index, with -1 for no row; posted holds command numbers instead. Row 0 posts
        // command 1, while row 3 happens to post command 3.
        int32_t highlighted; // −2: the menu has closed
        std::vector<int32_t> posted;
    };
    // In each case that closes the menu, the closing step is the last one. A step after it would
    // be sent to a window that is gone.
    const Case cases[] = {
        {"Down from nothing: the first item", {{Act::down}}, 0, {}},
        {"Down passes the greyed item and the separator", {{Act::down}, {Act::down}}, 3, {}},
        {"Down round the end", {{Act::down}, {Act::down}, {Act::down}}, 0, {}},
        {"Up from nothing: the last item", {{Act::up}}, 3, {}},
        {"Enter chooses the highlighted item", {{Act::down}, {Act::enter}}, -2, {1}},
        {"Enter with nothing highlighted does nothing", {{Act::enter}}, -1, {}},
        {"Escape closes", {{Act::down}, {Act::escape}}, -2, {}},
        {"hover highlights", {{Act::hover, 3}}, 3, {}},
        {"a greyed item is not highlighted", {{Act::hover, 1}}, -1, {}},
        {"a release on an item chooses it", {{Act::hover, 3}, {Act::release, 3}}, -2, {3}},
        {"a release on a greyed item does nothing", {{Act::release, 1}}, -1, {}},
        {"a press outside closes", {{Act::pressOutside}}, -2, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const WindowId menu = openPopupMenu(owner, items, at, 120);
        ASSERT_NE(menu, noWindow);
        ASSERT_EQ(popupMenuWindow(), menu);
        // Taken once, before the steps, because the loop needs the rows and a closed menu has no
        // state left to ask for.
        const std::optional<PopupMenuState> s = popupMenuState(menu);
        ASSERT_TRUE(s);
        ASSERT_EQ(s->rows.size(), items.size());
        EXPECT_EQ(s->rows[0], (Rect{border, border, border + 120, border + row}));
        EXPECT_EQ(s->rows[2].height(), separator);
        // The 120 is the width of the rows, and the border comes on top: 126 in all. With a
        // caption of 19 a row is 21 high, and the menu is 3 * 21 + 7 + 6 = 76.
        EXPECT_EQ(s->size, (Point{120 + 2 * border, 3 * row + separator + 2 * border}));
        EXPECT_EQ(windowRect(menu), (Rect{at.x, at.y, at.x + s->size.x, at.y + s->size.y}));
        EXPECT_EQ(captureWindow(), menu);
        for (const Step& step : c.steps) {
            Message m;
            const Rect r = s->rows[static_cast<size_t>(step.item)];
            m.x = (r.left + r.right) / 2;
            m.y = (r.top + r.bottom) / 2;
            switch (step.act) {
            case Act::down: m.kind = MessageKind::keyDown; m.id = static_cast<int32_t>(Key::down); break;
            case Act::up: m.kind = MessageKind::keyDown; m.id = static_cast<int32_t>(Key::up); break;
            case Act::enter: m.kind = MessageKind::keyDown; m.id = static_cast<int32_t>(Key::enter); break;
            case Act::escape: m.kind = MessageKind::keyDown; m.id = static_cast<int32_t>(Key::escape); break;
            case Act::hover: m.kind = MessageKind::mouseMove; break;
            case Act::release: m.kind = MessageKind::leftUp; break;
            // Left of and above the menu's own corner, replacing the row's centre worked out
            // before the switch.
            case Act::pressOutside: m.kind = MessageKind::leftDown; m.x = -5; m.y = -5; break;
            }
            sendMessage(menu, m);
        }
        // The choice is posted to the owner, so its queue has to run before the list is compared.
        settle(owner);
        if (c.highlighted == -2) {
            EXPECT_EQ(popupMenuWindow(), noWindow);
            EXPECT_FALSE(windowExists(menu));
            EXPECT_NE(captureWindow(), menu);
        } else {
            // An ASSERT, since the next line reads through the optional.
            ASSERT_TRUE(popupMenuState(menu));
            EXPECT_EQ(popupMenuState(menu)->highlighted, c.highlighted);
        }
        std::vector<int32_t> posted;
        for (const Message& m : commands())
            posted.push_back(m.id);
        EXPECT_EQ(posted, c.posted);
        commands().clear();
        // Cases that end with the menu open would otherwise hand it on to the next one.
        closePopupMenu();
    }
    // Asked to open past the screen's corner, the menu stays on the screen.
    const Point screen = screenSize();
    // Opening 10 pixels from the corner leaves no room for 126 columns, so the menu has to move
    // left and up until its right and bottom edges lie exactly on the screen's.
    const WindowId corner = openPopupMenu(owner, items, {screen.x - 10, screen.y - 10}, 120);
    ASSERT_NE(corner, noWindow);
    const Rect r = windowRect(corner);
    EXPECT_EQ(r.right, screen.x);
    EXPECT_EQ(r.bottom, screen.y);
    closePopupMenu();
    // A menu without items does not open.
    EXPECT_EQ(openPopupMenu(owner, {}, at, 120), noWindow);
}
