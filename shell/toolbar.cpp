// toolbar.cpp: the floating strip of round buttons: made from its resources, painted over the board, kept in step with the game.
#include "shell/toolbar.h"

#include "play/boardWindow.h"
#include "play/game.h"
#include "raster/blend.h"
#include "raster/numeric.h"
#include "render/effects.h"
#include "resources/archive.h"
#include "resources/formats.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <optional>
#include <vector>

namespace {

// The handle length of a cubic quarter ellipse per unit of diameter: the
// circle constant 0.5523 of the radius.
constexpr double ellipseHandle = 0.2761423749153967;

constexpr uint32_t maskSet = 0x00FFFFFF;

Surface loadBitmap(uint32_t id)
{
    std::optional<DecodedBitmap> bitmap = parseBitmap(loadResource(ResourceType::bitmap, id));
    return bitmap ? std::move(bitmap->surface) : Surface{};
}

// The mask is set where the colour strip shows its light-grey ground, and
// both strips are black there, so that ANDing the mask and XORing a strip
// leaves the backdrop around the glyph.
void loadButtonImages(ToolbarImages& images)
{
    images.buttonColours = loadBitmap(BitmapId::buttonImages);
    Surface& colours = images.buttonColours;
    if (colours.pixels && createSurface(images.buttonMask, colours.width, colours.height, 32)) {
        const uint32_t ground = pixelFromRgb(buttonBackgroundColour);
        for (int32_t y = 0; y < colours.height; ++y)
            for (int32_t x = 0; x < colours.width; ++x) {
                uint32_t* p = pixelAt(colours, x, y);
                const bool isGround = (*p & 0x00FFFFFF) == ground;
                *pixelAt(images.buttonMask, x, y) = isGround ? maskSet : 0;
                if (isGround)
                    *p = 0;
            }
    }
    images.buttonGreys = loadBitmap(BitmapId::buttonGreys);
    Surface& greys = images.buttonGreys;
    if (greys.pixels && images.buttonMask.pixels) {
        const int32_t w = std::min(greys.width, images.buttonMask.width);
        const int32_t h = std::min(greys.height, images.buttonMask.height);
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x)
                if (*pixelAt(images.buttonMask, x, y))
                    *pixelAt(greys, x, y) = 0;
    }
    // Span lists fill from 24-bit pictures.
    const Surface texture = loadBitmap(BitmapId::buttonTexture);
    if (texture.pixels && createSurface(images.buttonTexture, texture.width, texture.height, 24))
        copyRect(images.buttonTexture, 0, 0, texture, surfaceRect(texture));
}

SpanList rasteriseShape(int32_t width, int32_t height, uint32_t lit, uint32_t shaded, double inset = 0.5)
{
    const std::array<PathElement, 5> path = buttonShapePath(width, height, inset);
    if (rasterisePath(path.data(), static_cast<int>(path.size()), lit, shaded, true) == 0)
        return {};
    return storeRasterisedList();
}

// The images at the strip's ratio: each glyph on its own, so none bleeds into its neighbour.
void widenButtonImages(ToolbarImages& images)
{
    const double r = images.ratio;
    if (r == 1)
        return;
    const int32_t w = images.imageWidth, h = images.imageHeight;
    for (Surface* s : {&images.buttonColours, &images.buttonGreys, &images.buttonMask})
        if (s->pixels)
            *s = widenedImage(*s, w, h, r);
    if (images.buttonTexture.pixels)
        images.buttonTexture = widenedImage(images.buttonTexture, 1, 1, r);
    images.imageWidth = scaledExtent(w, r);
    images.imageHeight = scaledExtent(h, r);
}

