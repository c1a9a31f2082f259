// painting.cpp: invalidation, paint messages, and every window's shown image as its backing store.
#include "platform/qt/backend.h"

#include <QPaintEvent>
#include <QPainter>

#include <cstring>

namespace qtBackend {

namespace {

Rect unite(const Rect& a, const Rect& b)
{
    Rect out;
    rectUnion(out, a, b);
    return out;
}

bool showsImage(const Window& w)
{
    return w.kind == WindowKind::plain || w.kind == WindowKind::toolbar;
}

// Window coordinates to the widget's logical coordinates, rounded outwards
// so a repaint never misses a device pixel at fractional ratios.
QRect widgetArea(const Window& w, const Rect& windowArea)
{
    const double ratio = pixelRatio(w);
    const Point o = widgetOrigin(w);
    const double left = (windowArea.left - o.x) / ratio;
    const double top = (windowArea.top - o.y) / ratio;
    const double right = (windowArea.right - o.x) / ratio;
    const double bottom = (windowArea.bottom - o.y) / ratio;
    const int l = static_cast<int>(std::floor(left));
    const int t = static_cast<int>(std::floor(top));
    return QRect(l, t, static_cast<int>(std::ceil(right)) - l, static_cast<int>(std::ceil(bottom)) - t);
}

Rect windowAreaOf(const Window& w, const QRect& widgetRect)
{
    const double ratio = pixelRatio(w);
    const Point o = widgetOrigin(w);
    Rect r = toDevice(widgetRect, ratio);
    return offsetRect(r, o.x, o.y);
}

void sendPaint(WindowId id)
{
    Message m;
    m.kind = MessageKind::paint;
    deliver(id, m);
    // A procedure that never called beginPaint would be asked forever.
    if (Window* w = findWindow(id); w && !w->inPaint)
        w->invalid.reset();
}

// Copies the out-of-date rows of the shown image into the top-down copy Qt
// draws from. Qt must never see the bottom-up rows through a negative stride.
void refreshFlipped(Window& w)
{
    if (!w.shown.pixels || w.flipped.isNull())
        return;
    Rect d;
    rectIntersect(d, w.flipDirty, surfaceRect(w.shown));
    w.flipDirty = {};
    if (rectIsEmpty(d))
        return;
    const size_t bytes = static_cast<size_t>(d.width()) * 4;
    for (int32_t y = d.top; y < d.bottom; ++y)
        std::memcpy(w.flipped.scanLine(y) + d.left * 4, surfaceRow(w.shown, y) + d.left * 4, bytes);
}

} // namespace

bool ensureShownImage(Window& w)
{
    if (!showsImage(w))
        return false;
    const int32_t width = w.rect.width();
    const int32_t height = w.rect.height();
    if (w.shown.pixels && w.shown.width == width && w.shown.height == height)
        return true;
    if (width <= 0 || height <= 0) {
        freeSurface(w.shown);
        w.flipped = QImage();
        return false;
    }
    Surface next;
    if (!createSurface(next, width, height, 32))
        return false;
    // What is not painted yet shows the face colour rather than black.
    fillRect(next, surfaceRect(next), pixelFromRgb(systemColour(SystemColour::buttonFace)));
    if (w.shown.pixels)
        copyRect(next, 0, 0, w.shown, surfaceRect(w.shown));
    w.shown = std::move(next);
    w.flipped = QImage(width, height, QImage::Format_RGB32);
    w.flipDirty = surfaceRect(w.shown);
    return true;
}

void requestRepaint(Window& w, const Rect& windowArea)
{
    if (!w.top || rectIsEmpty(windowArea))
        return;
    const QRect area = widgetArea(w, windowArea);
    if (w.flushing) {
        w.flushRegion += area;
        return;
    }
    w.requested += area;
    // A hidden or minimised window gathers requests without painting; keep
    // the region from splintering into thousands of pieces meanwhile.
    if (w.requested.rectCount() > 64)
        w.requested = w.requested.boundingRect();
    w.top->update(area);
}

void markShown(Window& w, const Rect& windowArea)
{
    Rect clipped;
    rectIntersect(clipped, windowArea, surfaceRect(w.shown));
    if (rectIsEmpty(clipped))
        return;
    w.flipDirty = rectIsEmpty(w.flipDirty) ? clipped : unite(w.flipDirty, clipped);
    requestRepaint(w, clipped);
}

void sendNcPaint(Window& w)
{
    w.frameDirty = false;
    if (!showsImage(w) || w.virtualFrame || w.destroying)
        return;
    const Margins m = clientMargins(w);
    if (m.left == 0 && m.top == 0 && m.right == 0 && m.bottom == 0)
        return;
    Message nc;
    nc.kind = MessageKind::ncPaint;
    sendMessage(w.id, nc);
}

void paintShownImage(Window& w, QWidget* widget, const QRegion& region)
{
    const WindowId id = w.id;
    if (!showsImage(w)) {
        QPainter p(widget);
        p.fillRect(region.boundingRect(), widget->palette().window());
        return;
    }
    // Anything Qt repaints that we did not ask for was exposed: it counts as
    // invalid, as on a window system without backing store.
    const QRegion foreign = region - w.requested;
    w.requested -= region;
    if (!foreign.isEmpty() && !w.inPaint) {
        const Rect area = windowAreaOf(w, foreign.boundingRect());
        const Rect client = clientRectOf(w);
        Rect inClient;
        rectIntersect(inClient, area, client);
        if (!rectIsEmpty(inClient))
            invalidateRect(id, offsetRect(inClient, -client.left, -client.top), false);
        if (area.left < client.left || area.top < client.top || area.right > client.right || area.bottom > client.bottom)
            w.frameDirty = true;
    }
    // Pull in what is owed now, so the picture Qt is about to show is current.
    if (!w.inPaint && !w.flushing) {
        w.flushing = true;
        w.flushRegion = QRegion();
        if (w.frameDirty)
            sendNcPaint(w);
        if (Window* again = findWindow(id); again && again->invalid)
            sendPaint(id);
        Window* again = findWindow(id);
        if (!again)
            return;
        again->flushing = false;
        const QRegion extra = again->flushRegion - region;
        again->flushRegion = QRegion();
        if (!extra.isEmpty() && again->top) {
            again->requested += extra;
            again->top->update(extra);
        }
    }
    Window* again = findWindow(id);
    if (!again || !again->shown.pixels)
        return;
    refreshFlipped(*again);
    const double ratio = pixelRatio(*again);
    again->flipped.setDevicePixelRatio(ratio);
    const Point o = widgetOrigin(*again);
    QPainter p(widget);
    p.setClipRegion(region);
    p.drawImage(QPointF(-o.x / ratio, -o.y / ratio), again->flipped);
}

void blitImageToShown(Window& w, const QImage& image, Point at, const Rect& clip)
{
    if (!w.shown.pixels || image.isNull())
        return;
    const QImage src = image.format() == QImage::Format_RGB32 || image.format() == QImage::Format_ARGB32_Premultiplied
                           ? image
                           : image.convertToFormat(QImage::Format_RGB32);
    Rect target{at.x, at.y, at.x + src.width(), at.y + src.height()};
    rectIntersect(target, target, clip);
    rectIntersect(target, target, surfaceRect(w.shown));
    if (rectIsEmpty(target))
        return;
    for (int32_t y = target.top; y < target.bottom; ++y) {
        const auto* in = reinterpret_cast<const uint32_t*>(src.constScanLine(y - at.y)) + (target.left - at.x);
        auto* out = reinterpret_cast<uint32_t*>(surfaceRow(w.shown, y)) + target.left;
        for (int32_t x = 0; x < target.width(); ++x)
            out[x] = in[x] & 0x00FFFFFF;
    }
    markShown(w, target);
}

} // namespace qtBackend

