// boardViewTest.cpp: quantised zooms, centring, scroll bars, scrolling, resizing and block moves of the board view.
#include "tests/render/renderSupport.h"

#include "raster/matrix3.h"
#include "raster/numeric.h"
#include "raster/resample.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <random>

namespace {

// The board window of these tests: it resizes the view on every size
// message, as the board procedure does.
BoardView* sizedView = nullptr;
intptr_t boardProc(WindowId window, const Message& m)
{
    // The first size message arrives while the window is being made.
    if (m.kind == MessageKind::create && sizedView && sizedView->window == noWindow)
        sizedView->window = window;
    if (m.kind == MessageKind::size && sizedView && sizedView->window == window)
        resizeView(*sizedView, m.x, m.y);
    return defaultWindowProc(window, m);
}

// A top-level window with a board child of the given client size (scroll
// bars shown at first, as the view assumes).
WindowId makeBoardWindow(BoardView& view, Point client)
{
    WindowSpec top;
    top.title = "main";
    top.style = WindowStyle::popup | WindowStyle::visible;
    top.rect = {0, 0, 2000, 1500};
    const WindowId main = createWindow(top);
    WindowSpec child;
    child.parent = main;
    child.style = WindowStyle::child | WindowStyle::visible | WindowStyle::hScroll | WindowStyle::vScroll;
    const int32_t bar = 17;
    child.rect = {0, 0, client.x + bar, client.y + bar};
    child.proc = boardProc;
    sizedView = &view;
    view.window = noWindow;
    createWindow(child);
    return view.window;
}

class BoardViewTest : public RenderTest {
protected:
    void TearDown() override
    {
        sizedView = nullptr;
        RenderTest::TearDown();
    }
};

} // namespace

TEST_F(BoardViewTest, ZoomIsQuantisedToWholePixelCells)
{
    struct Case {
        const char* name;
        double z;
        int32_t cell;
        double zoom;
    };
    const Case cases[] = {
        {"2/3 gives 27-pixel cells", 2.0 / 3.0, 27, 0.675},
        {"1.5 gives 60-pixel cells", 1.5, 60, 1.5},
        {"4/9 gives 18-pixel cells", 4.0 / 9.0, 18, 0.45},
        {"1 stays", 1.0, 40, 1.0},
        {"a cell never drops below a pixel", 0.001, 1, 0.025},
    };
    auto board = makeBoard({});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setZoom(board->view, c.z);
        EXPECT_EQ(board->view.masks.metrics.cellPixelWidth, c.cell);
        EXPECT_EQ(board->view.masks.metrics.cellPixelHeight, c.cell);
        EXPECT_DOUBLE_EQ(board->view.zoomX, c.zoom);
        EXPECT_DOUBLE_EQ(board->view.zoomY, c.zoom);
        // The zoomed picture is whole cells; the board follows the zoom.
        EXPECT_EQ(board->view.scaled.width, 4 * c.cell);
        EXPECT_EQ(board->view.scaled.height, 3 * c.cell);
        EXPECT_EQ(board->view.zoomedBoardWidth, roundNearest(board->puzzle.board.boardWidth * c.zoom));
        // Every piece of the lattice starts a whole number of cells apart.
        const Piece& p = board->puzzle.pieces[5];
        EXPECT_EQ(p.sourceLeft, c.cell);
        EXPECT_EQ(p.sourceTop, c.cell);
        // The scratch surface holds any piece's bounds.
        const CellMetrics& m = board->view.masks.metrics;
        EXPECT_GE(board->view.scratch.width, m.cellPixelWidth + 2 * (m.tabPixelWidth + 1));
        EXPECT_GE(board->view.scratch.width, roundNearest(1.6 * c.cell));
    }
}

