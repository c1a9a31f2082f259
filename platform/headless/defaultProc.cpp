// defaultProc.cpp: what a window does with the messages its procedure leaves alone.
#include "platform/headless/state.h"

#include <algorithm>

namespace headless::detail {

namespace {

// Which part of a scroll bar a window point lies on.
ScrollRequest scrollPartAt(const Window& w, ScrollBar bar, Point p)
{
    const Rect r = scrollBarRect(w, bar);
    const Rect thumb = scrollThumbRect(w, bar);
    const bool vertical = bar == ScrollBar::vertical;
    const int32_t along = vertical ? p.y : p.x;
    const int32_t start = vertical ? r.top : r.left;
    const int32_t end = vertical ? r.bottom : r.right;
    // Each arrow takes at most half the bar, so the two cannot overlap on a short one: with a bar
    // 20 long and a metric of 17, both arrows get 10.
    const int32_t arrow = std::min(vertical ? systemMetric(SystemMetric::vScrollWidth) : systemMetric(SystemMetric::hScrollHeight),
                                   (end - start) / 2);
    // The arrows are tested before the thumb, so a point that both cover counts as an arrow.
    if (along < start + arrow)
        return ScrollRequest::lineUp;
    if (along >= end - arrow)
        return ScrollRequest::lineDown;
    if (rectContains(thumb, p.x, p.y))
        return ScrollRequest::thumbTrack;
    // What remains is the shaft between the arrows: the side of the thumb the point lies on gives
    // the paging direction.
    return along < (vertical ? thumb.top : thumb.left) ? ScrollRequest::pageUp : ScrollRequest::pageDown;
}

// A left press on the frame starts what the system follows until release.
void startGesture(WindowId window, const Message& message)
{
    Backend& b = backend();
    const Window* w = findWindow(window);
    if (!w)
        return;
    // For a press on the frame the message id carries the hit-test code of the part under the
    // pointer.
    const auto part = static_cast<HitTest>(message.id);
    Gesture g;
    g.window = window;
    g.part = part;
    g.start = {message.x, message.y};
    g.startRect = windowScreenRect(*w);
    switch (part) {
    case HitTest::caption:
        // The other platform's double-click time and rectangle.
        if (isTopLevel(*w) && common::isCaptionDoubleClick(b.captionPress, window, g.start, tickCount(), 500, 2)) {
            // A double click ends here even without a maximise box, so its second press never
            // starts a move.
            if (w->style & WindowStyle::maximiseBox)
                showWindow(window, w->maximised ? ShowCommand::restore : ShowCommand::maximised);
            return;
        }
        // Child windows and maximised ones are not dragged by the caption. Returning here leaves
        // the stored gesture untouched.
        if (!isTopLevel(*w) || w->maximised)
            return;
        g.kind = Gesture::Kind::move;
        break;
    case HitTest::systemMenu:
        common::askForSystemMenu(window, g.start);
        return;
    case HitTest::closeButton:
    case HitTest::minimiseButton:
    case HitTest::maximiseButton:
        // A greyed button takes no press.
        if (!common::captionButtonEnabled(w->style, part))
            return;
        // The press is only recorded; nothing is closed, minimised or maximised at this point.
        g.kind = Gesture::Kind::captionButton;
        break;
    case HitTest::left:
    case HitTest::right:
    case HitTest::top:
    case HitTest::topLeft:
    case HitTest::topRight:
    case HitTest::bottom:
    case HitTest::bottomLeft:
    case HitTest::bottomRight:
        g.kind = Gesture::Kind::size;
        break;
    case HitTest::hScroll:
    case HitTest::vScroll: {
        g.bar = part == HitTest::vScroll ? ScrollBar::vertical : ScrollBar::horizontal;
        const Rect wr = windowScreenRect(*w);
        // The message holds screen coordinates and scrollPartAt wants them from the window's
        // corner: a press at (130, 250) on a window at (100, 200) becomes (30, 50).
        const ScrollRequest request = scrollPartAt(*w, g.bar, {message.x - wr.left, message.y - wr.top});
        g.request = request;
        if (request == ScrollRequest::thumbTrack) {
            g.kind = Gesture::Kind::scrollThumb;
            // The position at the press is kept beside the starting point, so a drag can be
            // measured from both. Pressing the thumb sends no scroll request, unlike the arrows
            // and the shaft.
            g.thumbStartPosition = w->scroll[static_cast<int>(g.bar)].position;
            b.gesture = g;
            return;
        }
        g.kind = request == ScrollRequest::lineUp || request == ScrollRequest::lineDown ? Gesture::Kind::scrollArrow
                                                                                        : Gesture::Kind::scrollPage;
        // Stored before sendScroll, so that whatever the request sets off finds the gesture in
        // place, and a change made to it there is not overwritten afterwards.
        b.gesture = g;
        sendScroll(window, g.bar, request, 0);
        return;
    }
    default:
        return;
    }
    b.gesture = g;
}

// Passing the same message up makes each parent that uses this default ask its own parent first,
// so the outermost one decides before the inner ones. An ancestor with no opinion gives 0, because
// message.from names another window; only the window named there falls back to the arrow.
void defaultSetCursor(WindowId window, const Message& message, intptr_t& result)
{
    const Window* w = findWindow(window);
    // The parent may decide first, as on the other platform.
    if (w && !isTopLevel(*w) && w->parent != noWindow) {
        result = dispatch(w->parent, message);
        if (result)
            return;
    }
    if (message.from == window) {
        setCursor(standardCursor(StandardCursor::arrow));
        result = 1;
        return;
    }
    result = 0;
}

} // namespace


} // namespace headless::detail

using namespace headless::detail;

intptr_t defaultWindowProc(WindowId window, const Message& message)
{
    Backend& b = backend();
    switch (message.kind) {
    case MessageKind::close:
        // Closing destroys by default, so a procedure that wants to keep its window must answer
        // close itself.
        destroyWindow(window);
        return 0;
    case MessageKind::paint:
        beginPaint(window);
        endPaint(window);
        return 0;
    case MessageKind::ncPaint:
        drawDefaultFrame(window);
        return 0;
    case MessageKind::ncActivate: {
        const Window* w = findWindow(window);
        // A window that draws its own frame is not painted over here, but the answer is 1 either
        // way.
        if (w && !(w->style & WindowStyle::ownFrame))
            drawDefaultFrame(window);
        return 1;
    }
    case MessageKind::ncHitTest: {
        const Window* w = findWindow(window);
        return w ? static_cast<intptr_t>(defaultHitTest(*w, {message.x, message.y})) : 0;
    }
    case MessageKind::ncLeftDown:
        startGesture(window, message);
        return 0;
    case MessageKind::setCursor: {
        intptr_t result = 0;
        defaultSetCursor(window, message, result);
        return result;
    }
    case MessageKind::mouseWheel: {
        const Window* w = findWindow(window);
        // The wheel climbs from parent to parent until a procedure handles it or a top-level
        // window is reached, which gives 0.
        if (w && !isTopLevel(*w))
            return dispatch(w->parent, message);
        return 0;
    }
    case MessageKind::cancelMode:
        // Checked because the message may reach a window that no longer holds the capture, and
        // another window's capture must stay.
        if (b.capture == window)
            releaseCapture();
        return 0;
    case MessageKind::activate: {
        const Window* w = findWindow(window);
        // A value of 0 leaves the focus alone, and so does activating a minimised window.
        if (message.value != 0 && w && !w->minimised)
            setFocus(window);
        return 0;
    }
    default:
        return 0;
    }
}
