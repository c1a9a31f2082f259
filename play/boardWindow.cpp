// boardWindow.cpp: dispatches the board window's messages to input, commands, clock and effects.
#include "play/boardWindow.h"

#include "play/boardInput.h"
#include "play/game.h"
#include "play/keyboardPlay.h"
#include "play/savedGameFile.h"
#include "raster/numeric.h"

#include <algorithm>
#include <optional>

namespace {

void call(void (*hook)(Game&), Game& game)
{
    if (hook)
        hook(game);
}

void afterZoom(Game& game)
{
    call(game.hooks.updateToolbarButtons, game);
    updateWindow(game.shell.boardWindow);
}

// A board point and the client point it is to stay under across a zoom.
struct ZoomAnchor {
    Point client;
    double boardX = 0;
    double boardY = 0;
};

ZoomAnchor anchorAt(const BoardView& view, Point client)
{
    return {client, (client.x + view.scrollX) / view.zoomX, (client.y + view.scrollY) / view.zoomY};
}

// A scroll position as far as the bar's range lets it go.
int32_t withinScrollRange(WindowId board, ScrollBar bar, int32_t at)
{
    const ScrollInfo s = scrollInfo(board, bar);
    return std::clamp(at, 0, std::max(0, s.maximum - s.page + 1));
}

// Scrolls the zoomed board so that the anchor's board point lies under its
// client point again, as far as the scroll range lets it; an axis on which
// the board is narrower than the window keeps its centring.
void scrollToAnchor(Game& game, const ZoomAnchor& anchor)
{
    BoardView& view = game.view;
    const WindowId board = game.shell.boardWindow;
    const auto place = [&](ScrollBar bar, bool shown, double at, double zoom, int32_t client, int32_t current) {
        return shown ? withinScrollRange(board, bar, roundNearest(at * zoom) - client) : current;
    };
    const int32_t x = place(ScrollBar::horizontal, view.hScrollShown, anchor.boardX, view.zoomX, anchor.client.x, view.scrollX);
    const int32_t y = place(ScrollBar::vertical, view.vScrollShown, anchor.boardY, view.zoomY, anchor.client.y, view.scrollY);
    scrollTo(view, x, y);
    setScrollPosition(board, ScrollBar::horizontal, view.scrollX, true);
    setScrollPosition(board, ScrollBar::vertical, view.scrollY, true);
}

// Both zoom steps: the commands keep the view's centre, the wheel the point
// under the mouse.
void zoomStep(Game& game, bool in, const std::optional<Point>& client)
{
    const double zoom = game.requestedZoom * (in ? zoomInFactor : zoomOutFactor);
    if (game.shell.isPaused || !(in ? canZoomIn(game.view, zoom) : canZoomOut(game.view, zoom)))
        return;
    const std::optional<ZoomAnchor> anchor =
        client ? std::optional<ZoomAnchor>(anchorAt(game.view, *client)) : std::nullopt;
    game.requestedZoom = zoom;
    setZoom(game.view, game.requestedZoom);
    if (anchor)
        scrollToAnchor(game, *anchor);
    afterZoom(game);
}

// A press on the board ends keyboard play, unless nothing may change now.
void mouseTakesOver(Game& game)
{
    if (!game.shell.isPaused && !game.shell.isPrinting)
        endKeyboardPlay(game);
}

} // namespace

void scrollToShow(Game& game, const Rect& want, int32_t margin)
{
    BoardView& view = game.view;
    const WindowId board = game.shell.boardWindow;
    const Rect client = clientRect(board);
    const auto axis = [&](ScrollBar bar, bool shown, int32_t scroll, int32_t low, int32_t high, int32_t size) {
        // A board narrower than the window stays centred.
        if (!shown)
            return scroll;
        const int32_t room = std::max(0, std::min(margin, (size - (high - low)) / 2));
        int32_t at = scroll;
        if (low - room < at)
            at = low - room;
        else if (high + room > at + size)
            at = high + room - size;
        return withinScrollRange(board, bar, at);
    };
    const int32_t x = axis(ScrollBar::horizontal, view.hScrollShown, view.scrollX, want.left, want.right, client.width());
    const int32_t y = axis(ScrollBar::vertical, view.vScrollShown, view.scrollY, want.top, want.bottom, client.height());
    if (x == view.scrollX && y == view.scrollY)
        return;
    scrollTo(view, x, y);
    setScrollPosition(board, ScrollBar::horizontal, view.scrollX, true);
    setScrollPosition(board, ScrollBar::vertical, view.scrollY, true);
    invalidateWindowRect(view, std::nullopt);
}

