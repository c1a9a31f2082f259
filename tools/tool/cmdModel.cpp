// cmdModel.cpp: the generator, the cut, the new-game layout and the embedded puzzle.
#include "tools/tool/args.h"
#include "tools/tool/commands.h"

#include "model/cut.h"
#include "model/jpegInfo.h"
#include "model/scatter.h"
#include "resources/archive.h"
#include "resources/resourceIds.h"

#include <cstdio>
#include <cstdlib>

// Turns a puzzle specification and a picture size into pieces and a board, and prints the results
// as text. The specification and size come from the installed resources, and they count as present
// only if both can be read. The cut and scatter commands let options override them, or demand
// every cut option when there is no such puzzle, then set the board size and cut. Scattering works
// on a finished cut. Bad arguments leave a command as a thrown UsageError, while a named program
// without a puzzle gives exit status 1.
std::optional<EmbeddedPuzzle> tryEmbeddedPuzzle()
{
    const std::optional<PuzzleSpec> spec = parsePuzzleSpec(loadResource(ResourceType::puzzleSpec, PuzzleSpecId::carried));
    const std::optional<JpegSize> size = jpegSize(loadResource(ResourceType::picture, PictureId::carried));
    if (!spec || !size)
        return std::nullopt;
    return EmbeddedPuzzle{*spec, size->width, size->height};
}

// Ends the process instead of returning when there is no puzzle, so callers use the result
// unchecked. std::exit does not destroy the callers' local objects, so call this before acquiring
// anything that needs cleaning up, as runRender does before it makes its temporary files.
EmbeddedPuzzle embeddedPuzzle()
{
    const std::optional<EmbeddedPuzzle> e = tryEmbeddedPuzzle();
    if (!e) {
        std::fputs("tilvern-tool: the embedded puzzle is missing or damaged\n", stderr);
        std::exit(1);
    }
    return *e;
}

namespace {

// Serves both as the options runCut and runScatter accept and as the list readCutInput makes
// mandatory when no puzzle is carried. A name added here becomes mandatory in that case too.
const std::vector<std::string> cutOptions = {"--columns", "--rows", "--seed", "--width", "--height"};

// The largest grid the tool accepts: far beyond any playable puzzle, small
// enough that the seam bytes and pieces fit in memory.
constexpr long long maxPieces = 1 << 22;

struct CutInput {
    PuzzleSpec spec;
    int32_t width = 0;
    int32_t height = 0;
};

CutInput readCutInput(const Args& args)
{
    CutInput in;
    if (const std::optional<EmbeddedPuzzle> e = tryEmbeddedPuzzle()) {
        in.spec = e->spec;
        in.width = e->pictureWidth;
        in.height = e->pictureHeight;
    } else {
        // Without a carried puzzle the value_or fallbacks below would leave width and height at 0,
        // so all the cut options must be given.
        for (const std::string& name : cutOptions)
            if (!hasOption(args, name))
                throw UsageError{"the tool carries no puzzle, so " + name + " is required"};
        // runCut has no option for this flag and keeps the 1; runScatter can still override it.
        in.spec.extendBoard = 1;
    }
    in.spec.columns = static_cast<uint16_t>(integerOption(args, "--columns", 1, 65535).value_or(in.spec.columns));
    in.spec.rows = static_cast<uint16_t>(integerOption(args, "--rows", 1, 65535).value_or(in.spec.rows));
    // Accepts the signed and the unsigned spelling of a 32-bit seed: -1 and 4294967295 become the
    // same value.
    in.spec.seed = static_cast<uint32_t>(integerOption(args, "--seed", -2147483648LL, 4294967295LL).value_or(in.spec.seed));
    in.width = static_cast<int32_t>(integerOption(args, "--width", 1, 1 << 20).value_or(in.width));
    in.height = static_cast<int32_t>(integerOption(args, "--height", 1, 1 << 20).value_or(in.height));
    // Widened before multiplying, since 65535 x 65535 does not fit an int. The limit is 4194304,
    // so 2048 x 2048 passes and 2049 x 2048 is refused.
    if (static_cast<long long>(in.spec.columns) * in.spec.rows > maxPieces)
        throw UsageError{"at most " + std::to_string(maxPieces) + " pieces"};
    // The options start at 1, so a zero here can only come from the carried specification.
    if (in.spec.columns == 0 || in.spec.rows == 0)
        throw UsageError{"the grid needs at least one column and one row"};
    return in;
}

bool cutFrom(Puzzle& puzzle, const CutInput& in)
{
    puzzle.board = boardSizeForPicture(in.width, in.height, in.spec.extendBoard != 0);
    return cutPuzzle(puzzle, in.spec, in.width, in.height);
}

} // namespace

