// keyboardPlay.cpp: moves the keyboard cursor between groups, and carries, drops and puts back a group with the keys.
#include "play/keyboardPlay.h"

#include "play/boardInput.h"
#include "play/boardWindow.h"
#include "play/game.h"
#include "play/joining.h"
#include "model/keyboardStops.h"
#include "model/zOrder.h"
#include "raster/numeric.h"

#include <algorithm>
#include <optional>

namespace {

// Room kept between a followed group and the window's edge, view pixels.
constexpr int32_t followMargin = 20;

bool playable(const Game& game)
{
    return !game.shell.isPaused && !game.shell.isPrinting && !game.puzzle.pieces.empty();
}

Piece* cursorPieceOf(Game& game)
{
    const int32_t i = game.input.cursorPiece;
    if (i < 0 || static_cast<size_t>(i) >= game.puzzle.pieces.size())
        return nullptr;
    return &game.puzzle.pieces[static_cast<size_t>(i)];
}

// The groups the cursor stops at: those that take a click, so none that
// only edge pieces shown leaves dimmed.
std::vector<CursorStop> playStops(const Game& game)
{
    std::vector<CursorStop> stops = cursorStops(game.puzzle);
    std::erase_if(stops, [&](const CursorStop& s) { return pieceDimmed(game.view, static_cast<size_t>(s.piece)); });
    return stops;
}

void showBoard(Game& game)
{
    flushPending(game.view);
    updateWindow(game.shell.boardWindow);
}

// Scrolls as little as keeps the piece's group in view with some room
// around it; a group larger than the window keeps the piece itself in view.
void follow(Game& game, const Piece& piece)
{
    const Rect client = clientRect(game.shell.boardWindow);
    Rect want = piece.bounds;
    const Piece* m = &piece;
    do {
        rectUnion(want, want, m->bounds);
        m = m->groupNext;
    } while (m && m != &piece);
    if (want.width() + 2 * followMargin > client.width() || want.height() + 2 * followMargin > client.height())
        want = piece.bounds;
    scrollToShow(game, want, followMargin);
}

// The cursor leaves its group (if it shows) and stands on piece's.
void placeCursor(Game& game, int32_t piece)
{
    BoardView& view = game.view;
    // The cursor looks like a selection, and the keys carry one group: a
    // band's selection ends as a mouse press beside it would end it.
    dropSelection(game);
    if (Piece* old = cursorPieceOf(game)) {
        view.cursorGroup = -1;
        repaintGroup(view, *old);
    }
    game.input.cursorPiece = piece;
    Piece& p = game.puzzle.pieces[static_cast<size_t>(piece)];
    view.cursorGroup = p.group;
    repaintGroup(view, p);
    follow(game, p);
    showBoard(game);
}

void hideCursor(Game& game)
{
    Piece* p = cursorPieceOf(game);
    game.input.cursorPiece = -1;
    game.view.cursorGroup = -1;
    if (p)
        repaintGroup(game.view, *p);
}

// The stop of the cursor's group in stops; stops.size() when it has none.
size_t stopOfCursor(const Game& game, const std::vector<CursorStop>& stops)
{
    const int32_t group = game.puzzle.pieces[static_cast<size_t>(game.input.cursorPiece)].group;
    for (size_t i = 0; i < stops.size(); ++i)
        if (game.puzzle.pieces[static_cast<size_t>(stops[i].piece)].group == group)
            return i;
    return stops.size();
}

void moveCursor(Game& game, CursorDirection direction)
{
    const std::vector<CursorStop> stops = playStops(game);
    const int32_t next = nearestStop(stops, stopOfCursor(game, stops), direction);
    if (next >= 0)
        placeCursor(game, stops[static_cast<size_t>(next)].piece);
}

// Lifts the cursor's group as a mouse press on it does.
void pickUp(Game& game, Piece& q)
{
    BoardInput& in = game.input;
    in.dragState = DragState::carrying;
    in.grabbedPiece = &q;
    in.carryX = in.carryY = 0;
    game.view.draggedGroup = q.group;
    Piece* p = &q;
    do {
        p->dragX = p->x;
        p->dragY = p->y;
        p = p->groupNext;
    } while (p != &q);
    // Escape puts the group back into the z-order too: in front of this.
    in.carriedBehind = backOfGroup(q)->zNext;
    raiseGroup(game.puzzle, q);
    repaintGroup(game.view, q);
    showBoard(game);
}

void carry(Game& game, CursorDirection direction, bool byPixel)
{
    Puzzle& puzzle = game.puzzle;
    BoardView& view = game.view;
    BoardInput& in = game.input;
    Piece& g = *in.grabbedPiece;
    static constexpr int32_t stepX[4] = {0, 1, 0, -1};
    static constexpr int32_t stepY[4] = {-1, 0, 1, 0};
    const auto d = static_cast<size_t>(direction);
    double dx = in.carryX + stepX[d] * (byPixel ? 1 / view.zoomX : puzzle.cellWidth);
    double dy = in.carryY + stepY[d] * (byPixel ? 1 / view.zoomY : puzzle.cellHeight);
    const Piece* m = &g;
    do {
        clampDragOffset(puzzle, *m, dx, dy);
        m = m->groupNext;
    } while (m != &g);
    // Kept unrounded, so that cell steps add up to whole cells; a step
    // against the board's edge leaves the offset where the edge stopped it.
    in.carryX = dx;
    in.carryY = dy;
    // Whole view pixels, as a mouse drag leaves a group.
    placeGroup(view, g, roundNearest(dx * view.zoomX) / view.zoomX, roundNearest(dy * view.zoomY) / view.zoomY);
    follow(game, g);
    showBoard(game);
}

void endCarry(BoardInput& in, BoardView& view)
{
    in.dragState = DragState::idle;
    in.grabbedPiece = nullptr;
    in.carriedBehind = nullptr;
    view.draggedGroup = -1;
}

void drop(Game& game)
{
    Piece& g = *game.input.grabbedPiece;
    endCarry(game.input, game.view);
    // The very drop of a mouse release: the join, its sound, the save and,
    // after the last join, the victory.
    dropGroup(game, g);
    if (puzzleComplete(game.puzzle)) {
        // The finished picture shows no cursor.
        hideCursor(game);
    } else {
        // A join may have given the group another id.
        game.view.cursorGroup = g.group;
        repaintGroup(game.view, g);
        follow(game, g);
    }
    showBoard(game);
}

} // namespace