void endBoardGame(Game& game)
{
    saveGameAtExit(game);
    releaseSavedGame(game);
    BoardInput& in = game.input;
    if (in.panCursor != noCursor)
        destroyCursor(in.panCursor);
    if (in.pieceCursor != noCursor)
        destroyCursor(in.pieceCursor);
    in.panCursor = in.pieceCursor = noCursor;
    if (!game.view.picture.pictureFilePath.empty()) {
        removeFile(game.view.picture.pictureFilePath);
        game.view.picture.pictureFilePath.clear();
    }
}

ProgramCommand programCommandHook(const ShellHooks& hooks, int32_t id)
{
    switch (id) {
    case CommandId::newPuzzle: return hooks.newPuzzle;
    case CommandId::puzzles: return hooks.puzzles;
    case CommandId::startAgain: return hooks.startAgain;
    case CommandId::showStatusBar: return hooks.showStatusBar;
    case CommandId::sound: return hooks.sound;
    case CommandId::about: return hooks.about;
    case CommandId::guide: return hooks.guide;
    case CommandId::guideLevel: return hooks.guideLevel;
    default: return nullptr;
    }
}

void zoomIn(Game& game) { zoomStep(game, true, std::nullopt); }

void zoomOut(Game& game) { zoomStep(game, false, std::nullopt); }

void zoomInAbout(Game& game, Point client) { zoomStep(game, true, client); }

void zoomOutAbout(Game& game, Point client) { zoomStep(game, false, client); }

bool onZoomWheel(Game& game, const Message& m)
{
    if (!(m.keys & MouseKeys::control) || (m.keys & MouseKeys::shift))
        return false;
    // Nothing moves under a held piece, a pan or a band, and nothing runs
    // while a page is printed.
    if (game.input.dragState != DragState::idle || game.shell.isPrinting || game.shell.isPaused) {
        game.zoomWheel = 0;
        return true;
    }
    // A fine wheel sends small deltas: a zoom step is a whole notch of them,
    // and turning back starts counting afresh.
    if ((game.zoomWheel > 0 && m.value < 0) || (game.zoomWheel < 0 && m.value > 0))
        game.zoomWheel = 0;
    game.zoomWheel += m.value;
    const Point client = screenToClient(game.shell.boardWindow, {m.x, m.y});
    while (game.zoomWheel >= wheelNotch || game.zoomWheel <= -wheelNotch) {
        const bool in = game.zoomWheel > 0;
        game.zoomWheel += in ? -wheelNotch : wheelNotch;
        zoomStep(game, in, client);
    }
    return true;
}

void zoomOne(Game& game)
{
    if (game.shell.isPaused)
        return;
    game.requestedZoom = 1.0;
    setZoom(game.view, 1.0);
    afterZoom(game);
}

