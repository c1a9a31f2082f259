// windows.cpp: creating and destroying windows, their rectangles, styles, titles, focus and placement.
#include "platform/qt/backend.h"
#include "platform/qt/widgets.h"

#include "platform/common/common.h"

#include <QApplication>
#include <QDialog>
#include <QEventLoop>
#include <QScrollBar>
#include <QScreen>

#include <algorithm>

namespace qtBackend {

namespace {

// Set while we change a widget's geometry ourselves, so the resize and move
// events that follow are not mistaken for the user's.
int applyingGeometry = 0;

// The cases are tried in order and the first two return early, so for a noActivate or ownFrame
// window the caption, system menu and button bits have no effect on the flags.
Qt::WindowFlags topLevelFlags(uint32_t style)
{
    // A window that never takes the focus (the popup menu) opens where the
    // program puts it; under Wayland only a popup of its owner can, as a tool
    // window would be placed by the compositor, anywhere.
    if ((style & WindowStyle::noActivate) && onWayland())
        return Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus;
    // Bypassing the window manager leaves the position to the geometry we set, and no decoration
    // or focus comes from it.
    if (style & WindowStyle::noActivate)
        return Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus |
               Qt::X11BypassWindowManagerHint;
    if (style & WindowStyle::ownFrame) {
        Qt::WindowFlags f = Qt::Window | Qt::FramelessWindowHint;
        if (style & WindowStyle::topmost)
            f |= Qt::WindowStaysOnTopHint;
        return f;
    }
    Qt::WindowFlags f = (style & WindowStyle::toolWindow) ? Qt::Tool : Qt::Window;
    // CustomizeWindowHint switches off Qt's default title bar hints, so the window gets just the
    // parts added below. Caption with systemMenu, for example, gives a title and a close button
    // but neither minimise nor maximise.
    f |= Qt::CustomizeWindowHint;
    if (style & WindowStyle::caption)
        f |= Qt::WindowTitleHint;
    else
        f |= Qt::FramelessWindowHint;
    if (style & WindowStyle::systemMenu)
        f |= Qt::WindowCloseButtonHint;
    if (style & WindowStyle::minimiseBox)
        f |= Qt::WindowMinimizeButtonHint;
    if (style & WindowStyle::maximiseBox)
        f |= Qt::WindowMaximizeButtonHint;
    if (style & WindowStyle::topmost)
        f |= Qt::WindowStaysOnTopHint;
    return f;
}

Rect defaultTopLevelRect(const Rect& asked)
{
    // The system's choice: three quarters of the screen, an eighth in from
    // its corner. A size given without a position is taken as width and height.
    const Point screen = screenSize();
    Rect r;
    // One missing coordinate drops its partner too: left and top are used together or not at all,
    // and so are right and bottom.
    const bool defaultPosition = asked.left == useDefault || asked.top == useDefault;
    const bool defaultSize = asked.right == useDefault || asked.bottom == useDefault;
    // On a 1920 by 1080 screen, a request with no values at all becomes {240, 135, 1680, 945}.
    // With only the position missing and 640, 480 as right and bottom, it becomes {240, 135, 880,
    // 615}.
    const int32_t width = defaultSize ? screen.x * 3 / 4 : (defaultPosition ? asked.right : asked.right - asked.left);
    const int32_t height = defaultSize ? screen.y * 3 / 4 : (defaultPosition ? asked.bottom : asked.bottom - asked.top);
    r.left = defaultPosition ? screen.x / 8 : asked.left;
    r.top = defaultPosition ? screen.y / 8 : asked.top;
    r.right = r.left + std::max(width, 0);
    r.bottom = r.top + std::max(height, 0);
    return r;
}

// A missing right or bottom falls back to the left or top just worked out, which gives zero size:
// {useDefault, 10, 50, useDefault} becomes {0, 10, 50, 10}. Edges in the wrong order collapse to
// zero size as well.
Rect defaultChildRect(const Rect& asked)
{
    // Children have no default place: what is not given is zero.
    const int32_t left = asked.left == useDefault ? 0 : asked.left;
    const int32_t top = asked.top == useDefault ? 0 : asked.top;
    const int32_t right = asked.right == useDefault ? left : asked.right;
    const int32_t bottom = asked.bottom == useDefault ? top : asked.bottom;
    return {left, top, std::max(right, left), std::max(bottom, top)};
}

// The kinds whose geometry belongs to Qt. Layout, size messages and the adoption of Qt's geometry
// all skip them, so their w.rect can be out of date until refreshFromQt has run.
bool qtManaged(const Window& w)
{
    return w.kind == WindowKind::dialog || w.kind == WindowKind::popup || w.kind == WindowKind::dialogControl;
}

// Dialogs, popups and dialog controls are moved by Qt (and the user) without
// telling us through our own widgets, so their rectangle is read when asked.
void refreshFromQt(Window& w)
{
    if (!qtManaged(w) || !w.top)
        return;
    const double ratio = pixelRatio(w);
    const QRect g = w.top->geometry();
    Rect r = toDevice(g, ratio);
    // Qt's geometry() leaves out the window frame while w.rect includes it, so the frame margins
    // are added back on the outside.
    if (isTopLevel(w))
        r = {r.left - w.nc.left, r.top - w.nc.top, r.right + w.nc.right, r.bottom + w.nc.bottom};
    w.rect = r;
}

// Of oldClient only the size counts, and the strips are in client coordinates. Growing from 100 by
// 80 to 120 by 90 invalidates {100, 0, 120, 90} and {0, 80, 100, 90}; shrinking invalidates
// nothing, as what remains was already drawn.
void invalidateExposed(Window& w, const Rect& oldClient, bool whole)
{
    const Rect now = clientRectOf(w);
    const Rect local{0, 0, now.width(), now.height()};
    if (whole || oldClient.width() <= 0 || oldClient.height() <= 0) {
        invalidateRect(w.id, local, false);
        return;
    }
    // Only what the growth uncovered: the strip on the right and the one below.
    if (now.width() > oldClient.width())
        invalidateRect(w.id, Rect{oldClient.width(), 0, now.width(), now.height()}, false);
    // The smaller width keeps this strip from covering the corner the right strip already has, and
    // from reaching past a client area that became narrower.
    if (now.height() > oldClient.height())
        invalidateRect(w.id, Rect{0, oldClient.height(), std::min(oldClient.width(), now.width()), now.height()}, false);
}

// Only builds the list, in post-order, and sends nothing. An owned window that is already being
// destroyed is left out, together with what hangs below it, because that destruction is under way
// elsewhere.
void collectTree(WindowId id, std::vector<WindowId>& order)
{
    // Owned top-level windows go first, then the children, then the window:
    // children always see their destroy before their parent.
    for (WindowId other : allWindows()) {
        const Window* o = findWindow(other);
        if (o && o->parent == id && isTopLevel(*o) && !o->destroying)
            collectTree(other, order);
    }
    for (WindowId child : childrenOf(id))
        collectTree(child, order);
    order.push_back(id);
}

} // namespace

// Where the frame widget's corner lies in window coordinates. With a virtual frame the window
// manager draws the border outside the widget, so the widget starts inside the margins; otherwise
// it covers the whole rectangle. Positions inside the window must have this subtracted before they
// go to Qt.
Point widgetOrigin(const Window& w)
{
    return w.virtualFrame ? Point{w.nc.left, w.nc.top} : Point{0, 0};
}

// Works on a copy of the frame margins, so w.nc stays the bare frame. Only bars that are shown
// take room, which means that showing or hiding one changes the client size.
Margins clientMargins(const Window& w)
{
    Margins m = w.nc;
    if (w.bars[int(ScrollBar::vertical)].shown)
        m.right += scrollBarExtent(w, ScrollBar::vertical);
    if (w.bars[int(ScrollBar::horizontal)].shown)
        m.bottom += scrollBarExtent(w, ScrollBar::horizontal);
    return m;
}

// The result is in window coordinates and never inverted: a window 10 wide with margins of 8 on
// both sides gives left 8 and right 8, an empty client area.
Rect clientRectOf(const Window& w)
{
    const Margins m = clientMargins(w);
    const int32_t width = w.rect.width();
    const int32_t height = w.rect.height();
    return {m.left, m.top, std::max(m.left, width - m.right), std::max(m.top, height - m.bottom)};
}

// Child rectangles are relative to the parent's client area, so the offsets are summed up the
// parent chain. A child at 10, 10 in a window at 100, 50 whose client area starts at 4, 24 lies at
// 114, 84. If the parent is gone, the child's own position is taken as it is.
Point screenOrigin(const Window& w)
{
    if (isTopLevel(w))
        return {w.rect.left, w.rect.top};
    const Window* p = findWindow(w.parent);
    if (!p)
        return {w.rect.left, w.rect.top};
    const Point po = screenOrigin(*p);
    const Rect pc = clientRectOf(*p);
    return {po.x + pc.left + w.rect.left, po.y + pc.top + w.rect.top};
}

// Everything is worked out in device pixels relative to the window, shifted by widgetOrigin and
// turned into logical pixels last. It reads w.rect, w.nc and the bar states, so these must be up
// to date before the call.
void layoutInside(Window& w)
{
    if (!w.top || !w.client || qtManaged(w))
        return;
    // A counter and not a flag, so that a nested change does not end the protection of the outer
    // one.
    ++applyingGeometry;
    const double ratio = pixelRatio(w);
    const Point origin = widgetOrigin(w);
    const Rect c = clientRectOf(w);
    w.client->setGeometry(toLogical(offsetRect(c, -origin.x, -origin.y), ratio));
    const BarState& h = w.bars[int(ScrollBar::horizontal)];
    const BarState& v = w.bars[int(ScrollBar::vertical)];
    if (v.widget) {
        const int32_t extent = scrollBarExtent(w, ScrollBar::vertical);
        // The bar ends at the client's bottom edge, which already leaves room for a horizontal
        // bar, so where both are shown the corner between them stays free.
        const Rect r{c.right, w.nc.top, c.right + extent, c.bottom};
        v.widget->setGeometry(toLogical(offsetRect(r, -origin.x, -origin.y), ratio));
        v.widget->setVisible(v.shown);
    }
    if (h.widget) {
        const int32_t extent = scrollBarExtent(w, ScrollBar::horizontal);
        const Rect r{w.nc.left, c.bottom, c.right, c.bottom + extent};
        h.widget->setGeometry(toLogical(offsetRect(r, -origin.x, -origin.y), ratio));
        h.widget->setVisible(h.shown);
    }
    // Raised to the top of their parent's stack, so that no overlapping sibling covers them.
    for (QWidget* bar : {static_cast<QWidget*>(h.widget.data()), static_cast<QWidget*>(v.widget.data())})
        if (bar)
            bar->raise();
    --applyingGeometry;
}

// Compares with the last size and state sent, so repeated geometry events cost no extra messages.
// Nothing goes out before the create message is due or once destruction has begun; force skips the
// comparison but not these two conditions.
void sendSizeIfChanged(Window& w, bool force)
{
    if (qtManaged(w) || w.destroying || !w.created)
        return;
    SizeType type = SizeType::restored;
    const Rect c = clientRectOf(w);
    Point size{c.width(), c.height()};
    if (isTopLevel(w) && w.top) {
        // A minimised window reports zero by zero, whatever w.rect holds.
        if (w.top->isMinimized()) {
            type = SizeType::minimised;
            size = {0, 0};
        } else if (w.top->isMaximized()) {
            type = SizeType::maximised;
        }
    }
    if (!force && w.sizeSent && type == w.sentType && size == w.sentSize)
        return;
    // Recorded before sending: the handler may resize the window and come back here, and that
    // inner call must compare with this message, not an older one. After the send, w may no longer
    // exist.
    w.sizeSent = true;
    w.sentType = type;
    w.sentSize = size;
    Message m;
    m.kind = MessageKind::size;
    m.id = static_cast<int32_t>(type);
    m.x = size.x;
    m.y = size.y;
    sendMessage(w.id, m);
}

// The common path for a new rectangle, whether the program or Qt asked for it. With fromQt the
// widget already has its place and is not touched; only our record, the image and the messages
// follow.
void applyGeometry(Window& w, const Rect& asked, bool fromQt)
{
    const Rect rect{asked.left, asked.top, std::max(asked.right, asked.left), std::max(asked.bottom, asked.top)};
    // Must be taken before w.rect is replaced, since clientRectOf works from it.
    const Rect oldClient = clientRectOf(w);
    const bool resized = rect.width() != w.rect.width() || rect.height() != w.rect.height();
    w.rect = rect;
    // Recorded only in the normal state, so that while the window is minimised or maximised
    // windowPlacement can still tell where it will return to.
    if (isTopLevel(w) && w.top && !w.top->isMinimized() && !w.top->isMaximized())
        w.normalRect = rect;
    if (!fromQt && w.top) {
        ++applyingGeometry;
        const double ratio = pixelRatio(w);
        Rect widgetRect = rect;
        if (isTopLevel(w) && w.virtualFrame)
            widgetRect = {rect.left + w.nc.left, rect.top + w.nc.top, rect.right - w.nc.right, rect.bottom - w.nc.bottom};
        QRect g = toLogical(widgetRect, ratio);
        if (isTopLevel(w)) {
            g.setSize(g.size().expandedTo(QSize(1, 1)));
            // The tracking limits bind the user's sizing, not the program's.
            w.top->setMinimumSize(w.top->minimumSize().boundedTo(g.size()));
            // Qt clamps setGeometry to the limits, so both are widened first. With a minimum of
            // 400 by 300 and a new size of 200 by 350, the minimum becomes 200 by 300 and the
            // maximum at least 200 by 350.
            w.top->setMaximumSize(w.top->maximumSize().expandedTo(g.size()));
        }
        w.top->setGeometry(g);
        --applyingGeometry;
    }
    if (qtManaged(w))
        return;
    layoutInside(w);
    // A mere move keeps the picture, so neither repaint nor size message is needed, unless there
    // is no image yet.
    if (!resized && hasShownImage(w))
        return;
    // The size message runs program code that may destroy the window, so from there on it is
    // looked up by id instead of through w.
    const WindowId id = w.id;
    ensureShownImage(w);
    // Top-level windows redraw whole when their size changes; children only
    // where growing uncovered something new.
    invalidateExposed(w, oldClient, isTopLevel(w));
    w.frameDirty = true;
    sendSizeIfChanged(w, false);
    if (Window* again = findWindow(id); again && again->top && again->top->isVisible())
        sendNcPaint(*again);
}

// The way back from Qt: takes a move or resize made by the user or the window manager into w.rect.
// Events caused by our own setGeometry calls are kept out by applyingGeometry.
void adoptQtGeometry(Window& w)
{
    if (applyingGeometry || !w.top || qtManaged(w) || w.destroying)
        return;
    const double ratio = pixelRatio(w);
    const QRect g = w.top->geometry();
    Rect widgetRect = w.rect;
    if (isTopLevel(w) && w.virtualFrame)
        widgetRect = {w.rect.left + w.nc.left, w.rect.top + w.nc.top, w.rect.right - w.nc.right, w.rect.bottom - w.nc.bottom};
    // Compared in logical pixels on purpose. At a fractional ratio, converting to logical and back
    // need not give the same device pixels, so comparing in device pixels could change w.rect
    // without any real move.
    if (toLogical(widgetRect, ratio) == g) {
        sendSizeIfChanged(w, false); // a state change may have come without a new size
        return;
    }
    Rect r = toDevice(g, ratio);
    if (isTopLevel(w) && w.virtualFrame)
        r = {r.left - w.nc.left, r.top - w.nc.top, r.right + w.nc.right, r.bottom + w.nc.bottom};
    const bool resized = r.width() != w.rect.width() || r.height() != w.rect.height();
    const WindowId id = w.id;
    const Rect before = w.rect;
    applyGeometry(w, r, true);
    // userResized gets the rectangle from before the change, and is called for a new size only,
    // not for a move.
    if (Window* again = findWindow(id); again && resized)
        userResized(*again, before);
}

// Works in three passes: mark the whole tree, send each window its destroy message, then take the
// windows apart. The records thus stay in place while the handlers run, and a handler can still
// ask about a parent or child.
void destroyWindowTree(WindowId id)
{
    std::vector<WindowId> order;
    collectTree(id, order);
    // Marked before the first message, so a handler that calls destroyWindow on a window of this
    // tree does nothing, and windowExists already denies them all.
    for (WindowId each : order)
        if (Window* w = findWindow(each))
            w->destroying = true;
    for (WindowId each : order) {
        if (!findWindow(each))
            continue;
        Message m;
        m.kind = MessageKind::destroy;
        deliver(each, m);
    }
    for (WindowId each : order) {
        Window* w = findWindow(each);
        if (!w)
            continue;
        killWindowTimers(each);
        forgetWindowInput(each);
        ncCancelDrag(each);
        // A modal popup that goes with its owner must not leave its loop
        // running, nor be deleted with the owner's widget: its runner owns it.
        if ((w->kind == WindowKind::dialog || w->kind == WindowKind::popup) && each != id && w->top) {
            // setParent without flags would reset the window flags, so the present ones are passed
            // along.
            w->top->hide();
            w->top->setParent(nullptr, w->top->windowFlags());
        }
        // Ends the dialog's event loop, so that the code waiting in it can return.
        if (w->kind == WindowKind::dialog && w->dialog && w->dialog->loop)
            w->dialog->loop->quit();
        if (w->kind == WindowKind::popup && each != id)
            if (auto* popup = qobject_cast<QDialog*>(w->top.data()))
                popup->done(-1);
        // Child widgets inside the tree need no deletion of their own: Qt deletes them with their
        // parent widget. Only the root and the top-level windows are dealt with here.
        if (w->top && (isTopLevel(*w) || each == id)) {
            // Deleted later: the widget may be inside one of its own event handlers.
            w->top->hide();
            if (w->kind != WindowKind::dialog && w->kind != WindowKind::popup)
                w->top->deleteLater();
        }
        removeWindow(each);
    }
}

// The order matters: record, widgets, margins, geometry, create message, first size message, and
// only then showing a top-level window. Returns noWindow without an application, for a child
// without a usable parent, when the create handler answers -1, or when a handler destroyed the
// window meanwhile.
WindowId createWindowOfKind(const WindowSpec& spec, WindowKind kind)
{
    // Qt aborts the program if a widget is constructed before the QApplication.
    if (!QApplication::instance())
        return noWindow;
    const bool child = spec.style & WindowStyle::child;
    Window* parent = findWindow(spec.parent);
    if (child && (!parent || !parent->client))
        return noWindow;

    Window& w = addWindow(kind);
    w.parent = spec.parent;
    w.style = spec.style;
    w.controlId = spec.controlId;
    w.proc = spec.proc;
    w.title = spec.title;
    const WindowId id = w.id;

    // A child lives in the parent's client widget. For a top-level window the parent is its owner,
    // and the widget used is that of the owner's top-level window.
    QWidget* parentWidget = child ? parent->client.data() : ownerWidget(spec.parent);
    const Qt::WindowFlags flags = child ? Qt::Widget : topLevelFlags(spec.style);
    auto* frame = new FrameWidget(id, parentWidget, flags);
    if (spec.style & WindowStyle::noActivate)
        frame->setAttribute(Qt::WA_ShowWithoutActivating);
    w.top = frame;
    w.client = new ClientWidget(id, frame);
    w.nc = common::frameInsets(spec.style);
    // The window manager draws this frame, yet w.rect still counts it in: the widget covers just
    // the part inside w.nc.
    w.virtualFrame = !child && !(spec.style & WindowStyle::ownFrame);
    if (!child)
        frame->setWindowTitle(QString::fromUtf8(spec.title.data(), static_cast<qsizetype>(spec.title.size())));
    if (spec.style & (WindowStyle::hScroll | WindowStyle::vScroll))
        createScrollBars(w);
    if (child)
        frame->lower(); // a new child goes under its older siblings

    Rect rect = child ? defaultChildRect(spec.rect) : defaultTopLevelRect(spec.rect);
    if (!child && (spec.style & WindowStyle::sizingFrame))
        applyQtLimits(w, minMaxOf(w));
    // Done while w.created is still false, so no size message can come before the create message.
    applyGeometry(w, rect, false);
    if (child)
        frame->setVisible(spec.style & WindowStyle::visible);

    Message create;
    create.kind = MessageKind::create;
    // Set before the send, so a create handler that resizes its window gets the size message for
    // it.
    w.created = true;
    if (sendMessage(id, create) == -1) {
        // The whole tree goes, as the handler may have created children before it refused.
        destroyWindowTree(id);
        return noWindow;
    }
    if (Window* again = findWindow(id)) {
        // Forced, so the program gets a size message after create even if its handler already
        // caused one with the same size.
        sendSizeIfChanged(*again, true);
        if (!child && (spec.style & WindowStyle::visible))
            showWindow(id, ShowCommand::normal);
    }
    return findWindow(id) ? id : noWindow;
}

// The owner may itself be a child window; its top-level window is used then. No owner gives null,
// which makes an unowned window.
QWidget* ownerWidget(WindowId owner)
{
    Window* w = topLevelOf(owner);
    return w ? w->top.data() : nullptr;
}

} // namespace qtBackend