int runRand(int argc, char** argv)
{
    const Args args = parseArgs(argc, argv, 0, {"--seed", "--count"});
    if (!args.positional.empty() || !hasOption(args, "--seed") || !hasOption(args, "--count"))
        throw UsageError{"--seed and --count are required"};
    Random r;
    // The generator's state is r, not the C library's hidden one. Both options can be dereferenced
    // because their presence was checked above.
    srand(r, static_cast<uint32_t>(*integerOption(args, "--seed", -2147483648LL, 4294967295LL)));
    const long long count = *integerOption(args, "--count", 0, 100000000);
    for (long long i = 0; i < count; ++i)
        std::printf("%d\n", rand(r));
    return 0;
}

int runCut(int argc, char** argv)
{
    const Args args = parseArgs(argc, argv, 0, cutOptions);
    if (!args.positional.empty())
        throw UsageError{"unexpected " + args.positional[0]};
    Puzzle puzzle;
    if (!cutFrom(puzzle, readCutInput(args)))
        throw UsageError{"nothing to cut"};
    for (int32_t i = 0; i < puzzle.pieceCount; ++i)
        std::printf("%d %02x\n", i, puzzle.pieces[static_cast<size_t>(i)].edges);
    return 0;
}

int runScatter(int argc, char** argv)
{
    std::vector<std::string> options = cutOptions;
    options.push_back("--random-scatter");
    options.push_back("--extend-board");
    const Args args = parseArgs(argc, argv, 0, options);
    if (!args.positional.empty())
        throw UsageError{"unexpected " + args.positional[0]};
    CutInput in = readCutInput(args);
    // Must come before cutFrom, which derives the board from extendBoard and hands the
    // specification to the cut. scatterPieces receives only the puzzle, so a later change to in
    // would not reach it.
    in.spec.randomScatter = static_cast<uint32_t>(integerOption(args, "--random-scatter", 0, 1).value_or(in.spec.randomScatter));
    in.spec.extendBoard = static_cast<uint32_t>(integerOption(args, "--extend-board", 0, 1).value_or(in.spec.extendBoard));
    Puzzle puzzle;
    if (!cutFrom(puzzle, in))
        throw UsageError{"nothing to cut"};
    scatterPieces(puzzle);
    // Follows the z order from the front, not the piece numbers, so each line carries its piece's
    // index.
    for (const Piece* p = puzzle.zFront; p; p = p->zNext)
        std::printf("%d %.6f %.6f\n", pieceIndex(puzzle, *p), p->x, p->y);
    return 0;
}

int runInfo(int argc, char** argv)
{
    const Args args = parseArgs(argc, argv, 0, {});
    if (args.positional.size() > 1)
        throw UsageError{"at most one puzzle"};
    if (args.positional.size() == 1) {
        std::optional<ResourceArchive> archive = readAppendedArchive(args.positional[0]);
        if (!archive) {
            std::fprintf(stderr, "tilvern-tool info: %s carries no puzzle\n", args.positional[0].c_str());
            return 1;
        }
        // Installs the named program's archive, so that embeddedPuzzle below reads that puzzle and
        // not the tool's own.
        installResources(std::move(*archive), resourceLanguage());
    }
    const EmbeddedPuzzle e = embeddedPuzzle();
    Puzzle puzzle;
    puzzle.board = boardSizeForPicture(e.pictureWidth, e.pictureHeight, e.spec.extendBoard != 0);
    cutPuzzle(puzzle, e.spec, e.pictureWidth, e.pictureHeight);
    std::printf("picture %d x %d\n", e.pictureWidth, e.pictureHeight);
    std::printf("grid %d x %d (%d pieces of %.3f x %.3f)\n", e.spec.columns, e.spec.rows, puzzle.pieceCount,
                puzzle.cellWidth, puzzle.cellHeight);
    std::printf("board %d x %d (base %d x %d)\n", puzzle.board.boardWidth, puzzle.board.boardHeight,
                puzzle.board.baseBoardWidth, puzzle.board.baseBoardHeight);
    std::printf("seed 0x%08X\n", e.spec.seed);
    std::printf("layout %s\n", e.spec.randomScatter ? "random" : "grid");
    std::printf("status bar %s, time limit %u s\n", e.spec.showStatusBar ? "shown" : "hidden", e.spec.timeLimitSeconds);
    std::printf("original picture %s\n", e.spec.allowOriginalPicture ? "allowed" : "not allowed");
    return 0;
}
