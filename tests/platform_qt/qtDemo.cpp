// qtDemo.cpp: an interactive look at the Qt backend: an own-frame window, a scrolling board, a toolbar and a status bar.
//
// Not run by the tests. Under a virtual screen:
//   xvfb-run -s "-screen 0 1280x1024x24" build/release/bin/qtDemo
// Keys: Space locks the size (as a pause does), F1 opens a topmost picture
// window that keeps its aspect while sized, Ctrl+P asks a question in a
// centred message box, Escape closes.
#include "platform/platform.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace {

// These ids tie several places together: the toolbar's commands and the accelerators in main, the
// switch in mainProc, and the tips there, which are indexed by id. A new command has to be
// followed through them.
constexpr int32_t zoomInCommand = 1;
constexpr int32_t zoomOutCommand = 2;
constexpr int32_t lockCommand = 3;
constexpr int32_t pictureCommand = 4;
constexpr int32_t askCommand = 5;
constexpr Point buttonSize{25, 23};

// The window procedures share one instance of this. Handles hold noWindow until the window exists,
// and handlers test for that because messages can arrive earlier. Board painting goes from pattern
// to back; the toolbar's image is then blended over back.
struct Demo {
    WindowId main = noWindow;
    WindowId board = noWindow;
    WindowId toolbar = noWindow;
    WindowId status = noWindow;
    WindowId picture = noWindow;
    Surface pattern;      // the board's whole picture
    Surface back;         // the board's client area
    Surface frame;        // scratch for the frame and caption
    Surface strip;        // the toolbar's image
    // Counted in zoomed pixels, not pattern pixels: 100 at zoom 2 puts pattern column 50 at the
    // left edge.
    Point scroll{0, 0};
    int32_t zoom = 1;
    bool locked = false;
    Rect lockedRect;
    bool active = true;
    Point panMouse{}, panScroll{};
    bool panning = false;
    // Where the picture window was when last closed. Left and right are equal until then, which
    // togglePicture reads as no place remembered.
    Rect pictureRect;
};

Demo demo;

uint32_t face(SystemColour c)
{
    return pixelFromRgb(systemColour(c));
}

void makePattern()
{
    // Checks of 40 pixels, a colour ramp, and one-pixel lines every 10 pixels:
    // any blur or offset from scaling shows at once.
    createSurface(demo.pattern, 2000, 1500, 32);
    for (int32_t y = 0; y < demo.pattern.height; ++y) {
        for (int32_t x = 0; x < demo.pattern.width; ++x) {
            const bool check = ((x / 40) + (y / 40)) & 1;
            const uint32_t r = static_cast<uint32_t>(x * 255 / demo.pattern.width);
            const uint32_t g = static_cast<uint32_t>(y * 255 / demo.pattern.height);
            const uint32_t b = check ? 200u : 90u;
            uint32_t p = (r << 16) | (g << 8) | b;
            if (x % 10 == 0 || y % 10 == 0)
                p = 0x00FFFFFF;
            // Has to come after the white lines: multiples of 100 are multiples of 10 too, and
            // black must win there.
            if (x % 100 == 0 || y % 100 == 0)
                p = 0;
            *pixelAt(demo.pattern, x, y) = p;
        }
    }
}

Point patternSize()
{
    return {demo.pattern.width * demo.zoom, demo.pattern.height * demo.zoom};
}

void updateStatus()
{
    char text[128];
    std::snprintf(text, sizeof text, "Scroll %d, %d   zoom %d   %s", demo.scroll.x, demo.scroll.y, demo.zoom,
                  demo.locked ? "size locked (Space)" : "Space locks the size");
    setStatusText(demo.status, text);
}