using namespace qtBackend;

WindowId createWindow(const WindowSpec& spec)
{
    return createWindowOfKind(spec, WindowKind::plain);
}

void destroyWindow(WindowId window)
{
    Window* w = findWindow(window);
    if (!w || w->destroying)
        return;
    destroyWindowTree(window);
}

bool windowExists(WindowId window)
{
    const Window* w = findWindow(window);
    return w && !w->destroying;
}

// For a top-level window this is the owner, as both are kept in the same field.
WindowId parentWindow(WindowId window)
{
    const Window* w = findWindow(window);
    return w ? w->parent : noWindow;
}

int32_t controlId(WindowId window)
{
    const Window* w = findWindow(window);
    return w ? w->controlId : 0;
}

// Children know only shown and hidden, so every command except hide shows them. For top-level
// windows the command sets the state, and going from hidden to shown also brings a full repaint
// and a forced size message.
void showWindow(WindowId window, ShowCommand command)
{
    Window* w = findWindow(window);
    if (!w || !w->top)
        return;
    QWidget* top = w->top;
    const bool wasVisible = top->isVisible();
    if (!isTopLevel(*w)) {
        top->setVisible(command != ShowCommand::hide);
        // Qt calls a child visible only when its ancestors are too, so nothing is invalidated
        // under a hidden parent.
        if (!wasVisible && top->isVisible())
            invalidateRect(window, std::nullopt, true);
        return;
    }
    switch (command) {
    case ShowCommand::hide:
        top->hide();
        return;
    case ShowCommand::normal:
    case ShowCommand::showDefault:
        // show() alone would leave a minimised or maximised window in that state.
        if (top->isMinimized() || top->isMaximized())
            top->showNormal();
        else
            top->show();
        break;
    case ShowCommand::minimised:
        top->showMinimized();
        break;
    case ShowCommand::maximised:
        top->showMaximized();
        break;
    case ShowCommand::restore:
        top->showNormal();
        break;
    }
    if (Window* again = findWindow(window); again && !wasVisible) {
        // The first paint of the widget pulls these in, so the window never
        // appears empty.
        again->frameDirty = true;
        invalidateRect(window, std::nullopt, true);
        sendSizeIfChanged(*again, true);
        // Raising and activating would work against a request to minimise, and a noActivate window
        // must not take the focus from its owner.
        if (command != ShowCommand::minimised && again->top && !(again->style & WindowStyle::noActivate)) {
            again->top->raise();
            again->top->activateWindow();
        }
    }
}

