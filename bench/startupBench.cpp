// startupBench.cpp: start-up to the first composed frame, against decoding the picture alone.
#include "bench/benchRatio.h"
#include "bench/startupSteps.h"

#include "play/game.h"
#include "platform/headless/headless.h"
#include "resources/archive.h"
#include "shell/shell.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <vector>

namespace {

// Holds the time to the first composed frame against a bare decode of the same picture. The reset,
// the puzzle description, the view set-up and the deletion of the converted file run with the
// clock stopped, so what is timed is in essence firstFrameSteps.
std::string scratch(const char* name)
{
    std::error_code ec;
    const std::filesystem::path base = std::filesystem::temp_directory_path(ec);
    std::string pattern = (base / (std::string(name) + "-XXXXXX")).string();
    return mkdtemp(pattern.data()) ? pattern : "/tmp";
}

// Start-up to the first frame of a 1920 × 1080 board (firstFrameSteps).
void startUpToFirstFrame(benchmark::State& state)
{
    const std::string temporary = scratch("tilvern-bench-temporary");
    headless::reset();
    installResources(carriedArchive(), englishLanguage);
    for (auto _ : state) {
        state.PauseTiming();
        // Every pass starts from reset state, because firstFrameSteps needs a fresh game and the
        // pass before left a cut puzzle and a loaded picture.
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
BENCHMARK(startUpToFirstFrame)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

// The peer: libjpeg-turbo decoding the same picture from memory, nothing else.
void decodePictureAlone(benchmark::State& state)
{
    const std::span<const std::byte> jpeg = findResource(carriedArchive(), ResourceType::picture, 1, englishLanguage)->data;
    // Kept outside the loop, so only the first pass allocates the row.
    std::vector<unsigned char> row;
    for (auto _ : state) {
        decodeJpeg(jpeg, row);
        benchmark::DoNotOptimize(row.data());
    }
}
BENCHMARK(decodePictureAlone)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

// The names must match the benchmark functions above. With a limit of 2, a decode of 30 ms allows
// a start-up of 60 ms.
constexpr Ratio ratios[] = {
    {"startup_first_frame_vs_jpeg_decode", "startUpToFirstFrame", "decodePictureAlone", "<=", 2},
};

} // namespace

int main(int argc, char** argv) { return runWithRatios(argc, argv, ratios); }
