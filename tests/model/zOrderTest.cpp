// zOrderTest.cpp: run surgery on the z-order and the ranks it keeps in order, or gives up as stale.
#include "tests/support/carried.h"

#include "model/scatter.h"
#include "model/zOrder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

std::vector<int32_t> frontToBack(const Puzzle& puzzle)
{
    std::vector<int32_t> order;
    for (const Piece* p = puzzle.zFront; p; p = p->zNext)
        order.push_back(pieceIndex(puzzle, *p));
    return order;
}

// Ranks grow strictly from the front to the back.
bool ranksInOrder(const Puzzle& puzzle)
{
    for (const Piece* p = puzzle.zFront; p && p->zNext; p = p->zNext)
        if (p->zRank >= p->zNext->zRank)
            return false;
    return true;
}

Puzzle rankedPuzzle()
{
    Puzzle puzzle;
    PuzzleSpec spec = carriedSpec();
    spec.columns = 6;
    spec.rows = 4;
    cutFor(puzzle, spec, 240, 160);
    scatterPieces(puzzle);
    rankZOrder(puzzle);
    return puzzle;
}

} // namespace

TEST(ZOrder, TheCutAndHandRelinkingMakeTheRanksStaleTheScatterRanksAfresh)
{
    Puzzle puzzle;
    cutFor(puzzle, carriedSpec());
    EXPECT_TRUE(puzzle.zRanksStale);
    rankZOrder(puzzle);
    EXPECT_FALSE(puzzle.zRanksStale);
    EXPECT_TRUE(ranksInOrder(puzzle));
    scatterPieces(puzzle);
    EXPECT_FALSE(puzzle.zRanksStale);
    EXPECT_TRUE(ranksInOrder(puzzle));
    // The same ranks that ranking the scattered list afresh gives.
    std::vector<int64_t> scattered;
    for (const Piece& p : puzzle.pieces)
        scattered.push_back(p.zRank);
    markZOrderChanged(puzzle);
    rankZOrder(puzzle);
    for (size_t i = 0; i < puzzle.pieces.size(); ++i)
        EXPECT_EQ(puzzle.pieces[i].zRank, scattered[i]);
    markZOrderChanged(puzzle);
    EXPECT_TRUE(puzzle.zRanksStale);
}

TEST(ZOrder, FreshRanksGiveTheOrderOfTheLinks)
{
    Puzzle puzzle = rankedPuzzle();
    std::vector<Piece*> order;
    ASSERT_TRUE(zOrderFromRanks(puzzle, order));
    std::vector<int32_t> indices;
    for (const Piece* p : order)
        indices.push_back(pieceIndex(puzzle, *p));
    EXPECT_EQ(indices, frontToBack(puzzle));

    // A run moved between two pieces takes ranks in their gap: no longer
    // those of a fresh ranking, though still in order.
    const std::vector<int32_t> links = frontToBack(puzzle);
    Piece& moved = puzzle.pieces[static_cast<size_t>(links[7])];
    unlinkRun(puzzle, moved, moved);
    insertRunBefore(puzzle, moved, moved, &puzzle.pieces[static_cast<size_t>(links[2])]);
    EXPECT_TRUE(ranksInOrder(puzzle));
    EXPECT_FALSE(zOrderFromRanks(puzzle, order));
    EXPECT_TRUE(order.empty());
    rankZOrder(puzzle);
    markZOrderChanged(puzzle);
    EXPECT_FALSE(zOrderFromRanks(puzzle, order));
    rankZOrder(puzzle);
    ASSERT_TRUE(zOrderFromRanks(puzzle, order));
    indices.clear();
    for (const Piece* p : order)
        indices.push_back(pieceIndex(puzzle, *p));
    EXPECT_EQ(indices, frontToBack(puzzle));
}