bool isVisible(WindowId window)
{
    const Window* w = findWindow(window);
    return w && w->top && w->top->isVisible();
}

bool isMinimised(WindowId window)
{
    const Window* w = findWindow(window);
    return w && w->top && isTopLevel(*w) && w->top->isMinimized();
}

bool isMaximised(WindowId window)
{
    const Window* w = findWindow(window);
    return w && w->top && isTopLevel(*w) && w->top->isMaximized();
}

Rect windowRect(WindowId window)
{
    Window* w = findWindow(window);
    if (!w)
        return {};
    refreshFromQt(*w);
    // A control's place is asked from its widget directly, since its rectangle is relative to a
    // parent that Qt lays out.
    if (w->kind == WindowKind::dialogControl && w->top) {
        const double ratio = pixelRatio(*w);
        const QPoint g = w->top->mapToGlobal(QPoint(0, 0));
        const Point o = toDevicePoint(QPointF(g), ratio);
        const QSize s = w->top->size();
        return {o.x, o.y, o.x + toDevice(s.width(), ratio), o.y + toDevice(s.height(), ratio)};
    }
    const Point o = screenOrigin(*w);
    return {o.x, o.y, o.x + w->rect.width(), o.y + w->rect.height()};
}

Rect clientRect(WindowId window)
{
    Window* w = findWindow(window);
    if (!w)
        return {};
    // Agrees with the size message, which reports zero by zero for a minimised window.
    if (isTopLevel(*w) && w->top && w->top->isMinimized())
        return {};
    if (qtManaged(*w) && w->top) {
        const double ratio = pixelRatio(*w);
        const QRect c = w->top->contentsRect();
        return {0, 0, toDevice(c.width(), ratio), toDevice(c.height(), ratio)};
    }
    const Rect c = clientRectOf(*w);
    return {0, 0, c.width(), c.height()};
}

