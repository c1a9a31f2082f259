// originalPicture.cpp: opening and closing the original-picture window, its aspect rule and its paint.
#include "shell/originalPicture.h"

#include "play/game.h"
#include "platform/common/common.h"
#include "raster/matrix3.h"
#include "raster/numeric.h"
#include "raster/resample.h"
#include "resources/archive.h"
#include "resources/resourceIds.h"
#include "shell/shell.h"

#include <algorithm>
#include <cmath>

namespace {

// Shows the whole picture in a topmost window of its own, which toggleOriginalPicture opens or
// closes. Closing leads to the destroy message, where closedOriginal stores the rectangle that the
// next create message moves the window back to. originalClientSize picks the first size,
// keepPictureAspect corrects each drag, and fittedPictureRect centres the picture when painting.
// The picture is loaded for a paint and freed after it, unless it was in memory already.
constexpr int32_t openingOffset = 30; // right and down of the main window
constexpr uint32_t originalStyle = WindowStyle::popup | WindowStyle::caption | WindowStyle::systemMenu |
                                   WindowStyle::sizingFrame | WindowStyle::toolWindow | WindowStyle::topmost;

Point pictureSize(const Game& game)
{
    const PictureInfo& info = game.view.picture.pictureInfo;
    return {info.width, info.height};
}

// The picture button shows whether the window is open; the pause button
// waits until it is closed again.
void updateButtons(Game& game, bool shown)
{
    const ShellState& s = game.shell;
    // This also runs while the window is being destroyed, when the toolbar may be gone too, so a
    // stored handle is not enough.
    if (s.toolbarWindow != noWindow && windowExists(s.toolbarWindow)) {
        checkToolbarButton(s.toolbarWindow, CommandId::originalPicture, shown);
        enableToolbarButton(s.toolbarWindow, CommandId::pause, !shown);
    }
    if (game.hooks.updateToolbarButtons)
        game.hooks.updateToolbarButtons(game);
}

void openOriginal(Game& game)
{
    ShellState& s = game.shell;
    OriginalPictureState& original = theShell().original;
    const Point frame = originalFrameSize();
    // Halved to fit the screen's layout, so that on a scaled screen the
    // window keeps the size and place it has unscaled.
    const Point screen = screenSize();
    // Device pixels back to unscaled ones. At a ratio of 2, a 3840 × 2160 screen counts as 1920 ×
    // 1080, and a 3000 × 2000 picture with a 16 × 39 frame is halved once, to 1500 × 1000, before
    // being scaled up again.
    const auto layout = [](int32_t device) { return static_cast<int32_t>(std::lround(device / pixelRatio())); };
    const Point fitted = originalClientSize(pictureSize(game), {layout(screen.x), layout(screen.y)}, {layout(frame.x), layout(frame.y)});
    const Point client{common::layoutPixels(fitted.x), common::layoutPixels(fitted.y)};
    const Rect main = windowRect(s.mainWindow);
    const int32_t left = main.left + common::layoutPixels(openingOffset);
    const int32_t top = main.top + common::layoutPixels(openingOffset);

    WindowSpec spec;
    spec.parent = s.mainWindow; // the owner: the window stays above it and goes with it
    spec.title = theShell().windowTitle + " - " + loadString(StringId::originalPictureTitle);
    spec.style = originalStyle;
    // The outer rectangle, frame included. It holds for the first opening; later the create
    // message, handled within createWindow, moves the window to where it was closed.
    spec.rect = {left, top, left + client.x + frame.x, top + client.y + frame.y};
    spec.proc = originalPictureProc;
    const WindowId window = createWindow(spec);
    // On failure the flag and the buttons stay as they were, so the next toggle tries again.
    if (window == noWindow)
        return;
    original.originalWindow = window;
    showWindow(window, ShowCommand::restore);
    updateWindow(window);
    // Set before updateButtons, whose hook gets only game to read the state from.
    s.isOriginalShown = 1;
    updateButtons(game, true);
}

// Draws the picture read from the decoded-picture file for this paint only,
// so the full-size picture never stays in memory while the window is open.
void paintOriginal(Game& game, WindowId window)
{
    beginPaint(window);
    const Rect client = clientRect(window);
    Surface image;
    if (!rectIsEmpty(client) && createSurface(image, client.width(), client.height(), 32)) {
        // Fills the margins beside the picture, and is all that shows when loading or resampling
        // fails.
        fillRect(image, surfaceRect(image), pixelFromRgb(systemColour(SystemColour::window)));
        Picture& picture = game.view.picture;
        // Remembers whether the pixels were there before this paint: freeing them then would take
        // them from whoever had loaded them.
        const bool wasLoaded = picture.picturePixels != nullptr;
        if (loadPicture(picture)) {
            const Point size = pictureSize(game);
            const Rect drawn = fittedPictureRect({client.width(), client.height()}, size);
            if (!rectIsEmpty(drawn)) {
                Matrix3 transform = identityMatrix;
                scaleMatrix(transform, static_cast<double>(drawn.width()) / size.x,
                            static_cast<double>(drawn.height()) / size.y);
                // Area averaging before the bilinear step: the smooth reduction
                // a halftone stretch gives.
                const Surface scaled = resampleImage(pictureSurface(picture), {0, 0, drawn.width(), drawn.height()},
                                                     transform, ResampleMode::bilinearPreShrink);
                if (scaled.pixels)
                    copyRect(image, drawn.left, drawn.top, scaled, surfaceRect(scaled));
            }
            if (!wasLoaded)
                freePicture(picture);
        }
        // Picture and margins reach the window in one step, so no half-drawn state shows.
        presentSurface(window, image, surfaceRect(image), {0, 0});
    }
    endPaint(window);
}

void closedOriginal(Game& game, WindowId window)
{
    OriginalPictureState& original = theShell().original;
    // Read first, while the window still has a rectangle to ask for.
    original.originalRect = windowRect(window);
    game.shell.isOriginalShown = 0;
    original.originalWindow = noWindow;
    updateButtons(game, false);
}

Message commandMessage(int32_t id)
{
    Message m;
    m.kind = MessageKind::command;
    m.id = id;
    return m;
}

} // namespace

