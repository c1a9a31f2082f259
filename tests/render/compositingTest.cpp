// compositingTest.cpp: how one piece is drawn: socket boxes, rim shades, partial damage, joined interiors through spans.
#include "tests/render/renderSupport.h"

namespace {

constexpr uint32_t boardColour = 0x008080;
constexpr uint32_t marker = 0xFF00FF;

class CompositingTest : public RenderTest {};

// Only piece index stays in the 100 × 90 view, its cell's corner at board (20, 20).
std::unique_ptr<TestBoard> isolatedPiece(int32_t index, BoardOptions options = {})
{
    if (options.viewSize.x == 0)
        options.viewSize = {100, 90};
    auto board = makeBoard(options);
    for (int32_t i = 0; i < board->puzzle.pieceCount; ++i)
        if (i != index)
            placePiece(*board, i, board->puzzle.board.boardWidth - 45.0, board->puzzle.board.boardHeight - 45.0);
    placePiece(*board, index, 20, 20);
    return board;
}

void redrawAll(BoardView& view)
{
    invalidate(view, viewRect(view), true);
    compose(view);
}

// The picture pixel of the piece's cell at (x, y) relative to the cell.
uint32_t cellPicture(const Piece& p, int32_t x, int32_t y) { return picturePixel(p.sourceLeft + x, p.sourceTop + y); }

} // namespace

TEST_F(CompositingTest, UnjoinedSocketsLeaveTheirBoxesToTheMasks)
{
    // Piece 5 with sockets on top and right, flat bottom and left.
    auto board = isolatedPiece(5);
    setEdges(*board, 5, 0x03);
    BoardView& view = board->view;
    redrawAll(view);
    const Piece& p = board->puzzle.pieces[5];
    const CellMetrics& m = view.masks.metrics;
    ASSERT_EQ(m.knobInsetX, 15);
    ASSERT_EQ(m.tabPixelHeight, 10);
    // The cell inside its rim is picture wherever no socket box lies; the
    // shaded outline of a socket's knob may reach one pixel past its box.
    for (int32_t y = 1; y < 39; ++y)
        for (int32_t x = 1; x < 39; ++x) {
            const bool topBox = x >= 14 && x < 26 && y < 11;
            const bool rightBox = x >= 29 && y >= 14 && y < 26;
            if (!topBox && !rightBox) {
                ASSERT_EQ(backPixel(view, 20 + x, 20 + y), cellPicture(p, x, y)) << x << ", " << y;
            }
        }
    // The middle of each socket is the board: the knob of a neighbour goes there.
    EXPECT_EQ(backPixel(view, 20 + 20, 20 + 4), boardColour);
    EXPECT_EQ(backPixel(view, 20 + 35, 20 + 20), boardColour);
    // The flat sides carry straight rims in the normal colours.
    EXPECT_EQ(backPixel(view, 20, 20 + 30), pixelFromRgb(rgb(191, 191, 0)));
    EXPECT_EQ(backPixel(view, 20 + 20, 20 + 39), pixelFromRgb(rgb(49, 49, 0)));
}