// Decides which scroll bars the board needs, then gives both their range, page and position. Run
// it after a change of size or zoom and before scrollTo, which limits positions by the pages set
// here.
void layoutBars()
{
    const Rect c = clientRect(demo.board);
    if (c.width() <= 0 || c.height() <= 0)
        return;
    const Point size = patternSize();
    const int32_t vw = systemMetric(SystemMetric::vScrollWidth);
    const int32_t hh = systemMetric(SystemMetric::hScrollHeight);
    // The client area leaves out the bars now showing, so their thickness is added back to get the
    // room without bars. A bar counts as showing while its page is smaller than its range, maximum
    // + 1.
    int32_t fullW = c.width() + (scrollInfo(demo.board, ScrollBar::vertical).page < scrollInfo(demo.board, ScrollBar::vertical).maximum + 1 ? vw : 0);
    int32_t fullH = c.height() + (scrollInfo(demo.board, ScrollBar::horizontal).page < scrollInfo(demo.board, ScrollBar::horizontal).maximum + 1 ? hh : 0);
    // One bar can call for the other. With bars 16 wide, a 2000 wide pattern fits in 2010, but a
    // vertical bar leaves 1994, so the horizontal one is needed too.
    const bool h = size.x > fullW || (size.y > fullH && size.x > fullW - vw);
    if (h)
        fullH -= hh;
    // Tested after fullH has lost the horizontal bar's height, which covers the opposite case.
    const bool v = size.y > fullH;
    if (v)
        fullW -= vw;
    demo.scroll.x = std::clamp(demo.scroll.x, 0, std::max(0, size.x - fullW));
    demo.scroll.y = std::clamp(demo.scroll.y, 0, std::max(0, size.y - fullH));
    // The maximum is the last pixel, hence size - 1. A maximum of 0 makes the range 1, no more
    // than the page, which is how a bar is marked as not needed.
    setScrollInfo(demo.board, ScrollBar::horizontal, {0, h ? size.x - 1 : 0, fullW, demo.scroll.x, 0}, true);
    setScrollInfo(demo.board, ScrollBar::vertical, {0, v ? size.y - 1 : 0, fullH, demo.scroll.y, 0}, true);
}

// Draws the visible part of the pattern into demo.back, which boardProc copies to the window and
// paintToolbar reads. Code that changes scroll, zoom or size has to get this run before the next
// paint.
void renderBoard()
{
    const Rect c = clientRect(demo.board);
    if (c.width() <= 0 || c.height() <= 0)
        return;
    if (demo.back.width != c.width() || demo.back.height != c.height()) {
        freeSurface(demo.back);
        createSurface(demo.back, c.width(), c.height(), 32);
    }
    fillRect(demo.back, surfaceRect(demo.back), pixelFromRgb(rgb(0, 128, 128)));
    for (int32_t y = 0; y < demo.back.height; ++y) {
        // Whole-number division repeats each pattern pixel zoom times: at zoom 3 and scroll 100,
        // rows 5, 6 and 7 all give 35.
        const int32_t py = (y + demo.scroll.y) / demo.zoom;
        if (py < 0 || py >= demo.pattern.height)
            continue;
        for (int32_t x = 0; x < demo.back.width; ++x) {
            const int32_t px = (x + demo.scroll.x) / demo.zoom;
            if (px >= 0 && px < demo.pattern.width)
                *pixelAt(demo.back, x, y) = *pixelAt(demo.pattern, px, py);
        }
    }
}

// Callers may pass positions out of range, and the clamp here is what lets them. The rest follows
// from the new position: the bars, the board's image, both windows and the status text.
void scrollTo(int32_t x, int32_t y)
{
    const Point size = patternSize();
    const ScrollInfo h = scrollInfo(demo.board, ScrollBar::horizontal);
    const ScrollInfo v = scrollInfo(demo.board, ScrollBar::vertical);
    demo.scroll.x = std::clamp(x, 0, std::max(0, size.x - h.page));
    demo.scroll.y = std::clamp(y, 0, std::max(0, size.y - v.page));
    setScrollPosition(demo.board, ScrollBar::horizontal, demo.scroll.x, true);
    setScrollPosition(demo.board, ScrollBar::vertical, demo.scroll.y, true);
    renderBoard();
    invalidateRect(demo.board, std::nullopt, false);
    // The toolbar's image is blended from the board behind it, so it is out of date as soon as the
    // board moves.
    invalidateRect(demo.toolbar, std::nullopt, false);
    updateStatus();
}

