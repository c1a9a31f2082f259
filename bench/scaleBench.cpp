// scaleBench.cpp: start-up, a drag step and a join at 1440, 10 000 and 32 761 pieces.
#include "bench/benchRatio.h"
#include "bench/startupSteps.h"

#include "play/game.h"
#include "play/joining.h"
#include "platform/headless/headless.h"
#include "raster/bytes.h"
#include "resources/archive.h"
#include "shell/shell.h"
#include "tests/model/jpegFixture.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

namespace {

struct Grid {
    uint16_t columns;
    uint16_t rows;
    bool madePicture = false; // the picture of madePicture instead of the carried one
};
// The last is 181 × 181 as tilvern-make makes it: the carried picture's
// cells (10.6 × 6.6) are below the 8 pixels it asks for, so the program
// refuses the third as a whole and only its start-up steps are measured.
constexpr Grid grids[] = {{48, 30}, {125, 80}, {181, 181}, {181, 181, true}};

// The smallest picture of the carried one's shape that tilvern-make takes
// for 181 × 181 (cells of 8 pixels at least): the carried picture scaled
// to 2317 × 1448 (cells 12.8 × 8) and encoded again.
const std::vector<std::byte>& madePicture()
{
    static const std::vector<std::byte> bytes = [] {
        const std::span<const std::byte> carried =
            findResource(carriedArchive(), ResourceType::picture, 1, englishLanguage)->data;
        const auto* first = reinterpret_cast<const uint8_t*>(carried.data());
        const ReferenceDecoding d = decodeReference(std::vector<uint8_t>(first, first + carried.size()));
        JpegMaking making;
        making.width = 2317;
        making.height = 1448;
        making.quality = 90;
        making.colour = [&d](int x, int y) {
            const size_t at = 3 * (static_cast<size_t>(y * d.height / 1448) * static_cast<size_t>(d.width) +
                                   static_cast<size_t>(x * d.width / 2317));
            return readBe24(d.samples.data() + at);
        };
        const std::vector<uint8_t> jpeg = makeJpeg(making);
        std::vector<std::byte> out(jpeg.size());
        std::memcpy(out.data(), jpeg.data(), jpeg.size());
        return out;
    }();
    return bytes;
}

// The carried archive with another grid in its puzzle description, and the
// grid's picture.
ResourceArchive withGrid(const Grid& grid)
{
    ResourceArchive a = carriedArchive();
    for (ResourceEntry& e : a.entries) {
        if (e.type == static_cast<uint32_t>(ResourceType::puzzleSpec)) {
            writeLe32(e.data.data() + 4, grid.columns | (static_cast<uint32_t>(grid.rows) << 16));
        }
        if (grid.madePicture && e.type == static_cast<uint32_t>(ResourceType::picture))
            e.data = madePicture();
    }
    return a;
}

std::string scratch(const char* name)
{
    std::error_code ec;
    const std::filesystem::path base = std::filesystem::is_directory("/dev/shm", ec) ? "/dev/shm" : "/tmp";
    std::string pattern = (base / (std::string(name) + "-XXXXXX")).string();
    return mkdtemp(pattern.data()) ? pattern : "/tmp";
}

// The program started on the headless backend with a 1920 × 1080 board window.
Game& startProgramWithGrid(const Grid& grid, const std::string& documents, const std::string& temporary)
{
    headless::reset();
    resetProgramState();
    installResources(withGrid(grid), englishLanguage);
    headless::setDocumentsFolder(documents.empty() ? std::nullopt : std::optional<std::string>(documents));
    headless::setTemporaryFolder(temporary);
    headless::setScreenSize({2560, 1600});
    startProgram();
    Game& game = theGame();
    const Rect outer = windowRect(game.shell.mainWindow);
    const Rect client = clientRect(game.shell.boardWindow);
    moveWindow(game.shell.mainWindow, {0, 0, outer.width() + 1920 - client.width(), outer.height() + 1080 - client.height()},
               true);
    headless::runUntilIdle();
    return game;
}

// Start-up to the first frame of the 1920 × 1080 board: the steps themselves,
// from the embedded picture to one compose (firstFrameSteps).
void startUp(benchmark::State& state)
{
    const Grid grid = grids[state.range(0)];
    const std::string temporary = scratch("tilvern-scale-temporary");
    headless::reset();
    installResources(withGrid(grid), englishLanguage);
    for (auto _ : state) {
        state.PauseTiming();
        resetProgramState();
        Game& game = theGame();
        game.puzzle.spec = *parsePuzzleSpec(loadResource(ResourceType::puzzleSpec, 1));
        initialiseBoardView(game.view, game.puzzle);
        state.ResumeTiming();
        const std::string bmpPath = firstFrameSteps(game, temporary);
        benchmark::DoNotOptimize(game.view.back.pixels);
        state.PauseTiming();
        removeFile(bmpPath);
        state.ResumeTiming();
    }
    std::error_code ec;
    std::filesystem::remove_all(temporary, ec);
}
BENCHMARK(startUp)->MeasureProcessCPUTime()->Arg(0)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond);

