// puzzle.h: the puzzle state and the piece records that every other part reads.
#pragma once

#include "model/puzzleSpec.h"
#include "model/random.h"
#include "raster/knobOutline.h"
#include "raster/rect.h"
#include "raster/surface.h"

#include <array>
#include <cstdint>
#include <limits>
#include <new>
#include <memory>
#include <vector>

struct Piece;

// Memory for the piece array: large arrays go on huge pages, like large
// surfaces. The pieces are visited in z-order, all over the array, and with
// small pages nearly every piece would cost a page-table walk.
template <typename T>
struct PieceArrayAllocator {
    using value_type = T;
    PieceArrayAllocator() = default;
    template <typename U>
    PieceArrayAllocator(const PieceArrayAllocator<U>&) noexcept
    {
    }
    T* allocate(size_t n)
    {
        if (n > std::numeric_limits<size_t>::max() / sizeof(T))
            throw std::bad_array_new_length();
        SurfaceStorage block = allocateSurfaceMemory(n * sizeof(T), false);
        if (!block)
            throw std::bad_alloc();
        return reinterpret_cast<T*>(block.release());
    }
    void deallocate(T* p, size_t) noexcept { SurfaceMemoryFree{}(reinterpret_cast<uint8_t*>(p)); }
    friend bool operator==(const PieceArrayAllocator&, const PieceArrayAllocator&) { return true; }
};

// Storage for every candidate list: blocks of 32768 bytes filled back to back
// (a longer list has a block of its own, as long as it is). Blocks never
// move, so the piece pointers into them stay valid until the pool is rebuilt.
struct CandidatePool {
    static constexpr int32_t blockEntries = 8192; // 32768 bytes of int32
    // The data model speaks of at most 20 blocks; that limit is only reached
    // beyond 163,840 pieces, far past the saved game's 32,767, so the pool
    // simply grows instead of overrunning.
    static constexpr int32_t nominalBlocks = 20;
    struct Block {
        std::unique_ptr<int32_t[]> entries;
        int32_t used = 0; // entries in use
    };
    std::vector<Block> blocks;
};

// Starts the pool afresh with one empty block.
void resetCandidatePool(CandidatePool& pool);
// Copies n cells into the current block (a new block when they would end
// beyond its 32768 bytes, as long as the list when that is longer) and
// returns where they now live.
int32_t* placeCandidates(CandidatePool& pool, const int32_t* cells, int32_t n);

// Sides are numbered 0 top, 1 right, 2 bottom, 3 left throughout.
struct Piece {
    // Bits 0–3: the side is inner (it has a neighbour cell). Bits 4–7: the tab
    // on that side points outward (a knob); clear on an inner side: a socket.
    uint8_t edges = 0;
    // Cell being removed from candidates while that removal runs, -1
    // otherwise; beside edges, where it fills what would be padding.
    int32_t pruneMark = -1;
    std::array<Piece*, 4> neighbours{}; // joined piece per side, or null
    double x = 0;                       // board pixels: centre of the home cell
    double y = 0;
    double occupancy = 0;
    int32_t group = 0;
    int32_t shapeClass = 0;
    Piece* groupNext = nullptr; // ring of the group; a loose piece points to itself
    Piece* groupPrev = nullptr;
    int32_t candidateCount = 0;
    int32_t bucket = -1;
    Piece* bucketNext = nullptr;
    Piece* bucketPrev = nullptr; // null: the piece heads its bucket
    int32_t* candidates = nullptr; // candidateCount cells, in the candidate pool
    int32_t cellLeft = 0;          // view pixels on the zoomed board
    int32_t cellTop = 0;
    int32_t sourceLeft = 0; // the home cell's corner in the zoomed picture
    int32_t sourceTop = 0;
    Rect bounds;            // cell plus outward tabs, clipped to the zoomed board
    double dragX = 0; // x, y when the current drag began
    double dragY = 0;
    Piece* zNext = nullptr; // towards the back
    Piece* zPrev = nullptr; // towards the front
    Piece* shapeNext = nullptr;
    Piece* conflictNext = nullptr;
    Piece* selectNext = nullptr;
    // Place in the z-order, growing towards the back; only the order of the
    // ranks means anything, and only while the puzzle's ranks are not stale.
    int64_t zRank = 0;
};

inline constexpr bool sideIsInner(uint8_t edges, int side) { return (edges >> side) & 1; }
inline constexpr bool sideHasTab(uint8_t edges, int side) { return (edges >> (side + 4)) & 1; }

