/*
 * Checks the geometry of gathering pieces, first on bare boxes and then on a whole cut puzzle. The
 * layout tests fill a GatherRequest by hand, pass it to gatherLayout and hand the places to one
 * shared check, which moves each box and looks for overlaps. The puzzle tests cut and scatter the
 * carried puzzle, join a few pieces, choose loose pieces by index and let planGather turn that
 * choice into moves. A plan only names pieces and targets, so a test that needs the result writes
 * the new positions itself.
 */
#include "tests/support/carried.h"
#include "tests/testSeed.h"

#include "model/gathering.h"
#include "model/joinDecision.h"
#include "model/scatter.h"

#include <gtest/gtest.h>

#include <random>

namespace {

// The comparisons are strict, so boxes that merely share an edge do not overlap: one ending at x =
// 48 and one starting at x = 48 may lie side by side.
bool overlaps(const PieceExtent& a, const PieceExtent& b)
{
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

PieceExtent box(double left, double top, double right, double bottom) { return {left, top, right, bottom}; }

// An item of w × h whose position is its box's top-left corner plus (1, 2).
GatherItem item(double left, double top, double w, double h) { return {box(left, top, left + w, top + h), {left + 1, top + 2}}; }

// A place is the item's new position, not its box's corner, so the box moves by the difference of
// the positions. An item with its box at left 600 has its position at 601; a place of 101 takes
// the box to left 100.
PieceExtent placedBox(const GatherItem& item, const BoardPoint& at)
{
    const double dx = at.x - item.at.x, dy = at.y - item.at.y;
    return box(item.extent.left + dx, item.extent.top + dy, item.extent.right + dx, item.extent.bottom + dy);
}

// Every box where the layout leaves it: placed, or staying; none meets
// another or an obstacle, and every placed one lies 2 pixels inside the board.
void expectSoundLayout(const GatherRequest& r, const std::vector<std::optional<BoardPoint>>& places)
{
    // The places are matched to the items by index, so nothing below holds unless the counts
    // agree. A failure leaves this function only, and the calling test goes on.
    ASSERT_EQ(places.size(), r.items.size());
    std::vector<PieceExtent> boxes;
    for (size_t k = 0; k < places.size(); ++k) {
        const PieceExtent b = places[k] ? placedBox(r.items[k], *places[k]) : r.items[k].extent;
        if (places[k]) {
            // The shift is a difference of doubles added back to the box, so a box exactly on the
            // margin may miss it by a rounding error.
            EXPECT_GE(b.left, 2 - 1e-9);
            EXPECT_GE(b.top, 2 - 1e-9);
            EXPECT_LE(b.right, r.boardWidth - 2 + 1e-9);
            EXPECT_LE(b.bottom, r.boardHeight - 2 + 1e-9);
            // Only placed boxes must avoid the obstacles. An item that stays may lie on one, as
            // all four do when a single obstacle covers the board.
            for (const PieceExtent& o : r.obstacles)
                EXPECT_FALSE(overlaps(b, o)) << "item " << k;
        }
        // Staying boxes are kept as well, so that a placed item landing on one of them is caught
        // below.
        boxes.push_back(b);
    }
    for (size_t a = 0; a < boxes.size(); ++a)
        for (size_t b = a + 1; b < boxes.size(); ++b)
            if (places[a] || places[b]) {
                // Two items that both stay are passed over, since their positions are the caller's
                // and not the layout's.
                EXPECT_FALSE(overlaps(boxes[a], boxes[b])) << "items " << a << " and " << b;
            }
}

} // namespace

TEST(Gathering, EdgeAndCornerPieces)
{
    struct Case {
        const char* name;
        uint8_t edges;
        bool edge, corner;
    };
    // The low four bits stand for top, right, bottom and left, and a clear bit is a flat side:
    // 0x06 lacks bits 0 and 3, so top and left are flat. A corner needs two flat sides that meet,
    // which is why 0x05, flat on the right and left, is an edge but no corner. In 0xF7 the high
    // bits are set and only the left side is flat.
    constexpr Case cases[] = {
        {"inner all round", 0x0F, false, false},
        {"flat top", 0x0E, true, false},
        {"flat top and left", 0x06, true, true},
        {"flat bottom and right", 0x09, true, true},
        {"flat left and right of a one-column puzzle", 0x05, true, false},
        {"flat top and bottom of a one-row puzzle", 0x0A, true, false},
        {"the only piece", 0x00, true, true},
        {"tabs do not count", 0xF7, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(isEdgePiece(c.edges), c.edge);
        EXPECT_EQ(isCornerPiece(c.edges), c.corner);
    }
}

TEST(Gathering, LayoutCases)
{
    // A board of 1000 × 800; items of 40 × 30 take slots of 48 × 36.
    struct Case {
        const char* name;
        PieceExtent view;
        std::vector<PieceExtent> obstacles;
        size_t items;
        // How many items must get a place; the others must come back empty.
        size_t placed;
        // Whether every placed box must also lie within the view.
        bool insideView;
    };
    const Case cases[] = {
        {"an empty board: all inside the view", box(100, 100, 500, 400), {}, 12, 12, true},
        {"a view filled by one obstacle: beside it", box(100, 100, 500, 400), {box(90, 90, 510, 410)}, 12, 12, false},
        {"a view beyond the board: the nearest room", box(1200, 900, 1600, 1200), {}, 5, 5, false},
        {"no room at all", box(0, 0, 1000, 800), {box(0, 0, 1000, 800)}, 4, 0, false},
        {"room for two in a corner: the last four stay", box(0, 0, 1000, 800),
         {box(0, 0, 1000, 700), box(0, 700, 880, 800)}, 6, 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GatherRequest r;
        r.boardWidth = 1000;
        r.boardHeight = 800;
        r.view = c.view;
        r.obstacles = c.obstacles;
        // The items lie in a column right of the board's middle, clear of
        // the room the last cases leave.
        for (size_t k = 0; k < c.items; ++k)
            r.items.push_back(item(600, 10 + 50.0 * static_cast<double>(k), k % 2 ? 40 : 30, k % 3 ? 30 : 20));
        const std::vector<std::optional<BoardPoint>> places = gatherLayout(r);
        expectSoundLayout(r, places);
        size_t placed = 0;
        for (size_t k = 0; k < places.size(); ++k) {
            if (!places[k])
                continue;
            // Counting the places against the index shows up a gap: if item 1 stayed and item 2
            // were placed, the count would be 2 where 3 is expected.
            ++placed;
            // The first items take the slots: those that stay are the last.
            EXPECT_EQ(placed, k + 1);
            const PieceExtent b = placedBox(r.items[k], *places[k]);
            if (c.insideView) {
                EXPECT_GE(b.left, c.view.left);
                EXPECT_LE(b.right, c.view.right);
                EXPECT_GE(b.top, c.view.top);
                EXPECT_LE(b.bottom, c.view.bottom);
            }
        }
        EXPECT_EQ(placed, c.placed);
    }
}

// The view is 400 wide and a slot 48, so at most eight items fit in a row and the twenty need
// three rows or more. All items have one size, so those in a row share exactly the same y.
TEST(Gathering, ItemsFillTheSlotsInReadingOrder)
{
    GatherRequest r;
    r.boardWidth = 1000;
    r.boardHeight = 800;
    r.view = box(200, 200, 600, 500);
    for (int k = 0; k < 20; ++k)
        r.items.push_back(item(10.0 * k, 700, 40, 30));
    const std::vector<std::optional<BoardPoint>> places = gatherLayout(r);
    for (size_t k = 1; k < places.size(); ++k) {
        // Both places must exist before they are read; here every item has to be placed.
        ASSERT_TRUE(places[k - 1] && places[k]);
        const BoardPoint a = *places[k - 1], b = *places[k];
        // Same row and further right, or a lower row.
        EXPECT_TRUE((a.y == b.y && a.x < b.x) || a.y < b.y) << k;
    }
}

// Only soundness is checked, not how many items find room: a board may be as small as 50 × 50
// under 40 obstacles, and then items may rightly stay.
TEST(Gathering, RandomLayoutsNeverOverlap)
{
    std::mt19937 random(testSeed());
    for (int round = 0; round < 60; ++round) {
        SCOPED_TRACE(round);
        GatherRequest r;
        r.boardWidth = std::uniform_real_distribution<double>(50, 900)(random);
        r.boardHeight = std::uniform_real_distribution<double>(50, 900)(random);
        // Starting at −50 lets views and obstacles hang over the left and top edges, and the upper
        // limit lets them reach beyond the right and bottom ones.
        const auto at = [&](double limit) { return std::uniform_real_distribution<double>(-50, limit)(random); };
        const auto size = [&] { return std::uniform_real_distribution<double>(3, 60)(random); };
        const double vx = at(r.boardWidth), vy = at(r.boardHeight);
        r.view = box(vx, vy, vx + 300, vy + 200);
        const int obstacles = std::uniform_int_distribution<int>(0, 40)(random);
        for (int k = 0; k < obstacles; ++k) {
            const double x = at(r.boardWidth), y = at(r.boardHeight);
            r.obstacles.push_back(box(x, y, x + size(), y + size()));
        }
        // The items start apart from each other, as loose pieces of a
        // scatter do, on a column of their own.
        const int items = std::uniform_int_distribution<int>(1, 50)(random);
        // Boxes are at most 60 high and start 100 apart, to the right of the board, so items that
        // stay meet neither each other nor a placed one.
        for (int k = 0; k < items; ++k)
            r.items.push_back(item(r.boardWidth + 100, 100.0 * k, size(), size()));
        expectSoundLayout(r, gatherLayout(r));
    }
}

TEST(Gathering, EdgePiecesOfTheCarriedPuzzle)
{
    Puzzle puzzle;
    cutFor(puzzle, carriedSpec());
    scatterPieces(puzzle);
    // Two joined groups: an edge pair on the top row, an inner pair.
    for (const int32_t left : {3, 5 * 48 + 7}) {
        Piece& a = puzzle.pieces[static_cast<size_t>(left)];
        Piece& b = puzzle.pieces[static_cast<size_t>(left + 1)];
        // One pixel more than an exact fit, so the join has a shift to make.
        b.x = a.x + puzzle.cellWidth + 1;
        b.y = a.y;
        const std::optional<Join> join = planJoin(puzzle, puzzle.pieces[static_cast<size_t>(left)],
                                                  puzzle.pieces[static_cast<size_t>(left + 1)], 1);
        ASSERT_TRUE(join);
        joinGroups(puzzle, *join);
    }
    // The edge count is 2 × 48 + 2 × 30 − 4 = 152, as each corner belongs to two sides. Pieces 3
    // and 4 drop out; the inner pair was never counted.
    const std::vector<int32_t> edges = looseEdgePieces(puzzle);
    // 48 × 30 has 152 edge pieces; two of them are joined.
    ASSERT_EQ(edges.size(), 150u);
    // The corners lead the list, in index order, ahead of the other edge pieces.
    ASSERT_EQ(edges[0], 0);
    ASSERT_EQ(edges[1], 47);
    ASSERT_EQ(edges[2], 29 * 48);
    ASSERT_EQ(edges[3], 29 * 48 + 47);
    // Taken after the joins, which move pieces themselves, so that any later difference comes from
    // the gathering.
    std::vector<BoardPoint> before;
    for (const Piece& p : puzzle.pieces)
        before.push_back({p.x, p.y});

    const PieceExtent view = box(100, 200, 1700, 1200);
    const std::vector<GatherMove> moves = planGather(puzzle, edges, view);
    // The extended board has room for every one of them.
    ASSERT_EQ(moves.size(), edges.size());
    for (const GatherMove& m : moves) {
        Piece& p = puzzle.pieces[static_cast<size_t>(m.piece)];
        ASSERT_TRUE(isEdgePiece(p.edges) && isLoosePiece(p));
        p.x = m.to.x;
        p.y = m.to.y;
    }
    // The four corners come first in reading order.
    for (size_t k = 0; k + 1 < 5; ++k) {
        // Compares the positions just written, from moves 0 and 1 up to moves 3 and 4, so the
        // piece after the last corner is held to the order too.
        const Piece& a = puzzle.pieces[static_cast<size_t>(moves[k].piece)];
        const Piece& b = puzzle.pieces[static_cast<size_t>(moves[k + 1].piece)];
        EXPECT_TRUE((a.y == b.y && a.x < b.x) || a.y < b.y);
    }
    // Nothing else moved, and no moved piece meets any other piece.
    std::vector<uint8_t> moved(puzzle.pieces.size(), 0);
    for (const GatherMove& m : moves)
        moved[static_cast<size_t>(m.piece)] = 1;
    for (size_t i = 0; i < puzzle.pieces.size(); ++i) {
        const Piece& p = puzzle.pieces[i];
        if (!moved[i]) {
            EXPECT_EQ(p.x, before[i].x);
            EXPECT_EQ(p.y, before[i].y);
            // Pieces that stayed are not tested against each other: the boxes of a joined pair may
            // overlap where a knob reaches into its neighbour.
            continue;
        }
        const PieceExtent e = pieceExtent(puzzle, p);
        EXPECT_GE(e.left, 2);
        EXPECT_GE(e.top, 2);
        EXPECT_LE(e.right, puzzle.board.boardWidth - 2);
        EXPECT_LE(e.bottom, puzzle.board.boardHeight - 2);
        for (size_t j = 0; j < puzzle.pieces.size(); ++j)
            if (j != i) {
                // Every piece already has its final position here, so this covers moved pieces
                // against moved and unmoved ones alike.
                ASSERT_FALSE(overlaps(e, pieceExtent(puzzle, puzzle.pieces[j]))) << i << " meets " << j;
            }
    }
}

TEST(Gathering, IntoViewLeavesJoinedGroupsAndTheViewsPieces)
{
    Puzzle puzzle;
    cutFor(puzzle, carriedSpec());
    scatterPieces(puzzle);
    puzzle.pieces[101].x = puzzle.pieces[100].x + puzzle.cellWidth + 1;
    puzzle.pieces[101].y = puzzle.pieces[100].y;
    const std::optional<Join> join = planJoin(puzzle, puzzle.pieces[100], puzzle.pieces[101], 1);
    ASSERT_TRUE(join);
    joinGroups(puzzle, *join);
    // Read after the join, which brings a group together in the z-order; an earlier copy could
    // differ for that reason alone.
    const std::vector<int32_t> z = zOrder(puzzle);
    const PieceExtent view = box(0, 1700, 1600, 2700);
    const std::vector<int32_t> outside = loosePiecesOutside(puzzle, view);
    for (const int32_t i : outside) {
        ASSERT_NE(i, 100);
        ASSERT_NE(i, 101);
    }
    const std::vector<GatherMove> moves = planGather(puzzle, outside, view);
    ASSERT_FALSE(moves.empty());
    // The view lies mostly over the empty extension below the scatter: it
    // fills up, and the rest go where the moved pieces left room.
    int32_t inside = 0;
    for (const GatherMove& m : moves) {
        const Piece& p = puzzle.pieces[static_cast<size_t>(m.piece)];
        const PieceExtent e = pieceExtent(puzzle, p);
        const double dx = m.to.x - p.x, dy = m.to.y - p.y;
        // The moves are not applied here, so each box is shifted by its move's distance. The whole
        // condition adds 1 or 0.
        inside += e.left + dx >= view.left && e.right + dx <= view.right && e.top + dy >= view.top && e.bottom + dy <= view.bottom;
    }
    EXPECT_GT(inside, 200);
    // A full view ends no piece's move: each one outside still gets a target.
    EXPECT_EQ(moves.size(), outside.size());
    for (const GatherMove& m : moves)
        ASSERT_TRUE(isLoosePiece(puzzle.pieces[static_cast<size_t>(m.piece)]));
    // Planning changes nothing.
    EXPECT_EQ(zOrder(puzzle), z);
}
