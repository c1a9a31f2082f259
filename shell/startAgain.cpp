// startAgain.cpp: throws the game in progress away and lays the same puzzle out with a fresh shuffle.
#include "shell/startAgain.h"

#include "model/cut.h"
#include "model/scatter.h"
#include "play/game.h"
#include "play/savedGameFile.h"
#include "resources/archive.h"
#include "resources/resourceIds.h"
#include "shell/centring.h"
#include "shell/clock.h"
#include "shell/sequences.h"

#include <random>

namespace {

bool mayStartAgain(const Game& game)
{
    const ShellState& s = game.shell;
    // A disabled main window has a modal dialog over it.
    return !s.isPrinting && !s.isPaused && s.remainingSeconds > 0 && s.boardWindow != noWindow &&
           game.input.dragState == DragState::idle && isWindowEnabled(s.mainWindow);
}

uint32_t freshSeed(uint32_t avoid)
{
    std::random_device device;
    uint32_t seed = device();
    // The description's own seed would lay out the first game again.
    while (seed == avoid)
        seed = device();
    return seed;
}

} // namespace

void startAgainCommand(Game& game)
{
    if (!mayStartAgain(game))
        return;
    if (messageBoxCentred(game.shell.mainWindow, loadString(StringId::startAgainQuestion), MessageBoxButtons::yesNo) !=
        DialogResult::yes)
        return;
    // While the question was open the program may have been asked to end.
    if (!windowExists(game.shell.boardWindow) || !mayStartAgain(game))
        return;
    startAgainWith(game, freshSeed(game.puzzle.spec.seed));
}

void startAgainWith(Game& game, uint32_t layoutSeed)
{
    ShellState& s = game.shell;
    Puzzle& puzzle = game.puzzle;
    endEffects(game);
    deleteSavedGame(game);
    // The cut comes from the description's seed alone, so the pieces are
    // those of the game thrown away; only their layout is new.
    const PictureInfo& info = game.view.picture.pictureInfo;
    if (!cutPuzzle(puzzle, puzzle.spec, info.width, info.height))
        return;
    scatterPieces(puzzle, layoutSeed);
    forgetGatherUndo(game);
    updateDimmed(game.view);
    game.input.grabbedPiece = nullptr;
    game.input.bandRect = {};
    // The new layout starts without the keyboard cursor.
    game.input.cursorPiece = -1;
    game.view.cursorGroup = -1;
    game.zoomWheel = 0;
    const PieceScale scale = pieceScale(game.view);
    for (Piece& p : puzzle.pieces)
        refreshPiece(puzzle, p, true, scale);
    placeGuide(game.view, false);
    if (game.view.back.pixels)
        invalidate(game.view, viewRect(game.view), true);

    s.elapsedMs = 0;
    s.clockStart = {0, tickCount()};
    // A solved puzzle stopped its clock for good; the new game's runs.
    setTimer(s.boardWindow, clockTimerId, 500);
    s.clockTimer = clockTimerId;

    // Deleting stopped the saving; the new game is saved at once, so that
    // the next start resumes this layout rather than the first one.
    game.save.saveDisabled = false;
    saveGame(game);
    if (game.hooks.updateToolbarButtons)
        game.hooks.updateToolbarButtons(game);
    updateCountdown(game);
    updateStatusFields(game);
    updateWindow(s.boardWindow);
}