// One mouse move of a single piece dragged across the view.
void dragStep(benchmark::State& state)
{
    const Grid grid = grids[state.range(0)];
    const std::string temporary = scratch("tilvern-scale-temporary");
    Game& game = startProgramWithGrid(grid, {}, temporary);
    // A piece in the middle of the view, clear of the toolbar.
    const CellMetrics& m = game.view.masks.metrics;
    Piece* chosen = game.puzzle.zFront;
    for (Piece* q = game.puzzle.zFront; q; q = q->zNext) {
        const int32_t cx = q->cellLeft + m.cellPixelWidth / 2 - game.view.scrollX;
        const int32_t cy = q->cellTop + m.cellPixelHeight / 2 - game.view.scrollY;
        if (cx > 400 && cx < 800 && cy > 300 && cy < 600) {
            chosen = q;
            break;
        }
    }
    Piece& p = *chosen;
    const Point from{p.cellLeft + m.cellPixelWidth / 2 - game.view.scrollX, p.cellTop + m.cellPixelHeight / 2 - game.view.scrollY};
    headless::mouseDown(game.shell.boardWindow, from);
    int32_t step = 0;
    for (auto _ : state) {
        const int32_t k = step++ % 400;
        const int32_t d = k < 200 ? k : 400 - k;
        headless::mouseMove(game.shell.boardWindow, {from.x + 2 * d, from.y + d}, MouseKeys::left);
    }
    headless::mouseMove(game.shell.boardWindow, {from.x + 7, from.y + 5}, MouseKeys::left);
    const bool moved = p.x != p.dragX;
    headless::mouseUp(game.shell.boardWindow, from);
    if (!moved)
        state.SkipWithError("the piece did not move");
    destroyWindow(game.shell.mainWindow);
}
BENCHMARK(dragStep)->MeasureProcessCPUTime()->Arg(0)->Arg(1)->Arg(3)->Unit(benchmark::kMicrosecond);

// One join of two loose pieces with its save and repaint.
void join(benchmark::State& state)
{
    const Grid grid = grids[state.range(0)];
    const std::string documents = scratch("tilvern-scale-documents");
    const std::string temporary = scratch("tilvern-scale-temporary");
    Game& game = startProgramWithGrid(grid, documents, temporary);
    int32_t next = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // A fresh pair each time: piece 2k and its right neighbour 2k + 1, in view.
        while ((2 * next + 1) % grid.columns == 0)
            ++next;
        Piece& a = game.puzzle.pieces[static_cast<size_t>(2 * next)];
        Piece& b = game.puzzle.pieces[static_cast<size_t>(2 * next + 1)];
        ++next;
        a.x = 300 + game.puzzle.cellWidth;
        a.y = 300;
        b.x = a.x + game.puzzle.cellWidth + 1;
        b.y = a.y;
        refreshPiece(game.view, a, true, pieceScale(game.view));
        refreshPiece(game.view, b, true, pieceScale(game.view));
        state.ResumeTiming();
        dropGroup(game, b);
        headless::runUntilIdle();
        if (a.group != b.group) {
            state.SkipWithError("the pieces did not join");
            break;
        }
    }
    if (headless::writeLog().size() < static_cast<size_t>(state.iterations()))
        state.SkipWithError("not every drop joined and saved");
    destroyWindow(game.shell.mainWindow);
}
// Each run joins fresh pairs, of which the smallest puzzle has 720.
BENCHMARK(join)->MeasureProcessCPUTime()->Arg(0)->Arg(1)->Arg(3)->Iterations(300)->Unit(benchmark::kMicrosecond);

// The decode time that the start-up goal allows on top: of the carried
// picture (0) or of the one made for tilvern-make's 181 × 181 (1).
void decodePicture(benchmark::State& state)
{
    const std::span<const std::byte> jpeg =
        state.range(0) ? std::span<const std::byte>(madePicture())
                       : findResource(carriedArchive(), ResourceType::picture, 1, englishLanguage)->data;
    std::vector<unsigned char> row;
    for (auto _ : state) {
        decodeJpeg(jpeg, row);
        benchmark::DoNotOptimize(row.data());
    }
}
BENCHMARK(decodePicture)->MeasureProcessCPUTime()->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

constexpr Ratio ratios[] = {
    {"drag_step_32761_vs_1440", "dragStep/3", "dragStep/0", "<=", 2},
    {"drag_step_10000_vs_1440", "dragStep/1", "dragStep/0", "<=", 2},
    {"join_32761_vs_1440", "join/3/iterations:300", "join/0/iterations:300", "<=", 40},
};

// Start-up at the larger sizes stays within one and a half times the
// 1440-piece start-up plus the time of decoding the puzzle's picture.
constexpr AllowanceRatio allowances[] = {
    {"startup_10000_vs_1440_goal", "startUp/1", 1.5, "startUp/0", "decodePicture/0", "<=", 1},
    {"startup_32761_vs_1440_goal", "startUp/2", 1.5, "startUp/0", "decodePicture/0", "<=", 1},
    {"startup_32761_made_vs_1440_goal", "startUp/3", 1.5, "startUp/0", "decodePicture/1", "<=", 1},
};

} // namespace

int main(int argc, char** argv)
{
    const int code = runWithRatios(argc, argv, ratios, allowances);
    return code;
}