intptr_t boardProc(WindowId window, const Message& m)
{
    switch (m.kind) {
    case MessageKind::size:
        layoutBars();
        renderBoard();
        invalidateRect(window, std::nullopt, false);
        return 0;
    case MessageKind::paint: {
        const Rect r = beginPaint(window);
        // The picture is ready in demo.back, so painting just copies the damaged rectangle from
        // the same place in it.
        presentSurface(window, demo.back, r, {r.left, r.top});
        endPaint(window);
        return 0;
    }
    case MessageKind::hScroll:
    case MessageKind::vScroll: {
        const ScrollBar bar = m.kind == MessageKind::hScroll ? ScrollBar::horizontal : ScrollBar::vertical;
        const ScrollInfo i = scrollInfo(window, bar);
        const int32_t line = i.page / 10;
        int32_t p = i.position;
        switch (static_cast<ScrollRequest>(m.id)) {
        case ScrollRequest::lineUp: p -= line; break;
        case ScrollRequest::lineDown: p += line; break;
        case ScrollRequest::pageUp: p -= i.page; break;
        case ScrollRequest::pageDown: p += i.page; break;
        case ScrollRequest::thumbTrack: p = m.value; break;
        case ScrollRequest::top: p = 0; break;
        case ScrollRequest::bottom: p = i.maximum; break;
        default: return 0;
        }
        if (bar == ScrollBar::horizontal)
            scrollTo(p, demo.scroll.y);
        else
            scrollTo(demo.scroll.x, p);
        updateWindow(window);
        return 0;
    }
    case MessageKind::mouseWheel:
        if (m.keys & (MouseKeys::shift | MouseKeys::control))
            return 0;
        // A wheel notch is 120 and moves a tenth of the page: with a page of 600, 60 pixels up.
        // Multiplying before dividing keeps part notches, so a value of 30 still moves 15.
        scrollTo(demo.scroll.x, demo.scroll.y - m.value * scrollInfo(window, ScrollBar::vertical).page / 10 / 120);
        updateWindow(window);
        return 0;
    case MessageKind::rightDown:
        demo.panning = true;
        demo.panMouse = {m.x, m.y};
        demo.panScroll = demo.scroll;
        // With the mouse captured, moves and the button's release still arrive when the pointer
        // leaves the board.
        setCapture(window);
        setCursor(standardCursor(StandardCursor::cross));
        return 0;
    case MessageKind::mouseMove:
        if (demo.panning) {
            // Measured from the start of the pan, not from the last move, so clamping at an edge
            // does not add up. The minus makes the board follow the hand: 30 pixels right lowers
            // the scroll by 30.
            scrollTo(demo.panScroll.x - (m.x - demo.panMouse.x), demo.panScroll.y - (m.y - demo.panMouse.y));
            updateWindow(window);
        }
        return 0;
    case MessageKind::rightUp:
    case MessageKind::cancelMode:
        if (demo.panning) {
            // Cleared before releaseCapture, so a cancelMode sent from within that call would find
            // nothing left to end.
            demo.panning = false;
            releaseCapture();
        }
        return 0;
    case MessageKind::keyDown:
        if (m.id == static_cast<int32_t>(Key::escape))
            postMessage(demo.main, Message{MessageKind::close});
        return 0;
    case MessageKind::command:
        // Accelerators reach the window with the focus; the main window acts.
        return sendMessage(demo.main, m);
    default:
        return defaultWindowProc(window, m);
    }
}

