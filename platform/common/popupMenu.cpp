// popupMenu.cpp: the popup menu both backends show: its rows, what the mouse and keys do in it, and how a frame asks for its menu.
#include "platform/common/common.h"

#include <algorithm>

namespace common {

namespace {

// The one open menu of the program. Its window is ours, made through
// platform.h, so both backends run the same procedure over it.
struct OpenMenu {
    // While no menu is open both ids are noWindow, and a fresh OpenMenu is how every path here
    // records that.
    WindowId window = noWindow;
    WindowId owner = noWindow;
    PopupMenuState state;
};
// The static is one object for the whole run, so a reference taken before a menu closes stays
// valid; closing resets its contents in place.
OpenMenu& openMenu()
{
    static OpenMenu menu;
    return menu;
}

// A command of 0 marks a separator, the same test layoutMenu uses for row heights. Separators and
// disabled items can be neither highlighted nor chosen.
bool selectable(const MenuItem& item) { return item.command != 0 && item.enabled; }

// An index of -1 clears the highlight. The early return spares a repaint for each mouse move
// within the same row.
void setHighlight(OpenMenu& m, int32_t index)
{
    if (m.state.highlighted == index)
        return;
    m.state.highlighted = index;
    invalidateRect(m.window, std::nullopt, false);
}

// Indexes from the mouse or the highlight may be -1. Such a choice is ignored and the menu stays
// open, as when Enter comes with nothing highlighted.
void choose(OpenMenu& m, int32_t index)
{
    if (index < 0 || index >= static_cast<int32_t>(m.state.items.size()) ||
        !selectable(m.state.items[static_cast<size_t>(index)]))
        return;
    // The command and the owner are copied out now, because closePopupMenu resets the object m
    // refers to.
    Message command;
    command.kind = MessageKind::command;
    command.id = m.state.items[static_cast<size_t>(index)].command;
    command.from = m.window;
    const WindowId owner = m.owner;
    // Closed first: the command may open a dialog, or another menu.
    closePopupMenu();
    if (windowExists(owner))
        postMessage(owner, command);
}

// The right and bottom edges are exclusive: at a width of 100, x 99 is inside and x 100 is not.
// The border counts as inside, so a press there keeps the menu open.
bool insideMenu(const OpenMenu& m, Point client)
{
    return client.x >= 0 && client.y >= 0 && client.x < m.state.size.x && client.y < m.state.size.y;
}

intptr_t popupMenuProc(WindowId window, const Message& msg)
{
    // Closing clears m.window before the window is destroyed, so the last messages of a closed
    // menu fail this test and get the default treatment.
    OpenMenu& m = openMenu();
    if (m.window != window)
        return defaultWindowProc(window, msg);
    switch (msg.kind) {
    case MessageKind::paint: {
        beginPaint(window);
        // The owner draws the menu, and can read its rows through popupMenuState. The message must
        // be sent, not posted, since it points at a request on this stack frame.
        EraseRequest request{window};
        Message erase;
        erase.kind = MessageKind::eraseBackground;
        erase.from = window;
        erase.data = &request;
        sendMessage(m.owner, erase);
        endPaint(window);
        return 0;
    }
    case MessageKind::mouseMove:
        setHighlight(m, menuItemAt(m.state, {msg.x, msg.y}));
        return 0;
    case MessageKind::leftDown:
    case MessageKind::rightDown:
        // The press that closes a menu does nothing else.
        if (!insideMenu(m, {msg.x, msg.y}))
            closePopupMenu();
        return 0;
    // Either button chooses on release, with no earlier press inside needed, so dragging onto a
    // row and letting go works.
    case MessageKind::leftUp:
    case MessageKind::rightUp:
        choose(m, menuItemAt(m.state, {msg.x, msg.y}));
        return 0;
    case MessageKind::keyDown:
        switch (static_cast<Key>(msg.id)) {
        case Key::up: setHighlight(m, nextMenuItem(m.state.items, m.state.highlighted, -1)); break;
        case Key::down: setHighlight(m, nextMenuItem(m.state.items, m.state.highlighted, 1)); break;
        case Key::enter: choose(m, m.state.highlighted); break;
        case Key::escape: closePopupMenu(); break;
        default: break;
        }
        return 0;
    case MessageKind::cancelMode:
    case MessageKind::close:
        closePopupMenu();
        return 0;
    // closePopupMenu forgets the window before destroying it, so this case serves a window
    // destroyed by some other path.
    case MessageKind::destroy:
        m = OpenMenu{};
        return 0;
    default:
        return defaultWindowProc(window, msg);
    }
}

WindowId topLevelOf(WindowId window)
{
    while (window != noWindow && (windowStyle(window) & WindowStyle::child))
        window = parentWindow(window);
    return window;
}

} // namespace

int32_t menuRowHeight() { return systemMetric(SystemMetric::captionHeight) + layoutPixels(2); }

// Rows are stacked inside the border. With a scaled border of 2, rows of 20 and a separator of 8,
// command, separator, command start at y 2, 22 and 30, and the menu is 52 high.
PopupMenuState layoutMenu(std::span<const MenuItem> items, int32_t width)
{
    PopupMenuState s;
    s.items.assign(items.begin(), items.end());
    const int32_t rowWidth = std::max(width, 1);
    const int32_t border = layoutPixels(menuBorder);
    const int32_t separator = layoutPixels(menuSeparatorHeight);
    int32_t y = border;
    for (const MenuItem& item : items) {
        const int32_t h = item.command == 0 ? separator : menuRowHeight();
        s.rows.push_back({border, y, border + rowWidth, y + h});
        y += h;
    }
    s.size = {rowWidth + 2 * border, y + border};
    return s;
}

// A point on a separator or disabled row gives -1, just like a point off the rows. Both sizes
// bound the loop because rows and items are separate vectors.
int32_t menuItemAt(const PopupMenuState& s, Point client)
{
    for (size_t i = 0; i < s.rows.size() && i < s.items.size(); ++i)
        if (rectContains(s.rows[i], client.x, client.y))
            return selectable(s.items[i]) ? static_cast<int32_t>(i) : -1;
    return -1;
}

// Wraps at both ends and returns -1 if nothing is selectable. If the starting item is the only
// selectable one, the last try comes back to it.
int32_t nextMenuItem(std::span<const MenuItem> items, int32_t from, int32_t step)
{
    const auto n = static_cast<int32_t>(items.size());
    if (n == 0 || (step != 1 && step != -1))
        return -1;
    // Nothing highlighted yet: Down starts at the first item, Up at the last.
    int32_t i = from < 0 || from >= n ? (step > 0 ? n - 1 : 0) : from;
    for (int32_t tried = 0; tried < n; ++tried) {
        // Adding n keeps the remainder from going negative: with four items, Up from 0 gives (0 -
        // 1 + 4) % 4 = 3.
        i = (i + step + n) % n;
        if (selectable(items[static_cast<size_t>(i)]))
            return i;
    }
    return -1;
}

// A menu 200 wide asked for at x 900 on a screen 1000 wide moves to 800. One wider than the screen
// is placed at 0.
Point menuPosition(Point at, Point size, Point screen)
{
    // The right and bottom screen edges win over the left and top, as with message boxes.
    const int32_t x = std::min(std::max(at.x, 0), std::max(screen.x - size.x, 0));
    const int32_t y = std::min(std::max(at.y, 0), std::max(screen.y - size.y, 0));
    return {x, y};
}

// An already open menu closes even when the new one cannot open. The result is noWindow for no
// items, a missing owner or a failed creation.
WindowId openPopupMenu(WindowId owner, std::span<const MenuItem> items, Point screen, int32_t width)
{
    closePopupMenu();
    owner = topLevelOf(owner);
    if (items.empty() || !windowExists(owner))
        return noWindow;
    PopupMenuState state = layoutMenu(items, width);
    const Point at = menuPosition(screen, state.size, screenSize());
    WindowSpec spec;
    spec.parent = owner;
    // The menu does not take activation, so keys reach it through popupMenuKey.
    spec.style = WindowStyle::popup | WindowStyle::topmost | WindowStyle::noActivate;
    spec.rect = {at.x, at.y, at.x + state.size.x, at.y + state.size.y};
    spec.proc = popupMenuProc;
    // Known before the window exists, so its very first message finds it.
    OpenMenu& m = openMenu();
    m.owner = owner;
    m.state = std::move(state);
    m.window = createWindow(spec);
    if (m.window == noWindow) {
        m = OpenMenu{};
        return noWindow;
    }
    // Showing the window can run code that closes the menu and resets m. The copied id lets the
    // capture be skipped then, and the return value is noWindow.
    const WindowId window = m.window;
    showWindow(window, ShowCommand::normal);
    // The mouse anywhere belongs to the menu while it is open: a press
    // outside it closes it.
    if (windowExists(window))
        setCapture(window);
    return popupMenuWindow();
}

void closePopupMenu()
{
    OpenMenu& m = openMenu();
    const WindowId window = m.window;
    if (window == noWindow)
        return;
    // The record is cleared before the capture and the window go, so messages those calls cause
    // cannot re-enter the menu's code, and a nested close returns at once.
    m = OpenMenu{};
    if (captureWindow() == window)
        releaseCapture();
    if (windowExists(window))
        destroyWindow(window);
}

WindowId popupMenuWindow()
{
    const OpenMenu& m = openMenu();
    return m.window != noWindow && windowExists(m.window) ? m.window : noWindow;
}

std::optional<PopupMenuState> popupMenuState(WindowId menu)
{
    const OpenMenu& m = openMenu();
    if (menu == noWindow || menu != m.window)
        return std::nullopt;
    return m.state;
}

// Only the record is dropped: the window is not destroyed and the capture is not released.
void forgetPopupMenu() { openMenu() = OpenMenu{}; }

// True means a menu was open, even if it ignores this key, so the caller can keep the key from the
// focused window.
bool popupMenuKey(Key key, uint32_t modifiers)
{
    const WindowId menu = popupMenuWindow();
    if (menu == noWindow)
        return false;
    Message m;
    m.kind = MessageKind::keyDown;
    m.id = static_cast<int32_t>(key);
    m.keys = modifiers;
    sendMessage(menu, m);
    return true;
}

Rect systemMenuIconRect(uint32_t style, int32_t windowWidth)
{
    // All three style bits are required. The icon's area is a square as wide as the caption band
    // is high, cut at the band's right end.
    constexpr uint32_t needed = WindowStyle::ownFrame | WindowStyle::caption | WindowStyle::systemMenu;
    if ((style & needed) != needed || (style & WindowStyle::toolWindow))
        return {};
    const Rect band = captionBand(style, windowWidth);
    return {band.left, band.top, std::min(band.left + band.height(), band.right), band.bottom};
}

// The left button opens the menu on press, over the icon only; the right button opens it on
// release, over the icon or the caption.
bool opensSystemMenu(HitTest part, bool rightButton, bool press)
{
    if (rightButton)
        return !press && (part == HitTest::caption || part == HitTest::systemMenu);
    return press && part == HitTest::systemMenu;
}

void askForSystemMenu(WindowId window, Point screen)
{
    window = topLevelOf(window);
    const uint32_t style = windowStyle(window);
    if (!(style & WindowStyle::caption) || !(style & WindowStyle::systemMenu))
        return;
    Message m;
    m.kind = MessageKind::systemMenu;
    m.x = screen.x;
    m.y = screen.y;
    sendMessage(window, m);
}

bool systemMenuKey(WindowId target, Key key, uint32_t modifiers)
{
    // The modifiers must be Alt alone: Alt+Shift+Space returns false and stays an ordinary key.
    if (key != Key::space || modifiers != KeyModifiers::alt)
        return false;
    const WindowId top = topLevelOf(target);
    const uint32_t style = windowStyle(top);
    if (!(style & WindowStyle::caption) || !(style & WindowStyle::systemMenu))
        return false;
    // Below the caption's left end, where the icon's menu opens.
    const Rect r = windowRect(top);
    // The band is relative to the window, so the window's screen position is added below.
    const Rect band = captionBand(style, r.width());
    askForSystemMenu(top, {r.left + band.left, r.top + band.bottom});
    return true;
}

} // namespace common

WindowId openPopupMenu(WindowId owner, std::span<const MenuItem> items, Point screen, int32_t width)
{
    return common::openPopupMenu(owner, items, screen, width);
}
WindowId popupMenuWindow() { return common::popupMenuWindow(); }
std::optional<PopupMenuState> popupMenuState(WindowId menu) { return common::popupMenuState(menu); }
void closePopupMenu() { common::closePopupMenu(); }
