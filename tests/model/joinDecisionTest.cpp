// joinDecisionTest.cpp: which groups a drop joins, on small puzzles laid out by hand, and the records after the join.
#include "tests/support/carried.h"
#include "tests/testSeed.h"

#include "model/joinDecision.h"
#include "model/scatter.h"
#include "model/zOrder.h"

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <vector>

namespace {

// 40 × 40 cells, so the tolerance is 8 board pixels; 4 × 3 pieces lie on a board of 240 × 360.
constexpr double cell = 40;
constexpr double originX = 60; // where piece 0 lies when the picture is solved
constexpr double originY = 60;
// A neighbour's offset per side: top, right, bottom, left.
constexpr double sideX[4] = {0, cell, 0, -cell};
constexpr double sideY[4] = {-cell, 0, cell, 0};

Piece& piece(Puzzle& puzzle, int32_t i) { return puzzle.pieces[static_cast<size_t>(i)]; }

// A cut and scattered puzzle of columns × rows pieces with every piece on
// one heap far from the solved place: pieces lying on one point never join,
// as neighbours are a cell apart.
Puzzle heapedPuzzle(int32_t columns, int32_t rows)
{
    Puzzle puzzle;
    PuzzleSpec spec = carriedSpec();
    spec.columns = static_cast<uint16_t>(columns);
    spec.rows = static_cast<uint16_t>(rows);
    cutFor(puzzle, spec, static_cast<int32_t>(columns * cell), static_cast<int32_t>(rows * cell));
    scatterPieces(puzzle);
    for (Piece& p : puzzle.pieces) {
        p.x = 180;
        p.y = 260;
    }
    return puzzle;
}

void placeSolved(Puzzle& puzzle, int32_t i, double dx, double dy)
{
    piece(puzzle, i).x = originX + (i % puzzle.columns) * cell + dx;
    piece(puzzle, i).y = originY + (i / puzzle.columns) * cell + dy;
}

// The y at which the piece's cell or bottom knob touches the bottom of the board.
double bottomLimit(Puzzle& puzzle, int32_t i)
{
    const Piece& p = piece(puzzle, i);
    return puzzle.board.boardHeight - (pieceExtent(puzzle, p).bottom - p.y);
}

// What the records keep after any joins: one z-order chain in which every
// group is one run, joined runs in descending home-cell order from the front;
// closed rings with one group id; mutual neighbour links one cell apart.
void expectJoinedRecords(const Puzzle& puzzle)
{
    std::set<int32_t> runsSeen;
    int32_t count = 0;
    ASSERT_TRUE(puzzle.zFront && !puzzle.zFront->zPrev && puzzle.zBack && !puzzle.zBack->zNext);
    for (const Piece* p = puzzle.zFront; p; p = p->zNext) {
        ASSERT_LE(++count, puzzle.pieceCount);
        if (p->zNext) {
            ASSERT_EQ(p->zNext->zPrev, p);
        }
        if (!p->zPrev || p->zPrev->group != p->group) {
            ASSERT_TRUE(runsSeen.insert(p->group).second) << "group " << p->group << " in two runs";
        } else {
            ASSERT_GT(p->zPrev->candidates[0], p->candidates[0]);
        }
    }
    ASSERT_EQ(count, puzzle.pieceCount);
    const int32_t step[4] = {-puzzle.columns, 1, puzzle.columns, -1};
    constexpr int opposite[4] = {2, 3, 0, 1};
    for (const Piece& p : puzzle.pieces) {
        const Piece* q = &p;
        do {
            ASSERT_EQ(q->group, p.group);
            ASSERT_EQ(q->groupNext->groupPrev, q);
            q = q->groupNext;
        } while (q != &p);
        for (int s = 0; s < 4; ++s) {
            const Piece* n = p.neighbours[static_cast<size_t>(s)];
            if (!n)
                continue;
            ASSERT_EQ(n->neighbours[static_cast<size_t>(opposite[s])], &p);
            ASSERT_EQ(n->group, p.group);
            ASSERT_EQ(n->candidates[0], p.candidates[0] + step[s]);
            ASSERT_NEAR(n->x - p.x, sideX[s], 1e-9);
            ASSERT_NEAR(n->y - p.y, sideY[s], 1e-9);
        }
    }
}

// A drop as the board makes it, less the drawing: the group comes to the
// front when grabbed, joins what the decision names, and is lowered.
std::optional<Join> drop(Puzzle& puzzle, int32_t grabbed)
{
    Piece& g = piece(puzzle, grabbed);
    raiseGroup(puzzle, g);
    const std::optional<Join> join = findDropJoin(puzzle, g);
    if (join)
        joinGroups(puzzle, *join);
    lowerGroup(puzzle, g);
    return join;
}

struct Placed {
    int32_t piece;
    double dx, dy; // board pixels off the solved place
};

struct Drop {
    int32_t grabbed;
    int32_t dropped; // the member that fits; −1: nothing joins
    int32_t fixed;
    bool droppedMoves = true;
};

} // namespace

