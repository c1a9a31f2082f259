// invariants.cpp: the board's invariants, walked piece by piece.
#include "tests/shell/invariants.h"

#include "platform/headless/headless.h"
#include "raster/numeric.h"
#include "render/boardView.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <vector>

void expectInvariants(Game& game)
{
    Puzzle& puzzle = game.puzzle;
    const int32_t n = puzzle.pieceCount;
    ASSERT_TRUE(puzzle.zFront && !puzzle.zFront->zPrev);
    ASSERT_TRUE(puzzle.zBack && !puzzle.zBack->zNext);
    int32_t seen = 0;
    std::set<int32_t> closedGroups;
    int32_t runGroup = -1;
    for (Piece* p = puzzle.zFront; p; p = p->zNext) {
        ASSERT_LT(++seen, n + 1);
        if (p->zNext) {
            ASSERT_EQ(p->zNext->zPrev, p);
            // Ranks that are not stale order the list, so that compose can
            // sort a few damaged pieces by them.
            if (!puzzle.zRanksStale) {
                ASSERT_LT(p->zRank, p->zNext->zRank);
            }
        }
        if (p->group != runGroup) {
            // A group's members form one run.
            ASSERT_TRUE(closedGroups.insert(p->group).second) << "group " << p->group << " in two runs";
            runGroup = p->group;
        } else {
            // Joined runs stand in descending home-cell order from the front.
            ASSERT_GT(p->zPrev->candidates[0], p->candidates[0]);
        }
    }
    ASSERT_EQ(seen, n);
    const DamageTable& damage = game.view.damage;
    ASSERT_EQ(damage.pieces.size(), static_cast<size_t>(n));
    size_t listed = 0;
    for (const int32_t index : damage.listed) {
        ASSERT_GE(index, 0);
        ASSERT_LT(index, n);
        ASSERT_TRUE(damage.pieces[static_cast<size_t>(index)].listed);
        ++listed;
    }
    ASSERT_EQ(listed, static_cast<size_t>(std::count_if(damage.pieces.begin(), damage.pieces.end(),
                                                        [](const PieceDamage& d) { return d.listed != 0; })));
    // The packed bounds are the pieces' own.
    ASSERT_EQ(game.view.pieceBounds.size(), static_cast<size_t>(n));
    constexpr int opposite[4] = {2, 3, 0, 1};
    const int32_t delta[4] = {-puzzle.columns, 1, puzzle.columns, -1};
    std::set<const Rect*> slots;
    for (Piece& p : puzzle.pieces) {
        // Rings close with one group id.
        Piece* q = &p;
        int32_t members = 0;
        do {
            ASSERT_EQ(q->group, p.group);
            ASSERT_EQ(q->groupNext->groupPrev, q);
            q = q->groupNext;
            ASSERT_LE(++members, n);
        } while (q != &p);
        for (int s = 0; s < 4; ++s) {
            Piece* nb = p.neighbours[static_cast<size_t>(s)];
            if (!nb)
                continue;
            ASSERT_EQ(nb->neighbours[static_cast<size_t>(opposite[s])], &p);
            ASSERT_EQ(nb->group, p.group);
            ASSERT_EQ(nb->candidates[0], p.candidates[0] + delta[s]);
            // Joined pieces lie one cell apart (to the precision of the
            // single-precision positions a saved game keeps).
            ASSERT_NEAR(nb->x - p.x, (s == 1 ? 1 : s == 3 ? -1 : 0) * puzzle.cellWidth, 1e-3);
            ASSERT_NEAR(nb->y - p.y, (s == 2 ? 1 : s == 0 ? -1 : 0) * puzzle.cellHeight, 1e-3);
        }
        const auto index = static_cast<size_t>(pieceIndex(puzzle, p));
        ASSERT_EQ(game.view.pieceBounds[index], p.bounds) << "piece " << index;
        // Pending damage is listed, or compose would pass it by.
        const PieceDamage& d = damage.pieces[index];
        if (d.count > 0 || d.whole || d.mask) {
            ASSERT_TRUE(d.listed) << "piece " << index;
        }
        // A damage slot is held only while listed, and by one piece alone.
        if (d.slot) {
            ASSERT_TRUE(d.listed) << "piece " << index;
            ASSERT_TRUE(slots.insert(d.slot).second) << "piece " << index;
        }
        // Filed in the bucket its position names.
        const int32_t column = floorInt(p.x * puzzle.bucketScaleX) + 1;
        const int32_t row = floorInt(p.y * puzzle.bucketScaleY) + 1;
        ASSERT_EQ(p.bucket, row * puzzle.bucketColumns + column);
        bool filed = false;
        for (Piece* b = puzzle.buckets[static_cast<size_t>(p.bucket)]; b; b = b->bucketNext)
            filed = filed || b == &p;
        ASSERT_TRUE(filed);
    }
}


namespace {

// The first pixel where actual (read from actualCorner on) differs from
// expected in the given bits, and how many do.
void expectSameImage(const Surface& expected, const Surface& actual, Point actualCorner, uint32_t bits, const char* what)
{
    int64_t differing = 0;
    Point first{-1, -1};
    uint32_t wanted = 0, found = 0;
    const auto rowBytes = static_cast<size_t>(expected.width) * 4;
    for (int32_t y = 0; y < expected.height; ++y) {
        const uint32_t* e = pixelAt(expected, 0, y);
        const uint32_t* a = pixelAt(actual, actualCorner.x, y + actualCorner.y);
        if (std::memcmp(e, a, rowBytes) == 0)
            continue;
        for (int32_t x = 0; x < expected.width; ++x) {
            if (((e[x] ^ a[x]) & bits) == 0)
                continue;
            if (differing++ == 0) {
                first = {x, y};
                wanted = e[x] & bits;
                found = a[x] & bits;
            }
        }
    }
    EXPECT_EQ(differing, 0) << what << ": first at buffer (" << first.x << ", " << first.y << "), " << std::hex << found
                            << " instead of " << wanted;
}

} // namespace

void expectScreenMatchesFullRedraw(Game& game)
{
    BoardView& view = game.view;
    if (view.effectActive || !view.back.pixels)
        return;
    // Whatever is still pending would be composed by the next paint.
    compose(view);
    Surface incremental;
    ASSERT_TRUE(createSurface(incremental, view.back.width, view.back.height, 32, 0, false));
    copyRect(incremental, 0, 0, view.back, surfaceRect(view.back));

    const Surface shown = headless::composedImage(game.shell.boardWindow);
    const Rect client = headless::clientAreaInWindow(game.shell.boardWindow);
    ASSERT_EQ(client.width(), view.back.width);
    ASSERT_EQ(client.height(), view.back.height);
    ASSERT_TRUE(shown.pixels);
    expectSameImage(incremental, shown, {client.left, client.top}, 0x00FFFFFFu, "the window");

    invalidate(view, viewRect(view), true);
    compose(view);
    expectSameImage(view.back, incremental, {0, 0}, 0xFFFFFFFFu, "the back buffer");
}
