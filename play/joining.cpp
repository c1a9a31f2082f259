// joining.cpp: a drop's join made in the records, then shown, heard, saved, and the finish started.
#include "play/joining.h"

#include "play/game.h"
#include "play/savedGameFile.h"
#include "model/zOrder.h"

void dropGroup(Game& game, Piece& grabbed)
{
    Puzzle& puzzle = game.puzzle;
    forgetGatherUndo(game);
    repaintGroup(game.view, grabbed);
    const std::optional<Join> join = findDropJoin(puzzle, grabbed);
    if (join) {
        // A pulled group must be repainted where it was; its bounds do not
        // change until the refresh below, so once covers every member.
        if (!join->droppedMoves)
            repaintGroup(game.view, puzzle.pieces[static_cast<size_t>(join->fixed)]);
        joinGroups(puzzle, *join);
    }
    lowerGroup(game.puzzle, grabbed);
    if (!join) {
        placeGuide(game.view, true);
        return;
    }
    playGameSound(game, SoundId::join);
    const PieceScale scale = pieceScale(game.view);
    refreshPiece(game.view, grabbed, true, scale);
    for (Piece* p = grabbed.groupNext; p != &grabbed; p = p->groupNext)
        refreshPiece(game.view, *p, false, scale);
    // A dimmed group joined to one with an edge piece is shown whole again.
    if (game.view.edgesOnly)
        updateDimmed(game.view);
    repaintGroup(game.view, grabbed);
    // The guide goes where the largest group now lies.
    placeGuide(game.view, true);
    saveGame(game);
    if (game.hooks.joined)
        game.hooks.joined(game);
    if (puzzleComplete(game.puzzle)) {
        playGameSound(game, SoundId::completion);
        if (game.shell.clockTimer) {
            killTimer(game.shell.boardWindow, clockTimerId);
            game.shell.clockTimer = 0;
        }
        Message m;
        m.kind = MessageKind::command;
        m.id = CommandId::finished;
        postMessage(game.shell.boardWindow, m);
    }
}
