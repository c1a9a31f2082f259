// puzzle.cpp: the shared piece operations: extent, view refresh with bucket filing, completion.
#include "model/puzzle.h"

#include "raster/numeric.h"

#include <algorithm>
#include <cassert>
#include <cstring>

void resetCandidatePool(CandidatePool& pool)
{
    pool.blocks.clear();
    pool.blocks.push_back({std::make_unique<int32_t[]>(CandidatePool::blockEntries), 0});
}

int32_t* placeCandidates(CandidatePool& pool, const int32_t* cells, int32_t n)
{
    assert(n >= 0);
    if (pool.blocks.empty())
        resetCandidatePool(pool);
    // A list that would end beyond the block's 32768 bytes starts a new block;
    // one ending exactly there still fits. A list longer than a whole block,
    // which only a saved game can bring, gets a block of its own as long as
    // the list; nothing follows it there, since it ends beyond 32768 bytes.
    if (int64_t{pool.blocks.back().used} * 4 + int64_t{n} * 4 > int64_t{CandidatePool::blockEntries} * 4) {
        const size_t entries = static_cast<size_t>(std::max(n, CandidatePool::blockEntries));
        pool.blocks.push_back({std::make_unique<int32_t[]>(entries), 0});
    }
    CandidatePool::Block& block = pool.blocks.back();
    int32_t* at = block.entries.get() + block.used;
    std::copy_n(cells, n, at);
    block.used += n;
    return at;
}

BoardSize boardSizeForPicture(int32_t pictureWidth, int32_t pictureHeight, bool extendBoard)
{
    BoardSize b;
    const int32_t w = roundNearest(1.5 * pictureWidth);
    const int32_t h = roundNearest(1.5 * pictureHeight);
    b.baseBoardWidth = b.boardWidth = w;
    b.baseBoardHeight = b.boardHeight = h;
    if (extendBoard) {
        // The shorter side grows once more; equal sides lengthen the height.
        if (b.boardWidth < b.boardHeight)
            b.boardWidth += w;
        else
            b.boardHeight += h;
    }
    return b;
}

PieceExtent pieceExtent(const Puzzle& puzzle, const Piece& piece)
{
    PieceExtent e;
    e.left = piece.x - puzzle.cellWidth * 0.5;
    e.top = piece.y - puzzle.cellHeight * 0.5;
    e.right = piece.x + puzzle.cellWidth * 0.5;
    e.bottom = piece.y + puzzle.cellHeight * 0.5;
    const uint8_t edges = piece.edges;
    if (sideIsInner(edges, 0) && sideHasTab(edges, 0))
        e.top -= puzzle.cellHeight * 0.25;
    if (sideIsInner(edges, 1) && sideHasTab(edges, 1))
        e.right += puzzle.cellWidth * 0.25;
    if (sideIsInner(edges, 2) && sideHasTab(edges, 2))
        e.bottom += puzzle.cellHeight * 0.25;
    if (sideIsInner(edges, 3) && sideHasTab(edges, 3))
        e.left -= puzzle.cellWidth * 0.25;
    return e;
}

namespace {

void fileInBucket(Puzzle& puzzle, Piece& piece)
{
    // Pieces stay on the board, so these land inside the border of empty
    // buckets; the clamp only matters for positions a damaged file could
    // carry, and keeps every neighbourhood offset inside the array.
    const int32_t column = std::clamp(floorInt(piece.x * puzzle.bucketScaleX) + 1, 1, puzzle.bucketColumns - 2);
    const int32_t row = std::clamp(floorInt(piece.y * puzzle.bucketScaleY) + 1, 1, puzzle.bucketRows - 2);
    const int32_t bucket = row * puzzle.bucketColumns + column;
    if (bucket == piece.bucket)
        return;
    if (piece.bucket != -1) {
        if (piece.bucketPrev)
            piece.bucketPrev->bucketNext = piece.bucketNext;
        else
            puzzle.buckets[static_cast<size_t>(piece.bucket)] = piece.bucketNext;
        if (piece.bucketNext)
            piece.bucketNext->bucketPrev = piece.bucketPrev;
    }
    Piece*& head = puzzle.buckets[static_cast<size_t>(bucket)];
    piece.bucketPrev = nullptr;
    piece.bucketNext = head;
    if (head)
        head->bucketPrev = &piece;
    head = &piece;
    piece.bucket = bucket;
}

} // namespace

Point ownCellCorner(const Puzzle& puzzle, double x, double y, const PieceScale& scale)
{
    return {roundNearest((x - 0.5 * puzzle.cellWidth) * scale.zoomX), roundNearest((y - 0.5 * puzzle.cellHeight) * scale.zoomY)};
}

