// painting.cpp: invalidation, paint messages, and every window's shown image as its backing store.
#include "platform/qt/backend.h"

#include <QPaintEngine>
#include <QPaintEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace qtBackend {

int presentDraws = 0;

namespace {

Rect unite(const Rect& a, const Rect& b)
{
    Rect out;
    rectUnion(out, a, b);
    return out;
}

// A region kept of what Qt is asked for or owes stays a few dozen
// rectangles at most: a hidden window gathers requests without painting,
// and the rims of a large selection come by the thousand.
constexpr int maxGatheredRects = 64;

void gather(QRegion& into, const QRegion& more)
{
    into += more;
    if (into.rectCount() > maxGatheredRects)
        into = into.boundingRect();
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
    if (Window* w = findWindow(id))
        w->paintBegun = false;
    Message m;
    m.kind = MessageKind::paint;
    deliver(id, m);
    // A procedure that never called beginPaint would be asked forever; what
    // it invalidates while painting, though, makes a new paint.
    if (Window* w = findWindow(id); w && !w->inPaint && !w->paintBegun)
        w->invalid.reset();
}

bool keepsNoClientPixels(const Window& w)
{
    return !w.shown.innerKept;
}

// A surface over a top-down image: rows run the other way, so the stride
// is negative and surfaceRow finds row y where Qt keeps it.
Surface surfaceOver(uint8_t* bits, const QImage& image)
{
    Surface s;
    if (image.isNull())
        return s;
    s.width = image.width();
    s.height = image.height();
    s.bitsPerPixel = 32;
    const auto stride = static_cast<int32_t>(image.bytesPerLine());
    s.rowBytes = -stride;
    s.pixels = bits + static_cast<ptrdiff_t>(s.height - 1) * stride;
    return s;
}

Surface surfaceOver(QImage& image)
{
    return image.isNull() ? Surface{} : surfaceOver(image.bits(), image);
}

// Only ever read through (as the source of copyRect): a writable view of a
// shared image would make Qt copy its pixels first.
Surface readOnlySurfaceOver(const QImage& image)
{
    return image.isNull() ? Surface{} : surfaceOver(const_cast<uint8_t*>(image.constBits()), image);
}

// A part's pixels as a surface, and where the surface's (0, 0) lies in
// window coordinates.
struct PartView {
    Surface surface;
    Point origin; // the part's top-left corner in window coordinates
};

PartView viewOf(ShownPart& part)
{
    return {surfaceOver(part.image), {part.area.left, part.area.top}};
}

uint32_t facePixel()
{
    return pixelFromRgb(systemColour(SystemColour::buttonFace));
}

QImage newPartImage(const Rect& area, uint32_t pixel)
{
    QImage image(area.width(), area.height(), QImage::Format_RGB32);
    if (!image.isNull())
        image.fill(pixel);
    return image;
}

// Gives the inner part its own pixels (the colour it showed so far); false
// when that memory cannot be had.
bool materialiseInner(ShownImage& shown)
{
    ShownPart& inner = shown.inner;
    if (!inner.image.isNull())
        return true;
    if (rectIsEmpty(inner.area) || !shown.innerKept)
        return false;
    inner.image = newPartImage(inner.area, shown.innerFill);
    return !inner.image.isNull();
}

// Every part with pixels that meets area, the inner part given pixels
// first unless only the parts that have them are wanted.
template <typename Draw>
void drawOnParts(ShownImage& shown, const Rect& area, Draw draw, bool givePixels = true)
{
    for (ShownPart& part : shown.frame) {
        Rect meet;
        rectIntersect(meet, area, part.area);
        if (!rectIsEmpty(meet) && !part.image.isNull())
            draw(viewOf(part), meet);
    }
    Rect meet;
    rectIntersect(meet, area, shown.inner.area);
    if (!rectIsEmpty(meet) && (givePixels ? materialiseInner(shown) : !shown.inner.image.isNull()))
        draw(viewOf(shown.inner), meet);
}

// Where the parts of a window of this size and frame lie.
void layOutParts(ShownImage& shown, Point size, const Margins& nc)
{
    const int32_t top = std::clamp(nc.top, 0, size.y);
    const int32_t bottom = std::clamp(nc.bottom, 0, size.y - top);
    const int32_t left = std::clamp(nc.left, 0, size.x);
    const int32_t right = std::clamp(nc.right, 0, size.x - left);
    shown.size = size;
    shown.frame[0].area = {0, 0, size.x, top};
    shown.frame[1].area = {0, size.y - bottom, size.x, size.y};
    shown.frame[2].area = {0, top, left, size.y - bottom};
    shown.frame[3].area = {size.x - right, top, size.x, size.y - bottom};
    shown.inner.area = {left, top, size.x - right, size.y - bottom};
}

// Copies what old shows into the parts of next that have pixels.
void carryOver(ShownImage& next, ShownImage& old)
{
    const auto copyPart = [&](ShownPart& from) {
        const Surface src = readOnlySurfaceOver(from.image);
        const Rect fromArea = from.area;
        drawOnParts(
            next, fromArea,
            [&](PartView to, const Rect& meet) {
                if (src.pixels)
                    copyRect(to.surface, meet.left - to.origin.x, meet.top - to.origin.y, src,
                             offsetRect(meet, -fromArea.left, -fromArea.top));
                else
                    fillRect(to.surface, offsetRect(meet, -to.origin.x, -to.origin.y), old.innerFill);
            },
            false);
    };
    // An inner part of one colour stays so: what it grows by is owed a paint anyway.
    if (old.inner.image.isNull())
        next.innerFill = old.innerFill;
    else if (!rectIsEmpty(next.inner.area))
        next.inner.image = newPartImage(next.inner.area, facePixel());
    for (ShownPart& part : old.frame)
        if (!part.image.isNull())
            copyPart(part);
    copyPart(old.inner);
}

} // namespace