// Composes borders and caption in demo.frame, shows them in one go, then has the caption buttons
// drawn on top. mainProc calls it for ncPaint and when the activation changes.
void paintFrame(WindowId window)
{
    // The frame the program paints itself: raised borders, a sunken caption
    // with a shaded fill, the backend's caption buttons.
    const Rect wr = windowRect(window);
    const int32_t w = wr.width();
    const int32_t h = wr.height();
    if (w <= 0 || h <= 0)
        return;
    Surface& s = demo.frame;
    if (s.width != w || s.height != h) {
        freeSurface(s);
        createSurface(s, w, h, 32);
    }
    fillRect(s, surfaceRect(s), face(SystemColour::buttonFace));
    // The lines are laid out for a drawLine that leaves out its end point, as the -1 ends show.
    // Light goes on the top and left and dark on the bottom and right, which makes the edge look
    // raised.
    drawLine(s, 0, h - 2, 0, 0, face(SystemColour::light3d));
    drawLine(s, 0, 0, w - 1, 0, face(SystemColour::light3d));
    drawLine(s, w - 1, 0, w - 1, h - 1, face(SystemColour::darkShadow));
    drawLine(s, w - 1, h - 1, -1, h - 1, face(SystemColour::darkShadow));
    drawLine(s, 1, h - 3, 1, 1, face(SystemColour::buttonHighlight));
    drawLine(s, 1, 1, w - 2, 1, face(SystemColour::buttonHighlight));
    drawLine(s, w - 2, 1, w - 2, h - 2, face(SystemColour::buttonShadow));
    drawLine(s, w - 2, h - 2, 0, h - 2, face(SystemColour::buttonShadow));
    const int32_t edge = systemMetric(SystemMetric::edgeWidth);
    const Rect caption{edge + 2, edge + 2, w - edge - 2, edge + 2 + systemMetric(SystemMetric::captionHeight)};
    // The same shading turned round, dark at the top and left, makes the caption look sunken.
    drawLine(s, caption.left, caption.bottom - 2, caption.left, caption.top, face(SystemColour::buttonShadow));
    drawLine(s, caption.left, caption.top, caption.right - 1, caption.top, face(SystemColour::buttonShadow));
    drawLine(s, caption.right - 1, caption.top, caption.right - 1, caption.bottom - 1, face(SystemColour::buttonHighlight));
    drawLine(s, caption.right - 1, caption.bottom - 1, caption.left - 1, caption.bottom - 1, face(SystemColour::buttonHighlight));
    drawLine(s, caption.left + 1, caption.bottom - 3, caption.left + 1, caption.top + 1, face(SystemColour::darkShadow));
    drawLine(s, caption.left + 1, caption.top + 1, caption.right - 2, caption.top + 1, face(SystemColour::darkShadow));
    const Rect inner{caption.left + 2, caption.top + 2, caption.right - 2, caption.bottom - 2};
    const uint32_t base = systemColour(demo.active ? SystemColour::activeCaption : SystemColour::inactiveCaption);
    for (int32_t x = inner.left; x < inner.right; ++x) {
        // A soft ramp from the caption colour towards white at the middle.
        const int32_t d = std::abs(2 * (x - inner.left) - inner.width()) * 256 / std::max(1, inner.width());
        // The factor is 256 / 256 at the ends, where d is 256, and 384 / 256 in the middle, where
        // d is 0. A channel of 128 rises to 192 there, and one of 200 would reach 300 and is held
        // at 255.
        const auto mix = [d](uint32_t c) { return (c * static_cast<uint32_t>(256 + (256 - d) / 2) / 256) > 255 ? 255u : c * static_cast<uint32_t>(256 + (256 - d) / 2) / 256; };
        const uint32_t colour = rgb(mix(base & 0xFF), mix((base >> 8) & 0xFF), mix((base >> 16) & 0xFF));
        fillRect(s, {x, inner.top, x + 1, inner.bottom}, pixelFromRgb(colour));
    }
    // A little logo where the title would go.
    for (int32_t i = 0; i < 5; ++i)
        fillRect(s, {inner.left + 8 + i * 12, inner.top + 5 + (i & 1) * 2, inner.left + 16 + i * 12, inner.bottom - 5}, 0x00FFFF00);
    // Has to precede the buttons, which are drawn straight on the window and would be covered by
    // it.
    presentWindowSurface(window, s, surfaceRect(s), {0, 0});
    const int32_t bw = systemMetric(SystemMetric::captionButtonWidth);
    const int32_t bh = systemMetric(SystemMetric::captionButtonHeight);
    const Rect close{inner.right - bw + 2, inner.top, inner.right, inner.top + bh - 4};
    drawCaptionButtons(window, close);
    drawCaptionButtons(window, {close.left - 2 - 2 * bw + 4, inner.top, close.left - 2, inner.top + bh - 4});
}

