// joinDecision.cpp: decides when pieces lying close enough become one group, and joins them in the records.
#include "model/joinDecision.h"

#include "model/zOrder.h"
#include "raster/numeric.h"

#include <cmath>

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

// The cells of p kept by a join with other across delta: those whose partner
// cell other may take. B's kept cells are the same whether they are matched
// against A's whole list or A's kept cells, so neither list has to change
// before the join is known to go ahead.
template <typename F>
void forKeptCandidates(const Piece& p, const Piece& other, int32_t delta, F f)
{
    for (int32_t k = 0; k < p.candidateCount; ++k)
        if (hasCandidate(other, p.candidates[k] + delta))
            f(p.candidates[k]);
}

void keepCandidates(Piece& p, const Piece& other, int32_t delta)
{
    int32_t kept = 0;
    forKeptCandidates(p, other, delta, [&](int32_t cell) { p.candidates[kept++] = cell; });
    p.candidateCount = kept;
}

// No cell may be claimed by more than one piece's worth of candidates, with
// A's and B's lists as the join would leave them.
bool overOccupied(const Puzzle& puzzle, const Piece& a, const Piece& b, int32_t delta)
{
    const Piece* pieces = puzzle.pieces.data();
    bool over = false;
    const auto check = [&](int32_t cell) { over = over || pieces[cell].occupancy > 1.000001; };
    for (const Piece* start : {&a, &b}) {
        const Piece* e = start;
        do {
            if (e == &a)
                forKeptCandidates(a, b, delta, check);
            else if (e == &b)
                forKeptCandidates(b, a, -delta, check);
            else
                for (int32_t k = 0; k < e->candidateCount; ++k)
                    check(e->candidates[k]);
            if (over)
                return true;
            e = e->groupNext;
        } while (e != start);
    }
    return false;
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

std::optional<Join> planJoin(const Puzzle& puzzle, const Piece& a, const Piece& b, int32_t delta)
{
    int32_t keptA = 0;
    int32_t keptB = 0;
    forKeptCandidates(a, b, delta, [&](int32_t) { ++keptA; });
    forKeptCandidates(b, a, -delta, [&](int32_t) { ++keptB; });
    if (keptA == 0 || keptB == 0 || overOccupied(puzzle, a, b, delta))
        return std::nullopt;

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
    const Piece* m = &a;
    do {
        if (!fitsOnBoard(puzzle, *m, m->x + sx, m->y + sy)) {
            aMoves = false;
            break;
        }
        m = m->groupNext;
    } while (m != &a);
    return Join{pieceIndex(puzzle, a), pieceIndex(puzzle, b), delta, aMoves, aMoves ? sx : -sx, aMoves ? sy : -sy};
}

std::optional<Join> findJoin(const Puzzle& puzzle, const Piece& piece)
{
    for (int side = 0; side < 4; ++side) {
        if (!sideIsInner(piece.edges, side) || piece.neighbours[static_cast<size_t>(side)])
            continue;
        const int32_t delta = sideDelta(puzzle, side);
        for (int32_t k = 0; k < piece.candidateCount; ++k) {
            const int32_t cell = cellBeyond(puzzle, piece.candidates[k], side);
            if (cell < 0)
                continue;
            const Piece* n = &puzzle.pieces[static_cast<size_t>(cell)];
            const Piece* mm = n;
            do {
                // Both distances are tested on their own: the tolerance is a square.
                const bool close = std::fabs(mm->x - piece.x - sideDx[side] * puzzle.cellWidth) < puzzle.snapTolerance &&
                                   std::fabs(mm->y - piece.y - sideDy[side] * puzzle.cellHeight) < puzzle.snapTolerance;
                if (close && mm->group != piece.group && hasCandidate(*mm, cell))
                    if (std::optional<Join> join = planJoin(puzzle, piece, *mm, delta))
                        return join;
                mm = mm->shapeNext;
            } while (mm != n);
        }
    }
    return std::nullopt;
}

std::optional<Join> findDropJoin(const Puzzle& puzzle, const Piece& grabbed)
{
    const Piece* p = &grabbed;
    do {
        if (std::optional<Join> join = findJoin(puzzle, *p))
            return join;
        p = p->groupNext;
    } while (p != &grabbed);
    return std::nullopt;
}

void joinGroups(Puzzle& puzzle, const Join& join)
{
    Piece* pieces = puzzle.pieces.data();
    Piece& a = pieces[join.dropped];
    Piece& b = pieces[join.fixed];
    keepCandidates(a, b, join.delta);
    keepCandidates(b, a, -join.delta);

    // The runs are noted before anything moves.
    Piece* af = frontOfGroup(a);
    Piece* bf = frontOfGroup(b);
    Piece* bb = backOfGroup(b);

    Piece& mover = join.droppedMoves ? a : b;
    Piece* m = &mover;
    do {
        m->x += join.dx;
        m->y += join.dy;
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

    // Merge B's run into A's so the group stands in descending home-cell order.
    Piece* p = af;
    Piece* q = bf;
    Piece* prev = nullptr;
    while (p) {
        if (!q)
            return;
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
        return;
    unlinkRun(puzzle, *q, *bb);
    insertRunAfter(puzzle, *q, *bb, *prev);
}