using namespace qtBackend;

void invalidateRect(WindowId window, std::optional<Rect> rect, bool /*erase*/)
{
    Window* w = findWindow(window);
    if (!w || w->destroying)
        return;
    if (w->kind == WindowKind::dialogControl || w->kind == WindowKind::statusBar) {
        // Qt draws these itself; an image control rereads its surface.
        if (w->top)
            w->top->update();
        return;
    }
    if (!showsImage(*w))
        return;
    const Rect c = clientRectOf(*w);
    const Rect whole{0, 0, c.width(), c.height()};
    Rect r = rect ? *rect : whole;
    rectIntersect(r, r, whole);
    if (rectIsEmpty(r))
        return;
    w->invalid = w->invalid ? unite(*w->invalid, r) : r;
    requestRepaint(*w, offsetRect(r, c.left, c.top));
}

void updateWindow(WindowId window)
{
    Window* w = findWindow(window);
    if (!w || w->inPaint)
        return;
    if (w->frameDirty && w->top && w->top->isVisible())
        sendNcPaint(*w);
    if (Window* again = findWindow(window); again && again->invalid)
        sendPaint(window);
}

Rect beginPaint(WindowId window)
{
    Window* w = findWindow(window);
    if (!w)
        return {};
    // Validated at once: what is invalidated while painting makes a new paint.
    w->paintRect = w->invalid.value_or(Rect{});
    w->invalid.reset();
    w->inPaint = true;
    return w->paintRect;
}