Point originalFrameSize()
{
    // The frame counts on both sides, the small caption once, at the top.
    return {2 * systemMetric(SystemMetric::frameWidth),
            2 * systemMetric(SystemMetric::frameHeight) + systemMetric(SystemMetric::smallCaptionHeight)};
}

Point originalClientSize(Point picture, Point screen, Point frame)
{
    int32_t w = std::max(picture.x, 0);
    int32_t h = std::max(picture.y, 0);
    // A screen smaller than the frame alone would halve for ever.
    while (screen.x < w + frame.x && w > 0) {
        w >>= 1;
        h >>= 1;
    }
    while (screen.y < h + frame.y && h > 0) {
        w >>= 1;
        h >>= 1;
    }
    return {w, h};
}

Rect fittedPictureRect(Point client, Point picture)
{
    const int32_t w = client.x;
    const int32_t h = client.y;
    if (w <= 0 || h <= 0 || picture.x <= 0 || picture.y <= 0)
        return {};
    // Compares the two proportions by cross-multiplying in 64 bits, without fractions. A client of
    // 800 × 300 with a 400 × 300 picture is the wider one (240000 > 120000): the picture is drawn
    // 400 wide from x = 200.
    if (static_cast<int64_t>(w) * picture.y > static_cast<int64_t>(h) * picture.x) {
        const int32_t drawnWidth = mulDivRound(h, picture.x, picture.y);
        const int32_t x = (w - drawnWidth) / 2;
        return {x, 0, x + drawnWidth, h};
    }
    // The client is taller or of equal proportions: 400 × 600 with the same picture gives a height
    // of 300 from y = 150.
    const int32_t drawnHeight = mulDivRound(w, picture.y, picture.x);
    const int32_t y = (h - drawnHeight) / 2;
    return {0, y, w, y + drawnHeight};
}

