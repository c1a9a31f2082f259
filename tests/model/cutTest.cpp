/*
 * Pins the seeded random generator, the cutting of a picture into pieces and the limits on a
 * puzzle's shape. One seed and one grid of 48 by 30 serve as the reference: their draws, edge
 * bytes and bucket layout are compared with fixed numbers, so a change in the order or number of
 * draws shows up here. Other grids are checked by rules instead, such as neighbours having to
 * agree about the seam between them. The last tests cover refusals, where a grid must be turned
 * down before its piece count can wrap.
 */
#include "tests/support/carried.h"

#include "model/puzzleLimits.h"

#include <gtest/gtest.h>

#include <vector>

TEST(Random, FirstDrawsOfTheCarriedSeed)
{
    Random r;
    srand(r, 0x4FCF3D22);
    const int32_t expected[] = {21595, 15550, 29484, 19472};
    for (int32_t e : expected)
        EXPECT_EQ(rand(r), e);
}

TEST(Random, FilledDrawsAreTheDrawsOneByOne)
{
    struct Case {
        const char* name;
        size_t count;
    };
    // Below sixteen draws one at a time; from there eight side by side and
    // the rest one at a time.
    constexpr Case cases[] = {{"none", 0}, {"one", 1}, {"fifteen", 15}, {"sixteen", 16},
                              {"seventeen", 17}, {"a thousand and three", 1003}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Random one, filled;
        srand(one, 0x4FCF3D22);
        srand(filled, 0x4FCF3D22);
        // The extra last element keeps its -1 unless randFill writes past count; it also gives the
        // empty case a real buffer.
        std::vector<int32_t> draws(c.count + 1, -1);
        randFill(filled, draws.data(), c.count);
        for (size_t i = 0; i < c.count; ++i)
            ASSERT_EQ(draws[i], rand(one)) << "draw " << i;
        EXPECT_EQ(draws[c.count], -1);
        // Both generators go on alike.
        EXPECT_EQ(filled.state, one.state);
        EXPECT_EQ(rand(filled), rand(one));
    }
}

TEST(Random, SeamBytesAreTheLowBytesOfTheDraws)
{
    // H starts with the first draws, V after 5568 of them.
    Random r;
    srand(r, 0x4FCF3D22);
    // These are the low bytes of the draws pinned in the first test: 21595 is 0x545B, which gives
    // 0x5B, and 15550 is 0x3CBE, which gives 0xBE.
    const uint8_t h[] = {0x5B, 0xBE, 0x2C, 0x10};
    for (uint8_t b : h)
        EXPECT_EQ(rand(r) & 0xFF, b);
    // Four draws are already used, so the count starts at 4 and stops at 4 * 29 * 48 = 5568: four
    // draws for each of 48 columns along the 29 seams between 30 rows. Checking more bytes of H
    // means moving the start as well.
    for (int i = 4; i < 4 * 29 * 48; ++i)
        rand(r);
    const uint8_t v[] = {0x02, 0x84, 0xA9, 0x2D};
    for (uint8_t b : v)
        EXPECT_EQ(rand(r) & 0xFF, b);
}

TEST(Cut, CarriedGrid)
{
    Puzzle puzzle;
    cutFor(puzzle, carriedSpec());
    EXPECT_EQ(puzzle.pieceCount, 1440);
    EXPECT_EQ(puzzle.cellWidth, 40);
    EXPECT_EQ(puzzle.cellHeight, 40);
    EXPECT_EQ(puzzle.snapTolerance, 8);
    EXPECT_EQ(puzzle.board, (BoardSize{2880, 1800, 2880, 3600}));
    const uint8_t row0[] = {0x26, 0x2E, 0x4E, 0xAE, 0x0E, 0xEE};
    const uint8_t row1[] = {0x57, 0xBF, 0x6F, 0x1F, 0xFF, 0x2F};
    for (int c = 0; c < 6; ++c) {
        SCOPED_TRACE(c);
        EXPECT_EQ(puzzle.pieces[static_cast<size_t>(c)].edges, row0[c]);
        // Pieces are stored row by row, so index 48 starts the second row. The low four bits mark
        // inner sides, from bit 0: above, right, below, left. The corner 0x26 has 6, right and
        // below; 0x57 under it has 7, as it also has a neighbour above.
        EXPECT_EQ(puzzle.pieces[static_cast<size_t>(48 + c)].edges, row1[c]);
    }
    // Buckets: floor(2880 / 64) + 3 columns, floor(3600 / 64) + 3 rows.
    EXPECT_EQ(puzzle.bucketColumns, 48);
    EXPECT_EQ(puzzle.bucketRows, 59);
    // Offsets are steps in a row-by-row bucket array: -48 is the bucket straight above, -49 the
    // one above and to the left. The 48 is bucketColumns, which here merely equals the number of
    // piece columns.
    EXPECT_EQ(puzzle.bucketOffsets[1], -48);
    EXPECT_EQ(puzzle.bucketOffsets[8], -49);
}

