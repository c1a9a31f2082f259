// platformBench.cpp: the headless backend's present and the shared glyph outlines against their plain peers.
#include "bench/benchRatio.h"

#include "platform/headless/headless.h"

#include <benchmark/benchmark.h>
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int32_t width = 1920;
constexpr int32_t height = 1080;

// Showing a whole board-sized image in a window, as every repaint of the
// board ends.
void presentBoard(benchmark::State& state)
{
    headless::reset();
    WindowSpec spec;
    spec.style = WindowStyle::popup | WindowStyle::visible;
    spec.rect = {0, 0, width, height};
    const WindowId window = createWindow(spec);
    Surface image;
    createSurface(image, width, height, 32);
    fillRect(image, surfaceRect(image), 0x00336699);
    for (auto _ : state) {
        presentSurface(window, image, surfaceRect(image), {0, 0});
        benchmark::DoNotOptimize(shownImage(window)->pixels);
    }
    headless::reset();
}
BENCHMARK(presentBoard)->MeasureProcessCPUTime();

// The peer: copying the same bytes once.
void copyBoardBytes(benchmark::State& state)
{
    const size_t bytes = static_cast<size_t>(width) * height * 4;
    std::vector<unsigned char> from(bytes, 1);
    std::vector<unsigned char> to(bytes);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), bytes);
        benchmark::DoNotOptimize(to.data());
    }
}
BENCHMARK(copyBoardBytes)->MeasureProcessCPUTime();

// One victory word's glyphs in the native layout, from a font at its em square.
void outlineWord(benchmark::State& state)
{
    FontSpec spec;
    spec.face = "Arial";
    spec.weight = 900;
    spec.height = -2048;
    const FontId font = createFont(spec);
    for (auto _ : state)
        for (const char c : std::string("WON"))
            benchmark::DoNotOptimize(glyphOutline(font, static_cast<uint8_t>(c)));
    destroyFont(font);
}
BENCHMARK(outlineWord)->MeasureProcessCPUTime();

// The peer: FreeType loading the same glyphs unscaled from the same file.
void freetypeLoadWord(benchmark::State& state)
{
    FcConfig* config = FcInitLoadConfigAndFonts();
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("Liberation Sans:bold"));
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(config, pattern, &result);
    FcChar8* file = nullptr;
    FcPatternGetString(match, FC_FILE, 0, &file);
    FT_Library library = nullptr;
    FT_Init_FreeType(&library);
    FT_Face face = nullptr;
    FT_New_Face(library, reinterpret_cast<const char*>(file), 0, &face);
    for (auto _ : state)
        for (const char c : std::string("WON")) {
            FT_Load_Char(face, static_cast<FT_ULong>(c), FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING);
            benchmark::DoNotOptimize(face->glyph->outline.points);
        }
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    FcPatternDestroy(match);
    FcPatternDestroy(pattern);
    FcConfigDestroy(config);
}
BENCHMARK(freetypeLoadWord)->MeasureProcessCPUTime();

} // namespace

int main(int argc, char** argv)
{
    const Ratio ratios[] = {
        {"present_vs_memcpy", "presentBoard", "copyBoardBytes", "<=", 3.0},
        {"outline_vs_freetype", "outlineWord", "freetypeLoadWord", "<=", 3.0},
    };
    return runWithRatios(argc, argv, ratios);
}
