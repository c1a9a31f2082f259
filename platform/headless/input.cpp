// input.cpp: mouse and keyboard input routed as a real window system routes it, capture and cursors.
#include "platform/headless/state.h"

#include "platform/common/common.h"

#include <algorithm>

namespace headless::detail {

namespace {

// Turns simulated mouse and keyboard events into the messages a window would receive. The
// headless:: helpers fill in a RawInput, and queueInput() queues it and runs until idle;
// processInput() then routes a single event. Keys and the wheel go to the focus or active window,
// while mouse events go first to a running gesture, then to the capture window, then to the window
// under the point. A gesture is a drag or press on the frame, kept in the Backend and followed by
// gestureInput() until the left button is released. A handler may destroy its window, so windows
// are looked up again after a dispatch before they are used further.
uint32_t buttonBit(Button button) { return button == Button::left ? MouseKeys::left : MouseKeys::right; }

// The default stands for a move: processInput() has already returned for keys and the wheel before
// it asks for the kind.
MessageKind mouseKind(const RawInput& in)
{
    switch (in.kind) {
    case RawInput::Kind::down:
        return in.button == Button::left ? MessageKind::leftDown : MessageKind::rightDown;
    case RawInput::Kind::up:
        return in.button == Button::left ? MessageKind::leftUp : MessageKind::rightUp;
    default:
        return MessageKind::mouseMove;
    }
}

// The point is made relative to the target. Under capture the mouse may be outside that window, so
// x and y can be negative or beyond its size.
void dispatchMouse(WindowId target, MessageKind kind, Point screen, uint32_t keys)
{
    const Point c = screenToClient(target, screen);
    Message m;
    m.kind = kind;
    m.x = c.x;
    m.y = c.y;
    m.keys = keys;
    dispatch(target, m);
}

// Goes up to the top-level window first, so a focused control inside a dialog finds the dialog
// too.
WindowId dialogOf(WindowId window)
{
    const Window* w = findWindow(topLevelOf(window));
    return w && w->kind == WindowKind::dialog ? w->id : noWindow;
}

// Looks at direct children only and takes the first match in the table's order.
WindowId defaultButtonOf(WindowId dialog)
{
    for (const auto& [id, w] : backend().windows)
        if (w->parent == dialog && w->kind == WindowKind::control && w->controlKind == ControlKind::defaultPushButton)
            return id;
    return noWindow;
}

// A scroll position from the thumb dragged by delta pixels along its track.
int32_t thumbPositionFor(const Window& w, ScrollBar bar, int32_t startPosition, int32_t delta)
{
    const ScrollInfo& s = w.scroll[static_cast<int>(bar)];
    const Rect r = scrollBarRect(w, bar);
    const Rect thumb = scrollThumbRect(w, bar);
    const bool vertical = bar == ScrollBar::vertical;
    const int32_t arrow = std::min(vertical ? systemMetric(SystemMetric::vScrollWidth) : systemMetric(SystemMetric::hScrollHeight),
                                   (vertical ? r.height() : r.width()) / 2);
    // Pixels the thumb can travel. A bar 134 high with 17-pixel arrows and a 20-pixel thumb leaves
    // 134 - 20 - 34 = 80.
    const int64_t movable = (vertical ? r.height() - thumb.height() : r.width() - thumb.width()) - 2 * arrow;
    // The last position still shows a full page: a range of 0 to 99 with a page of 10 ends at 99 -
    // 9 = 90. A page of 0 leaves the maximum as the end.
    const int64_t last = static_cast<int64_t>(s.maximum) - std::max(s.page - 1, 0);
    const int64_t span = last - s.minimum;
    // The thumb has no room or the range fits on one page, so the position stays; this also keeps
    // the division below from dividing by zero.
    if (movable <= 0 || span <= 0)
        return startPosition;
    // Round to the nearest position, halves away from zero.
    const int64_t scaled = static_cast<int64_t>(delta) * span;
    // With 80 movable pixels and a span of 90, a drag of 7 gives (630 + 40) / 80 = 8. Integer
    // division cuts towards zero, so a negative drag is negated first and -7 gives -8, the mirror
    // image.
    const int64_t step = scaled >= 0 ? (scaled + movable / 2) / movable : -((-scaled + movable / 2) / movable);
    return static_cast<int32_t>(std::clamp<int64_t>(startPosition + step, s.minimum, std::max<int64_t>(last, s.minimum)));
}

void gestureInput(const RawInput& in)
{
    Backend& b = backend();
    // A copy, because the shared gesture is cleared on release before any message goes out.
    // Handlers then find no gesture active and may start a new one, while this code still has the
    // old data.
    const Gesture g = b.gesture;
    const bool release = in.kind == RawInput::Kind::up && in.button == Button::left;
    if (release)
        b.gesture = {};
    Window* w = findWindow(g.window);
    if (!w)
        return;
    // Always measured from the start of the gesture, not from the previous event, so a size that
    // was clamped on the way does not shift the later ones.
    const int32_t dx = in.screen.x - g.start.x;
    const int32_t dy = in.screen.y - g.start.y;
    switch (g.kind) {
    case Gesture::Kind::move:
        if (in.kind == RawInput::Kind::move || release)
            moveWindow(g.window, offsetRect(g.startRect, dx, dy), true);
        break;
    case Gesture::Kind::size: {
        if (in.kind != RawInput::Kind::move && !release)
            break;
        Rect r = g.startRect;
        const HitTest p = g.part;
        // A corner counts for two sides: dragging topLeft moves both left and top, and the
        // opposite edges stay put.
        const bool left = p == HitTest::left || p == HitTest::topLeft || p == HitTest::bottomLeft;
        const bool right = p == HitTest::right || p == HitTest::topRight || p == HitTest::bottomRight;
        const bool top = p == HitTest::top || p == HitTest::topLeft || p == HitTest::topRight;
        const bool bottom = p == HitTest::bottom || p == HitTest::bottomLeft || p == HitTest::bottomRight;
        if (left)
            r.left += dx;
        if (right)
            r.right += dx;
        if (top)
            r.top += dy;
        if (bottom)
            r.bottom += dy;
        r = clampToTrackSize(g.window, r, left, top);
        Message m;
        m.kind = MessageKind::sizing;
        m.id = static_cast<int32_t>(p) - 9; // the sizing edges follow the hit-test codes
        // The handler gets a pointer to the local rectangle, and whatever it writes there is what
        // moveWindow() uses next. The pointer is valid only during this dispatch.
        m.data = &r;
        dispatch(g.window, m);
        if (findWindow(g.window))
            moveWindow(g.window, r, true);
        break;
    }
    case Gesture::Kind::captionButton:
        // The button acts only if the release is over the same part that was pressed; sliding off
        // it before letting go cancels the press.
        if (release && defaultHitTest(*w, in.screen) == g.part) {
            if (g.part == HitTest::closeButton) {
                Message m;
                m.kind = MessageKind::close;
                dispatch(g.window, m);
            } else if (g.part == HitTest::minimiseButton) {
                showWindow(g.window, ShowCommand::minimised);
            } else if (w->maximised) {
                showWindow(g.window, ShowCommand::restore);
            } else {
                showWindow(g.window, ShowCommand::maximised);
            }
        }
        break;
    case Gesture::Kind::scrollArrow:
    case Gesture::Kind::scrollPage:
        if (release)
            sendScroll(g.window, g.bar, ScrollRequest::endScroll, 0);
        break;
    case Gesture::Kind::scrollThumb: {
        if (in.kind != RawInput::Kind::move && !release)
            break;
        const int32_t position = thumbPositionFor(*w, g.bar, g.thumbStartPosition, g.bar == ScrollBar::vertical ? dy : dx);
        // Stored before the request is sent, so a handler that reads the scroll state sees the new
        // position. It also has to come first because the handler may destroy the window w points
        // to.
        w->scroll[static_cast<int>(g.bar)].trackPosition = position;
        if (release) {
            // A release sends the final position and then the end of scrolling; the handler of the
            // first may have closed the window.
            sendScroll(g.window, g.bar, ScrollRequest::thumbPosition, position);
            if (findWindow(g.window))
                sendScroll(g.window, g.bar, ScrollRequest::endScroll, 0);
        } else {
            sendScroll(g.window, g.bar, ScrollRequest::thumbTrack, position);
        }
        break;
    }
    default:
        break;
    }
}

// By the time this returns, the event and the messages it caused have been handled, so a test can
// check the result at once.
void queueInput(const RawInput& in)
{
    backend().input.push_back(in);
    headless::runUntilIdle();
}

} // namespace

bool gestureActive() { return backend().gesture.kind != Gesture::Kind::none; }

void processInput(const RawInput& in)
{
    Backend& b = backend();
    if (in.kind == RawInput::Kind::key) {
        const WindowId target = b.focus != noWindow ? b.focus : b.active;
        // The popup menu is offered the key before the target is examined, so it can take keys
        // even when no usable window has the focus.
        if (common::popupMenuKey(in.key, in.modifiers))
            return;
        if (!findWindow(target) || !effectivelyEnabled(target))
            return;
        if (common::systemMenuKey(target, in.key, in.modifiers))
            return;
        // Escape and Enter get their dialog meaning only inside a modal loop; elsewhere they
        // arrive as ordinary key messages.
        if (b.modalDepth > 0) {
            // The dialog keys: Escape closes, Enter presses the default button.
            if (const WindowId dialog = dialogOf(target); dialog != noWindow) {
                if (in.key == Key::escape) {
                    Message close;
                    close.kind = MessageKind::close;
                    dispatch(dialog, close);
                    return;
                }
                if (static_cast<int32_t>(in.key) == 13) {
                    if (const WindowId button = defaultButtonOf(dialog); button != noWindow)
                        clickControl(button);
                    // Enter is used up even when the dialog has no default button, so the focused
                    // control does not see it.
                    return;
                }
            }
        }
        Message m;
        m.kind = MessageKind::keyDown;
        m.id = static_cast<int32_t>(in.key);
        m.keys = in.modifiers;
        deliverQueued(target, m);
        return;
    }
    if (in.kind == RawInput::Kind::wheel) {
        const WindowId target = b.focus != noWindow ? b.focus : b.active;
        if (!findWindow(target) || !effectivelyEnabled(target))
            return;
        Message m;
        m.kind = MessageKind::mouseWheel;
        m.value = in.wheelDelta;
        // Only shift and control are taken from the caller's modifiers; the button bits come from
        // the tracked state, so both always agree with earlier presses.
        m.keys = b.mouseButtons | (in.modifiers & (MouseKeys::shift | MouseKeys::control));
        // A wheel event carries no position of its own, so the last mouse position is sent, in
        // screen coordinates.
        m.x = b.cursorPosition.x;
        m.y = b.cursorPosition.y;
        dispatch(target, m);
        return;
    }

    // Position and buttons are updated before any routing, so they stay right even if the event is
    // dropped below. A left press therefore has the left bit in its keys, and the matching release
    // does not.
    b.cursorPosition = in.screen;
    if (in.kind == RawInput::Kind::down)
        b.mouseButtons |= buttonBit(in.button);
    else if (in.kind == RawInput::Kind::up)
        b.mouseButtons &= ~buttonBit(in.button);
    if (gestureActive()) {
        gestureInput(in);
        return;
    }
    const uint32_t keys = b.mouseButtons | (in.modifiers & (MouseKeys::shift | MouseKeys::control));
    const MessageKind kind = mouseKind(in);
    // Capture bypasses activation, hit test and cursor messages. If the capturing window no longer
    // exists, the event is routed as if there were no capture.
    if (b.capture != noWindow && findWindow(b.capture)) {
        dispatchMouse(b.capture, kind, in.screen, keys);
        return;
    }
    const WindowId target = windowFromPoint(in.screen);
    if (target != b.hover) {
        // A toolbar the mouse left asks for its tooltip again when it comes back.
        if (Window* left = findWindow(b.hover); left && left->kind == WindowKind::toolbar)
            left->hotButton = -1;
        b.hover = target;
    }
    if (target == noWindow || !effectivelyEnabled(target))
        return;
    if (in.kind == RawInput::Kind::down) {
        // A press activates the window before the hit test, and the activation may destroy it.
        activateWindow(target);
        if (!findWindow(target))
            return;
    }
    Message hit;
    hit.kind = MessageKind::ncHitTest;
    hit.x = in.screen.x;
    hit.y = in.screen.y;
    // The window's answer to ncHitTest decides whether the event becomes a client or a frame
    // message. This query carries screen coordinates, unlike the client messages.
    const auto part = static_cast<HitTest>(dispatch(target, hit));
    if (!findWindow(target))
        return;
    Message cursor;
    cursor.kind = MessageKind::setCursor;
    cursor.id = static_cast<int32_t>(part);
    cursor.value = static_cast<int32_t>(kind);
    cursor.from = target;
    dispatch(target, cursor);
    if (!findWindow(target))
        return;
    if (part == HitTest::client) {
        dispatchMouse(target, kind, in.screen, keys);
        return;
    }
    if (in.kind != RawInput::Kind::move && in.button == Button::right &&
        common::opensSystemMenu(part, true, in.kind == RawInput::Kind::down)) {
        common::askForSystemMenu(target, in.screen);
        return;
    }
    // On the frame only left presses and releases become messages; a move ends with the hit test
    // and cursor message above.
    if (in.button != Button::left || in.kind == RawInput::Kind::move)
        return;
    Message nc;
    nc.kind = in.kind == RawInput::Kind::down ? MessageKind::ncLeftDown : MessageKind::ncLeftUp;
    nc.id = static_cast<int32_t>(part);
    nc.x = in.screen.x;
    nc.y = in.screen.y;
    nc.keys = keys;
    dispatch(target, nc);
}

} // namespace headless::detail

