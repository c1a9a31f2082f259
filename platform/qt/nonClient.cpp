// nonClient.cpp: the default procedure, our own frames (hit test, caption buttons, moving and sizing).
#include "platform/qt/backend.h"

#include "platform/common/common.h"

#include <QGuiApplication>
#include <QPainter>
#include <QStyleHints>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <cmath>

namespace qtBackend {

namespace {

// The one frame drag that can be under way. A press or a menu command fills it, ncDragMouse
// advances it, and a release or ncCancelDrag sets it back to the defaults. Positions are in screen
// pixels. The code that begins a drag fills the first eight fields by position in braces, so their
// order must not change; the last two are set separately.
struct NcDrag {
    enum class Kind { none, move, resize, button } kind = Kind::none;
    WindowId window = noWindow;
    HitTest hit = HitTest::nowhere;
    SizingEdge edge = SizingEdge::right;
    Point startGlobal;
    Rect startRect;
    MinMaxInfo limits;
    bool inside = false;
    // A move that the window manager is to run once the mouse has moved.
    bool systemMovePending = false;
    // Begun from a menu with no button held: the mouse is grabbed until release.
    bool grabbed = false;
};

NcDrag drag;
// Kept outside the drag because it must outlast it: the first press of a double click has ended,
// with its drag, before the second comes.
common::CaptionPress captionPress;

uint32_t facePixel(SystemColour c)
{
    return pixelFromRgb(systemColour(c));
}

// Empty for whatever is not a sizing border, which lets startNcLeftDown go on to test for the
// buttons.
std::optional<SizingEdge> edgeOf(HitTest hit)
{
    switch (hit) {
    case HitTest::left:
        return SizingEdge::left;
    case HitTest::right:
        return SizingEdge::right;
    case HitTest::top:
        return SizingEdge::top;
    case HitTest::topLeft:
        return SizingEdge::topLeft;
    case HitTest::topRight:
        return SizingEdge::topRight;
    case HitTest::bottom:
        return SizingEdge::bottom;
    case HitTest::bottomLeft:
        return SizingEdge::bottomLeft;
    case HitTest::bottomRight:
        return SizingEdge::bottomRight;
    default:
        return std::nullopt;
    }
}

Qt::Edges qtEdges(SizingEdge edge)
{
    switch (edge) {
    case SizingEdge::left:
        return Qt::LeftEdge;
    case SizingEdge::right:
        return Qt::RightEdge;
    case SizingEdge::top:
        return Qt::TopEdge;
    case SizingEdge::topLeft:
        return Qt::TopEdge | Qt::LeftEdge;
    case SizingEdge::topRight:
        return Qt::TopEdge | Qt::RightEdge;
    case SizingEdge::bottom:
        return Qt::BottomEdge;
    case SizingEdge::bottomLeft:
        return Qt::BottomEdge | Qt::LeftEdge;
    case SizingEdge::bottomRight:
        return Qt::BottomEdge | Qt::RightEdge;
    }
    return Qt::RightEdge;
}

// A corner answers yes to two of these four tests, one for each axis, so that the horizontal and
// vertical sides can be worked out independently.
bool movesLeft(SizingEdge e)
{
    return e == SizingEdge::left || e == SizingEdge::topLeft || e == SizingEdge::bottomLeft;
}
bool movesRight(SizingEdge e)
{
    return e == SizingEdge::right || e == SizingEdge::topRight || e == SizingEdge::bottomRight;
}
bool movesTop(SizingEdge e)
{
    return e == SizingEdge::top || e == SizingEdge::topLeft || e == SizingEdge::topRight;
}
bool movesBottom(SizingEdge e)
{
    return e == SizingEdge::bottom || e == SizingEdge::bottomLeft || e == SizingEdge::bottomRight;
}

// Works out the rectangle from the start of the drag, keeping the side opposite the dragged one in
// place. With left 100, right 300, a minimum width of 120 and the left edge dragged by 150, left
// becomes 250 and the width 50; the width is raised to 120 and left ends at 180, with right still
// 300.
Rect resized(const Rect& start, SizingEdge edge, Point delta, const MinMaxInfo& limits)
{
    Rect r = start;
    if (movesLeft(edge))
        r.left += delta.x;
    if (movesRight(edge))
        r.right += delta.x;
    if (movesTop(edge))
        r.top += delta.y;
    if (movesBottom(edge))
        r.bottom += delta.y;
    // std::clamp needs its upper bound to be no lower than its lower one. If a procedure sets a
    // maximum below the minimum, the minimum wins.
    const int32_t width = std::clamp(r.width(), limits.minTrackSize.x, std::max(limits.minTrackSize.x, limits.maxTrackSize.x));
    const int32_t height = std::clamp(r.height(), limits.minTrackSize.y, std::max(limits.minTrackSize.y, limits.maxTrackSize.y));
    // The width is applied even when only the top or bottom is dragged; a start width outside the
    // limits is then corrected at the right side.
    if (movesLeft(edge))
        r.left = r.right - width;
    else
        r.right = r.left + width;
    if (movesTop(edge))
        r.top = r.bottom - height;
    else
        r.bottom = r.top + height;
    return r;
}

// The procedure gets a pointer to the caller's rectangle and may change it in place. Callers
// therefore read the rectangle afterwards and ignore the result. The message is sent, not posted,
// so a local rectangle lives long enough.
intptr_t sendSizing(WindowId id, SizingEdge edge, Rect& rect)
{
    Message m;
    m.kind = MessageKind::sizing;
    m.id = static_cast<int32_t>(edge);
    m.data = &rect;
    return sendMessage(id, m);
}

// Counts the request whether or not it is granted. False means the platform did not take the move
// over, and the caller must do it itself.
bool askSystemMove(QWindow& handle)
{
    ++systemMovesAsked;
    return handle.startSystemMove();
}

bool askSystemResize(QWindow& handle, Qt::Edges edges)
{
    ++systemResizesAsked;
    return handle.startSystemResize(edges);
}

// Asks the procedure about a one-pixel growth: a window that keeps its size
// (the pause lock) is not resized at all, rather than fought with the
// window manager's resizing.
bool sizeLocked(const Window& w, SizingEdge edge)
{
    // A copy, because the procedure runs before the comparison and could change the window's own
    // rectangle. The probe moves the dragged side outwards, so a right edge at width 400 asks for
    // 401; a procedure that puts 400 back marks the window as locked. For a corner, both width and
    // height must come back unchanged. The wide limits keep the clamp in resized from deciding the
    // answer.
    const Rect now = w.rect;
    Rect probe = resized(now, edge, {movesLeft(edge) ? -1 : (movesRight(edge) ? 1 : 0), movesTop(edge) ? -1 : (movesBottom(edge) ? 1 : 0)},
                         MinMaxInfo{{0, 0}, {1 << 16, 1 << 16}});
    sendSizing(w.id, edge, probe);
    return probe.width() == now.width() && probe.height() == now.height();
}

} // namespace

// Sets defaults, then lets the procedure overwrite them through the pointer. The smallest width
// leaves room for the borders and three caption buttons: borders of 4 and 4 with buttons of 18
// give 62. The largest is four screens each way. The inner max calls keep both limits positive
// even when the screen size is reported as zero.
MinMaxInfo minMaxOf(Window& w)
{
    const Point screen = screenSize();
    MinMaxInfo info;
    info.minTrackSize = {std::max(w.nc.left + w.nc.right + 3 * systemMetric(SystemMetric::captionButtonWidth), 1),
                         std::max(w.nc.top + w.nc.bottom, 1)};
    info.maxTrackSize = {std::max(screen.x, 1) * 4, std::max(screen.y, 1) * 4};
    Message m;
    m.kind = MessageKind::getMinMaxInfo;
    m.data = &info;
    sendMessage(w.id, m);
    return info;
}

void applyQtLimits(Window& w, const MinMaxInfo& info)
{
    // The window manager enforces these when it sizes the window itself.
    if (!w.top)
        return;
    const double ratio = pixelRatio(w);
    // Our limits include the frame, but a Qt widget's size leaves out a frame drawn by the window
    // manager. A minimum of 200 with borders of 4 and 4 therefore reaches toLogical as 192, while
    // a window with our own frame passes on the full 200.
    const int32_t extraX = w.virtualFrame ? w.nc.left + w.nc.right : 0;
    const int32_t extraY = w.virtualFrame ? w.nc.top + w.nc.bottom : 0;
    const int minW = std::max(1, toLogical(info.minTrackSize.x - extraX, ratio));
    const int minH = std::max(1, toLogical(info.minTrackSize.y - extraY, ratio));
    w.top->setMinimumSize(minW, minH);
    // The maximum may not fall below the minimum just set, nor exceed QWIDGETSIZE_MAX, the largest
    // widget size Qt accepts.
    const int maxW = std::min(QWIDGETSIZE_MAX, std::max(minW, toLogical(info.maxTrackSize.x - extraX, ratio)));
    const int maxH = std::min(QWIDGETSIZE_MAX, std::max(minH, toLogical(info.maxTrackSize.y - extraY, ratio)));
    w.top->setMaximumSize(maxW, maxH);
}

namespace {

bool buttonEnabled(const Window& w, HitTest button)
{
    return common::captionButtonEnabled(w.style, button);
}

// A scroll bar's rectangle in window coordinates, empty while hidden.
Rect scrollBarRect(const Window& w, ScrollBar bar)
{
    if (!w.bars[int(bar)].shown)
        return {};
    const Rect c = clientRectOf(w);
    const int32_t extent = scrollBarExtent(w, bar);
    // The bars lie outside the client area, against its right and bottom sides. With the client
    // ending at x 300 and an extent of 16, the vertical bar covers 300 to 316. Where both are
    // shown, neither covers the square in the corner; drawDefaultFrame fills it.
    return bar == ScrollBar::vertical ? Rect{c.right, c.top, c.right + extent, c.bottom}
                                      : Rect{c.left, c.bottom, c.right, c.bottom + extent};
}

// One classic caption button: a raised (or, held down, sunken) face with its glyph.
void paintButton(QPainter& p, const QRect& r, HitTest kind, bool pressed, bool enabled, bool maximised, double ratio)
{
    const auto colour = [](SystemColour c) {
        // System colours hold red in the lowest byte, then green, then blue, so they cannot be
        // given to QColor as a single number: 255 is pure red here but would be blue there.
        const uint32_t v = systemColour(c);
        return QColor(static_cast<int>(v & 0xFF), static_cast<int>((v >> 8) & 0xFF), static_cast<int>((v >> 16) & 0xFF));
    };
    p.fillRect(r, colour(SystemColour::buttonFace));
    // Pressing exchanges light and dark in both rings, which makes the face look sunken.
    const QColor outerLight = colour(pressed ? SystemColour::darkShadow : SystemColour::light3d);
    const QColor outerDark = colour(pressed ? SystemColour::buttonHighlight : SystemColour::darkShadow);
    const QColor innerLight = colour(pressed ? SystemColour::buttonShadow : SystemColour::buttonHighlight);
    const QColor innerDark = colour(pressed ? SystemColour::light3d : SystemColour::buttonShadow);
    // Two rings of a layout pixel each, as the frame's.
    const int thin = common::layoutPixels(1, ratio);
    const int two = common::layoutPixels(2, ratio);
    // Built from left plus width because QRect::right() is the last pixel inside, one less than
    // the exclusive end that Rect uses.
    const Rect outer{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
    for (const common::RingBand& b : common::ringBands(outer, 0, thin))
        if (!rectIsEmpty(b.rect))
            p.fillRect(QRect(b.rect.left, b.rect.top, b.rect.width(), b.rect.height()), b.second ? outerDark : outerLight);
    for (const common::RingBand& b : common::ringBands(outer, thin, two))
        if (!rectIsEmpty(b.rect))
            p.fillRect(QRect(b.rect.left, b.rect.top, b.rect.width(), b.rect.height()), b.second ? innerDark : innerLight);

    // The glyph in a square box in the middle, a pixel lower and to the
    // right when pressed; its strokes are layout pixels wide: bars of 3, lines
    // of 1, the cross's pen 2.5.
    const int side = std::max(4, std::min(r.width(), r.height()) - common::layoutPixels(8, ratio));
    // Half of the spare space goes on each side. For a face of 32 by 28 with 8 pixels taken off,
    // the side is 20 and the glyph starts 6 in and 4 down.
    const int gx = r.left() + (r.width() - side) / 2 + (pressed ? thin : 0);
    const int gy = r.top() + (r.height() - side) / 2 + (pressed ? thin : 0);
    const int bar = common::layoutPixels(3, ratio);
    const auto drawGlyph = [&](int dx, int dy, const QColor& c) {
        const QRect g(gx + dx, gy + dy, side, side);
        // Exclusive ends again, so that a bar at right - thin or bottom - bar finishes flush with
        // the box.
        const int right = g.right() + 1, bottom = g.bottom() + 1;
        switch (kind) {
        case HitTest::closeButton: {
            // Saved and restored so that smoothing and the wide pen stay with the cross and do not
            // affect the glyphs drawn after it with the same painter.
            p.save();
            p.setRenderHint(QPainter::Antialiasing, true);
            QPen pen(c, 2.5 * ratio, Qt::SolidLine, Qt::SquareCap);
            p.setPen(pen);
            // The lines stop short of the box because a square cap carries each one further by
            // half the pen's width, 1.25 times the ratio.
            const double inset = 1.5 * ratio;
            p.drawLine(QPointF(g.left() + inset, g.top() + inset), QPointF(right - inset, bottom - inset));
            p.drawLine(QPointF(right - inset, g.top() + inset), QPointF(g.left() + inset, bottom - inset));
            p.restore();
            break;
        }
        case HitTest::minimiseButton:
            p.fillRect(QRect(g.left() + thin, bottom - bar, side - bar, bar), c);
            break;
        case HitTest::maximiseButton:
            if (maximised) {
                // Restore: two overlapping frames.
                const int s = side * 2 / 3;
                // Each frame is two thirds of the box. With a side of 18 they are 12 wide: the
                // back one spans 6 to 18 across and 0 to 12 down, the front one 0 to 12 across and
                // 6 to 18 down.
                const QRect back(right - s, g.top(), s, s);
                const QRect front(g.left(), bottom - s, s, s);
                const int backRight = back.right() + 1, frontRight = front.right() + 1;
                p.fillRect(QRect(back.left(), back.top(), s, bar), c);
                p.fillRect(QRect(backRight - thin, back.top(), thin, s), c);
                // Nothing erases what lies behind the front frame, so the back one's bottom and
                // left strokes are drawn only where they show: in the example, x 12 to 18 along
                // the bottom and y 0 to 6 down the left.
                p.fillRect(QRect(frontRight, back.bottom() + 1 - thin, backRight - frontRight, thin), c);
                p.fillRect(QRect(back.left(), back.top(), thin, front.top() - back.top()), c);
                p.fillRect(QRect(front.left(), front.top(), s, bar), c);
                p.fillRect(QRect(front.left(), front.top(), thin, s), c);
                p.fillRect(QRect(frontRight - thin, front.top(), thin, s), c);
                p.fillRect(QRect(front.left(), front.bottom() + 1 - thin, s, thin), c);
            } else {
                p.fillRect(QRect(g.left(), g.top(), side, bar), c);
                p.fillRect(QRect(g.left(), g.top(), thin, side), c);
                p.fillRect(QRect(right - thin, g.top(), thin, side), c);
                p.fillRect(QRect(g.left(), bottom - thin, side, thin), c);
            }
            break;
        default:
            break;
        }
    };
    if (enabled) {
        drawGlyph(0, 0, colour(SystemColour::windowText));
    } else {
        // A disabled glyph looks engraved: a light copy one layout pixel down and to the right,
        // then the grey one over it. In the opposite order the light copy would cover part of the
        // grey.
        drawGlyph(common::layoutPixels(1, ratio), common::layoutPixels(1, ratio), colour(SystemColour::buttonHighlight));
        drawGlyph(0, 0, colour(SystemColour::buttonShadow));
    }
}

// Repaints the buttons on top of what is already shown. It reads back the area spanning all three,
// draws on that copy and writes back only the part inside the clip, given in window coordinates.
// Callers can therefore pass one button's rectangle and leave the others untouched on screen.
void drawButtonsOf(Window& w, const Rect& clip)
{
    if (!hasShownImage(w) || !isTopLevel(w) || w.virtualFrame)
        return;
    const HitTest kinds[] = {HitTest::minimiseButton, HitTest::maximiseButton, HitTest::closeButton};
    Rect all;
    for (HitTest k : kinds)
        rectUnion(all, all, captionButtonRect(w, k));
    Rect area;
    rectIntersect(area, all, clip);
    if (rectIsEmpty(area))
        return;
    // Pixels outside the buttons keep what the caption has there.
    QImage image = readShown(w, all);
    if (image.isNull())
        return;
    {
        // The inner block ends the painter before the image is copied out; an image should not be
        // used elsewhere while a painter is still active on it.
        QPainter p(&image);
        const double ratio = pixelRatio(w);
        for (HitTest k : kinds) {
            const Rect r = captionButtonRect(w, k);
            if (rectIsEmpty(r))
                continue;
            // The button looks pressed only while the mouse is over it, so sliding off with the
            // button held raises it again. This reads the shared drag state, which callers must
            // update before they ask for a redraw.
            const bool pressed = drag.kind == NcDrag::Kind::button && drag.window == w.id && drag.hit == k && drag.inside;
            const bool maximised = w.top && w.top->isMaximized();
            paintButton(p, QRect(r.left - all.left, r.top - all.top, r.width(), r.height()), k, pressed, buttonEnabled(w, k),
                        maximised, ratio);
        }
    }
    blitImageToShown(w, image, {all.left, all.top}, area);
}

void setSizeCursor(HitTest hit)
{
    // Our own frames get the desktop's resize shapes over their borders.
    switch (hit) {
    case HitTest::left:
    case HitTest::right:
        setQtCursorShape(Qt::SizeHorCursor);
        return;
    case HitTest::top:
    case HitTest::bottom:
        setQtCursorShape(Qt::SizeVerCursor);
        return;
    case HitTest::topLeft:
    case HitTest::bottomRight:
        setQtCursorShape(Qt::SizeFDiagCursor);
        return;
    case HitTest::topRight:
    case HitTest::bottomLeft:
        setQtCursorShape(Qt::SizeBDiagCursor);
        return;
    default:
        setCursor(standardCursor(StandardCursor::arrow));
        return;
    }
}

void toggleMaximised(Window& w)
{
    // Tested here as well because a double click on the caption arrives without passing through
    // buttonEnabled.
    if (!w.top || !(w.style & WindowStyle::maximiseBox))
        return;
    if (w.top->isMaximized())
        w.top->showNormal();
    else
        w.top->showMaximized();
}

// Takes an id and looks the window up afresh, since it runs after a drag has ended and a redraw
// has been done. Whether the button is enabled is tested again, as the style may have changed
// while it was held.
void clickButton(WindowId id, HitTest button)
{
    Window* w = findWindow(id);
    if (!w || !buttonEnabled(*w, button))
        return;
    switch (button) {
    case HitTest::minimiseButton:
        showWindow(id, ShowCommand::minimised);
        break;
    case HitTest::maximiseButton:
        toggleMaximised(*w);
        break;
    case HitTest::closeButton: {
        Message m;
        m.kind = MessageKind::close;
        // The procedure may destroy the window during this call, so nothing may use the pointer
        // afterwards.
        sendMessage(id, m);
        break;
    }
    default:
        break;
    }
}

void drawDefaultCaption(Window& w)
{
    // A plain caption for own-frame windows whose procedure paints nothing:
    // the caption colour, the title, the buttons.
    const int32_t frame = systemMetric(SystemMetric::frameWidth);
    // The top border less the frame above the caption. With a top of 26 and a frame height of 4
    // the caption is 22 high, which gives a 12 pixel font and a text indent of 7. Without a
    // caption the rectangle is empty and nothing is drawn.
    const int32_t captionHeight = w.nc.top - systemMetric(SystemMetric::frameHeight);
    const Rect caption{frame, systemMetric(SystemMetric::frameHeight), w.rect.width() - frame,
                       systemMetric(SystemMetric::frameHeight) + captionHeight};
    if (rectIsEmpty(caption))
        return;
    const bool active = w.top && w.top->isActiveWindow();
    const uint32_t fill = systemColour(active ? SystemColour::activeCaption : SystemColour::inactiveCaption);
    QImage image(caption.width(), caption.height(), QImage::Format_RGB32);
    image.fill(QColor(static_cast<int>(fill & 0xFF), static_cast<int>((fill >> 8) & 0xFF), static_cast<int>((fill >> 16) & 0xFF)));
    {
        QPainter p(&image);
        QFont font = p.font();
        font.setBold(true);
        font.setPixelSize(std::max(8, captionHeight * 11 / 20));
        p.setFont(font);
        p.setPen(Qt::white);
        p.drawText(image.rect().adjusted(captionHeight / 3, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft,
                   QString::fromUtf8(w.title.data(), static_cast<qsizetype>(w.title.size())));
    }
    blitImageToShown(w, image, {caption.left, caption.top}, caption);
    // Must follow the caption, whose image covers the whole band including the place of the
    // buttons.
    drawButtonsOf(w, caption);
}

} // namespace

Rect captionButtonRect(const Window& w, HitTest button)
{
    // The window manager's frame has its own buttons.
    if (w.virtualFrame)
        return {};
    return common::captionButtonRect(w.style, w.rect.width(), button);
}

// Gathers the window's measurements for the shared test, then coarsens the answer for a window
// whose frame belongs to the window manager.
HitTest defaultHitTest(const Window& w, Point screen)
{
    common::FrameLayout frame;
    frame.window = windowRect(w.id);
    frame.style = w.style;
    frame.maximisedOrMinimised = w.top && (w.top->isMaximized() || w.top->isMinimized());
    frame.client = clientRectOf(w);
    frame.hScrollBar = scrollBarRect(w, ScrollBar::horizontal);
    frame.vScrollBar = scrollBarRect(w, ScrollBar::vertical);
    const HitTest hit = common::defaultHitTest(frame, screen);
    if (!w.virtualFrame || hit == HitTest::nowhere || hit == HitTest::client || hit == HitTest::hScroll || hit == HitTest::vScroll)
        return hit;
    // The window manager sizes and closes such a window; its caption band is told apart for moving only.
    const int32_t y = screen.y - frame.window.top;
    // With a top border of 30 and a frame height of 4, rows 4 to 29 count as caption, and the rows
    // above them and the other sides as border. Border is not among the hits that edgeOf turns
    // into a sizing edge.
    return y < w.nc.top && y >= systemMetric(SystemMetric::frameHeight) ? HitTest::caption : HitTest::border;
}

bool ncDragActive()
{
    return drag.kind != NcDrag::Kind::none;
}

void ncCancelDrag(WindowId id)
{
    if (drag.window == id)
        drag = NcDrag{};
}

// Advances the current drag. True means the event was used up, which holds for any event type
// while a drag is on; false means there was no drag or its window has gone, and the caller may
// treat the event as usual.
bool ncDragMouse(QEvent::Type type, Point global)
{
    if (drag.kind == NcDrag::Kind::none)
        return false;
    Window* w = findWindow(drag.window);
    if (!w) {
        drag = NcDrag{};
        return false;
    }
    // Measured from the press and not from the last event, so rounding and clamping do not add up,
    // and a window held at its limit meets the mouse again when it comes back.
    const Point delta{global.x - drag.startGlobal.x, global.y - drag.startGlobal.y};
    if (type == QEvent::MouseMove) {
        switch (drag.kind) {
        case NcDrag::Kind::move:
            if (drag.systemMovePending) {
                const auto threshold = static_cast<int32_t>(
                    std::lround(QGuiApplication::styleHints()->startDragDistance() * pixelRatio(*w)));
                // Small movements within the threshold leave the window alone. A drag distance of
                // 10 at a ratio of 1.5 gives 15 pixels: 15 still waits, 16 goes on.
                if (std::abs(delta.x) <= threshold && std::abs(delta.y) <= threshold)
                    break;
                // Cleared before asking, so the system is asked once only. If it refuses, control
                // falls through to our own move, which applies the whole distance since the press
                // and so makes up for the wait.
                drag.systemMovePending = false;
                QWindow* handle = w->top ? w->top->windowHandle() : nullptr;
                if (handle && askSystemMove(*handle)) {
                    // The system runs the move from here; a drag left in place would go on
                    // swallowing mouse events.
                    drag = NcDrag{};
                    break;
                }
            }
            moveWindow(drag.window, offsetRect(drag.startRect, delta.x, delta.y), true);
            break;
        case NcDrag::Kind::resize: {
            Rect proposed = resized(drag.startRect, drag.edge, delta, drag.limits);
            sendSizing(drag.window, drag.edge, proposed);
            // Looked up again because the sizing message runs the window's procedure, which may
            // have destroyed it.
            if (findWindow(drag.window))
                moveWindow(drag.window, proposed, true);
            break;
        }
        case NcDrag::Kind::button: {
            const Rect wr = windowRect(drag.window);
            // The button's rectangle is in window coordinates, so the window's position is taken
            // off the mouse's. It is redrawn only when the mouse crosses its border, not at each
            // movement.
            const bool inside = rectContains(captionButtonRect(*w, drag.hit), global.x - wr.left, global.y - wr.top);
            if (inside != drag.inside) {
                drag.inside = inside;
                drawButtonsOf(*w, captionButtonRect(*w, drag.hit));
            }
            break;
        }
        case NcDrag::Kind::none:
            break;
        }
        return true;
    }
    if (type == QEvent::MouseButtonRelease) {
        // The state is copied and cleared before anything else, so that the redraw shows the
        // button raised, and a click's procedure may start a new drag or destroy the window
        // without meeting the old one.
        const NcDrag ended = drag;
        drag = NcDrag{};
        if (ended.grabbed && w->top)
            w->top->releaseMouse();
        if (ended.kind == NcDrag::Kind::button) {
            if (Window* again = findWindow(ended.window))
                drawButtonsOf(*again, captionButtonRect(*again, ended.hit));
            // Letting go away from the button cancels the click.
            if (ended.inside)
                clickButton(ended.window, ended.hit);
        }
        return true;
    }
    return true;
}

// Starts a move or a resize that no press began. True means that either the system has taken it
// over or our own drag is running; false means it cannot start now, for example because the window
// is maximised or another drag is on. A resize works on the bottom right corner.
bool startDragWithoutPress(Window& w, bool size)
{
    if (!isTopLevel(w) || !w.top || w.top->isMaximized() || w.top->isMinimized() || drag.kind != NcDrag::Kind::none)
        return false;
    QWindow* handle = w.top->windowHandle();
    const Point at = cursorPosition();
    if (size) {
        if (!(w.style & WindowStyle::sizingFrame))
            return false;
        const MinMaxInfo limits = minMaxOf(w);
        // Must come before the request, because once the system sizes the window only Qt's limits
        // hold it back, and those in a drag of ours are not consulted.
        applyQtLimits(w, limits);
        if (handle && askSystemResize(*handle, Qt::BottomEdge | Qt::RightEdge)) {
            // Remembered for userResized, which must name an edge in its sizing messages but gets
            // only rectangles.
            w.systemResizeEdge = SizingEdge::bottomRight;
            return true;
        }
        drag = NcDrag{NcDrag::Kind::resize, w.id, HitTest::bottomRight, SizingEdge::bottomRight, at, windowRect(w.id),
                      limits, false};
    } else {
        if (handle && askSystemMove(*handle))
            return true;
        drag = NcDrag{NcDrag::Kind::move, w.id, HitTest::caption, SizingEdge::right, at, windowRect(w.id), {}, false};
    }
    // Without a window manager the window follows the mouse wherever it goes, until a release.
    drag.grabbed = true;
    // With no button held, the movements would stop arriving once the mouse left the window. The
    // release handled in ncDragMouse gives the mouse back.
    w.top->grabMouse();
    return true;
}

// Decides what a press on our own frame begins. The order matters: a double click is looked for
// before a move starts, and before the test that keeps a maximised window from moving, so that it
// can also restore one.
void startNcLeftDown(Window& w, HitTest hit, Point screen)
{
    if (!isTopLevel(w) || w.virtualFrame || !w.top)
        return;
    QWindow* handle = w.top->windowHandle();
    const bool maximised = w.top->isMaximized();
    // Told apart by the presses themselves: once the first press has started
    // a move of the window manager's, the double-click event Qt makes of the
    // second may never come.
    if (hit == HitTest::caption) {
        const QStyleHints* hints = QGuiApplication::styleHints();
        // Qt gives the distance in logical pixels, while the presses are in device pixels, hence
        // the ratio.
        const auto distance = static_cast<int32_t>(std::lround(hints->mouseDoubleClickDistance() * pixelRatio(w)));
        if (common::isCaptionDoubleClick(captionPress, w.id, screen, tickCount(),
                                         static_cast<uint32_t>(hints->mouseDoubleClickInterval()), distance)) {
            toggleMaximised(w);
            return;
        }
    }
    if (hit == HitTest::systemMenu) {
        common::askForSystemMenu(w.id, screen);
        return;
    }
    if (hit == HitTest::caption) {
        if (maximised)
            return;
        // The window manager moves the window where it can (and must, under
        // Wayland); without one we move it ourselves. Its move starts only
        // once the mouse moves with the button held: begun at the press, it
        // would take the second press of a double click away from us.
        drag = NcDrag{NcDrag::Kind::move, w.id, hit, SizingEdge::right, screen, windowRect(w.id), {}, false};
        // Without a native window handle there is nothing to ask, and ncDragMouse moves the window
        // from the first movement, with no threshold.
        drag.systemMovePending = handle != nullptr;
        return;
    }
    if (const std::optional<SizingEdge> edge = edgeOf(hit)) {
        // sizeLocked comes last since it sends a message to the procedure, which is needless when
        // the style or the maximised state already rules sizing out.
        if (!(w.style & WindowStyle::sizingFrame) || maximised || sizeLocked(w, *edge))
            return;
        const MinMaxInfo limits = minMaxOf(w);
        applyQtLimits(w, limits);
        if (handle && askSystemResize(*handle, qtEdges(*edge))) {
            w.systemResizeEdge = *edge;
            return;
        }
        // Reached when the system declines. The limits travel with the drag, so the procedure is
        // asked for them once and not at each movement.
        drag = NcDrag{NcDrag::Kind::resize, w.id, hit, *edge, screen, windowRect(w.id), limits, false};
        return;
    }
    if (hit == HitTest::closeButton || hit == HitTest::maximiseButton || hit == HitTest::minimiseButton) {
        if (!buttonEnabled(w, hit))
            return;
        // The last value marks the mouse as inside, as the press was on the button. The drag must
        // be set before the redraw, which takes the pressed look from it.
        drag = NcDrag{NcDrag::Kind::button, w.id, hit, SizingEdge::right, screen, windowRect(w.id), {}, true};
        drawButtonsOf(w, captionButtonRect(w, hit));
    }
}

namespace {

std::optional<SizingEdge> cornerOf(bool left, bool top)
{
    return top ? (left ? SizingEdge::topLeft : SizingEdge::topRight) : (left ? SizingEdge::bottomLeft : SizingEdge::bottomRight);
}

// The window manager's frame does not say which edge it drags: the sides
// that moved tell, but of a corner's two sides only one may move in a
// step (the mouse went straight, or the manager took back what our last
// answer added). So a side is its corner while the mouse is at that corner,
// as near as our own frame's corners reach, or while a drag that moved the
// corner goes on.
std::optional<SizingEdge> managerEdge(Window& w, const Rect& before)
{
    const Rect& now = w.rect;
    const bool l = now.left != before.left, r = now.right != before.right;
    const bool t = now.top != before.top, b = now.bottom != before.bottom;
    // Neither axis changed, so there was no resize to answer.
    if (!(l || r) && !(t || b))
        return std::nullopt;
    // Movement on both axes settles the corner. From (100, 100)-(400, 300) to (90, 100)-(400,
    // 310), the left and bottom sides moved, which gives the bottom left corner. If both sides of
    // one axis moved, right or top is taken.
    if ((l || r) && (t || b)) {
        w.managerCorner = cornerOf(l && !r, t);
        return w.managerCorner;
    }
    const Point p = cursorPosition();
    const int32_t reach = systemMetric(SystemMetric::captionButtonWidth);
    const auto near = [reach](int32_t at, int32_t side) { return std::abs(at - side) <= reach; };
    // The far sides are exclusive in Rect, so the last pixel inside is one less.
    const bool atLeft = near(p.x, now.left), atRight = near(p.x, now.right - 1);
    const bool atTop = near(p.y, now.top), atBottom = near(p.y, now.bottom - 1);
    if (l || r) {
        const bool left = l && !r;
        // A corner is taken only if the mouse is near exactly one of top and bottom. In a window
        // 30 high with a reach of 18, a mouse at row 15 is near both, and no corner can be told.
        if ((left ? atLeft : atRight) && atTop != atBottom)
            w.managerCorner = cornerOf(left, atTop);
        // An earlier corner holds only while the same side keeps moving. After a bottom left
        // corner, a step of the left side alone is still bottom left; a step of the right side
        // alone is a plain right edge unless the mouse has just picked a new corner.
        if (w.managerCorner && movesLeft(*w.managerCorner) == left)
            return w.managerCorner;
        return left ? SizingEdge::left : SizingEdge::right;
    }
    const bool top = t && !b;
    if ((top ? atTop : atBottom) && atLeft != atRight)
        w.managerCorner = cornerOf(atLeft, top);
    if (w.managerCorner && movesTop(*w.managerCorner) == top)
        return w.managerCorner;
    return top ? SizingEdge::top : SizingEdge::bottom;
}

} // namespace

// Gives the procedure its say in a resize run by the system: it is told the size reached and may
// alter it, and the window is then moved to its answer. Windows that are hidden, maximised,
// minimised or without a sizing frame are left alone, as their changes of size are not a drag of
// the border.
void userResized(Window& w, const Rect& before)
{
    if (!isTopLevel(w) || !(w.style & WindowStyle::sizingFrame) || !w.top || !w.top->isVisible() ||
        w.top->isMaximized() || w.top->isMinimized())
        return;
    std::optional<SizingEdge> edge = w.systemResizeEdge;
    if (!edge) {
        // With our own frame and no remembered edge, the change did not come from a resize we
        // asked the system for.
        if (!w.virtualFrame)
            return;
        edge = managerEdge(w, before);
        if (!edge)
            return;
    }
    Rect proposed = w.rect;
    sendSizing(w.id, *edge, proposed);
    // An unchanged answer ends it here; moving the window anyway would be needless work.
    if (proposed == w.rect)
        return;
    // Applied once the window manager's own resize event is through.
    const WindowId id = w.id;
    // Captures the id and a copy of the rectangle, because the window may be gone by the time the
    // timer fires.
    QTimer::singleShot(0, [id, proposed] {
        if (findWindow(id))
            moveWindow(id, proposed, true);
    });
}

void drawDefaultFrame(Window& w)
{
    if (!hasShownImage(w) || w.virtualFrame)
        return;
    const int32_t width = w.rect.width();
    const int32_t height = w.rect.height();
    const auto fill = [&w](const Rect& r, SystemColour c) { fillShown(w, r, facePixel(c)); };
    // Rings of a layout pixel each, as the main window's frame has them.
    const auto ring = [&](int32_t from, int32_t to, SystemColour first, SystemColour second, bool topRightToTop) {
        for (const common::RingBand& b : common::ringBands({0, 0, width, height}, from, to, topRightToTop))
            if (!rectIsEmpty(b.rect))
                fill(b.rect, b.second ? second : first);
    };
    const double ratio = pixelRatio(w);
    const int32_t one = common::layoutPixels(1, ratio), two = common::layoutPixels(2, ratio);
    if (isTopLevel(w)) {
        // A raised outer border, then the face colour up to the client area.
        const Margins m = w.nc;
        // The four strips overlap in the corners, which does no harm as they share a colour. The
        // rings come after them, or the face colour would cover the rings.
        fill({0, 0, width, m.top}, SystemColour::buttonFace);
        fill({0, height - m.bottom, width, height}, SystemColour::buttonFace);
        fill({0, 0, m.left, height}, SystemColour::buttonFace);
        fill({width - m.right, 0, width, height}, SystemColour::buttonFace);
        ring(0, one, SystemColour::light3d, SystemColour::darkShadow, false);
        ring(one, two, SystemColour::buttonHighlight, SystemColour::buttonShadow, false);
        markShown(w, {0, 0, width, height});
        // Last, because the caption and its buttons lie on the top strip just filled.
        if (w.style & WindowStyle::caption)
            drawDefaultCaption(w);
        return;
    }
    const Margins m = w.nc;
    if (m.left > 0) {
        // The sunken client edge: shadow above and left, light below and
        // right, then the face colour.
        ring(0, std::min(one, m.left), SystemColour::buttonShadow, SystemColour::buttonHighlight, true);
        // Cut off at the border's width so that a thin border does not spill into the client area.
        // With layout pixels of 1 and 2 and a border of 3, the rings cover 0 to 1, 1 to 2 and 2 to
        // 3.
        ring(one, std::min(two, m.left), SystemColour::darkShadow, SystemColour::light3d, true);
        ring(two, m.left, SystemColour::buttonFace, SystemColour::buttonFace, true);
    }
    const Rect c = clientRectOf(w);
    // The square where the two bars meet belongs to neither of them and would otherwise keep its
    // old pixels.
    if (w.bars[0].shown && w.bars[1].shown)
        fill({c.right, c.bottom, width - m.right, height - m.bottom}, SystemColour::buttonFace);
    markShown(w, {0, 0, width, height});
}

} // namespace qtBackend

using namespace qtBackend;

// Gives a message its standard treatment, both for a window with no procedure of its own and for
// one that passes on what it does not handle. An unknown window or message gives 0.
intptr_t defaultWindowProc(WindowId window, const Message& message)
{
    Window* w = findWindow(window);
    if (!w)
        return 0;
    switch (message.kind) {
    case MessageKind::paint: {
        const Rect r = beginPaint(window);
        if (hasShownImage(*w) && !rectIsEmpty(r)) {
            const Rect c = clientRectOf(*w);
            // The paint rectangle is relative to the client area, but the shown image covers the
            // frame too. With the client at (4, 26), the rectangle (0, 0)-(10, 10) is filled at
            // (4, 26)-(14, 36).
            fillShown(*w, offsetRect(r, c.left, c.top), pixelFromRgb(systemColour(SystemColour::window)));
            markShown(*w, offsetRect(r, c.left, c.top));
        }
        // Called even when nothing was filled, so that each beginPaint has its end.
        endPaint(window);
        return 0;
    }
    case MessageKind::ncPaint:
        drawDefaultFrame(*w);
        return 0;
    case MessageKind::ncActivate:
        // Left out for the window manager's frame, which drawDefaultFrame does not paint.
        if (!w->virtualFrame && isTopLevel(*w))
            redrawFrame(window);
        return 1;
    case MessageKind::ncHitTest:
        return static_cast<intptr_t>(defaultHitTest(*w, {message.x, message.y}));
    case MessageKind::ncLeftDown:
        // The id must hold a HitTest value, and the coordinates are the screen's.
        startNcLeftDown(*w, static_cast<HitTest>(message.id), {message.x, message.y});
        return 0;
    case MessageKind::setCursor: {
        // A parent may decide for its children first.
        if (!isTopLevel(*w) && w->parent != noWindow && sendMessage(w->parent, message))
            return 1;
        setSizeCursor(static_cast<HitTest>(message.id));
        return 1;
    }
    case MessageKind::close:
        destroyWindow(window);
        return 0;
    case MessageKind::mouseWheel:
        // A child passes the wheel up; each ancestor that also leaves it to this procedure passes
        // it further, until one handles it or the top level answers 0.
        if (!isTopLevel(*w) && w->parent != noWindow)
            return sendMessage(w->parent, message);
        return 0;
    case MessageKind::cancelMode:
        // Another window's capture is left alone.
        if (captureWindow() == window)
            releaseCapture();
        return 0;
    default:
        return 0;
    }
}

// The rectangle is in window coordinates and limits what is written back; buttons outside it are
// not touched.
void drawCaptionButtons(WindowId window, const Rect& rect)
{
    if (Window* w = findWindow(window))
        drawButtonsOf(*w, rect);
}

// False also for an id that no longer names a window, so callers need not check it first.
bool startWindowMove(WindowId window)
{
    Window* w = findWindow(window);
    return w && startDragWithoutPress(*w, false);
}

bool startWindowSize(WindowId window)
{
    Window* w = findWindow(window);
    return w && startDragWithoutPress(*w, true);
}
