// painting.cpp: invalid areas, paint delivery, the shown images and the frames the backend draws itself.
#include "platform/headless/state.h"

#include <algorithm>

namespace headless::detail {

namespace {

// Keeps an image for a window and brings it up to date as parts of the window become invalid.
// invalidateRect records the area, then deliverOnePaint (from the message loop) or updateWindow
// (at once) hands the window to deliverPaint, which sends the frame message and then the paint
// message. A procedure answers with beginPaint, which takes over and validates the area, and
// presentSurface, which copies pixels into the image. The image covers the frame too, so client
// coordinates are shifted by the corner of clientArea before drawing. ensureImage must run before
// the image is used, and the image can still lack pixels afterwards.
void fill(Surface& s, const Rect& r, SystemColour colour) { fillRect(s, r, colourPixel(colour)); }

void hline(Surface& s, int32_t x0, int32_t x1, int32_t y, uint32_t pixel) { fillRect(s, {x0, y, x1, y + 1}, pixel); }
void vline(Surface& s, int32_t x, int32_t y0, int32_t y1, uint32_t pixel) { fillRect(s, {x, y0, x + 1, y1}, pixel); }

// A 3-D edge one pixel wide: light on the top and left, dark on the bottom and right.
void edge(Surface& s, const Rect& r, SystemColour light, SystemColour dark)
{
    if (rectIsEmpty(r))
        return;
    // The light lines stop one pixel short, so the top right and bottom left corners belong to the
    // dark lines.
    hline(s, r.left, r.right - 1, r.top, colourPixel(light));
    vline(s, r.left, r.top, r.bottom - 1, colourPixel(light));
    hline(s, r.left, r.right, r.bottom - 1, colourPixel(dark));
    vline(s, r.right - 1, r.top, r.bottom, colourPixel(dark));
}

Rect inset(const Rect& r, int32_t d) { return {r.left + d, r.top + d, r.right - d, r.bottom - d}; }

// Two nested edges make a border two pixels thick; the face is filled first because the edges are
// drawn over it.
void raisedBox(Surface& s, const Rect& r)
{
    fill(s, r, SystemColour::buttonFace);
    edge(s, r, SystemColour::light3d, SystemColour::darkShadow);
    edge(s, inset(r, 1), SystemColour::buttonHighlight, SystemColour::buttonShadow);
}

void sunkenEdge(Surface& s, const Rect& r)
{
    edge(s, r, SystemColour::buttonShadow, SystemColour::buttonHighlight);
    edge(s, inset(r, 1), SystemColour::darkShadow, SystemColour::light3d);
}

// A small arrow pointing up, down, left or right, centred in r.
void arrow(Surface& s, const Rect& r, int direction, uint32_t pixel)
{
    const int32_t cx = r.left + r.width() / 2;
    const int32_t cy = r.top + r.height() / 2;
    // Four lines make the triangle, i being the distance from the tip: 1, 3, 5 and 7 pixels long.
    // Pointing up with cy = 10, the tip is at y = 8 and the 7-pixel base at y = 11.
    for (int32_t i = 0; i < 4; ++i) {
        switch (direction) {
        case 0: // up
            hline(s, cx - i, cx + i + 1, cy - 2 + i, pixel);
            break;
        case 1: // down
            hline(s, cx - i, cx + i + 1, cy + 1 - i, pixel);
            break;
        case 2: // left
            vline(s, cx - 2 + i, cy - i, cy + i + 1, pixel);
            break;
        default: // right
            vline(s, cx + 1 - i, cy - i, cy + i + 1, pixel);
            break;
        }
    }
}

void drawScrollBar(Window& w, ScrollBar bar)
{
    const Rect r = scrollBarRect(w, bar);
    if (rectIsEmpty(r))
        return;
    const bool vertical = bar == ScrollBar::vertical;
    // The end boxes are square unless the bar is too short for two of them; then they share its
    // length. A vertical bar 16 wide and 20 high gets boxes 10 high, so they meet without
    // overlapping.
    const int32_t size = std::min(vertical ? r.width() : r.height(), (vertical ? r.height() : r.width()) / 2);
    // The track is the light dither of the other platform, drawn plain.
    fillRect(w.image, r, pixelFromRgb(rgb(234, 232, 228)));
    const Rect first = vertical ? Rect{r.left, r.top, r.right, r.top + size} : Rect{r.left, r.top, r.left + size, r.bottom};
    const Rect last = vertical ? Rect{r.left, r.bottom - size, r.right, r.bottom} : Rect{r.right - size, r.top, r.right, r.bottom};
    raisedBox(w.image, first);
    raisedBox(w.image, last);
    const uint32_t ink = colourPixel(SystemColour::windowText);
    arrow(w.image, first, vertical ? 0 : 2, ink);
    arrow(w.image, last, vertical ? 1 : 3, ink);
    raisedBox(w.image, scrollThumbRect(w, bar));
}

void drawCaptionButton(Surface& s, const Rect& r, HitTest button, bool enabled, const Rect& clip)
{
    // Draw into a scratch copy so that the clip rectangle holds exactly.
    Surface box;
    if (rectIsEmpty(r) || !createSurface(box, r.width(), r.height(), 32))
        return;
    const Rect local{0, 0, r.width(), r.height()};
    raisedBox(box, local);
    const uint32_t ink = colourPixel(enabled ? SystemColour::windowText : SystemColour::buttonShadow);
    const int32_t w = local.width();
    const int32_t h = local.height();
    switch (button) {
    case HitTest::closeButton:
        // Two strokes of a cross, two pixels thick.
        for (int32_t i = 0; i < std::min(w, h) - 7; ++i) {
            // The cross is min(w, h) - 7 rows high and centred. For a 16 by 14 box that is 7 rows
            // from x0 = 4, y0 = 3: the first stroke starts at x = 4 and moves right, the second at
            // x = 10 and moves left, and both cover x = 7 and 8 in row i = 3. A box of 7 pixels or
            // less gets no cross.
            const int32_t x0 = (w - (std::min(w, h) - 7)) / 2;
            const int32_t y0 = (h - (std::min(w, h) - 7)) / 2;
            fillRect(box, {x0 + i, y0 + i, x0 + i + 2, y0 + i + 1}, ink);
            fillRect(box, {x0 + (std::min(w, h) - 8) - i, y0 + i, x0 + (std::min(w, h) - 8) - i + 2, y0 + i + 1}, ink);
        }
        break;
    case HitTest::maximiseButton: {
        const Rect frame{3, 2, w - 4, h - 3};
        // The outline's top is thickened to two rows, like a small window with a title bar.
        fillRect(box, {frame.left, frame.top, frame.right, frame.top + 2}, ink);
        edge(box, frame, SystemColour::windowText, SystemColour::windowText);
        // The thick top already has the grey ink, but the outline was just drawn in the text
        // colour, so it is drawn over in grey.
        if (!enabled)
            edge(box, frame, SystemColour::buttonShadow, SystemColour::buttonShadow);
        break;
    }
    default:
        // Any other button value gets the minimise bar, two rows high near the bottom.
        fillRect(box, {4, h - 5, w - 6, h - 3}, ink);
        break;
    }
    const Rect visible = intersectRects(r, clip);
    if (rectIsEmpty(visible))
        return;
    // The visible part is in window coordinates; taking off r's corner gives the matching part of
    // the scratch box.
    copyRect(s, visible.left, visible.top, box, offsetRect(visible, -r.left, -r.top));
}

// Paints a window now: the frame first, then the client area.
void deliverPaint(WindowId window)
{
    Window* w = findWindow(window);
    if (!w)
        return;
    if (w->frameInvalid) {
        // Cleared before the message goes out, so that a frame made invalid again by the procedure
        // stays marked for another paint.
        w->frameInvalid = false;
        const Insets in = frameInsets(*w);
        // A window with neither insets nor scroll bars has no frame to draw: its flag is cleared
        // but no message is sent.
        const bool nonClient = in.left || in.top || in.right || in.bottom ||
                               (w->style & (WindowStyle::hScroll | WindowStyle::vScroll));
        if (nonClient) {
            Message m;
            m.kind = MessageKind::ncPaint;
            dispatch(window, m);
        }
        // The procedure may have destroyed the window, so the old pointer must not be used after a
        // dispatch.
        w = findWindow(window);
        if (!w)
            return;
    }
    if (!w->invalid)
        return;
    // While inPaint is set, updateWindow and deliverOnePaint pass this window over, so a nested
    // loop or update inside the procedure does not start a second paint. paintBegun is reset here
    // so that it tells whether this very paint called beginPaint.
    w->inPaint = true;
    w->paintBegun = false;
    Message m;
    m.kind = MessageKind::paint;
    dispatch(window, m);
    w = findWindow(window);
    if (!w)
        return;
    // A procedure that never validates would be painted forever; what it
    // left invalid without calling beginPaint counts as painted.
    if (!w->paintBegun)
        w->invalid.reset();
    w->inPaint = false;
}

bool shownAndNormal(const Window& w)
{
    // A hidden or minimised ancestor hides its children too. The walk ends at the top-level
    // window, whose own parent link has no say.
    for (const Window* p = &w; p; p = isTopLevel(*p) ? nullptr : findWindow(p->parent))
        if (!(p->style & WindowStyle::visible) || p->minimised)
            return false;
    return true;
}

// Copies window's image and its children's images into out at (x, y), the
// children clipped to the client area.
void compose(const Window& w, Surface& out, int32_t x, int32_t y, const Rect& clip)
{
    if (w.image.pixels) {
        const Rect visible = intersectRects(offsetRect(surfaceRect(w.image), x, y), clip);
        if (!rectIsEmpty(visible))
            copyRect(out, visible.left, visible.top, w.image, offsetRect(visible, -x, -y));
    }
    // A child's rect counts from its parent's client corner. With the parent at (0, 0) and its
    // client area starting at (4, 23), a child at (10, 10) is drawn at (14, 33). The clip handed
    // down shrinks at each level, so a grandchild cannot show outside any client area above it.
    const Rect client = offsetRect(clientArea(w), x, y);
    const Rect childClip = intersectRects(client, clip);
    std::vector<const Window*> children;
    for (const auto& [id, c] : backend().windows)
        if (c->parent == w.id && !isTopLevel(*c) && (c->style & WindowStyle::visible))
            children.push_back(c.get());
    // The first child created lies on top, so it is drawn last.
    for (auto it = children.rbegin(); it != children.rend(); ++it)
        compose(**it, out, client.left + (*it)->rect.left, client.top + (*it)->rect.top, childClip);
}

} // namespace

uint32_t colourPixel(SystemColour colour) { return pixelFromRgb(systemColour(colour)); }

// Makes the image match the window's size. After a resize the old pixels are carried over from the
// top left corner, so the window keeps its look until it is painted again. An empty window, or a
// surface that cannot be created, leaves no pixels at all, which is why callers test image.pixels.
void ensureImage(Window& w)
{
    const int32_t width = w.rect.width();
    const int32_t height = w.rect.height();
    if (w.image.pixels && w.image.width == width && w.image.height == height)
        return;
    Surface next;
    if (width <= 0 || height <= 0 || !createSurface(next, width, height, 32)) {
        freeSurface(w.image);
        return;
    }
    if (w.image.pixels)
        copyRect(next, 0, 0, w.image, surfaceRect(w.image));
    w.image = std::move(next);
}

// clientRect is in client coordinates; it is shifted into the image and cut to the client area, so
// the frame is not painted over.
void fillFace(Window& w, const Rect& clientRect)
{
    ensureImage(w);
    const Rect c = clientArea(w);
    fill(w.image, intersectRects(offsetRect(clientRect, c.left, c.top), c), SystemColour::buttonFace);
}

// Paints at most one window and returns true if it did, so that processOne can look for requests,
// posted messages and input before the next paint. False means no window had anything it could
// paint now.
bool deliverOnePaint()
{
    Backend& b = backend();
    // Parents before children, windows in creation order, as the other
    // platform walks its window tree for the next window to paint.
    std::vector<WindowId> order;
    // A depth-first walk with a stack. Roots and children are pushed in reverse so that the
    // earliest is popped first: with A holding A1 and A2, and B after A, the order is A, A1, A2,
    // B.
    std::vector<WindowId> stack;
    for (auto it = b.windows.rbegin(); it != b.windows.rend(); ++it)
        if (isTopLevel(*it->second))
            stack.push_back(it->first);
    while (!stack.empty()) {
        const WindowId id = stack.back();
        stack.pop_back();
        order.push_back(id);
        std::vector<WindowId> children;
        for (const auto& [cid, c] : b.windows)
            if (c->parent == id && !isTopLevel(*c))
                children.push_back(cid);
        for (auto it = children.rbegin(); it != children.rend(); ++it)
            stack.push_back(*it);
    }
    for (const WindowId id : order) {
        Window* w = findWindow(id);
        if (!w || (!w->frameInvalid && !w->invalid) || w->inPaint)
            continue;
        if (!shownAndNormal(*w)) {
            // A minimised window keeps nothing to paint; a hidden one waits.
            if (w->minimised) {
                w->invalid.reset();
                w->frameInvalid = false;
            }
            // A hidden window keeps its invalid area, so it is painted once it is shown.
            continue;
        }
        const Rect c = clientArea(*w);
        // With no client area a paint message would have nothing to draw, so the area is dropped;
        // an invalid frame is still painted.
        if (w->invalid && rectIsEmpty(c))
            w->invalid.reset();
        if (!w->frameInvalid && !w->invalid)
            continue;
        deliverPaint(id);
        return true;
    }
    return false;
}

// Draws into the image from the outside in: border strips, caption, sunken client edge, scroll
// bars. Later parts lie over earlier ones, so the order matters.
void drawDefaultFrame(WindowId window)
{
    Window* w = findWindow(window);
    if (!w)
        return;
    ensureImage(*w);
    if (!w->image.pixels)
        return;
    Surface& s = w->image;
    const Rect all = surfaceRect(s);
    if (w->style & (WindowStyle::caption | WindowStyle::sizingFrame)) {
        const int32_t fw = systemMetric(SystemMetric::frameWidth);
        const int32_t fh = systemMetric(SystemMetric::frameHeight);
        const Rect inner{fw, fh, all.right - fw, all.bottom - fh};
        // Four strips are filled instead of the whole image, which leaves the client pixels as
        // they were.
        fill(s, {0, 0, all.right, inner.top}, SystemColour::buttonFace);
        fill(s, {0, inner.bottom, all.right, all.bottom}, SystemColour::buttonFace);
        fill(s, {0, 0, inner.left, all.bottom}, SystemColour::buttonFace);
        fill(s, {inner.right, 0, all.right, all.bottom}, SystemColour::buttonFace);
        edge(s, all, SystemColour::light3d, SystemColour::darkShadow);
        edge(s, inset(all, 1), SystemColour::buttonHighlight, SystemColour::buttonShadow);
    }
    const Rect caption = captionRect(*w);
    if (!rectIsEmpty(caption)) {
        // A child with a caption takes its colour from its top-level window being active, not from
        // itself.
        const bool active = topLevelOf(window) == backend().active;
        fill(s, caption, active ? SystemColour::activeCaption : SystemColour::inactiveCaption);
        drawCaptionButtons(window, caption);
        w = findWindow(window);
        if (!w)
            return;
    }
    if (w->style & WindowStyle::clientEdge) {
        const Insets in = frameInsets(*w);
        const int32_t ew = systemMetric(SystemMetric::edgeWidth);
        const int32_t eh = systemMetric(SystemMetric::edgeHeight);
        // The ring lies just inside the frame insets: with a left inset of 6 and an edge width of
        // 2 it starts at x = 4.
        const Rect around{in.left - ew, in.top - eh, all.right - in.right + ew, all.bottom - in.bottom + eh};
        sunkenEdge(w->image, around);
    }
    drawScrollBar(*w, ScrollBar::horizontal);
    drawScrollBar(*w, ScrollBar::vertical);
    if ((w->style & WindowStyle::hScroll) && (w->style & WindowStyle::vScroll)) {
        // Where both bars meet, a corner at the client area's bottom right belongs to neither, so
        // it is filled here.
        const Rect c = clientArea(*w);
        fill(w->image,
             {c.right, c.bottom, c.right + systemMetric(SystemMetric::vScrollWidth), c.bottom + systemMetric(SystemMetric::hScrollHeight)},
             SystemColour::buttonFace);
    }
}

namespace {

// Presents kept for takePresentedRects; a run that never takes them keeps
// only the latest.
void notePresented(Window& w, const Rect& clientPart)
{
    constexpr size_t kept = 4096;
    // The list is emptied when full rather than trimmed: after 4096 entries the next present
    // leaves a list of one.
    if (w.presented.size() >= kept)
        w.presented.clear();
    w.presented.push_back(clientPart);
}

} // namespace

} // namespace headless::detail