void drawButton(ToolbarImages& images, int32_t index, const ToolbarButton& button)
{
    const int32_t imageWidth = images.imageWidth;
    const int32_t imageHeight = images.imageHeight;
    Surface& image = images.toolbarImage;
    const int32_t left = index * images.buttonWidth;
    const Rect r{left, 0, left + images.buttonWidth, images.buttonHeight};
    const bool down = button.checked || button.pressed;
    // Only a checked button is filled (with the texture); any other shows
    // its rim over the veiled board.
    const Surface* fill = button.checked && images.buttonTexture.pixels ? &images.buttonTexture : nullptr;
    drawSpanList(image, fill, left, 0, 0, 0, viewOf(down ? images.shapePressed : images.shapeNormal), r);
    for (const SpanList& rim : down ? images.innerRimsPressed : images.innerRimsNormal)
        drawSpanList(image, nullptr, left, 0, 0, 0, viewOf(rim), r);

    // A pushed-in glyph moves a pixel down and to the right.
    const int32_t o = (images.buttonWidth - imageWidth) / 2 + (down ? scaledExtent(1, images.ratio) : 0);
    const Surface& ink = button.enabled ? images.buttonColours : images.buttonGreys;
    if (!images.buttonMask.pixels || !ink.pixels)
        return;
    const Rect glyph{button.image * imageWidth, 0, (button.image + 1) * imageWidth, imageHeight};
    andRect(image, left + o, o, images.buttonMask, glyph);
    xorRect(image, left + o, o, ink, glyph);
}

void polyline(Surface& s, uint32_t pixel, std::initializer_list<Point> points)
{
    const Point* prev = nullptr;
    for (const Point& p : points) {
        if (prev)
            drawLine(s, prev->x, prev->y, p.x, p.y, pixel);
        prev = &p;
    }
}

// The strip stands out from the board by a three-pixel edge along its
// bottom and right, the columns and rows the buttons leave free.
void drawStripEdges(Surface& image, const BoardView& view, double ratio)
{
    const int32_t w = image.width;
    const int32_t h = image.height;
    if (ratio == 1) {
        polyline(image, view.highlightPixel, {{0, h - 3}, {w - 3, h - 3}, {w - 3, -1}});
        polyline(image, view.facePenPixel, {{0, h - 2}, {w - 2, h - 2}, {w - 2, -1}});
        polyline(image, view.darkShadowPixel, {{0, h - 1}, {w - 1, h - 1}, {w - 1, -1}});
        return;
    }
    // Each line as a band of device pixels, the bands meeting without a gap.
    const std::array<uint32_t, 3> pens{view.darkShadowPixel, view.facePenPixel, view.highlightPixel};
    for (int32_t k = 0; k < 3; ++k) {
        const int32_t outer = scaledExtent(k, ratio), inner = scaledExtent(k + 1, ratio);
        const uint32_t pixel = pens[static_cast<size_t>(k)];
        fillRect(image, {0, h - inner, w - outer, h - outer}, pixel);
        fillRect(image, {w - inner, 0, w - outer, h - inner}, pixel);
    }
}

void enable(WindowId toolbar, int32_t command, bool on) { enableToolbarButton(toolbar, command, on); }

} // namespace

int32_t buttonExtent(int32_t imageSize) { return roundNearest(imageSize * 1.41421356237309) + 2; }

int32_t scaledExtent(int32_t size, double ratio) { return ratio == 1 ? size : roundNearest(size * ratio); }

