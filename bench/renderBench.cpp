// renderBench.cpp: composing, dragging, zooming and the pixel effects against memcpy of the back buffer and Qt.
#include "bench/benchRatio.h"
#include "bench/carriedArchive.h"

#include "model/cut.h"
#include "model/pictureConversion.h"
#include "model/scatter.h"
#include "model/zOrder.h"
#include "platform/headless/headless.h"
#include "raster/numeric.h"
#include "render/boardView.h"
#include "render/effects.h"
#include "resources/archive.h"

#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>
#include <QThreadPool>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

namespace {

// Each scene is resized to this view, and the Qt target image gets the same size, so both sides of
// a comparison fill the same number of pixels.
constexpr int32_t viewWidth = 1920, viewHeight = 1080;

// The folder is made on the first call and kept in a static, so every later call returns the same
// path. main removes it at the end with all that was written into it.
const std::filesystem::path& scratchFolder()
{
    static const std::filesystem::path folder = [] {
        // mkdtemp needs the six trailing X characters and overwrites them in place, so the path is
        // built in a writable string and that same string is returned as the folder's name.
        std::string pattern = (std::filesystem::temp_directory_path() / "tilvern-bench-XXXXXX").string();
        if (!mkdtemp(pattern.data())) {
            std::perror("mkdtemp");
            std::exit(1);
        }
        return std::filesystem::path(pattern);
    }();
    return folder;
}

// Marked noreturn because callers go straight on to use what they have just checked, as carried()
// does when it dereferences the parsed spec.
[[noreturn]] void die(const char* what)
{
    std::fprintf(stderr, "renderBench: %s\n", what);
    std::exit(1);
}

// The program's own resources: its puzzle description and its picture,
// decoded as start-up decodes it.
struct Carried {
    PuzzleSpec spec;
    // The decoded BMP in the scratch folder. Both newGame and qtLoadAndScale read it, so it has to
    // stay there until the last benchmark has run.
    std::string picturePath;
};
// The decoding happens once, on the first call, and is shared by all scenes. Callers make that
// call before their timing loop, so its cost never enters a measurement.
const Carried& carried()
{
    static const Carried c = [] {
        // Has to come before the two loadResource calls, which read from the installed archive.
        installResources(carriedArchive(), englishLanguage);
        const std::optional<PuzzleSpec> spec = parsePuzzleSpec(loadResource(ResourceType::puzzleSpec, 1));
        const std::span<const std::byte> jpeg = loadResource(ResourceType::picture, 1);
        if (!spec || jpeg.empty())
            die("the archive carries no puzzle");
        const std::string jpegPath = (scratchFolder() / "picture.jpg").string();
        // The stream is a temporary that dies at the end of this statement, which flushes and
        // closes the file before convertPicture opens it by name.
        std::ofstream(jpegPath, std::ios::binary).write(reinterpret_cast<const char*>(jpeg.data()), static_cast<std::streamsize>(jpeg.size()));
        Carried out{*spec, (scratchFolder() / "picture.bmp").string()};
        if (!convertPicture(jpegPath, 0, false, out.picturePath))
            die("cannot decode the carried picture");
        return out;
    }();
    return c;
}

// A new game of the carried puzzle in a full-screen view at zoom 1.
struct Scene {
    Puzzle puzzle;
    BoardView view;
};
// The steps depend on each other: the picture is loaded before the cut because the cut needs its
// size, and the pieces exist only after the cut, so scattering follows it. The scene lives on the
// heap, so the puzzle, its pieces and the view keep their addresses when the returned pointer is
// moved.
std::unique_ptr<Scene> newGame()
{
    auto scene = std::make_unique<Scene>();
    const Carried& c = carried();
    scene->puzzle.spec = c.spec;
    initialiseBoardView(scene->view, scene->puzzle);
    scene->view.picture.pictureFilePath = c.picturePath;
    if (!loadPicture(scene->view))
        die("cannot load the decoded picture");
    // Filled in by loadPicture, so it is read only after that call has succeeded.
    const PictureInfo& info = scene->view.picture.pictureInfo;
    if (!cutPuzzle(scene->puzzle, c.spec, info.width, info.height))
        die("cannot cut the carried puzzle");
    scatterPieces(scene->puzzle);
    setZoom(scene->view, 1.0);
    resizeView(scene->view, viewWidth, viewHeight);
    // Paints the back buffer once, so that benchmarks which only read it, such as the memcpy and
    // the effects, work on a real board picture.
    compose(scene->view);
    return scene;
}

// Joins a block of cells into one group on the lattice of its first cell,
// its cell corner at board (left, top), at the front of the z-order.
Piece& joinBlock(Scene& scene, int32_t column0, int32_t row0, int32_t columns, int32_t rows, double left, double top)
{
    Puzzle& puzzle = scene.puzzle;
    std::vector<Piece*> members;
    // Pieces are stored row by row, so the cell at row 5, column 10 is piece 5 * columns + 10.
    // Nothing here checks the range: the block must not be empty and must lie wholly inside the
    // puzzle's grid.
    for (int32_t r = row0; r < row0 + rows; ++r)
        for (int32_t c = column0; c < column0 + columns; ++c)
            members.push_back(&puzzle.pieces[static_cast<size_t>(r * puzzle.columns + c)]);
    // The group takes the index of its first piece as its number.
    const int32_t group = pieceIndex(puzzle, *members.front());
    const auto inBlock = [&](int32_t c, int32_t r) { return c >= column0 && c < column0 + columns && r >= row0 && r < row0 + rows; };
    for (size_t k = 0; k < members.size(); ++k) {
        Piece& p = *members[k];
        const int32_t cell = pieceIndex(puzzle, p), c = cell % puzzle.columns, r = cell / puzzle.columns;
        p.group = group;
        // The members form a closed ring. With 300 of them, member 299 points on to member 0, and
        // member 0 points back to (0 + 299) % 300 = 299. The size is added before subtracting 1
        // because k is unsigned and would wrap at 0.
        p.groupNext = members[(k + 1) % members.size()];
        p.groupPrev = members[(k + members.size() - 1) % members.size()];
        // x and y are the middle of the cell, hence the added half: the first piece lands at left
        // + 0.5 * cellWidth, the next one in its row at left + 1.5 * cellWidth.
        p.x = left + (c - column0 + 0.5) * puzzle.cellWidth;
        p.y = top + (r - row0 + 0.5) * puzzle.cellHeight;
        // The cells above, right, below and left, in the order in which edges and neighbours
        // number the sides. Only inner sides whose other cell is also in the block are linked;
        // each member sets its own side, so every link ends up set from both ends.
        const int32_t around[4][2] = {{c, r - 1}, {c + 1, r}, {c, r + 1}, {c - 1, r}};
        for (int s = 0; s < 4; ++s)
            if (sideIsInner(p.edges, s) && inBlock(around[s][0], around[s][1]))
                p.neighbours[static_cast<size_t>(s)] = &puzzle.pieces[static_cast<size_t>(around[s][1] * puzzle.columns + around[s][0])];
        // Unlink from the z-order, then push to the front in ascending order.
        (p.zPrev ? p.zPrev->zNext : puzzle.zFront) = p.zNext;
        (p.zNext ? p.zNext->zPrev : puzzle.zBack) = p.zPrev;
        // The old neighbours have already been joined to each other, so these links can be
        // overwritten. As every member goes in front of the one before, the first ends up rearmost
        // in the block and the last becomes zFront.
        p.zPrev = nullptr;
        p.zNext = puzzle.zFront;
        if (puzzle.zFront)
            puzzle.zFront->zPrev = &p;
        puzzle.zFront = &p;
        if (!puzzle.zBack)
            puzzle.zBack = &p;
    }
    // The links were rewired by hand above, so the puzzle has to be told once the whole order is
    // consistent again.
    markZOrderChanged(puzzle);
    Piece& head = *members.front();
    const PieceScale scale = pieceScale(scene.view);
    refreshPiece(scene.view, head, true, scale);
    for (Piece* q = head.groupNext; q != &head; q = q->groupNext)
        refreshPiece(scene.view, *q, false, scale);
    // The members came from places scattered over the board, so the whole view is repainted here.
    // Otherwise the first timed drag step could be charged with that work.
    invalidate(scene.view, viewRect(scene.view), true);
    compose(scene.view);
    return head;
}

void memcpyBackBuffer(benchmark::State& state)
{
    auto scene = newGame();
    const Surface& back = scene->view.back;
    // Whole rows, including any padding in rowBytes. At 4 bytes a pixel, 1920 × 1080 comes to at
    // least 8 294 400 bytes.
    const auto bytes = static_cast<size_t>(back.rowBytes) * static_cast<size_t>(back.height);
    std::vector<uint8_t> copy(bytes);
    for (auto _ : state) {
        std::memcpy(copy.data(), back.pixels, bytes);
        // Together with the clobber below, this makes the compiler treat the copy as read, so it
        // cannot drop the memcpy or move it out of the loop.
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(memcpyBackBuffer)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

// The whole view repainted: background, then every visible piece.
void composeFullView(benchmark::State& state)
{
    auto scene = newGame();
    BoardView& view = scene->view;
    for (auto _ : state) {
        // Marked afresh in each round, so that compose repaints the full view rather than only
        // what changed since the last round.
        invalidate(view, viewRect(view), true);
        compose(view);
        benchmark::DoNotOptimize(view.back.pixels);
    }
}
BENCHMARK(composeFullView)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

// The peer: every visible piece pre-cut as a premultiplied ARGB image and
// drawn over the board colour with QPainter, on one thread.
void qtDrawPieces(benchmark::State& state)
{
    // The setting belongs to the whole process. It keeps Qt from spreading work over its global
    // pool, so the comparison is one thread against one.
    QThreadPool::globalInstance()->setMaxThreadCount(1);
    auto scene = newGame();
    BoardView& view = scene->view;
    // Rendered over black and over white, the scene gives every piece's
    // premultiplied colour and its coverage.
    view.boardPixel = 0x000000;
    invalidate(view, viewRect(view), true);
    compose(view);
    const Surface& back = view.back;
    // A copy is needed because back refers to the view's own surface, which the compose over white
    // overwrites. It is packed without row padding, hence the copying row by row and the index y *
    // width + x below.
    std::vector<uint32_t> black(static_cast<size_t>(back.width) * static_cast<size_t>(back.height));
    for (int32_t y = 0; y < back.height; ++y)
        std::memcpy(black.data() + static_cast<size_t>(y) * static_cast<size_t>(back.width), surfaceRow(back, y),
                    static_cast<size_t>(back.width) * 4);
    view.boardPixel = 0xFFFFFF;
    invalidate(view, viewRect(view), true);
    compose(view);
    struct Sprite {
        QPoint at;
        QImage image;
    };
    std::vector<Sprite> sprites;
    const Rect visible = visibleBoardRect(view);
    // Walks from the back of the z-order to the front, so that drawing the sprites in list order
    // puts the front pieces on top.
    for (Piece* p = scene->puzzle.zBack; p; p = p->zPrev) {
        // Clips to the visible part in board coordinates, then shifts into view coordinates, which
        // makes r a valid index into both black and back.
        const Rect r = offsetRect(intersectRects(p->bounds, visible), -view.scrollX, -view.scrollY);
        if (rectIsEmpty(r))
            continue;
        QImage image(r.width(), r.height(), QImage::Format_ARGB32_Premultiplied);
        for (int32_t y = 0; y < r.height(); ++y) {
            auto* out = reinterpret_cast<uint32_t*>(image.scanLine(y));
            for (int32_t x = 0; x < r.width(); ++x) {
                const uint32_t b = black[static_cast<size_t>(r.top + y) * static_cast<size_t>(back.width) + static_cast<size_t>(r.left + x)];
                const uint32_t w = *pixelAt(back, r.left + x, r.top + y);
                // A pixel with coverage a and premultiplied colour c shows c over black and c +
                // 255 - a over white, so the difference is 255 - a. For example 60 over black and
                // 187 over white give a spread of 127 and a coverage of 128. Bare board gives 0
                // and 255, so coverage 0; an opaque pixel gives no difference, so 255. The largest
                // difference of the three channels is taken.
                uint32_t spread = 0;
                for (int k = 0; k < 24; k += 8)
                    spread = std::max(spread, ((w >> k) & 0xFF) - std::min((w >> k) & 0xFF, (b >> k) & 0xFF));
                const uint32_t a = 255 - spread;
                // A premultiplied channel may not exceed its alpha, so each one is capped at a.
                uint32_t colour = 0;
                for (int k = 0; k < 24; k += 8)
                    colour |= std::min((b >> k) & 0xFF, a) << k;
                out[x] = a << 24 | colour;
            }
        }
        sprites.push_back({QPoint(r.left, r.top), std::move(image)});
    }
    QImage target(viewWidth, viewHeight, QImage::Format_ARGB32_Premultiplied);
    const QColor board(0, 128, 128);
    for (auto _ : state) {
        QPainter painter(&target);
        // Source mode overwrites the target without blending, so neither its uninitialised first
        // contents nor the previous round's picture shows through. The sprites then need
        // SourceOver for their partly covered edges.
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.fillRect(target.rect(), board);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        for (const Sprite& s : sprites)
            painter.drawImage(s.at, s.image);
        // Ends the painting before the pixels are read and while the target is still alive.
        painter.end();
        benchmark::DoNotOptimize(target.constBits());
    }
    state.counters["pieces"] = static_cast<double>(sprites.size());
}
BENCHMARK(qtDrawPieces)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

// One mouse move of a drag: the old place, the move, the new place, the repaint.
void dragStep(Scene& scene, Piece& grabbed, double dx)
{
    BoardView& view = scene.view;
    const PieceScale scale = pieceScale(view);
    // Has to run before the coordinates change, since it marks the place the group is leaving. The
    // second call below marks the place it has arrived at.
    repaintGroup(view, grabbed);
    grabbed.x += dx;
    refreshPiece(scene.view, grabbed, true, scale);
    // Walks the ring until it is back at the grabbed piece. A loose piece must be a ring of one,
    // pointing to itself, for this loop to end at once.
    for (Piece* m = grabbed.groupNext; m != &grabbed; m = m->groupNext) {
        m->x += dx;
        refreshPiece(scene.view, *m, false, scale);
    }
    repaintGroup(view, grabbed);
    flushPending(view);
    compose(view);
}

void dragOnePiece(benchmark::State& state)
{
    auto scene = newGame();
    // A loose piece in the middle of the view.
    Piece* grabbed = nullptr;
    // Picks the piece whose cell corner has the smallest sum of horizontal and vertical distance
    // to (900, 500). On a tie the earlier piece stays.
    for (Piece& p : scene->puzzle.pieces)
        if (!grabbed || std::abs(p.cellLeft - 900) + std::abs(p.cellTop - 500) <
                            std::abs(grabbed->cellLeft - 900) + std::abs(grabbed->cellTop - 500))
            grabbed = &p;
    double dx = 1;
    for (auto _ : state) {
        dragStep(*scene, *grabbed, dx);
        // Alternating between +1 and -1 keeps the piece within one pixel of its start however many
        // rounds run, so each step does comparable work.
        dx = -dx;
    }
}
BENCHMARK(dragOnePiece)->MeasureProcessCPUTime()->Unit(benchmark::kMicrosecond);

void dragGroupOf300(benchmark::State& state)
{
    auto scene = newGame();
    // Columns 10 to 29 and rows 5 to 19, which is 20 * 15 = 300 pieces.
    Piece& head = joinBlock(*scene, 10, 5, 20, 15, 500, 200);
    double dx = 1;
    for (auto _ : state) {
        dragStep(*scene, head, dx);
        dx = -dx;
    }
}
BENCHMARK(dragGroupOf300)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

// The same group on the empty part of the board, where nothing lies under it.
void dragGroupOf300OnEmptyBoard(benchmark::State& state)
{
    auto scene = newGame();
    scrollTo(scene->view, 0, 2200);
    // Board height 2400 less the scroll of 2200 puts the block 200 pixels below the top of the
    // view, the same place as in dragGroupOf300 with an unscrolled view.
    Piece& head = joinBlock(*scene, 10, 5, 20, 15, 500, 2400);
    double dx = 1;
    for (auto _ : state) {
        dragStep(*scene, head, dx);
        dx = -dx;
    }
}
BENCHMARK(dragGroupOf300OnEmptyBoard)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

// Benchmark arguments are whole numbers, so the zoom is passed in thousandths: 1500 means 1.5 and
// 675 means 0.675.
double zoomOf(const benchmark::State& state) { return static_cast<double>(state.range(0)) / 1000.0; }

// A zoom command from zoom 1: the picture read again, resampled, the masks
// and pieces rebuilt and the view repainted.
void zoomFromOne(benchmark::State& state)
{
    auto scene = newGame();
    const double zoom = zoomOf(state);
    for (auto _ : state) {
        setZoom(scene->view, zoom);
        benchmark::DoNotOptimize(scene->view.scaled.pixels);
        // Going back to zoom 1 costs a zoom of its own. It is left out of the time, and without it
        // every round after the first would start at the target zoom.
        state.PauseTiming();
        setZoom(scene->view, 1.0);
        state.ResumeTiming();
    }
}
BENCHMARK(zoomFromOne)->MeasureProcessCPUTime()->Arg(1500)->Arg(675)->Unit(benchmark::kMillisecond);

// The peer: Qt reading the same decoded BMP and scaling it smoothly, on one thread.
void qtLoadAndScale(benchmark::State& state)
{
    QThreadPool::globalInstance()->setMaxThreadCount(1);
    const QString path = QString::fromStdString(carried().picturePath);
    const double zoom = zoomOf(state);
    for (auto _ : state) {
        // Loaded inside the loop, because the zoom command it is compared with reads the picture
        // file again each time.
        const QImage image(path);
        const QImage scaled = image.scaled(roundNearest(image.width() * zoom), roundNearest(image.height() * zoom),
                                           Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        benchmark::DoNotOptimize(scaled.constBits());
    }
}
BENCHMARK(qtLoadAndScale)->MeasureProcessCPUTime()->Arg(1500)->Arg(675)->Unit(benchmark::kMillisecond);

struct EffectImages {
    // Declared first and initialised here, so the back buffer already exists when the constructor
    // body takes its size and pixels.
    std::unique_ptr<Scene> scene = newGame();
    Surface other, out, heights;
    EffectImages()
    {
        const Surface& back = scene->view.back;
        if (!createSurface(other, back.width, back.height, 32) || !createSurface(out, back.width, back.height, 32) ||
            !createSurface(heights, back.width, back.height, 8))
            die("no memory for the effect images");
        // Gives crossFadeView a second picture that differs from the back buffer.
        emboss(other, back, surfaceRect(back));
        // A lens over the whole view: a dome filling an ellipse of the view.
        for (int32_t y = 0; y < heights.height; ++y)
            for (int32_t x = 0; x < heights.width; ++x) {
                // The ellipse's half axes are 0.48 of the view's size, just short of the edges. At
                // a width of 1920, x = 0 gives -960 / 921.6, about -1.04, which lies outside.
                const double dx = (x - 0.5 * heights.width) / (0.48 * heights.width);
                const double dy = (y - 0.5 * heights.height) / (0.48 * heights.height);
                const double d = 1 - dx * dx - dy * dy;
                // The height is 120 in the middle and falls to 0 at the rim: with dx = 0.6 and dy
                // = 0, d is 0.64 and the height 120 * 0.8 = 96. Testing d first keeps the square
                // root away from negative numbers outside the ellipse.
                surfaceRow(heights, y)[x] = static_cast<uint8_t>(d > 0 ? roundNearest(120 * std::sqrt(d)) : 0);
            }
    }
};

void crossFadeView(benchmark::State& state)
{
    EffectImages e;
    const Surface& back = e.scene->view.back;
    for (auto _ : state) {
        crossFade(e.out, e.other, back, surfaceRect(back), 100);
        benchmark::DoNotOptimize(e.out.pixels);
    }
}
BENCHMARK(crossFadeView)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

void embossView(benchmark::State& state)
{
    EffectImages e;
    const Surface& back = e.scene->view.back;
    for (auto _ : state) {
        emboss(e.out, back, surfaceRect(back));
        benchmark::DoNotOptimize(e.out.pixels);
    }
}
BENCHMARK(embossView)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

void lensView(benchmark::State& state)
{
    EffectImages e;
    const Surface& back = e.scene->view.back;
    for (auto _ : state) {
        lensOverlay(e.heights, e.out, back, 0, 0, 1.0);
        benchmark::DoNotOptimize(e.out.pixels);
    }
}
BENCHMARK(lensView)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

// Each row holds a label, the measured benchmark, its baseline, the comparison and the limit:
// composeFullView may take up to 6 times as long as memcpyBackBuffer. The names repeat the
// registered functions, with the argument after a slash, so renaming a benchmark or changing its
// Arg means changing its row too.
constexpr Ratio ratios[] = {
    {"compose_vs_memcpy", "composeFullView", "memcpyBackBuffer", "<=", 6},
    {"compose_vs_qt_draw_image", "composeFullView", "qtDrawPieces", "<=", 1},
    {"drag_piece_vs_memcpy", "dragOnePiece", "memcpyBackBuffer", "<=", 0.05},
    {"drag_group_300_vs_memcpy", "dragGroupOf300", "memcpyBackBuffer", "<=", 1},
    {"drag_group_300_on_empty_board_vs_memcpy", "dragGroupOf300OnEmptyBoard", "memcpyBackBuffer", "<=", 1},
    {"zoom_1.5_vs_qt_load_and_scale", "zoomFromOne/1500", "qtLoadAndScale/1500", "<=", 1},
    {"zoom_0.675_vs_qt_load_and_scale", "zoomFromOne/675", "qtLoadAndScale/675", "<=", 1},
    {"cross_fade_vs_memcpy", "crossFadeView", "memcpyBackBuffer", "<=", 3.5},
    {"emboss_vs_memcpy", "embossView", "memcpyBackBuffer", "<=", 8},
    {"lens_vs_memcpy", "lensView", "memcpyBackBuffer", "<=", 20},
};

} // namespace

int main(int argc, char** argv)
{
    headless::reset();
    // The status is kept until the scratch folder is gone, then returned as the exit code.
    const int status = runWithRatios(argc, argv, ratios);
    // With an error code remove_all reports failure instead of throwing, so a failed clean-up does
    // not change the result of the run.
    std::error_code ignored;
    std::filesystem::remove_all(scratchFolder(), ignored);
    return status;
}
