// guideTest.cpp: the guide picture: where it lies, the pixels it blends into the board, what it repaints, and what covers it.
#include "tests/render/renderSupport.h"

#include "raster/numeric.h"
#include "render/effects.h"

#include <algorithm>
#include <cstring>

namespace {

using GuideTest = RenderTest;

// 4 × 3 cells of 40 pixels: the picture is 160 × 120, the board 240 × 180,
// or 240 × 360 lengthened, all of it in view.
BoardOptions guideBoard(bool extend)
{
    // The view is as large as the board, so at zoom 1 and without scrolling a board point and its
    // back buffer pixel have the same coordinates.
    return {.extendBoard = extend, .viewSize = {240, extend ? 360 : 180}};
}

// The board colour RGB(0, 128, 128) with the picture pixel over it at level.
uint32_t guided(uint32_t picture, int32_t level)
{
    constexpr uint32_t board = 0x008080;
    uint32_t out = 0;
    // Blue, green and red are blended separately from the low byte up, so no channel carries into
    // the next. The top byte stays 0.
    for (int k = 0; k < 3; ++k)
        out |= static_cast<uint32_t>(blendByte(static_cast<int32_t>((picture >> (8 * k)) & 0xFF),
                                               static_cast<int32_t>((board >> (8 * k)) & 0xFF), level))
               << (8 * k);
    return out;
}

// For 32-bit surfaces: a row is compared over width × 4 bytes. The sizes are checked first,
// because memcmp would otherwise run past the smaller surface.
bool sameBytes(const Surface& a, const Surface& b)
{
    if (a.width != b.width || a.height != b.height)
        return false;
    for (int32_t y = 0; y < a.height; ++y)
        if (std::memcmp(surfaceRow(a, y), surfaceRow(b, y), static_cast<size_t>(a.width) * 4) != 0)
            return false;
    return true;
}

// Damage is recorded in three forms, counted entries, the whole piece and its mask, and one of
// them is enough to make the piece pending.
bool anyPending(BoardView& view, const Piece& p)
{
    const PieceDamage& d = pending(view, p);
    return d.count > 0 || d.whole || d.mask;
}

} // namespace