TEST(Cut, ConstructionState)
{
    Puzzle puzzle;
    cutFor(puzzle, carriedSpec());
    for (int32_t i = 0; i < puzzle.pieceCount; ++i) {
        const Piece& p = puzzle.pieces[static_cast<size_t>(i)];
        // A fresh piece is a ring of one in both its group and its shape list, and its group
        // number is its own index. The links are addresses of elements of puzzle.pieces, so moving
        // those elements after the cut would leave them dangling.
        ASSERT_EQ(p.groupNext, &p);
        ASSERT_EQ(p.shapeNext, &p);
        ASSERT_EQ(p.group, i);
        ASSERT_EQ(p.bucket, -1);
        ASSERT_EQ(p.zPrev, i ? &puzzle.pieces[static_cast<size_t>(i - 1)] : nullptr);
    }
    EXPECT_EQ(puzzle.zFront, &puzzle.pieces[0]);
    EXPECT_EQ(puzzle.zBack, &puzzle.pieces[1439]);
}

TEST(Cut, EverySeamHasOneKnobAndOneSocket)
{
    struct Case {
        const char* name;
        uint16_t columns, rows;
        uint32_t seed;
        int32_t width, height;
    };
    constexpr Case cases[] = {
        {"carried", 48, 30, 0x4FCF3D22, 1920, 1200},
        {"one row", 7, 1, 99, 700, 90},
        {"one column", 1, 9, 5, 50, 1000},
        {"one piece", 1, 1, 0, 10, 10},
        {"cells not whole pixels", 13, 7, 0xDEADBEEF, 1001, 333},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PuzzleSpec spec = carriedSpec();
        spec.columns = c.columns;
        spec.rows = c.rows;
        spec.seed = c.seed;
        Puzzle puzzle;
        cutFor(puzzle, spec, c.width, c.height);
        ASSERT_EQ(puzzle.pieceCount, c.columns * c.rows);
        for (int32_t r = 0; r < c.rows; ++r)
            for (int32_t col = 0; col < c.columns; ++col) {
                const uint8_t e = puzzle.pieces[static_cast<size_t>(r * c.columns + col)].edges;
                EXPECT_EQ(e & 1, r != 0 ? 1 : 0);
                EXPECT_EQ((e >> 1) & 1, col != c.columns - 1 ? 1 : 0);
                // Outer sides never carry a tab bit.
                for (int s = 0; s < 4; ++s) {
                    if (!sideIsInner(e, s)) {
                        EXPECT_FALSE(sideHasTab(e, s));
                    }
                }
                // Each seam is checked once, from the piece on its left or above it; the last
                // column and row have no partner on that side. Exactly one of the two facing sides
                // must have the tab.
                if (col + 1 < c.columns) {
                    const uint8_t right = puzzle.pieces[static_cast<size_t>(r * c.columns + col + 1)].edges;
                    EXPECT_NE(sideHasTab(e, 1), sideHasTab(right, 3));
                }
                if (r + 1 < c.rows) {
                    const uint8_t below = puzzle.pieces[static_cast<size_t>((r + 1) * c.columns + col)].edges;
                    EXPECT_NE(sideHasTab(e, 2), sideHasTab(below, 0));
                }
            }
    }
}

