// shellBench.cpp: one frame of the victory and pause effects over a 1920 × 1080 view, and one ripple tick, against memcpy.
#include "bench/benchRatio.h"
#include "bench/carriedArchive.h"

#include "model/puzzle.h"
#include "render/boardView.h"
#include "resources/archive.h"
#include "shell/finishDialog.h"
#include "shell/sequences.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr int32_t viewWidth = 1920;
constexpr int32_t viewHeight = 1080;

// The glyphs of the victory words come from the program's own archive.
void installArchive()
{
    static const bool installed = [] {
        installResources(carriedArchive(), englishLanguage);
        return true;
    }();
    (void)installed;
}

// A board-like back buffer: smooth gradients with some texture, as a picture has.
void fillBack(Surface& back)
{
    for (int32_t y = 0; y < back.height; ++y)
        for (int32_t x = 0; x < back.width; ++x)
            *pixelAt(back, x, y) = static_cast<uint32_t>(((x / 8) & 0xFF) << 16 | ((y / 5) & 0xFF) << 8 | ((x * 7 + y * 3) & 0xFF));
}

// A view without pieces (nothing to composite) and without a window: what
// remains of compose is the effect step itself.
struct EffectView {
    Puzzle puzzle;
    BoardView view;
};

void setUpView(EffectView& e, EffectKind kind)
{
    e.view.puzzle = &e.puzzle;
    if (!createSurface(e.view.back, viewWidth, viewHeight, 32)) {
        std::fputs("cannot make the back buffer\n", stderr);
        std::exit(1);
    }
    fillBack(e.view.back);
    e.view.effectKind = kind;
    if (kind == EffectKind::victoryText) {
        e.view.overlayText = "WON";
        e.view.overlay = victoryTextImage(viewWidth, viewHeight, e.view.overlayText);
    }
    setEffectLevel(e.view, 15);
    compose(e.view);
}

// One tick of a fade: the level moves on and compose mixes the frame.
void effectFrame(benchmark::State& state, EffectKind kind)
{
    installArchive();
    EffectView e;
    setUpView(e, kind);
    int32_t level = 15;
    for (auto _ : state) {
        level = level >= 255 ? 15 : level + 15;
        setEffectLevel(e.view, level);
        compose(e.view);
        benchmark::DoNotOptimize(e.view.effect.pixels);
        benchmark::ClobberMemory();
    }
}

void victoryFrame(benchmark::State& state) { effectFrame(state, EffectKind::victoryText); }
BENCHMARK(victoryFrame)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

void pauseFrame(benchmark::State& state) { effectFrame(state, EffectKind::pauseRelief); }
BENCHMARK(pauseFrame)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

// The heaviest tick of a word: its height map is made (glyphs, rasterising,
// the blur), the effect image copied from the back buffer and the lens laid
// over it; then the level returns to 0 and everything is released again.
void victoryWordStart(benchmark::State& state)
{
    installArchive();
    EffectView e;
    e.view.puzzle = &e.puzzle;
    if (!createSurface(e.view.back, viewWidth, viewHeight, 32))
        std::exit(1);
    fillBack(e.view.back);
    e.view.effectKind = EffectKind::victoryText;
    e.view.overlayText = "WON";
    for (auto _ : state) {
        e.view.overlay = victoryTextImage(viewWidth, viewHeight, e.view.overlayText);
        setEffectLevel(e.view, 15);
        compose(e.view);
        benchmark::DoNotOptimize(e.view.effect.pixels);
        setEffectLevel(e.view, 0);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(victoryWordStart)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

// The finish dialog's picture control at 96 dots per inch: 189 × 190.
void rippleTick(benchmark::State& state)
{
    Surface frame, shown;
    if (!createSurface(frame, 189, 190, 32) || !createSurface(shown, 189, 190, 32))
        std::exit(1);
    fillBack(frame);
    double phase = 1.0;
    for (auto _ : state) {
        drawRipple(frame, shown, phase);
        phase = phase - 0.05 > 0 ? phase - 0.05 : 1.0;
        benchmark::DoNotOptimize(shown.pixels);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(rippleTick)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

// The peer: copying the whole back buffer once.
void memcpyBackBuffer(benchmark::State& state)
{
    const size_t bytes = static_cast<size_t>(viewWidth) * viewHeight * 4;
    std::vector<uint8_t> from(bytes, 0x5A), to(bytes);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), bytes);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(memcpyBackBuffer)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

// The fades tick every 50 ms; a frame should take a small part of that.
constexpr Ratio ratios[] = {
    {"victory_frame_vs_memcpy", "victoryFrame", "memcpyBackBuffer", "<=", 3},
    {"victory_word_start_vs_memcpy", "victoryWordStart", "memcpyBackBuffer", "<=", 15},
    {"pause_frame_vs_memcpy", "pauseFrame", "memcpyBackBuffer", "<=", 6},
    {"ripple_tick_vs_memcpy", "rippleTick", "memcpyBackBuffer", "<=", 2},
};

} // namespace

int main(int argc, char** argv) { return runWithRatios(argc, argv, ratios); }