void stepCursor(Game& game, bool forward)
{
    if (!playable(game) || game.input.dragState != DragState::idle || puzzleComplete(game.puzzle))
        return;
    const std::vector<CursorStop> stops = playStops(game);
    if (stops.empty())
        return;
    size_t next = forward ? 0 : stops.size() - 1;
    if (cursorPieceOf(game)) {
        const size_t at = stopOfCursor(game, stops);
        if (at < stops.size())
            next = forward ? (at + 1) % stops.size() : (at + stops.size() - 1) % stops.size();
    }
    placeCursor(game, stops[next].piece);
}

bool onPlayKey(Game& game, const Message& m)
{
    BoardInput& in = game.input;
    if (!playable(game) || (m.keys & (KeyModifiers::control | KeyModifiers::alt)))
        return false;
    const bool carrying = in.dragState == DragState::carrying && in.grabbedPiece;
    if (!carrying && (in.dragState != DragState::idle || !cursorPieceOf(game)))
        return false;
    std::optional<CursorDirection> direction;
    switch (static_cast<Key>(m.id)) {
    case Key::up: direction = CursorDirection::up; break;
    case Key::right: direction = CursorDirection::right; break;
    case Key::down: direction = CursorDirection::down; break;
    case Key::left: direction = CursorDirection::left; break;
    case Key::enter:
        if (carrying)
            drop(game);
        else
            pickUp(game, *cursorPieceOf(game));
        return true;
    case Key::escape:
        if (!carrying)
            return false; // the window closes, as it always did
        putBackCarried(game);
        return true;
    case Key::tab: return carrying; // the cursor stays with what it carries
    default: return false;
    }
    if (carrying)
        carry(game, *direction, (m.keys & KeyModifiers::shift) != 0);
    else
        moveCursor(game, *direction);
    return true;
}

void putBackCarried(Game& game)
{
    BoardInput& in = game.input;
    if (in.dragState != DragState::carrying || !in.grabbedPiece)
        return;
    Piece& g = *in.grabbedPiece;
    placeGroup(game.view, g, 0, 0);
    Piece* front = frontOfGroup(g);
    Piece* back = backOfGroup(g);
    if (back->zNext != in.carriedBehind) {
        unlinkRun(game.puzzle, *front, *back);
        insertRunBefore(game.puzzle, *front, *back, in.carriedBehind);
    }
    endCarry(in, game.view);
    repaintGroup(game.view, g);
    follow(game, g);
    showBoard(game);
}

void endKeyboardPlay(Game& game)
{
    if (game.input.dragState == DragState::carrying)
        putBackCarried(game);
    if (game.input.cursorPiece < 0)
        return;
    hideCursor(game);
    showBoard(game);
}