TEST(Cut, SameSpecSamePiecesAndTheSeedOnlyTurnsTabs)
{
    Puzzle a;
    Puzzle b;
    Puzzle c;
    cutFor(a, carriedSpec());
    cutFor(b, carriedSpec());
    PuzzleSpec other = carriedSpec();
    other.seed = 1;
    cutFor(c, other);
    int differ = 0;
    for (size_t i = 0; i < 1440; ++i) {
        ASSERT_EQ(a.pieces[i].edges, b.pieces[i].edges);
        // The low four bits depend on the place in the grid alone, so another seed may change only
        // the upper ones.
        EXPECT_EQ(a.pieces[i].edges & 0x0F, c.pieces[i].edges & 0x0F);
        differ += a.pieces[i].edges != c.pieces[i].edges;
    }
    EXPECT_GT(differ, 100);
}

TEST(Cut, GridsWithoutPiecesOrBeyondCountingAreRefused)
{
    struct Case {
        const char* name;
        uint16_t columns, rows;
    };
    // 65535 × 65535 overflows a 32-bit count into a negative one.
    constexpr Case cases[] = {{"no column", 0, 5}, {"no row", 5, 0}, {"65535 x 65535", 65535, 65535}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PuzzleSpec spec = carriedSpec();
        spec.columns = c.columns;
        spec.rows = c.rows;
        Puzzle puzzle;
        // cutPuzzle is called directly here, so the board is filled in first; a refusal must still
        // leave no pieces and a count of 0.
        puzzle.board = boardSizeForPicture(100, 100, true);
        EXPECT_FALSE(cutPuzzle(puzzle, spec, 100, 100));
        EXPECT_TRUE(puzzle.pieces.empty());
        EXPECT_EQ(puzzle.pieceCount, 0);
    }
}

TEST(PuzzleLimits, GridAndPictureOfAPlayablePuzzle)
{
    struct Case {
        const char* name;
        // 64 bits hold these products without wrapping, 65535 * 65535 included.
        int64_t columns, rows, width, height;
        PuzzleShapeError error;
    };
    // The cases sit on both sides of each limit: 217 * 151 = 32767 pieces pass and 256 * 128 =
    // 32768 do not; 10001 * 9999 = 99999999 pixels pass, as do exactly 100 million. 159 / 20 is
    // 7.95, short of 8. The 65535 grid would also have cells that are too small, so the piece
    // count has to be judged before the cell size.
    constexpr Case cases[] = {
        {"the carried puzzle", 48, 30, 1920, 1200, PuzzleShapeError::none},
        {"no column", 0, 5, 1920, 1200, PuzzleShapeError::noGrid},
        {"no row", 5, 0, 1920, 1200, PuzzleShapeError::noGrid},
        {"32767 pieces of 8 x 8", 217, 151, 1736, 1208, PuzzleShapeError::none},
        {"one row of 2047 cells of 8", 2047, 1, 16376, 8, PuzzleShapeError::none},
        {"32768 pieces", 256, 128, 4096, 2048, PuzzleShapeError::tooManyPieces},
        {"65535 x 65535, beyond 32 bits", 65535, 65535, 1920, 1200, PuzzleShapeError::tooManyPieces},
        {"a side of 16384", 2, 2, 16384, 16, PuzzleShapeError::pictureTooLarge},
        {"100 megapixels", 2, 2, 12500, 8000, PuzzleShapeError::none},
        {"just below 100 megapixels", 2, 2, 10001, 9999, PuzzleShapeError::none},
        {"100 megapixels and a row", 2, 2, 12500, 8001, PuzzleShapeError::pictureTooLarge},
        {"cells of exactly 8 x 8", 20, 12, 160, 96, PuzzleShapeError::none},
        {"cells a pixel short of 8 wide", 20, 12, 159, 96, PuzzleShapeError::cellsTooSmall},
        {"cells a pixel short of 8 high", 20, 12, 160, 95, PuzzleShapeError::cellsTooSmall},
        {"no picture", 1, 1, 0, 0, PuzzleShapeError::cellsTooSmall},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(checkPuzzleShape(c.columns, c.rows, c.width, c.height), c.error);
    }
}