bool hasShownImage(const Window& w)
{
    return w.shown.size.x > 0 && w.shown.size.y > 0;
}

bool ensureShownImage(Window& w)
{
    if (!showsImage(w))
        return false;
    const Point size{w.rect.width(), w.rect.height()};
    ShownImage& shown = w.shown;
    if (hasShownImage(w) && shown.size == size)
        return true;
    if (size.x <= 0 || size.y <= 0) {
        shown = ShownImage{};
        return false;
    }
    // What is not painted yet shows the face colour rather than black.
    ShownImage next;
    next.innerFill = facePixel();
    next.innerKept = !(w.kind == WindowKind::plain && (w.style & WindowStyle::repaintsClient));
    layOutParts(next, size, w.nc);
    for (ShownPart& part : next.frame)
        if (!rectIsEmpty(part.area))
            part.image = newPartImage(part.area, next.innerFill);
    if (hasShownImage(w))
        carryOver(next, shown);
    shown = std::move(next);
    return true;
}

void copyToShown(Window& w, const Surface& src, const Rect& srcRect, Point dst, const Rect& clip)
{
    Rect s;
    rectIntersect(s, srcRect, surfaceRect(src));
    if (rectIsEmpty(s) || !src.pixels)
        return;
    const int32_t dx = dst.x + (s.left - srcRect.left);
    const int32_t dy = dst.y + (s.top - srcRect.top);
    Rect target{dx, dy, dx + s.width(), dy + s.height()};
    rectIntersect(target, target, clip);
    if (rectIsEmpty(target))
        return;
    drawOnParts(w.shown, target, [&](PartView to, const Rect& meet) {
        const Rect from = offsetRect(meet, s.left - dx, s.top - dy);
        copyRect(to.surface, meet.left - to.origin.x, meet.top - to.origin.y, src, from);
    });
}

void fillShown(Window& w, const Rect& area, uint32_t pixel)
{
    ShownImage& shown = w.shown;
    for (ShownPart& part : shown.frame) {
        Rect meet;
        rectIntersect(meet, area, part.area);
        if (rectIsEmpty(meet) || part.image.isNull())
            continue;
        Surface view = surfaceOver(part.image);
        fillRect(view, offsetRect(meet, -part.area.left, -part.area.top), pixel);
    }
    ShownPart& inner = shown.inner;
    Rect meet;
    rectIntersect(meet, area, inner.area);
    if (rectIsEmpty(meet))
        return;
    // One colour over the whole inner part, or the colour it is already,
    // needs no pixels of its own.
    if (meet == inner.area || (inner.image.isNull() && pixel == shown.innerFill)) {
        inner.image = QImage();
        shown.innerFill = pixel;
        return;
    }
    if (!materialiseInner(shown))
        return;
    Surface view = surfaceOver(inner.image);
    fillRect(view, offsetRect(meet, -inner.area.left, -inner.area.top), pixel);
}