Surface widenedImage(const Surface& source, int32_t blockWidth, int32_t blockHeight, double ratio)
{
    Surface out;
    if (!source.pixels || (source.bitsPerPixel != 32 && source.bitsPerPixel != 24) || blockWidth <= 0 || blockHeight <= 0)
        return out;
    const int32_t bw = scaledExtent(blockWidth, ratio), bh = scaledExtent(blockHeight, ratio);
    if (bw <= 0 || bh <= 0)
        return out;
    // Whole blocks, and what is left of a last one at the block's scale.
    const auto widened = [](int32_t size, int32_t block, int32_t scaled) {
        return size / block * scaled + scaledExtent(size % block, static_cast<double>(scaled) / block);
    };
    const int32_t w = widened(source.width, blockWidth, bw), h = widened(source.height, blockHeight, bh);
    if (!createSurface(out, w, h, source.bitsPerPixel))
        return Surface{};
    const int32_t bytes = source.bitsPerPixel / 8;
    // The source pixel under a device pixel's centre, within its own block.
    const auto from = [](int32_t at, int32_t block, int32_t scaled) {
        return at / scaled * block + std::min(block - 1, (2 * (at % scaled) + 1) * block / (2 * scaled));
    };
    for (int32_t y = 0; y < h; ++y) {
        const int32_t sy = std::min(source.height - 1, from(y, blockHeight, bh));
        const uint8_t* in = surfaceRow(source, sy);
        uint8_t* row = surfaceRow(out, y);
        for (int32_t x = 0; x < w; ++x) {
            const int32_t sx = std::min(source.width - 1, from(x, blockWidth, bw));
            std::memcpy(row + static_cast<ptrdiff_t>(x) * bytes, in + static_cast<ptrdiff_t>(sx) * bytes,
                        static_cast<size_t>(bytes));
        }
    }
    return out;
}

std::array<PathElement, 5> buttonShapePath(int32_t width, int32_t height, double inset)
{
    // The extreme points lie half a pixel inside the button, so the centre
    // is the button's centre, between pixels for an odd size.
    const double cx = width / 2.0;
    const double cy = height / 2.0;
    const double left = inset, top = inset, right = width - inset, bottom = height - inset;
    const double kx = ellipseHandle * (width - 2 * inset);
    const double ky = ellipseHandle * (height - 2 * inset);
    return {{
        {PathKind::curve, {left, cy}, {left, cy - ky}, {cx - kx, top}},
        {PathKind::curve, {cx, top}, {cx + kx, top}, {right, cy - ky}},
        {PathKind::curve, {right, cy}, {right, cy + ky}, {cx + kx, bottom}},
        {PathKind::curve, {cx, bottom}, {cx - kx, bottom}, {left, cy + ky}},
        {PathKind::close, {left, cy}, {}, {}},
    }};
}

bool createMainToolbar(Game& game, ToolbarImages& images)
{
    const std::optional<Toolbar> resource = parseToolbar(loadResource(ResourceType::toolbar, ToolbarId::buttons));
    if (!resource)
        return false;
    const double ratio = pixelRatio();
    images.ratio = std::isfinite(ratio) && ratio > 0 ? ratio : 1;
    images.buttonWidth = scaledExtent(buttonExtent(resource->imageWidth), images.ratio);
    images.buttonHeight = scaledExtent(buttonExtent(resource->imageHeight), images.ratio);
    images.imageWidth = resource->imageWidth;
    images.imageHeight = resource->imageHeight;
    std::vector<int32_t> commands = resource->commands;
    if (!game.puzzle.spec.allowOriginalPicture && !commands.empty())
        commands.pop_back();
    // Separators take no image; the window system's strip has no gaps, so
    // they are left out and the buttons keep their images.
    std::erase(commands, 0);
    const auto n = static_cast<int32_t>(commands.size());
    // Three rows and four columns more than the buttons hold the strip's edge.
    const Rect rect{0, 0, n * images.buttonWidth + scaledExtent(4, images.ratio),
                    images.buttonHeight + scaledExtent(3, images.ratio)};
    const WindowId toolbar = createToolbar(game.shell.mainWindow, MainWindowControl::toolbar, rect,
                                           {images.buttonWidth, images.buttonHeight}, commands);
    if (toolbar == noWindow)
        return false;
    game.shell.toolbarWindow = toolbar;
    game.view.toolbar = toolbar;

    const Rect size = windowRect(toolbar);
    createSurface(images.toolbarImage, size.width(), size.height(), 32);
    loadButtonImages(images);
    widenButtonImages(images);
    const uint32_t shadow = systemColour(SystemColour::buttonShadow);
    images.shapeNormal = rasteriseShape(images.buttonWidth, images.buttonHeight, 0xFFFFFF, shadow);
    images.shapePressed = rasteriseShape(images.buttonWidth, images.buttonHeight, shadow, 0xFFFFFF);
    const int32_t rimWidth = scaledExtent(1, images.ratio);
    images.innerRimsNormal.clear();
    images.innerRimsPressed.clear();
    for (int32_t k = 1; k < rimWidth; ++k) {
        images.innerRimsNormal.push_back(rasteriseShape(images.buttonWidth, images.buttonHeight, 0xFFFFFF, shadow, k + 0.5));
        images.innerRimsPressed.push_back(rasteriseShape(images.buttonWidth, images.buttonHeight, shadow, 0xFFFFFF, k + 0.5));
    }
    return true;
}

