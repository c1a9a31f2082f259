#include "tests/support/carried.h"

#include "model/scatter.h"

#include <gtest/gtest.h>

#include <set>

TEST(Scatter, CarriedLayout)
{
    Puzzle puzzle;
    cutFor(puzzle, carriedSpec());
    scatterPieces(puzzle);
    const std::vector<int32_t> order = zOrder(puzzle);
    ASSERT_EQ(order.size(), 1440u);
    EXPECT_EQ(order.front(), 1344);
    EXPECT_EQ(order.back(), 183);
    EXPECT_EQ(pieceIndex(puzzle, *puzzle.zBack), 183);
    struct Expected {
        int32_t index;
        double x, y;
    };
    constexpr Expected first[] = {{1344, 23.242, 23.747}, {1119, 83.955, 34.585}, {883, 151.833, 32.000}};
    for (size_t k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        const Piece& p = puzzle.pieces[static_cast<size_t>(order[k])];
        EXPECT_EQ(order[k], first[k].index);
        EXPECT_NEAR(p.x, first[k].x, 0.0005);
        EXPECT_NEAR(p.y, first[k].y, 0.0005);
    }
}

TEST(Scatter, EveryPieceOnceAndInItsOwnGroup)
{
    Puzzle puzzle;
    cutFor(puzzle, carriedSpec());
    scatterPieces(puzzle);
    const std::vector<int32_t> order = zOrder(puzzle);
    EXPECT_EQ(std::set<int32_t>(order.begin(), order.end()).size(), 1440u);
    for (size_t i = 0; i < puzzle.pieces.size(); ++i) {
        const Piece& p = puzzle.pieces[i];
        ASSERT_EQ(p.candidateCount, 1);
        ASSERT_EQ(p.candidates[0], static_cast<int32_t>(i));
        ASSERT_EQ(p.groupNext, &p);
        ASSERT_EQ(p.occupancy, 0);
        // The zPrev links mirror the zNext links.
        if (p.zNext) {
            ASSERT_EQ(p.zNext->zPrev, &p);
        }
    }
}

TEST(Scatter, WideKnobbedPieceSitsTwoPixelsIntoItsSlot)
{
    // colStep is 59.916…; a piece with knobs left and right is 60 wide, so
    // its jitter span is negative, raised to 0, and its left edge lies 2
    // pixels right of the slot.
    Puzzle puzzle;
    cutFor(puzzle, carriedSpec());
    scatterPieces(puzzle);
    const double colStep = (2880.0 - 4) / 48;
    int slot = 0;
    int checked = 0;
    for (const Piece* p = puzzle.zFront; p; p = p->zNext, ++slot) {
        if (!(sideIsInner(p->edges, 1) && sideHasTab(p->edges, 1) && sideIsInner(p->edges, 3) && sideHasTab(p->edges, 3)))
            continue;
        // The last column may be pulled back inside the board instead.
        if (slot % 48 == 47)
            continue;
        const PieceExtent e = pieceExtent(puzzle, *p);
        EXPECT_NEAR(e.left, (slot % 48) * colStep + 2, 1e-9);
        ++checked;
    }
    EXPECT_GT(checked, 10);
}

// The random layout keeps every piece inside the base board; the loose grid
// only inside the full board, since its last row may reach a fraction of a
// pixel into the extension.
TEST(Scatter, LayoutsStayOnTheBoard)
{
    struct Case {
        const char* name;
        uint16_t columns, rows;
        uint32_t randomScatter, extendBoard;
        int32_t width, height;
    };
    constexpr Case cases[] = {
        {"grid, extended", 48, 30, 0, 1, 1920, 1200},
        {"random, extended", 48, 30, 1, 1, 1920, 1200},
        {"random, not extended", 20, 11, 1, 0, 1003, 517},
        {"grid, one row", 9, 1, 0, 1, 900, 100},
        {"grid, one column", 1, 9, 0, 0, 100, 900},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PuzzleSpec spec = carriedSpec();
        spec.columns = c.columns;
        spec.rows = c.rows;
        spec.randomScatter = c.randomScatter;
        spec.extendBoard = c.extendBoard;
        Puzzle puzzle;
        cutFor(puzzle, spec, c.width, c.height);
        scatterPieces(puzzle);
        for (const Piece& p : puzzle.pieces) {
            const PieceExtent e = pieceExtent(puzzle, p);
            EXPECT_GE(e.left, 2 - 1e-9);
            EXPECT_GE(e.top, 2 - 1e-9);
            const BoardSize& b = puzzle.board;
            EXPECT_LE(e.right, (c.randomScatter ? b.baseBoardWidth : b.boardWidth) - 2 + 1e-9);
            EXPECT_LE(e.bottom, (c.randomScatter ? b.baseBoardHeight : b.boardHeight) - 2 + 1e-9);
            // The grid starts within a fraction of a slot of the base board.
            EXPECT_LE(e.bottom, b.baseBoardHeight + 1);
        }
    }
}

TEST(Scatter, SameSpecSameGame)
{
    Puzzle a;
    Puzzle b;
    cutFor(a, carriedSpec());
    cutFor(b, carriedSpec());
    scatterPieces(a);
    scatterPieces(b);
    EXPECT_EQ(zOrder(a), zOrder(b));
    for (size_t i = 0; i < a.pieces.size(); ++i) {
        ASSERT_EQ(a.pieces[i].x, b.pieces[i].x);
        ASSERT_EQ(a.pieces[i].y, b.pieces[i].y);
    }
}
