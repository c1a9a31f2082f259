// messagesTest.cpp: sent and posted order, quitting, timers, accelerators and the print job's dispatch.
#include "resources/resourceIds.h"
#include "tests/platform_qt/helpers.h"

using namespace qtTest;

namespace {

// Follows messages from sending or posting to the window procedure, and checks what ends the
// message loop. Tests number their own messages from the user kind upwards, and read the order of
// arrival back from the log as plain numbers. Posted messages wait until events are processed or
// the loop runs, whereas a sent one is handled before the call returns. Keys are sent to the
// top-level window and are expected at the child that has the focus.
constexpr MessageKind userKind(int n)
{
    return static_cast<MessageKind>(static_cast<uint16_t>(MessageKind::user) + n);
}

// Lists the numbers of the user messages a window recorded, in order of arrival. The upper bound
// is exclusive: numbers from 0 to 0x7E are listed, the rest is skipped.
std::vector<int> userOrder(WindowId w)
{
    std::vector<int> out;
    for (const Recorded& r : log())
        if (r.window == w && r.message.kind >= MessageKind::user && r.message.kind < userKind(0x7F))
            out.push_back(static_cast<int>(r.message.kind) - static_cast<int>(MessageKind::user));
    return out;
}

Message user(int n)
{
    Message m;
    m.kind = userKind(n);
    return m;
}

class Messages : public QtTest {};

TEST_F(Messages, SentAtOncePostedInOrderAfterwards)
{
    const WindowId w = makeTopLevel({0, 0, 200, 200});
    // Message 4 is posted while 1 is being handled, when 2 is already waiting, so it arrives after
    // 2.
    setHandler([w](WindowId, const Message& m) -> std::optional<intptr_t> {
        if (m.kind == userKind(1))
            postMessage(w, user(4)); // queued behind what is already waiting
        if (m.kind == userKind(9))
            return 99;
        return std::nullopt;
    });
    postMessage(w, user(1));
    postMessage(w, user(2));
    // The sent message overtakes the two posted ones and hands back the handler's value.
    EXPECT_EQ(sendMessage(w, user(9)), 99);
    EXPECT_EQ(userOrder(w), (std::vector<int>{9}));
    qtTesting::processEvents();
    EXPECT_EQ(userOrder(w), (std::vector<int>{9, 1, 2, 4}));
}

TEST_F(Messages, MessagesToDestroyedWindowsAreDropped)
{
    const WindowId w = makeTopLevel({0, 0, 200, 200});
    postMessage(w, user(1));
    destroyWindow(w);
    // Drops what was recorded up to the destruction, so that a late delivery of message 1 would
    // stand out.
    log().clear();
    qtTesting::processEvents();
    EXPECT_TRUE(userOrder(w).empty());
    EXPECT_EQ(sendMessage(w, user(2)), 0);
}

TEST_F(Messages, QuitEndsTheLoopOnceTheWaitingMessagesAreThrough)
{
    const WindowId w = makeTopLevel({0, 0, 200, 200});
    postMessage(w, user(1));
    // The quit is posted between the two messages, yet the second one still has to arrive before
    // the loop returns 7.
    postQuit(7);
    postMessage(w, user(2));
    EXPECT_EQ(runMessageLoop({}), 7);
    EXPECT_EQ(userOrder(w), (std::vector<int>{1, 2}));
    // The loop runs again afterwards.
    runInsideLoop(w, [w] { postMessage(w, user(3)); });
    // The message that runInsideLoop posts for itself must stay out of what userOrder lists, or
    // this order would not match.
    EXPECT_EQ(userOrder(w), (std::vector<int>{1, 2, 3}));
}

TEST_F(Messages, TimersTickUntilKilled)
{
    const WindowId w = makeTopLevel({0, 0, 200, 200});
    int ticks = 0;
    int otherTicks = 0;
    setHandler([&](WindowId window, const Message& m) -> std::optional<intptr_t> {
        if (m.kind != MessageKind::timer)
            return std::nullopt;
        if (m.id == 3) {
            ++otherTicks;
            killTimer(window, 3);
        }
        // The id is tested first, so that ticks of other timers are not counted.
        if (m.id == 5 && ++ticks == 3) {
            killTimer(window, 5);
            postQuit(0);
        }
        return 0;
    });
    setTimer(w, 5, 10);
    setTimer(w, 5, 15); // replaces the first: one timer of that id
    setTimer(w, 3, 10);
    runMessageLoop({});
    // Waits several periods more, in which a timer that outlived its kill would raise one of the
    // counts.
    qtTesting::processEvents(60);
    EXPECT_EQ(ticks, 3);
    EXPECT_EQ(otherTicks, 1);
}

TEST_F(Messages, ATimerDiesWithItsWindow)
{
    const WindowId w = makeTopLevel({0, 0, 200, 200});
    const WindowId child = makeChild(w, {0, 0, 20, 20});
    setTimer(child, 1, 10);
    destroyWindow(child);
    log().clear();
    // Waits four periods of the timer that belonged to the destroyed child.
    qtTesting::processEvents(40);
    EXPECT_EQ(countOf(child, MessageKind::timer), 0u);
}

TEST_F(Messages, AcceleratorsBecomeCommandsToTheFocusWindow)
{
    const WindowId w = makeTopLevel({100, 100, 400, 300});
    const WindowId board = makeChild(w, {0, 0, 200, 100});
    setFocus(board);
    qtTesting::processEvents();
    ASSERT_EQ(focusWindow(), board);
    // The modifiers must match exactly: plain P and Shift with Space are not in the table, so they
    // arrive as key messages.
    const Accelerator table[] = {
        {Key::keyP, KeyModifiers::control, CommandId::print},
        {Key::numpadAdd, 0, CommandId::zoomIn},
        {Key::space, 0, CommandId::pause},
    };
    // The table is given to the message loop, so the keys have to be pressed while that loop runs.
    runInsideLoop(w, [w] {
        qtTesting::key(w, Key::keyP, KeyModifiers::control);
        qtTesting::key(w, Key::keyP);
        qtTesting::key(w, Key::numpadAdd, 0, true);
        qtTesting::key(w, Key::space, KeyModifiers::shift);
        qtTesting::key(w, Key::space);
    }, table);
    const std::vector<Message> commands = messagesOf(board, MessageKind::command);
    ASSERT_EQ(commands.size(), 3u);
    EXPECT_EQ(commands[0].id, CommandId::print);
    // The value 1 marks a command that came from an accelerator.
    EXPECT_EQ(commands[0].value, 1);
    EXPECT_EQ(commands[1].id, CommandId::zoomIn);
    EXPECT_EQ(commands[2].id, CommandId::pause);
    const std::vector<Message> keys = messagesOf(board, MessageKind::keyDown);
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_EQ(keys[0].id, static_cast<int32_t>(Key::keyP));
    EXPECT_EQ(keys[0].keys, 0u);
    EXPECT_EQ(keys[1].id, static_cast<int32_t>(Key::space));
    EXPECT_EQ(keys[1].keys, KeyModifiers::shift);
}

TEST_F(Messages, KeypadKeysAreTheirOwnKeys)
{
    const WindowId w = makeTopLevel({100, 100, 400, 300});
    const WindowId board = makeChild(w, {0, 0, 200, 100});
    setFocus(board);
    qtTesting::processEvents();
    // No loop with a table runs here, so the keys arrive as key messages. The last argument is
    // given for the keypad keys and left out for the others.
    qtTesting::key(w, Key::numpadMultiply, 0, true);
    qtTesting::key(w, Key::numpadSubtract, 0, true);
    qtTesting::key(w, Key::escape);
    qtTesting::key(w, Key::f1);
    const std::vector<Message> keys = messagesOf(board, MessageKind::keyDown);
    ASSERT_EQ(keys.size(), 4u);
    EXPECT_EQ(keys[0].id, static_cast<int32_t>(Key::numpadMultiply));
    EXPECT_EQ(keys[1].id, static_cast<int32_t>(Key::numpadSubtract));
    EXPECT_EQ(keys[2].id, static_cast<int32_t>(Key::escape));
    EXPECT_EQ(keys[3].id, static_cast<int32_t>(Key::f1));
}

TEST_F(Messages, LettersOfOtherScriptsAreTheLatinKeysAtTheirPlace)
{
    const WindowId w = makeTopLevel({100, 100, 400, 300});
    const WindowId board = makeChild(w, {0, 0, 200, 100});
    setFocus(board);
    qtTesting::processEvents();
    ASSERT_EQ(focusWindow(), board);
    const Accelerator table[] = {{Key::keyP, KeyModifiers::control, CommandId::print}};
    constexpr uint32_t cyrillicZe = 0x0417; // on the P key of the Russian layout
    constexpr uint32_t keycodeOfP = 33;
    constexpr uint32_t keycodeOfComma = 59;
    // The first key matches Ctrl+P by its place on the keyboard, though its symbol is not Latin.
    // The other two have no Latin letter at their place and arrive as Key::other.
    runInsideLoop(w, [w] {
        qtTesting::keyOfLayout(w, cyrillicZe, keycodeOfP, KeyModifiers::control);
        qtTesting::keyOfLayout(w, 0x0411, keycodeOfComma); // a Cyrillic letter beyond the letter keys
        qtTesting::keyOfLayout(w, 0x0413, 22);             // a keycode off the letter rows
    }, table);
    const std::vector<Message> commands = messagesOf(board, MessageKind::command);
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0].id, CommandId::print);
    const std::vector<Message> keys = messagesOf(board, MessageKind::keyDown);
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_EQ(keys[0].id, static_cast<int32_t>(Key::other));
    EXPECT_EQ(keys[1].id, static_cast<int32_t>(Key::other));
}