using namespace headless::detail;

// Hands over the list and empties it, so the next call returns just what was presented in between.
// The rectangles are in client coordinates, and an unknown window gives an empty list.
std::vector<Rect> headless::takePresentedRects(WindowId window)
{
    Window* w = findWindow(window);
    if (!w)
        return {};
    std::vector<Rect> out;
    out.swap(w->presented);
    return out;
}

void invalidateRect(WindowId window, std::optional<Rect> rect, bool /*erase*/)
{
    // No window has a background brush here, so erasing changes nothing.
    Window* w = findWindow(window);
    if (!w)
        return;
    const Rect c = clientArea(*w);
    const Rect whole{0, 0, c.width(), c.height()};
    // No rectangle means the whole client area, while an empty rectangle means nothing at all. The
    // rest is cut to the client area, so an area wholly outside it asks for no paint.
    const Rect r = rect && !rectIsEmpty(*rect) ? intersectRects(*rect, whole) : (rect ? Rect{} : whole);
    if (rectIsEmpty(r))
        return;
    // Some paths reset invalid without touching invalidParts, so parts left from an earlier round
    // are thrown away when a new one starts.
    if (!w->invalid)
        clearRectSet(w->invalidParts);
    addToRectSet(w->invalidParts, r);
    // invalid is the bounding box of what invalidParts holds in detail. Areas (0, 0, 10, 10) and
    // (50, 50, 60, 60) give the box (0, 0, 60, 60), which also covers ground that nobody
    // invalidated.
    if (w->invalid) {
        Rect u;
        rectUnion(u, *w->invalid, r);
        w->invalid = u;
    } else {
        w->invalid = r;
    }
}