// The expected origins follow from the cell numbers. Piece 5 is column 1, row 1 of four columns,
// so a group with it at (100, 50) puts the picture's corner at (100 − 40, 50 − 40) = (60, 10), and
// zoom 1.5 makes that (90, 15). Piece 9 is column 1, row 2: (30 − 40, 200 − 80) = (−10, 120), so
// an origin may lie off the board. Without a group the strip from 180 to 360 centres the 120-high
// picture at 180 + 30 = 210.
TEST_F(GuideTest, LiesOnTheLargestGroupsLatticeOrWhereNoPieceLies)
{
    struct Case {
        const char* name;
        bool extend;
        double zoom;
        void (*arrange)(TestBoard&); // the joins, each at the board point of its first cell's corner
        Point origin;
    };
    const auto none = [](TestBoard&) {};
    const auto one = [](TestBoard& b) { joinPieces(b, {5, 6}, 100, 50); };
    const Case cases[] = {
        {"before any join: the middle of the strip the board was lengthened by", true, 1, none, {40, 210}},
        {"before any join, not lengthened: the board's middle", false, 1, none, {40, 30}},
        {"one group: the corner of the picture its pieces take theirs from", true, 1, one, {60, 10}},
        {"the same at zoom 1.5", true, 1.5, one, {90, 15}},
        {"groups of one size: the one holding the lowest piece", true, 1,
         [](TestBoard& b) {
             joinPieces(b, {5, 6}, 100, 50);
             joinPieces(b, {0, 1}, 20, 30);
         },
         {20, 30}},
        {"the larger group, wherever it lies", true, 1,
         [](TestBoard& b) {
             joinPieces(b, {0, 1}, 20, 30);
             joinPieces(b, {9, 10, 11}, 30, 200);
         },
         {-10, 120}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BoardOptions o = guideBoard(c.extend);
        o.zoom = c.zoom;
        // guideBoard's view size is meant for zoom 1 and would not fit the case at 1.5, so it is
        // cleared.
        o.viewSize = {};
        auto board = makeBoard(o);
        c.arrange(*board);
        EXPECT_EQ(guidePlacement(board->view), c.origin);
    }
}

TEST_F(GuideTest, BlendsThePictureAtItsLevelUnderNoPieceAndOffLeavesTheBoardAsItWas)
{
    // This board never gets a guide and serves as the reference for pixels outside the picture and
    // for the state after switching off.
    auto plain = makeBoard(guideBoard(true));
    compose(plain->view);
    auto board = makeBoard(guideBoard(true));
    BoardView& view = board->view;
    compose(view);
    ASSERT_TRUE(sameBytes(view.back, plain->view.back));

    setGuideLevel(view, 51);
    compose(view);
    // The strip holds no piece: the picture lies there whole.
    ASSERT_EQ(view.guide.area, (Rect{40, 210, 200, 330}));
    for (int32_t y = 0; y < view.back.height; ++y)
        for (int32_t x = 0; x < view.back.width; ++x) {
            const uint32_t expected = rectContains(view.guide.area, x, y) ? guided(picturePixel(x - 40, y - 210), 51)
                                                                         : backPixel(plain->view, x, y);
            ASSERT_EQ(backPixel(view, x, y), expected) << x << ", " << y;
        }

    // The picture's corner (RGB(0, 64, 17)) at each level offered.
    const std::pair<int32_t, uint32_t> levels[] = {{26, 0x007974}, {51, 0x007269}, {89, 0x006958}, {128, 0x005F47}};
    // The levels follow one another on the same board, so each must be blended over fresh board
    // colour and not over the last result: going from 51 back to 26 has to raise green from 0x72
    // to 0x79. The pixel at x 39, just left of the picture, must not change.
    for (const auto& [level, pixel] : levels) {
        SCOPED_TRACE(level);
        setGuideLevel(view, level);
        compose(view);
        EXPECT_EQ(backPixel(view, 40, 210), pixel);
        EXPECT_EQ(backPixel(view, 39, 210), 0x008080u);
    }

    setGuideLevel(view, 0);
    compose(view);
    EXPECT_TRUE(sameBytes(view.back, plain->view.back));
}

TEST_F(GuideTest, ASolvedPictureCoversItWhole)
{
    auto plain = makeBoard(guideBoard(false));
    auto board = makeBoard(guideBoard(false));
    // Piece 0 comes first, so its corner (30, 20) is also the picture's origin, and the twelve
    // pieces cover the guide's 160 × 120 area exactly.
    for (TestBoard* b : {plain.get(), board.get()})
        joinPieces(*b, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, 30, 20);
    setGuideLevel(board->view, 128);
    EXPECT_EQ(board->view.guide.area, (Rect{30, 20, 190, 140}));
    for (TestBoard* b : {plain.get(), board.get()}) {
        invalidate(b->view, viewRect(b->view), true);
        compose(b->view);
    }
    EXPECT_TRUE(sameBytes(board->view.back, plain->view.back));
}

TEST_F(GuideTest, TogglingAndMovingRepaintTheAreasLeftAndTakenOnly)
{
    auto board = makeBoard(guideBoard(true));
    BoardView& view = board->view;
    joinPieces(*board, {0, 1}, 20, 30);
    invalidate(view, viewRect(view), true);
    compose(view);
    // A copy, because the back buffer is drawn over by the next compose.
    const Surface before = copySurface(view.back);

    setGuideLevel(view, 51);
    const Rect area = view.guide.area;
    ASSERT_EQ(area, (Rect{20, 30, 180, 150}));
    // Read between setGuideLevel and compose, while the repaints are still waiting. The equality
    // works both ways: a piece touching the area must be pending, and a piece clear of it must not
    // be.
    for (const Piece& p : board->puzzle.pieces)
        EXPECT_EQ(anyPending(view, p), rectsOverlap(p.bounds, area)) << pieceIndex(board->puzzle, p);
    compose(view);
    for (int32_t y = 0; y < view.back.height; ++y)
        for (int32_t x = 0; x < view.back.width; ++x)
            if (!rectContains(area, x, y)) {
                ASSERT_EQ(*pixelAt(view.back, x, y), *pixelAt(before, x, y)) << x << ", " << y;
            }

    // The group moved and dropped: the guide follows it, and what the view
    // shows is what a full redraw shows.
    joinPieces(*board, {0, 1}, 50, 200);
    // Piece 0 is the picture's corner cell, so the group's new point (50, 200) becomes the origin
    // unchanged.
    placeGuide(view, true);
    EXPECT_EQ(view.guide.origin, (Point{50, 200}));
    compose(view);
    // Kept before the full invalidation, so that the result of the partial repaints can be held
    // against a complete redraw.
    const Surface incremental = copySurface(view.back);
    invalidate(view, viewRect(view), true);
    compose(view);
    EXPECT_TRUE(sameBytes(view.back, incremental));
    // Where it lay and no piece lies, plain board again.
    int32_t plainPixels = 0;
    for (int32_t y = area.top; y < area.bottom; ++y)
        for (int32_t x = area.left; x < area.right; ++x) {
            // Bounds are used instead of the knobbed outline: this skips some bare pixels near a
            // piece but never takes a piece's pixel for board.
            const bool underPiece = std::any_of(board->puzzle.pieces.begin(), board->puzzle.pieces.end(),
                                                [&](const Piece& p) { return rectContains(p.bounds, x, y); });
            if (!underPiece && !rectContains(view.guide.area, x, y)) {
                ASSERT_EQ(backPixel(view, x, y), 0x008080u) << x << ", " << y;
                ++plainPixels;
            }
        }
    // Keeps the loop from passing with nothing checked; the old area has 160 × 120 = 19200 pixels.
    EXPECT_GT(plainPixels, 1000);
}

TEST_F(GuideTest, ThePauseReliefAndTheVictoryLensTakeItAsPartOfTheBoard)
{
    auto board = makeBoard(guideBoard(true));
    BoardView& view = board->view;
    setGuideLevel(view, 89);
    compose(view);
    view.effectKind = EffectKind::pauseRelief;
    setEffectLevel(view, 255);
    compose(view);
    // The expected relief is made from the back buffer, which already holds the blended guide, so
    // an effect that left the guide out would differ.
    Surface relief = copySurface(view.back);
    emboss(relief, view.back, surfaceRect(view.back));
    EXPECT_TRUE(sameBytes(view.effect, relief));
    // The effect is taken back to level 0 and composed before another kind is set up.
    setEffectLevel(view, 0);

    compose(view);
    view.overlay = Surface{};
    ASSERT_TRUE(createSurface(view.overlay, 100, 60, 8));
    // The remainder keeps the values within 0 to 96 and varies them in both directions, so a
    // shifted or flipped overlay would show.
    for (int32_t y = 0; y < 60; ++y)
        for (int32_t x = 0; x < 100; ++x)
            surfaceRow(view.overlay, y)[x] = static_cast<uint8_t>((x * y) % 97);
    view.effectKind = EffectKind::victoryText;
    setEffectLevel(view, 200);
    compose(view);
    // The lens lies over the middle of the view: over the guide.
    Surface lens = copySurface(view.back);
    // The 100 × 60 overlay is centred in the 240 × 360 view: (240 − 100) / 2 = 70 and (360 − 60) /
    // 2 = 150. The level is divided by 255.0 to get a fraction; whole-number division would give
    // 0.
    lensOverlay(view.overlay, lens, view.back, 70, 150, 200 / 255.0);
    EXPECT_TRUE(sameBytes(view.effect, lens));
    setEffectLevel(view, 0);
}
