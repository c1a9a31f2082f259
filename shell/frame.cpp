// frame.cpp: the main window's own frame and its shaded caption with the glowing title.
#include "shell/shell.h"

#include "raster/numeric.h"
#include "raster/ringGradient.h"
#include "render/effects.h"
#include "shell/glyphText.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

uint32_t pen(SystemColour c) { return pixelFromRgb(systemColour(c)); }

// A polyline the way a pen draws it: every segment leaves out its end point,
// which the next one starts from. Points are window coordinates; the surface
// holds the part of the window from origin on.
void polyline(Surface& s, Point origin, uint32_t pixel, std::initializer_list<Point> points)
{
    const Point* prev = nullptr;
    for (const Point& p : points) {
        if (prev)
            drawLine(s, prev->x - origin.x, prev->y - origin.y, p.x - origin.x, p.y - origin.y, pixel);
        prev = &p;
    }
}
void polyline(Surface& s, uint32_t pixel, std::initializer_list<Point> points) { polyline(s, {0, 0}, pixel, points); }

Rect captionRect(int32_t w)
{
    const int32_t ex = systemMetric(SystemMetric::edgeWidth);
    const int32_t ey = systemMetric(SystemMetric::edgeHeight);
    const int32_t top = ey + 2;
    return {ex + 2, top, w - ex - 2, top + systemMetric(SystemMetric::captionHeight)};
}

// The client area's place in window coordinates.
Rect clientInWindow(WindowId window)
{
    const Rect w = windowRect(window);
    const Point origin = clientToScreen(window, {0, 0});
    const Rect c = clientRect(window);
    return offsetRect(c, origin.x - w.left, origin.y - w.top);
}

void drawCaptionInto(Game& game, Shell& shell, Surface& frame)
{
    const int32_t w = frame.width;
    Rect r = captionRect(w);
    polyline(frame, pen(SystemColour::buttonShadow), {{r.left, r.bottom - 2}, {r.left, r.top}, {r.right - 1, r.top}});
    polyline(frame, pen(SystemColour::buttonHighlight), {{r.right - 1, r.top}, {r.right - 1, r.bottom - 1}, {r.left - 1, r.bottom - 1}});
    polyline(frame, pen(SystemColour::darkShadow), {{r.left + 1, r.bottom - 3}, {r.left + 1, r.top + 1}, {r.right - 2, r.top + 1}});
    polyline(frame, pen(SystemColour::light3d), {{r.right - 2, r.top + 1}, {r.right - 2, r.bottom - 2}, {r.left, r.bottom - 2}});
    r = {r.left + 2, r.top + 2, r.right - 2, r.bottom - 2};
    if (rectIsEmpty(r))
        return;

    Surface caption;
    if (!createSurface(caption, r.width(), r.height(), 32))
        return;
    shadeCaption(caption, pen(game.shell.captionActive ? SystemColour::activeCaption : SystemColour::inactiveCaption));

    // The title, centred, blended over the shaded background.
    const Surface& ink = shell.title.ink;
    if (ink.pixels) {
        const int32_t tx = (r.width() - ink.width) / 2;
        const int32_t ty = (r.height() - ink.height) / 2;
        Rect area;
        rectIntersect(area, {tx, ty, tx + ink.width, ty + ink.height}, surfaceRect(caption));
        if (!rectIsEmpty(area)) {
            Surface under;
            Surface part;
            if (createSurface(under, area.width(), area.height(), 32) && createSurface(part, area.width(), area.height(), 32)) {
                copyRect(under, 0, 0, caption, area);
                copyRect(part, 0, 0, ink, offsetRect(area, -tx, -ty));
                alphaBlend(under, part);
                copyRect(caption, area.left, area.top, under, surfaceRect(under));
            }
        }
    }
    // The small icon in the caption's top-left corner.
    if (shell.smallIcon.pixels) {
        Surface under;
        const Surface& small = shell.smallIcon;
        const Rect iconArea{0, 0, std::min(small.width, caption.width), std::min(small.height, caption.height)};
        if (createSurface(under, iconArea.width(), iconArea.height(), 32)) {
            copyRect(under, 0, 0, caption, iconArea);
            Surface icon;
            if (createSurface(icon, iconArea.width(), iconArea.height(), 32)) {
                copyRect(icon, 0, 0, shell.smallIcon, iconArea);
                alphaBlend(under, icon);
                copyRect(caption, 0, 0, under, surfaceRect(under));
            }
        }
    }
    copyRect(frame, r.left, r.top, caption, surfaceRect(caption));
}

// The four strips of the frame around the client area, which belongs to the
// children: top (caption included), bottom, left, right, in window coordinates.
std::array<Rect, 4> frameStrips(WindowId window)
{
    const Rect wr = windowRect(window);
    const Rect client = clientInWindow(window);
    const int32_t w = wr.width();
    const int32_t h = wr.height();
    return {{{0, 0, w, client.top}, {0, client.bottom, w, h}, {0, client.top, client.left, client.bottom},
             {client.right, client.top, w, client.bottom}}};
}