// Paints at once, ahead of anything queued. A window that is hidden, minimised or already painting
// is left alone and keeps its invalid area.
void updateWindow(WindowId window)
{
    Window* w = findWindow(window);
    if (!w || w->inPaint || !shownAndNormal(*w))
        return;
    if (w->frameInvalid || w->invalid) {
        const Rect c = clientArea(*w);
        if (w->invalid && rectIsEmpty(c))
            w->invalid.reset();
        deliverPaint(window);
    }
}

Rect beginPaint(WindowId window)
{
    Window* w = findWindow(window);
    if (!w)
        return {};
    ensureImage(*w);
    // Tells deliverPaint that the area has been dealt with, so whatever is invalid when the
    // procedure returns is new and gets a paint of its own.
    w->paintBegun = true;
    const Rect r = w->invalid.value_or(Rect{});
    clearRectSet(w->paintParts);
    // The parts are saved before they are cleared, because presentSurface clips to them for the
    // rest of this paint. If nothing was invalid, the saved set stays empty and so does the
    // returned rectangle.
    if (w->invalid)
        w->paintParts = w->invalidParts;
    clearRectSet(w->invalidParts);
    w->invalid.reset();
    return r;
}

void endPaint(WindowId /*window*/)
{
    // beginPaint has validated the area already.
}