QImage readShown(const Window& w, const Rect& area)
{
    QImage out(std::max(area.width(), 0), std::max(area.height(), 0), QImage::Format_RGB32);
    if (out.isNull())
        return out;
    out.fill(facePixel());
    Surface to = surfaceOver(out);
    const ShownImage& shown = w.shown;
    const auto readPart = [&](const ShownPart& part) {
        Rect meet;
        rectIntersect(meet, area, part.area);
        if (rectIsEmpty(meet))
            return;
        if (part.image.isNull()) {
            fillRect(to, offsetRect(meet, -area.left, -area.top), shown.innerFill);
            return;
        }
        const Surface from = readOnlySurfaceOver(part.image);
        copyRect(to, meet.left - area.left, meet.top - area.top, from, offsetRect(meet, -part.area.left, -part.area.top));
    };
    for (const ShownPart& part : shown.frame)
        readPart(part);
    readPart(shown.inner);
    return out;
}

void requestRepaint(Window& w, const Rect& windowArea)
{
    if (!w.top || rectIsEmpty(windowArea))
        return;
    const QRect area = widgetArea(w, windowArea);
    if (w.flushing) {
        gather(w.flushRegion, area);
        return;
    }
    gather(w.requested, area);
    w.top->update(area);
}

void markShown(Window& w, const Rect& windowArea)
{
    Rect clipped;
    rectIntersect(clipped, windowArea, {0, 0, w.shown.size.x, w.shown.size.y});
    if (rectIsEmpty(clipped))
        return;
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

namespace {

// Rows of a present turned over at a time for a window that keeps no client pixels.
constexpr int32_t bandBytes = 256 * 1024;
// Rubber bands kept at once over such a window; a program draws one or two.
constexpr size_t maxOutlines = 64;
// Past this many rectangles a region is drawn, or kept, as the rectangle
// around it: Qt's painter is clipped to what it may change anyway.
constexpr int maxRegionRects = 16;

QRectF painterRect(const Window::DirectTarget& t, const Rect& windowArea)
{
    return QRectF((windowArea.left - t.origin.x) / t.ratio, (windowArea.top - t.origin.y) / t.ratio,
                  windowArea.width() / t.ratio, windowArea.height() / t.ratio);
}

QColor colourOf(uint32_t pixel)
{
    return QColor::fromRgb(pixel | 0xFF000000u);
}

// The parts that meet bounds (painter units); the inner part only when asked.
void drawParts(ShownImage& shown, const Window::DirectTarget& t, const QRect& bounds, bool withInner)
{
    const auto drawPart = [&](ShownPart& part, bool filled) {
        const QRectF at = painterRect(t, part.area);
        if (rectIsEmpty(part.area) || !at.intersects(bounds))
            return;
        if (part.image.isNull()) {
            if (filled)
                t.painter->fillRect(at, colourOf(shown.innerFill));
            return;
        }
        part.image.setDevicePixelRatio(t.ratio);
        t.painter->drawImage(at.topLeft(), part.image);
    };
    for (ShownPart& part : shown.frame)
        drawPart(part, false);
    if (withInner)
        drawPart(shown.inner, true);
}

void drawOutlines(Window& w)
{
    const Window::DirectTarget& t = w.direct;
    if (!t.painter || w.outlines.empty())
        return;
    const Rect c = clientRectOf(w);
    t.painter->save();
    t.painter->setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    for (const Rect& outline : w.outlines)
        for (const Rect& edge : common::outlineEdges(offsetRect(outline, c.left, c.top))) {
            Rect r;
            rectIntersect(r, edge, c);
            if (!rectIsEmpty(r))
                t.painter->fillRect(painterRect(t, r), QColor(255, 255, 255));
        }
    t.painter->restore();
}

// Pixels of ours (0x00RRGGBB) as an image with alpha holds them opaque.
void opaqueCopy(uint32_t* to, const uint32_t* from, int count)
{
    for (int i = 0; i < count; ++i)
        to[i] = from[i] | 0xFF000000u;
}

// The image a painter draws into, when its device pixels are the
// painter's units times the window's ratio at a whole-pixel offset (set in
// offset) and drawing an opaque 32-bit image there would store its pixels
// as they are: then a present copies its rows straight in, turning them
// over as it goes, where Qt's drawImage would take a copy turned over
// first. Null for anything else (a pixmap, a fractional ratio, a format
// that would convert).
QImage* directImage(QPainter& p, double ratio, QPoint& offset)
{
    QPaintEngine* engine = p.paintEngine();
    QPaintDevice* device = engine ? engine->paintDevice() : nullptr;
    if (!device || device->devType() != QInternal::Image || ratio < 1 || ratio != std::floor(ratio))
        return nullptr;
    auto* image = static_cast<QImage*>(device);
    const QImage::Format format = image->format();
    if (image->isNull() || (format != QImage::Format_RGB32 && format != QImage::Format_ARGB32_Premultiplied))
        return nullptr;
    const QTransform m = p.deviceTransform();
    if (m.type() > QTransform::TxScale || m.m11() != ratio || m.m22() != ratio || m.dx() != std::floor(m.dx()) ||
        m.dy() != std::floor(m.dy()) || std::abs(m.dx()) > 1e6 || std::abs(m.dy()) > 1e6)
        return nullptr;
    offset = QPoint(static_cast<int>(m.dx()), static_cast<int>(m.dy()));
    return image;
}

// A window rectangle (device pixels) as the rectangle of t.image it lands on.
QRect imageRect(const Window::DirectTarget& t, const Rect& windowArea)
{
    return QRect(windowArea.left - t.origin.x + t.offset.x(), windowArea.top - t.origin.y + t.offset.y(), windowArea.width(),
                 windowArea.height());
}

// A region of painter units as the pixels of t.image it covers.
QRegion imageRegion(const Window::DirectTarget& t, const QRegion& units)
{
    QRegion out;
    const int ratio = static_cast<int>(t.ratio);
    for (const QRect& r : units)
        out += QRect(r.left() * ratio + t.offset.x(), r.top() * ratio + t.offset.y(), r.width() * ratio, r.height() * ratio);
    return out;
}

// The present's rows copied into the painter's image, clipped to what the
// painter may change, as drawImage of them would store them.
void copyDirect(Window::DirectTarget& t, const Surface& src, const Rect& from, const Rect& target)
{
    QImage& image = *t.image;
    const QRegion meet = imageRegion(t, t.region) & imageRect(t, target) & image.rect();
    if (meet.isEmpty())
        return;
    // The painter is drawing into these pixels already: writing through
    // the constant pointer keeps the image from detaching under it.
    auto* bits = const_cast<uchar*>(image.constBits());
    const qsizetype stride = image.bytesPerLine();
    const QPoint shift(from.left - target.left + t.origin.x - t.offset.x(), from.top - target.top + t.origin.y - t.offset.y());
    // An image with alpha gets opaque pixels at once, as keepOpaque would
    // leave them, so that nothing passes over them again.
    const bool alpha = image.hasAlphaChannel();
    for (const QRect& r : meet) {
        const auto bytes = static_cast<size_t>(r.width()) * 4;
        for (int y = r.top(); y <= r.bottom(); ++y) {
            uchar* to = bits + y * stride + static_cast<qsizetype>(r.left()) * 4;
            const uint32_t* from32 = pixelAt(src, r.left() + shift.x(), y + shift.y());
            if (alpha)
                opaqueCopy(reinterpret_cast<uint32_t*>(to), from32, r.width());
            else
                std::memcpy(to, from32, bytes);
        }
    }
    t.copied += meet;
    ++presentDraws;
}

// What the inner part's face colour fill covers in the painter's image
// and no present covered: filled as QPainter::fillRect would fill it, and
// returned.
QRegion fillUncopied(const Window::DirectTarget& t, const Rect& inner, uint32_t pixel)
{
    QImage& image = *t.image;
    const QRegion left = (imageRegion(t, t.region) & imageRect(t, inner) & image.rect()) - t.copied;
    auto* bits = const_cast<uchar*>(image.constBits());
    const qsizetype stride = image.bytesPerLine();
    const uint32_t value = 0xFF000000u | pixel;
    for (const QRect& r : left)
        for (int y = r.top(); y <= r.bottom(); ++y)
            std::fill_n(reinterpret_cast<uint32_t*>(bits + y * stride) + r.left(), r.width(), value);
    return left;
}

// keepOpaque for a paint whose presents went straight into the image:
// only the pixels not known to be opaque are made so. Setting the alpha
// byte is what laying black under them does: their colours stay.
void keepOpaqueDirect(Window& w, const Window::DirectTarget& t, const QRegion& opaque)
{
    QImage& image = *t.image;
    if (!image.hasAlphaChannel())
        return;
    // The rubber bands XOR the alpha byte as well, and the frame parts
    // bring pixels of ours without alpha.
    QRegion unsure = imageRegion(t, t.region) & image.rect();
    QRegion known = opaque;
    const Rect c = clientRectOf(w);
    for (const Rect& outline : w.outlines)
        for (const Rect& edge : common::outlineEdges(offsetRect(outline, c.left, c.top)))
            known -= imageRect(t, edge);
    for (const ShownPart& part : w.shown.frame)
        if (!rectIsEmpty(part.area))
            known -= imageRect(t, part.area);
    unsure -= known;
    auto* bits = const_cast<uchar*>(image.constBits());
    const qsizetype stride = image.bytesPerLine();
    for (const QRect& r : unsure)
        for (int y = r.top(); y <= r.bottom(); ++y) {
            auto* row = reinterpret_cast<uint32_t*>(bits + y * stride) + r.left();
            opaqueCopy(row, row, r.width());
        }
}

// from is the source rectangle shown at target (window coordinates, same size).
void drawDirect(Window& w, const Surface& src, const Rect& from, const Rect& target)
{
    Window::DirectTarget& t = w.direct;
    if (t.image) {
        copyDirect(t, src, from, target);
        return;
    }
    static QImage band; // shared by every such window: one paint runs at a time
    QRegion meet = t.region & painterRect(t, target).toAlignedRect();
    // Thousands of selection rims make a region of thousands of rectangles:
    // one draw for each would cost more than the pixels they hold.
    if (meet.rectCount() > maxRegionRects)
        meet = meet.boundingRect();
    for (const QRect& r : meet) {
        Rect part = toDevice(r, t.ratio);
        part = offsetRect(part, t.origin.x, t.origin.y);
        rectIntersect(part, part, target);
        if (rectIsEmpty(part))
            continue;
        const int32_t rows = std::clamp(bandBytes / (part.width() * 4), 1, part.height());
        if (band.width() < part.width() || band.height() < rows)
            band = QImage(std::max(band.width(), part.width()), std::max(band.height(), rows), QImage::Format_RGB32);
        if (band.isNull())
            return;
        band.setDevicePixelRatio(t.ratio);
        Surface view = surfaceOver(band);
        for (int32_t y = part.top; y < part.bottom; y += rows) {
            const int32_t h = std::min(rows, part.bottom - y);
            const int32_t sx = from.left + (part.left - target.left);
            const int32_t sy = from.top + (y - target.top);
            copyRect(view, 0, 0, src, {sx, sy, sx + part.width(), sy + h});
            ++presentDraws;
            t.painter->drawImage(QPointF((part.left - t.origin.x) / t.ratio, (y - t.origin.y) / t.ratio), band,
                                 QRectF(0, 0, part.width(), h));
        }
    }
}

// A present into the client area of a window that keeps no client pixels
// (target in window coordinates, clipped to the client area).
void presentWithoutPixels(Window& w, const Surface& src, const Rect& from, const Rect& target)
{
    const Rect c = clientRectOf(w);
    if (w.direct.painter)
        drawDirect(w, src, from, target);
    // Whatever lies outside the update rectangle is not on screen yet (the
    // paint event covers no more than that): it is asked for once more.
    const Rect update = offsetRect(w.paintRect, c.left, c.top);
    Rect inside;
    rectIntersect(inside, target, update);
    if (w.inPaint && inside == target && !w.direct.painter) {
        // Only what this paint was asked for changed on screen: a moved
        // group's old and new places, not the span between them.
        const RectSet parts = w.paintParts;
        for (int i = 0; i < parts.count; ++i) {
            Rect part;
            rectIntersect(part, target, offsetRect(parts.rects[static_cast<size_t>(i)], c.left, c.top));
            if (!rectIsEmpty(part))
                invalidateRect(w.id, offsetRect(part, -c.left, -c.top), false);
        }
        return;
    }
    if (!w.direct.painter || !w.inPaint || inside != target)
        invalidateRect(w.id, offsetRect(target, -c.left, -c.top), false);
}

// Asks Qt again for what a paint event could not paint.
void requestOwed(Window& w)
{
    if (w.owed.isEmpty() || !w.top)
        return;
    gather(w.requested, w.owed);
    w.top->update(w.owed);
    w.owed = QRegion();
}

// Ends the pulling in of owed paints inside a paint event: asks Qt for what
// was presented meanwhile outside region, and again for what is still invalid.
void endFlush(Window& w, const QRegion& region)
{
    w.flushing = false;
    QRegion extra;
    gather(extra, w.flushRegion - region);
    w.flushRegion = QRegion();
    requestOwed(w);
    if (w.invalid) {
        const Rect c = clientRectOf(w);
        gather(extra, widgetArea(w, offsetRect(*w.invalid, c.left, c.top)));
    }
    if (!extra.isEmpty() && w.top) {
        gather(w.requested, extra);
        w.top->update(extra);
    }
}

void markFrameDirtyIfExposed(Window& w, const QRegion& foreign)
{
    if (foreign.isEmpty())
        return;
    const Rect area = windowAreaOf(w, foreign.boundingRect());
    const Rect client = clientRectOf(w);
    if (area.left < client.left || area.top < client.top || area.right > client.right || area.bottom > client.bottom)
        w.frameDirty = true;
}

// A repaintsClient window: every part of its client area that Qt repaints
// is painted by the procedure straight into Qt's painter.
void paintWithoutClientPixels(Window& w, QWidget* widget, const QRegion& region)
{
    const WindowId id = w.id;
    markFrameDirtyIfExposed(w, region - w.requested);
    w.requested -= region;
    QPainter p(widget);
    p.setClipRegion(region);
    Window::DirectTarget target{&p, pixelRatio(w), widgetOrigin(w), region, nullptr, {}, {}};
    const QRect bounds = region.boundingRect();
    if (w.inPaint || w.flushing) {
        // Asked while it paints already: the face colour now, the picture later.
        drawParts(w.shown, target, bounds, true);
        keepOpaque(p, region);
        gather(w.owed, region);
        return;
    }
    w.flushing = true;
    w.flushRegion = QRegion();
    if (w.frameDirty)
        sendNcPaint(w);
    Window* again = findWindow(id);
    if (!again)
        return;
    // Nothing of the client area is kept: all of it that is repainted is asked
    // for, around the region, and answered by this paint. What it presents
    // beyond the region shows what Qt still has there; asked of Qt once
    // more, that would be a region of its own, and the paint of it would
    // ask for this one again, without end.
    const Rect c = clientRectOf(*again);
    Rect inClient;
    rectIntersect(inClient, windowAreaOf(*again, bounds), c);
    if (!rectIsEmpty(inClient)) {
        const QRegion presentedBefore = again->flushRegion;
        invalidateRect(id, offsetRect(inClient, -c.left, -c.top), false);
        again->flushRegion = presentedBefore;
    }
    // Anything the procedure leaves unpainted shows the face colour, not
    // what was there. Presents copied straight into Qt's pixels cover their
    // part of the fill, which then goes only where none came.
    target.image = directImage(p, target.ratio, target.offset);
    const Rect inner = again->shown.inner.area;
    if (!target.image)
        p.fillRect(painterRect(target, inner), colourOf(again->shown.innerFill));
    again->direct = target;
    if (again->invalid)
        sendPaint(id);
    again = findWindow(id);
    if (!again)
        return;
    const Window::DirectTarget done = again->direct;
    QRegion opaque;
    if (done.image)
        opaque = done.copied + fillUncopied(done, inner, again->shown.innerFill);
    drawOutlines(*again);
    again->direct = {};
    drawParts(again->shown, target, bounds, false);
    if (done.image)
        keepOpaqueDirect(*again, done, opaque);
    else
        keepOpaque(p, region);
    endFlush(*again, region);
}

} // namespace

void paintShownImage(Window& w, QWidget* widget, const QRegion& region)
{
    const WindowId id = w.id;
    if (!showsImage(w)) {
        QPainter p(widget);
        p.fillRect(region.boundingRect(), widget->palette().window());
        return;
    }
    if (keepsNoClientPixels(w) && hasShownImage(w)) {
        paintWithoutClientPixels(w, widget, region);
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
        markFrameDirtyIfExposed(w, foreign);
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
        endFlush(*again, region);
    }
    Window* again = findWindow(id);
    if (!again || !hasShownImage(*again))
        return;
    QPainter p(widget);
    p.setClipRegion(region);
    const Window::DirectTarget target{&p, pixelRatio(*again), widgetOrigin(*again), region, nullptr, {}, {}};
    drawParts(again->shown, target, region.boundingRect(), true);
    keepOpaque(p, region);
}

void keepOpaque(QPainter& p, const QRegion& region)
{
    QPaintEngine* engine = p.paintEngine();
    QPaintDevice* device = engine ? engine->paintDevice() : nullptr;
    if (!device || device->devType() != QInternal::Image || !static_cast<QImage*>(device)->hasAlphaChannel())
        return;
    // Black laid under what is there: an alpha of 0 becomes 255, and the colours stay.
    p.save();
    p.setClipRegion(region);
    p.setCompositionMode(QPainter::CompositionMode_DestinationOver);
    p.fillRect(region.boundingRect(), Qt::black);
    p.restore();
}

void blitImageToShown(Window& w, const QImage& image, Point at, const Rect& clip)
{
    if (!hasShownImage(w) || image.isNull())
        return;
    const QImage src = image.format() == QImage::Format_RGB32 || image.format() == QImage::Format_ARGB32_Premultiplied
                           ? image
                           : image.convertToFormat(QImage::Format_RGB32);
    Rect target{at.x, at.y, at.x + src.width(), at.y + src.height()};
    rectIntersect(target, target, clip);
    rectIntersect(target, target, {0, 0, w.shown.size.x, w.shown.size.y});
    if (rectIsEmpty(target))
        return;
    copyToShown(w, readOnlySurfaceOver(src), offsetRect(target, -at.x, -at.y), {target.left, target.top}, target);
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
    if (!w->invalid)
        clearRectSet(w->invalidParts);
    addToRectSet(w->invalidParts, r);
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
    Window* again = findWindow(window);
    if (!again || !again->invalid)
        return;
    // Without client pixels a paint outside Qt's paint event reaches no
    // screen: it would only ask Qt again for what it presents, and Qt's
    // paint, already asked for by the invalidation, paints it all anyway.
    if (keepsNoClientPixels(*again) && hasShownImage(*again) && !again->flushing)
        return;
    sendPaint(window);
}

Rect beginPaint(WindowId window)
{
    Window* w = findWindow(window);
    if (!w)
        return {};
    // Validated at once: what is invalidated while painting makes a new paint.
    w->paintRect = w->invalid.value_or(Rect{});
    clearRectSet(w->paintParts);
    if (w->invalid)
        w->paintParts = w->invalidParts;
    clearRectSet(w->invalidParts);
    w->invalid.reset();
    w->inPaint = true;
    w->paintBegun = true;
    return w->paintRect;
}

void endPaint(WindowId window)
{
    Window* w = findWindow(window);
    if (!w)
        return;
    w->inPaint = false;
    if (!w->flushing)
        requestOwed(*w);
}

void presentSurface(WindowId window, const Surface& src, const Rect& srcRect, Point dst)
{
    Window* w = findWindow(window);
    if (!w || !hasShownImage(*w) || !src.pixels || (src.bitsPerPixel != 32 && src.bitsPerPixel != 24))
        return;
    // Clipped to the client area, as drawing into a client area is.
    const Rect c = clientRectOf(*w);
    Rect s;
    rectIntersect(s, srcRect, surfaceRect(src));
    if (rectIsEmpty(s))
        return;
    const int32_t dx = c.left + dst.x + (s.left - srcRect.left);
    const int32_t dy = c.top + dst.y + (s.top - srcRect.top);
    Rect target{dx, dy, dx + s.width(), dy + s.height()};
    rectIntersect(target, target, c);
    if (rectIsEmpty(target))
        return;
    if (keepsNoClientPixels(*w)) {
        presentWithoutPixels(*w, src, offsetRect(target, s.left - dx, s.top - dy), target);
        return;
    }
    copyToShown(*w, src, s, {dx, dy}, target);
    markShown(*w, target);
}

void presentWindowSurface(WindowId window, const Surface& src, const Rect& srcRect, Point dst)
{
    Window* w = findWindow(window);
    if (!w || !hasShownImage(*w) || !src.pixels || (src.bitsPerPixel != 32 && src.bitsPerPixel != 24))
        return;
    Rect s;
    rectIntersect(s, srcRect, surfaceRect(src));
    if (rectIsEmpty(s))
        return;
    const int32_t dx = dst.x + (s.left - srcRect.left);
    const int32_t dy = dst.y + (s.top - srcRect.top);
    const Rect target{dx, dy, dx + s.width(), dy + s.height()};
    copyToShown(*w, src, s, {dx, dy}, {0, 0, w->shown.size.x, w->shown.size.y});
    markShown(*w, target);
    if (keepsNoClientPixels(*w)) {
        Rect inClient;
        rectIntersect(inClient, target, clientRectOf(*w));
        if (!rectIsEmpty(inClient))
            presentWithoutPixels(*w, src, offsetRect(inClient, s.left - dx, s.top - dy), inClient);
    }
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
    Window* w = findWindow(window);
    if (!w || !hasShownImage(*w))
        return nullptr;
    // Put together from the parts when asked: only tests look at the whole.
    Surface& snapshot = w->shown.snapshot;
    const Point size = w->shown.size;
    if ((snapshot.width != size.x || snapshot.height != size.y) && !createSurface(snapshot, size.x, size.y, 32, 0, false))
        return nullptr;
    QImage all = readShown(*w, {0, 0, size.x, size.y});
    if (keepsNoClientPixels(*w) && !w->inPaint && !w->flushing && !all.isNull()) {
        // The client area as a paint event would show it, painted into the snapshot.
        const WindowId id = w->id;
        const Rect c = clientRectOf(*w);
        QPainter p(&all);
        w->flushing = true; // what this paint asks for is not for the screen
        w->flushRegion = QRegion();
        invalidateRect(id, std::nullopt, false);
        w->direct = {&p, 1, {0, 0}, QRegion(c.left, c.top, c.width(), c.height()), nullptr, {}, {}};
        sendPaint(id);
        w = findWindow(id);
        if (!w)
            return nullptr;
        drawOutlines(*w);
        w->direct = {};
        w->flushing = false;
        w->flushRegion = QRegion();
    }
    copyRect(snapshot, 0, 0, readOnlySurfaceOver(all), surfaceRect(snapshot));
    for (int32_t y = 0; y < size.y; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(surfaceRow(snapshot, y));
        for (int32_t x = 0; x < size.x; ++x)
            row[x] &= 0x00FFFFFF;
    }
    return &snapshot;
}

void xorRectOutlineOnWindow(WindowId window, const Rect& rect)
{
    Window* w = findWindow(window);
    if (!w || !hasShownImage(*w))
        return;
    // The band stays inside the client area, like drawing on a client context.
    const Rect c = clientRectOf(*w);
    const Rect r = offsetRect(rect, c.left, c.top);
    ShownImage& shown = w->shown;
    if (rectIsEmpty(r) || rectIsEmpty(c))
        return;
    if (keepsNoClientPixels(*w)) {
        // Kept as an outline XORed over every paint: drawing the same one again takes it away.
        const auto same = std::find(w->outlines.begin(), w->outlines.end(), rect);
        if (same != w->outlines.end())
            w->outlines.erase(same);
        else if (w->outlines.size() < maxOutlines)
            w->outlines.push_back(rect);
        else
            return;
        for (const Rect& edge : common::outlineEdges(rect)) {
            Rect inClient;
            rectIntersect(inClient, edge, {0, 0, c.width(), c.height()});
            if (!rectIsEmpty(inClient))
                invalidateRect(window, inClient, false);
        }
        return;
    }
    if (!materialiseInner(shown))
        return;
    // A view of the client rows inside the inner part (which holds the
    // client area and the scroll bars): its bottom row is row c.bottom − 1.
    const Surface inner = surfaceOver(shown.inner.image);
    Surface clientView;
    clientView.width = c.width();
    clientView.height = c.height();
    clientView.rowBytes = inner.rowBytes;
    clientView.bitsPerPixel = 32;
    clientView.pixels = surfaceRow(inner, c.bottom - 1 - shown.inner.area.top) + (c.left - shown.inner.area.left) * 4;
    common::xorOutline(clientView, rect, surfaceRect(clientView), 0x00FFFFFF);
    Rect touched;
    rectIntersect(touched, r, c);
    if (!rectIsEmpty(touched))
        markShown(*w, touched);
}
