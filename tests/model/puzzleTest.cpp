#include "tests/support/carried.h"

#include "model/scatter.h"
#include "raster/numeric.h"

#include <gtest/gtest.h>

#include <algorithm>

TEST(Puzzle, BoardSize)
{
    EXPECT_EQ(boardSizeForPicture(1920, 1200, false), (BoardSize{2880, 1800, 2880, 1800}));
    EXPECT_EQ(boardSizeForPicture(1920, 1200, true), (BoardSize{2880, 1800, 2880, 3600}));
    EXPECT_EQ(boardSizeForPicture(1000, 1200, true), (BoardSize{1500, 1800, 3000, 1800}));
    // Equal sides lengthen the height; 1.5 × 3 = 4.5 rounds to even.
    EXPECT_EQ(boardSizeForPicture(3, 3, true), (BoardSize{4, 4, 4, 8}));
}

TEST(Puzzle, CandidatePoolBlockRule)
{
    CandidatePool pool;
    resetCandidatePool(pool);
    std::vector<int32_t> cells(8192, 7);
    // 8000 entries, then 192 that end exactly at byte 32768: same block.
    placeCandidates(pool, cells.data(), 8000);
    placeCandidates(pool, cells.data(), 192);
    EXPECT_EQ(pool.blocks.size(), 1u);
    // One more entry would end beyond it: a new block.
    int32_t* at = placeCandidates(pool, cells.data(), 1);
    EXPECT_EQ(pool.blocks.size(), 2u);
    EXPECT_EQ(at, pool.blocks[1].entries.get());
}

TEST(Puzzle, CandidateListLongerThanABlockGetsABlockOfItsOwn)
{
    // A saved game may carry such a list; it must land whole, and the lists
    // around it stay where the block rule puts them.
    CandidatePool pool;
    resetCandidatePool(pool);
    std::vector<int32_t> cells(9000);
    for (size_t i = 0; i < cells.size(); ++i)
        cells[i] = static_cast<int32_t>(i);
    const int32_t five[5] = {1, 2, 3, 4, 5};
    placeCandidates(pool, five, 5);
    int32_t* const longList = placeCandidates(pool, cells.data(), 9000);
    int32_t* const after = placeCandidates(pool, five, 5);
    ASSERT_EQ(pool.blocks.size(), 3u);
    EXPECT_EQ(longList, pool.blocks[1].entries.get());
    EXPECT_EQ(after, pool.blocks[2].entries.get());
    EXPECT_TRUE(std::equal(cells.begin(), cells.end(), longList));
    EXPECT_EQ(after[4], 5);
}

TEST(Puzzle, CarriedScatterUsesOneBlockOf5760Bytes)
{
    Puzzle puzzle;
    cutFor(puzzle, carriedSpec());
    scatterPieces(puzzle);
    ASSERT_EQ(puzzle.candidatePool.blocks.size(), 1u);
    EXPECT_EQ(puzzle.candidatePool.blocks[0].used * 4, 5760);
}

TEST(Puzzle, ExtentOfACornerWithSocketsIsItsCell)
{
    Puzzle puzzle;
    cutFor(puzzle, carriedSpec());
    Piece& p = puzzle.pieces[0];
    p.edges = 0x06; // inner right and bottom, both sockets
    p.x = 100;
    p.y = 200;
    const PieceExtent e = pieceExtent(puzzle, p);
    EXPECT_EQ(e.left, 80);
    EXPECT_EQ(e.top, 180);
    EXPECT_EQ(e.right, 120);
    EXPECT_EQ(e.bottom, 220);
    p.edges = 0x66; // both with knobs
    const PieceExtent k = pieceExtent(puzzle, p);
    EXPECT_EQ(k.right, 130);
    EXPECT_EQ(k.bottom, 230);
}

TEST(Puzzle, OnePieceIsCompleteAtOnce)
{
    PuzzleSpec spec = carriedSpec();
    spec.columns = 1;
    spec.rows = 1;
    Puzzle puzzle;
    cutFor(puzzle, spec, 40, 40);
    EXPECT_TRUE(puzzleComplete(puzzle));
    Puzzle carried;
    cutFor(carried, carriedSpec());
    EXPECT_FALSE(puzzleComplete(carried));
}

TEST(Puzzle, RefreshPieceKeepsGroupsOnOneLattice)
{
    Puzzle puzzle;
    cutFor(puzzle, carriedSpec());
    scatterPieces(puzzle);
    PieceScale scale;
    scale.zoomX = scale.zoomY = 0.675;
    scale.cell = cellMetricsFor(0.675, 0.675, 40, 40);
    scale.zoomedBoardWidth = 1944;
    scale.zoomedBoardHeight = 2430;
    // Join pieces 0 and 1 by hand: 1 lies one cell right of 0.
    Piece& a = puzzle.pieces[0];
    Piece& b = puzzle.pieces[1];
    a.x = 70.3;
    a.y = 100.1;
    b.x = a.x + 40;
    b.y = a.y;
    a.groupNext = a.groupPrev = &b;
    b.groupNext = b.groupPrev = &a;
    refreshPiece(puzzle, a, true, scale);
    refreshPiece(puzzle, b, false, scale);
    EXPECT_EQ(a.cellLeft, roundNearest((70.3 - 20) * 0.675));
    EXPECT_EQ(b.cellLeft, a.cellLeft + 27);
    EXPECT_EQ(b.cellTop, a.cellTop);
    EXPECT_EQ(b.sourceLeft, a.sourceLeft + 27);
    // Both share the bucket of row floor(100.1 / 64) + 1, column floor(70.3 / 64) + 1.
    EXPECT_EQ(a.bucket, 2 * puzzle.bucketColumns + 2);
    EXPECT_EQ(puzzle.buckets[static_cast<size_t>(a.bucket)], &b); // b was filed last, at the head
    EXPECT_EQ(b.bucketNext, &a);
    // Moving a away unlinks it from the shared bucket.
    a.x = 1000;
    refreshPiece(puzzle, a, true, scale);
    EXPECT_EQ(b.bucketNext, nullptr);
    // The bounds grow by tab + 1 for outward knobs and stop at the board.
    a.edges = 0xFF;
    a.x = 20;
    a.y = 20;
    refreshPiece(puzzle, a, true, scale);
    EXPECT_EQ(a.bounds, (Rect{0, 0, 27 + 7, 27 + 7}));
}