TEST_F(Messages, PendingMessagesOfOneWindowWithoutCloseOrQuit)
{
    const WindowId a = makeTopLevel({0, 0, 200, 200});
    const WindowId child = makeChild(a, {0, 0, 20, 20});
    Message close;
    close.kind = MessageKind::close;
    postMessage(a, user(1));
    postMessage(child, user(2));
    postMessage(a, close);
    postQuit(3);
    postMessage(a, user(4));
    // Delivers the messages waiting for this window, 1 and then 4, and discards the close and the
    // quit between them.
    dispatchPendingMessages(a, true);
    EXPECT_EQ(userOrder(a), (std::vector<int>{1, 4}));
    EXPECT_EQ(countOf(a, MessageKind::close), 0u);
    // Whether the child's message goes out now or later is left open; it has to arrive exactly
    // once by the end of the event processing below.
    EXPECT_TRUE(userOrder(child).empty() || userOrder(child) == std::vector<int>{2});
    qtTesting::processEvents();
    EXPECT_EQ(userOrder(child), (std::vector<int>{2}));
    EXPECT_EQ(countOf(a, MessageKind::close), 0u);
    EXPECT_TRUE(windowExists(a));
    // The quit went with the close: the loop needs a quit of its own.
    postQuit(5);
    // Returning 5 rather than 3 shows that the discarded quit did not linger.
    EXPECT_EQ(runMessageLoop({}), 5);
}

} // namespace
