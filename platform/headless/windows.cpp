// windows.cpp: the headless window table: creation, destruction, geometry, show states, activation and focus.
#include "platform/headless/state.h"

#include <algorithm>

namespace headless::detail {

namespace {

// A top-level window with a default position or size gets these.
constexpr Point defaultPosition{32, 32};
// Where a minimised top-level window lies, and its size there.
constexpr Rect iconicRect{-32000, -32000, -32000 + 160, -32000 + 28};
// The map is sorted by id and ids count upwards, so the children come out in creation order;
// windowFromPoint relies on that. The result is a copy, so destroyWindow can erase windows while
// it walks the list.
std::vector<WindowId> childrenOf(WindowId id)
{
    std::vector<WindowId> out;
    for (const auto& [cid, w] : backend().windows)
        if (w->parent == id && !isTopLevel(*w))
            out.push_back(cid);
    return out;
}

// Owned top-level windows (dialogs, the original-picture window) go with their owner.
std::vector<WindowId> ownedBy(WindowId id)
{
    std::vector<WindowId> out;
    for (const auto& [cid, w] : backend().windows)
        if (w->parent == id && isTopLevel(*w))
            out.push_back(cid);
    return out;
}

// Minimised is tested first, but showInternal clears one flag whenever it sets the other.
SizeType sizeTypeOf(const Window& w)
{
    return w.minimised ? SizeType::minimised : w.maximised ? SizeType::maximised : SizeType::restored;
}

// The size is recorded before the dispatch, so a notifyClientSize call made by the procedure while
// it handles the message finds nothing new and does not send it again. The procedure may destroy
// the window, so callers must look it up afresh afterwards.
void sendSize(Window& w)
{
    const Rect client = clientArea(w);
    w.sizeSent = true;
    w.lastClientSize = {client.width(), client.height()};
    Message m;
    m.kind = MessageKind::size;
    m.id = static_cast<int32_t>(sizeTypeOf(w));
    m.x = client.width();
    m.y = client.height();
    dispatch(w.id, m);
}

// The parent's client area under a child, in parent client coordinates.
void invalidateUnder(const Window& w)
{
    // This has to run while the child still has its visible bit and its old rectangle, which is
    // why hiding, moving and destroying call it before they change anything.
    if (isTopLevel(w) || !(w.style & WindowStyle::visible))
        return;
    invalidateRect(w.parent, w.rect, true);
}

// The client area and the frame keep separate invalid state, so marking one does not repaint the
// other.
void invalidateWhole(WindowId id)
{
    invalidateRect(id, std::nullopt, true);
    invalidateFrame(id);
}

// The result is in the coordinates that Window::rect uses: the screen for a top-level window, the
// parent's client area for a child, where clientRect starts at 0, 0.
Rect maximisedRect(const Window& w)
{
    if (isTopLevel(w))
        return {0, 0, backend().screen.x, backend().screen.y};
    const Rect parentClient = clientRect(w.parent);
    return parentClient;
}

// The size a top-level window may take, asked of its procedure.
MinMaxInfo minMaxInfo(WindowId id)
{
    const Backend& b = backend();
    MinMaxInfo info;
    // These are the limits when the procedure changes nothing. On a 1920 by 1080 screen with
    // 4-pixel frames the largest size is 1932 by 1092. The procedure edits info through the data
    // pointer during the dispatch, so the values are ready when it returns.
    info.minTrackSize = {112, 27};
    info.maxTrackSize = {b.screen.x + 2 * systemMetric(SystemMetric::frameWidth) + 4,
                         b.screen.y + 2 * systemMetric(SystemMetric::frameHeight) + 4};
    Message m;
    m.kind = MessageKind::getMinMaxInfo;
    m.data = &info;
    dispatch(id, m);
    return info;
}

// True for overlapped windows and for popups with a sizing frame. Children and fixed popups take
// whatever size they are given, and their procedure is not asked.
bool tracksSize(const Window& w)
{
    return isTopLevel(w) && ((w.style & WindowStyle::sizingFrame) || !(w.style & WindowStyle::popup));
}

// Drops capture, focus and a running gesture held by the window or a child of it, without sending
// messages. isWithin follows the parent links, so this must run before the window's record is
// erased.
void releaseWithin(WindowId id)
{
    Backend& b = backend();
    if (b.capture != noWindow && isWithin(b.capture, id))
        b.capture = noWindow;
    if (b.focus != noWindow && isWithin(b.focus, id))
        b.focus = noWindow;
    if (b.gesture.window != noWindow && isWithin(b.gesture.window, id))
        b.gesture = {};
}

// The next window to activate when the active one goes: its owner, else
// the frontmost other visible top-level window.
void activateAfter(WindowId leaving)
{
    Backend& b = backend();
    if (b.active != leaving)
        return;
    // Clearing the active window first keeps activateWindow from sending deactivation messages to
    // the one that is leaving.
    b.active = noWindow;
    const Window* w = findWindow(leaving);
    if (w && w->parent != noWindow) {
        const WindowId owner = topLevelOf(w->parent);
        const Window* o = findWindow(owner);
        if (o && (o->style & WindowStyle::visible) && !o->destroying) {
            activateWindow(owner);
            return;
        }
    }
    // activateWindow reorders zOrder through bringToFront, so the loop must return right after
    // calling it. When no window qualifies, none stays active.
    for (const WindowId id : b.zOrder) {
        const Window* o = findWindow(id);
        if (id != leaving && o && (o->style & WindowStyle::visible) && !o->destroying && !o->minimised) {
            activateWindow(id);
            return;
        }
    }
}

// Changes the state flags and rectangle first, then sends the size message, then invalidates, then
// activates. normalRect is only read here, so the rectangle to restore survives being minimised or
// maximised.
void showInternal(WindowId id, ShowCommand command)
{
    Window* w = findWindow(id);
    if (!w)
        return;
    // The old state and client size are kept so that the size message and the full repaint happen
    // only on a real change.
    const bool wasVisible = w->style & WindowStyle::visible;
    const SizeType before = sizeTypeOf(*w);
    const Point clientBefore{clientArea(*w).width(), clientArea(*w).height()};
    bool activate = false;
    switch (command) {
    case ShowCommand::hide:
        if (!wasVisible)
            return;
        // Hiding returns from inside the switch, because the code after it makes the window
        // visible. No size message is sent for it.
        invalidateUnder(*w);
        w->style &= ~WindowStyle::visible;
        releaseWithin(id);
        if (isTopLevel(*w))
            activateAfter(id);
        return;
    case ShowCommand::minimised:
        // A window that is already minimised skips this, as a second pass would overwrite
        // maximisedBeforeMinimise with false. Minimising does not activate the window.
        if (!w->minimised && isTopLevel(*w)) {
            w->maximisedBeforeMinimise = w->maximised;
            w->minimised = true;
            w->maximised = false;
            w->rect = iconicRect;
        }
        break;
    case ShowCommand::maximised:
        if (!w->maximised) {
            w->minimised = false;
            w->maximised = true;
            w->rect = maximisedRect(*w);
        }
        activate = true;
        break;
    case ShowCommand::restore:
        // A window that was maximised before it was minimised returns to maximised first; a second
        // restore then brings back normalRect.
        if (w->minimised && w->maximisedBeforeMinimise) {
            w->minimised = false;
            w->maximised = true;
            w->rect = maximisedRect(*w);
        } else if (w->minimised || w->maximised) {
            w->minimised = false;
            w->maximised = false;
            w->rect = w->normalRect;
        }
        activate = true;
        break;
    case ShowCommand::normal:
    case ShowCommand::showDefault:
    default:
        // Unlike restore, this goes straight to normalRect, even for a window that was maximised
        // before it was minimised.
        if (w->minimised || w->maximised) {
            w->minimised = false;
            w->maximised = false;
            w->rect = w->normalRect;
        }
        activate = true;
        break;
    }
    w->style |= WindowStyle::visible;
    const Point clientAfter{clientArea(*w).width(), clientArea(*w).height()};
    // The first showing sends the size even when nothing changed, since an overlapped window has
    // not been told its size until then.
    if (!w->sizeSent || before != sizeTypeOf(*w) || clientBefore != clientAfter)
        sendSize(*w);
    // The size message ran the procedure, which may have destroyed the window, so w is not used
    // from here on and each later step looks the window up again.
    if (!findWindow(id))
        return;
    if (!wasVisible || before != sizeTypeOf(*findWindow(id)))
        invalidateWhole(id);
    if (activate && isTopLevel(*findWindow(id)) && !(findWindow(id)->style & WindowStyle::noActivate))
        activateWindow(id);
}

} // namespace

// Climbs the parent links to the first window without the child style. If a parent is not found,
// the last window reached is returned; an unknown id gives noWindow.
WindowId topLevelOf(WindowId id)
{
    Window* w = findWindow(id);
    while (w && !isTopLevel(*w)) {
        Window* p = findWindow(w->parent);
        if (!p)
            break;
        w = p;
    }
    return w ? w->id : noWindow;
}

// A window counts as within itself. The climb stops at a top-level window, so a dialog is not
// within its owner, and releasing the owner's capture or focus leaves the dialog's alone.
bool isWithin(WindowId id, WindowId ancestor)
{
    for (Window* w = findWindow(id); w; w = isTopLevel(*w) ? nullptr : findWindow(w->parent))
        if (w->id == ancestor)
            return true;
    return false;
}

// Runs the window procedure through minMaxInfo, so the caller must look the window up again
// afterwards. For example, a width of 50 from left 100 to right 150 with a minimum of 112 becomes
// 38 to 150 when the right edge is kept, and 100 to 212 otherwise.
Rect clampToTrackSize(WindowId id, Rect r, bool keepRight, bool keepBottom)
{
    const MinMaxInfo info = minMaxInfo(id);
    // The upper limit is raised to at least the lower one, because std::clamp is undefined when
    // they are reversed and the procedure can set both.
    const int32_t width = std::clamp(r.width(), info.minTrackSize.x, std::max(info.minTrackSize.x, info.maxTrackSize.x));
    const int32_t height = std::clamp(r.height(), info.minTrackSize.y, std::max(info.minTrackSize.y, info.maxTrackSize.y));
    if (keepRight)
        r.left = r.right - width;
    else
        r.right = r.left + width;
    if (keepBottom)
        r.top = r.bottom - height;
    else
        r.bottom = r.top + height;
    return r;
}

// The climb ends at the top-level window, so a disabled owner does not disable its dialog. The
// last line gives false for an unknown id, for which the loop never runs.
bool effectivelyEnabled(WindowId window)
{
    for (const Window* w = findWindow(window); w; w = isTopLevel(*w) ? nullptr : findWindow(w->parent))
        if (!w->enabled)
            return false;
    return findWindow(window) != nullptr;
}

// One object is built on first use and lives until the program ends, so a reference to it stays
// valid across dispatches. Pointers to windows inside it do not have that guarantee.
Backend& backend()
{
    static Backend b;
    return b;
}

// The pointer survives the creation of other windows, as each record is its own allocation, but
// dies when this window is erased. Look it up again after anything that can run a window procedure
// or hook.
Window* findWindow(WindowId id)
{
    Backend& b = backend();
    const auto it = b.windows.find(id);
    return it == b.windows.end() ? nullptr : it->second.get();
}

// Decided by the child style, not by the parent field: a dialog has an owner in parent and is
// still top-level, with its rectangle in screen coordinates.
bool isTopLevel(const Window& w) { return !(w.style & WindowStyle::child); }

Insets frameInsets(const Window& w)
{
    Insets in = common::frameInsets(w.style);
    // A sunken image control draws a one-pixel edge around its client area.
    if (w.kind == WindowKind::control && w.controlKind == ControlKind::image && (w.controlStyle & ControlStyle::sunken)) {
        in.left += 1;
        in.top += 1;
        in.right += 1;
        in.bottom += 1;
    }
    return in;
}

// The result is relative to the window's own corner. With insets of 4 on each side, a window 200
// wide has its client from 4 to 196, or from 4 to 179 when a vertical bar takes 17.
Rect clientArea(const Window& w)
{
    const Insets in = frameInsets(w);
    // A minimised window has an empty client area whatever its rectangle, so its size message
    // carries 0 by 0.
    if (w.minimised)
        return {in.left, in.top, in.left, in.top};
    Rect r{in.left, in.top, w.rect.width() - in.right, w.rect.height() - in.bottom};
    if (w.style & WindowStyle::vScroll)
        r.right -= systemMetric(SystemMetric::vScrollWidth);
    if (w.style & WindowStyle::hScroll)
        r.bottom -= systemMetric(SystemMetric::hScrollHeight);
    // In a window smaller than its frame and bars, the far edges would pass the near ones; this
    // makes the area empty instead of negative.
    r.right = std::max(r.right, r.left);
    r.bottom = std::max(r.bottom, r.top);
    return r;
}

// Works together with clientOrigin, each calling the other one parent higher until a top-level
// window is reached. If a parent's client origin is at 104, 73 on the screen, a child at 10, 10
// lies at 114, 83.
Rect windowScreenRect(const Window& w)
{
    if (isTopLevel(w))
        return w.rect;
    const Window* p = findWindow(w.parent);
    if (!p)
        return w.rect;
    const Point origin = clientOrigin(*p);
    return offsetRect(w.rect, origin.x, origin.y);
}

Point clientOrigin(const Window& w)
{
    const Rect r = windowScreenRect(w);
    const Rect c = clientArea(w);
    return {r.left + c.left, r.top + c.top};
}

// Sends a size message only when the client size differs from the last one recorded, so callers
// can use it after any change to the style or rectangle.
void notifyClientSize(WindowId window)
{
    Window* w = findWindow(window);
    if (!w)
        return;
    const Rect c = clientArea(*w);
    if (w->sizeSent && Point{c.width(), c.height()} == w->lastClientSize)
        return;
    // An overlapped window that was never shown hears of its size at its first showing.
    if (!w->sizeSent && !(w->style & WindowStyle::visible) && isTopLevel(*w) && !(w->style & WindowStyle::popup)) {
        // sizeSent stays false here, and that is what makes showInternal send the message later.
        w->lastClientSize = {c.width(), c.height()};
        return;
    }
    sendSize(*w);
}

void invalidateFrame(WindowId window)
{
    if (Window* w = findWindow(window))
        w->frameInvalid = true;
}

Rect captionRect(const Window& w) { return common::captionBand(w.style, w.rect.width()); }

Rect captionButtonRect(const Window& w, HitTest button)
{
    return common::captionButtonRect(w.style, w.rect.width(), button);
}

// clientArea has already given up the bars' room, so each bar starts where the client ends. The
// vertical bar stops at the client's bottom edge, which leaves the corner between two bars to
// neither.
Rect scrollBarRect(const Window& w, ScrollBar bar)
{
    const Rect c = clientArea(w);
    if (bar == ScrollBar::vertical && (w.style & WindowStyle::vScroll))
        return {c.right, c.top, c.right + systemMetric(SystemMetric::vScrollWidth), c.bottom};
    if (bar == ScrollBar::horizontal && (w.style & WindowStyle::hScroll))
        return {c.left, c.bottom, c.right, c.bottom + systemMetric(SystemMetric::hScrollHeight)};
    return {};
}

// The window rectangle is passed in screen coordinates, while the client and scroll bar rectangles
// are relative to the window.
HitTest defaultHitTest(const Window& w, Point screen)
{
    common::FrameLayout frame;
    frame.window = windowScreenRect(w);
    frame.style = w.style;
    frame.maximisedOrMinimised = w.maximised || w.minimised;
    frame.client = clientArea(w);
    frame.hScrollBar = scrollBarRect(w, ScrollBar::horizontal);
    frame.vScrollBar = scrollBarRect(w, ScrollBar::vertical);
    return common::defaultHitTest(frame, screen);
}

void bringToFront(WindowId window)
{
    Backend& b = backend();
    const Window* w = findWindow(window);
    if (!w || !isTopLevel(*w))
        return;
    std::erase(b.zOrder, window);
    // Topmost windows stay above the others.
    auto at = b.zOrder.begin();
    // With the order T, A, B and only T topmost, bringing B forward gives T, B, A. A topmost
    // window itself goes to the very front.
    if (!(w->style & WindowStyle::topmost))
        while (at != b.zOrder.end() && findWindow(*at) && (findWindow(*at)->style & WindowStyle::topmost))
            ++at;
    b.zOrder.insert(at, window);
}

void activateWindow(WindowId window)
{
    Backend& b = backend();
    const WindowId top = topLevelOf(window);
    if (top == noWindow || top == b.active)
        return;
    const WindowId old = b.active;
    // The new window is recorded before any message goes out, so a handler that activates it again
    // returns at once instead of recursing.
    b.active = top;
    bringToFront(top);
    Message m;
    if (old != noWindow && findWindow(old)) {
        m.kind = MessageKind::ncActivate;
        m.value = 0;
        dispatch(old, m);
        m.kind = MessageKind::activate;
        dispatch(old, m);
    }
    // The old window's handlers may have activated another window or destroyed this one; the
    // activation messages would then be wrong.
    if (b.active != top || !findWindow(top))
        return;
    m.kind = MessageKind::ncActivate;
    m.value = 1;
    dispatch(top, m);
    m.kind = MessageKind::activate;
    dispatch(top, m);
}

WindowId windowFromPoint(Point screen)
{
    const Backend& b = backend();
    for (const WindowId top : b.zOrder) {
        const Window* w = findWindow(top);
        if (!w || !(w->style & WindowStyle::visible) || !rectContains(windowScreenRect(*w), screen.x, screen.y))
            continue;
        // Descend through the children: the first created lies on top.
        WindowId found = top;
        bool deeper = true;
        while (deeper) {
            deeper = false;
            const Window* parent = findWindow(found);
            // Children are looked for only inside the parent's client area, so a point on the
            // frame or a scroll bar belongs to the parent even where a child's rectangle reaches
            // under it.
            const Rect parentClient = offsetRect(clientArea(*parent), windowScreenRect(*parent).left, windowScreenRect(*parent).top);
            if (!rectContains(parentClient, screen.x, screen.y))
                break;
            for (const WindowId child : childrenOf(found)) {
                const Window* c = findWindow(child);
                // A hidden or disabled child is passed over, and the point falls to a sibling
                // below it or to the parent.
                if (c && (c->style & WindowStyle::visible) && c->enabled && rectContains(windowScreenRect(*c), screen.x, screen.y)) {
                    found = child;
                    deeper = true;
                    break;
                }
            }
        }
        return found;
    }
    return noWindow;
}

void forgetAllWindows()
{
    Backend& b = backend();
    b.windows.clear();
    b.zOrder.clear();
}

// Returns noWindow when the parent is unknown, when a child has no parent, when the create message
// answers -1, or when the window is destroyed along the way. The hook and the procedure can both
// do that, so the record is looked up again after each of them.
WindowId createWindowOfKind(const WindowSpec& spec, WindowKind kind, const std::function<void(Window&)>& init)
{
    Backend& b = backend();
    if (spec.parent != noWindow && !findWindow(spec.parent))
        return noWindow;
    if ((spec.style & WindowStyle::child) && spec.parent == noWindow)
        return noWindow;
    const bool child = spec.style & WindowStyle::child;

    // With a default position, right and bottom (when given) are the size,
    // as the other platform's creation call takes them.
    Rect r = spec.rect;
    const bool defaultPos = r.left == useDefault || r.top == useDefault;
    const bool defaultSize = r.right == useDefault || r.bottom == useDefault;
    // One default among right and bottom makes both default. On a 1920 by 1080 screen a top-level
    // window with all four at default becomes 32, 32, 1472, 842; with only the position at
    // default, 400 and 300 give 32, 32, 432, 332.
    const Point size = defaultSize ? (child ? Point{0, 0} : Point{b.screen.x * 3 / 4, b.screen.y * 3 / 4})
                                   : (defaultPos ? Point{r.right, r.bottom} : Point{r.width(), r.height()});
    const Point pos = defaultPos ? (child ? Point{0, 0} : defaultPosition) : Point{r.left, r.top};
    r = {pos.x, pos.y, pos.x + std::max(size.x, 0), pos.y + std::max(size.y, 0)};

    auto owned = std::make_unique<Window>();
    Window& w = *owned;
    w.id = b.nextWindow++;
    w.parent = spec.parent;
    w.kind = kind;
    // The visible bit is held back until showInternal sets it at the end, so that the showing is
    // seen as a change and brings the repaint and activation with it.
    w.style = spec.style & ~WindowStyle::visible;
    w.title = spec.title;
    w.proc = spec.proc;
    w.controlId = spec.controlId;
    if (spec.style & WindowStyle::hScroll)
        w.scroll[static_cast<int>(ScrollBar::horizontal)] = common::newScrollBar;
    if (spec.style & WindowStyle::vScroll)
        w.scroll[static_cast<int>(ScrollBar::vertical)] = common::newScrollBar;
    // The record is not in the table yet, so init must work on the reference it is given;
    // findWindow would not find the new id.
    if (init)
        init(w);
    const WindowId id = w.id;
    b.windows.emplace(id, std::move(owned));

    // Popups are offered to the hook before they exist for their procedure.
    if ((spec.style & WindowStyle::popup) && !child && b.hook && b.hook->created) {
        const PopupHook* hook = b.hook;
        hook->created(id, r);
    }
    Window* made = findWindow(id);
    if (!made)
        return noWindow;
    made->rect = r;
    made->normalRect = r;
    made->lastClientSize = {clientArea(*made).width(), clientArea(*made).height()};
    if (!child) {
        b.zOrder.push_back(id);
        bringToFront(id);
    }

    Message create;
    create.kind = MessageKind::create;
    // A refused window still goes through destroyWindow, so its procedure gets the destroy message
    // and any children it made are removed.
    if (dispatch(id, create) == -1) {
        destroyWindow(id);
        return noWindow;
    }
    made = findWindow(id);
    if (!made)
        return noWindow;
    // Children and popups hear of their size at once, overlapped windows
    // when they are first shown.
    if (child || (spec.style & WindowStyle::popup))
        sendSize(*made);
    if ((spec.style & WindowStyle::visible) && findWindow(id))
        showInternal(id, ShowCommand::normal);
    return findWindow(id) ? id : noWindow;
}

} // namespace headless::detail