TEST(JoinDecision, WhatADropJoinsAndHowItAligns)
{
    // A puzzle of 4 × 3 pieces: piece 5 has 1 above it, 6 right, 9 below and 4 left.
    struct Case {
        const char* name;
        std::vector<std::vector<Placed>> groups; // joined first, each at its offsets
        std::vector<Placed> placed;              // then laid loose
        std::vector<Drop> drops;
        void (*arrange)(Puzzle&) = nullptr; // last words on the layout
    };
    const Case cases[] = {
        {"exact", {}, {{6, 0, 0}, {5, 0, 0}}, {{5, 5, 6}}},
        {"7.9 right and below: the tolerance is a square", {}, {{6, 0, 0}, {5, 7.9, 7.9}}, {{5, 5, 6}}},
        {"7.9 left and above", {}, {{6, 0, 0}, {5, -7.9, -7.9}}, {{5, 5, 6}}},
        {"8.0 right", {}, {{6, 0, 0}, {5, 8, 0}}, {{5, -1, -1}}},
        {"8.0 left", {}, {{6, 0, 0}, {5, -8, 0}}, {{5, -1, -1}}},
        {"8.0 above", {}, {{6, 0, 0}, {5, 0, -8}}, {{5, -1, -1}}},
        {"8.0 below", {}, {{6, 0, 0}, {5, 0, 8}}, {{5, -1, -1}}},
        {"7.9 right but 8.0 below", {}, {{6, 0, 0}, {5, 7.9, 8}}, {{5, -1, -1}}},
        {"onto the piece above", {}, {{1, 0, 0}, {5, 3, -2}}, {{5, 5, 1}}},
        {"onto the piece below", {}, {{9, 0, 0}, {5, -3, 2}}, {{5, 5, 9}}},
        {"onto the piece on the left", {}, {{4, 0, 0}, {5, 2, 3}}, {{5, 5, 4}}},
        {"a group onto a group", {{{0, 0, 0}, {1, 0, 0}}, {{4, 3, 2}, {5, 3, 2}}}, {}, {{5, 5, 1}}},
        // Piece 3 ends row 0, piece 4 starts row 1: lying side by side they are no neighbours.
        {"no join across the end of a row", {}, {{3, 0, 0}, {4, 160, -40}}, {{4, -1, -1}, {3, -1, -1}}},
        {"two fits: the side above first, the one on the left on the next drop",
         {},
         {{1, 0, 0}, {4, 0, 0}, {5, 2, 2}},
         {{5, 5, 1}, {5, 5, 4}}},
        {"the grabbed piece is tried before the rest of its ring",
         {{{5, 0, 0}, {6, 0, 0}}},
         {{4, 1, 1}, {7, 1, 1}},
         {{6, 6, 7}}},
        {"the rest of the ring when the grabbed piece fits nothing",
         {{{5, 0, 0}, {6, 0, 0}}},
         {{7, 1, 1}},
         {{5, 6, 7}}},
        {"an over-occupied cell refuses that join, and the next member joins",
         {{{5, 0, 0}, {6, 0, 0}}},
         {{4, 1, 1}, {7, 1, 1}},
         {{5, 6, 7}},
         [](Puzzle& p) { piece(p, 4).occupancy = 2; }},
        {"an over-occupied cell of the dropped group refuses every join",
         {{{5, 0, 0}, {6, 0, 0}}},
         {{4, 1, 1}, {7, 1, 1}},
         {{5, -1, -1}},
         [](Puzzle& p) { piece(p, 6).occupancy = 2; }},
        {"a piece that would leave the board at the top pulls the other one",
         {},
         {},
         {{0, 0, 4, false}},
         [](Puzzle& p) {
             // Piece 0 touches the top edge 3 pixels below its place above
             // piece 4: aligned with 4 it would lie beyond the edge.
             piece(p, 0).x = 123;
             piece(p, 0).y = cell / 2 + 1;
             piece(p, 4).x = 120;
             piece(p, 4).y = piece(p, 0).y + cell - 3;
         }},
        {"a group that would leave the board pulls the other one off it",
         {{{1, 0, 0}, {5, 0, 0}}},
         {},
         {{1, 1, 0, false}},
         [](Puzzle& p) {
             // Aligning 1 with 0 would take 5 below the bottom edge; 0, at
             // the left edge, is pulled 3 pixels beyond it instead.
             const double y5 = bottomLimit(p, 5);
             piece(p, 5).x = 57;
             piece(p, 5).y = y5;
             piece(p, 1).x = 57;
             piece(p, 1).y = y5 - cell;
             piece(p, 0).x = cell / 2;
             piece(p, 0).y = piece(p, 1).y + 3;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Puzzle puzzle = heapedPuzzle(4, 3);
        // Each group is joined far to the right of the others, then brought back.
        for (size_t g = 0; g < c.groups.size(); ++g) {
            const double away = 1000.0 * static_cast<double>(g + 1);
            for (const Placed& m : c.groups[g])
                placeSolved(puzzle, m.piece, m.dx + away, m.dy);
            for (size_t k = 1; k < c.groups[g].size(); ++k)
                ASSERT_TRUE(drop(puzzle, c.groups[g][k].piece));
        }
        for (size_t g = 0; g < c.groups.size(); ++g)
            for (const Placed& m : c.groups[g])
                piece(puzzle, m.piece).x -= 1000.0 * static_cast<double>(g + 1);
        for (const Placed& m : c.placed)
            placeSolved(puzzle, m.piece, m.dx, m.dy);
        if (c.arrange)
            c.arrange(puzzle);

        for (const Drop& d : c.drops) {
            SCOPED_TRACE(testing::Message() << "drop of " << d.grabbed);
            struct Was {
                double x, y;
                int32_t group;
            };
            std::vector<Was> before;
            for (const Piece& p : puzzle.pieces)
                before.push_back({p.x, p.y, p.group});
            const std::optional<Join> join = findDropJoin(puzzle, piece(puzzle, d.grabbed));
            if (d.dropped < 0) {
                EXPECT_FALSE(join);
                continue;
            }
            ASSERT_TRUE(join);
            EXPECT_EQ(join->dropped, d.dropped);
            EXPECT_EQ(join->fixed, d.fixed);
            EXPECT_EQ(join->droppedMoves, d.droppedMoves);
            Piece& a = piece(puzzle, join->dropped);
            Piece& b = piece(puzzle, join->fixed);
            const int32_t moving = d.droppedMoves ? a.group : b.group;
            ASSERT_EQ(drop(puzzle, d.grabbed), join);

            // One group moved by the shift; the other and every loose piece stayed.
            EXPECT_EQ(a.group, b.group);
            for (size_t i = 0; i < puzzle.pieces.size(); ++i) {
                const Piece& p = puzzle.pieces[i];
                const bool moves = before[i].group == moving;
                EXPECT_EQ(p.x, before[i].x + (moves ? join->dx : 0)) << "piece " << i;
                EXPECT_EQ(p.y, before[i].y + (moves ? join->dy : 0)) << "piece " << i;
            }
            // Now exactly one cell apart, joined on the sides that face each other.
            const int32_t delta = join->delta;
            const int side = delta == -puzzle.columns ? 0 : delta == 1 ? 1 : delta == puzzle.columns ? 2 : 3;
            EXPECT_NEAR(b.x - a.x, sideX[side], 1e-9);
            EXPECT_NEAR(b.y - a.y, sideY[side], 1e-9);
            EXPECT_EQ(a.neighbours[static_cast<size_t>(side)], &b);
            expectJoinedRecords(puzzle);
        }
    }
}

TEST(JoinDecision, AnyJoinsKeepEveryGroupOneRunInHomeCellOrder)
{
    // Every piece lies within 3.9 pixels of its solved place, so any two
    // neighbours fit; dropped in a random order with random raises between,
    // the puzzle comes together one join at a time.
    const uint32_t seed = testSeed();
    std::mt19937 random(seed);
    Puzzle puzzle = heapedPuzzle(6, 4);
    std::uniform_real_distribution<double> off(-3.9, 3.9);
    for (int32_t i = 0; i < puzzle.pieceCount; ++i)
        placeSolved(puzzle, i, off(random), off(random));
    std::uniform_int_distribution<int32_t> any(0, puzzle.pieceCount - 1);
    int32_t joins = 0;
    for (int step = 0; step < 2000 && !puzzleComplete(puzzle); ++step) {
        raiseGroup(puzzle, piece(puzzle, any(random)));
        if (drop(puzzle, any(random)))
            ++joins;
        ASSERT_NO_FATAL_FAILURE(expectJoinedRecords(puzzle)) << "step " << step;
    }
    EXPECT_TRUE(puzzleComplete(puzzle));
    EXPECT_EQ(joins, puzzle.pieceCount - 1);
}
