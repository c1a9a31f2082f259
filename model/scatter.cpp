// scatter.cpp: the shuffled z-order and the first positions of a new game.
#include "model/scatter.h"

#include "model/zOrder.h"
#include "raster/numeric.h"

#include <algorithm>
#include <vector>

namespace {

constexpr double inverseRandMax = 1.0 / 32767;

void swapInList(Piece* a, Piece* b)
{
    if (a == b)
        return;
    if (a->zNext == b || b->zNext == a) {
        // Neighbours: the one behind takes the front one's place.
        Piece* front = a->zNext == b ? a : b;
        Piece* behind = front->zNext;
        Piece* before = front->zPrev;
        Piece* after = behind->zNext;
        behind->zPrev = before;
        behind->zNext = front;
        front->zPrev = behind;
        front->zNext = after;
        if (before)
            before->zNext = behind;
        if (after)
            after->zPrev = front;
        return;
    }
    Piece* aPrev = a->zPrev;
    Piece* aNext = a->zNext;
    Piece* bPrev = b->zPrev;
    Piece* bNext = b->zNext;
    a->zPrev = bPrev;
    a->zNext = bNext;
    b->zPrev = aPrev;
    b->zNext = aNext;
    if (aPrev)
        aPrev->zNext = b;
    if (aNext)
        aNext->zPrev = b;
    if (bPrev)
        bPrev->zNext = a;
    if (bNext)
        bNext->zPrev = a;
}

// The candidate list follows the shape ring onward from its highest-indexed
// member, which takes the last entry. With one-piece rings it is the piece
// itself.
void buildCandidates(Puzzle& puzzle, Piece& piece, std::vector<int32_t>& scratch)
{
    Piece* highest = &piece;
    int32_t count = 0;
    const Piece* p = &piece;
    do {
        ++count;
        if (p > highest)
            highest = const_cast<Piece*>(p);
        p = p->shapeNext;
    } while (p != &piece);
    scratch.assign(static_cast<size_t>(count), 0);
    p = highest;
    for (int32_t k = count - 1; k >= 0; --k) {
        scratch[static_cast<size_t>(k)] = pieceIndex(puzzle, *p);
        p = p->shapeNext;
    }
    piece.candidateCount = count;
    piece.candidates = placeCandidates(puzzle.candidatePool, scratch.data(), count);
}

} // namespace

void scatterPieces(Puzzle& puzzle)
{
    const int32_t n = puzzle.pieceCount;
    if (n <= 0)
        return;
    Piece* pieces = puzzle.pieces.data();
    resetCandidatePool(puzzle.candidatePool);
    srand(puzzle.random, puzzle.spec.seed);

    for (int32_t i = 0; i < n; ++i) {
        pieces[i].zNext = i + 1 < n ? &pieces[i + 1] : nullptr;
        pieces[i].zPrev = i > 0 ? &pieces[i - 1] : nullptr;
        pieces[i].occupancy = 0;
    }

    const double f = n * inverseRandMax;
    std::vector<int32_t> scratch;
    for (int32_t m = 0; m < n; ++m) {
        for (int k = 0; k < 4; ++k) {
            // A draw of 32767 maps to n itself and is lowered to the last piece.
            const int32_t i = std::min(floorInt(rand(puzzle.random) * f), n - 1);
            const int32_t j = std::min(floorInt(rand(puzzle.random) * f), n - 1);
            swapInList(&pieces[i], &pieces[j]);
        }
        buildCandidates(puzzle, pieces[m], scratch);
        pieces[m].groupNext = pieces[m].groupPrev = &pieces[m];
    }

    markZOrderChanged(puzzle);
    puzzle.zFront = puzzle.zBack = nullptr;
    for (int32_t i = 0; i < n; ++i) {
        if (!puzzle.zFront && !pieces[i].zPrev)
            puzzle.zFront = &pieces[i];
        if (!puzzle.zBack && !pieces[i].zNext)
            puzzle.zBack = &pieces[i];
    }

    const BoardSize& board = puzzle.board;
    if (puzzle.spec.randomScatter) {
        for (int32_t i = 0; i < n; ++i) {
            Piece& p = pieces[i];
            p.x = p.y = 0;
            const PieceExtent e = pieceExtent(puzzle, p);
            p.x = rand(puzzle.random) * (board.baseBoardWidth - 4 - e.right + e.left) * inverseRandMax - e.left + 2;
            p.y = rand(puzzle.random) * (board.baseBoardHeight - 4 - e.bottom + e.top) * inverseRandMax - e.top + 2;
        }
        return;
    }

    const double colStep = static_cast<double>(board.baseBoardWidth - 4) / puzzle.columns;
    const double rowStep = static_cast<double>(board.baseBoardHeight - 4) / puzzle.rows;
    int32_t col = 0;
    int32_t row = 0;
    for (Piece* p = puzzle.zFront; p; p = p->zNext) {
        p->x = p->y = 0;
        const PieceExtent e = pieceExtent(puzzle, *p);
        const double spanX = std::max(colStep - 4 - e.right + e.left, 0.0);
        p->x = rand(puzzle.random) * spanX * inverseRandMax + col * colStep - e.left + 2;
        if (board.boardWidth - 2 < p->x + e.right)
            p->x = board.baseBoardWidth - 2 - e.right;
        const double spanY = std::max(rowStep - 4 - e.bottom + e.top, 0.0);
        p->y = rand(puzzle.random) * spanY * inverseRandMax + row * rowStep - e.top + 2;
        if (board.boardHeight - 2 < p->y + e.bottom)
            p->y = board.baseBoardHeight - 2 - e.bottom;
        if (++col == puzzle.columns) {
            col = 0;
            ++row;
        }
    }
}