Point clientToScreen(WindowId window, Point p)
{
    Window* w = findWindow(window);
    if (!w)
        return p;
    if (qtManaged(*w) && w->top) {
        const double ratio = pixelRatio(*w);
        const QPoint g = w->top->mapToGlobal(w->top->contentsRect().topLeft());
        const Point o = toDevicePoint(QPointF(g), ratio);
        return {o.x + p.x, o.y + p.y};
    }
    const Point o = screenOrigin(*w);
    const Rect c = clientRectOf(*w);
    return {o.x + c.left + p.x, o.y + c.top + p.y};
}

// The two systems differ only by a shift, so the screen position of client point 0, 0 is enough.
// With that at 104, 74, screen point 114, 84 becomes 10, 10. For an unknown window the point comes
// back unchanged.
Point screenToClient(WindowId window, Point p)
{
    const Point origin = clientToScreen(window, {0, 0});
    return {p.x - origin.x, p.y - origin.y};
}

// The rectangle is in screen coordinates for a top-level window and relative to the parent's
// client area for a child. Windows laid out by Qt only have their widget moved; their w.rect is
// read back later by refreshFromQt.
void moveWindow(WindowId window, const Rect& rect, bool repaint)
{
    Window* w = findWindow(window);
    if (!w || w->destroying)
        return;
    if (w->kind == WindowKind::dialogControl && w->top) {
        const double ratio = pixelRatio(*w);
        w->top->setGeometry(toLogical(rect, ratio));
        return;
    }
    if (qtManaged(*w)) {
        // Top-level popups: rect is the window rectangle, the widget is its client part.
        const double ratio = pixelRatio(*w);
        const Rect inner{rect.left + w->nc.left, rect.top + w->nc.top, rect.right - w->nc.right, rect.bottom - w->nc.bottom};
        QRect g = toLogical(inner, ratio);
        w->top->setGeometry(g.x(), g.y(), std::max(g.width(), 1), std::max(g.height(), 1));
        return;
    }
    applyGeometry(*w, rect, false);
    // applyGeometry invalidates just the newly uncovered part of a child, so a requested repaint
    // has to cover the rest. Top-level windows are already invalidated whole when resized.
    if (Window* again = findWindow(window); again && repaint && !isTopLevel(*again))
        invalidateRect(window, std::nullopt, false);
}