void refreshPiece(Puzzle& puzzle, Piece& piece, bool own, const PieceScale& scale)
{
    const int32_t cell = piece.candidates ? piece.candidates[0] : pieceIndex(puzzle, piece);
    const int32_t col = cell % puzzle.columns;
    const int32_t row = cell / puzzle.columns;
    const int32_t w = scale.cell.cellPixelWidth;
    const int32_t h = scale.cell.cellPixelHeight;
    if (own || !piece.groupPrev || piece.groupPrev == &piece) {
        const Point corner = ownCellCorner(puzzle, piece.x, piece.y, scale);
        piece.cellLeft = corner.x;
        piece.cellTop = corner.y;
        piece.sourceLeft = roundNearest(col * scale.zoomX * puzzle.cellWidth);
        piece.sourceTop = roundNearest(row * scale.zoomY * puzzle.cellHeight);
    } else {
        const Piece& prev = *piece.groupPrev;
        const int32_t prevCell = prev.candidates ? prev.candidates[0] : pieceIndex(puzzle, prev);
        const int32_t dc = col - prevCell % puzzle.columns;
        const int32_t dr = row - prevCell / puzzle.columns;
        piece.cellLeft = prev.cellLeft + dc * w;
        piece.cellTop = prev.cellTop + dr * h;
        piece.sourceLeft = prev.sourceLeft + dc * w;
        piece.sourceTop = prev.sourceTop + dr * h;
    }

    Rect b{piece.cellLeft, piece.cellTop, piece.cellLeft + w, piece.cellTop + h};
    const uint8_t edges = piece.edges;
    if (sideIsInner(edges, 0) && sideHasTab(edges, 0))
        b.top -= scale.cell.tabPixelHeight + 1;
    if (sideIsInner(edges, 1) && sideHasTab(edges, 1))
        b.right += scale.cell.tabPixelWidth + 1;
    if (sideIsInner(edges, 2) && sideHasTab(edges, 2))
        b.bottom += scale.cell.tabPixelHeight + 1;
    if (sideIsInner(edges, 3) && sideHasTab(edges, 3))
        b.left -= scale.cell.tabPixelWidth + 1;
    b.left = std::max(b.left, 0);
    b.top = std::max(b.top, 0);
    b.right = std::min(b.right, scale.zoomedBoardWidth);
    b.bottom = std::min(b.bottom, scale.zoomedBoardHeight);
    piece.bounds = b;

    fileInBucket(puzzle, piece);
}

bool puzzleComplete(const Puzzle& puzzle)
{
    if (puzzle.pieces.empty())
        return false;
    const int32_t group = puzzle.pieces[0].group;
    return std::all_of(puzzle.pieces.begin(), puzzle.pieces.end(), [&](const Piece& p) { return p.group == group; });
}

int32_t groupCount(const Puzzle& puzzle)
{
    // The cut gives each piece its index as group id and a join hands one
    // group's id to the other, so one flag a piece counts them. A saved game
    // may carry any 16-bit ids, one per group: those are sorted and counted.
    std::vector<uint8_t> seen(puzzle.pieces.size(), 0);
    std::vector<int32_t> others;
    int32_t count = 0;
    for (const Piece& p : puzzle.pieces) {
        if (p.group < 0 || static_cast<size_t>(p.group) >= seen.size()) {
            others.push_back(p.group);
            continue;
        }
        uint8_t& s = seen[static_cast<size_t>(p.group)];
        count += s == 0;
        s = 1;
    }
    std::sort(others.begin(), others.end());
    return count + static_cast<int32_t>(std::unique(others.begin(), others.end()) - others.begin());
}

double puzzleProgress(const Puzzle& puzzle)
{
    const int32_t n = static_cast<int32_t>(puzzle.pieces.size());
    if (n <= 1)
        return n == 1 ? 1.0 : 0.0;
    return static_cast<double>(n - groupCount(puzzle)) / (n - 1);
}

Piece* frontOfGroup(Piece& piece)
{
    Piece* p = &piece;
    do {
        if (!p->zPrev || p->zPrev->group != piece.group)
            return p;
        p = p->groupNext;
    } while (p != &piece);
    return &piece;
}

Piece* backOfGroup(Piece& piece)
{
    Piece* p = &piece;
    do {
        if (!p->zNext || p->zNext->group != piece.group)
            return p;
        p = p->groupNext;
    } while (p != &piece);
    return &piece;
}

int32_t groupSize(const Piece& piece)
{
    int32_t n = 0;
    const Piece* p = &piece;
    do {
        ++n;
        p = p->groupNext;
    } while (p != &piece);
    return n;
}
