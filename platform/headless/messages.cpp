// messages.cpp: sending and posting, the message loops and the order in which queued work is delivered.
#include "platform/headless/state.h"

#include "platform/common/common.h"

#include <algorithm>
#include <cstdio>

namespace headless::detail {

namespace {

// Deliveries without the clock moving after which a loop is taken to be a
// procedure that feeds itself forever (a paint that invalidates, a message
// that posts itself); the loop stops so that the test fails instead of hanging.
constexpr uint64_t runawaySteps = 10'000'000;

void reportRunaway()
{
    std::fprintf(stderr, "headless: %llu deliveries without the clock moving; a procedure keeps feeding itself\n",
                 static_cast<unsigned long long>(runawaySteps));
}

// A key that matches an accelerator becomes its command, sent to the
// window the key was meant for.
bool translateAccelerator(WindowId window, const Message& message)
{
    const Backend& b = backend();
    if (message.kind != MessageKind::keyDown || !b.accelerators || b.modalDepth > 0)
        return false;
    const uint32_t modifiers = message.keys & (KeyModifiers::shift | KeyModifiers::control | KeyModifiers::alt);
    for (const Accelerator& a : *b.accelerators) {
        if (static_cast<int32_t>(a.key) != message.id || a.modifiers != modifiers)
            continue;
        Message command;
        command.kind = MessageKind::command;
        command.id = a.command;
        command.value = 1; // the notification code of an accelerator
        dispatch(window, command);
        return true;
    }
    return false;
}

} // namespace

intptr_t dispatch(WindowId window, const Message& message)
{
    const Window* w = findWindow(window);
    if (!w)
        return 0;
    const WindowProc proc = w->proc ? w->proc : defaultWindowProc;
    return proc(window, message);
}

void deliverQueued(WindowId window, const Message& message)
{
    if (!translateAccelerator(window, message))
        dispatch(window, message);
}

namespace {

// Signals become requests between messages, as the real event loop sees
// its self-pipe: true when a request was turned into a message.
bool takeRequests()
{
    Backend& b = backend();
    if (b.routed == noWindow || (!common::requestsPending() && !b.pendingClose))
        return false;
    const common::ProcessRequests r = common::takeProcessRequests();
    if (r.activate && findWindow(b.routed)) {
        b.raised.push_back(b.routed);
        if (isMinimised(b.routed))
            showWindow(b.routed, ShowCommand::restore);
        activateWindow(b.routed);
    }
    b.pendingClose = b.pendingClose || r.close;
    if (!b.pendingClose || !findWindow(b.routed))
        return false;
    if (b.modalDepth > 0 || !effectivelyEnabled(b.routed)) {
        // The popup over the window goes first, as by its close box.
        if (b.modalDepth > 0 && b.active != b.routed && b.active != b.popupAskedToClose && findWindow(b.active)) {
            b.popupAskedToClose = b.active;
            Message close;
            close.kind = MessageKind::close;
            dispatch(b.active, close);
            return true;
        }
        return false;
    }
    b.pendingClose = false;
    b.popupAskedToClose = noWindow;
    Message close;
    close.kind = MessageKind::close;
    b.posted.push_back({b.routed, close});
    return true;
}

} // namespace

bool processOne()
{
    Backend& b = backend();
    if (takeRequests())
        return true;
    if (!b.posted.empty()) {
        const Posted p = b.posted.front();
        b.posted.pop_front();
        deliverQueued(p.window, p.message);
        return true;
    }
    if (!b.input.empty()) {
        const RawInput in = b.input.front();
        b.input.pop_front();
        processInput(in);
        return true;
    }
    return deliverOnePaint();
}

LoopEnd runLoop(const std::function<bool()>& done, bool stopAtQuit)
{
    Backend& b = backend();
    const uint64_t start = b.now;
    uint64_t steps = 0;
    while (true) {
        if (done())
            return LoopEnd::done;
        // A quit is seen once the posted messages are gone, before input.
        if (stopAtQuit && b.quit && b.posted.empty())
            return LoopEnd::quit;
        if (processOne()) {
            if (++steps < runawaySteps)
                continue;
            reportRunaway();
            return LoopEnd::timeLimit;
        }
        steps = 0;
        if (b.now - start >= b.loopTimeLimit)
            return LoopEnd::timeLimit;
        if (!fireNextDue(start + b.loopTimeLimit)) {
            if (nextDue() == UINT64_MAX)
                return LoopEnd::idle;
            // Nothing more falls due within the limit: the limit is where time stops.
            b.now = std::max(b.now, start + b.loopTimeLimit);
            return LoopEnd::timeLimit;
        }
    }
}

void dropMessagesFor(WindowId window)
{
    Backend& b = backend();
    std::erase_if(b.posted, [&](const Posted& p) { return p.window == window; });
}

} // namespace headless::detail