using namespace headless::detail;

WindowId createWindow(const WindowSpec& spec) { return createWindowOfKind(spec, WindowKind::plain); }

void destroyWindow(WindowId window)
{
    Backend& b = backend();
    Window* w = findWindow(window);
    if (!w || w->destroying)
        return;
    // Set before anything else, so that a procedure or hook that destroys the window again during
    // its own destruction returns at once.
    w->destroying = true;
    // Owned windows and children go before the window's own destroy message, while the record they
    // refer to still exists.
    for (const WindowId owned : ownedBy(window))
        destroyWindow(owned);
    for (const WindowId child : childrenOf(window))
        destroyWindow(child);
    Message m;
    m.kind = MessageKind::destroy;
    dispatch(window, m);
    w = findWindow(window);
    if (!w)
        return;
    if ((w->style & WindowStyle::popup) && isTopLevel(*w) && b.hook && b.hook->destroyed) {
        const PopupHook* hook = b.hook;
        hook->destroyed(window);
    }
    w = findWindow(window);
    if (!w)
        return;
    invalidateUnder(*w);
    killTimersOf(window);
    dropMessagesFor(window);
    releaseWithin(window);
    const bool wasActive = b.active == window;
    std::erase(b.zOrder, window);
    // The window has left zOrder but is still in the table, because activateAfter reads its parent
    // to find the owner. Erasing the record must stay the last step.
    if (wasActive)
        activateAfter(window);
    b.windows.erase(window);
}