void presentSurface(WindowId window, const Surface& src, const Rect& srcRect, Point dst)
{
    Window* w = findWindow(window);
    if (!w || !src.pixels || (src.bitsPerPixel != 32 && src.bitsPerPixel != 24))
        return;
    ensureImage(*w);
    if (!w->image.pixels)
        return;
    // Clip the source to itself, then the destination to the client area.
    const Rect s = intersectRects(srcRect, surfaceRect(src));
    if (rectIsEmpty(s))
        return;
    const Rect c = clientArea(*w);
    // Cutting the source on the left or top moves the destination by the same amount. With
    // srcRect.left = -5, dst.x = 20 and c.left = 4, the source starts at 0 and dx is 4 + 20 + 5 =
    // 29, so the pixels stay where the caller meant them.
    const int32_t dx = c.left + dst.x + (s.left - srcRect.left);
    const int32_t dy = c.top + dst.y + (s.top - srcRect.top);
    const Rect d = intersectRects({dx, dy, dx + s.width(), dy + s.height()}, c);
    if (rectIsEmpty(d))
        return;
    const auto show = [&](const Rect& part) {
        if (rectIsEmpty(part))
            return;
        // The distance of the part from (dx, dy) is also its distance from the corner of s, which
        // gives the source pixels for a clipped part.
        copyRect(w->image, part.left, part.top, src,
                 {s.left + part.left - dx, s.top + part.top - dy, s.left + part.right - dx, s.top + part.bottom - dy});
        notePresented(*w, offsetRect(part, -c.left, -c.top));
    };
    // Inside its paint a window that repaints its client area shows only
    // what was invalid, as a clipped paint context would.
    if (w->inPaint && w->paintBegun && (w->style & WindowStyle::repaintsClient)) {
        // Parts are copied and noted one by one, so a single call can add several presented
        // rectangles, or none when it misses the invalid parts. This holds until the paint message
        // returns, even after endPaint.
        for (int i = 0; i < w->paintParts.count; ++i)
            show(intersectRects(d, offsetRect(w->paintParts.rects[static_cast<size_t>(i)], c.left, c.top)));
        return;
    }
    show(d);
}