uint32_t windowStyle(WindowId window)
{
    const Window* w = findWindow(window);
    if (!w)
        return 0;
    // The stored visible bit says only what was asked at creation, so it is replaced by the
    // widget's actual state.
    uint32_t style = w->style & ~WindowStyle::visible;
    if (w->top && w->top->isVisible())
        style |= WindowStyle::visible;
    return style;
}

void setWindowStyle(WindowId window, uint32_t style)
{
    Window* w = findWindow(window);
    if (!w)
        return;
    // The frame is ours for own-frame windows and follows at the next
    // ncPaint; the window manager's frames keep their buttons.
    const uint32_t kept = WindowStyle::child | WindowStyle::ownFrame | WindowStyle::visible | WindowStyle::repaintsClient;
    // The kept bits come from the old style and the rest from the new one. A child given a style
    // without the child bit therefore stays a child, while a caption bit is taken over.
    w->style = (w->style & kept) | (style & ~kept);
}

void setWindowTitle(WindowId window, std::string_view title)
{
    Window* w = findWindow(window);
    if (!w)
        return;
    // Stored for all kinds, but a child window's title goes no further than this record, having no
    // title bar to appear in.
    w->title = std::string(title);
    if (w->kind == WindowKind::dialogControl) {
        setDialogItemText(w->parent, w->controlId, title);
        return;
    }
    if (w->top && isTopLevel(*w))
        w->top->setWindowTitle(QString::fromUtf8(title.data(), static_cast<qsizetype>(title.size())));
}