bool windowExists(WindowId window) { return findWindow(window) != nullptr; }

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

void showWindow(WindowId window, ShowCommand command) { showInternal(window, command); }

// A child counts as visible only when its parents are too, but a dialog does not depend on its
// owner, as the climb ends at the first top-level window.
bool isVisible(WindowId window)
{
    for (const Window* w = findWindow(window); w; w = isTopLevel(*w) ? nullptr : findWindow(w->parent))
        if (!(w->style & WindowStyle::visible))
            return false;
    return findWindow(window) != nullptr;
}

bool isMinimised(WindowId window)
{
    const Window* w = findWindow(window);
    return w && w->minimised;
}

bool isMaximised(WindowId window)
{
    const Window* w = findWindow(window);
    return w && w->maximised;
}

Rect windowRect(WindowId window)
{
    const Window* w = findWindow(window);
    return w ? windowScreenRect(*w) : Rect{};
}

Rect clientRect(WindowId window)
{
    const Window* w = findWindow(window);
    if (!w)
        return {};
    const Rect c = clientArea(*w);
    return {0, 0, c.width(), c.height()};
}

Point clientToScreen(WindowId window, Point p)
{
    const Window* w = findWindow(window);
    if (!w)
        return p;
    const Point o = clientOrigin(*w);
    return {p.x + o.x, p.y + o.y};
}

