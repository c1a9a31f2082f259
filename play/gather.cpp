// gather.cpp: gathering pieces near the view and putting them back, and the view of edge pieces only, shown and saved.
#include "play/gather.h"

#include "model/zOrder.h"
#include "play/boardWindow.h"
#include "play/game.h"
#include "play/keyboardPlay.h"
#include "play/savedGameFile.h"

#include <algorithm>

namespace {

// Room kept around gathered pieces the window is scrolled to, view pixels.
constexpr int32_t gatheredMargin = 20;

// The part of the board the window shows, in board pixels.
PieceExtent viewOnBoard(const BoardView& view)
{
    const Rect r = visibleBoardRect(view);
    return {r.left / view.zoomX, r.top / view.zoomY, r.right / view.zoomX, r.bottom / view.zoomY};
}

// Nothing is gathered under a pause, and a band's selection is let go
// first, so that what moves next is in no one's hands.
bool mayGather(Game& game)
{
    if (game.shell.isPaused || game.input.dragState != DragState::idle)
        return false;
    dropSelection(game);
    return true;
}

void finishMoves(Game& game)
{
    flushPending(game.view);
    updateWindow(game.shell.boardWindow);
    saveGame(game);
}

// Each piece is repainted where it was, moved, raised to the front and
// repainted where it is: a moved piece lies on top, as a dropped one does.
void moveLoosePieces(Game& game, const std::vector<GatherMove>& moves)
{
    BoardView& view = game.view;
    const PieceScale scale = pieceScale(view);
    for (const GatherMove& m : moves) {
        Piece& p = game.puzzle.pieces[static_cast<size_t>(m.piece)];
        repaintGroup(view, p);
        p.x = m.to.x;
        p.y = m.to.y;
        refreshPiece(view, p, true, scale);
        raiseGroup(game.puzzle, p);
        repaintGroup(view, p);
    }
}

void undoGather(Game& game, const GatherUndo& undo)
{
    Puzzle& puzzle = game.puzzle;
    BoardView& view = game.view;
    const PieceScale scale = pieceScale(view);
    for (size_t k = 0; k < undo.pieces.size(); ++k) {
        Piece& p = puzzle.pieces[static_cast<size_t>(undo.pieces[k])];
        p.x = undo.from[k].x;
        p.y = undo.from[k].y;
        refreshPiece(view, p, true, scale);
    }
    // The whole order comes back, so whatever overlapped before lies as it did.
    linkZOrder(puzzle, undo.zOrder);
    invalidate(view, viewRect(view), true);
}

// When most gathered pieces lie outside the window (the free area near the
// view lay outside it), the window goes to them: centred on the middle one
// each way, so that a few put into gaps in view do not hold it back.
void showGathered(Game& game, const std::vector<GatherMove>& moves)
{
    const Rect visible = visibleBoardRect(game.view);
    std::vector<int32_t> xs, ys;
    for (const GatherMove& m : moves) {
        const Rect& b = game.puzzle.pieces[static_cast<size_t>(m.piece)].bounds;
        Rect inside;
        rectIntersect(inside, b, visible);
        if (inside == b)
            continue;
        xs.push_back((b.left + b.right) / 2);
        ys.push_back((b.top + b.bottom) / 2);
    }
    if (xs.empty() || 2 * xs.size() <= moves.size())
        return;
    const auto middle = [](std::vector<int32_t>& v) {
        std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2), v.end());
        return v[v.size() / 2];
    };
    const int32_t cx = middle(xs), cy = middle(ys);
    const Rect client = clientRect(game.shell.boardWindow);
    const int32_t w = std::max(1, client.width() - 2 * gatheredMargin), h = std::max(1, client.height() - 2 * gatheredMargin);
    scrollToShow(game, {cx - w / 2, cy - h / 2, cx - w / 2 + w, cy - h / 2 + h}, gatheredMargin);
}

} // namespace

void forgetGatherUndo(Game& game) { game.gatherUndo.reset(); }

void gatherEdgePieces(Game& game)
{
    if (!mayGather(game))
        return;
    forgetGatherUndo(game);
    const std::vector<GatherMove> moves =
        planGather(game.puzzle, looseEdgePieces(game.puzzle), viewOnBoard(game.view));
    if (moves.empty())
        return;
    moveLoosePieces(game, moves);
    showGathered(game, moves);
    finishMoves(game);
}

void gatherIntoView(Game& game)
{
    if (!mayGather(game))
        return;
    Puzzle& puzzle = game.puzzle;
    if (game.gatherUndo) {
        const GatherUndo undo = std::move(*game.gatherUndo);
        forgetGatherUndo(game);
        // Only the board the gathering left is put back: pieces since
        // joined, or another game, keep what they have.
        bool same = undo.groups == groupCount(puzzle) && undo.zOrder.size() == puzzle.pieces.size();
        for (const int32_t i : undo.pieces)
            same = same && i >= 0 && static_cast<size_t>(i) < puzzle.pieces.size() &&
                   isLoosePiece(puzzle.pieces[static_cast<size_t>(i)]);
        if (same) {
            undoGather(game, undo);
            finishMoves(game);
            return;
        }
    }
    const PieceExtent view = viewOnBoard(game.view);
    const std::vector<GatherMove> moves = planGather(puzzle, loosePiecesOutside(puzzle, view), view);
    if (moves.empty())
        return;
    GatherUndo undo;
    undo.groups = groupCount(puzzle);
    for (const GatherMove& m : moves) {
        const Piece& p = puzzle.pieces[static_cast<size_t>(m.piece)];
        undo.pieces.push_back(m.piece);
        undo.from.push_back({p.x, p.y});
    }
    undo.zOrder.reserve(puzzle.pieces.size());
    for (const Piece* p = puzzle.zFront; p; p = p->zNext)
        undo.zOrder.push_back(pieceIndex(puzzle, *p));
    moveLoosePieces(game, moves);
    game.gatherUndo = std::move(undo);
    finishMoves(game);
}

void toggleEdgePiecesOnly(Game& game)
{
    if (game.shell.isPaused || game.input.dragState != DragState::idle)
        return;
    BoardView& view = game.view;
    setEdgesOnly(view, !view.edgesOnly);
    // The keyboard cursor takes no dimmed group either.
    if (const int32_t c = game.input.cursorPiece; c >= 0 && pieceDimmed(view, static_cast<size_t>(c)))
        endKeyboardPlay(game);
    // A selection keeps no dimmed group: it is let go before the look changes.
    dropSelection(game);
    invalidate(view, viewRect(view), true);
    if (game.hooks.updateToolbarButtons)
        game.hooks.updateToolbarButtons(game);
    finishMoves(game);
}
