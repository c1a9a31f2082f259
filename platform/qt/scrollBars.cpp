// scrollBars.cpp: a window's two scroll bars as real QScrollBars that only ask, never scroll by themselves.
#include "platform/qt/backend.h"

#include "platform/common/common.h"

#include <QMouseEvent>
#include <QScrollBar>

#include <algorithm>

namespace qtBackend {

namespace {

// Presses on a bar are first offered to the window's hit test: a window
// that claims the point for its client area (the paused board) keeps the bar
// from responding. Wheel turns go where every wheel turn goes.
class BarFilter : public QObject {
public:
    BarFilter(WindowId owner, ScrollBar which, QObject* parent) : QObject(parent), window(owner), bar(which) {}

protected:
    // Returning true keeps the event from the bar, false lets QScrollBar act on it. A press goes
    // through the window's hit test first; moves with a button held and the release then follow
    // whoever got the press, as recorded in claimed.
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        auto* widget = static_cast<QScrollBar*>(watched);
        switch (e->type()) {
        case QEvent::Wheel:
            handleWheelEvent(widget, e);
            return true;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove: {
            auto* me = static_cast<QMouseEvent*>(e);
            Window* w = findWindow(window);
            if (!w)
                return true;
            noteCursorWidget(widget);
            // While a capture or a non-client drag is on, the mouse belongs to that, even over the
            // bar, so the event takes the general mouse path.
            if (captureWindow() != noWindow || ncDragActive()) {
                handleMouseEvent(widget, e);
                return true;
            }
            if (!acceptsInput(window))
                return true;
            const Point global = toDevicePoint(me->globalPosition(), pixelRatio(*w));
            // No new hit test in the middle of a press: a drag that began on the thumb must stay
            // with the bar even when it passes over a point the window would claim.
            if (e->type() == QEvent::MouseMove && me->buttons() != Qt::NoButton) {
                // A drag of the thumb or a held arrow, or a press the window took.
                if (claimed)
                    sendClient(MessageKind::mouseMove, global, me);
                return claimed;
            }
            Message hitTest;
            hitTest.kind = MessageKind::ncHitTest;
            hitTest.x = global.x;
            hitTest.y = global.y;
            const auto hit = static_cast<HitTest>(sendMessage(window, hitTest));
            Message cursor;
            cursor.kind = MessageKind::setCursor;
            cursor.id = static_cast<int32_t>(hit);
            cursor.from = window;
            // A zero answer means the window set no cursor of its own, so the bar gets the arrow.
            if (!sendMessage(window, cursor))
                setCursor(standardCursor(StandardCursor::arrow));
            // A double click counts as another press here. Buttons other than left and right send
            // nothing, but the bar does not see them either.
            if (hit == HitTest::client && e->type() != QEvent::MouseMove) {
                if (me->button() == Qt::LeftButton || me->button() == Qt::RightButton) {
                    claimed = true;
                    sendClient(me->button() == Qt::RightButton ? MessageKind::rightDown : MessageKind::leftDown, global, me);
                }
                return true;
            }
            // A fresh press on the bar starts without an action, so the release can tell whether
            // this press scrolled anything.
            if (e->type() != QEvent::MouseMove)
                actionSincePress = false;
            return false;
        }
        case QEvent::MouseButtonRelease: {
            if (claimed) {
                // The window had the press: it gets the release, the bar nothing.
                auto* me = static_cast<QMouseEvent*>(e);
                claimed = false;
                if (const Window* w = findWindow(window))
                    sendClient(me->button() == Qt::RightButton ? MessageKind::rightUp : MessageKind::leftUp,
                               toDevicePoint(me->globalPosition(), pixelRatio(*w)), me);
                return true;
            }
            // Ends a press on an arrow or the trough. During a thumb drag the slider is still down
            // at this point, and onReleased sends endScroll instead, so the window gets it once.
            if (!widget->isSliderDown() && actionSincePress) {
                actionSincePress = false;
                sendRequest(ScrollRequest::endScroll, 0);
            }
            return false;
        }
        default:
            return false;
        }
    }

public:
    // The axis is told by the message kind, the request goes in id, and value carries a position
    // for the thumb requests and 0 for the others.
    void sendRequest(ScrollRequest request, int32_t value)
    {
        Message m;
        m.kind = bar == ScrollBar::horizontal ? MessageKind::hScroll : MessageKind::vScroll;
        m.id = static_cast<int32_t>(request);
        m.value = value;
        sendMessage(window, m);
    }