// Needs an image in demo.back, so it draws nothing until renderBoard has made one.
void paintToolbar()
{
    const Rect tr = windowRect(demo.toolbar);
    const int32_t w = tr.width();
    const int32_t h = tr.height();
    if (w <= 0 || h <= 0 || !demo.back.pixels)
        return;
    if (demo.strip.width != w || demo.strip.height != h) {
        freeSurface(demo.strip);
        createSurface(demo.strip, w, h, 32);
    }
    // A translucent grey over the board below, then a ring per button.
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            const uint32_t under = (x + 2 < demo.back.width && y + 2 < demo.back.height) ? *pixelAt(demo.back, x + 2, y + 2) : 0x00C0C0C0;
            uint32_t out = 0;
            // The weights 45 and 211 add up to 256, so a channel stays within its byte: white
            // below becomes 203 and black 158.
            for (int shift = 0; shift < 24; shift += 8)
                out |= ((((under >> shift) & 0xFF) * 45 + 0xC0 * 211) / 256) << shift;
            *pixelAt(demo.strip, x, y) = out;
        }
    for (int32_t i = 0; i < toolbarButtonCount(demo.toolbar); ++i) {
        const std::optional<ToolbarButton> b = toolbarButton(demo.toolbar, i);
        const int32_t cx = i * buttonSize.x + buttonSize.x / 2;
        const int32_t cy = buttonSize.y / 2;
        const bool down = b && (b->pressed || b->checked);
        for (int32_t y = 0; y < buttonSize.y; ++y)
            for (int32_t x = i * buttonSize.x; x < (i + 1) * buttonSize.x; ++x) {
                const int32_t dx = x - cx;
                const int32_t dy = y - cy;
                // Squared distance from the centre of an ellipse 12 by 11, scaled to 100 on its
                // edge. Values from 80 to 99 make the ring, those below 16 the dot: 11 pixels to
                // the side gives 84, and 12 gives 100, just outside.
                const int32_t d2 = dx * dx * 100 / 144 + dy * dy * 100 / 121;
                // Comparing the half with the button's state swaps white and grey when it is down,
                // so the ring looks pressed. The dot also shifts a pixel right and down.
                if (d2 >= 100 - 20 && d2 < 100)
                    *pixelAt(demo.strip, x, y) = ((dy < 0) != down) ? 0x00FFFFFF : 0x00808080;
                else if (d2 < 16)
                    *pixelAt(demo.strip, x + (down ? 1 : 0), y + (down ? 1 : 0)) = b && b->enabled ? 0x00203080 : 0x00909090;
            }
    }
    presentSurface(demo.toolbar, demo.strip, {0, 0, w - 3, h - 3}, {0, 0});
}

void layout()
{
    const Rect c = clientRect(demo.main);
    const Rect s = windowRect(demo.status);
    // A hidden status bar takes no height, and the board then fills the whole client area.
    const int32_t statusHeight = isVisible(demo.status) ? s.height() : 0;
    const Rect t = windowRect(demo.toolbar);
    moveWindow(demo.toolbar, {2, 2, 2 + t.width(), 2 + t.height()}, true);
    moveWindow(demo.board, {0, 0, c.width(), c.height() - statusHeight}, true);
    if (statusHeight)
        moveWindow(demo.status, {0, c.height() - statusHeight, c.width(), c.height()}, true);
}

intptr_t pictureProc(WindowId window, const Message& m)
{
    const int32_t fx = 2 * systemMetric(SystemMetric::frameWidth);
    const int32_t fy = 2 * systemMetric(SystemMetric::frameHeight) + systemMetric(SystemMetric::smallCaptionHeight);
    switch (m.kind) {
    case MessageKind::paint: {
        beginPaint(window);
        const Rect c = clientRect(window);
        Surface image;
        // Scaled anew at each paint by picking single pattern pixels: in an image 400 wide, column
        // 100 shows pattern column 500. The minimum of 1 avoids asking for an empty surface.
        if (createSurface(image, std::max(1, c.width()), std::max(1, c.height()), 32)) {
            for (int32_t y = 0; y < image.height; ++y)
                for (int32_t x = 0; x < image.width; ++x)
                    *pixelAt(image, x, y) = *pixelAt(demo.pattern, x * demo.pattern.width / image.width, y * demo.pattern.height / image.height);
            presentSurface(window, image, surfaceRect(image), {0, 0});
        }
        endPaint(window);
        return 0;
    }
    case MessageKind::sizing: {
        // The aspect of the picture, whichever edge is dragged.
        Rect& r = *static_cast<Rect*>(m.data);
        const int32_t f = r.width() - fx;
        const int32_t e = r.height() - fy;
        const auto edge = static_cast<SizingEdge>(m.id);
        // Side edges set the height from the width, and top or bottom the width from the height: a
        // client area 400 wide gets 300 rows. Corners follow the width, and the bottom edge moves.
        if (edge == SizingEdge::left || edge == SizingEdge::right)
            r.bottom = r.top + fy + f * demo.pattern.height / demo.pattern.width;
        else if (edge == SizingEdge::top || edge == SizingEdge::bottom)
            r.right = r.left + fx + e * demo.pattern.width / demo.pattern.height;
        else
            r.bottom = r.top + fy + f * demo.pattern.height / demo.pattern.width;
        return 1;
    }
    case MessageKind::destroy:
        // Read while the window still exists, for the next opening. Escape and togglePicture both
        // come through here, so the handle and the toolbar button are put right in one place.
        demo.pictureRect = windowRect(window);
        demo.picture = noWindow;
        checkToolbarButton(demo.toolbar, pictureCommand, false);
        return 0;
    case MessageKind::keyDown:
        if (m.id == static_cast<int32_t>(Key::escape))
            destroyWindow(window);
        return 0;
    default:
        return defaultWindowProc(window, m);
    }
}

