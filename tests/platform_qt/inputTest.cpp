// inputTest.cpp: mouse messages in client coordinates, capture, cursors, cancel mode and the wheel.
#include "tests/platform_qt/helpers.h"

using namespace qtTest;

namespace {

// Drives the mouse and the wheel against a child window, the board, and reads back from the log
// what the board and its parent received. The fixture builds both windows before each test and
// keeps the board's screen origin, through which the tests aim their mouse events. Handlers
// installed by a test take capture or choose a cursor; where they return nothing, the default
// procedure goes on with the message.
class Input : public QtTest {
protected:
    // The base class goes first, as it empties the log and removes the hook; the messages of
    // making these windows are therefore in the log when a test starts.
    void SetUp() override
    {
        QtTest::SetUp();
        main = makeTopLevel({100, 100, 500, 400});
        board = makeChild(main, {20, 10, 220, 110});
        qtTesting::processEvents();
        origin = clientToScreen(board, {0, 0});
    }

    // Turns a point in the board's client area into a screen point. Negative or large values are
    // allowed and aim outside the board. The origin is read once in SetUp, so a test that moves a
    // window would have to read it again.
    Point at(int32_t x, int32_t y) const { return {origin.x + x, origin.y + y}; }

    WindowId main = noWindow;
    WindowId board = noWindow;
    Point origin;
};

TEST_F(Input, ButtonsAndMovesInClientCoordinates)
{
    using qtTesting::Button;
    using qtTesting::Mouse;
    qtTesting::mouse(main, Mouse::move, Button::none, at(5, 6));
    qtTesting::mouse(main, Mouse::press, Button::left, at(10, 20), KeyModifiers::shift);
    qtTesting::mouse(main, Mouse::move, Button::left, at(12, 22));
    qtTesting::mouse(main, Mouse::release, Button::left, at(12, 22));
    qtTesting::mouse(main, Mouse::press, Button::right, at(30, 40), KeyModifiers::control);
    qtTesting::mouse(main, Mouse::release, Button::right, at(30, 40));
    // The keys give the state after the event: a press includes its own button, a release no
    // longer does.
    struct Expected {
        MessageKind kind;
        int32_t x, y;
        uint32_t keys;
    };
    // The mouse gets to a point before it is pressed there; those moves are
    // left out of the comparison, the ones asked for are kept.
    const Expected expected[] = {
        {MessageKind::mouseMove, 5, 6, 0},
        {MessageKind::leftDown, 10, 20, MouseKeys::left | MouseKeys::shift},
        {MessageKind::mouseMove, 12, 22, MouseKeys::left},
        {MessageKind::leftUp, 12, 22, 0},
        {MessageKind::rightDown, 30, 40, MouseKeys::right | MouseKeys::control},
        {MessageKind::rightUp, 30, 40, 0},
    };
    std::vector<Message> got;
    for (const Recorded& r : log()) {
        const Message& m = r.message;
        if (r.window != board)
            continue;
        const bool button = m.kind == MessageKind::leftDown || m.kind == MessageKind::leftUp ||
                            m.kind == MessageKind::rightDown || m.kind == MessageKind::rightUp;
        // The point 12, 22 counts only with a key or button held, which tells the requested drag
        // from a plain move there.
        const bool askedMove = m.kind == MessageKind::mouseMove && ((m.x == 5 && m.y == 6) || (m.x == 12 && m.y == 22 && m.keys));
        if (button || askedMove)
            got.push_back(m);
    }
    // The loop below indexes both lists by the same number, so a difference in length has to stop
    // the test here.
    ASSERT_EQ(got.size(), std::size(expected));
    for (size_t i = 0; i < got.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(got[i].kind, expected[i].kind);
        EXPECT_EQ(got[i].x, expected[i].x);
        EXPECT_EQ(got[i].y, expected[i].y);
        EXPECT_EQ(got[i].keys, expected[i].keys);
    }
    // Every move over the window first asks about the cursor, with the hit test's answer.
    const std::vector<Message> cursors = messagesOf(board, MessageKind::setCursor);
    ASSERT_FALSE(cursors.empty());
    EXPECT_EQ(cursors.front().id, static_cast<int32_t>(HitTest::client));
    EXPECT_EQ(countOf(main, MessageKind::leftDown), 0u);
}

TEST_F(Input, CaptureKeepsTheMouseOutsideTheWindow)
{
    // Capture is taken and given up inside the handler, but it returns nothing, so the default
    // procedure still sees both messages.
    setHandler([](WindowId window, const Message& m) -> std::optional<intptr_t> {
        if (m.kind == MessageKind::leftDown)
            setCapture(window);
        if (m.kind == MessageKind::leftUp)
            releaseCapture();
        return std::nullopt;
    });
    using qtTesting::Button;
    using qtTesting::Mouse;
    qtTesting::mouse(main, Mouse::press, Button::left, at(10, 10));
    EXPECT_EQ(captureWindow(), board);
    qtTesting::mouse(main, Mouse::move, Button::left, at(-15, -8));
    qtTesting::mouse(main, Mouse::move, Button::left, at(300, 150)); // over the parent, outside the board
    qtTesting::mouse(main, Mouse::release, Button::left, at(300, 150));
    EXPECT_EQ(captureWindow(), noWindow);
    const std::vector<Message> moves = messagesOf(board, MessageKind::mouseMove);
    // Guards the index below, which reaches for the last move but one. The two requested moves
    // have to be the last ones, so the release may not add another at the end.
    ASSERT_GE(moves.size(), 2u);
    EXPECT_EQ(moves[moves.size() - 2].x, -15);
    EXPECT_EQ(moves[moves.size() - 2].y, -8);
    EXPECT_EQ(moves.back().x, 300);
    // The release reaches the board although the mouse is over the parent, and in the board's own
    // coordinates.
    const std::vector<Message> ups = messagesOf(board, MessageKind::leftUp);
    ASSERT_EQ(ups.size(), 1u);
    EXPECT_EQ(ups[0].x, 300);
    EXPECT_EQ(countOf(main, MessageKind::mouseMove), 0u);
}

TEST_F(Input, ThePopupOfAMessageBoxCancelsTheCapture)
{
    setCapture(board);
    // The message box blocks until it is answered, so the click has to come from the timer that
    // whileModal sets up. The result type is spelled out because it cannot be deduced from a
    // lambda.
    const DialogResult r = whileModal<DialogResult>(
        main, [](WindowId popup) { qtTesting::clickMessageBoxButton(popup, DialogResult::ok); },
        [this] { return messageBox(main, "Time is up", "Tilvern", MessageBoxButtons::ok); });
    EXPECT_EQ(r, DialogResult::ok);
    EXPECT_EQ(countOf(board, MessageKind::cancelMode), 1u);
    EXPECT_EQ(captureWindow(), noWindow);
}

TEST_F(Input, TheProcedureChoosesTheCursor)
{
    const CursorId cross = standardCursor(StandardCursor::cross);
    // Returning 1 tells the caller that the cursor has been chosen; outside the client area the
    // default procedure decides.
    setHandler([cross](WindowId, const Message& m) -> std::optional<intptr_t> {
        if (m.kind == MessageKind::setCursor && m.id == static_cast<int32_t>(HitTest::client)) {
            setCursor(cross);
            return 1;
        }
        return std::nullopt;
    });
    qtTesting::mouse(main, qtTesting::Mouse::move, qtTesting::Button::none, at(50, 50));
    EXPECT_EQ(qtTesting::cursorShown(board), cross);
    // Without a handler, the next move over the board must bring back the arrow rather than leave
    // the cross.
    setHandler(nullptr);
    qtTesting::mouse(main, qtTesting::Mouse::move, qtTesting::Button::none, at(51, 50));
    EXPECT_EQ(qtTesting::cursorShown(board), standardCursor(StandardCursor::arrow));
}

TEST_F(Input, CursorsFromMasks)
{
    // One bit a pixel makes 4 bytes a row and 128 bytes a mask. AND bits set with XOR bits clear
    // leave the screen as it is, so the cursor starts out transparent.
    CursorImage good;
    good.width = 32;
    good.height = 32;
    good.hotSpot = {3, 4};
    good.andMask.assign(32 * 4, 0xFF);
    good.xorMask.assign(32 * 4, 0x00);
    // Byte 1 of a row covers x from 8 to 15 and byte 2 covers 16 to 23; in row 8 these are bytes
    // 33 and 34. Clearing AND alone gives black, setting XOR alone gives inversion.
    for (int y = 8; y < 24; ++y) {
        good.andMask[static_cast<size_t>(y * 4 + 1)] = 0x00; // a black bar
        good.xorMask[static_cast<size_t>(y * 4 + 2)] = 0xFF; // and an inverted one
    }
    struct Case {
        const char* name;
        CursorImage image;
        bool made;
    };
    CursorImage shortMask = good;
    shortMask.xorMask.resize(10);
    CursorImage empty = good;
    empty.width = 0;
    CursorImage huge = good;
    huge.width = 4096;
    CursorImage wild = good;
    wild.hotSpot = {500, -3}; // pulled inside
    const Case cases[] = {
        {"a 32 by 32 cursor", good, true},
        {"a mask too short", shortMask, false},
        {"no width", empty, false},
        {"too large", huge, false},
        {"hot spot outside", wild, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CursorId id = createCursor(c.image);
        EXPECT_EQ(id != noCursor, c.made);
        if (id == noCursor)
            continue;
        // Ids of made cursors come after those of the standard ones, so the two cannot be
        // confused.
        EXPECT_GT(id, standardCursor(StandardCursor::wait));
        setHandler([id](WindowId, const Message& m) -> std::optional<intptr_t> {
            if (m.kind != MessageKind::setCursor)
                return std::nullopt;
            setCursor(id);
            return 1;
        });
        // The id shifts the point, so a cursor with another id is tried at another place. The sum
        // has to stay within the board's width of 200.
        qtTesting::mouse(main, qtTesting::Mouse::move, qtTesting::Button::none, at(40 + static_cast<int32_t>(id), 40));
        EXPECT_EQ(qtTesting::cursorShown(board), id);
        destroyCursor(id);
    }
}

TEST_F(Input, TheWheelSpeaksToTheFocusWindow)
{
    const WindowId other = makeChild(main, {230, 10, 330, 110});
    setFocus(board);
    qtTesting::processEvents();
    // The wheel is turned over the other child while the board has the focus. Its position stays
    // in screen coordinates, unlike that of the button messages.
    const Point over = clientToScreen(other, {20, 20});
    qtTesting::wheel(main, over, 240, KeyModifiers::control);
    const std::vector<Message> wheels = messagesOf(board, MessageKind::mouseWheel);
    ASSERT_EQ(wheels.size(), 1u);
    EXPECT_EQ(wheels[0].value, 240);
    EXPECT_EQ(wheels[0].keys, MouseKeys::control);
    EXPECT_EQ(wheels[0].x, over.x);
    EXPECT_EQ(wheels[0].y, over.y);
    EXPECT_EQ(countOf(other, MessageKind::mouseWheel), 0u);
    // Unhandled, it goes on to the parent.
    EXPECT_EQ(countOf(main, MessageKind::mouseWheel), 1u);
}

TEST_F(Input, ADisabledWindowGetsNoInput)
{
    enableWindow(board, false);
    qtTesting::mouse(main, qtTesting::Mouse::press, qtTesting::Button::left, at(10, 10));
    qtTesting::mouse(main, qtTesting::Mouse::release, qtTesting::Button::left, at(10, 10));
    EXPECT_EQ(countOf(board, MessageKind::leftDown), 0u);
    // The same click is repeated after enabling, which shows that the earlier silence came from
    // the disabled state and not from a click that missed.
    enableWindow(board, true);
    qtTesting::mouse(main, qtTesting::Mouse::press, qtTesting::Button::left, at(10, 10));
    qtTesting::mouse(main, qtTesting::Mouse::release, qtTesting::Button::left, at(10, 10));
    EXPECT_EQ(countOf(board, MessageKind::leftDown), 1u);
}

} // namespace
