// controls.cpp: the dialog controls, the toolbar and the status bar of the headless backend.
#include "platform/headless/state.h"

#include <algorithm>

namespace headless::detail {

namespace {

// A status bar's height: the other platform's at 96 dpi with the usual UI font.
constexpr int32_t statusBarHeight = 20;
constexpr int32_t checkBoxSize = 13;

void line(Surface& s, const Rect& r, SystemColour colour) { fillRect(s, r, colourPixel(colour)); }

void edge1(Surface& s, const Rect& r, SystemColour light, SystemColour dark)
{
    if (rectIsEmpty(r))
        return;
    line(s, {r.left, r.top, r.right - 1, r.top + 1}, light);
    line(s, {r.left, r.top, r.left + 1, r.bottom - 1}, light);
    line(s, {r.left, r.bottom - 1, r.right, r.bottom}, dark);
    line(s, {r.right - 1, r.top, r.right, r.bottom}, dark);
}

Rect inset(const Rect& r, int32_t d) { return {r.left + d, r.top + d, r.right - d, r.bottom - d}; }

void sunken2(Surface& s, const Rect& r)
{
    edge1(s, r, SystemColour::buttonShadow, SystemColour::buttonHighlight);
    edge1(s, inset(r, 1), SystemColour::darkShadow, SystemColour::light3d);
}

void raised2(Surface& s, const Rect& r)
{
    edge1(s, r, SystemColour::buttonHighlight, SystemColour::darkShadow);
    edge1(s, inset(r, 1), SystemColour::light3d, SystemColour::buttonShadow);
}

int32_t toolbarButtonAt(const Window& w, int32_t x, int32_t y)
{
    if (x < 0 || y < 0 || w.buttonSize.x <= 0 || y >= w.buttonSize.y)
        return -1;
    const int32_t i = x / w.buttonSize.x;
    return i < static_cast<int32_t>(w.buttons.size()) ? i : -1;
}

bool isButtonKind(ControlKind k)
{
    return k == ControlKind::checkBox || k == ControlKind::pushButton || k == ControlKind::defaultPushButton;
}

void redraw(WindowId window) { invalidateRect(window, std::nullopt, false); }

ToolbarButton* buttonFor(WindowId toolbar, int32_t command)
{
    Window* w = findWindow(toolbar);
    if (!w || w->kind != WindowKind::toolbar)
        return nullptr;
    for (ToolbarButton& b : w->buttons)
        if (b.command == command)
            return &b;
    return nullptr;
}

} // namespace

void paintControl(WindowId window)
{
    Window* w = findWindow(window);
    if (!w)
        return;
    ensureImage(*w);
    if (!w->image.pixels)
        return;
    Surface& s = w->image;
    const Rect c = clientArea(*w);
    const bool enabled = effectivelyEnabled(window);
    line(s, c, SystemColour::buttonFace);
    // No text is drawn here: tests read control texts through the dialog functions.
    switch (w->controlKind) {
    case ControlKind::image:
        if (w->controlStyle & ControlStyle::sunken)
            edge1(s, inset(c, -1), SystemColour::buttonShadow, SystemColour::buttonHighlight);
        if (w->controlImage && w->controlImage->pixels) {
            const Surface& img = *w->controlImage;
            const bool centre = w->controlStyle & ControlStyle::centreImage;
            const int32_t x = c.left + (centre ? (c.width() - img.width) / 2 : 0);
            const int32_t y = c.top + (centre ? (c.height() - img.height) / 2 : 0);
            const Rect d = intersectRects({x, y, x + img.width, y + img.height}, c);
            if (!rectIsEmpty(d) && (img.bitsPerPixel == 32 || img.bitsPerPixel == 24))
                copyRect(s, d.left, d.top, img, offsetRect(d, -x, -y));
        }
        break;
    case ControlKind::checkBox: {
        const int32_t top = c.top + (c.height() - checkBoxSize) / 2;
        const Rect box{c.left, top, c.left + checkBoxSize, top + checkBoxSize};
        line(s, inset(box, 2), enabled ? SystemColour::window : SystemColour::buttonFace);
        sunken2(s, box);
        if (w->checked) {
            // A tick of three-pixel-high strokes, as the classic mark.
            const uint32_t ink = colourPixel(enabled ? SystemColour::windowText : SystemColour::buttonShadow);
            for (int32_t i = 0; i < 7; ++i) {
                const int32_t x = box.left + 3 + i;
                const int32_t y = i < 3 ? box.top + 5 + i : box.top + 7 - (i - 2);
                fillRect(s, {x, y, x + 1, y + 3}, ink);
            }
        }
        break;
    }
    case ControlKind::pushButton:
    case ControlKind::defaultPushButton: {
        Rect r = c;
        if (w->controlKind == ControlKind::defaultPushButton) {
            edge1(s, r, SystemColour::windowText, SystemColour::windowText);
            r = inset(r, 1);
        }
        if (w->buttonDown)
            edge1(s, r, SystemColour::buttonShadow, SystemColour::buttonShadow);
        else
            raised2(s, r);
        break;
    }
    case ControlKind::edit:
        line(s, c, enabled ? SystemColour::window : SystemColour::buttonFace);
        if (w->controlStyle & ControlStyle::border)
            sunken2(s, c);
        break;
    case ControlKind::label:
    default:
        break;
    }
}

intptr_t controlProc(WindowId window, const Message& message)
{
    Window* w = findWindow(window);
    if (!w)
        return 0;
    switch (message.kind) {
    case MessageKind::paint:
        beginPaint(window);
        paintControl(window);
        endPaint(window);
        return 0;
    case MessageKind::leftDown:
        if (!isButtonKind(w->controlKind))
            break;
        w->buttonDown = true;
        setCapture(window);
        setFocus(window);
        redraw(window);
        return 0;
    case MessageKind::leftUp: {
        if (!w->buttonDown)
            break;
        w->buttonDown = false;
        if (captureWindow() == window)
            releaseCapture();
        redraw(window);
        const Rect c = clientRect(window);
        if (rectContains(c, message.x, message.y))
            clickControl(window);
        return 0;
    }
    case MessageKind::cancelMode:
        w->buttonDown = false;
        redraw(window);
        break;
    case MessageKind::keyDown:
        if (message.id == static_cast<int32_t>(Key::space) && isButtonKind(w->controlKind)) {
            clickControl(window);
            return 0;
        }
        break;
    default:
        break;
    }
    return defaultWindowProc(window, message);
}

void clickControl(WindowId control)
{
    Window* w = findWindow(control);
    if (!w || w->kind != WindowKind::control || !effectivelyEnabled(control))
        return;
    // Every check box here toggles itself, as an automatic one does.
    if (w->controlKind == ControlKind::checkBox) {
        w->checked = !w->checked;
        redraw(control);
    }
    Message m;
    m.kind = MessageKind::command;
    m.id = w->controlId;
    m.value = 0; // clicked
    m.from = control;
    dispatch(w->parent, m);
}

intptr_t toolbarProc(WindowId window, const Message& message)
{
    Backend& b = backend();
    Window* w = findWindow(window);
    if (!w)
        return 0;
    switch (message.kind) {
    case MessageKind::paint: {
        // The toolbar draws nothing itself: its parent paints it.
        beginPaint(window);
        EraseRequest request{window};
        Message erase;
        erase.kind = MessageKind::eraseBackground;
        erase.from = window;
        erase.data = &request;
        dispatch(w->parent, erase);
        endPaint(window);
        return 0;
    }
    case MessageKind::mouseMove: {
        const int32_t at = toolbarButtonAt(*w, message.x, message.y);
        if (w->pressedButton >= 0) {
            ToolbarButton& pressed = w->buttons[static_cast<size_t>(w->pressedButton)];
            if (pressed.pressed != (at == w->pressedButton)) {
                pressed.pressed = at == w->pressedButton;
                redraw(window);
            }
            return 0;
        }
        if (at == w->hotButton)
            return 0;
        w->hotButton = at;
        if (at < 0)
            return 0;
        Notification n;
        n.code = NotifyCode::toolTipText;
        n.from = window;
        n.id = w->buttons[static_cast<size_t>(at)].command;
        Message m;
        m.kind = MessageKind::notify;
        m.id = w->controlId;
        m.from = window;
        m.data = &n;
        dispatch(w->parent, m);
        b.toolTip = n.text;
        return 0;
    }
    case MessageKind::leftDown: {
        const int32_t at = toolbarButtonAt(*w, message.x, message.y);
        if (at < 0 || !w->buttons[static_cast<size_t>(at)].enabled)
            return 0;
        w->pressedButton = at;
        w->buttons[static_cast<size_t>(at)].pressed = true;
        setCapture(window);
        redraw(window);
        return 0;
    }
    case MessageKind::leftUp: {
        if (w->pressedButton < 0)
            return 0;
        const int32_t pressed = w->pressedButton;
        ToolbarButton& button = w->buttons[static_cast<size_t>(pressed)];
        button.pressed = false;
        w->pressedButton = -1;
        if (captureWindow() == window)
            releaseCapture();
        redraw(window);
        if (toolbarButtonAt(*w, message.x, message.y) == pressed && button.enabled) {
            Message command;
            command.kind = MessageKind::command;
            command.id = button.command;
            command.from = window;
            postMessage(w->parent, command);
        }
        return 0;
    }
    case MessageKind::cancelMode:
        if (w->pressedButton >= 0) {
            w->buttons[static_cast<size_t>(w->pressedButton)].pressed = false;
            w->pressedButton = -1;
            redraw(window);
        }
        break;
    default:
        break;
    }
    return defaultWindowProc(window, message);
}

namespace {

bool gripActive(const Window& bar)
{
    const Window* parent = findWindow(bar.parent);
    return parent && common::sizeGripActive(parent->style, parent->maximised);
}

} // namespace

intptr_t statusBarProc(WindowId window, const Message& message)
{
    const Window* bar = findWindow(window);
    if (!bar)
        return defaultWindowProc(window, message);
    const Rect c = clientArea(*bar);
    const Point size{c.width(), c.height()};
    const int32_t gripWidth = systemMetric(SystemMetric::vScrollWidth);
    switch (message.kind) {
    case MessageKind::paint:
        beginPaint(window);
        if (Window* w = findWindow(window)) {
            ensureImage(*w);
            if (w->image.pixels) {
                line(w->image, c, SystemColour::buttonFace);
                const bool grip = gripActive(*w);
                // The one text part, sunken by a pixel, short of the grip.
                const int32_t partRight = grip ? c.left + common::sizeGripRect(size, gripWidth).left : c.right - 2;
                edge1(w->image, {c.left + 2, c.top + 2, partRight, c.bottom}, SystemColour::buttonShadow,
                      SystemColour::buttonHighlight);
                if (grip)
                    common::drawSizeGrip(w->image, offsetRect(common::sizeGripRect(size, gripWidth), c.left, c.top),
                                         colourPixel(SystemColour::buttonHighlight), colourPixel(SystemColour::buttonShadow));
            }
        }
        endPaint(window);
        return 0;
    case MessageKind::ncHitTest: {
        const Rect wr = windowScreenRect(*bar);
        const Point client{message.x - wr.left - c.left, message.y - wr.top - c.top};
        return static_cast<intptr_t>(common::statusBarHitTest(size, client, gripWidth, gripActive(*bar)));
    }
    case MessageKind::ncLeftDown:
    case MessageKind::ncLeftUp:
        // The grip is the parent's corner: the parent sizes itself.
        if (static_cast<HitTest>(message.id) == HitTest::bottomRight)
            return dispatch(bar->parent, message);
        break;
    default:
        break;
    }
    return defaultWindowProc(window, message);
}

} // namespace headless::detail

