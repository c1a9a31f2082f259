// joining.cpp: decides when pieces lying close enough become one group.
#include "model/joining.h"

#include "model/game.h"
#include "model/savedGameFile.h"
#include "model/zOrder.h"
#include "raster/numeric.h"

#include <cmath>
#include <vector>

namespace {

// Side i's cell step and unit offset: 0 top, 1 right, 2 bottom, 3 left.
constexpr int32_t sideDx[4] = {0, 1, 0, -1};
constexpr int32_t sideDy[4] = {-1, 0, 1, 0};

int32_t sideDelta(const Puzzle& puzzle, int side)
{
    return sideDx[side] + sideDy[side] * puzzle.columns;
}

// The cell beyond side of cell, or −1 where the grid ends there.
int32_t cellBeyond(const Puzzle& puzzle, int32_t cell, int side)
{
    const int32_t col = cell % puzzle.columns + sideDx[side];
    const int32_t row = cell / puzzle.columns + sideDy[side];
    if (col < 0 || col >= puzzle.columns || row < 0 || row >= puzzle.rows)
        return -1;
    return row * puzzle.columns + col;
}

bool hasCandidate(const Piece& p, int32_t cell) { return findInt(cell, p.candidates, p.candidateCount) != 0; }

void keepCandidates(Piece& p, const Piece& other, int32_t delta)
{
    int32_t kept = 0;
    for (int32_t k = 0; k < p.candidateCount; ++k)
        if (hasCandidate(other, p.candidates[k] + delta))
            p.candidates[kept++] = p.candidates[k];
    p.candidateCount = kept;
}

struct SavedMember {
    Piece* piece;
    JoinSnapshot snapshot;
};

// A join attempt changes nothing but the members of its two groups (the
// candidate lists, positions, group ids, ring links and neighbours of those
// members alone), so only they are copied for the undo: the same result as
// copying every piece, without a walk over all of them per join.
void snapshotGroups(std::vector<SavedMember>& saved, Piece& a, Piece& b)
{
    saved.clear();
    for (Piece* start : {&a, &b}) {
        Piece* m = start;
        do {
            saved.push_back({m, saveJoinSnapshot(*m)});
            m = m->groupNext;
        } while (m != start);
    }
}

void undoJoin(Puzzle& puzzle, const std::vector<SavedMember>& saved)
{
    restoreCandidatePool(puzzle.candidatePool);
    for (const SavedMember& m : saved)
        restoreJoinSnapshot(*m.piece, m.snapshot);
}

} // namespace

bool fitsOnBoard(const Puzzle& puzzle, const Piece& piece, double px, double py)
{
    const auto knob = [&](int side, double size) {
        return sideIsInner(piece.edges, side) && sideHasTab(piece.edges, side) ? size * 0.25 : 0.0;
    };
    const double cw = puzzle.cellWidth;
    const double ch = puzzle.cellHeight;
    return px >= cw * 0.5 + knob(3, cw) && py >= ch * 0.5 + knob(0, ch) &&
           px <= puzzle.board.boardWidth - (cw * 0.5 + knob(1, cw)) &&
           py <= puzzle.board.boardHeight - (ch * 0.5 + knob(2, ch));
}

