// controls.cpp: the dialog controls, the toolbar and the status bar of the headless backend.
#include "platform/headless/state.h"

#include <algorithm>

namespace headless::detail {

namespace {

// A status bar's height: the other platform's at 96 dpi with the usual UI font.
constexpr int32_t statusBarHeight = 20;
// The tick's offsets in paintControl are laid out for this size.
constexpr int32_t checkBoxSize = 13;

void line(Surface& s, const Rect& r, SystemColour colour) { fillRect(s, r, colourPixel(colour)); }

// The dark lines own the top right and bottom left corners: on a 10 by 10 rectangle the light top
// line covers x 0 to 8 and the dark right line x 9. An empty rectangle is refused because its
// lines would fall outside it.
void edge1(Surface& s, const Rect& r, SystemColour light, SystemColour dark)
{
    if (rectIsEmpty(r))
        return;
    line(s, {r.left, r.top, r.right - 1, r.top + 1}, light);
    line(s, {r.left, r.top, r.left + 1, r.bottom - 1}, light);
    line(s, {r.left, r.bottom - 1, r.right, r.bottom}, dark);
    line(s, {r.right - 1, r.top, r.right, r.bottom}, dark);
}

// A negative distance grows the rectangle, which the sunken image frame uses.
Rect inset(const Rect& r, int32_t d) { return {r.left + d, r.top + d, r.right - d, r.bottom - d}; }

// Two nested one-pixel edges, so the border takes two pixels on each side; fills meant to stay
// inside it use an inset of 2.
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

// These kinds take a mouse press and the Space key; the others leave both to the default
// procedure.
bool isButtonKind(ControlKind k)
{
    return k == ControlKind::checkBox || k == ControlKind::pushButton || k == ControlKind::defaultPushButton;
}

void redraw(WindowId window) { invalidateRect(window, std::nullopt, false); }

} // namespace

// Draws into the window's own image and does not begin or end the paint; controlProc does that
// around it.
void paintControl(WindowId window)
{
    Window* w = findWindow(window);
    if (!w)
        return;
    // The image may still have no pixels after this, and then nothing is drawn.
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
        // The inset of -1 puts this edge one pixel outside the client area, so the picture keeps
        // the full client size.
        if (w->controlStyle & ControlStyle::sunken)
            edge1(s, inset(c, -1), SystemColour::buttonShadow, SystemColour::buttonHighlight);
        if (w->controlImage && w->controlImage->pixels) {
            const Surface& img = *w->controlImage;
            const bool centre = w->controlStyle & ControlStyle::centreImage;
            // A picture larger than the control gets a negative offset, so its middle shows: 120
            // pixels in a width of 100 start at -10.
            const int32_t x = c.left + (centre ? (c.width() - img.width) / 2 : 0);
            const int32_t y = c.top + (centre ? (c.height() - img.height) / 2 : 0);
            // Only the part inside the client area is copied. In that example, with c.left at 0,
            // the visible part starts at 0, and shifting it by -x gives column 10 of the picture.
            // Depths other than 24 and 32 bits leave the plain background.
            const Rect d = intersectRects({x, y, x + img.width, y + img.height}, c);
            if (!rectIsEmpty(d) && (img.bitsPerPixel == 32 || img.bitsPerPixel == 24))
                copyRect(s, d.left, d.top, img, offsetRect(d, -x, -y));
        }
        break;
    case ControlKind::checkBox: {
        // The box is centred vertically: in a height of 20 its top is (20 - 13) / 2 = 3 pixels
        // down.
        const int32_t top = c.top + (c.height() - checkBoxSize) / 2;
        const Rect box{c.left, top, c.left + checkBoxSize, top + checkBoxSize};
        line(s, inset(box, 2), enabled ? SystemColour::window : SystemColour::buttonFace);
        sunken2(s, box);
        if (w->checked) {
            // A tick of three-pixel-high strokes, as the classic mark.
            const uint32_t ink = colourPixel(enabled ? SystemColour::windowText : SystemColour::buttonShadow);
            for (int32_t i = 0; i < 7; ++i) {
                const int32_t x = box.left + 3 + i;
                // The stroke tops go down and then up, at 5, 6, 7, 6, 5, 4, 3 pixels below the
                // box's top, which keeps the mark inside the sunken border.
                const int32_t y = i < 3 ? box.top + 5 + i : box.top + 7 - (i - 2);
                fillRect(s, {x, y, x + 1, y + 3}, ink);
            }
        }
        break;
    }
    case ControlKind::pushButton:
    case ControlKind::defaultPushButton: {
        Rect r = c;
        // The default button's extra frame takes one pixel on each side, and the raised or pressed
        // edge is drawn within it.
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
        // The capture makes sure the release arrives here even outside the control, so buttonDown
        // does not stay set.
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
        // The press is fully ended before the click, because clickControl runs the parent's
        // handler, which may destroy this control; w is not used after it. A release outside the
        // control clicks nothing.
        const Rect c = clientRect(window);
        if (rectContains(c, message.x, message.y))
            clickControl(window);
        return 0;
    }
    case MessageKind::cancelMode:
        // With the flag cleared, a release that still arrives is not taken for a click.
        w->buttonDown = false;
        redraw(window);
        break;
    case MessageKind::keyDown:
        // Space clicks at once on key down, without the pressed look or the capture.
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

// Mouse, keyboard and direct callers share this path, so a disabled control refuses the click
// whichever way it comes. Controls of kinds other than buttons send their command too when called
// directly.
void clickControl(WindowId control)
{
    Window* w = findWindow(control);
    if (!w || w->kind != WindowKind::control || !effectivelyEnabled(control))
        return;
    // Every check box here toggles itself, as an automatic one does.
    if (w->controlKind == ControlKind::checkBox) {
        // Toggled before the command goes out, so the parent's handler already reads the new
        // state.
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

// The shared toolbar logic goes first. What it leaves unhandled is either hovering, treated here,
// or goes to the default procedure.
intptr_t toolbarProc(WindowId window, const Message& message)
{
    Window* w = findWindow(window);
    if (!w)
        return 0;
    if (const std::optional<intptr_t> handled = common::toolbarMessage(window, message))
        return *handled;
    if (message.kind == MessageKind::mouseMove && w->toolbar) {
        // Hovering asks for a button's tooltip once, as the mouse comes onto it.
        const int32_t at = common::toolbarButtonAt(*w->toolbar, {message.x, message.y});
        if (at == w->hotButton)
            return 0;
        // Moving off the buttons stores -1, so coming back to the same button asks again. The last
        // tooltip text stays in the backend meanwhile.
        w->hotButton = at;
        if (at >= 0)
            backend().toolTip = common::toolbarToolTip(window, at);
        return 0;
    }
    return defaultWindowProc(window, message);
}

namespace {

// A bar whose parent is gone has no grip.
bool gripActive(const Window& bar)
{
    const Window* parent = findWindow(bar.parent);
    return parent && common::sizeGripActive(parent->style, parent->maximised);
}

// Part 0 ends where the fixed parts begin; those keep their widths and are
// cut at the left edge when the bar is narrower than they are.
std::vector<Rect> partsWithin(const Window& bar, const Rect& area)
{
    // Each part starts as the whole area, which settles top and bottom; the loop then sets the
    // sides from right to left. An area from 0 to 200 with widths 50 and 30 gives part 2 from 170
    // to 200, part 1 from 120 to 170 and part 0 from 0 to 120. In an area 60 wide, part 1 is cut
    // to 0 to 30 and part 0 is empty.
    std::vector<Rect> parts(bar.statusWidths.size() + 1, area);
    int32_t right = area.right;
    for (size_t i = bar.statusWidths.size(); i > 0; --i) {
        parts[i].right = right;
        parts[i].left = std::max(area.left, right - bar.statusWidths[i - 1]);
        right = parts[i].left;
    }
    parts[0].right = right;
    return parts;
}

} // namespace

// The last part stops short of the grip.
std::vector<Rect> statusPartRects(const Window& bar)
{
    // The result is in the window image's coordinates, not the client's; headless::statusPartRect
    // converts it. Two pixels stay free at the left and top, and at the right when there is no
    // grip.
    const Rect c = clientArea(bar);
    const Point size{c.width(), c.height()};
    const int32_t right = gripActive(bar) ? c.left + common::sizeGripRect(size, systemMetric(SystemMetric::vScrollWidth)).left
                                          : c.right - 2;
    return partsWithin(bar, {c.left + 2, c.top + 2, right, c.bottom});
}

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
            // The image must exist before the parts are drawn; without pixels the paint is still
            // ended below, so beginPaint keeps its partner.
            ensureImage(*w);
            if (w->image.pixels) {
                line(w->image, c, SystemColour::buttonFace);
                const bool grip = gripActive(*w);
                // The text parts, each sunken by a pixel, the last short of the grip.
                for (const Rect& part : statusPartRects(*w))
                    edge1(w->image, part, SystemColour::buttonShadow, SystemColour::buttonHighlight);
                if (grip)
                    common::drawSizeGrip(w->image, offsetRect(common::sizeGripRect(size, gripWidth), c.left, c.top),
                                         colourPixel(SystemColour::buttonHighlight), colourPixel(SystemColour::buttonShadow));
            }
        }
        endPaint(window);
        return 0;
    case MessageKind::ncHitTest: {
        const Rect wr = windowScreenRect(*bar);
        // The message holds screen coordinates. Taking off the window's corner and then the client
        // area's offset gives the client point the shared hit test expects.
        const Point client{message.x - wr.left - c.left, message.y - wr.top - c.top};
        return static_cast<intptr_t>(common::statusBarHitTest(size, client, gripWidth, gripActive(*bar)));
    }
    // The message id carries the hit test result, so only presses on the grip are passed on; the
    // others keep the default handling.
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
    // Built before the window, so a bad button size or a missing parent fails without leaving a
    // window behind.
    std::optional<common::Toolbar> toolbar = common::makeToolbar(buttonSize, commands);
    if (!findWindow(parent) || !toolbar)
        return noWindow;
    WindowSpec spec;
    spec.parent = parent;
    spec.title = "Toolbar";
    spec.style = common::toolbarStyle;
    spec.rect = rect;
    spec.controlId = controlId;
    spec.proc = toolbarProc;
    // The callback puts the button state into the new window. Without it toolbarState would find
    // no toolbar and the shared logic would handle nothing.
    return createWindowOfKind(spec, WindowKind::toolbar, [&](Window& w) { w.toolbar = std::move(toolbar); });
}

// This is how the shared toolbar code reaches its state. The pointer leads into the window itself,
// so it must not be kept beyond the window's life; any other kind of window gives null.
common::Toolbar* common::toolbarState(WindowId toolbar)
{
    Window* w = findWindow(toolbar);
    return w && w->kind == WindowKind::toolbar && w->toolbar ? &*w->toolbar : nullptr;
}

WindowId createStatusBar(WindowId parent, int32_t controlId, bool visible)
{
    if (!findWindow(parent))
        return noWindow;
    const Rect pc = clientRect(parent);
    WindowSpec spec;
    spec.parent = parent;
    spec.style = WindowStyle::child | WindowStyle::clipSiblings | (visible ? WindowStyle::visible : 0u);
    // The bar spans the parent's width along its bottom: a client height of 400 puts it from 380
    // to 400.
    spec.rect = {0, pc.bottom - statusBarHeight, pc.right, pc.bottom};
    spec.controlId = controlId;
    spec.proc = statusBarProc;
    return createWindowOfKind(spec, WindowKind::statusBar);
}

// This text is the bar's window title, which is also part 0, so setStatusPartText with part 0
// changes the same text.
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

// The widths describe the parts after part 0, which takes the space left over: two widths make
// three parts. Negative widths count as 0.
void setStatusParts(WindowId statusBar, std::span<const int32_t> widths)
{
    Window* w = findWindow(statusBar);
    if (!w || w->kind != WindowKind::statusBar)
        return;
    w->statusWidths.clear();
    for (const int32_t width : widths)
        w->statusWidths.push_back(std::max(width, 0));
    // Parts that remain keep their texts, new ones start empty, and the texts of dropped parts are
    // lost. The size must match the widths, since the part functions check their index against it.
    w->statusTexts.resize(widths.size());
    invalidateRect(statusBar, std::nullopt, true);
}

// One is added for part 0, which has no stored width, so a bar without fixed parts counts 1. A
// window that is no status bar counts 0.
int32_t statusPartCount(WindowId statusBar)
{
    const Window* w = findWindow(statusBar);
    return w && w->kind == WindowKind::statusBar ? static_cast<int32_t>(w->statusWidths.size()) + 1 : 0;
}

// Part 0 is the title and part n is entry n - 1, so the index may equal the number of entries:
// with two fixed parts, 0 to 2 are valid. Other indexes are ignored.
void setStatusPartText(WindowId statusBar, int32_t part, std::string_view text)
{
    Window* w = findWindow(statusBar);
    if (!w || w->kind != WindowKind::statusBar || part < 0 || part > static_cast<int32_t>(w->statusTexts.size()))
        return;
    if (part == 0) {
        setWindowTitle(statusBar, text);
        return;
    }
    w->statusTexts[static_cast<size_t>(part - 1)] = std::string(text);
    invalidateRect(statusBar, std::nullopt, true);
}

// Uses the same numbering as setStatusPartText; an index out of range gives an empty text.
std::string statusPartText(WindowId statusBar, int32_t part)
{
    const Window* w = findWindow(statusBar);
    if (!w || w->kind != WindowKind::statusBar || part < 0 || part > static_cast<int32_t>(w->statusTexts.size()))
        return {};
    return part == 0 ? w->title : w->statusTexts[static_cast<size_t>(part - 1)];
}

Rect headless::statusPartRect(WindowId statusBar, int32_t part)
{
    const Window* w = findWindow(statusBar);
    if (!w || w->kind != WindowKind::statusBar)
        return {};
    // The rectangles come from the same function that painting uses, so callers see the parts
    // exactly where they are drawn.
    const std::vector<Rect> parts = statusPartRects(*w);
    const Rect c = clientArea(*w);
    return part >= 0 && static_cast<size_t>(part) < parts.size()
               ? offsetRect(parts[static_cast<size_t>(part)], -c.left, -c.top)
               : Rect{};
}

int32_t statusPartWidth(WindowId, std::string_view text)
{
    // Six pixels a character, as the message boxes are sized, and three
    // each side for the sunken border and the margin.
    int32_t characters = 0;
    // UTF-8 continuation bytes have the top bits 10 and are skipped, so each character counts
    // once: "Zoë" has four bytes but three characters, and its part is 3 * 6 + 6 = 24 wide. An
    // empty text still needs 6.
    for (const char c : text)
        characters += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return characters * 6 + 6;
}
