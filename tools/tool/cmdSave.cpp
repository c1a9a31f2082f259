// cmdSave.cpp: the saved game's file name, and what a saved-game file holds and whether it would load.
#include "tools/tool/args.h"
#include "tools/tool/commands.h"

#include "model/cut.h"
#include "model/gathering.h"
#include "model/savedGame.h"
#include "platform/platform.h"
#include "raster/bytes.h"
#include "resources/archive.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <map>

int runSaveName(int argc, char** argv)
{
    const Args args = parseArgs(argc, argv, 0, {"--folder"});
    if (!args.positional.empty() || !hasOption(args, "--folder"))
        throw UsageError{"--folder is required"};
    const uint32_t h = savedGameHash(args.options.at("--folder"));
    std::printf("%08x %s\n", h, savedGameSuffix(h).c_str());
    return 0;
}

namespace {

// One line a piece: its index, position, group, whether it is an edge piece
// and a corner, and (when the picture is known, so the cut can be made) its
// extent of cell and knobs in board pixels.
void printPieces(const LoadedGame& game, const EmbeddedPuzzle* e)
{
    Puzzle puzzle;
    const bool cut = e && cutPuzzle(puzzle, e->spec, e->pictureWidth, e->pictureHeight) &&
                     puzzle.pieces.size() == game.pieces.size();
    for (size_t i = 0; i < game.pieces.size(); ++i) {
        const SavedPiece& s = game.pieces[i];
        std::printf("piece %zu %.3f %.3f group %d", i, static_cast<double>(s.x), static_cast<double>(s.y), s.group);
        if (cut) {
            Piece& p = puzzle.pieces[i];
            p.x = s.x;
            p.y = s.y;
            const PieceExtent x = pieceExtent(puzzle, p);
            std::printf(" edge %d corner %d extent %.3f %.3f %.3f %.3f", isEdgePiece(p.edges) ? 1 : 0,
                        isCornerPiece(p.edges) ? 1 : 0, x.left, x.top, x.right, x.bottom);
        }
        std::printf("\n");
    }
}

} // namespace

int runSaveInfo(int argc, char** argv)
{
    const Args args = parseArgs(argc, argv, 0, {"--puzzle"}, {"--pieces"});
    if (args.positional.size() != 1)
        throw UsageError{"one saved-game file"};
    // The game of a made puzzle is judged as that puzzle's program judges it.
    if (hasOption(args, "--puzzle")) {
        std::optional<ResourceArchive> archive = readAppendedArchive(args.options.at("--puzzle"));
        if (!archive) {
            std::fprintf(stderr, "tilvern-tool save-info: %s carries no puzzle\n", args.options.at("--puzzle").c_str());
            return 1;
        }
        installResources(std::move(*archive), resourceLanguage());
    }
    // No saved game is longer than one of the largest grid.
    const std::optional<std::vector<std::byte>> file = readFile(args.positional[0], savedGameLargestFile(savedGamePieceLimit));
    if (!file) {
        std::fprintf(stderr, "tilvern-tool save-info: cannot read %s\n", args.positional[0].c_str());
        return 1;
    }
    // The file is judged as the game of the puzzle it names would judge it:
    // the number of records follows from that puzzle's description, and the
    // cells' size is known when it is this tool's own puzzle.
    SavedGameTarget target;
    int64_t pieces = 0;
    if (file->size() >= 4) {
        const uint32_t length = readLe32(file->data());
        if (length <= file->size() && file->size() - length >= 4 + puzzleSpecBytes)
            if (const std::optional<PuzzleSpec> spec = parsePuzzleSpec(std::span(*file).subspan(4 + length, puzzleSpecBytes))) {
                target.spec = *spec;
                pieces = int64_t{spec->columns} * spec->rows;
            }
    }
    // A grid beyond the largest is refused as such, however large it claims to be.
    target.pieceCount = static_cast<int32_t>(std::min<int64_t>(pieces, savedGamePieceLimit + 1));
    const std::optional<EmbeddedPuzzle> e = tryEmbeddedPuzzle();
    if (e && e->spec == target.spec && pieces > 0) {
        target.cellWidth = static_cast<double>(e->pictureWidth) / target.spec.columns;
        target.cellHeight = static_cast<double>(e->pictureHeight) / target.spec.rows;
    }
    LoadedGame game;
    const LoadError error = checkSavedGame(*file, target, game);
    if (game.headerRead) {
        std::printf("folder %s\n", game.state.exeFolder.c_str());
        std::printf("elapsed %u\n", game.state.elapsedMs);
        const double stored = game.storedZoom;
        const double applied = restoredZoom(stored, target.cellWidth, target.cellHeight);
        if (std::bit_cast<uint64_t>(applied) == std::bit_cast<uint64_t>(stored))
            std::printf("zoom %g\n", stored);
        else
            std::printf("zoom %g applied %g\n", stored, applied);
        std::printf("scroll %d %d\n", game.state.scrollX, game.state.scrollY);
        std::printf("pieces %lld\n", static_cast<long long>(pieces));
    }
    if (error == LoadError::none) {
        std::map<int32_t, int32_t> members;
        for (const SavedPiece& p : game.pieces)
            ++members[p.group];
        int32_t largest = 0;
        for (const auto& [group, count] : members)
            largest = std::max(largest, count);
        std::printf("groups %zu\n", members.size());
        std::printf("largest %d\n", largest);
        if (game.state.edgesOnly)
            std::printf("edges only\n");
        std::printf("valid yes\n");
        if (hasOption(args, "--pieces"))
            printPieces(game, e && e->spec == target.spec ? &*e : nullptr);
    } else {
        std::printf("valid no %s\n", loadErrorName(error));
    }
    return 0;
}