    void sendClient(MessageKind kind, Point global, const QMouseEvent* me)
    {
        const Point c = screenToClient(window, global);
        Message m;
        m.kind = kind;
        m.x = c.x;
        m.y = c.y;
        m.keys = mouseKeysFromQt(me->buttons(), me->modifiers());
        sendMessage(window, m);
    }

    WindowId window;
    ScrollBar bar;
    bool actionSincePress = false;
    bool claimed = false; // the press went to the window's client area
};

// Copies the stored info to the Qt widget without telling the window. It does nothing when the bar
// has no widget.
void syncWidget(BarState& b)
{
    QScrollBar* widget = b.widget;
    if (!widget)
        return;
    const ScrollInfo& i = b.info;
    // maximum is the last unit of the content, while Qt wants the last position: 0 to 99 with a
    // page of 10 gives 90, which shows 90 to 99. A page larger than the content would give a value
    // below minimum, so the range then shrinks to minimum alone.
    const int32_t top = i.page > 0 ? i.maximum - i.page + 1 : i.maximum;
    // Changes made here must not come back through actionTriggered as if the user had scrolled.
    const QSignalBlocker block(widget);
    widget->setRange(i.minimum, std::max(i.minimum, top));
    widget->setPageStep(std::max(1, i.page));
    widget->setSingleStep(std::max(1, i.page / 10));
    // During a drag the thumb stays under the pointer; a position set meanwhile is kept in info
    // and shown by onReleased.
    if (!b.dragging) {
        widget->setValue(i.position);
        widget->setSliderPosition(i.position);
    }
}

// Turns a Qt slider action into one scroll request. Arrow, page and end actions leave the bar
// where it was, while a thumb move keeps its new place and is recorded in trackPosition.
void onAction(WindowId window, ScrollBar bar, BarFilter* filter, int action)
{
    Window* w = findWindow(window);
    if (!w)
        return;
    BarState& b = w->bars[int(bar)];
    QScrollBar* widget = b.widget;
    if (!widget)
        return;
    ScrollRequest request;
    int32_t value = 0;
    switch (action) {
    case QAbstractSlider::SliderSingleStepAdd:
        request = ScrollRequest::lineDown;
        break;
    case QAbstractSlider::SliderSingleStepSub:
        request = ScrollRequest::lineUp;
        break;
    case QAbstractSlider::SliderPageStepAdd:
        request = ScrollRequest::pageDown;
        break;
    case QAbstractSlider::SliderPageStepSub:
        request = ScrollRequest::pageUp;
        break;
    case QAbstractSlider::SliderToMinimum:
        request = ScrollRequest::top;
        break;
    case QAbstractSlider::SliderToMaximum:
        request = ScrollRequest::bottom;
        break;
    case QAbstractSlider::SliderMove:
        request = ScrollRequest::thumbTrack;
        value = widget->sliderPosition();
        b.dragging = true;
        b.info.trackPosition = value;
        break;
    default:
        return;
    }
    // The bar moves only when the procedure sets a position: undo Qt's own step.
    if (action != QAbstractSlider::SliderMove)
        widget->setSliderPosition(b.info.position);
    filter->actionSincePress = true;
    // Sent last, after all state is stored, because the window's answer can call back into
    // setScrollInfo.
    filter->sendRequest(request, value);
}

void onReleased(WindowId window, ScrollBar bar, BarFilter* filter)
{
    Window* w = findWindow(window);
    if (!w)
        return;
    BarState& b = w->bars[int(bar)];
    const int32_t value = b.widget ? b.widget->sliderPosition() : b.info.position;
    // dragging is still set during both requests, so a position set in answer changes info but not
    // yet the thumb.
    b.info.trackPosition = value;
    filter->sendRequest(ScrollRequest::thumbPosition, value);
    filter->sendRequest(ScrollRequest::endScroll, 0);
    filter->actionSincePress = false;
    if (Window* again = findWindow(window)) {
        BarState& after = again->bars[int(bar)];
        // Cleared before syncWidget, which otherwise leaves the thumb alone. A thumb dragged from
        // 10 to 40 goes back to 10 if the procedure set nothing.
        after.dragging = false;
        after.info.trackPosition = after.info.position;
        syncWidget(after); // a thumb the procedure did not follow snaps back
    }
}

// Makes the bar once; with a widget already there, or no top widget to hold it, nothing changes.
void createBar(Window& w, ScrollBar bar)
{
    BarState& b = w.bars[int(bar)];
    if (b.widget || !w.top)
        return;
    auto* widget = new QScrollBar(bar == ScrollBar::horizontal ? Qt::Horizontal : Qt::Vertical, w.top);
    // Keeps the keyboard focus where it is when the bar is clicked.
    widget->setFocusPolicy(Qt::NoFocus);
    widget->setTracking(true);
    // The bar is the filter's parent and the filter is the context of the connections below, so
    // all of them end with the bar. The handlers keep the id, not the Window, and look it up each
    // time.
    auto* filter = new BarFilter(w.id, bar, widget);
    widget->installEventFilter(filter);
    const WindowId id = w.id;
    QObject::connect(widget, &QAbstractSlider::actionTriggered, filter, [id, bar, filter](int action) { onAction(id, bar, filter, action); });
    QObject::connect(widget, &QAbstractSlider::sliderPressed, filter, [id, bar] {
        if (Window* again = findWindow(id)) {
            again->bars[int(bar)].dragging = true;
            again->bars[int(bar)].info.trackPosition = again->bars[int(bar)].info.position;
        }
    });
    QObject::connect(widget, &QAbstractSlider::sliderReleased, filter, [id, bar, filter] { onReleased(id, bar, filter); });
    b.widget = widget;
    b.info = common::newScrollBar;
    b.shown = true;
    syncWidget(b);
}

} // namespace