TEST_F(CompositingTest, RimColoursOfTheNormalAndTheHighlightedSet)
{
    struct Case {
        const char* name;
        bool dragged;
        bool selected;
        uint32_t light;
        uint32_t dark;
    };
    const Case cases[] = {
        {"normal", false, false, rgb(191, 191, 0), rgb(49, 49, 0)},
        {"dragged group", true, false, rgb(222, 222, 222), rgb(63, 63, 63)},
        {"selected", false, true, rgb(222, 222, 222), rgb(63, 63, 63)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A puzzle of one piece: four flat sides.
        auto board = isolatedPiece(0, {.columns = 1, .rows = 1, .viewSize = {60, 60}});
        BoardView& view = board->view;
        Puzzle& puzzle = board->puzzle;
        if (c.dragged)
            view.draggedGroup = puzzle.pieces[0].group;
        if (c.selected)
            puzzle.selectionHead = puzzle.selectionTail = &puzzle.pieces[0];
        redrawAll(view);
        EXPECT_EQ(backPixel(view, 40, 20), pixelFromRgb(c.light)); // top
        EXPECT_EQ(backPixel(view, 20, 40), pixelFromRgb(c.light)); // left
        EXPECT_EQ(backPixel(view, 59, 40), pixelFromRgb(c.dark));  // right
        EXPECT_EQ(backPixel(view, 40, 59), pixelFromRgb(c.dark));  // bottom
        EXPECT_EQ(backPixel(view, 40, 40), cellPicture(puzzle.pieces[0], 20, 20));
    }
}

TEST_F(CompositingTest, DamageAtACornerRedrawsOnlyInsideIt)
{
    auto board = isolatedPiece(5);
    setEdges(*board, 5, 0x3F); // tabs on top and right, sockets on bottom and left
    BoardView& view = board->view;
    redrawAll(view);
    const Surface full = copySurface(view.back);
    const Piece& p = board->puzzle.pieces[5];

    struct Case {
        const char* name;
        Rect damage; // zoomed-board space
    };
    const Case cases[] = {
        {"top-left corner of the cell", {20, 20, 27, 27}},
        {"the tip of the top tab", {30, 9, 50, 16}},
        {"bottom-right corner with the right tab's base", {52, 50, 71, 60}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fillRect(view.back, surfaceRect(view.back), marker);
        invalidate(view, c.damage, true);
        EXPECT_EQ(pending(view, p).count, 1);
        compose(view);
        for (int32_t y = 0; y < view.back.height; ++y)
            for (int32_t x = 0; x < view.back.width; ++x) {
                const bool inside = rectContains(c.damage, x, y);
                ASSERT_EQ(backPixel(view, x, y), inside ? *pixelAt(full, x, y) & 0xFFFFFF : marker) << x << ", " << y;
            }
    }
}

TEST_F(CompositingTest, AJoinedInteriorPieceDrawsThroughTheSpans)
{
    // A 3 × 3 puzzle joined whole: piece 4 is joined on all four sides.
    auto board = makeBoard({.columns = 3, .rows = 3, .viewSize = {180, 180}});
    joinPieces(*board, {0, 1, 2, 3, 4, 5, 6, 7, 8}, 20, 20);
    BoardView& view = board->view;
    Puzzle& puzzle = board->puzzle;
    redrawAll(view);
    for (int32_t i = 0; i < 9; ++i)
        EXPECT_EQ(view.composeScratch.spanDrawn[static_cast<size_t>(i)], i == 4 ? 1 : 0) << i;
    // Joined pieces show the picture without seams: the whole inside of the group.
    for (int32_t y = 1; y < 119; ++y)
        for (int32_t x = 1; x < 119; ++x)
            ASSERT_EQ(backPixel(view, 20 + x, 20 + y), picturePixel(x, y)) << x << ", " << y;

    // Damage that cuts the cell draws it with a block copy, inside the damage only.
    fillRect(view.back, surfaceRect(view.back), marker);
    const Rect cut{70, 50, 130, 75};
    for (Piece& p : puzzle.pieces)
        addDamage(view, p, cut);
    compose(view);
    EXPECT_EQ(view.composeScratch.spanDrawn[4], 0);
    for (int32_t y = 0; y < 180; ++y)
        for (int32_t x = 0; x < 180; ++x)
            ASSERT_EQ(backPixel(view, x, y), rectContains(cut, x, y) ? picturePixel(x - 20, y - 20) : marker) << x << ", " << y;
}

TEST_F(CompositingTest, ABorderPieceOfAFinishedPuzzleHasRimsOnItsFlatSidesOnly)
{
    auto board = makeBoard({.columns = 2, .rows = 2, .viewSize = {120, 120}});
    joinPieces(*board, {0, 1, 2, 3}, 20, 20);
    BoardView& view = board->view;
    redrawAll(view);
    // Piece 0: rims on top and left, none along its joined right and bottom sides.
    EXPECT_EQ(backPixel(view, 40, 20), pixelFromRgb(rgb(191, 191, 0)));
    EXPECT_EQ(backPixel(view, 20, 40), pixelFromRgb(rgb(191, 191, 0)));
    for (int32_t k = 1; k < 79; ++k) {
        ASSERT_EQ(backPixel(view, 20 + 39, 20 + k), picturePixel(39, k)) << k;
        ASSERT_EQ(backPixel(view, 20 + 40, 20 + k), picturePixel(40, k)) << k;
        ASSERT_EQ(backPixel(view, 20 + k, 20 + 39), picturePixel(k, 39)) << k;
        ASSERT_EQ(backPixel(view, 20 + k, 20 + 40), picturePixel(k, 40)) << k;
    }
    // The group's outer sides: right and bottom rims of pieces 1, 3 and 2.
    EXPECT_EQ(backPixel(view, 20 + 79, 40), pixelFromRgb(rgb(49, 49, 0)));
    EXPECT_EQ(backPixel(view, 40, 20 + 79), pixelFromRgb(rgb(49, 49, 0)));
}