TEST_F(BoardViewTest, AtZoomOneTheZoomedPictureIsWhatResamplingGives)
{
    struct Case {
        const char* name;
        int32_t cell;
    };
    // 160 pixels wide fills its rows; 4 × 11 = 44 pixels leave no padding
    // either, 3 × 13 = 39 pixels a padding byte per row.
    const Case cases[] = {{"40-pixel cells", 40}, {"11-pixel cells", 11}, {"13-pixel cells, padded rows", 13}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto board = makeBoard({.columns = c.cell == 13 ? 3 : 4, .cell = c.cell});
        BoardView& view = board->view;
        ASSERT_TRUE(view.scaled.pixels);
        EXPECT_FALSE(view.picture.picturePixels);
        ASSERT_TRUE(loadPicture(view.picture));
        const Surface picture = pictureSurface(view.picture);
        Matrix3 identity = identityMatrix;
        scaleMatrix(identity, 1, 1);
        const Surface resampled = resampleImage(picture, surfaceRect(picture), identity, ResampleMode::nearest);
        ASSERT_TRUE(resampled.pixels);
        ASSERT_EQ(view.scaled.width, resampled.width);
        ASSERT_EQ(view.scaled.height, resampled.height);
        ASSERT_EQ(view.scaled.rowBytes, resampled.rowBytes);
        // The image rows, their padding and the spare rows around them.
        const size_t bytes = static_cast<size_t>(resampled.rowBytes) * static_cast<size_t>(resampled.height + 2);
        EXPECT_EQ(std::memcmp(view.scaled.pixels - view.scaled.rowBytes, resampled.pixels - resampled.rowBytes, bytes), 0);
        freePicture(view.picture);
    }
}

TEST_F(BoardViewTest, ZoomsThatCannotBeAppliedLeaveTheView)
{
    auto board = makeBoard({.viewSize = {200, 150}});
    setZoom(board->view, 1.5);
    const double zoom = board->view.zoomX;
    for (const double z : {std::nan(""), -1.0, 0.0, 1e9, std::numeric_limits<double>::infinity()}) {
        SCOPED_TRACE(z);
        setZoom(board->view, z);
        EXPECT_EQ(board->view.zoomX, zoom);
        EXPECT_EQ(board->view.masks.metrics.cellPixelWidth, 60);
    }
}

TEST_F(BoardViewTest, ZoomLimits)
{
    auto board = makeBoard({});
    BoardView& view = board->view;
    // Cells: at most 250 pixels in, at least 8 out.
    EXPECT_TRUE(canZoomIn(view, 6.25));
    EXPECT_FALSE(canZoomIn(view, 6.3));
    EXPECT_TRUE(canZoomOut(view, 0.2));
    EXPECT_FALSE(canZoomOut(view, 0.19));
    // The zoomed picture must fit in 80 % of the larger free memory: the
    // 160 × 120 picture is 57,600 bytes, 230,400 at zoom 2.
    headless::setMemoryStatus({288001, 1000});
    EXPECT_TRUE(canZoomIn(view, 2.0));
    headless::setMemoryStatus({1000, 288000});
    EXPECT_FALSE(canZoomIn(view, 2.0));
}

TEST_F(BoardViewTest, ZoomingInStopsAtTheZoomedPictureBudget)
{
    // 181 × 181 cells of 8 pixels, as small as a made puzzle's cells get:
    // cells of 250 pixels would need a zoomed picture of 1.6 GB.
    auto board = makeBoard({.columns = 181, .rows = 181, .cell = 8, .viewSize = {640, 480}});
    BoardView& view = board->view;
    double z = 1;
    int steps = 0;
    while (canZoomIn(view, z * 1.5)) {
        z *= 1.5;
        setZoom(view, z);
        ++steps;
        SCOPED_TRACE(steps);
        ASSERT_TRUE(view.scaled.pixels);
        EXPECT_EQ(zoomedPictureBytes(view, z), int64_t{view.scaled.rowBytes} * (view.scaled.height + 2));
        EXPECT_LE(int64_t{view.scaled.rowBytes} * (view.scaled.height + 2), zoomedPictureBudget);
        EXPECT_EQ(view.back.width, 640);
        EXPECT_LE(view.scratch.width, 2 * view.masks.metrics.cellPixelWidth);
    }
    // The budget refused the step, not the cell size.
    EXPECT_EQ(steps, 4);
    EXPECT_LE(view.puzzle->cellWidth * z * 1.5, 250);
    EXPECT_GT(zoomedPictureBytes(view, z * 1.5), zoomedPictureBudget);

    // The carried puzzle's 48 × 30 cells of 40 pixels still zoom in to
    // the largest cells that are not refused for their size.
    auto carried = makeBoard({.columns = 48, .rows = 30, .cell = 40});
    EXPECT_TRUE(canZoomIn(carried->view, 1.5 * 1.5 * 1.5 * 1.5));
    EXPECT_FALSE(canZoomIn(carried->view, 1.5 * 1.5 * 1.5 * 1.5 * 1.5));
}