// Makes only the bars the style asks for; setScrollInfo creates a missing one on first use.
void createScrollBars(Window& w)
{
    if (w.style & WindowStyle::hScroll)
        createBar(w, ScrollBar::horizontal);
    if (w.style & WindowStyle::vScroll)
        createBar(w, ScrollBar::vertical);
}

int32_t scrollBarExtent(const Window&, ScrollBar bar)
{
    return systemMetric(bar == ScrollBar::horizontal ? SystemMetric::hScrollHeight : SystemMetric::vScrollWidth);
}

} // namespace qtBackend

using namespace qtBackend;

void setScrollInfo(WindowId window, ScrollBar bar, const ScrollInfo& info, bool /*redraw*/)
{
    Window* w = findWindow(window);
    if (!w || w->kind != WindowKind::plain || (bar != ScrollBar::horizontal && bar != ScrollBar::vertical))
        return;
    const bool existed = w->bars[int(bar)].widget;
    createBar(*w, bar);
    BarState& b = w->bars[int(bar)];
    if (!existed)
        b.shown = false; // not laid out yet: the comparison below places it
    // A running drag and its thumb position are passed along, so new info can take them into
    // account.
    b.info = common::settledScrollInfo(info, b.dragging, b.info.trackPosition);
    syncWidget(b);
    const bool shown = common::scrollBarShown(b.info);
    if (shown == b.shown)
        return;
    // The client area grows or shrinks by the bar: lay out, repaint what the
    // bar uncovered and tell the window its new size.
    const Rect oldClient = clientRectOf(*w);
    b.shown = shown;
    layoutInside(*w);
    const Rect now = clientRectOf(*w);
    // Only the uncovered strip is invalidated: a client growing from 584 to 600 wide repaints
    // columns 584 to 600.
    if (now.width() > oldClient.width())
        invalidateRect(window, Rect{oldClient.width(), 0, now.width(), now.height()}, false);
    if (now.height() > oldClient.height())
        invalidateRect(window, Rect{0, oldClient.height(), now.width(), now.height()}, false);
    w->frameDirty = true;
    requestRepaint(*w, {0, 0, w->rect.width(), w->rect.height()});
    sendSizeIfChanged(*w, false);
}

void setScrollPosition(WindowId window, ScrollBar bar, int32_t position, bool redraw)
{
    const Window* w = findWindow(window);
    if (!w || (bar != ScrollBar::horizontal && bar != ScrollBar::vertical))
        return;
    // Starts from a copy of the stored info, so range and page stay and the new position goes
    // through the same settling as a full update.
    ScrollInfo info = w->bars[int(bar)].info;
    info.position = position;
    setScrollInfo(window, bar, info, redraw);
}

// During a thumb drag trackPosition follows the thumb, while position stays as last set. An
// unknown window or bar gives a default ScrollInfo.
ScrollInfo scrollInfo(WindowId window, ScrollBar bar)
{
    const Window* w = findWindow(window);
    if (!w || (bar != ScrollBar::horizontal && bar != ScrollBar::vertical))
        return {};
    return w->bars[int(bar)].info;
}