void freeToolbarImages(ToolbarImages& images)
{
    freeSurface(images.toolbarImage);
    freeSurface(images.buttonMask);
    freeSurface(images.buttonColours);
    freeSurface(images.buttonGreys);
    freeSurface(images.buttonTexture);
    freeSpanList(images.shapeNormal);
    freeSpanList(images.shapePressed);
    images.innerRimsNormal.clear();
    images.innerRimsPressed.clear();
}

intptr_t paintToolbar(Game& game, ToolbarImages& images, WindowId toolbar)
{
    BoardView& view = game.view;
    // Until the board has an image there is nothing to show through the strip.
    if (!view.back.pixels)
        return 0;
    compose(view);
    Surface& image = images.toolbarImage;
    if (!image.pixels)
        return 1;

    // The board under the strip: (0, 0) of the board's client area as the
    // main window lays them out, the strip lying just inside the board's edge.
    const Surface& board = view.effectActive && view.effect.pixels ? view.effect : view.back;
    const Point at = screenToClient(view.window, clientToScreen(toolbar, {0, 0}));
    // Whatever of the strip the board does not reach stays light grey.
    fillRect(image, surfaceRect(image), pixelFromRgb(buttonBackgroundColour));
    tintCopy(image, board, at.x, at.y, buttonBackgroundColour, backdropWeight);

    for (int32_t i = 0;; ++i) {
        const std::optional<ToolbarButton> button = toolbarButton(toolbar, i);
        if (!button)
            break;
        drawButton(images, i, *button);
    }
    drawStripEdges(image, view, images.ratio);
    presentSurface(toolbar, image, surfaceRect(image), {0, 0});
    return 1;
}

std::string toolbarTipText(const Game& game, int32_t command)
{
    if (command <= 0)
        return {};
    auto id = static_cast<uint32_t>(command);
    if (command == CommandId::pause && game.shell.isPaused)
        id = StringId::continueTip;
    else if (command == CommandId::originalPicture && game.shell.isOriginalShown)
        id = StringId::returnToPuzzleTip;
    return loadString(id);
}

bool onToolbarNotify(const Game& game, const Message& message)
{
    auto* n = static_cast<Notification*>(message.data);
    if (!n || n->code != NotifyCode::toolTipText)
        return false;
    n->text = toolbarTipText(game, n->id);
    return true;
}

void updateToolbarButtons(Game& game)
{
    const ShellState& s = game.shell;
    const WindowId t = s.toolbarWindow;
    if (t == noWindow)
        return;
    if (s.isPaused || s.isPrinting) {
        for (const int32_t id : {CommandId::zoomIn, CommandId::zoomOut, CommandId::zoomOne, CommandId::print})
            enable(t, id, false);
        if (s.isPrinting) {
            enable(t, CommandId::pause, false);
            enable(t, CommandId::originalPicture, false);
        }
        return;
    }
    // Each zoom button is enabled exactly when its command would zoom.
    enable(t, CommandId::zoomIn, canZoomIn(game.view, game.requestedZoom * zoomInFactor));
    enable(t, CommandId::zoomOut, canZoomOut(game.view, game.requestedZoom * zoomOutFactor));
    enable(t, CommandId::zoomOne, true);
    enable(t, CommandId::print, true);
    enable(t, CommandId::pause, !s.isOriginalShown);
    enable(t, CommandId::originalPicture, true);
}