using namespace headless::detail;

WindowId createToolbar(WindowId parent, int32_t controlId, const Rect& rect, Point buttonSize, std::span<const int32_t> commands)
{
    if (!findWindow(parent) || buttonSize.x <= 0 || buttonSize.y <= 0)
        return noWindow;
    WindowSpec spec;
    spec.parent = parent;
    spec.title = "Toolbar";
    spec.style = WindowStyle::child | WindowStyle::visible | WindowStyle::clipSiblings;
    spec.rect = rect;
    spec.controlId = controlId;
    spec.proc = toolbarProc;
    return createWindowOfKind(spec, WindowKind::toolbar, [&](Window& w) {
        w.buttonSize = buttonSize;
        int32_t image = 0;
        for (const int32_t command : commands)
            w.buttons.push_back({command, image++, true, false, false});
    });
}

int32_t toolbarButtonCount(WindowId toolbar)
{
    const Window* w = findWindow(toolbar);
    return w && w->kind == WindowKind::toolbar ? static_cast<int32_t>(w->buttons.size()) : 0;
}

std::optional<ToolbarButton> toolbarButton(WindowId toolbar, int32_t index)
{
    const Window* w = findWindow(toolbar);
    if (!w || w->kind != WindowKind::toolbar || index < 0 || index >= static_cast<int32_t>(w->buttons.size()))
        return std::nullopt;
    return w->buttons[static_cast<size_t>(index)];
}

