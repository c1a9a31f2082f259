// playBench.cpp: a join of two large groups with its save, drags of a piece, a large group and after a band, and a band, against copying the back buffer and one another.
#include "bench/benchRatio.h"
#include "bench/carriedArchive.h"

#include "play/boardInput.h"
#include "play/game.h"
#include "play/joining.h"
#include "model/savedGame.h"
#include "platform/headless/headless.h"
#include "raster/numeric.h"
#include "resources/archive.h"
#include "shell/shell.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

namespace {

std::string scratch(const char* name)
{
    std::error_code ec;
    const std::filesystem::path base = std::filesystem::is_directory("/dev/shm", ec) ? "/dev/shm" : "/tmp";
    std::string pattern = (base / (std::string(name) + "-XXXXXX")).string();
    return mkdtemp(pattern.data()) ? pattern : "/tmp";
}

// The program started on the headless backend with a 1920 × 1080 board window.
Game& startedProgram()
{
    static bool started = false;
    Game& game = theGame();
    if (started)
        return game;
    started = true;
    headless::reset();
    installResources(carriedArchive(), englishLanguage);
    headless::setDocumentsFolder(scratch("tilvern-bench-documents"));
    headless::setTemporaryFolder(scratch("tilvern-bench-temporary"));
    headless::setScreenSize({2560, 1600});
    startProgram();
    // Client area of the board: 1920 × 1080 plus the frame.
    const Rect outer = windowRect(game.shell.mainWindow);
    const Rect client = clientRect(game.shell.boardWindow);
    moveWindow(game.shell.mainWindow,
               {0, 0, outer.width() + 1920 - client.width(), outer.height() + 1080 - client.height()}, true);
    headless::runUntilIdle();
    return game;
}

Piece& piece(Game& game, int32_t i) { return game.puzzle.pieces[static_cast<size_t>(i)]; }

// Joins pieces first … last (index order) into one group lying at their
// solved places from (x, y), each dropped onto its left or upper neighbour.
void buildGroup(Game& game, int32_t first, int32_t last, double x, double y)
{
    const int32_t columns = game.puzzle.columns;
    const double cw = game.puzzle.cellWidth;
    const double ch = game.puzzle.cellHeight;
    for (int32_t i = first; i <= last; ++i) {
        Piece& p = piece(game, i);
        p.x = x + (i % columns) * cw;
        p.y = y + (i / columns - first / columns) * ch;
        refreshPiece(game.view, p, true, pieceScale(game.view));
        if (i > first)
            dropGroup(game, p);
    }
}

void restore(Game& game, const std::vector<std::byte>& state);

// The new game as the start-up laid it out.
const std::vector<std::byte>& newGame()
{
    static const std::vector<std::byte> state = serialiseSavedGame(startedProgram().puzzle, {});
    return state;
}

// Two groups of 700 pieces lying 5 pixels apart, kept as saved-game bytes so
// every run of the join starts from the same state.
std::vector<std::byte>& twoGroups()
{
    static std::vector<std::byte> state;
    if (!state.empty())
        return state;
    Game& game = startedProgram();
    restore(game, newGame());
    buildGroup(game, 0, 699, 100, 1900);
    buildGroup(game, 700, 1399, 100 + 5, 1900 + 14 * game.puzzle.cellHeight + 5);
    state = serialiseSavedGame(game.puzzle, {});
    return state;
}

void restore(Game& game, const std::vector<std::byte>& state)
{
    LoadedGame loaded;
    parseSavedGame(state, game.puzzle.pieceCount, loaded);
    applySavedGame(game.puzzle, loaded);
    setZoom(game.view, 1.0);
    // The groups lie in the view, so their repaint is measured too.
    scrollTo(game.view, 0, 1850);
    headless::runUntilIdle();
}

void joinTwoGroupsAndSave(benchmark::State& state)
{
    Game& game = startedProgram();
    const std::vector<std::byte>& start = twoGroups();
    for (auto _ : state) {
        state.PauseTiming();
        restore(game, start);
        state.ResumeTiming();
        dropGroup(game, piece(game, 700));
        headless::runUntilIdle();
    }
    if (piece(game, 0).group != piece(game, 1399).group)
        state.SkipWithError("the groups did not join");
}
BENCHMARK(joinTwoGroupsAndSave)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

// The rectangles and pixels the board window presented per motion.
void countPresents(benchmark::State& state, WindowId board, int64_t motions)
{
    const std::vector<Rect> shown = headless::takePresentedRects(board);
    int64_t pixels = 0;
    for (const Rect& r : shown)
        pixels += int64_t{r.width()} * r.height();
    const double n = static_cast<double>(std::max<int64_t>(motions, 1));
    state.counters["rects"] = static_cast<double>(shown.size()) / n;
    state.counters["pixels"] = static_cast<double>(pixels) / n;
}

// 100 moves there and back, one view pixel apart, of whatever is held at from.
void moveHeld(benchmark::State& state, Game& game, Point from)
{
    const WindowId board = game.shell.boardWindow;
    int32_t step = 0;
    int64_t motions = 0;
    for (auto _ : state) {
        const int32_t k = step++ % 200;
        const int32_t dx = k < 100 ? k : 200 - k;
        headless::mouseMove(board, {from.x + dx, from.y + dx / 2}, MouseKeys::left);
        // What the log keeps is bounded: the count is taken now and then.
        if (++motions % 256 == 0)
            headless::takePresentedRects(board);
    }
    headless::takePresentedRects(board);
    for (int32_t k = 1; k <= 64; ++k)
        headless::mouseMove(board, {from.x + k % 2, from.y}, MouseKeys::left);
    countPresents(state, board, 64);
}

void dragGroupOf300(benchmark::State& state)
{
    Game& game = startedProgram();
    restore(game, newGame());
    buildGroup(game, 0, 299, 100, 1900);
    // Grab the first group at one of its pieces on screen.
    Piece& grab = piece(game, 100);
    const CellMetrics& m = game.view.masks.metrics;

    const Point from{grab.cellLeft + m.cellPixelWidth / 2 - game.view.scrollX, grab.cellTop + m.cellPixelHeight / 2 - game.view.scrollY};
    headless::mouseDown(game.shell.boardWindow, from);
    moveHeld(state, game, from);
    headless::mouseUp(game.shell.boardWindow, from);
}
BENCHMARK(dragGroupOf300)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

Point centreOf(const Game& game, const Piece& p)
{
    const CellMetrics& m = game.view.masks.metrics;
    return {p.cellLeft + m.cellPixelWidth / 2 - game.view.scrollX, p.cellTop + m.cellPixelHeight / 2 - game.view.scrollY};
}

// A band over most of the new game's pieces at zoom 1, released: they are selected.
void selectByBand(Game& game)
{
    const WindowId board = game.shell.boardWindow;
    const Rect c = clientRect(board);
    Point press{c.width() / 3, c.height() / 3};
    while (press.x > 0 && hitPiece(game, {press.x + game.view.scrollX, press.y + game.view.scrollY}))
        --press.x;
    headless::mouseDown(board, press);
    headless::mouseMove(board, {c.width() - 8, c.height() - 8}, MouseKeys::left);
    headless::mouseUp(board, {c.width() - 8, c.height() - 8});
}

// A piece of the new game shown whole in the top left sixth of the window,
// away from the band, that a press on its centre takes.
Piece& loosePiece(Game& game)
{
    const Rect c = clientRect(game.shell.boardWindow);
    for (Piece& p : game.puzzle.pieces) {
        const Rect b = offsetRect(p.bounds, -game.view.scrollX, -game.view.scrollY);
        const Point at = centreOf(game, p);
        if (b.left > 40 && b.top > 40 && b.right < c.width() / 3 && b.bottom < c.height() / 2 &&
            hitPiece(game, {at.x + game.view.scrollX, at.y + game.view.scrollY}) == &p)
            return p;
    }
    return piece(game, 0);
}

void dragOnePiece(benchmark::State& state)
{
    Game& game = startedProgram();
    restore(game, newGame());
    scrollTo(game.view, 0, 0);
    headless::runUntilIdle();
    const Point from = centreOf(game, loosePiece(game));
    headless::mouseDown(game.shell.boardWindow, from);
    moveHeld(state, game, from);
    headless::mouseUp(game.shell.boardWindow, from);
}
BENCHMARK(dragOnePiece)->Unit(benchmark::kMicrosecond);

// The same piece dragged after a band selected many others (the press drops the selection).
void dragOnePieceAfterBand(benchmark::State& state)
{
    Game& game = startedProgram();
    restore(game, newGame());
    scrollTo(game.view, 0, 0);
    headless::runUntilIdle();
    selectByBand(game);
    Piece& p = loosePiece(game);
    if (game.puzzle.selectionHead == nullptr || p.selectNext || game.puzzle.selectionTail == &p)
        state.SkipWithError("the band selected nothing, or the piece to drag");
    const Point from = centreOf(game, p);
    headless::mouseDown(game.shell.boardWindow, from);
    moveHeld(state, game, from);
    headless::mouseUp(game.shell.boardWindow, from);
}
BENCHMARK(dragOnePieceAfterBand)->Unit(benchmark::kMicrosecond);

// The band's moving corner over the new game.
void bandMotion(benchmark::State& state)
{
    Game& game = startedProgram();
    restore(game, newGame());
    scrollTo(game.view, 0, 0);
    headless::runUntilIdle();
    const Rect c = clientRect(game.shell.boardWindow);
    Point press{c.width() / 3, c.height() / 3};
    while (press.x > 0 && hitPiece(game, {press.x + game.view.scrollX, press.y + game.view.scrollY}))
        --press.x;
    headless::mouseDown(game.shell.boardWindow, press);
    moveHeld(state, game, {c.width() - 200, c.height() - 200});
    headless::mouseUp(game.shell.boardWindow, press);
}
BENCHMARK(bandMotion)->Unit(benchmark::kMicrosecond);

// The peer: copying the bytes of a 1920 × 1080 back buffer once.
void copyBackBuffer(benchmark::State& state)
{
    const size_t bytes = 1920u * 1080u * 4u;
    std::vector<unsigned char> from(bytes, 1);
    std::vector<unsigned char> to(bytes);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), bytes);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(copyBackBuffer)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

constexpr Ratio ratios[] = {
    {"join_700_700_and_save_vs_memcpy", "joinTwoGroupsAndSave", "copyBackBuffer", "<=", 8},
    {"drag_step_group_300_vs_memcpy", "dragGroupOf300", "copyBackBuffer", "<=", 3},
    {"drag_after_band_vs_clean_drag", "dragOnePieceAfterBand", "dragOnePiece", "<=", 1.2},
    {"band_motion_vs_one_piece_drag", "bandMotion", "dragOnePiece", "<=", 1},
};

} // namespace

int main(int argc, char** argv) { return runWithRatios(argc, argv, ratios); }