using namespace headless::detail;

namespace {

// The window follows the mouse from where it is now until the left button
// is released, as a drag of the frame from that point would.
bool startFollowing(WindowId window, Gesture::Kind kind, HitTest part)
{
    Backend& b = backend();
    const Window* w = findWindow(window);
    // Child, maximised and minimised windows cannot be followed, and a gesture already running is
    // not replaced.
    if (!w || !isTopLevel(*w) || w->maximised || w->minimised || gestureActive())
        return false;
    if (kind == Gesture::Kind::size && !(w->style & WindowStyle::sizingFrame))
        return false;
    Gesture g;
    g.kind = kind;
    g.window = window;
    g.part = part;
    // Starting from the present cursor position avoids a jump: if the mouse then moves 3 pixels,
    // the window or its edge moves 3 pixels, wherever the cursor was.
    g.start = b.cursorPosition;
    g.startRect = windowScreenRect(*w);
    b.gesture = g;
    return true;
}

} // namespace

bool startWindowMove(WindowId window) { return startFollowing(window, Gesture::Kind::move, HitTest::caption); }

// Drags the bottom right corner, so the top left corner stays in place.
bool startWindowSize(WindowId window) { return startFollowing(window, Gesture::Kind::size, HitTest::bottomRight); }

// An unknown window is ignored, and the earlier capture stays in force.
void setCapture(WindowId window)
{
    if (findWindow(window))
        backend().capture = window;
}