void keepPictureAspect(Rect& rect, SizingEdge edge, Point picture, Point frame)
{
    // Without a picture size there is no proportion to keep, and the drag stands.
    if (picture.x <= 0 || picture.y <= 0)
        return;
    const int64_t pw = picture.x;
    const int64_t ph = picture.y;
    int64_t f = rect.width() - frame.x; // client width
    int64_t e = rect.height() - frame.y; // client height
    switch (edge) {
    case SizingEdge::left:
    case SizingEdge::right:
        // A side edge sets the width and the bottom follows, with the top left where it is. For a
        // 400 × 300 picture, a client width of 800 gives a client height of 600.
        rect.bottom = static_cast<int32_t>(rect.top + frame.y + f * ph / pw);
        return;
    case SizingEdge::top:
    case SizingEdge::bottom:
        // The reverse for top and bottom edges: the height leads and the right side follows.
        rect.right = static_cast<int32_t>(rect.left + frame.x + e * pw / ph);
        return;
    // Corners go on below. At a client of 800 × 500 and a 400 × 300 picture, 800 × 300 exceeds 500
    // × 400, so the width wins and the height grows to 600.
    default: break;
    }
    // A corner follows whichever side asks for the larger picture.
    if (f * ph > e * pw)
        e = f * ph / pw;
    else
        f = e * pw / ph;
    // Only the sides that meet at the dragged corner move, so the opposite corner stays put.
    const bool leftSide = edge == SizingEdge::topLeft || edge == SizingEdge::bottomLeft;
    const bool topSide = edge == SizingEdge::topLeft || edge == SizingEdge::topRight;
    if (leftSide)
        rect.left = static_cast<int32_t>(rect.right - (f + frame.x));
    else
        rect.right = static_cast<int32_t>(rect.left + f + frame.x);
    if (topSide)
        rect.top = static_cast<int32_t>(rect.bottom - (e + frame.y));
    else
        rect.bottom = static_cast<int32_t>(rect.top + e + frame.y);
}

void toggleOriginalPicture(Game& game)
{
    ShellState& s = game.shell;
    if (s.isPaused || !game.puzzle.spec.allowOriginalPicture)
        return;
    if (s.isOriginalShown) {
        Message close;
        close.kind = MessageKind::close;
        // Sent rather than posted, and not caught in originalPictureProc, so the default procedure
        // deals with it before this call returns.
        sendMessage(theShell().original.originalWindow, close);
        return;
    }
    openOriginal(game);
}

intptr_t originalPictureProc(WindowId window, const Message& m)
{
    Game& game = theGame();
    switch (m.kind) {
    case MessageKind::create: {
        // Back where the user left it last time.
        const Rect& last = theShell().original.originalRect;
        // The stored rectangle has no width until the window has been closed once, and the place
        // chosen by openOriginal then stands.
        if (last.right != last.left)
            moveWindow(window, last, false);
        break;
    }
    case MessageKind::destroy:
        closedOriginal(game, window);
        break;
    case MessageKind::paint:
        paintOriginal(game, window);
        return 0;
    case MessageKind::keyDown:
        if (m.id == static_cast<int32_t>(Key::escape)) {
            // The board's toggle closes this window.
            sendMessage(game.shell.mainWindow, commandMessage(CommandId::originalPicture));
            // The command may have destroyed this window during the send; the default procedure
            // must not be given its handle then.
            if (!windowExists(window))
                return 0;
        }
        break;
    case MessageKind::command:
        // F1 while this window has the focus.
        if (m.id == CommandId::originalPicture) {
            // Goes to the board directly, so one handler decides for this window as well. The
            // window may be gone afterwards here too.
            sendMessage(game.shell.boardWindow, commandMessage(CommandId::originalPicture));
            if (!windowExists(window))
                return 0;
        }
        break;
    case MessageKind::sizing:
        // Changes the dragged rectangle in place; the 1 returned says so.
        keepPictureAspect(*static_cast<Rect*>(m.data), static_cast<SizingEdge>(m.id), pictureSize(game),
                          originalFrameSize());
        return 1;
    case MessageKind::queryNewPalette:
        // A picture without a palette looks the same after the change and needs no repaint.
        if (game.view.picture.palette)
            invalidateRect(window, std::nullopt, false);
        break;
    case MessageKind::paletteChanged:
        // A change that comes from a child of this window does not make it paint again.
        if (parentWindow(m.from) != window)
            invalidateRect(window, std::nullopt, false);
        break;
    default: break;
    }
    return defaultWindowProc(window, m);
}
