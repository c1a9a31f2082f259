// groupShiftTest.cpp: a dragged group whose pixels are shifted in the back buffer leaves every byte a full redraw leaves.
#include "tests/render/renderSupport.h"

#include "model/zOrder.h"

namespace {

// Drags a joined group over two boards built alike, shifting its pixels within the back buffer on
// one and redrawing the other whole, and demands the same pixels after each motion. boardWith
// turns a Layout into a composed board, and dragStep carries out one motion on it. The steps build
// on each other, so both boards must get the same ones in the same order. A second test spoils the
// conditions for shifting and expects a refusal with the right picture still drawn; the last
// checks subtractRects point by point.
class GroupShiftTest : public RenderTest {};

// One motion as the board input makes it: the group's pixels shifted when
// they may be, its repaints before and after the move, then a compose.
// Whether the pixels were shifted.
bool dragStep(TestBoard& board, Piece& head, int32_t dx, int32_t dy, bool shift)
{
    BoardView& view = board.view;
    // Asked before a member moves, while the back buffer still shows the group at its old place.
    // With shift false the call is skipped, which leaves the plain repainting path.
    const bool shifted = shift && shiftGroupPixels(view, head, dx, dy);
    repaintGroup(view, head);
    // groupNext links the members in a ring, so the walk ends on coming back to the head; do-while
    // lets a group of one move too.
    Piece* m = &head;
    do {
        // dx and dy are view pixels while a piece's place is in board units: at zoom 1.5 a step of
        // 3 pixels moves it by 2.
        m->x += dx / view.zoomX;
        m->y += dy / view.zoomY;
        refreshPiece(view, *m, m == &head, pieceScale(view));
        m = m->groupNext;
    } while (m != &head);
    repaintGroup(view, head);
    if (shifted)
        endGroupShift(view);
    compose(view);
    return shifted;
}

// members are piece numbers counted along the rows of the 12-column board: 13 is column 1 of row
// 1, and 25 lies right below it. The list refers to its elements without owning them, so a Layout
// is handed on by reference.
struct Layout {
    const char* name;
    std::initializer_list<int32_t> members;
    Point scroll;
    bool highlighted;
};

// A 12 × 9 board of 30-pixel cells seen through a 250 × 190 view, loose
// pieces under where the group goes, the group joined in front.
std::unique_ptr<TestBoard> boardWith(const Layout& layout)
{
    auto board = makeBoard({.columns = 12, .rows = 9, .cell = 30, .viewSize = {250, 190}});
    // Pieces 60 to 62 belong to row 5 and are in none of the layouts. The square group covers 70
    // to 190 both ways, so it lies over 60 and 61 and part of 62.
    placePiece(*board, 60, 95, 80);
    placePiece(*board, 61, 130, 125);
    placePiece(*board, 62, 60, 140);
    joinPieces(*board, layout.members, 70, 70);
    if (layout.highlighted)
        board->view.draggedGroup = board->puzzle.pieces[static_cast<size_t>(*layout.members.begin())].group;
    // With scroll (40, 20) a row of eight cells, 240 wide from x 70, spans 30 to 270 in a view 250
    // wide.
    scrollTo(board->view, layout.scroll.x, layout.scroll.y);
    // Nothing may be left pending when a test starts, since a pending repaint is itself a reason
    // to refuse a shift.
    invalidate(board->view, viewRect(board->view), true);
    compose(board->view);
    return board;
}

TEST_F(GroupShiftTest, ShiftedDragsLeaveWhatAFullRedrawLeaves)
{
    const Layout layouts[] = {
        {"a square", {13, 14, 15, 16, 25, 26, 27, 28, 37, 38, 39, 40, 49, 50, 51, 52}, {0, 0}, false},
        {"an L with its rims highlighted", {13, 14, 25, 26, 37, 38, 39, 40, 41, 42, 49, 50, 51, 52, 53, 54}, {0, 0}, true},
        {"two rows crossing the view's edge", {13, 14, 15, 16, 17, 18, 19, 20, 25, 26, 27, 28, 29, 30, 31, 32}, {40, 20}, false},
    };
    // Motions one after another: single pixels each way, steps across the
    // lattice, one that leaves the old place behind, and out of the view.
    const Point steps[] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}, {3, 2}, {-2, -5}, {7, -1}, {95, 60}, {-95, -60}, {-60, 0}, {0, -50}, {60, 50}};
    for (const Layout& layout : layouts) {
        SCOPED_TRACE(layout.name);
        auto shifted = boardWith(layout);
        auto redrawn = boardWith(layout);
        Piece& head = shifted->puzzle.pieces[static_cast<size_t>(*layout.members.begin())];
        Piece& other = redrawn->puzzle.pieces[static_cast<size_t>(*layout.members.begin())];
        for (const Point& s : steps) {
            SCOPED_TRACE(testing::Message() << "by " << s.x << ", " << s.y);
            // The shift has to be accepted here; a refusal would make both boards repaint, and the
            // comparison would say nothing about shifted pixels.
            EXPECT_TRUE(dragStep(*shifted, head, s.x, s.y, true));
            dragStep(*redrawn, other, s.x, s.y, false);
            invalidate(redrawn->view, viewRect(redrawn->view), true);
            compose(redrawn->view);
            const std::optional<Point> d = firstDifference(shifted->view.back, redrawn->view.back, surfaceRect(redrawn->view.back));
            ASSERT_FALSE(d) << d->x << ", " << d->y;
        }
    }
}

