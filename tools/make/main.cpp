// main.cpp: tilvern-make, which turns any JPEG picture into a puzzle of its own.
#include "tools/make/makePuzzle.h"

#include "platform/common/common.h"

#include <projectVersion.h>

#include <chrono>
#include <cstdio>
#include <random>
#include <unistd.h>

namespace {

// Handed to makePuzzle as a function, not called here.
uint32_t randomSeed()
{
    // Both constructing the device and drawing from it can throw, so both stand inside the try.
    try {
        std::random_device device;
        return static_cast<uint32_t>(device());
    } catch (...) {
        // Without an entropy source the clock and the process still make
        // two puzzles made one after the other differ.
        const auto ticks = std::chrono::steady_clock::now().time_since_epoch().count();
        // The process id goes into the upper 16 bits, leaving the fast-changing low bits to the
        // clock: id 0x1234 contributes 0x12340000.
        return static_cast<uint32_t>(ticks) ^ (static_cast<uint32_t>(::getpid()) << 16);
    }
}

} // namespace

int main(int argc, char** argv)
{
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    const ParsedOptions parsed = parseMakeOptions(arguments);
    // Help and version return from the parser before anything can be refused, so testing the
    // refusal first never hides them.
    if (parsed.refusal) {
        std::fprintf(stderr, "tilvern-make: %s\n", parsed.refusal->line.c_str());
        return 2;
    }
    if (parsed.options.help) {
        std::fputs(makeUsage(), stdout);
        return 0;
    }
    if (parsed.options.version) {
        std::fputs(versionText("tilvern-make").c_str(), stdout);
        return 0;
    }
    const MakeResult result = makePuzzle(parsed.options, common::executablePath(), randomSeed);
    if (result.refusal) {
        std::fprintf(stderr, "tilvern-make: %s\n", result.refusal->line.c_str());
        return 2;
    }
    const MadePuzzle& m = result.made;
    // Notes go to stderr, which leaves stdout with just the three result lines.
    for (const std::string& note : m.notes)
        std::fprintf(stderr, "tilvern-make: note: %s\n", note.c_str());
    std::printf("picture %d x %d\n", m.picture.width, m.picture.height);
    // The casts keep the fraction: 1000 pixels over 30 columns print as 33.333.
    std::printf("grid %d x %d (%d pieces of %.3f x %.3f)\n", m.grid.columns, m.grid.rows, m.grid.columns * m.grid.rows,
                static_cast<double>(m.picture.width) / m.grid.columns, static_cast<double>(m.picture.height) / m.grid.rows);
    // Printed in the 0x form that --seed accepts, so the value can be passed back.
    std::printf("seed 0x%08X\n", m.spec.seed);
    return 0;
}
