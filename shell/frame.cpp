// frame.cpp: the main window's own frame and its shaded caption with the glowing title.
#include "shell/shell.h"

#include "platform/common/common.h"
#include "raster/numeric.h"
#include "raster/ringGradient.h"
#include "render/effects.h"
#include "shell/glyphText.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

uint32_t pen(SystemColour c) { return pixelFromRgb(systemColour(c)); }

// In window coordinates. They also hold inside the top strip, whose origin is the window's own
// corner. With a frame of 4, a caption height of 20 and w = 800 the result is {4, 4, 796, 24}.
Rect captionRect(int32_t w)
{
    const int32_t fw = systemMetric(SystemMetric::frameWidth);
    const int32_t fh = systemMetric(SystemMetric::frameHeight);
    return {fw, fh, w - fw, fh + systemMetric(SystemMetric::captionHeight)};
}

// The client area's place in window coordinates.
Rect clientInWindow(WindowId window)
{
    const Rect w = windowRect(window);
    const Point origin = clientToScreen(window, {0, 0});
    const Rect c = clientRect(window);
    // Both origins are screen positions, so their difference is the frame's thickness: a window at
    // (100, 50) whose client origin is at (104, 78) gives an offset of (4, 28).
    return offsetRect(c, origin.x - w.left, origin.y - w.top);
}

