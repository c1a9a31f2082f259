// presentTest.cpp: what the board window presents per mouse motion: a handful of rectangles, where the board changed.
#include "tests/shell/invariants.h"
#include "tests/shell/programHarness.h"

#include "play/boardInput.h"
#include "play/joining.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using playing::piece;

constexpr size_t handful = 16;

// Joins the given pieces into one group at their solved places from
// (x, y), each dropped onto a neighbour already placed.
void buildGroup(Game& game, std::initializer_list<int32_t> members, double x, double y)
{
    const int32_t columns = game.puzzle.columns;
    bool first = true;
    for (const int32_t i : members) {
        Piece& p = piece(game, i);
        p.x = x + (i % columns) * game.puzzle.cellWidth;
        p.y = y + (i / columns) * game.puzzle.cellHeight;
        refreshPiece(game.view, p, true, pieceScale(game.view));
        if (!first)
            dropGroup(game, p);
        first = false;
    }
}

Point centreInClient(const Game& game, const Piece& p)
{
    const CellMetrics& m = game.view.masks.metrics;
    return {p.cellLeft + m.cellPixelWidth / 2 - game.view.scrollX, p.cellTop + m.cellPixelHeight / 2 - game.view.scrollY};
}

Rect groupBounds(Game& game, Piece& member)
{
    Rect u;
    Piece* m = &member;
    do {
        rectUnion(u, u, offsetRect(m->bounds, -game.view.scrollX, -game.view.scrollY));
        m = m->groupNext;
    } while (m != &member);
    return u;
}

int64_t area(const std::vector<Rect>& rects)
{
    int64_t sum = 0;
    for (const Rect& r : rects)
        sum += int64_t{r.width()} * r.height();
    return sum;
}

// A point of the client area near start where no piece lies.
Point emptyBoardPoint(Game& game, Point start)
{
    for (int32_t y = start.y; y > 0; --y)
        for (int32_t x = start.x; x > 0; --x)
            if (!hitPiece(game, {x + game.view.scrollX, y + game.view.scrollY}))
                return {x, y};
    return start;
}

} // namespace

TEST(Present, AGroupMovedFarPresentsItsOldAndNewPlacesNotTheSpanBetween)
{
    ProgramHarness program;
    ASSERT_TRUE(program.start());
    Game& game = program.game();
    const WindowId board = program.board();
    // An L of five pieces in the empty extension below the scatter.
    buildGroup(game, {0, 1, 2, 48, 96}, 100, 2000);
    scrollTo(game.view, 0, 1900);
    setScrollPosition(board, ScrollBar::vertical, game.view.scrollY, true);
    headless::runUntilIdle();
    Piece& grab = piece(game, 0);
    const Point from = centreInClient(game, grab);
    headless::mouseDown(board, from);
    const Rect before = groupBounds(game, grab);
    headless::takePresentedRects(board);
    const Point to{from.x + 2 * before.width(), from.y + 10};
    headless::mouseMove(board, to, MouseKeys::left);
    const std::vector<Rect> shown = headless::takePresentedRects(board);
    const Rect after = groupBounds(game, grab);
    ASSERT_GT(after.left, before.right);

    EXPECT_LE(shown.size(), handful);
    // Nothing between the two places (with the room for tabs a repaint
    // takes around each cell) changed, nor is shown again.
    const int32_t tab = game.view.masks.metrics.tabPixelWidth;
    const Rect gap{before.right + tab, before.top, after.left - tab, after.bottom};
    for (const Rect& r : shown) {
        SCOPED_TRACE(testing::Message() << r.left << "," << r.top << "," << r.right << "," << r.bottom);
        EXPECT_FALSE(rectsOverlap(r, gap));
    }
    const auto size = [](const Rect& r) { return int64_t{r.width()} * r.height(); };
    EXPECT_LT(area(shown), size(before) + size(after));
    headless::mouseUp(board, to);
    expectScreenMatchesFullRedraw(game);
}

TEST(Present, BandsSelectionsAndDragsAfterThemPresentAHandfulOfRectangles)
{
    ProgramHarness program;
    ASSERT_TRUE(program.start());
    Game& game = program.game();
    const WindowId board = program.board();
    const Rect client = clientRect(board);
    // A band over most of the scattered pieces, pressed between them.
    const Point corner{client.width() - 8, client.height() - 8};
    const Point press = emptyBoardPoint(game, {client.width() / 3, client.height() / 3});
    const auto motions = [&](const char* what, Point start, Point end) {
        SCOPED_TRACE(what);
        for (int k = 1; k <= 8; ++k) {
            headless::mouseMove(board, {start.x + (end.x - start.x) * k / 8, start.y + (end.y - start.y) * k / 8},
                                MouseKeys::left);
            EXPECT_LE(headless::takePresentedRects(board).size(), handful);
        }
    };
    headless::mouseDown(board, press);
    ASSERT_EQ(game.input.dragState, DragState::banding);
    motions("band", press, corner);
    headless::mouseUp(board, corner);
    ASSERT_NE(game.puzzle.selectionHead, nullptr);
    EXPECT_LE(headless::takePresentedRects(board).size(), handful) << "the selection's rims";

    // The selection dragged, then a piece outside it, which drops it.
    Piece& selected = *game.puzzle.selectionHead;
    const Point grab = centreInClient(game, selected);
    headless::mouseDown(board, grab);
    motions("the selection", grab, {grab.x - 60, grab.y - 30});
    headless::mouseUp(board, {grab.x - 60, grab.y - 30});
    expectScreenMatchesFullRedraw(game);
    headless::takePresentedRects(board);
    EXPECT_EQ(game.puzzle.selectionHead, nullptr);
}