// The strip's image, made again only when its size changed.
Surface* stripImage(Shell& shell, size_t i, const Rect& area)
{
    Surface& s = shell.frameStrips[i];
    if (rectIsEmpty(area))
        return nullptr;
    if ((s.width != area.width() || s.height != area.height()) && !createSurface(s, area.width(), area.height(), 32))
        return nullptr;
    return &s;
}

void captionButtons(Game& game, int32_t windowWidth)
{
    const Rect r = captionRect(windowWidth);
    drawCaptionButtons(game.shell.mainWindow, {r.left + 2, r.top + 2, r.right - 2, r.bottom - 2});
}

} // namespace

void shadeCaption(Surface& s, uint32_t pixel)
{
    fillRect(s, surfaceRect(s), pixel);
    RingOptions rings;
    rings.centreX = s.width / 2.0;
    rings.centreY = s.height / 2.0;
    // Rings of the same size on screen at any scale.
    const double ratio = pixelRatio();
    const double scale = std::isfinite(ratio) && ratio > 0 ? ratio : 1;
    rings.radiusX = 30.0 * scale;
    rings.radiusY = 8.0 * scale;
    rings.rect = surfaceRect(s);
    const Surface gradient = ringGradient(rings);
    if (gradient.pixels)
        addBrightness(s, gradient, 0.3);
}

void paintFrame(Game& game, Shell& shell)
{
    const WindowId window = game.shell.mainWindow;
    const Rect wr = windowRect(window);
    const int32_t w = wr.width();
    const int32_t h = wr.height();
    if (w <= 0 || h <= 0)
        return;
    const std::array<Rect, 4> strips = frameStrips(window);
    for (size_t i = 0; i < strips.size(); ++i) {
        Surface* f = stripImage(shell, i, strips[i]);
        if (!f)
            continue;
        const Point o{strips[i].left, strips[i].top};
        // Whatever lies between the frame lines and the client area takes the face colour.
        fillRect(*f, surfaceRect(*f), pen(SystemColour::buttonFace));
        polyline(*f, o, pen(SystemColour::light3d), {{0, h - 2}, {0, 0}, {w - 1, 0}});
        polyline(*f, o, pen(SystemColour::darkShadow), {{w - 1, 0}, {w - 1, h - 1}, {-1, h - 1}});
        polyline(*f, o, pen(SystemColour::buttonHighlight), {{1, h - 3}, {1, 1}, {w - 2, 1}});
        polyline(*f, o, pen(SystemColour::buttonShadow), {{w - 2, 1}, {w - 2, h - 2}, {0, h - 2}});
        for (int32_t d = systemMetric(SystemMetric::edgeWidth) + 1; d >= 2; --d)
            polyline(*f, o, pen(SystemColour::buttonFace),
                     {{d, h - d - 1}, {d, d}, {w - d - 1, d}, {w - d - 1, h - d - 1}, {d - 1, h - d - 1}});
        if (i == 0)
            drawCaptionInto(game, shell, *f);
        presentWindowSurface(window, *f, surfaceRect(*f), o);
    }
    captionButtons(game, w);
}

void paintCaption(Game& game, Shell& shell)
{
    const WindowId window = game.shell.mainWindow;
    const std::array<Rect, 4> strips = frameStrips(window);
    Surface* top = stripImage(shell, 0, strips[0]);
    if (!top)
        return;
    drawCaptionInto(game, shell, *top);
    const Rect r = captionRect(top->width);
    presentWindowSurface(window, *top, r, {r.left, r.top});
    captionButtons(game, top->width);
}

void buildCaptionTitle(Shell& shell)
{
    const Point dpi = logicalDpi();
    const int32_t w = roundNearest(dpi.y * 4.166666666666667);
    const int32_t h = roundNearest(dpi.y * 0.1388888888888889 + 20);
    CaptionTitle& t = shell.title;
    if (!createSurface(t.ink, w, h, 32) || !createSurface(t.work, w, h, 32))
        return;
    fillPixels(reinterpret_cast<uint32_t*>(t.ink.pixels), 0x00FFFF00, static_cast<size_t>(w) * static_cast<size_t>(h));
    FontSpec spec;
    spec.height = 32;
    spec.weight = 900;
    spec.face = "Arial";
    spec.codePage = languageCodePage();
    const FontId font = createEmSquareFont(spec);
    if (font != noFont) {
        const double s = dpi.y * 0.00006781684027777778;
        drawOutlineText(font, t.ink, t.work, toCodePage(shell.windowTitle, spec.codePage), 10, 1.5 * s, s);
        destroyFont(font);
    }
    addGlow(t.ink, 5, 4);
}