// Here dst counts from the window's corner, so the frame can be drawn as well. Nothing is clipped
// to the client area or noted for takePresentedRects.
void presentWindowSurface(WindowId window, const Surface& src, const Rect& srcRect, Point dst)
{
    Window* w = findWindow(window);
    if (!w || !src.pixels || (src.bitsPerPixel != 32 && src.bitsPerPixel != 24))
        return;
    ensureImage(*w);
    if (w->image.pixels)
        copyRect(w->image, dst.x, dst.y, src, srcRect);
}

// Sends the frame message whether or not the frame was invalid and without asking if the window is
// shown, unlike the paints that go through deliverPaint.
void redrawFrame(WindowId window)
{
    Window* w = findWindow(window);
    if (!w)
        return;
    w->frameInvalid = false;
    Message m;
    m.kind = MessageKind::ncPaint;
    dispatch(window, m);
}

// rect is the clip: a button reaching outside it is cut off there, and one with an empty rectangle
// is skipped.
void drawCaptionButtons(WindowId window, const Rect& rect)
{
    Window* w = findWindow(window);
    if (!w)
        return;
    ensureImage(*w);
    if (!w->image.pixels)
        return;
    for (const HitTest button : {HitTest::closeButton, HitTest::maximiseButton, HitTest::minimiseButton}) {
        const Rect r = captionButtonRect(*w, button);
        drawCaptionButton(w->image, r, button, common::captionButtonEnabled(w->style, button), rect);
    }
}

