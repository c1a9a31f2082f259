// messages.cpp: sending and posting messages, the message loop with its accelerators, and quitting.
#include "platform/qt/backend.h"
#include "platform/common/common.h"

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>

#include <algorithm>
#include <deque>

namespace qtBackend {

namespace {

// One queue entry: either a message for a window or, with quit set, a request to end the loops,
// whose code alone then counts.
struct Posted {
    WindowId window = noWindow;
    Message message;
    bool quit = false;
    int32_t code = 0;
};

std::deque<Posted> queue;
bool drainScheduled = false;

bool quitFlag = false;
int32_t quitCode = 0;
std::vector<QEventLoop*> loops;
int modalCount = 0;

std::vector<Accelerator> accelerators;

const QEvent::Type drainEvent = static_cast<QEvent::Type>(QEvent::registerEventType());

// The flag outlives the loops stopped here, so a runMessageLoop that starts afterwards returns at
// once.
void handleQuit(int32_t code)
{
    quitFlag = true;
    quitCode = code;
    for (QEventLoop* loop : loops)
        loop->quit();
}

void drain();

// Posted messages travel as one Qt event per batch: the batch is what was
// queued when it started, so a procedure that keeps posting cannot starve
// the window system's events.
class Dispatcher : public QObject {
public:
    bool event(QEvent* e) override
    {
        if (e->type() != drainEvent)
            return QObject::event(e);
        // Cleared before the batch runs; otherwise scheduleDrain would refuse to post an event for
        // what the procedures add meanwhile, and the queue would stall.
        drainScheduled = false;
        drain();
        return true;
    }
};

Dispatcher& dispatcher()
{
    static Dispatcher* d = new Dispatcher;
    return *d;
}

void scheduleDrain()
{
    // Without an application the entry just stays queued, and the flag stays false so that a later
    // post can schedule it.
    if (drainScheduled || !QCoreApplication::instance())
        return;
    drainScheduled = true;
    QCoreApplication::postEvent(&dispatcher(), new QEvent(drainEvent));
}

void drain()
{
    size_t n = queue.size();
    // The count alone is not enough: a procedure may empty the queue through
    // dispatchPendingMessages or a nested loop.
    while (n-- > 0 && !queue.empty()) {
        // A copy, since the entry is popped before its procedure runs and may change the queue.
        const Posted p = queue.front();
        queue.pop_front();
        if (p.quit)
            handleQuit(p.code);
        else if (findWindow(p.window))
            deliver(p.window, p.message);
    }
    if (!queue.empty())
        scheduleDrain();
}

} // namespace

intptr_t deliver(WindowId id, const Message& m)
{
    Window* w = findWindow(id);
    if (!w)
        return 0;
    // A dialog's procedure goes first, and a result of 0 means unhandled and leads to
    // dialogDefault.
    if (w->kind == WindowKind::dialog && w->dialog) {
        const DialogProc proc = w->dialog->proc;
        const intptr_t handled = proc ? proc(id, m) : 0;
        return handled ? handled : dialogDefault(id, m);
    }
    const WindowProc proc = w->proc ? w->proc : defaultWindowProc;
    return proc(id, m);
}

void registerLoop(QEventLoop* loop)
{
    loops.push_back(loop);
}

void unregisterLoop(QEventLoop* loop)
{
    loops.erase(std::remove(loops.begin(), loops.end(), loop), loops.end());
}

bool quitRequested()
{
    return quitFlag;
}

void enterModal()
{
    ++modalCount;
}

void leaveModal()
{
    --modalCount;
}

bool translateAccelerator(WindowId target, Key key, uint32_t modifiers)
{
    // Only the program's own loop translates: a modal popup's loop does not.
    if (modalCount > 0 || key == Key::none)
        return false;
    for (const Accelerator& a : accelerators) {
        if (a.key == key && a.modifiers == modifiers) {
            Message m;
            m.kind = MessageKind::command;
            m.id = a.command;
            m.value = 1; // the notification code of an accelerator
            sendMessage(target, m);
            return true;
        }
    }
    return false;
}

void keepResponsive()
{
    static uint32_t last = 0;
    const uint32_t now = common::monotonicMilliseconds();
    // Unsigned subtraction survives the wrap of the clock: from 4294967290 to 14 is 20, which is
    // enough to proceed.
    if (now - last < 20)
        return;
    // Set before the events run, so that a nested call returns early, and again after them, so
    // that the 20 ms count from their end.
    last = now;
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    last = common::monotonicMilliseconds();
}

} // namespace qtBackend

using namespace qtBackend;

intptr_t sendMessage(WindowId window, const Message& message)
{
    return deliver(window, message);
}

void postMessage(WindowId window, const Message& message)
{
    if (!findWindow(window))
        return;
    Posted p;
    p.window = window;
    p.message = message;
    queue.push_back(p);
    scheduleDrain();
}

void postQuit(int32_t code)
{
    Posted p;
    p.quit = true;
    p.code = code;
    queue.push_back(p);
    scheduleDrain();
}

int32_t runMessageLoop(std::span<const Accelerator> table)
{
    if (!QCoreApplication::instance())
        return 0;
    // A nested loop brings its own table, and the outer one's comes back when it ends.
    const std::vector<Accelerator> saved = accelerators;
    accelerators.assign(table.begin(), table.end());
    if (!quitFlag) {
        QEventLoop loop;
        registerLoop(&loop);
        loop.exec();
        unregisterLoop(&loop);
    }
    accelerators = saved;
    quitFlag = false;
    return quitCode;
}

// Delivers the window's queued messages now, ahead of other windows' entries. With dropClose, its
// close messages and every queued quit are discarded: paint, close, quit delivers only the paint.
void dispatchPendingMessages(WindowId window, bool dropClose)
{
    std::vector<Posted> mine;
    for (auto it = queue.begin(); it != queue.end();) {
        const bool forWindow = !it->quit && it->window == window;
        if (forWindow || (it->quit && dropClose)) {
            if (!it->quit && !(dropClose && it->message.kind == MessageKind::close))
                mine.push_back(*it);
            it = queue.erase(it);
        } else {
            ++it;
        }
    }
    // Delivery waits until the scan is over, because a procedure that posts would invalidate the
    // iterator.
    for (const Posted& p : mine)
        deliver(p.window, p.message);
    keepResponsive();
}