std::string windowTitle(WindowId window)
{
    const Window* w = findWindow(window);
    if (!w)
        return {};
    // Asked from the dialog, as the text of a control can change without passing through
    // setWindowTitle.
    if (w->kind == WindowKind::dialogControl)
        return dialogItemText(w->parent, w->controlId);
    return w->title;
}

void enableWindow(WindowId window, bool enable)
{
    Window* w = findWindow(window);
    if (!w)
        return;
    // For plain windows this is only a record; the Qt widget is disabled just for dialog controls.
    w->enabled = enable;
    if (w->kind == WindowKind::dialogControl && w->top)
        w->top->setEnabled(enable);
    if (!enable && captureWindow() != noWindow) {
        // Walks up from the window holding the capture. If the disabled window is that one or an
        // ancestor, the capture must end, or mouse input would go on reaching a disabled part. As
        // parentWindow also gives owners, disabling an owner ends a capture in the windows it
        // owns.
        for (WindowId c = captureWindow(); c != noWindow; c = parentWindow(c))
            if (c == window) {
                sendCancelMode();
                break;
            }
    }
}

// Tells the window's own flag only; a disabled parent does not show here.
bool isWindowEnabled(WindowId window)
{
    const Window* w = findWindow(window);
    return w && w->enabled;
}

