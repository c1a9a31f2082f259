// scatter.cpp: the shuffled z-order and the first positions of a new game.
#include "model/scatter.h"

#include "model/zOrder.h"
#include "raster/numeric.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <vector>

namespace {

constexpr double inverseRandMax = 1.0 / 32767;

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

void scatterPieces(Puzzle& puzzle) { scatterPieces(puzzle, puzzle.spec.seed); }

void scatterPieces(Puzzle& puzzle, uint32_t seed)
{
    const int32_t n = puzzle.pieceCount;
    if (n <= 0)
        return;
    Piece* pieces = puzzle.pieces.data();
    resetCandidatePool(puzzle.candidatePool);
    srand(puzzle.random, seed);

    // The shuffle exchanges the places of two pieces in the list that starts
    // in index order. Done on the order itself, a small array, it spares
    // following links all over the piece array; the links are made once at
    // the end. order[k] is the piece at place k, place[i] the place of i.
    std::vector<int32_t> order(static_cast<size_t>(n)), place(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i)
        order[static_cast<size_t>(i)] = place[static_cast<size_t>(i)] = i;
    const double f = n * inverseRandMax;
    int32_t draws[1024];
    for (int64_t done = 0; done < int64_t{8} * n;) {
        const auto batch = static_cast<size_t>(std::min<int64_t>(std::size(draws), int64_t{8} * n - done));
        randFill(puzzle.random, draws, batch);
        done += static_cast<int64_t>(batch);
        for (size_t k = 0; k + 1 < batch; k += 2) {
            // A draw of 32767 maps to n itself and is lowered to the last piece.
            const auto i = static_cast<size_t>(std::min(floorInt(draws[k] * f), n - 1));
            const auto j = static_cast<size_t>(std::min(floorInt(draws[k + 1] * f), n - 1));
            std::swap(order[static_cast<size_t>(place[i])], order[static_cast<size_t>(place[j])]);
            std::swap(place[i], place[j]);
        }
    }

    std::vector<int32_t> scratch;
    constexpr int32_t lookAhead = 8;
    for (int32_t m = 0; m < n; ++m) {
        // Each record is touched in four places, too many streams for the
        // processor to see coming.
        if (m + lookAhead < n) {
            const Piece& ahead = pieces[m + lookAhead];
            __builtin_prefetch(&ahead.occupancy, 1);
            __builtin_prefetch(&ahead.groupNext, 1);
            __builtin_prefetch(&ahead.candidates, 1);
            __builtin_prefetch(&ahead.shapeNext);
        }
        pieces[m].occupancy = 0;
        buildCandidates(puzzle, pieces[m], scratch);
        pieces[m].groupNext = pieces[m].groupPrev = &pieces[m];
    }
    linkZOrder(puzzle, order);

    // The extent about a piece at the origin depends on its edges alone:
    // worked out once for each of them rather than once for each piece.
    std::array<PieceExtent, 256> extents;
    {
        Piece probe;
        for (size_t edges = 0; edges < extents.size(); ++edges) {
            probe.edges = static_cast<uint8_t>(edges);
            extents[edges] = pieceExtent(puzzle, probe);
        }
    }
    const BoardSize& board = puzzle.board;
    if (puzzle.spec.randomScatter) {
        for (int32_t i = 0; i < n; ++i) {
            Piece& p = pieces[i];
            const PieceExtent& e = extents[p.edges];
            p.x = rand(puzzle.random) * (board.baseBoardWidth - 4 - e.right + e.left) * inverseRandMax - e.left + 2;
            p.y = rand(puzzle.random) * (board.baseBoardHeight - 4 - e.bottom + e.top) * inverseRandMax - e.top + 2;
        }
        return;
    }

    const double colStep = static_cast<double>(board.baseBoardWidth - 4) / puzzle.columns;
    const double rowStep = static_cast<double>(board.baseBoardHeight - 4) / puzzle.rows;
    int32_t col = 0;
    int32_t row = 0;
    // The slots follow the z-order from the front.
    for (int32_t k = 0; k < n; ++k) {
        if (k + lookAhead < n)
            __builtin_prefetch(&pieces[order[static_cast<size_t>(k + lookAhead)]].x, 1);
        Piece* p = &pieces[order[static_cast<size_t>(k)]];
        const PieceExtent& e = extents[p->edges];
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