// The result points at the window's own surface, so it must not be used once the window is gone.
// It is null for an unknown window or one without pixels.
const Surface* shownImage(WindowId window)
{
    Window* w = findWindow(window);
    if (!w)
        return nullptr;
    ensureImage(*w);
    return w->image.pixels ? &w->image : nullptr;
}

void xorRectOutlineOnWindow(WindowId window, const Rect& rect)
{
    Window* w = findWindow(window);
    if (!w || rectIsEmpty(rect))
        return;
    ensureImage(*w);
    if (!w->image.pixels)
        return;
    const Rect c = clientArea(*w);
    // The outline is drawn on the client area only, as through the window's own drawing context.
    common::xorOutline(w->image, offsetRect(rect, c.left, c.top), c, 0x00FFFFFFu);
}

Surface headless::composedImage(WindowId window)
{
    Surface out;
    const Window* w = findWindow(window);
    if (!w)
        return out;
    // Images are brought to their windows' sizes first, because compose takes the windows as const
    // and cannot do it.
    for (const auto& [id, c] : backend().windows)
        ensureImage(*c);
    if (!createSurface(out, w->rect.width(), w->rect.height(), 32))
        return out;
    // Visibility is tested for children only, so the window asked for is drawn even when hidden.
    // Other top-level windows are left out.
    compose(*w, out, 0, 0, surfaceRect(out));
    return out;
}

// The point counts from the window's corner, frame included. A result of 0 can mean black as well
// as no window, no image or a point outside.
uint32_t headless::shownPixel(WindowId window, Point windowPoint)
{
    const Surface* s = shownImage(window);
    if (!s || !rectContains(surfaceRect(*s), windowPoint.x, windowPoint.y))
        return 0;
    return *pixelAt(*s, windowPoint.x, windowPoint.y) & 0x00FFFFFFu;
}