void releaseCapture() { backend().capture = noWindow; }

WindowId captureWindow() { return backend().capture; }

Point cursorPosition() { return backend().cursorPosition; }

CursorId createCursor(const CursorImage& image)
{
    Backend& b = backend();
    // An image without any area gets noCursor and uses up no id.
    if (image.width <= 0 || image.height <= 0)
        return noCursor;
    const CursorId id = b.nextCursor++;
    b.cursors.emplace(id, image);
    return id;
}

// Only the table entry goes; if this cursor is the current one, its id remains set until the next
// setCursor().
void destroyCursor(CursorId cursor) { backend().cursors.erase(cursor); }

void setCursor(CursorId cursor) { backend().cursor = cursor; }

void headless::mouseMoveTo(Point screen, uint32_t modifiers)
{
    RawInput in;
    in.kind = RawInput::Kind::move;
    in.screen = screen;
    in.modifiers = modifiers;
    queueInput(in);
}

void headless::mouseDownAt(Point screen, Button button, uint32_t modifiers)
{
    RawInput in;
    in.kind = RawInput::Kind::down;
    in.screen = screen;
    in.button = button;
    in.modifiers = modifiers;
    queueInput(in);
}

void headless::mouseUpAt(Point screen, Button button, uint32_t modifiers)
{
    RawInput in;
    in.kind = RawInput::Kind::up;
    in.screen = screen;
    in.button = button;
    in.modifiers = modifiers;
    queueInput(in);
}

