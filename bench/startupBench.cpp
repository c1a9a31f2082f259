// startupBench.cpp: start-up to the first composed frame, against decoding the picture alone.
#include "bench/benchRatio.h"

#include "model/cut.h"
#include "model/game.h"
#include "model/pictureConversion.h"
#include "model/scatter.h"
#include "platform/headless/headless.h"
#include "resources/archive.h"
#include "shell/shell.h"

#include <benchmark/benchmark.h>
#include <jpeglib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <utility>
#include <vector>

namespace {

const ResourceArchive& archive()
{
    static const ResourceArchive a = [] {
        std::ifstream in(TILVERN_BENCH_ARCHIVE, std::ios::binary);
        const std::vector<char> chars((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::vector<std::byte> bytes(chars.size());
        std::memcpy(bytes.data(), chars.data(), chars.size());
        return *parseArchive(bytes);
    }();
    return a;
}

std::string scratch(const char* name)
{
    std::error_code ec;
    const std::filesystem::path base = std::filesystem::temp_directory_path(ec);
    std::string pattern = (base / (std::string(name) + "-XXXXXX")).string();
    return mkdtemp(pattern.data()) ? pattern : "/tmp";
}

// Start-up to the first frame of a 1920 × 1080 board, the steps themselves:
// the embedded picture written out and converted (the decoded rows kept as
// the loaded picture, as start-up keeps them), the board size fixed,
// the cut, the new-game layout, the zoom, and one compose of the whole view.
void startUpToFirstFrame(benchmark::State& state)
{
    const std::string temporary = scratch("tilvern-bench-temporary");
    headless::reset();
    installResources(archive(), englishLanguage);
    for (auto _ : state) {
        state.PauseTiming();
        resetProgramState();
        Game& game = theGame();
        game.puzzle.spec = *parsePuzzleSpec(loadResource(ResourceType::puzzleSpec, 1));
        initialiseBoardView(game.view, game.puzzle);
        state.ResumeTiming();
        const std::string jpegPath = temporary + "/picture.jpg";
        const std::string bmpPath = temporary + "/picture.bmp";
        writeFile(jpegPath, loadResource(ResourceType::picture, 1));
        DecodedRows rows;
        convertPicture(jpegPath, 0, false, bmpPath, &rows);
        removeFile(jpegPath);
        game.view.picture.pictureFilePath = bmpPath;
        adoptPicture(game.view.picture, rows.width, rows.height, std::move(rows.block));
        loadPicture(game.view);
        const PictureInfo& info = game.view.picture.pictureInfo;
        cutPuzzle(game.puzzle, game.puzzle.spec, info.width, info.height);
        scatterPieces(game.puzzle);
        setZoom(game.view, 1.0);
        resizeView(game.view, 1920, 1080);
        compose(game.view);
        benchmark::DoNotOptimize(game.view.back.pixels);
        state.PauseTiming();
        removeFile(bmpPath);
        state.ResumeTiming();
    }
    std::error_code ec;
    std::filesystem::remove_all(temporary, ec);
}
BENCHMARK(startUpToFirstFrame)->Unit(benchmark::kMillisecond);

// The peer: libjpeg-turbo decoding the same picture from memory, nothing else.
void decodePictureAlone(benchmark::State& state)
{
    const std::span<const std::byte> jpeg = findResource(archive(), ResourceType::picture, 1, englishLanguage)->data;
    std::vector<unsigned char> row;
    for (auto _ : state) {
        jpeg_decompress_struct info{};
        jpeg_error_mgr errors{};
        info.err = jpeg_std_error(&errors);
        jpeg_create_decompress(&info);
        jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(jpeg.data()), static_cast<unsigned long>(jpeg.size()));
        jpeg_read_header(&info, TRUE);
        jpeg_start_decompress(&info);
        row.resize(static_cast<size_t>(info.output_width) * static_cast<size_t>(info.output_components));
        while (info.output_scanline < info.output_height) {
            JSAMPROW rows[1] = {row.data()};
            jpeg_read_scanlines(&info, rows, 1);
        }
        jpeg_finish_decompress(&info);
        jpeg_destroy_decompress(&info);
        benchmark::DoNotOptimize(row.data());
    }
}
BENCHMARK(decodePictureAlone)->Unit(benchmark::kMillisecond);

constexpr Ratio ratios[] = {
    {"startup_first_frame_vs_jpeg_decode", "startUpToFirstFrame", "decodePictureAlone", "<=", 2},
};

} // namespace

int main(int argc, char** argv) { return runWithRatios(argc, argv, ratios); }
