// timers.cpp: window timers and scheduled test actions on the virtual clock.
#include "platform/headless/state.h"

#include <algorithm>
#include <climits>

namespace headless::detail {

namespace {

// The shortest period the other platform's timers keep.
constexpr int32_t minimumPeriod = 10;

} // namespace

void killTimersOf(WindowId window)
{
    std::erase_if(backend().timers, [&](const Timer& t) { return t.window == window; });
}

// Scans both lists on each call, as neither is kept sorted.
uint64_t nextDue()
{
    const Backend& b = backend();
    uint64_t due = UINT64_MAX;
    for (const Timer& t : b.timers)
        due = std::min(due, t.due);
    for (const Scheduled& s : b.scheduled)
        due = std::min(due, s.due);
    return due;
}

bool fireNextDue(uint64_t limit)
{
    Backend& b = backend();
    // The earliest due wins; among equal times, the one set up first.
    Timer* timer = nullptr;
    for (Timer& t : b.timers)
        if (!timer || t.due < timer->due || (t.due == timer->due && t.order < timer->order))
            timer = &t;
    const Scheduled* action = nullptr;
    for (const Scheduled& s : b.scheduled)
        if (!action || s.due < action->due || (s.due == action->due && s.order < action->order))
            action = &s;
    // Timers and actions draw their order numbers from the same counter, so a tie between the two
    // also goes to the one set up first. A repeating timer keeps the number it got in setTimer.
    const bool takeTimer = timer && (!action || timer->due < action->due || (timer->due == action->due && timer->order < action->order));
    if (takeTimer) {
        if (timer->due > limit)
            return false;
        b.now = std::max(b.now, timer->due);
        // The id is copied and the due time moved on before delivery, because the handler may call
        // setTimer or killTimer, which can move or remove the record that timer points to.
        const WindowId window = timer->window;
        const int32_t id = timer->id;
        // The next tick keeps the timer's phase; periods the clock skipped
        // (none do, as every advance goes through here) are not made up.
        timer->due += static_cast<uint64_t>(timer->period);
        // With period 10, due 100 and the clock already at 125, the next due time would be 110,
        // which is past, so it becomes 135.
        if (timer->due <= b.now)
            timer->due = b.now + static_cast<uint64_t>(timer->period);
        Message m;
        m.kind = MessageKind::timer;
        m.id = id;
        deliverQueued(window, m);
        return true;
    }
    if (!action || action->due > limit)
        return false;
    b.now = std::max(b.now, action->due);
    // The action is moved out and its entry erased before it runs: it may schedule more, which can
    // reallocate the vector, and it must not be found a second time.
    const auto at = b.scheduled.begin() + (action - b.scheduled.data());
    const std::function<void()> run = std::move(at->action);
    b.scheduled.erase(at);
    if (run)
        run();
    return true;
}

void scheduleFor(WindowId popup, uint64_t due, std::function<void()> action)
{
    Backend& b = backend();
    b.scheduled.push_back({due, b.order++, popup, std::move(action)});
}

void dropScheduledFor(WindowId popup)
{
    std::erase_if(backend().scheduled, [&](const Scheduled& s) { return s.popup == popup; });
}

} // namespace headless::detail

using namespace headless::detail;

// Setting an id again replaces the old timer and restarts its period from now. A period below 10,
// zero and negative ones included, becomes 10.
void setTimer(WindowId window, int32_t id, int32_t periodMs)
{
    Backend& b = backend();
    if (!findWindow(window))
        return;
    const int32_t period = std::max(periodMs, minimumPeriod);
    killTimer(window, id);
    b.timers.push_back({window, id, period, b.now + static_cast<uint64_t>(period), b.order++});
}

void killTimer(WindowId window, int32_t id)
{
    std::erase_if(backend().timers, [&](const Timer& t) { return t.window == window && t.id == id; });
}

uint32_t tickCount()
{
    const Backend& b = backend();
    // The sum wraps at 32 bits: with an origin of 0xFFFFFFF0 and the clock at 32, the result is
    // 16.
    return static_cast<uint32_t>(b.tickOrigin + b.now);
}

void headless::schedule(uint32_t delayMs, std::function<void()> action)
{
    // With noWindow as the popup, the action is not tied to a dialog and outlives the end of one.
    scheduleFor(noWindow, backend().now + delayMs, std::move(action));
}

uint64_t headless::now() { return backend().now; }

void headless::setTickOrigin(uint32_t origin) { backend().tickOrigin = origin; }