void togglePicture()
{
    if (demo.picture != noWindow) {
        destroyWindow(demo.picture);
        return;
    }
    const Rect mr = windowRect(demo.main);
    const int32_t fx = 2 * systemMetric(SystemMetric::frameWidth);
    const int32_t fy = 2 * systemMetric(SystemMetric::frameHeight) + systemMetric(SystemMetric::smallCaptionHeight);
    Rect r = {mr.left + 30, mr.top + 30, mr.left + 30 + 400 + fx, mr.top + 30 + 300 + fy};
    if (demo.pictureRect.right != demo.pictureRect.left)
        r = demo.pictureRect;
    WindowSpec spec;
    spec.parent = demo.main;
    spec.title = "Tilvern demo - Original Picture";
    spec.style = WindowStyle::popup | WindowStyle::caption | WindowStyle::systemMenu | WindowStyle::sizingFrame |
                 WindowStyle::toolWindow | WindowStyle::topmost;
    spec.rect = r;
    spec.proc = pictureProc;
    demo.picture = createWindow(spec);
    showWindow(demo.picture, ShowCommand::restore);
    checkToolbarButton(demo.toolbar, pictureCommand, true);
}

void centreOnOwner(WindowId, Rect& rect)
{
    const Rect owner = windowRect(demo.main);
    const Point screen = screenSize();
    const int32_t w = rect.width();
    const int32_t h = rect.height();
    int32_t x = std::max(0, owner.left + (owner.width() - w) / 2);
    int32_t y = std::max(0, owner.top + (owner.height() - h) / 2);
    if (x + w > screen.x)
        x = screen.x - w;
    if (y + h > screen.y)
        y = screen.y - h;
    rect = {x, y, x + w, y + h};
}

