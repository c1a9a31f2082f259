// modelBench.cpp: the cut and the new-game layout of the carried puzzle against copying its pieces.
#include "bench/benchRatio.h"

#include "model/cut.h"
#include "model/scatter.h"
#include "tests/support/carried.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace {

// Times cutting the carried puzzle, alone and followed by scattering, and sets both against one
// memcpy of a piece array. The board is sized once, before timing starts, and the same puzzle
// object is cut anew in each iteration. The goals at the end allow the cut 100 times the copy's
// time and the cut with the scatter 200 times.
void prepare(Puzzle& puzzle)
{
    puzzle.board = boardSizeForPicture(1920, 1200, true);
}

void cut(benchmark::State& state)
{
    Puzzle puzzle;
    prepare(puzzle);
    for (auto _ : state) {
        cutPuzzle(puzzle, carriedSpec(), 1920, 1200);
        benchmark::DoNotOptimize(puzzle.pieces.data());
    }
}
BENCHMARK(cut)->MeasureProcessCPUTime();

void cutAndScatter(benchmark::State& state)
{
    Puzzle puzzle;
    prepare(puzzle);
    for (auto _ : state) {
        cutPuzzle(puzzle, carriedSpec(), 1920, 1200);
        scatterPieces(puzzle);
        benchmark::DoNotOptimize(puzzle.pieces.data());
    }
}
BENCHMARK(cutAndScatter)->MeasureProcessCPUTime();

// The peer: copying the bytes of the same piece array once.
void copyPieceArray(benchmark::State& state)
{
    // The count is fixed here and not read from a cut puzzle, so it must follow if the carried
    // specification's number of pieces changes.
    const size_t bytes = sizeof(Piece) * 1440;
    std::vector<unsigned char> from(bytes, 1);
    std::vector<unsigned char> to(bytes);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), bytes);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(copyPieceArray)->MeasureProcessCPUTime();

// The second and third strings are the names BENCHMARK registers, taken from the functions, so
// renaming a function means changing them here too.
constexpr Ratio ratios[] = {
    {"cut_vs_memcpy", "cut", "copyPieceArray", "<=", 100},
    {"cut_scatter_vs_memcpy", "cutAndScatter", "copyPieceArray", "<=", 200},
};

} // namespace

int main(int argc, char** argv) { return runWithRatios(argc, argv, ratios); }