void endPaint(WindowId window)
{
    if (Window* w = findWindow(window))
        w->inPaint = false;
}

void presentSurface(WindowId window, const Surface& src, const Rect& srcRect, Point dst)
{
    Window* w = findWindow(window);
    if (!w || !w->shown.pixels || !src.pixels || (src.bitsPerPixel != 32 && src.bitsPerPixel != 24))
        return;
    // Clipped to the client area, as drawing into a client area is.
    const Rect c = clientRectOf(*w);
    Rect s;
    rectIntersect(s, srcRect, surfaceRect(src));
    if (rectIsEmpty(s))
        return;
    const int32_t dx = dst.x + (s.left - srcRect.left);
    const int32_t dy = dst.y + (s.top - srcRect.top);
    Rect target{c.left + dx, c.top + dy, c.left + dx + s.width(), c.top + dy + s.height()};
    rectIntersect(target, target, c);
    if (rectIsEmpty(target))
        return;
    const Rect from{s.left + (target.left - c.left - dx), s.top + (target.top - c.top - dy), 0, 0};
    const Rect part{from.left, from.top, from.left + target.width(), from.top + target.height()};
    copyRect(w->shown, target.left, target.top, src, part);
    markShown(*w, target);
}

void presentWindowSurface(WindowId window, const Surface& src, const Rect& srcRect, Point dst)
{
    Window* w = findWindow(window);
    if (!w || !w->shown.pixels || !src.pixels || (src.bitsPerPixel != 32 && src.bitsPerPixel != 24))
        return;
    Rect s;
    rectIntersect(s, srcRect, surfaceRect(src));
    if (rectIsEmpty(s))
        return;
    const int32_t dx = dst.x + (s.left - srcRect.left);
    const int32_t dy = dst.y + (s.top - srcRect.top);
    copyRect(w->shown, dx, dy, src, s);
    markShown(*w, Rect{dx, dy, dx + s.width(), dy + s.height()});
}

void redrawFrame(WindowId window)
{
    Window* w = findWindow(window);
    if (!w)
        return;
    if (w->top && w->top->isVisible())
        sendNcPaint(*w);
    else
        w->frameDirty = true;
}

const Surface* shownImage(WindowId window)
{
    const Window* w = findWindow(window);
    return w && w->shown.pixels ? &w->shown : nullptr;
}

void xorRectOutlineOnWindow(WindowId window, const Rect& rect)
{
    Window* w = findWindow(window);
    if (!w || !w->shown.pixels)
        return;
    // The band stays inside the client area, like drawing on a client context.
    const Rect c = clientRectOf(*w);
    Rect r = offsetRect(rect, c.left, c.top);
    if (rectIsEmpty(r))
        return;
    Surface clientView;
    clientView.width = c.width();
    clientView.height = c.height();
    clientView.rowBytes = w->shown.rowBytes;
    clientView.bitsPerPixel = 32;
    if (clientView.width <= 0 || clientView.height <= 0)
        return;
    // A view of the client rows: its bottom row is the shown image's row c.bottom − 1.
    clientView.pixels = surfaceRow(w->shown, c.bottom - 1) + c.left * 4;
    xorRectOutline(clientView, rect, 0x00FFFFFF);
    Rect touched;
    rectIntersect(touched, r, c);
    if (!rectIsEmpty(touched))
        markShown(*w, touched);
}
