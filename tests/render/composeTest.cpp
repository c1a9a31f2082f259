// composeTest.cpp: compose drawing only the listed pieces by rank leaves the back buffer a walk over every piece leaves.
#include "tests/render/renderSupport.h"
#include "tests/testSeed.h"

#include "model/zOrder.h"
#include "render/maskProgram.h"

#include <cstdio>
#include <cstdlib>
#include <random>

namespace {

class ComposeTest : public RenderTest {};

// 108 pieces of 30 pixels on a 540 × 405 board, a 420 × 330 view of it,
// three groups joined, everything drawn once.
std::unique_ptr<TestBoard> groupedBoard()
{
    auto board = makeBoard({.columns = 12, .rows = 9, .cell = 30, .viewSize = {420, 330}});
    joinPieces(*board, {0, 1, 12, 13}, 30, 30);
    joinPieces(*board, {40, 41, 42, 52, 53, 54}, 200, 150);
    joinPieces(*board, {80, 81}, 300, 60);
    invalidate(board->view, viewRect(board->view), true);
    compose(board->view);
    return board;
}

enum class Kind { move, raise, lower, crowd, relink, invalidate, selection, scroll, highlight, count };

// One gesture, drawn once and done to both boards alike.
struct Gesture {
    Kind kind = Kind::move;
    int32_t piece = 0;
    int32_t other = 0;
    int32_t a = 0, b = 0, c = 0, d = 0;
};

Gesture randomGesture(std::mt19937& random, const Puzzle& puzzle)
{
    const auto pick = [&](int32_t lo, int32_t hi) { return std::uniform_int_distribution<int32_t>(lo, hi)(random); };
    Gesture g;
    g.kind = static_cast<Kind>(pick(0, static_cast<int32_t>(Kind::count) - 1));
    g.piece = pick(0, puzzle.pieceCount - 1);
    g.other = pick(0, puzzle.pieceCount - 1);
    g.a = pick(-600, 600);
    g.b = pick(-600, 600);
    g.c = pick(1, 120);
    g.d = pick(1, 120);
    return g;
}

// A centre a cell or more inside the board keeps the piece and its knobs on it.
bool fitsInside(double centre, double cell, int32_t board) { return centre >= cell && centre <= board - cell; }

// The group's ring shifted by (dx, dy) board pixels if it stays on the board.
void moveGroup(TestBoard& board, Piece& head, double dx, double dy)
{
    Puzzle& puzzle = board.puzzle;
    Piece* m = &head;
    do {
        if (!fitsInside(m->x + dx, puzzle.cellWidth, puzzle.board.boardWidth) ||
            !fitsInside(m->y + dy, puzzle.cellHeight, puzzle.board.boardHeight))
            return;
        m = m->groupNext;
    } while (m != &head);
    repaintGroup(board.view, head);
    m = &head;
    do {
        m->x += dx;
        m->y += dy;
        refreshPiece(board.view, *m, m == &head, pieceScale(board.view));
        m = m->groupNext;
    } while (m != &head);
    repaintGroup(board.view, head);
}

// The plain statement of compose: every piece from the back to the front,
// the spans copied between groups and at the end. What it leaves listed is
// emptied by a compose, which finds nothing left to draw.
void walkAndDraw(BoardView& view)
{
    Puzzle& puzzle = *view.puzzle;
    ComposeScratch scratch;
    bool first = true;
    int32_t group = 0;
    for (Piece* p = puzzle.zBack; p; p = p->zPrev) {
        if (first || p->group != group)
            flushSpans(view, scratch);
        first = false;
        group = p->group;
        drawPiece(view, scratch, *p);
    }
    flushSpans(view, scratch);
    compose(view);
}

bool endsRun(const Piece& p) { return !p.zNext || p.zNext->group != p.group; }

void apply(TestBoard& board, const Gesture& g)
{
    Puzzle& puzzle = board.puzzle;
    BoardView& view = board.view;
    Piece& p = puzzle.pieces[static_cast<size_t>(g.piece)];
    Piece& o = puzzle.pieces[static_cast<size_t>(g.other)];
    switch (g.kind) {
    case Kind::move: moveGroup(board, p, g.a / 10.0, g.b / 10.0); break;
    case Kind::raise: {
        Piece* f = frontOfGroup(p);
        Piece* b = backOfGroup(p);
        if (f == puzzle.zFront)
            break;
        unlinkRun(puzzle, *f, *b);
        insertRunBefore(puzzle, *f, *b, puzzle.zFront);
        repaintGroup(view, p);
        break;
    }
    case Kind::lower: {
        // Behind the run that o ends, or to the very back.
        if (o.group == p.group || !endsRun(o))
            break;
        Piece* f = frontOfGroup(p);
        Piece* b = backOfGroup(p);
        unlinkRun(puzzle, *f, *b);
        if (g.a < 0)
            insertRunBefore(puzzle, *f, *b, nullptr);
        else
            insertRunAfter(puzzle, *f, *b, o);
        repaintGroup(view, p);
        break;
    }
    case Kind::crowd: {
        // Loose pieces pushed one by one into the gap behind o, each into
        // the half left by the one before, until the ranks run out of room.
        if (!endsRun(o))
            break;
        for (int32_t k = 0; k < 30; ++k) {
            Piece& q = puzzle.pieces[static_cast<size_t>((g.piece + 7 * k) % puzzle.pieceCount)];
            if (&q == &o || q.groupNext != &q)
                continue;
            unlinkRun(puzzle, q, q);
            insertRunAfter(puzzle, q, q, o);
            repaintGroup(view, q);
        }
        break;
    }
    case Kind::relink: {
        // Two loose pieces swap places in the list by hand.
        if (&p == &o || p.groupNext != &p || o.groupNext != &o || p.zNext == &o || o.zNext == &p)
            break;
        Piece* pPrev = p.zPrev;
        Piece* pNext = p.zNext;
        Piece* oPrev = o.zPrev;
        Piece* oNext = o.zNext;
        (pPrev ? pPrev->zNext : puzzle.zFront) = &o;
        (pNext ? pNext->zPrev : puzzle.zBack) = &o;
        (oPrev ? oPrev->zNext : puzzle.zFront) = &p;
        (oNext ? oNext->zPrev : puzzle.zBack) = &p;
        std::swap(p.zPrev, o.zPrev);
        std::swap(p.zNext, o.zNext);
        markZOrderChanged(puzzle);
        repaintGroup(view, p);
        repaintGroup(view, o);
        break;
    }
    case Kind::invalidate: {
        const int32_t x = view.scrollX + g.a / 2 + 150, y = view.scrollY + g.b / 2 + 100;
        invalidate(view, {x, y, x + g.c, y + g.d}, true);
        break;
    }
    case Kind::selection: {
        // Damage collected as masks, as while a selection moves.
        view.selectionActive = 1;
        for (int32_t k = 0; k < 4; ++k) {
            const int32_t x = view.scrollX + (g.a + 97 * k) % 300 + 300, y = view.scrollY + (g.b + 61 * k) % 200 + 200;
            invalidate(view, {x, y, x + g.c / 8 + 1, y + g.d / 8 + 1}, true);
        }
        view.selectionActive = 0;
        break;
    }
    case Kind::scroll: scrollTo(view, g.a / 4, g.b / 4); break;
    case Kind::highlight:
        view.draggedGroup = g.a < 0 ? -1 : p.group;
        repaintGroup(view, p);
        break;
    case Kind::count: break;
    }
}

// The same random gestures on both boards, one composed, the other walked
// over (with its pixel loops limited to walkLimit); the buffers must agree
// after every step. Returns how many composes found few pieces listed.
int32_t playAlike(TestBoard& listed, TestBoard& walked, std::mt19937& random, int32_t steps,
                  PixelLoopLimit walkLimit = PixelLoopLimit::none)
{
    int32_t fewDamaged = 0;
    for (int32_t step = 0; step < steps; ++step) {
        const Gesture g = randomGesture(random, listed.puzzle);
        apply(listed, g);
        apply(walked, g);
        if (listed.view.damage.listed.size() * 10 <= listed.puzzle.pieces.size())
            ++fewDamaged;
        compose(listed.view);
        limitPixelLoops(walkLimit);
        walkAndDraw(walked.view);
        limitPixelLoops(PixelLoopLimit::none);
        const std::optional<Point> d = firstDifference(listed.view.back, walked.view.back, surfaceRect(listed.view.back));
        EXPECT_FALSE(d) << "step " << step << " gesture " << static_cast<int>(g.kind) << " at " << d->x << ", " << d->y;
        EXPECT_TRUE(listed.view.damage.listed.empty());
        if (d || !listed.view.damage.listed.empty())
            break;
    }
    return fewDamaged;
}

} // namespace