using namespace headless::detail;

intptr_t sendMessage(WindowId window, const Message& message) { return dispatch(window, message); }

void postMessage(WindowId window, const Message& message)
{
    if (!findWindow(window))
        return;
    backend().posted.push_back({window, message});
}

void postQuit(int32_t code) { backend().quit = code; }

int32_t runMessageLoop(std::span<const Accelerator> accelerators)
{
    Backend& b = backend();
    const std::vector<Accelerator> table(accelerators.begin(), accelerators.end());
    const std::vector<Accelerator>* outer = b.accelerators;
    b.accelerators = &table;
    const LoopEnd end = runLoop([] { return false; }, true);
    b.accelerators = outer;
    switch (end) {
    case LoopEnd::quit: {
        const int32_t code = *b.quit;
        b.quit.reset();
        return code;
    }
    case LoopEnd::idle:
        return headless::loopIdleCode;
    default:
        return headless::loopTimeLimitCode;
    }
}

void dispatchPendingMessages(WindowId window, bool dropClose)
{
    Backend& b = backend();
    // Take this window's messages out first: what they post goes to the next round.
    std::vector<Message> mine;
    for (auto it = b.posted.begin(); it != b.posted.end();) {
        if (it->window == window) {
            mine.push_back(it->message);
            it = b.posted.erase(it);
        } else {
            ++it;
        }
    }
    for (const Message& m : mine) {
        if (dropClose && m.kind == MessageKind::close)
            continue;
        deliverQueued(window, m);
    }
    // The window's own frame and client stay painted meanwhile. A pending
    // quit is left alone: dropping it would keep the program from ending.
    if (Window* w = findWindow(window)) {
        if (w->frameInvalid || w->invalid)
            updateWindow(window);
        if (findWindow(window) && findWindow(window)->frameInvalid)
            redrawFrame(window);
    }
}

void headless::runUntilIdle()
{
    uint64_t steps = 0;
    while (processOne())
        if (++steps >= runawaySteps) {
            reportRunaway();
            return;
        }
}

void headless::advance(uint32_t ms)
{
    Backend& b = backend();
    const uint64_t target = b.now + ms;
    runUntilIdle();
    while (fireNextDue(target))
        runUntilIdle();
    b.now = std::max(b.now, target);
    runUntilIdle();
}

std::optional<int32_t> headless::quitCode() { return backend().quit; }

void headless::setAccelerators(std::span<const Accelerator> accelerators)
{
    Backend& b = backend();
    b.testAccelerators.assign(accelerators.begin(), accelerators.end());
    b.accelerators = &b.testAccelerators;
}

void headless::setLoopTimeLimit(uint32_t ms) { backend().loopTimeLimit = ms; }

void routeProcessRequests(WindowId window)
{
    Backend& b = backend();
    b.routed = window;
    b.pendingClose = false;
    if (window == noWindow)
        common::restoreRequestHandlers();
    else
        common::installRequestHandlers();
}

const std::vector<WindowId>& headless::raisedByRequest() { return backend().raised; }
