// damageTest.cpp: pending repaint of pieces, masks, list capacities, the background and its frame, group repaints.
#include "tests/render/renderSupport.h"

#include <algorithm>
#include <random>

namespace {

// Checks how repaint requests build up per piece and per view, and what the back buffer shows once
// they are drawn. The piece tests set up a board with nothing pending, call addDamage, inspect the
// stored list or mask, then let compose draw and clear it. Many of them first flood the buffer
// with a marker colour, so that a pixel nobody should have touched can be told from one that was
// redrawn. The remaining tests take the slot pool, the effect list, the background painter and
// repaintGroup in turn, and read the state straight after the call, before a compose can empty it.
constexpr uint32_t boardColour = 0x008080;
constexpr uint32_t marker = 0xFF00FF;

class DamageTest : public RenderTest {};

// Piece 5 alone in a 100 × 90 view, with four sockets, so that its bounds
// are exactly its cell (20, 20, 60, 60); nothing pending.
std::unique_ptr<TestBoard> socketPiece()
{
    // The other pieces are stacked at (195, 135), beyond the 100 × 90 view, so they cannot cover
    // piece 5 or draw over the marker. The closing invalidate and compose use up the damage that
    // placing the pieces and changing the edges may have left.
    auto board = makeBoard({.viewSize = {100, 90}});
    for (int32_t i = 0; i < board->puzzle.pieceCount; ++i)
        placePiece(*board, i, 195, 135);
    placePiece(*board, 5, 20, 20);
    setEdges(*board, 5, 0x0F);
    invalidate(board->view, viewRect(board->view), true);
    compose(board->view);
    return board;
}

// Copies the list out, so a comparison does not depend on whether the rectangles lie in the record
// itself or in a pool slot.
std::vector<Rect> listed(const PieceDamage& d) { return {damageRects(d), damageRects(d) + d.count}; }

// Needs a mask and a point inside the piece's bounds. Bits count from the top-left corner of the
// bounds, the lowest bit of a word being its leftmost pixel, and the stride is in bytes, hence the
// division by 4. With bounds starting at 20, x = 52 gives column 32, which is bit 0 of the row's
// second word.
bool maskBit(const Piece& p, const PieceDamage& d, int32_t x, int32_t y)
{
    const uint32_t* row = d.mask + static_cast<size_t>(y - p.bounds.top) * static_cast<size_t>(d.maskStride / 4);
    const int32_t column = x - p.bounds.left;
    return (row[column >> 5] >> (column & 31)) & 1;
}

} // namespace