TEST_F(GroupShiftTest, AGroupThatMayNotBeShiftedIsDrawnAgain)
{
    const Layout square{"a square", {13, 14, 15, 16, 25, 26, 27, 28, 37, 38, 39, 40, 49, 50, 51, 52}, {0, 0}, false};
    struct Case {
        const char* name;
        void (*spoil)(TestBoard&);
    };
    const Case cases[] = {
        {"a loose piece in front of it",
         [](TestBoard& b) {
             Piece& p = b.puzzle.pieces[61];
             // Taken out of the order first, so that zFront, read for the insertion, cannot be the
             // piece itself.
             unlinkRun(b.puzzle, p, p);
             insertRunBefore(b.puzzle, p, p, b.puzzle.zFront);
             invalidate(b.view, p.bounds, true);
             compose(b.view);
         }},
        {"two members side by side but not joined",
         [](TestBoard& b) {
             // 26 lies right below 14, so the join is cut from both ends: slot 2 of the upper
             // piece and slot 0 of the lower one.
             b.puzzle.pieces[14].neighbours[2] = nullptr;
             b.puzzle.pieces[26].neighbours[0] = nullptr;
             invalidate(b.view, viewRect(b.view), true);
             compose(b.view);
         }},
        {"repaint still pending", [](TestBoard& b) { invalidate(b.view, {100, 100, 110, 110}, true); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto board = boardWith(square);
        auto redrawn = boardWith(square);
        // Both boards are spoiled alike, which leaves the way of drawing as their one difference.
        c.spoil(*board);
        c.spoil(*redrawn);
        EXPECT_FALSE(dragStep(*board, board->puzzle.pieces[13], 2, 1, true));
        dragStep(*redrawn, redrawn->puzzle.pieces[13], 2, 1, false);
        invalidate(redrawn->view, viewRect(redrawn->view), true);
        compose(redrawn->view);
        const std::optional<Point> d = firstDifference(board->view.back, redrawn->view.back, surfaceRect(redrawn->view.back));
        ASSERT_FALSE(d) << d->x << ", " << d->y;
    }
}

TEST_F(GroupShiftTest, SubtractingRectanglesLeavesTheRestExactly)
{
    struct Case {
        const char* name;
        Rect from;
        std::vector<Rect> holes;
    };
    const Case cases[] = {
        {"no holes", {0, 0, 20, 10}, {}},
        {"a hole inside", {0, 0, 20, 10}, {{5, 2, 8, 6}}},
        {"holes reaching out", {0, 0, 20, 10}, {{-5, -5, 3, 30}, {15, 4, 40, 7}}},
        {"holes overlapping", {0, 0, 20, 10}, {{2, 2, 10, 8}, {6, 0, 14, 5}, {6, 0, 14, 5}}},
        {"everything", {0, 0, 20, 10}, {{0, 0, 20, 10}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Rect> out;
        subtractRects(c.from, c.holes, out);
        // The loops go one point beyond the rectangle on each side, 22 × 12 points here, to catch
        // output that reaches out of it.
        for (int32_t y = -1; y <= c.from.bottom; ++y)
            for (int32_t x = -1; x <= c.from.right; ++x) {
                const auto inside = [&](const Rect& r) { return rectContains(r, x, y); };
                const bool wanted = inside(c.from) && std::none_of(c.holes.begin(), c.holes.end(), inside);
                // A count of exactly 1 also rules out overlapping output rectangles. In "holes
                // overlapping" the point (7, 3) lies in three holes and must be counted 0 times,
                // while (0, 0) must be counted once.
                EXPECT_EQ(std::count_if(out.begin(), out.end(), inside), wanted ? 1 : 0) << x << ", " << y;
            }
    }
}

} // namespace