void headless::mouseMove(WindowId window, Point client, uint32_t modifiers)
{
    mouseMoveTo(clientToScreen(window, client), modifiers);
}

void headless::mouseDown(WindowId window, Point client, Button button, uint32_t modifiers)
{
    mouseDownAt(clientToScreen(window, client), button, modifiers);
}

void headless::mouseUp(WindowId window, Point client, Button button, uint32_t modifiers)
{
    mouseUpAt(clientToScreen(window, client), button, modifiers);
}

void headless::click(WindowId window, Point client, Button button, uint32_t modifiers)
{
    // Converted once, before the press: if the press moves the window, the release still happens
    // at the same screen point.
    const Point screen = clientToScreen(window, client);
    mouseDownAt(screen, button, modifiers);
    mouseUpAt(screen, button, modifiers);
}

void headless::mouseWheel(int32_t delta, uint32_t modifiers)
{
    RawInput in;
    in.kind = RawInput::Kind::wheel;
    in.wheelDelta = delta;
    in.modifiers = modifiers;
    queueInput(in);
}

void headless::keyDown(Key key, uint32_t modifiers)
{
    RawInput in;
    in.kind = RawInput::Kind::key;
    in.key = key;
    in.modifiers = modifiers;
    queueInput(in);
}

uint32_t headless::mouseButtons() { return backend().mouseButtons; }

