// timers.cpp: window timers by (window, id) on precise Qt timers, and the tick count.
#include "platform/qt/backend.h"
#include "platform/common/common.h"

#include <QTimer>

#include <map>
#include <utility>

namespace qtBackend {

namespace {

// Coarse Qt timers drift by several per cent at 500 ms, which the play clock
// and the fades would show, so every timer is a precise one.
std::map<std::pair<WindowId, int32_t>, QTimer*>& timers()
{
    static std::map<std::pair<WindowId, int32_t>, QTimer*> t;
    return t;
}

// The other platform raises shorter periods to this minimum.
constexpr int32_t minimumPeriodMs = 10;

} // namespace

void killWindowTimers(WindowId id)
{
    auto& t = timers();
    for (auto it = t.begin(); it != t.end();) {
        if (it->first.first == id) {
            it->second->stop();
            it->second->deleteLater();
            it = t.erase(it);
        } else {
            ++it;
        }
    }
}

} // namespace qtBackend

using namespace qtBackend;

void setTimer(WindowId window, int32_t id, int32_t periodMs)
{
    if (!findWindow(window))
        return;
    auto& t = timers();
    QTimer*& timer = t[{window, id}];
    if (!timer) {
        timer = new QTimer;
        timer->setTimerType(Qt::PreciseTimer);
        QObject::connect(timer, &QTimer::timeout, [window, id] {
            Message m;
            m.kind = MessageKind::timer;
            m.id = id;
            sendMessage(window, m);
        });
    }
    timer->start(std::max(periodMs, minimumPeriodMs));
}

void killTimer(WindowId window, int32_t id)
{
    auto& t = timers();
    const auto it = t.find({window, id});
    if (it == t.end())
        return;
    // The timer may be the one whose timeout is running right now.
    it->second->stop();
    it->second->deleteLater();
    t.erase(it);
}

uint32_t tickCount()
{
    return common::monotonicMilliseconds();
}
