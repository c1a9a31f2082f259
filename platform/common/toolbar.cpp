// toolbar.cpp: the toolbar's button logic: which button a point is on, pressing, tracking and releasing.
#include "platform/common/common.h"

namespace common {

namespace {

void redraw(WindowId toolbar) { invalidateRect(toolbar, std::nullopt, false); }

// The tracked index is reset before the capture is released, so a cancelMode caused by the release
// finds nothing to end.
void endTracking(WindowId toolbar, Toolbar& t)
{
    for (ToolbarButton& b : t.buttons)
        b.pressed = false;
    t.tracked = -1;
    if (captureWindow() == toolbar)
        releaseCapture();
    redraw(toolbar);
}

} // namespace

// Images are numbered by position, so commands 40 and 70 get images 0 and 1. An empty button size
// is refused because toolbarButtonAt divides by the width.
std::optional<Toolbar> makeToolbar(Point buttonSize, std::span<const int32_t> commands)
{
    if (buttonSize.x <= 0 || buttonSize.y <= 0)
        return std::nullopt;
    Toolbar t;
    t.buttonSize = buttonSize;
    int32_t image = 0;
    for (const int32_t command : commands)
        t.buttons.push_back({command, image++, true, false, false});
    return t;
}

// Buttons stand in one row without gaps: at a width of 24, x 50 is on button 2. Negative x is
// refused first, since -5 / 24 would round to button 0.
int32_t toolbarButtonAt(const Toolbar& t, Point p)
{
    if (p.x < 0 || p.y < 0 || t.buttonSize.x <= 0 || p.y >= t.buttonSize.y)
        return -1;
    const int32_t i = p.x / t.buttonSize.x;
    return i < static_cast<int32_t>(t.buttons.size()) ? i : -1;
}

// An empty result means the backend goes on with its own handling; a value ends the message here.
std::optional<intptr_t> toolbarMessage(WindowId toolbar, const Message& m)
{
    Toolbar* t = toolbarState(toolbar);
    if (!t)
        return std::nullopt;
    switch (m.kind) {
    case MessageKind::paint: {
        // The toolbar draws nothing itself: its parent presents the whole strip.
        beginPaint(toolbar);
        EraseRequest request{toolbar};
        // Sent at once, because the message points at the request on this stack frame.
        Message erase;
        erase.kind = MessageKind::eraseBackground;
        erase.from = toolbar;
        erase.data = &request;
        sendMessage(parentWindow(toolbar), erase);
        endPaint(toolbar);
        return 0;
    }
    case MessageKind::leftDown: {
        const int32_t i = toolbarButtonAt(*t, {m.x, m.y});
        if (i < 0 || !t->buttons[static_cast<size_t>(i)].enabled)
            return 0;
        // The capture brings later moves and the release here even when the mouse has left the
        // toolbar, so a press cannot get stuck.
        t->tracked = i;
        t->buttons[static_cast<size_t>(i)].pressed = true;
        setCapture(toolbar);
        redraw(toolbar);
        return 0;
    }
    case MessageKind::mouseMove: {
        if (t->tracked < 0)
            return std::nullopt; // hovering: the backend's tooltips
        ToolbarButton& b = t->buttons[static_cast<size_t>(t->tracked)];
        // The held button rises when the mouse leaves it and sinks again on return. Other buttons
        // do not react meanwhile, and only a change repaints.
        const bool inside = toolbarButtonAt(*t, {m.x, m.y}) == t->tracked;
        if (inside != b.pressed) {
            b.pressed = inside;
            redraw(toolbar);
        }
        return 0;
    }
    case MessageKind::leftUp: {
        if (t->tracked < 0)
            return 0;
        // The index, button and parent are read before endTracking, which resets the tracked index
        // and may run other code through the capture release.
        const int32_t tracked = t->tracked;
        const ToolbarButton b = t->buttons[static_cast<size_t>(tracked)];
        const bool inside = toolbarButtonAt(*t, {m.x, m.y}) == tracked;
        const WindowId parent = parentWindow(toolbar);
        endTracking(toolbar, *t);
        // Letting go elsewhere cancels the press: only a release on the button that was pressed
        // posts its command.
        if (inside && b.enabled) {
            Message command;
            command.kind = MessageKind::command;
            command.id = b.command;
            command.from = toolbar;
            postMessage(parent, command);
        }
        return 0;
    }
    case MessageKind::cancelMode:
        if (t->tracked >= 0)
            endTracking(toolbar, *t);
        // The backend still gets its default handling after the press is dropped.
        return std::nullopt;
    default:
        return std::nullopt;
    }
}

// The parent supplies the text by filling the notification during the send; n lives only in this
// call. A bad index or a window that is no toolbar gives an empty text.
std::string toolbarToolTip(WindowId toolbar, int32_t index)
{
    const Toolbar* t = toolbarState(toolbar);
    if (!t || index < 0 || index >= static_cast<int32_t>(t->buttons.size()))
        return {};
    Notification n;
    n.code = NotifyCode::toolTipText;
    n.from = toolbar;
    n.id = t->buttons[static_cast<size_t>(index)].command;
    Message m;
    m.kind = MessageKind::notify;
    m.id = controlId(toolbar);
    m.from = toolbar;
    m.data = &n;
    sendMessage(parentWindow(toolbar), m);
    return n.text;
}

} // namespace common

using common::endTracking;
using common::redraw;
using common::Toolbar;
using common::toolbarState;

int32_t toolbarButtonCount(WindowId toolbar)
{
    const Toolbar* t = toolbarState(toolbar);
    return t ? static_cast<int32_t>(t->buttons.size()) : 0;
}

// The caller gets a copy, so changing it does not change the toolbar.
std::optional<ToolbarButton> toolbarButton(WindowId toolbar, int32_t index)
{
    const Toolbar* t = toolbarState(toolbar);
    if (!t || index < 0 || index >= static_cast<int32_t>(t->buttons.size()))
        return std::nullopt;
    return t->buttons[static_cast<size_t>(index)];
}

// Every button with this command is changed, and those already in the wanted state cause no
// repaint.
void enableToolbarButton(WindowId toolbar, int32_t command, bool enable)
{
    Toolbar* t = toolbarState(toolbar);
    if (!t)
        return;
    for (size_t i = 0; i < t->buttons.size(); ++i) {
        ToolbarButton& b = t->buttons[i];
        if (b.command != command || b.enabled == enable)
            continue;
        b.enabled = enable;
        // A button greyed while held lets go at once.
        if (!enable && t->tracked == static_cast<int32_t>(i))
            endTracking(toolbar, *t);
        redraw(toolbar);
    }
}

// A click does not set this mark: toolbarMessage only posts the command, and the program sets the
// checked state here.
void checkToolbarButton(WindowId toolbar, int32_t command, bool checked)
{
    Toolbar* t = toolbarState(toolbar);
    if (!t)
        return;
    for (ToolbarButton& b : t->buttons) {
        if (b.command != command || b.checked == checked)
            continue;
        b.checked = checked;
        redraw(toolbar);
    }
}