Point screenToClient(WindowId window, Point p)
{
    const Window* w = findWindow(window);
    if (!w)
        return p;
    const Point o = clientOrigin(*w);
    return {p.x - o.x, p.y - o.y};
}

// Reversed edges are treated as an empty width or height. The new size takes effect before the
// size message, so the procedure sees the final geometry.
void moveWindow(WindowId window, const Rect& rect, bool repaint)
{
    Window* w = findWindow(window);
    if (!w)
        return;
    Rect r = rect;
    if (r.right < r.left)
        r.right = r.left;
    if (r.bottom < r.top)
        r.bottom = r.top;
    // Asking for the size limits runs the procedure, hence the second lookup. A minimised window
    // skips the limits and only has its restore rectangle changed.
    if (tracksSize(*w) && !w->minimised) {
        r = clampToTrackSize(window, r, false, false);
        w = findWindow(window);
        if (!w)
            return;
    }
    if (w->minimised) {
        w->normalRect = r;
        return;
    }
    // The area the child leaves is marked while its rectangle is still the old one.
    if (repaint)
        invalidateUnder(*w);
    const bool resized = r.width() != w->rect.width() || r.height() != w->rect.height();
    w->rect = r;
    // Moving a maximised window changes only where it lies now; a restore still goes back to the
    // earlier rectangle.
    if (!w->maximised)
        w->normalRect = r;
    if (resized)
        invalidateFrame(window);
    notifyClientSize(window);
    if (repaint && findWindow(window)) {
        invalidateRect(window, std::nullopt, true);
        invalidateFrame(window);
    }
}