TEST_F(ComposeTest, ListedPiecesByRankDrawWhatTheWholeWalkDraws)
{
    const unsigned seed = testSeed();
    SCOPED_TRACE(seed);
    std::mt19937 random(seed);
    auto listed = groupedBoard();
    auto walked = groupedBoard();
    constexpr int32_t steps = 400;
    // The gestures mostly damage a few pieces, so most composes left out most pieces.
    EXPECT_GT(playAlike(*listed, *walked, random, steps), steps / 2);
}

TEST_F(ComposeTest, TinyPiecesDrawWhatTheWalkDraws)
{
    // Cells of at most 16 pixels across copy their picture a row a step, and
    // a whole view of fresh ranks is put in order without a sort; the walk,
    // held to the rectangle-by-rectangle copies, must give the same bytes.
    const unsigned seed = testSeed();
    SCOPED_TRACE(seed);
    std::mt19937 random(seed);
    for (const int32_t cell : {8, 11, 16, 17}) {
        SCOPED_TRACE(testing::Message() << cell << "-pixel cells");
        const auto make = [cell] {
            auto board = makeBoard({.columns = 30, .rows = 20, .cell = cell, .viewSize = {640, 480}});
            invalidate(board->view, viewRect(board->view), true);
            return board;
        };
        auto listed = make();
        auto walked = make();
        ASSERT_GE(listed->view.damage.listed.size(), 256u);
        compose(listed->view);
        limitPixelLoops(PixelLoopLimit::avx2);
        walkAndDraw(walked->view);
        limitPixelLoops(PixelLoopLimit::none);
        const std::optional<Point> d = firstDifference(listed->view.back, walked->view.back, surfaceRect(listed->view.back));
        ASSERT_FALSE(d) << d->x << ", " << d->y;
        playAlike(*listed, *walked, random, 150, PixelLoopLimit::avx2);
    }
}