// Board size in picture pixels: the base board where a new game is laid out,
// and the full board (after the optional lengthening) that bounds every move.
struct BoardSize {
    int32_t baseBoardWidth = 0;
    int32_t baseBoardHeight = 0;
    int32_t boardWidth = 0;
    int32_t boardHeight = 0;
    friend constexpr bool operator==(const BoardSize&, const BoardSize&) = default;
};

BoardSize boardSizeForPicture(int32_t pictureWidth, int32_t pictureHeight, bool extendBoard);

// The zoom commands keep a zoomed cell within these view pixels (a game
// starts at zoom 1 whatever its cell size, and may stay beyond them there).
inline constexpr double smallestZoomedCell = 8;
inline constexpr double largestZoomedCell = 250;

// What refreshPiece needs of the board view at the current zoom.
struct PieceScale {
    double zoomX = 1;
    double zoomY = 1;
    CellMetrics cell;
    int32_t zoomedBoardWidth = 0;
    int32_t zoomedBoardHeight = 0;
};

struct Puzzle {
    PuzzleSpec spec;
    int32_t columns = 0;
    int32_t rows = 0;
    int32_t pieceCount = 0;
    // Allocated once by the cut and never resized: pieces point at each other.
    std::vector<Piece, PieceArrayAllocator<Piece>> pieces;
    double cellWidth = 0; // picture pixels
    double cellHeight = 0;
    double snapTolerance = 0;
    BoardSize board;
    Piece* zFront = nullptr;
    Piece* zBack = nullptr;
    Piece* selectionHead = nullptr;
    Piece* selectionTail = nullptr;
    // Spatial buckets of 1.6 × 1.6 cells with a border of empty buckets, so
    // that the nine neighbourhood offsets never leave the array.
    std::vector<Piece*> buckets;
    int32_t bucketColumns = 0;
    int32_t bucketRows = 0;
    double bucketScaleX = 0;
    double bucketScaleY = 0;
    std::array<int32_t, 9> bucketOffsets{};
    CandidatePool candidatePool;
    // Set whenever the z-order was relinked other than by the run surgery of
    // zOrder.h, which keeps the ranks in order itself.
    bool zRanksStale = true;
    Random random;
};

// The cell beside cell on side (0 above, 1 right, 2 below, 3 left), or -1
// at the edge of the grid: no wrapping from one row into the next.
inline int32_t cellBeside(const Puzzle& puzzle, int32_t cell, int side)
{
    const int32_t column = cell % puzzle.columns;
    const int32_t row = cell / puzzle.columns;
    switch (side) {
    case 0:
        return row > 0 ? cell - puzzle.columns : -1;
    case 1:
        return column + 1 < puzzle.columns ? cell + 1 : -1;
    case 2:
        return row + 1 < puzzle.rows ? cell + puzzle.columns : -1;
    default:
        return column > 0 ? cell - 1 : -1;
    }
}

inline int32_t pieceIndex(const Puzzle& puzzle, const Piece& piece)
{
    return static_cast<int32_t>(&piece - puzzle.pieces.data());
}

struct PieceExtent {
    double left = 0;
    double top = 0;
    double right = 0;
    double bottom = 0;
};

// The piece's cell and outward knobs in board pixels at its current position.
PieceExtent pieceExtent(const Puzzle& puzzle, const Piece& piece);

// Brings cellLeft, cellTop, sourceLeft, sourceTop, bounds and the bucket up to
// date after x, y or the zoom changed. With own false the lattice position is
// taken from groupPrev, already refreshed, so a group's members never drift
// apart by a pixel. Whoever keeps copies of the bounds, or pending repaint
// that the move makes stale, refreshes through a wrapper of its own.
void refreshPiece(Puzzle& puzzle, Piece& piece, bool own, const PieceScale& scale);
// The zoomed cell corner refreshPiece gives a piece at (x, y) by its own position.
Point ownCellCorner(const Puzzle& puzzle, double x, double y, const PieceScale& scale);

// True when every piece carries the group of piece 0.
bool puzzleComplete(const Puzzle& puzzle);
// The number of groups, a loose piece counting as one; 0 without pieces.
int32_t groupCount(const Puzzle& puzzle);
// How far the puzzle is put together: (pieces − groups) ÷ (pieces − 1),
// 0 at the start and 1 once solved; a puzzle of one piece is solved.
double puzzleProgress(const Puzzle& puzzle);

// Group run ends in the z-order: the members of a group lie next to each other.
Piece* frontOfGroup(Piece& piece);
Piece* backOfGroup(Piece& piece);
int32_t groupSize(const Piece& piece);