uint32_t windowStyle(WindowId window)
{
    const Window* w = findWindow(window);
    return w ? w->style : 0;
}

void setWindowStyle(WindowId window, uint32_t style)
{
    Window* w = findWindow(window);
    if (!w)
        return;
    // Visibility changes only through showWindow; child, popup and
    // repaintsClient are fixed at creation.
    constexpr uint32_t fixed = WindowStyle::visible | WindowStyle::child | WindowStyle::popup | WindowStyle::repaintsClient;
    // The fixed bits come from the current style and the rest from the caller. Adding or removing
    // a scroll bar or frame bit can alter the client area, so the size is checked afterwards.
    const uint32_t next = (style & ~fixed) | (w->style & fixed);
    if (next == w->style)
        return;
    w->style = next;
    invalidateFrame(window);
    notifyClientSize(window);
}

void setWindowTitle(WindowId window, std::string_view title)
{
    if (Window* w = findWindow(window)) {
        w->title = std::string(title);
        if (w->style & WindowStyle::caption)
            invalidateFrame(window);
        // Controls and status bars show their title inside the client area, so marking the frame
        // would not repaint it.
        if (w->kind == WindowKind::control || w->kind == WindowKind::statusBar)
            invalidateRect(window, std::nullopt, true);
    }
}