bool runBoardCommand(Game& game, int32_t id)
{
    ShellState& shell = game.shell;
    // A print job lets the window system run (the frame stays responsive),
    // so keys can still arrive: no command runs until the page is sent.
    if (shell.isPrinting)
        return true;
    switch (id) {
    case CommandId::zoomIn: zoomIn(game); return true;
    case CommandId::zoomOut: zoomOut(game); return true;
    case CommandId::zoomOne: zoomOne(game); return true;
    case CommandId::pause: call(game.hooks.pause, game); return true;
    case CommandId::originalPicture:
        if (!shell.isPaused && game.puzzle.spec.allowOriginalPicture)
            call(game.hooks.originalPicture, game);
        return true;
    case CommandId::finished: call(game.hooks.finished, game); return true;
    case CommandId::keyboardPlay: stepCursor(game, true); return true;
    case CommandId::previousPiece: stepCursor(game, false); return true;
    // What would replace or restart the game waits for the end of a pause.
    case CommandId::newPuzzle:
    case CommandId::puzzles:
    case CommandId::startAgain:
    // The relief hides the board, and what lies on it stays hidden.
    case CommandId::guide:
    case CommandId::guideLevel:
        if (!shell.isPaused)
            call(programCommandHook(game.hooks, id), game);
        return true;
    case CommandId::showStatusBar:
    case CommandId::sound:
    case CommandId::about: call(programCommandHook(game.hooks, id), game); return true;
    case CommandId::gatherEdgePieces: gatherEdgePieces(game); return true;
    case CommandId::edgePiecesOnly: toggleEdgePiecesOnly(game); return true;
    case CommandId::gatherIntoView: gatherIntoView(game); return true;
    case CommandId::print:
        if (shell.isPaused)
            return true;
        shell.isPrinting = 1;
        call(game.hooks.updateToolbarButtons, game);
        call(game.hooks.print, game);
        shell.isPrinting = 0;
        call(game.hooks.updateToolbarButtons, game);
        return true;
    default: return false;
    }
}

intptr_t boardWindowProc(WindowId window, const Message& m)
{
    Game& game = theGame();
    switch (m.kind) {
    case MessageKind::destroy:
        endBoardGame(game);
        break;
    case MessageKind::size:
        resizeView(game.view, m.x, m.y);
        break;
    case MessageKind::setFocus:
        call(game.hooks.updateToolbarButtons, game);
        break;
    case MessageKind::paint: {
        const Rect r = beginPaint(window);
        paint(game.view, r);
        endPaint(window);
        return 0;
    }
    case MessageKind::cancelMode:
        if (game.input.dragState == DragState::carrying) {
            putBackCarried(game);
            return 0;
        }
        if (onCancelMode(game))
            return 0;
        break;
    case MessageKind::setCursor:
        if (onSetCursor(game, m))
            return 1;
        break;
    case MessageKind::leftDown:
        mouseTakesOver(game);
        if (onLeftDown(game, m))
            return 0;
        break;
    case MessageKind::mouseMove:
        if (onMouseMove(game, m))
            return 0;
        break;
    case MessageKind::leftUp:
        if (onLeftUp(game, m))
            return 0;
        break;
    case MessageKind::rightDown:
        mouseTakesOver(game);
        if (onRightDown(game, m))
            return 0;
        break;
    case MessageKind::rightUp:
        if (onRightUp(game, m))
            return 0;
        break;
    case MessageKind::mouseWheel:
        if (onZoomWheel(game, m) || onMouseWheel(game, m))
            return 0;
        break;
    case MessageKind::hScroll:
        onScroll(game, m, ScrollBar::horizontal);
        return 0;
    case MessageKind::vScroll:
        onScroll(game, m, ScrollBar::vertical);
        return 0;
    case MessageKind::ncHitTest:
        // While paused or printing the scroll bars must not respond.
        if (game.shell.isPaused || game.shell.isPrinting)
            return static_cast<intptr_t>(HitTest::client);
        break;
    case MessageKind::keyDown:
        if (onPlayKey(game, m))
            return 0;
        if (m.id == static_cast<int32_t>(Key::escape)) {
            Message close;
            close.kind = MessageKind::close;
            postMessage(game.shell.mainWindow, close);
            return 0;
        }
        break;
    case MessageKind::command:
        if (game.input.dragState != DragState::idle)
            break; // no command runs in the middle of a gesture
        if (runBoardCommand(game, m.id))
            return 0;
        break;
    case MessageKind::timer:
        if (m.id == autoscrollTimer) {
            onAutoscrollTimer(game);
            return 0;
        }
        if (m.id == clockTimerId) {
            call(game.hooks.clockTick, game);
            return 0;
        }
        if (game.hooks.fadeTick && (m.id == pauseInTimer || m.id == pauseOutTimer ||
                                    (m.id >= wordInTimers.front() && m.id <= lastWordOutTimer))) {
            game.hooks.fadeTick(game, m.id);
            return 0;
        }
        break;
    default: break;
    }
    return defaultWindowProc(window, m);
}
