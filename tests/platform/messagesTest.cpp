// messagesTest.cpp: sent and posted messages, the idle order of paint and timers, the virtual clock and the loops.
#include "resources/resourceIds.h"
#include "tests/platform/testSupport.h"

namespace {

using headless::advance;
using headless::runUntilIdle;

// Checks the order in which a window receives sent messages, posted messages, paints and timers,
// and how the message loops end. Each test makes windows through the HeadlessTest fixture, posts
// or sets timers, then moves things on with runUntilIdle, advance or runMessageLoop and compares
// what the fixture recorded. Time is a virtual clock that the tests advance themselves, so exact
// ticks can be expected. setReaction lets a test answer a message itself; returning nullopt leaves
// the message to its normal handling. Windows are recorded from creation on, so tests call
// clearRecorded once their setup is done.
Message userMessage(int32_t id)
{
    Message m;
    m.kind = MessageKind::user;
    m.id = id;
    return m;
}

class Messages : public HeadlessTest {};

TEST_F(Messages, SendCallsNowPostWaitsForTheQueue)
{
    const WindowId w = makeWindow(WindowStyle::popup, {0, 0, 100, 100});
    clearRecorded();
    postMessage(w, userMessage(1));
    sendMessage(w, userMessage(2));
    // Only the sent message has arrived so far; the one posted before it stays queued until
    // runUntilIdle, which is why id 2 is recorded ahead of id 1.
    ASSERT_EQ(messagesOf(w, MessageKind::user).size(), 1u);
    EXPECT_EQ(messagesOf(w, MessageKind::user)[0].message.id, 2);
    runUntilIdle();
    const std::vector<Recorded> user = messagesOf(w, MessageKind::user);
    ASSERT_EQ(user.size(), 2u);
    EXPECT_EQ(user[1].message.id, 1);
    // A window that is gone takes no posted messages.
    postMessage(w, userMessage(3));
    destroyWindow(w);
    runUntilIdle();
    EXPECT_EQ(messagesOf(w, MessageKind::user).size(), 2u);
    // Sending to a destroyed window gives 0 and calls nothing.
    EXPECT_EQ(sendMessage(w, userMessage(4)), 0);
}

TEST_F(Messages, PaintComesWhenTheQueueIsEmptyAndTimersAfterPaint)
{
    const WindowId w = makeWindow(WindowStyle::popup | WindowStyle::visible, {0, 0, 100, 100});
    // Delivers the first paint of the visible window now; otherwise it would mix with the paint
    // expected below.
    runUntilIdle();
    clearRecorded();
    // A posted message invalidates; the paint waits for the other posted messages.
    setReaction([&](WindowId window, const Message& m) -> std::optional<intptr_t> {
        // The area becomes invalid while message 2 is still queued, so a paint that did not wait
        // would show up between the two user messages.
        if (m.kind == MessageKind::user && m.id == 1)
            invalidateRect(window, Rect{0, 0, 10, 10}, false);
        return std::nullopt;
    });
    // The timer falls due at the same tick that advance(10) reaches, so paint and timer compete
    // and the paint has to win.
    setTimer(w, 7, 10);
    postMessage(w, userMessage(1));
    postMessage(w, userMessage(2));
    advance(10);
    const std::vector<MessageKind> expected = {MessageKind::user, MessageKind::user, MessageKind::paint, MessageKind::timer};
    EXPECT_EQ(kindsFor(w), expected);
}

TEST_F(Messages, TimersFireOnTheVirtualClockWithTheirPeriods)
{
    // With the clock starting at 1000, subtracting 1000 from a recorded tick gives the
    // milliseconds since the timers were set.
    headless::setTickOrigin(1000);
    const WindowId w = makeWindow(WindowStyle::popup, {0, 0, 10, 10});
    setTimer(w, 1, 50);
    setTimer(w, 2, 120);
    // In 300 ms the 50 ms timer fires six times, at 50 up to and including 300, and the 120 ms
    // timer twice, at 120 and 240.
    advance(300);
    std::vector<std::pair<int32_t, uint32_t>> fired;
    for (const Recorded& r : messagesOf(w, MessageKind::timer))
        fired.emplace_back(r.message.id, r.tick - 1000);
    const std::vector<std::pair<int32_t, uint32_t>> expected = {
        {1, 50}, {1, 100}, {2, 120}, {1, 150}, {1, 200}, {2, 240}, {1, 250}, {1, 300},
    };
    EXPECT_EQ(fired, expected);
    EXPECT_EQ(tickCount(), 1300u);

    // Setting a timer again restarts its period; killing it stops it.
    clearRecorded();
    advance(30); // 330: timer 1 was due at 350, timer 2 at 360
    // Set again at 330, timer 1 is next due at 380 instead of 350, so it now comes after timer 2
    // at 360. Without the restart the order would be reversed.
    setTimer(w, 1, 50);
    advance(50);
    fired.clear();
    for (const Recorded& r : messagesOf(w, MessageKind::timer))
        fired.emplace_back(r.message.id, r.tick - 1000);
    const std::vector<std::pair<int32_t, uint32_t>> restarted = {{2, 360}, {1, 380}};
    EXPECT_EQ(fired, restarted);
    killTimer(w, 1);
    killTimer(w, 2);
    clearRecorded();
    // Far longer than both periods, so a timer that survived killTimer would be recorded.
    advance(1000);
    EXPECT_TRUE(messagesOf(w, MessageKind::timer).empty());
}

TEST_F(Messages, AMessagePostedByATimerComesBeforeTheNextTimer)
{
    const WindowId w = makeWindow(WindowStyle::popup, {0, 0, 10, 10});
    // Both timers are due at tick 20. The message posted while timer 1 is handled must be
    // dispatched before timer 2, although timer 2 was already due when it was posted.
    setReaction([](WindowId window, const Message& m) -> std::optional<intptr_t> {
        if (m.kind == MessageKind::timer && m.id == 1)
            postMessage(window, userMessage(9));
        return std::nullopt;
    });
    setTimer(w, 1, 20);
    setTimer(w, 2, 20);
    advance(20);
    const std::vector<MessageKind> expected = {MessageKind::timer, MessageKind::user, MessageKind::timer};
    std::vector<MessageKind> got;
    // The record still holds what creating the window produced, so just the two kinds under test
    // are kept, in their order.
    for (const MessageKind k : kindsFor(w))
        if (k == MessageKind::timer || k == MessageKind::user)
            got.push_back(k);
    EXPECT_EQ(got, expected);
}

TEST_F(Messages, TimersDieWithTheirWindowAndShortPeriodsAreRaised)
{
    const WindowId w = makeWindow(WindowStyle::popup, {0, 0, 10, 10});
    setTimer(w, 1, 0); // raised to 10 ms
    // At 10 ms the timer fires at 10, 20 and 30; the next would be at 40, so three are expected.
    advance(35);
    EXPECT_EQ(messagesOf(w, MessageKind::timer).size(), 3u);
    destroyWindow(w);
    // The count must stay at three: destroying the window took its timer along.
    advance(100);
    EXPECT_EQ(messagesOf(w, MessageKind::timer).size(), 3u);
    setTimer(w, 1, 10); // no such window: nothing
    advance(100);
    EXPECT_EQ(messagesOf(w, MessageKind::timer).size(), 3u);
}

TEST_F(Messages, TheLoopReturnsTheQuitCodeAndRunsScheduledActions)
{
    const WindowId w = makeWindow(WindowStyle::popup, {0, 0, 10, 10});
    setTimer(w, 1, 100);
    headless::schedule(250, [] { postQuit(7); });
    // The loop moves the virtual clock itself: the timer fires at 100 and 200, then the action at
    // 250 quits, before the third firing at 300.
    EXPECT_EQ(runMessageLoop({}), 7);
    EXPECT_EQ(headless::now(), 250u);
    EXPECT_EQ(messagesOf(w, MessageKind::timer).size(), 2u);
    // The loop has used up the quit request, so it cannot end the next loop with an old code.
    EXPECT_FALSE(headless::quitCode());

    // Nothing left to happen: the loop gives up instead of hanging.
    killTimer(w, 1);
    EXPECT_EQ(runMessageLoop({}), headless::loopIdleCode);
    // A timer that runs forever meets the time limit.
    setTimer(w, 1, 100);
    headless::setLoopTimeLimit(1000);
    // The clock already stands past zero from the first loop, so the limit is measured as a
    // difference from the start of this loop.
    const uint64_t before = headless::now();
    EXPECT_EQ(runMessageLoop({}), headless::loopTimeLimitCode);
    EXPECT_EQ(headless::now() - before, 1000u);
}

TEST_F(Messages, QuitWaitsForThePostedMessages)
{
    const WindowId w = makeWindow(WindowStyle::popup, {0, 0, 10, 10});
    postMessage(w, userMessage(1));
    // The quit is posted between two messages, yet both must be dispatched before the loop returns
    // 3, including the one posted after it.
    postQuit(3);
    postMessage(w, userMessage(2));
    EXPECT_EQ(runMessageLoop({}), 3);
    EXPECT_EQ(messagesOf(w, MessageKind::user).size(), 2u);
}

TEST_F(Messages, AcceleratorsTurnKeysIntoCommandsForTheFocusWindow)
{
    const WindowId top = makeWindow(WindowStyle::overlapped | WindowStyle::visible, {0, 0, 400, 300});
    const WindowId board = makeWindow(WindowStyle::child | WindowStyle::visible, {0, 0, 200, 200}, top, 102);
    // Keys and the commands made from them go to the focus window, so each case below expects the
    // child and not its top-level parent.
    setFocus(board);
    const Accelerator table[] = {
        {Key::space, 0, CommandId::pause},
        {Key::keyP, KeyModifiers::control, CommandId::print},
        {Key::f1, 0, CommandId::originalPicture},
    };
    headless::setAccelerators(table);
    runUntilIdle();
    struct Case {
        const char* name;
        Key key;
        uint32_t modifiers;
        MessageKind kind;
        int32_t id;
    };
    // Modifiers must match the table entry exactly: P without control and space with shift stay
    // key presses, whose id is the key's code. Escape has no entry at all.
    constexpr Case cases[] = {
        {"space", Key::space, 0, MessageKind::command, CommandId::pause},
        {"ctrl+P", Key::keyP, KeyModifiers::control, MessageKind::command, CommandId::print},
        {"P alone is a key", Key::keyP, 0, MessageKind::keyDown, 'P'},
        {"shift+space is a key", Key::space, KeyModifiers::shift, MessageKind::keyDown, ' '},
        {"escape", Key::escape, 0, MessageKind::keyDown, 27},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clearRecorded();
        headless::keyDown(c.key, c.modifiers);
        // noWindow asks for messages of any window. Both kinds go into one list, so its size of 1
        // also rules out a key that arrives as a key press and a command together.
        std::vector<Recorded> got = messagesOf(noWindow, MessageKind::keyDown);
        for (const Recorded& r : messagesOf(noWindow, MessageKind::command))
            got.push_back(r);
        ASSERT_EQ(got.size(), 1u);
        EXPECT_EQ(got[0].window, board);
        EXPECT_EQ(got[0].message.kind, c.kind);
        EXPECT_EQ(got[0].message.id, c.id);
        if (c.kind == MessageKind::command) {
            // A command that comes from an accelerator carries the value 1.
            EXPECT_EQ(got[0].message.value, 1);
        }
    }
    // Inside runMessageLoop its own table holds.
    clearRecorded();
    // F1 is in the table set above as well, but with another command, so the id received tells
    // which table was used.
    const Accelerator loopTable[] = {{Key::f1, 0, 1}};
    headless::schedule(10, [] { headless::keyDown(Key::f1); });
    // Comes after the key at 10, so the command is delivered before the loop ends.
    headless::schedule(20, [] { postQuit(0); });
    runMessageLoop(loopTable);
    ASSERT_EQ(messagesOf(board, MessageKind::command).size(), 1u);
    EXPECT_EQ(messagesOf(board, MessageKind::command)[0].message.id, 1);
}

TEST_F(Messages, PendingMessagesOfOneWindowAreDispatchedAndClosesDropped)
{
    const WindowId top = makeWindow(WindowStyle::overlapped | WindowStyle::visible, {0, 0, 400, 300});
    const WindowId child = makeWindow(WindowStyle::child | WindowStyle::visible, {0, 0, 20, 20}, top);
    runUntilIdle();
    clearRecorded();
    Message close;
    close.kind = MessageKind::close;
    postMessage(top, userMessage(1));
    postMessage(child, userMessage(2));
    postMessage(top, close);
    postMessage(top, userMessage(3));
    // Handles the queue of top alone: messages 1 and 3 arrive, the close between them is thrown
    // away, and the child's message stays queued for the next runUntilIdle.
    dispatchPendingMessages(top, true);
    EXPECT_TRUE(windowExists(top));
    const std::vector<Recorded> mine = messagesOf(top, MessageKind::user);
    ASSERT_EQ(mine.size(), 2u);
    EXPECT_EQ(mine[0].message.id, 1);
    EXPECT_EQ(mine[1].message.id, 3);
    EXPECT_TRUE(messagesOf(child, MessageKind::user).empty());
    runUntilIdle();
    EXPECT_EQ(messagesOf(child, MessageKind::user).size(), 1u);
    // Without dropping, the close request is handled and destroys the window.
    postMessage(top, close);
    dispatchPendingMessages(top, false);
    EXPECT_FALSE(windowExists(top));
    // The child goes with its parent, without a close of its own.
    EXPECT_FALSE(windowExists(child));
}

TEST_F(Messages, DestroyReachesChildrenFirstAndCreateFailureGivesNoWindow)
{
    const WindowId top = makeWindow(WindowStyle::overlapped, {0, 0, 400, 300});
    const WindowId a = makeWindow(WindowStyle::child, {0, 0, 20, 20}, top);
    const WindowId b = makeWindow(WindowStyle::child, {0, 0, 20, 20}, a);
    clearRecorded();
    destroyWindow(top);
    std::vector<WindowId> order;
    for (const Recorded& r : recorded())
        if (r.message.kind == MessageKind::destroy)
            order.push_back(r.window);
    // b is a child of a, which is a child of top, so the deepest window is told first and the one
    // passed to destroyWindow last.
    const std::vector<WindowId> expected = {b, a, top};
    EXPECT_EQ(order, expected);
    EXPECT_FALSE(windowExists(a));

    // Answering create with -1 refuses the window, and the caller gets noWindow.
    setReaction([](WindowId, const Message& m) -> std::optional<intptr_t> {
        if (m.kind == MessageKind::create)
            return -1;
        return std::nullopt;
    });
    EXPECT_EQ(makeWindow(WindowStyle::popup, {0, 0, 10, 10}), noWindow);
    EXPECT_EQ(makeWindow(WindowStyle::child, {0, 0, 10, 10}), noWindow); // a child needs a parent
}

} // namespace