TEST_F(BoardViewTest, ASmallBoardIsCentredWithoutBars)
{
    // 160 × 120 picture: a 240 × 180 board in a 400 × 300 window.
    auto board = makeBoard({});
    BoardView& view = board->view;
    makeBoardWindow(view, {400, 300});
    ASSERT_TRUE(view.back.pixels);
    EXPECT_EQ(view.hScrollShown, 0);
    EXPECT_EQ(view.vScrollShown, 0);
    EXPECT_EQ(windowStyle(view.window) & (WindowStyle::hScroll | WindowStyle::vScroll), 0u);
    // Without bars the client is 417 × 317.
    EXPECT_EQ(view.back.width, 417);
    EXPECT_EQ(view.back.height, 317);
    EXPECT_EQ(view.scrollX, (240 - 417) >> 1);
    EXPECT_EQ(view.scrollY, (180 - 317) >> 1);
    EXPECT_EQ(visibleBoardRect(view), (Rect{0, 0, 240, 180}));
}

TEST_F(BoardViewTest, ScrollBarsFollowTheBoard)
{
    struct Case {
        const char* name;
        Point client; // with both bars shown
        bool horizontal;
        bool vertical;
    };
    // The board is 240 × 180; bars are 17 pixels; windows start with both bars.
    const Case cases[] = {
        {"wider and lower: the horizontal bar only", {203, 300}, true, false},
        {"the horizontal bar brings the vertical one", {203, 179}, true, true},
        {"higher only: the vertical bar only", {300, 150}, false, true},
        {"larger both ways", {100, 100}, true, true},
        {"fits exactly", {223, 163}, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        headless::reset();
        auto board = makeBoard({});
        BoardView& view = board->view;
        makeBoardWindow(view, c.client);
        EXPECT_EQ(view.hScrollShown != 0, c.horizontal);
        EXPECT_EQ(view.vScrollShown != 0, c.vertical);
        EXPECT_EQ((windowStyle(view.window) & WindowStyle::hScroll) != 0, c.horizontal);
        EXPECT_EQ((windowStyle(view.window) & WindowStyle::vScroll) != 0, c.vertical);
        // The back buffer is always the client area.
        EXPECT_EQ((Point{view.back.width, view.back.height}),
                  (Point{clientRect(view.window).width(), clientRect(view.window).height()}));
        if (c.horizontal) {
            const ScrollInfo h = scrollInfo(view.window, ScrollBar::horizontal);
            EXPECT_EQ(h.maximum, 239);
            EXPECT_EQ(h.page, view.back.width);
            EXPECT_GE(view.scrollX, 0);
        } else {
            EXPECT_LE(view.scrollX, 0);
        }
        sizedView = nullptr;
    }
}

TEST_F(BoardViewTest, ScrollingShowsWhatADirectRenderShows)
{
    struct Case {
        const char* name;
        Point by;
    };
    // Small moves keep part of the buffer and repaint strips; a move of the
    // view's size or more repaints everything.
    const Case cases[] = {
        {"right and down", {13, 7}},
        {"left and up", {-21, -9}},
        {"right only", {40, 0}},
        {"exactly the view's width", {150, 0}},
        {"exactly the view's height", {0, 100}},
        {"more than the view", {-170, 260}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto board = makeBoard({.columns = 8, .rows = 6, .viewSize = {150, 100}});
        BoardView& view = board->view;
        scrollTo(view, 180, 140);
        compose(view);
        const Point to{view.scrollX + c.by.x, view.scrollY + c.by.y};
        scrollTo(view, to.x, to.y);
        if (std::abs(c.by.x) >= 150 || std::abs(c.by.y) >= 100) {
            for (const Piece& p : board->puzzle.pieces) {
                if (!rectIsEmpty(intersectRects(p.bounds, visibleBoardRect(view)))) {
                    EXPECT_GT(pending(view, p).count, 0);
                }
            }
        }
        compose(view);

        auto direct = makeBoard({.columns = 8, .rows = 6, .viewSize = {150, 100}});
        scrollTo(direct->view, to.x, to.y);
        invalidate(direct->view, viewRect(direct->view), true);
        compose(direct->view);
        const std::optional<Point> d = firstDifference(view.back, direct->view.back, surfaceRect(view.back));
        EXPECT_FALSE(d) << "first difference at " << d->x << ", " << d->y;
        // The view centre follows the scroll.
        EXPECT_DOUBLE_EQ(view.centreX, (75.0 + to.x) / view.zoomX);
        EXPECT_DOUBLE_EQ(view.centreY, (50.0 + to.y) / view.zoomY);
    }
}

TEST_F(BoardViewTest, ScrollingDropsDamageOutsideTheNewView)
{
    auto board = makeBoard({.columns = 8, .rows = 6, .viewSize = {150, 100}});
    BoardView& view = board->view;
    compose(view);
    Piece& piece = board->puzzle.pieces[0];
    placePiece(*board, 0, 10, 10);
    ASSERT_TRUE(addDamage(view, piece, piece.bounds));
    scrollTo(view, 60, 0);
    // What stays is clipped to the view; what left it is gone.
    const Rect kept = damageRects(pending(view, piece))[0];
    EXPECT_EQ(kept, intersectRects(piece.bounds, visibleBoardRect(view)));
    scrollTo(view, 300, 0);
    EXPECT_TRUE(rectIsEmpty(damageRects(pending(view, piece))[0]));
}

TEST_F(BoardViewTest, GrowingTheWindowRepaintsOnlyTheNewStrip)
{
    auto board = makeBoard({.columns = 8, .rows = 6, .viewSize = {200, 150}});
    BoardView& view = board->view;
    compose(view);
    const Surface before = copySurface(view.back);
    // The effect list records what is invalidated while an effect runs.
    view.effectActive = 1;
    view.effectRectCount = 0;
    resizeView(view, 260, 150);
    view.effectActive = 0;
    ASSERT_EQ(view.back.width, 260);
    ASSERT_GE(view.effectRectCount, 1);
    EXPECT_EQ(view.effectRects[0], (Rect{200, 0, 260, 150}));
    EXPECT_EQ(view.effectRedraw[0], 1);
    // At the board's corner the bars keep the position: nothing else is repainted.
    EXPECT_EQ(view.effectRectCount, 1);
    EXPECT_EQ(view.scrollX, 0);
    for (const Piece& p : board->puzzle.pieces) {
        if (p.bounds.right <= 200) {
            EXPECT_EQ(pending(view, p).count, 0);
        } else if (p.bounds.left < 260 && p.bounds.top < 150) {
            EXPECT_GT(pending(view, p).count, 0);
        }
    }
    compose(view);
    EXPECT_FALSE(firstDifference(view.back, before, {0, 0, 200, 150}));
    auto direct = makeBoard({.columns = 8, .rows = 6, .viewSize = {260, 150}});
    compose(direct->view);
    EXPECT_FALSE(firstDifference(view.back, direct->view.back, surfaceRect(view.back)));
}

TEST_F(BoardViewTest, ZoomingInAndOutComesBackToTheSameView)
{
    auto board = makeBoard({.columns = 8, .rows = 6, .viewSize = {150, 100}});
    BoardView& view = board->view;
    scrollTo(view, 123, 77);
    const double centreX = view.centreX, centreY = view.centreY;
    const Point scroll{view.scrollX, view.scrollY};
    double requested = 1.0;
    requested *= 1.5;
    setZoom(view, requested);
    EXPECT_EQ(view.masks.metrics.cellPixelWidth, 60);
    // Centred on the same board point.
    EXPECT_EQ(view.scrollX, roundNearest(1.5 * centreX) - 75);
    requested *= 2.0 / 3.0;
    setZoom(view, requested);
    EXPECT_DOUBLE_EQ(view.zoomX, 1.0);
    EXPECT_EQ((Point{view.scrollX, view.scrollY}), scroll);
    EXPECT_DOUBLE_EQ(view.centreX, centreX);
    EXPECT_DOUBLE_EQ(view.centreY, centreY);
}

TEST_F(BoardViewTest, MoveBlockHandlesOverlapInEveryDirection)
{
    struct Case {
        const char* name;
        Point src;
        Point dst;
    };
    const Case cases[] = {
        {"right", {2, 3}, {5, 3}},   {"left", {5, 3}, {2, 3}},     {"down", {3, 2}, {3, 6}},
        {"up", {3, 6}, {3, 2}},      {"diagonal", {1, 1}, {4, 5}}, {"clipped at the edge", {0, 0}, {9, 9}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Surface s;
        ASSERT_TRUE(createSurface(s, 16, 14, 32));
        for (int32_t y = 0; y < 14; ++y)
            for (int32_t x = 0; x < 16; ++x)
                *pixelAt(s, x, y) = static_cast<uint32_t>(y * 100 + x);
        const Surface original = copySurface(s);
        moveBlock(s, c.dst.x, c.dst.y, 8, 7, c.src.x, c.src.y);
        for (int32_t y = 0; y < 14; ++y)
            for (int32_t x = 0; x < 16; ++x) {
                const int32_t i = x - c.dst.x, j = y - c.dst.y;
                const bool moved = i >= 0 && i < 8 && j >= 0 && j < 7 && c.src.x + i < 16 && c.src.y + j < 14;
                const uint32_t expected = moved ? *pixelAt(original, c.src.x + i, c.src.y + j) : *pixelAt(original, x, y);
                ASSERT_EQ(*pixelAt(s, x, y), expected) << x << ", " << y;
            }
    }
}

TEST_F(BoardViewTest, PaintShowsTheBackBufferOrTheEffect)
{
    auto board = makeBoard({});
    BoardView& view = board->view;
    makeBoardWindow(view, {400, 300});
    paint(view, surfaceRect(view.back));
    const Rect client = headless::clientAreaInWindow(view.window);
    const Point inside{client.left + 10 - view.scrollX, client.top + 10 - view.scrollY};
    EXPECT_EQ(headless::shownPixel(view.window, inside) & 0xFFFFFF, backPixel(view, 10 - view.scrollX, 10 - view.scrollY));
    // While an effect runs the window shows the effect image.
    view.effectKind = EffectKind::pauseRelief;
    setEffectLevel(view, 255);
    ASSERT_TRUE(view.effectActive);
    paint(view, surfaceRect(view.back));
    EXPECT_EQ(headless::shownPixel(view.window, inside) & 0xFFFFFF,
              *pixelAt(view.effect, 10 - view.scrollX, 10 - view.scrollY) & 0xFFFFFF);
    setEffectLevel(view, 0);
    EXPECT_FALSE(view.effectActive);
    EXPECT_FALSE(view.effect.pixels);
    EXPECT_FALSE(view.effectSource.pixels);
}

TEST_F(BoardViewTest, TheToolbarIsInvalidatedOverTheSameScreenArea)
{
    auto board = makeBoard({});
    BoardView& view = board->view;
    makeBoardWindow(view, {400, 300});
    // A stand-in toolbar that remembers what it was asked to repaint.
    static Rect painted;
    painted = {};
    WindowSpec spec;
    spec.parent = parentWindow(view.window);
    spec.style = WindowStyle::child | WindowStyle::visible;
    spec.rect = {50, 20, 250, 60};
    spec.proc = [](WindowId w, const Message& m) -> intptr_t {
        if (m.kind == MessageKind::paint) {
            painted = beginPaint(w);
            endPaint(w);
            return 0;
        }
        return defaultWindowProc(w, m);
    };
    view.toolbar = createWindow(spec);
    headless::runUntilIdle();
    painted = {};
    invalidateWindowRect(view, Rect{60, 30, 100, 45});
    updateWindow(view.toolbar);
    EXPECT_EQ(painted, (Rect{10, 10, 50, 25}));
    // Outside the toolbar nothing of it is invalidated.
    painted = {};
    invalidateWindowRect(view, Rect{300, 200, 320, 220});
    updateWindow(view.toolbar);
    EXPECT_EQ(painted, Rect{});
}