std::string windowTitle(WindowId window)
{
    const Window* w = findWindow(window);
    return w ? w->title : std::string();
}

void enableWindow(WindowId window, bool enable)
{
    Backend& b = backend();
    Window* w = findWindow(window);
    if (!w || w->enabled == enable)
        return;
    w->enabled = enable;
    if (w->kind == WindowKind::control)
        invalidateRect(window, std::nullopt, true);
    if (enable)
        return;
    // A window losing its input ends what it was doing, and so does a
    // child of it that holds the mouse.
    Message m;
    m.kind = MessageKind::cancelMode;
    dispatch(window, m);
    // The capturing child gets its own cancel message, unless the window itself held the mouse and
    // has just been told.
    if (b.capture != noWindow && b.capture != window && isWithin(b.capture, window))
        dispatch(b.capture, m);
    // Capture and gesture are cleared after the messages, in case the handlers left them in place.
    if (b.capture != noWindow && isWithin(b.capture, window))
        b.capture = noWindow;
    if (b.gesture.window != noWindow && isWithin(b.gesture.window, window))
        b.gesture = {};
}

bool isWindowEnabled(WindowId window)
{
    const Window* w = findWindow(window);
    return w && w->enabled;
}

void setFocus(WindowId window)
{
    Backend& b = backend();
    if (window == b.focus)
        return;
    if (window != noWindow && !findWindow(window))
        return;
    if (window != noWindow) {
        const WindowId top = topLevelOf(window);
        if (top != b.active)
            activateWindow(top);
        // Activation runs window procedures, which may have destroyed this window or already given
        // it the focus; going on would send the focus message twice.
        if (!findWindow(window) || b.focus == window)
            return;
    }
    b.focus = window;
    if (window == noWindow)
        return;
    Message m;
    m.kind = MessageKind::setFocus;
    dispatch(window, m);
}