void enableToolbarButton(WindowId toolbar, int32_t command, bool enable)
{
    ToolbarButton* b = buttonFor(toolbar, command);
    if (!b || b->enabled == enable)
        return;
    b->enabled = enable;
    redraw(toolbar);
}

void checkToolbarButton(WindowId toolbar, int32_t command, bool checked)
{
    ToolbarButton* b = buttonFor(toolbar, command);
    if (!b || b->checked == checked)
        return;
    b->checked = checked;
    redraw(toolbar);
}

WindowId createStatusBar(WindowId parent, int32_t controlId, bool visible)
{
    if (!findWindow(parent))
        return noWindow;
    const Rect pc = clientRect(parent);
    WindowSpec spec;
    spec.parent = parent;
    spec.style = WindowStyle::child | WindowStyle::clipSiblings | (visible ? WindowStyle::visible : 0u);
    spec.rect = {0, pc.bottom - statusBarHeight, pc.right, pc.bottom};
    spec.controlId = controlId;
    spec.proc = statusBarProc;
    return createWindowOfKind(spec, WindowKind::statusBar);
}

void setStatusText(WindowId statusBar, std::string_view text)
{
    const Window* w = findWindow(statusBar);
    if (w && w->kind == WindowKind::statusBar)
        setWindowTitle(statusBar, text);
}

std::string statusText(WindowId statusBar)
{
    const Window* w = findWindow(statusBar);
    return w && w->kind == WindowKind::statusBar ? w->title : std::string();
}