void setFocus(WindowId window)
{
    Window* w = findWindow(window);
    if (!w)
        return;
    // A dialog control takes the focus itself, other windows through their client widget. Without
    // such a widget the call does nothing.
    QWidget* target = w->kind == WindowKind::dialogControl ? w->top.data() : w->client.data();
    if (target)
        target->setFocus(Qt::OtherFocusReason);
}

WindowId focusWindow()
{
    return windowOfWidget(QApplication::focusWidget());
}

WindowPlacement windowPlacement(WindowId window)
{
    WindowPlacement p;
    Window* w = findWindow(window);
    if (!w)
        return p;
    // The current rectangle is the answer for a window in its normal state, and the fallback when
    // no normal rectangle is known.
    p.normalPosition = windowRect(window);
    if (w->top && isTopLevel(*w)) {
        if (w->top->isMinimized())
            p.showCommand = 2;
        else if (w->top->isMaximized())
            p.showCommand = 3;
        if (w->top->isMinimized() || w->top->isMaximized()) {
            // Our own record of it, unless Qt knows a different one (the
            // window manager may have moved it meanwhile).
            const double ratio = pixelRatio(*w);
            const QRect normal = w->top->normalGeometry();
            const Rect& ours = w->normalRect;
            // Cut down to the widget's part, because Qt's normalGeometry leaves out the frame.
            const Rect inner = w->virtualFrame ? Rect{ours.left + w->nc.left, ours.top + w->nc.top, ours.right - w->nc.right,
                                                      ours.bottom - w->nc.bottom}
                                               : ours;
            Rect r = toDevice(normal, ratio);
            if (w->virtualFrame)
                r = {r.left - w->nc.left, r.top - w->nc.top, r.right + w->nc.right, r.bottom + w->nc.bottom};
            // If both agree in logical pixels, our record wins, as it has not lost device pixels
            // to rounding. An empty rectangle means Qt has none to offer.
            if (normal.isEmpty() || toLogical(inner, ratio) == normal)
                r = ours;
            if (r.width() > 0 && r.height() > 0)
                p.normalPosition = r;
        }
    }
    return p;
}