TEST(ZOrder, RunsMovedToTheFrontTheBackOrBetweenKeepTheRanksInOrder)
{
    struct Case {
        const char* name;
        int32_t first, last; // positions from the front of the run moved
        int32_t before;      // position (in the list before the move) it goes in front of; −1: the back
    };
    const Case cases[] = {
        {"a piece to the front", 5, 5, 0},
        {"a run to the front", 9, 12, 0},
        {"a piece to the back", 3, 3, -1},
        {"the front run to the back", 0, 2, -1},
        {"a run between two pieces", 14, 16, 4},
        {"a run one place further back", 2, 3, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Puzzle puzzle = rankedPuzzle();
        std::vector<int32_t> order = frontToBack(puzzle);
        Piece& first = puzzle.pieces[static_cast<size_t>(order[static_cast<size_t>(c.first)])];
        Piece& last = puzzle.pieces[static_cast<size_t>(order[static_cast<size_t>(c.last)])];
        Piece* before = c.before < 0 ? nullptr : &puzzle.pieces[static_cast<size_t>(order[static_cast<size_t>(c.before)])];
        unlinkRun(puzzle, first, last);
        insertRunBefore(puzzle, first, last, before);

        // The list as expected, and its ranks still valid and in its order.
        std::vector<int32_t> run(order.begin() + c.first, order.begin() + c.last + 1);
        order.erase(order.begin() + c.first, order.begin() + c.last + 1);
        const auto at = before ? std::find(order.begin(), order.end(), pieceIndex(puzzle, *before)) : order.end();
        order.insert(at, run.begin(), run.end());
        EXPECT_EQ(frontToBack(puzzle), order);
        EXPECT_FALSE(puzzle.zRanksStale);
        EXPECT_TRUE(ranksInOrder(puzzle));
    }
}

TEST(ZOrder, AGapFilledOverAndOverRunsOutAndTheRanksAreTakenAfresh)
{
    Puzzle puzzle = rankedPuzzle();
    Piece& anchor = *puzzle.zFront;
    int moves = 0;
    // Each piece goes directly behind the anchor, into half the gap the one before left.
    for (Piece* p = puzzle.zBack; !puzzle.zRanksStale && moves < 100; p = puzzle.zBack, ++moves) {
        unlinkRun(puzzle, *p, *p);
        insertRunAfter(puzzle, *p, *p, anchor);
        if (!puzzle.zRanksStale) {
            ASSERT_TRUE(ranksInOrder(puzzle)) << moves;
        }
    }
    EXPECT_TRUE(puzzle.zRanksStale);
    EXPECT_GT(moves, 10);
    const std::vector<int32_t> order = frontToBack(puzzle);
    rankZOrder(puzzle);
    EXPECT_FALSE(puzzle.zRanksStale);
    EXPECT_TRUE(ranksInOrder(puzzle));
    EXPECT_EQ(frontToBack(puzzle), order);
}

TEST(ZOrder, StaleRanksStayStaleThroughRunSurgery)
{
    Puzzle puzzle = rankedPuzzle();
    markZOrderChanged(puzzle);
    Piece& p = *puzzle.zBack;
    unlinkRun(puzzle, p, p);
    insertRunBefore(puzzle, p, p, puzzle.zFront);
    EXPECT_TRUE(puzzle.zRanksStale);
}

TEST(ZOrder, RaisingAndLoweringMoveWholeGroupRuns)
{
    // Pieces 2, 3 and 5, 6 (and 8, 9, 10 where named) are groups; the rest are loose.
    struct Case {
        const char* name;
        std::vector<int32_t> order; // front to back
        bool raise;                 // else lower
        int32_t piece;
        std::vector<int32_t> expected;
    };
    const Case cases[] = {
        {"a group raised to the front", {0, 1, 2, 3, 4}, true, 3, {2, 3, 0, 1, 4}},
        {"the front group raised stays", {2, 3, 0, 1}, true, 2, {2, 3, 0, 1}},
        {"a loose piece raised", {0, 1, 4}, true, 4, {4, 0, 1}},
        {"a loose piece lowered stays", {0, 1, 4}, false, 0, {0, 1, 4}},
        {"a group lowered behind the loose pieces, before the groups at the back",
         {0, 2, 3, 1, 4, 5, 6}, false, 2, {0, 1, 4, 2, 3, 5, 6}},
        {"a group lowered to the very back", {2, 3, 0, 1, 4}, false, 3, {0, 1, 4, 2, 3}},
        {"a group among the groups at the back stays", {0, 1, 5, 6, 2, 3}, false, 5, {0, 1, 5, 6, 2, 3}},
        {"a group lowered past a loose piece between two groups",
         {2, 3, 8, 9, 10, 1, 5, 6}, false, 2, {8, 9, 10, 1, 2, 3, 5, 6}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Puzzle puzzle = rankedPuzzle();
        for (const std::vector<int32_t>& group : std::vector<std::vector<int32_t>>{{2, 3}, {5, 6}, {8, 9, 10}}) {
            for (size_t k = 0; k < group.size(); ++k) {
                Piece& p = puzzle.pieces[static_cast<size_t>(group[k])];
                p.group = group[0];
                p.groupNext = &puzzle.pieces[static_cast<size_t>(group[(k + 1) % group.size()])];
                p.groupNext->groupPrev = &p;
            }
        }
        // The pieces of the case first, in its order; the others behind, untouched.
        std::vector<int32_t> order = c.order;
        for (int32_t i = 0; i < puzzle.pieceCount; ++i)
            if (std::find(c.order.begin(), c.order.end(), i) == c.order.end())
                order.push_back(i);
        if (!c.raise) {
            // Lowering looks from the back: only the case's pieces may be there.
            std::rotate(order.begin(), order.begin() + static_cast<ptrdiff_t>(c.order.size()), order.end());
        }
        linkZOrder(puzzle, order);
        Piece& p = puzzle.pieces[static_cast<size_t>(c.piece)];
        if (c.raise)
            raiseGroup(puzzle, p);
        else
            lowerGroup(puzzle, p);
        std::vector<int32_t> expected = order;
        const size_t at = c.raise ? 0 : order.size() - c.order.size();
        std::copy(c.expected.begin(), c.expected.end(), expected.begin() + static_cast<ptrdiff_t>(at));
        EXPECT_EQ(frontToBack(puzzle), expected);
        EXPECT_FALSE(puzzle.zRanksStale);
        EXPECT_TRUE(ranksInOrder(puzzle));
    }
}