WindowId focusWindow() { return backend().focus; }

WindowPlacement windowPlacement(WindowId window)
{
    WindowPlacement p;
    const Window* w = findWindow(window);
    if (!w)
        return p;
    // The numbers match the cases in setWindowPlacement, so a saved placement can be handed back.
    // A hidden window is reported by its size state, not as 0.
    p.showCommand = w->minimised ? 2u : w->maximised ? 3u : 1u;
    // The other platform's flag for a minimised window that restores to maximised.
    p.flags = w->minimised && w->maximisedBeforeMinimise ? 2u : 0u;
    p.normalPosition = w->normalRect;
    return p;
}

void setWindowPlacement(WindowId window, const WindowPlacement& placement)
{
    Window* w = findWindow(window);
    if (!w)
        return;
    Rect r = placement.normalPosition;
    if (r.right < r.left)
        r.right = r.left;
    if (r.bottom < r.top)
        r.bottom = r.top;
    // Stored before the show command runs, because leaving the minimised or maximised state takes
    // its rectangle from here.
    w->normalRect = r;
    w->maximisedBeforeMinimise = (placement.flags & 2u) != 0;
    // A window in its normal state is moved at once, since showInternal would leave its rectangle
    // alone. The move can destroy the window; showInternal then finds nothing and returns.
    if (!w->minimised && !w->maximised)
        moveWindow(window, r, true);
    switch (placement.showCommand) {
    case 0:
        showInternal(window, ShowCommand::hide);
        break;
    case 2:
        showInternal(window, ShowCommand::minimised);
        break;
    case 3:
        showInternal(window, ShowCommand::maximised);
        break;
    default:
        showInternal(window, ShowCommand::normal);
        break;
    }
}

std::vector<WindowId> headless::allWindows()
{
    std::vector<WindowId> out;
    for (const auto& [id, w] : backend().windows)
        out.push_back(id);
    return out;
}

std::vector<WindowId> headless::childWindows(WindowId window) { return childrenOf(window); }

WindowId headless::activeWindow() { return backend().active; }

// Keeps the offset of the client area within the window, where clientRect always starts at 0, 0.
Rect headless::clientAreaInWindow(WindowId window)
{
    const Window* w = findWindow(window);
    return w ? clientArea(*w) : Rect{};
}