bool joinGroups(Game& game, Piece& a, Piece& b, int32_t delta)
{
    Puzzle& puzzle = game.puzzle;
    snapshotCandidatePool(puzzle.candidatePool);
    std::vector<SavedMember> saved;
    snapshotGroups(saved, a, b);

    keepCandidates(a, b, delta);
    keepCandidates(b, a, -delta);
    if (a.candidateCount == 0 || b.candidateCount == 0) {
        undoJoin(puzzle, saved);
        return false;
    }

    Piece* af = frontOfGroup(a);
    Piece* bf = frontOfGroup(b);
    Piece* bb = backOfGroup(b);

    // The vertical steps are tested first: with one column, ±1 is a row step.
    double ax = b.x;
    double ay = b.y;
    if (delta == puzzle.columns)
        ay = b.y - puzzle.cellHeight;
    else if (delta == -puzzle.columns)
        ay = b.y + puzzle.cellHeight;
    else if (delta == 1)
        ax = b.x - puzzle.cellWidth;
    else
        ax = b.x + puzzle.cellWidth;
    const double sx = ax - a.x;
    const double sy = ay - a.y;

    // The dropped group moves unless one of its pieces would leave the board;
    // then the other group is pulled to it instead, without that test.
    bool aMoves = true;
    Piece* m = &a;
    do {
        if (!fitsOnBoard(puzzle, *m, m->x + sx, m->y + sy)) {
            aMoves = false;
            break;
        }
        m = m->groupNext;
    } while (m != &a);

    Piece& mover = aMoves ? a : b;
    const double mx = aMoves ? sx : -sx;
    const double my = aMoves ? sy : -sy;
    // The fixed group's area must be repainted where it was; its bounds do
    // not change until the refresh, so once covers every member.
    if (!aMoves)
        repaintGroup(game.view, b);
    m = &mover;
    do {
        m->x += mx;
        m->y += my;
        m = m->groupNext;
    } while (m != &mover);

    m = &b;
    do {
        m->group = a.group;
        m = m->groupNext;
    } while (m != &b);

    Piece* aPrev = a.groupPrev;
    Piece* bNext = b.groupNext;
    aPrev->groupNext = bNext;
    bNext->groupPrev = aPrev;
    b.groupNext = &a;
    a.groupPrev = &b;

    Piece* pieces = puzzle.pieces.data();
    Piece* e = &a;
    do {
        for (int side = 0; side < 4; ++side) {
            if (!sideIsInner(e->edges, side) || e->neighbours[static_cast<size_t>(side)])
                continue;
            const int32_t cell = cellBeyond(puzzle, e->candidates[0], side);
            if (cell < 0)
                continue;
            Piece* q = &pieces[cell];
            const Piece* start = q;
            do {
                if (q->group == a.group && q->candidates[0] == cell) {
                    e->neighbours[static_cast<size_t>(side)] = q;
                    break;
                }
                q = q->shapeNext;
            } while (q != start);
        }
        e = e->groupNext;
    } while (e != &a);

    // No cell may be claimed by more than one piece's worth of candidates.
    e = &a;
    do {
        for (int32_t k = 0; k < e->candidateCount; ++k) {
            if (pieces[e->candidates[k]].occupancy > 1.000001) {
                undoJoin(puzzle, saved);
                return false;
            }
        }
        e = e->groupNext;
    } while (e != &a);

    // Merge B's run into A's so the group stands in descending home-cell order.
    Piece* p = af;
    Piece* q = bf;
    Piece* prev = nullptr;
    while (p) {
        if (!q)
            return true;
        if (p->group != a.group || q->group != a.group)
            break;
        if (prev && prev->zNext == q)
            break;
        if (p->candidates[0] >= q->candidates[0]) {
            prev = p;
            p = p->zNext;
        } else {
            Piece* next = q->zNext;
            unlinkRun(puzzle, *q, *q);
            insertRunBefore(puzzle, *q, *q, p);
            q = next;
        }
    }
    if (!q || q->group != a.group || !prev || prev->zNext == q)
        return true;
    unlinkRun(puzzle, *q, *bb);
    insertRunAfter(puzzle, *q, *bb, *prev);
    return true;
}

bool tryJoin(Game& game, Piece& piece)
{
    Puzzle& puzzle = game.puzzle;
    for (int side = 0; side < 4; ++side) {
        if (!sideIsInner(piece.edges, side) || piece.neighbours[static_cast<size_t>(side)])
            continue;
        const int32_t delta = sideDelta(puzzle, side);
        for (int32_t k = 0; k < piece.candidateCount; ++k) {
            const int32_t cell = cellBeyond(puzzle, piece.candidates[k], side);
            if (cell < 0)
                continue;
            Piece* n = &puzzle.pieces[static_cast<size_t>(cell)];
            Piece* mm = n;
            do {
                // Both distances are tested on their own: the tolerance is a square.
                const bool close = std::fabs(mm->x - piece.x - sideDx[side] * puzzle.cellWidth) < puzzle.snapTolerance &&
                                   std::fabs(mm->y - piece.y - sideDy[side] * puzzle.cellHeight) < puzzle.snapTolerance;
                if (close && mm->group != piece.group && hasCandidate(*mm, cell) && joinGroups(game, piece, *mm, delta))
                    return true;
                mm = mm->shapeNext;
            } while (mm != n);
        }
    }
    return false;
}

void dropGroup(Game& game, Piece& grabbed)
{
    repaintGroup(game.view, grabbed);
    bool joined = tryJoin(game, grabbed);
    for (Piece* p = grabbed.groupNext; !joined && p != &grabbed; p = p->groupNext)
        joined = tryJoin(game, *p);
    lowerGroup(game.puzzle, grabbed);
    if (!joined)
        return;
    playSoundResource(joinSound);
    const PieceScale scale = pieceScale(game.view);
    refreshPiece(game.puzzle, grabbed, true, scale);
    for (Piece* p = grabbed.groupNext; p != &grabbed; p = p->groupNext)
        refreshPiece(game.puzzle, *p, false, scale);
    repaintGroup(game.view, grabbed);
    saveGame(game);
    if (puzzleComplete(game.puzzle)) {
        playSoundResource(completionSound);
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
