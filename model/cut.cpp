// cut.cpp: the grid, the seeded seam bits and the freshly constructed pieces.
#include "model/cut.h"

#include "model/zOrder.h"
#include "raster/numeric.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <utility>
#include <vector>

namespace {

bool seamBit(const std::vector<uint8_t>& bits, int64_t i)
{
    return (bits[static_cast<size_t>(i >> 3)] >> (i & 7)) & 1;
}

// Every byte is the low 8 bits of one draw, although only one bit in 32 is
// used: the draws for V therefore start after all of those for H.
std::vector<uint8_t> drawSeamBytes(Random& random, int64_t count)
{
    std::vector<uint8_t> bytes(static_cast<size_t>(count));
    int32_t draws[1024];
    for (size_t at = 0; at < bytes.size(); at += std::size(draws)) {
        const size_t n = std::min(std::size(draws), bytes.size() - at);
        randFill(random, draws, n);
        for (size_t k = 0; k < n; ++k)
            bytes[at + k] = static_cast<uint8_t>(draws[k] & 0xFF);
    }
    return bytes;
}

} // namespace

bool cutPuzzle(Puzzle& puzzle, const PuzzleSpec& spec, int32_t pictureWidth, int32_t pictureHeight)
{
    puzzle.pieces.clear();
    puzzle.pieceCount = 0;
    markZOrderChanged(puzzle);
    // Two 16-bit factors: their product needs 64 bits before it is known
    // to fit the piece count.
    const int64_t count = int64_t{spec.columns} * int64_t{spec.rows};
    if (count == 0 || count > INT32_MAX || pictureWidth <= 0 || pictureHeight <= 0)
        return false;

    puzzle.spec = spec;
    puzzle.columns = spec.columns;
    puzzle.rows = spec.rows;
    puzzle.pieceCount = static_cast<int32_t>(count);

    srand(puzzle.random, spec.seed);
    const int64_t columns = puzzle.columns;
    const int64_t rows = puzzle.rows;
    const std::vector<uint8_t> h = drawSeamBytes(puzzle.random, 4 * (rows - 1) * columns);
    const std::vector<uint8_t> v = drawSeamBytes(puzzle.random, 4 * (columns - 1) * rows);

    puzzle.cellWidth = static_cast<double>(pictureWidth) / puzzle.columns;
    puzzle.cellHeight = static_cast<double>(pictureHeight) / puzzle.rows;
    puzzle.snapTolerance = puzzle.cellWidth * 0.2;
    if (puzzle.cellHeight * 0.2 < puzzle.snapTolerance)
        puzzle.snapTolerance = puzzle.cellHeight * 0.2;

    puzzle.bucketScaleX = 1.0 / (puzzle.cellWidth * 1.6);
    puzzle.bucketScaleY = 1.0 / (puzzle.cellHeight * 1.6);
    const int32_t g = floorInt(puzzle.board.boardWidth * puzzle.bucketScaleX);
    const int32_t gh = floorInt(puzzle.board.boardHeight * puzzle.bucketScaleY);
    puzzle.bucketColumns = g + 3;
    puzzle.bucketRows = gh + 3;
    puzzle.buckets.assign(static_cast<size_t>(puzzle.bucketColumns) * static_cast<size_t>(puzzle.bucketRows), nullptr);
    constexpr int32_t neighbourhood[9][2] = {{0, 0}, {0, -1}, {1, -1}, {1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}};
    for (size_t k = 0; k < 9; ++k)
        puzzle.bucketOffsets[k] = neighbourhood[k][0] + puzzle.bucketColumns * neighbourhood[k][1];

    // Each piece is made and filled in while its record is in the cache:
    // with tens of thousands of them the array is far larger than the caches.
    // The links point into the array's storage, which never moves again.
    decltype(puzzle.pieces) made;
    made.reserve(static_cast<size_t>(puzzle.pieceCount));
    Piece* pieces = made.data();
    for (int32_t i = 0, c = 0, r = 0; i < puzzle.pieceCount; ++i) {
        Piece& p = made.emplace_back();
        p.groupNext = p.groupPrev = &p;
        p.group = p.shapeClass = i;
        p.zNext = i + 1 < puzzle.pieceCount ? &pieces[i + 1] : nullptr;
        p.zPrev = i > 0 ? &pieces[i - 1] : nullptr;
        // Every shape class holds the piece alone, so its shape ring is itself.
        p.shapeNext = &p;
        p.bucket = p.pruneMark = -1;
        uint8_t edges = static_cast<uint8_t>((r != 0 ? 1 : 0) | (c != columns - 1 ? 2 : 0) | (r != rows - 1 ? 4 : 0) |
                                             (c != 0 ? 8 : 0));
        // A set seam bit puts the knob on the later piece (below, or right).
        if ((edges & 1) && seamBit(h, (r - 1) * columns + c))
            edges |= 0x10;
        if ((edges & 2) && !seamBit(v, c * rows + r))
            edges |= 0x20;
        if ((edges & 4) && !seamBit(h, r * columns + c))
            edges |= 0x40;
        if ((edges & 8) && seamBit(v, (c - 1) * rows + r))
            edges |= 0x80;
        p.edges = edges;
        if (++c == columns) {
            c = 0;
            ++r;
        }
    }
    puzzle.pieces = std::move(made);
    puzzle.zFront = &pieces[0];
    puzzle.zBack = &pieces[puzzle.pieceCount - 1];
    puzzle.selectionHead = puzzle.selectionTail = nullptr;
    return true;
}