// Position and show state are handled apart: an unusable rectangle is passed over, but the show
// command still applies.
void setWindowPlacement(WindowId window, const WindowPlacement& placement)
{
    Window* w = findWindow(window);
    if (!w || !w->top)
        return;
    // The record may come from a saved game written on another screen, or
    // be damaged: keep a sane size and some of the window on the screen.
    const Point screen = screenSize();
    Rect r = placement.normalPosition;
    // Taken in 64 bits, since the difference of two valid edges can overflow 32: from -2000000000
    // to 2000000000 is 4000000000.
    const int64_t width = int64_t{r.right} - r.left;
    const int64_t height = int64_t{r.bottom} - r.top;
    // On a screen 1920 wide, widths from 1 to 7680 pass. The upper limit also makes the later
    // narrowing to 32 bits lossless.
    const bool usable = width > 0 && height > 0 && width <= 4 * int64_t{std::max(screen.x, 1)} &&
                        height <= 4 * int64_t{std::max(screen.y, 1)};
    if (usable) {
        constexpr int32_t keepVisible = 32;
        // At least 32 pixels must reach onto the screen from each side, or the window is centred
        // with its size kept. On a screen 1920 wide, a window 800 wide with left at 1900 is past
        // 1888 and moves to 560.
        if (r.right < keepVisible || r.bottom < keepVisible || r.left > screen.x - keepVisible || r.top > screen.y - keepVisible) {
            const int32_t wi = static_cast<int32_t>(width);
            const int32_t he = static_cast<int32_t>(height);
            r.left = (screen.x - wi) / 2;
            r.top = (screen.y - he) / 2;
            r.right = r.left + wi;
            r.bottom = r.top + he;
        }
        // Restored first, because applyGeometry records normalRect only in the normal state.
        if (w->top->isMaximized() || w->top->isMinimized())
            w->top->showNormal();
        moveWindow(window, r, true);
    }
    // A window still hidden here keeps its new place, but the show command is not carried out.
    if (!w->top->isVisible())
        return;
    // 2 and 3 are the values windowPlacement writes for minimised and maximised; a number not
    // listed shows the window normally.
    switch (placement.showCommand) {
    case 2:
    case 6:
    case 7:
        showWindow(window, ShowCommand::minimised);
        break;
    case 3:
        showWindow(window, ShowCommand::maximised);
        break;
    default:
        showWindow(window, ShowCommand::normal);
        break;
    }
}