// frame must be the top strip, because captionRect is used on it unshifted. The caption is
// composed in an image of its own and copied in last; if that image can't be made, only the rings
// are drawn.
void drawCaptionInto(Game& game, Shell& shell, Surface& frame)
{
    Rect r = captionRect(frame.width);
    // Two sunken rings of a layout pixel each.
    const int32_t one = common::layoutPixels(1), two = common::layoutPixels(2);
    // The dark colour comes first here and the light one second, the reverse of the raised rings
    // in paintFrame.
    common::fillRing(frame, r, 0, one, pen(SystemColour::buttonShadow), pen(SystemColour::buttonHighlight));
    common::fillRing(frame, r, one, two, pen(SystemColour::darkShadow), pen(SystemColour::light3d));
    // captionButtons insets the caption by the same two layout pixels; change both together.
    r = {r.left + two, r.top + two, r.right - two, r.bottom - two};
    if (rectIsEmpty(r))
        return;

    Surface caption;
    if (!createSurface(caption, r.width(), r.height(), 32))
        return;
    shadeCaption(caption, pen(game.shell.captionActive ? SystemColour::activeCaption : SystemColour::inactiveCaption));

    // The title, centred, blended over the shaded background.
    const Surface& ink = shell.title.ink;
    if (ink.pixels) {
        // Negative when the title is wider than the caption: ink 400 wide in a caption of 300
        // gives tx = -50. The intersection then keeps 0 to 300, and shifting it by -tx reads
        // columns 50 to 350 of the ink, its middle.
        const int32_t tx = (r.width() - ink.width) / 2;
        const int32_t ty = (r.height() - ink.height) / 2;
        Rect area;
        rectIntersect(area, {tx, ty, tx + ink.width, ty + ink.height}, surfaceRect(caption));
        if (!rectIsEmpty(area)) {
            Surface under;
            Surface part;
            // Blending is done on copies cut to the visible area, so both images have one size and
            // the stored title is left as it was for the next paint.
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
        // A caption smaller than the icon shows only the icon's top-left part.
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
    // Top and bottom take the full width, corners included, and the sides only the client's
    // height, so the strips don't overlap. The top must stay at index 0: paintFrame and
    // paintCaption both find the caption there.
    return {{{0, 0, w, client.top}, {0, client.bottom, w, h}, {0, client.top, client.left, client.bottom},
             {client.right, client.top, w, client.bottom}}};
}

// The strip's image, made again only when its size changed.
Surface* stripImage(Shell& shell, size_t i, const Rect& area)
{
    Surface& s = shell.frameStrips[i];
    if (rectIsEmpty(area))
        return nullptr;
    // An image of unchanged size keeps its pixels, which lets paintCaption redraw the caption
    // alone. The pointer returned is to shell's own surface.
    if ((s.width != area.width() || s.height != area.height()) && !createSurface(s, area.width(), area.height(), 32))
        return nullptr;
    return &s;
}

void captionButtons(Game& game, int32_t windowWidth)
{
    const Rect r = captionRect(windowWidth);
    const int32_t two = common::layoutPixels(2);
    drawCaptionButtons(game.shell.mainWindow, {r.left + two, r.top + two, r.right - two, r.bottom - two});
}

} // namespace

void shadeCaption(Surface& s, uint32_t pixel)
{
    // The fill comes first because the gradient only brightens what is already there; without a
    // gradient the plain colour remains.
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
        // The whole window's rings are drawn into each strip, shifted by the strip's origin, so
        // they meet at the corners. For a bottom strip at y = 596 in a window 600 high, outer runs
        // from -596 to 4, the strip's lower edge.
        const Point o{strips[i].left, strips[i].top};
        // Two raised rings of a layout pixel each, then the face colour up to the client area.
        const Rect outer = offsetRect({0, 0, w, h}, -o.x, -o.y);
        const int32_t one = common::layoutPixels(1), two = common::layoutPixels(2);
        fillRect(*f, surfaceRect(*f), pen(SystemColour::buttonFace));
        common::fillRing(*f, outer, 0, one, pen(SystemColour::light3d), pen(SystemColour::darkShadow));
        common::fillRing(*f, outer, one, two, pen(SystemColour::buttonHighlight), pen(SystemColour::buttonShadow));
        if (i == 0)
            drawCaptionInto(game, shell, *f);
        presentWindowSurface(window, *f, surfaceRect(*f), o);
    }
    // The buttons go straight to the window, not into the strip, so they must follow the
    // presenting, which would cover them.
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

// Needs shell.windowTitle set. Until the ink exists, drawCaptionInto leaves the title out.
void buildCaptionTitle(Shell& shell)
{
    // The dots per inch grow with the screen's ratio; the fixed margin, the
    // letters' offset and their halo grow with it too.
    const Point dpi = logicalDpi();
    const double ratio = pixelRatio();
    const double scale = std::isfinite(ratio) && ratio > 0 ? ratio : 1;
    // At 96 dots per inch and scale 1 the image is 400 × 33: 13.3 for the letters and 20 of
    // margin, half of it above them as the text's top offset.
    const int32_t w = roundNearest(dpi.y * 4.166666666666667);
    const int32_t h = roundNearest(dpi.y * 0.1388888888888889 + 20 * scale);
    CaptionTitle& t = shell.title;
    if (!createSurface(t.ink, w, h, 32) || !createSurface(t.work, w, h, 32))
        return;
    // Yellow with alpha 0. addGlow takes a green byte of 255 as empty, so only the dark letters
    // drawn later gain alpha, and their halo shows this yellow.
    fillPixels(reinterpret_cast<uint32_t*>(t.ink.pixels), 0x00FFFF00, static_cast<size_t>(w) * static_cast<size_t>(h));
    FontSpec spec;
    // Used only to open the font and read its em square; createEmSquareFont then replaces it, so
    // the drawn size comes from s alone.
    spec.height = 32;
    spec.weight = 900;
    spec.face = "Arial";
    spec.codePage = languageCodePage();
    const FontId font = createEmSquareFont(spec);
    // The check is needed: given noFont, loadGlyphPath would take its shapes from the glyph
    // resource instead.
    if (font != noFont) {
        // Pixels per font unit: 1/153.6 at 96 dots per inch, so an em of 2048 units is 13.3 pixels
        // high. Widths are stretched by 1.5.
        const double s = dpi.y * 0.00006781684027777778;
        drawOutlineText(font, t.ink, t.work, toCodePage(shell.windowTitle, spec.codePage), roundNearest(10 * scale), 1.5 * s, s);
        destroyFont(font);
    }
    // Must follow the text, whose darkness it turns into alpha. At scale 1 the radius is 15 and
    // the weights number 29; an image under 29 pixels either way would get no alpha at all.
    addGlow(t.ink, 5 * scale, 4);
}