// The part rectangles are relative to the window, so its screen corner is added to each. An
// unknown window gives the point {}.
Point headless::windowPartPoint(WindowId window, HitTest part)
{
    const Window* w = findWindow(window);
    if (!w)
        return {};
    const Rect wr = windowScreenRect(*w);
    const int32_t midX = wr.left + wr.width() / 2;
    const int32_t midY = wr.top + wr.height() / 2;
    switch (part) {
    case HitTest::caption: {
        const Rect c = captionRect(*w);
        // 24 pixels in from the left, or the middle of a caption narrower than 48, so the point
        // stays inside it.
        return {wr.left + c.left + std::min(24, c.width() / 2), wr.top + c.top + c.height() / 2};
    }
    case HitTest::systemMenu: {
        const Rect r = common::systemMenuIconRect(w->style, wr.width());
        return {wr.left + r.left + r.width() / 2, wr.top + r.top + r.height() / 2};
    }
    case HitTest::closeButton:
    case HitTest::minimiseButton:
    case HitTest::maximiseButton: {
        const Rect r = captionButtonRect(*w, part);
        return {wr.left + r.left + r.width() / 2, wr.top + r.top + r.height() / 2};
    }
    case HitTest::left:
        return {wr.left + 1, midY};
    case HitTest::right:
        // The right and bottom edges are exclusive, so -2 mirrors the +1 on the other side: a
        // window from 100 to 300 is pressed at 101 and 298, each one pixel in from the outermost.
        return {wr.right - 2, midY};
    case HitTest::top:
        return {midX, wr.top + 1};
    case HitTest::bottom:
        return {midX, wr.bottom - 2};
    case HitTest::topLeft:
        return {wr.left + 1, wr.top + 1};
    case HitTest::topRight:
        return {wr.right - 2, wr.top + 1};
    case HitTest::bottomLeft:
        return {wr.left + 1, wr.bottom - 2};
    case HitTest::bottomRight:
        return {wr.right - 2, wr.bottom - 2};
    default: {
        const Rect c = clientArea(*w);
        return {wr.left + c.left + c.width() / 2, wr.top + c.top + c.height() / 2};
    }
    }
}

Point headless::scrollBarPoint(WindowId window, ScrollBar bar, ScrollRequest part)
{
    const Window* w = findWindow(window);
    if (!w)
        return {};
    const Rect wr = windowScreenRect(*w);
    const Rect r = scrollBarRect(*w, bar);
    const Rect thumb = scrollThumbRect(*w, bar);
    const bool vertical = bar == ScrollBar::vertical;
    const int32_t across = vertical ? r.left + r.width() / 2 : r.top + r.height() / 2;
    int32_t along = 0;
    switch (part) {
    case ScrollRequest::lineUp:
        along = (vertical ? r.top : r.left) + 2;
        break;
    case ScrollRequest::lineDown:
        // Again an exclusive end: on a bar from 0 to 134 the arrows are pressed at 2 and 131, both
        // two pixels in.
        along = (vertical ? r.bottom : r.right) - 3;
        break;
    case ScrollRequest::pageUp:
        // The middle of the track between arrow and thumb: with the bar at 0, a 17-pixel arrow and
        // the thumb at 57, (0 + 17 + 57) / 2 = 37. With the thumb right against the arrow there is
        // no such track, and the point falls on the thumb.
        along = ((vertical ? r.top : r.left) + systemMetric(SystemMetric::vScrollWidth) + (vertical ? thumb.top : thumb.left)) / 2;
        break;
    case ScrollRequest::pageDown:
        along = ((vertical ? thumb.bottom : thumb.right) + (vertical ? r.bottom : r.right) - systemMetric(SystemMetric::vScrollWidth)) / 2;
        break;
    default:
        along = vertical ? thumb.top + thumb.height() / 2 : thumb.left + thumb.width() / 2;
        break;
    }
    return vertical ? Point{wr.left + across, wr.top + along} : Point{wr.left + along, wr.top + across};
}

CursorId headless::currentCursor() { return backend().cursor; }

std::string headless::lastToolTip() { return backend().toolTip; }