// The return value says whether the rectangle hit the piece, not whether the list changed: a
// covered rectangle is accepted and adds nothing, a miss is refused.
TEST_F(DamageTest, AddDamageKeepsTheListDisjoint)
{
    struct Case {
        const char* name;
        std::vector<Rect> before; // added first
        Rect add;
        bool whole;
        bool accepted;
        std::vector<Rect> after;
    };
    // In the top-covered case columns 25 to 55 lie within 20 to 60, so rows 30 to 40 are already
    // listed and {25, 40, 55, 60} is what remains. Merging needs equal left and right sides,
    // because the union of two such touching rectangles holds no undamaged pixel.
    const Case cases[] = {
        {"a whole redraw takes nothing more", {}, {30, 30, 40, 40}, true, true, {{1, 2, 3, 4}}},
        {"a miss is refused", {}, {70, 20, 90, 40}, false, false, {}},
        {"clipped to the bounds", {}, {0, 0, 30, 25}, false, true, {{20, 20, 30, 25}}},
        {"a covered rectangle adds nothing", {{20, 20, 60, 60}}, {30, 30, 40, 40}, false, true, {{20, 20, 60, 60}}},
        {"a top-covered one adds only its part below", {{20, 20, 60, 40}}, {25, 30, 55, 60}, false, true,
         {{20, 20, 60, 40}, {25, 40, 55, 60}}},
        {"same left and right, touching: merged vertically", {{20, 20, 40, 30}}, {20, 30, 40, 45}, false, true, {{20, 20, 40, 45}}},
        {"same left and right, overlapping: merged vertically", {{20, 30, 40, 45}}, {20, 20, 40, 35}, false, true, {{20, 20, 40, 45}}},
        {"same left and right with a gap between: kept apart", {{20, 20, 40, 30}}, {20, 35, 40, 45}, false, true,
         {{20, 20, 40, 30}, {20, 35, 40, 45}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh board for each case, since damage is kept until a compose and would run into the
        // next case.
        auto board = socketPiece();
        Piece& p = board->puzzle.pieces[5];
        PieceDamage& d = pending(board->view, p);
        ASSERT_EQ(p.bounds, (Rect{20, 20, 60, 60}));
        for (const Rect& r : c.before)
            ASSERT_TRUE(addDamage(board->view, p, r));
        if (c.whole) {
            // The state is set by hand with a rectangle that lies outside the piece's bounds.
            // Finding it unchanged afterwards shows that addDamage left the list alone instead of
            // writing the bounds again.
            d.whole = 1;
            damageRects(d)[0] = {1, 2, 3, 4};
            d.count = 1;
        }
        EXPECT_EQ(addDamage(board->view, p, c.add), c.accepted);
        EXPECT_EQ(listed(d), c.after);
        EXPECT_FALSE(d.mask);
    }
}

// The bands share left and right sides but are 15 rows apart, so they stay two rectangles. Drawing
// their union, which is the whole cell, would overwrite the marker in rows 30 to 44.
TEST_F(DamageTest, APieceRedrawsNothingBetweenTwoDamagedBands)
{
    auto board = socketPiece();
    BoardView& view = board->view;
    Piece& p = board->puzzle.pieces[5];
    fillRect(view.back, surfaceRect(view.back), marker);
    const Rect above{20, 20, 60, 30}, below{20, 45, 60, 60};
    ASSERT_TRUE(addDamage(view, p, above));
    ASSERT_TRUE(addDamage(view, p, below));
    compose(view);
    // The rows between were not painted: what lies there stays as it was.
    for (int32_t y = 30; y < 45; ++y)
        for (int32_t x = 0; x < view.back.width; ++x)
            ASSERT_EQ(backPixel(view, x, y), marker) << x << ", " << y;
    // Both bands are drawn (away from the rim and the sockets).
    EXPECT_EQ(backPixel(view, 25, 25), picturePixel(p.sourceLeft + 5, p.sourceTop + 5));
    EXPECT_EQ(backPixel(view, 25, 50), picturePixel(p.sourceLeft + 5, p.sourceTop + 30));
}

TEST_F(DamageTest, TheTwentyFirstRectangleTurnsIntoAWholeRedraw)
{
    auto board = socketPiece();
    Piece& p = board->puzzle.pieces[5];
    PieceDamage& d = pending(board->view, p);
    // Rows of different widths never merge and never overlap.
    for (int32_t k = 0; k < pieceDamageRects; ++k)
        ASSERT_TRUE(addDamage(board->view, p, {20 + k % 3, 20 + k, 50, 21 + k}));
    EXPECT_EQ(d.count, pieceDamageRects);
    EXPECT_FALSE(d.whole);
    // A list longer than one rectangle lives in a slot of the pool.
    EXPECT_NE(d.slot, nullptr);
    // Its right side is 22 while the listed rows end at 50, so it cannot be merged into one of
    // them and needs an entry of its own.
    EXPECT_TRUE(addDamage(board->view, p, {20, 45, 22, 46}));
    EXPECT_TRUE(d.whole);
    // The full list collapses to the bounds, which cover whatever was listed before.
    EXPECT_EQ(listed(d), (std::vector<Rect>{{20, 20, 60, 60}}));
    // And the whole piece is drawn.
    fillRect(board->view.back, surfaceRect(board->view.back), marker);
    compose(board->view);
    EXPECT_EQ(backPixel(board->view, 40, 40), picturePixel(p.sourceLeft + 20, p.sourceTop + 20));
    EXPECT_EQ(d.count, 0);
    EXPECT_FALSE(d.whole);
    // The compose gave the slot back, and the next long list takes it again.
    EXPECT_EQ(d.slot, nullptr);
    EXPECT_EQ(board->view.damage.pool.released.size(), 1u);
    // A single rectangle needs no slot. The second one takes a slot, and the first must be carried
    // over into it, which the comparison of both rectangles checks.
    ASSERT_TRUE(addDamage(board->view, p, {20, 20, 30, 30}));
    EXPECT_EQ(d.slot, nullptr);
    ASSERT_TRUE(addDamage(board->view, p, {40, 40, 50, 50}));
    EXPECT_NE(d.slot, nullptr);
    EXPECT_EQ(listed(d), (std::vector<Rect>{{20, 20, 30, 30}, {40, 40, 50, 50}}));
    // An empty released list shows that the slot came from there and not from unused room in a
    // block.
    EXPECT_TRUE(board->view.damage.pool.released.empty());
}

TEST_F(DamageTest, ManySmallRectanglesDuringASelectionMakeOneMask)
{
    auto board = socketPiece();
    BoardView& view = board->view;
    Piece& p = board->puzzle.pieces[5];
    PieceDamage& d = pending(board->view, p);
    fillRect(view.back, surfaceRect(view.back), marker);
    view.selectionActive = 1;
    // The seed differs on every run; it is printed and traced so that a failing sequence can be
    // played again.
    const unsigned seed = std::random_device{}();
    std::printf("seed %u\n", seed);
    SCOPED_TRACE(seed);
    std::mt19937 random(seed);
    std::vector<Rect> added;
    for (int k = 0; k < 60; ++k) {
        // Inside the cell, away from its rim and its sockets' outlines.
        const int32_t x = 32 + static_cast<int32_t>(random() % 6), y = 32 + static_cast<int32_t>(random() % 6);
        // Left and top run from 32 to 37 and sizes from 1 to 3, so no side passes 40. There are 36
        // possible corners for 60 rectangles, so some are bound to overlap, and setting a mask bit
        // twice must do no harm.
        added.push_back({x, y, x + 1 + static_cast<int32_t>(random() % 3), y + 1 + static_cast<int32_t>(random() % 3)});
        ASSERT_TRUE(addDamage(view, p, added.back()));
    }
    ASSERT_TRUE(d.mask);
    // In mask mode the list holds just the bounds; which pixels are due is told by the mask alone.
    EXPECT_EQ(listed(d), (std::vector<Rect>{p.bounds}));
    Rect all;
    for (const Rect& r : added)
        rectUnion(all, all, r);
    // The union is the tight box around the added rectangles, kept beside the mask and smaller
    // than the bounds listed above.
    EXPECT_EQ(d.unionRect, all);
    // The expected answer is worked out from the rectangles themselves, independently of the
    // mask's bit layout.
    const auto covered = [&](int32_t x, int32_t y) {
        for (const Rect& r : added)
            if (rectContains(r, x, y))
                return true;
        return false;
    };
    for (int32_t y = 20; y < 60; ++y)
        for (int32_t x = 20; x < 60; ++x)
            ASSERT_EQ(maskBit(p, d, x, y), covered(x, y)) << x << ", " << y;

    // The listed rectangle is the whole piece, so a compose that ignored the mask would paint over
    // the marker between the small rectangles.
    compose(view);
    EXPECT_FALSE(d.mask);
    for (int32_t y = 0; y < view.back.height; ++y)
        for (int32_t x = 0; x < view.back.width; ++x)
            ASSERT_EQ(backPixel(view, x, y), covered(x, y) ? picturePixel(p.sourceLeft + x - 20, p.sourceTop + y - 20) : marker)
                << x << ", " << y;
}

// Once a piece has a mask, later damage goes into it whatever selectionActive says, and damage
// listed earlier is moved into it. Otherwise one of the two rectangles would be lost or drawn too
// large.
TEST_F(DamageTest, AMaskTakesEverythingUntilThePieceIsDrawn)
{
    struct Case {
        const char* name;
        bool selectedFirst; // the first rectangle arrives in mask mode
        bool selectedSecond;
    };
    const Case cases[] = {
        {"listed damage before the selection joins the mask", false, true},
        {"damage after the selection ended joins the mask", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto board = socketPiece();
        BoardView& view = board->view;
        Piece& p = board->puzzle.pieces[5];
        PieceDamage& d = pending(board->view, p);
        fillRect(view.back, surfaceRect(view.back), marker);
        const Rect first{25, 25, 30, 30}, second{40, 40, 48, 44};
        view.selectionActive = c.selectedFirst;
        addDamage(view, p, first);
        view.selectionActive = c.selectedSecond;
        addDamage(view, p, second);
        ASSERT_TRUE(d.mask);
        // Both cases are drawn with the selection off, so the mask has to be honoured for being
        // there, not because of the flag.
        view.selectionActive = 0;
        compose(view);
        for (int32_t y = 0; y < view.back.height; ++y)
            for (int32_t x = 0; x < view.back.width; ++x) {
                // The two rectangles lie apart: (35, 35) is inside their common box but in neither
                // of them, and must stay marker.
                const bool inside = rectContains(first, x, y) || rectContains(second, x, y);
                ASSERT_EQ(backPixel(view, x, y), inside ? picturePixel(p.sourceLeft + x - 20, p.sourceTop + y - 20) : marker)
                    << x << ", " << y;
            }
    }
}

TEST(DamagePool, SlotsStayPutAndAreTakenAgainOnceGivenBack)
{
    DamagePool pool;
    // More than a block's worth: every slot is distinct, and the first
    // keeps what was written into it while later blocks are added.
    std::vector<Rect*> slots;
    // One slot more than two blocks hold, so a third block has to be added while slots of the
    // first two are in use.
    for (size_t k = 0; k < 2 * DamagePool::blockSlots + 1; ++k) {
        Rect* slot = takeDamageSlot(pool);
        ASSERT_NE(slot, nullptr);
        // Writing the last rectangle of the slot also checks that a slot has room for a full list
        // without reaching into another slot.
        slot[pieceDamageRects - 1] = {static_cast<int32_t>(k), 0, 1, 1};
        slots.push_back(slot);
    }
    EXPECT_EQ(pool.blocks.size(), 3u);
    // A sorted copy puts equal pointers side by side for the duplicate search; the original order
    // is still needed to match each slot with its number.
    std::vector<Rect*> sorted = slots;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end());
    for (size_t k = 0; k < slots.size(); ++k)
        ASSERT_EQ(slots[k][pieceDamageRects - 1].left, static_cast<int32_t>(k));
    // A slot given back is the next one taken; no new block is needed.
    releaseDamageSlot(pool, slots[5]);
    EXPECT_EQ(takeDamageSlot(pool), slots[5]);
    EXPECT_EQ(pool.blocks.size(), 3u);
    resetDamagePool(pool);
    EXPECT_TRUE(pool.blocks.empty());
    // The released list has to be emptied along with the blocks, or it would hand out slots whose
    // block is gone.
    EXPECT_TRUE(pool.released.empty());
}

// While an effect is active, invalidate collects rectangles with a redraw flag each. On overflow
// they fold into one entry whose flag is set if one of them had it set, here that of k = 17, so no
// redraw request is lost.
TEST_F(DamageTest, AFullEffectListBecomesOneCoveringRectangle)
{
    auto board = socketPiece();
    BoardView& view = board->view;
    view.effectActive = 1;
    view.effectRectCount = 0;
    for (int32_t k = 0; k < BoardView::effectRectCapacity; ++k)
        invalidate(view, {k % 50, k / 50, k % 50 + 1, k / 50 + 1}, k == 17);
    EXPECT_EQ(view.effectRectCount, BoardView::effectRectCapacity);
    invalidate(view, {60, 70, 61, 71}, false);
    EXPECT_EQ(view.effectRectCount, 1);
    // Left and top come from the first rectangle at (0, 0), right and bottom from {60, 70, 61,
    // 71}, the one that found the list full.
    EXPECT_EQ(view.effectRects[0], (Rect{0, 0, 61, 71}));
    EXPECT_EQ(view.effectRedraw[0], 1);
    // After the fold the list grows again, and a new entry keeps its own flag instead of
    // inheriting the merged one.
    invalidate(view, {2, 3, 4, 5}, false);
    EXPECT_EQ(view.effectRectCount, 2);
    EXPECT_EQ(view.effectRedraw[1], 0);
    view.effectActive = 0;
}

TEST_F(DamageTest, BackgroundInsideTheBoardAndBeyondIt)
{
    // The 240 × 180 board centred in a 300 × 250 view.
    auto board = makeBoard({.viewSize = {300, 250}});
    BoardView& view = board->view;
    // A board smaller than the view is centred by a negative scroll: (240 - 300) / 2 = -30 and
    // (180 - 250) / 2 = -35. Buffer positions are board positions minus the scroll.
    ASSERT_EQ(view.scrollX, -30);
    ASSERT_EQ(view.scrollY, -35);
    const int32_t l = 30, t = 35, r = 270, b = 215; // the board in buffer space
    const uint32_t face = pixelFromRgb(rgb(212, 208, 200));

    // Wholly inside: board colour there and nothing else.
    fillRect(view.back, surfaceRect(view.back), marker);
    // The rectangle is in board space, so it covers columns 40 to 79 and rows 45 to 74 of the
    // buffer.
    paintBackground(view, {10, 10, 50, 40});
    for (int32_t y = 0; y < view.back.height; ++y)
        for (int32_t x = 0; x < view.back.width; ++x)
            ASSERT_EQ(backPixel(view, x, y), x >= l + 10 && x < l + 50 && y >= t + 10 && y < t + 40 ? boardColour : marker);

    // Reaching outside: the face colour beyond the board and its whole frame.
    fillRect(view.back, surfaceRect(view.back), marker);
    // This covers the buffer from (10, 15) up to (40, 45), over the board's top-left corner. The
    // frame is still drawn all the way round, so pixels far from the rectangle are checked too.
    paintBackground(view, {-20, -20, 10, 10});
    EXPECT_EQ(backPixel(view, 12, 17), face);
    EXPECT_EQ(backPixel(view, l + 5, t + 5), boardColour);
    EXPECT_EQ(backPixel(view, l + 20, t + 20), marker);
    struct FramePixel {
        const char* name;
        Point at;
        uint32_t pixel;
    };
    // The frame is two rings, each one pixel wide. Where sides of different colours meet, the
    // horizontal one decides: top-right corners take the top colour, bottom-left corners the
    // bottom colour.
    const FramePixel frame[] = {
        {"outer top", {l + 100, t - 2}, 0x808080},    {"outer left", {l - 2, t + 100}, 0x808080},
        {"outer right", {r + 1, t + 100}, 0xFFFFFF},  {"outer bottom", {l + 100, b + 1}, 0xFFFFFF},
        {"inner top", {l + 100, t - 1}, 0x404040},    {"inner left", {l - 1, t + 100}, 0x404040},
        {"inner right", {r, t + 100}, face},          {"inner bottom", {l + 100, b}, face},
        {"outer top-left", {l - 2, t - 2}, 0x808080}, {"outer bottom-left", {l - 2, b + 1}, 0xFFFFFF},
        {"outer top-right", {r + 1, t - 2}, 0x808080}, {"outer bottom-right", {r + 1, b + 1}, 0xFFFFFF},
        {"inner top-right", {r, t - 1}, 0x404040},    {"inner bottom-left", {l - 1, b}, face},
    };
    for (const FramePixel& f : frame) {
        SCOPED_TRACE(f.name);
        EXPECT_EQ(backPixel(view, f.at.x, f.at.y), f.pixel);
    }
    // One pixel past the outer ring nothing is painted, as the face colour is limited to the
    // requested rectangle.
    EXPECT_EQ(backPixel(view, r + 2, t + 100), marker);
}

// The view is as large as the board, so board and buffer positions are the same here.
TEST_F(DamageTest, RepaintGroupRedrawsTheGroupAndWhatLiesAround)
{
    auto board = makeBoard({.viewSize = {240, 180}});
    Puzzle& puzzle = board->puzzle;
    BoardView& view = board->view;
    for (int32_t i = 0; i < puzzle.pieceCount; ++i)
        placePiece(*board, i, 190, 130);
    joinPieces(*board, {1, 2}, 40, 40);
    placePiece(*board, 7, 60, 70); // overlaps the group from below
    placePiece(*board, 9, 10, 130); // far away
    invalidate(view, viewRect(view), true);
    compose(view);
    // Starts from an empty set, so the run found below comes from repaintGroup alone.
    ASSERT_TRUE(rectSetIsEmpty(view.pending));

    fillRect(view.back, surfaceRect(view.back), marker);
    // Called with one member; the other must be reached through the group.
    repaintGroup(view, puzzle.pieces[2]);
    for (const int32_t member : {1, 2}) {
        const Piece& p = puzzle.pieces[static_cast<size_t>(member)];
        const PieceDamage& d = pending(view, p);
        EXPECT_TRUE(d.whole);
        EXPECT_EQ(listed(d), (std::vector<Rect>{p.bounds}));
    }
    // One run: the two cells with room for tabs on every side.
    const CellMetrics& m = view.masks.metrics;
    const Rect run{40 - m.tabPixelWidth, 40 - m.tabPixelHeight, 120 + m.tabPixelWidth, 80 + m.tabPixelHeight};
    EXPECT_EQ(rectSetBounds(view.pending), run);
    // The background is painted at once, before any compose, and ends exactly at the run's edge.
    EXPECT_EQ(backPixel(view, run.left, run.top), boardColour);
    EXPECT_EQ(backPixel(view, run.left - 1, run.top), marker);
    EXPECT_GT(pending(view, puzzle.pieces[7]).count, 0);
    // A neighbour is damaged only where the run crosses its bounds, unlike the members, which are
    // redrawn whole.
    EXPECT_EQ(listed(pending(view, puzzle.pieces[7])), (std::vector<Rect>{intersectRects(run, puzzle.pieces[7].bounds)}));
    EXPECT_EQ(pending(view, puzzle.pieces[9]).count, 0);
    // Flushing empties the view's pending set but leaves the damage of the pieces, which the
    // compose after it still draws.
    flushPending(view);
    EXPECT_TRUE(rectSetIsEmpty(view.pending));
    compose(view);
    EXPECT_EQ(backPixel(view, 60, 60), picturePixel(puzzle.pieces[1].sourceLeft + 20, puzzle.pieces[1].sourceTop + 20));
}
