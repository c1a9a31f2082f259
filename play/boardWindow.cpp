// boardWindow.cpp: dispatches the board window's messages to input, commands, clock and effects.
#include "play/boardWindow.h"

#include "play/boardInput.h"
#include "play/game.h"
#include "play/savedGameFile.h"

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

} // namespace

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
    default: return nullptr;
    }
}

void zoomIn(Game& game)
{
    if (game.shell.isPaused || !canZoomIn(game.view, game.requestedZoom * zoomInFactor))
        return;
    game.requestedZoom *= zoomInFactor;
    setZoom(game.view, game.requestedZoom);
    afterZoom(game);
}

void zoomOut(Game& game)
{
    if (game.shell.isPaused || !canZoomOut(game.view, game.requestedZoom * zoomOutFactor))
        return;
    game.requestedZoom *= zoomOutFactor;
    setZoom(game.view, game.requestedZoom);
    afterZoom(game);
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
    // What would replace or restart the game waits for the end of a pause.
    case CommandId::newPuzzle:
    case CommandId::puzzles:
    case CommandId::startAgain:
        if (!shell.isPaused)
            call(programCommandHook(game.hooks, id), game);
        return true;
    case CommandId::showStatusBar:
    case CommandId::sound:
    case CommandId::about: call(programCommandHook(game.hooks, id), game); return true;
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
        if (onCancelMode(game))
            return 0;
        break;
    case MessageKind::setCursor:
        if (onSetCursor(game, m))
            return 1;
        break;
    case MessageKind::leftDown:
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
        if (onRightDown(game, m))
            return 0;
        break;
    case MessageKind::rightUp:
        if (onRightUp(game, m))
            return 0;
        break;
    case MessageKind::mouseWheel:
        if (onMouseWheel(game, m))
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