intptr_t mainProc(WindowId window, const Message& m)
{
    switch (m.kind) {
    case MessageKind::destroy:
        postQuit(0);
        return 0;
    case MessageKind::size:
        // The board is created last, so its handle also vouches for the toolbar and the status bar
        // that layout needs.
        if (demo.board != noWindow)
            layout();
        return 0;
    case MessageKind::getMinMaxInfo:
        static_cast<MinMaxInfo*>(m.data)->minTrackSize = {200, 200};
        return 0;
    case MessageKind::sizing: {
        if (!demo.locked)
            return 0;
        // The pause lock: the dragged edge follows the opposite one.
        Rect& r = *static_cast<Rect*>(m.data);
        const auto edge = static_cast<SizingEdge>(m.id);
        const int32_t w = demo.lockedRect.width();
        const int32_t h = demo.lockedRect.height();
        // Puts the dragged edge back: right at 900 and a locked width of 800 give left = 100
        // wherever it was dragged. A corner passes one horizontal and one vertical test.
        if (edge == SizingEdge::left || edge == SizingEdge::topLeft || edge == SizingEdge::bottomLeft)
            r.left = r.right - w;
        if (edge == SizingEdge::right || edge == SizingEdge::topRight || edge == SizingEdge::bottomRight)
            r.right = r.left + w;
        if (edge == SizingEdge::top || edge == SizingEdge::topLeft || edge == SizingEdge::topRight)
            r.top = r.bottom - h;
        if (edge == SizingEdge::bottom || edge == SizingEdge::bottomLeft || edge == SizingEdge::bottomRight)
            r.bottom = r.top + h;
        return 1;
    }
    case MessageKind::ncPaint:
        paintFrame(window);
        return 0;
    case MessageKind::ncActivate:
        demo.active = m.value != 0;
        paintFrame(window);
        return 1;
    case MessageKind::activate:
        // The board handles the keys and passes accelerator commands on, so it holds the focus.
        if (m.value && demo.board != noWindow)
            setFocus(demo.board);
        return 0;
    case MessageKind::eraseBackground:
        paintToolbar();
        return 1;
    case MessageKind::notify: {
        auto* n = static_cast<Notification*>(m.data);
        const char* tips[] = {"", "Zoom In", "Zoom Out", "Lock the size (Space)", "Show the picture (F1)", "Ask a question (Ctrl+P)"};
        if (n->id >= 1 && n->id <= 5)
            n->text = tips[n->id];
        return 0;
    }
    case MessageKind::command:
        switch (m.id) {
        case zoomInCommand:
            demo.zoom = std::min(demo.zoom + 1, 4);
            break;
        case zoomOutCommand:
            demo.zoom = std::max(demo.zoom - 1, 1);
            break;
        case lockCommand:
            demo.locked = !demo.locked;
            demo.lockedRect = windowRect(window);
            checkToolbarButton(demo.toolbar, lockCommand, demo.locked);
            // Maximising would change the size without a drag, so the box goes while the lock is
            // on, and redrawFrame shows the change.
            setWindowStyle(window, demo.locked ? windowStyle(window) & ~WindowStyle::maximiseBox
                                               : windowStyle(window) | WindowStyle::maximiseBox);
            redrawFrame(window);
            break;
        case pictureCommand:
            togglePicture();
            break;
        case askCommand: {
            // The hook is a local, so it must be taken out again before this block ends;
            // messageBox returns once the question is answered, which keeps it alive long enough.
            const PopupHook hook{centreOnOwner, nullptr};
            setPopupHook(&hook);
            const DialogResult r = messageBox(window, "The picture is larger than page.\nDo you want to scale the picture in order to fit to page?",
                                              "Tilvern demo", MessageBoxButtons::yesNoCancel);
            setPopupHook(nullptr);
            setStatusText(demo.status, r == DialogResult::yes ? "Yes" : r == DialogResult::no ? "No" : "Cancel");
            // Returning here leaves the answer in the status bar: the common end calls scrollTo,
            // whose updateStatus would overwrite it.
            return 0;
        }
        default:
            return defaultWindowProc(window, m);
        }
        enableToolbarButton(demo.toolbar, zoomInCommand, demo.zoom < 4);
        enableToolbarButton(demo.toolbar, zoomOutCommand, demo.zoom > 1);
        // The zoom may have changed the pattern's size, so ranges and pages are renewed before
        // scrollTo clamps by them and redraws the board.
        layoutBars();
        scrollTo(demo.scroll.x, demo.scroll.y);
        updateWindow(demo.board);
        return 0;
    default:
        return defaultWindowProc(window, m);
    }
}

} // namespace

int main(int argc, char** argv)
{
    initialisePlatform(argc, argv);
    // Comes before the windows are made, since the board and the picture window draw from the
    // pattern.
    makePattern();
    WindowSpec spec;
    spec.title = "Tilvern demo";
    spec.style = WindowStyle::overlapped | WindowStyle::ownFrame;
    spec.proc = mainProc;
    demo.main = createWindow(spec);
    const Rect r = windowRect(demo.main);
    const Point screen = screenSize();
    moveWindow(demo.main, offsetRect(r, (screen.x - r.width()) / 2 - r.left, (screen.y - r.height()) / 2 - r.top), true);
    const int32_t commands[] = {zoomInCommand, zoomOutCommand, lockCommand, pictureCommand, askCommand};
    demo.toolbar = createToolbar(demo.main, 100, {0, 0, 5 * buttonSize.x + 4, buttonSize.y + 3}, buttonSize, commands);
    demo.status = createStatusBar(demo.main, 101, true);
    WindowSpec board;
    board.parent = demo.main;
    // clipSiblings keeps the board from painting over the toolbar, which lies on top of it.
    board.style = WindowStyle::child | WindowStyle::visible | WindowStyle::clipSiblings | WindowStyle::hScroll |
                  WindowStyle::vScroll | WindowStyle::clientEdge;
    board.controlId = 102;
    board.proc = boardProc;
    demo.board = createWindow(board);
    // Called by hand, because mainProc ignores size messages that come before demo.board is set.
    layout();
    updateStatus();
    showWindow(demo.main, ShowCommand::normal);
    updateWindow(demo.main);
    const Accelerator accelerators[] = {
        {Key::space, 0, lockCommand},
        {Key::f1, 0, pictureCommand},
        {Key::keyP, KeyModifiers::control, askCommand},
        {Key::numpadAdd, 0, zoomInCommand},
        {Key::numpadSubtract, 0, zoomOutCommand},
    };
    return runMessageLoop(accelerators);
}
