// main.cpp: tilvern-tool, the puzzle's core without a window, for tests, benchmarks and reviewers.
#include "tools/tool/args.h"
#include "tools/tool/commands.h"

#include "resources/archive.h"

#include <projectVersion.h>

#include <cstdio>
#include <cstring>

namespace {

// The first argument picks a row of a fixed table, and that row's function does the work and
// supplies the exit code. The same rows feed the usage listing and the message for bad arguments.
// Resources appended to the running executable are installed before the lookup, so they are in
// place when a subcommand starts.
struct Command {
    const char* name;
    // Begins with the subcommand's name, since both places that print it put only "tilvern-tool "
    // in front.
    const char* usage;
    int (*run)(int, char**);
};

constexpr Command commands[] = {
    {"rand", "rand --seed S --count K", runRand},
    {"cut", "cut [--columns C] [--rows R] [--seed S] [--width W] [--height H]", runCut},
    {"scatter", "scatter [cut options] [--random-scatter 0|1] [--extend-board 0|1]", runScatter},
    {"knob", "knob --side S --socket 0|1 --origin X,Y --box W,H", runKnob},
    {"raster", "raster [--outline A,B] < PATH", runRaster},
    {"hit", "hit --edges E [--neighbours T,R,B,L] [--cell W,H] X Y", runHit},
    {"masks", "masks [--cell W,H] OUT.bmp", runMasks},
    {"info", "info [PUZZLE]", runInfo},
    {"thumbnail", "thumbnail IN OUT.png SIZE", runThumbnail},
    {"convert", "convert IN.jpg OUT.bmp [--quantise N]", runConvert},
    {"resample", "resample IN.bmp OUT.bmp --scale SX[,SY] [--mode 0|1|2]", runResample},
    {"rings", "rings OUT.bmp --rect L,T,R,B --centre X,Y --radii RX,RY [--angle A] [--ring-width W] [--shape 0|1] "
              "[--phase P] [--range A,B]",
     runRings},
    {"render", "render OUT.png [--view W,H] [--zoom Z] [--scroll X,Y] [--effect pause|victory --level N] "
               "[--selected I,J,...] [--dragged I] [--save FILE]",
     runRender},
    {"save-name", "save-name --folder PATH", runSaveName},
    {"save-info", "save-info FILE [--pieces] [--puzzle PUZZLE]", runSaveInfo},
};

void printUsage(FILE* to)
{
    std::fputs("usage: tilvern-tool COMMAND [OPTIONS] | --help | --version\n", to);
    for (const Command& c : commands)
        std::fprintf(to, "  tilvern-tool %s\n", c.usage);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        printUsage(stderr);
        return 2;
    }
    // Help and version are answered before the executable is searched for resources, so they do
    // not depend on them.
    if (!std::strcmp(argv[1], "--help") || !std::strcmp(argv[1], "-h") || !std::strcmp(argv[1], "help")) {
        printUsage(stdout);
        return 0;
    }
    if (!std::strcmp(argv[1], "--version")) {
        std::fputs(versionText("tilvern-tool").c_str(), stdout);
        return 0;
    }
    // On Linux this path leads to the running binary, whatever argv[0] or the working directory.
    // Finding no archive is not an error here, as some subcommands need none.
    if (std::optional<ResourceArchive> own = readAppendedArchive("/proc/self/exe"))
        installResources(std::move(*own), languageFromEnvironment());
    for (const Command& c : commands) {
        if (std::strcmp(argv[1], c.name) != 0)
            continue;
        try {
            // For "tilvern-tool cut --seed 5", argc 4 becomes 2 and the new argv[0] is "--seed",
            // not a program name.
            return c.run(argc - 2, argv + 2);
        } catch (const UsageError& e) {
            std::fprintf(stderr, "tilvern-tool %s: %s\nusage: tilvern-tool %s\n", c.name, e.what.c_str(), c.usage);
            return 2;
        }
    }
    // Reached only when no row matched, because a match returns from inside the loop.
    std::fprintf(stderr, "tilvern-tool: unknown command %s\n", argv[1]);
    printUsage(stderr);
    return 2;
}