TEST_F(ComposeTest, AComposeWithNothingListedLeavesTheBufferAlone)
{
    auto board = groupedBoard();
    const Surface before = copySurface(board->view.back);
    compose(board->view);
    EXPECT_FALSE(firstDifference(before, board->view.back, surfaceRect(before)));
    // A piece listed without damage draws nothing either.
    listDamaged(board->view.damage, pending(board->view, board->puzzle.pieces[40]), 40);
    compose(board->view);
    EXPECT_FALSE(firstDifference(before, board->view.back, surfaceRect(before)));
    EXPECT_FALSE(pending(board->view, board->puzzle.pieces[40]).listed);
}

TEST_F(ComposeTest, PiecesHiddenUnderAGroupInFrontDrawWhatTheWalkDraws)
{
    // A 4 × 4 group over loose pieces: one wholly under its middle, one
    // under its edge, one half out; moved about as a drag moves it.
    const auto make = [] {
        auto board = makeBoard({.columns = 12, .rows = 9, .cell = 30, .viewSize = {420, 330}});
        placePiece(*board, 60, 145, 140);
        placePiece(*board, 61, 100, 190);
        placePiece(*board, 62, 205, 110);
        joinPieces(*board, {0, 1, 2, 3, 12, 13, 14, 15, 24, 25, 26, 27, 36, 37, 38, 39}, 100, 100);
        invalidate(board->view, viewRect(board->view), true);
        compose(board->view);
        return board;
    };
    auto listed = make();
    auto walked = make();
    struct Case {
        const char* name;
        double dx, dy;
    };
    const Case cases[] = {{"right", 1, 0}, {"down", 0, 1}, {"back", -3, 2}, {"far", 17, -11}, {"over the edge piece", -40, 25}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        moveGroup(*listed, listed->puzzle.pieces[0], c.dx, c.dy);
        moveGroup(*walked, walked->puzzle.pieces[0], c.dx, c.dy);
        compose(listed->view);
        walkAndDraw(walked->view);
        const std::optional<Point> d = firstDifference(listed->view.back, walked->view.back, surfaceRect(listed->view.back));
        ASSERT_FALSE(d) << d->x << ", " << d->y;
        for (const Piece& p : listed->puzzle.pieces) {
            EXPECT_EQ(pending(listed->view, p).count, 0);
            EXPECT_FALSE(pending(listed->view, p).whole);
        }
    }
}
