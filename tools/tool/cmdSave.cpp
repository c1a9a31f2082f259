// cmdSave.cpp: the saved game's file name, and what a saved-game file holds and whether it would load.
#include "tools/tool/args.h"
#include "tools/tool/commands.h"

#include "model/savedGame.h"
#include "platform/platform.h"
#include "raster/bytes.h"

#include <cmath>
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

int runSaveInfo(int argc, char** argv)
{
    const Args args = parseArgs(argc, argv, 0, {});
    if (args.positional.size() != 1)
        throw UsageError{"one saved-game file"};
    const std::optional<std::vector<std::byte>> file = readFile(args.positional[0]);
    if (!file) {
        std::fprintf(stderr, "tilvern-tool save-info: cannot read %s\n", args.positional[0].c_str());
        return 1;
    }
    // The number of records follows from the puzzle description the file carries.
    int32_t pieceCount = 0;
    if (file->size() >= 4) {
        const uint32_t length = readLe32(file->data());
        if (length <= file->size() && file->size() - length >= 4 + puzzleSpecBytes)
            if (const std::optional<PuzzleSpec> spec = parsePuzzleSpec(std::span(*file).subspan(4 + length, puzzleSpecBytes)))
                pieceCount = static_cast<int32_t>(spec->columns) * spec->rows;
    }
    LoadedGame game;
    const LoadError error = parseSavedGame(*file, pieceCount, game);
    const char* reason = error == LoadError::none ? nullptr : loadErrorName(error);
    if (game.headerRead) {
        std::printf("folder %s\n", game.state.exeFolder.c_str());
        std::printf("elapsed %u\n", game.state.elapsedMs);
        std::printf("zoom %g\n", game.state.requestedZoom);
        std::printf("scroll %d %d\n", game.state.scrollX, game.state.scrollY);
        std::printf("pieces %d\n", pieceCount);
        if (game.state.exeFolder.size() > savedGameFolderLimit && !reason)
            reason = "folderTooLong";
        if (!reason && game.spec.columns && game.spec.rows) {
            // The zoom the board commands could have reached, judged with this
            // tool's own picture when the file belongs to its puzzle.
            if (const std::optional<EmbeddedPuzzle> e = tryEmbeddedPuzzle(); e && e->spec == game.spec) {
                const double z = game.state.requestedZoom;
                const double cw = static_cast<double>(e->pictureWidth) / game.spec.columns;
                const double ch = static_cast<double>(e->pictureHeight) / game.spec.rows;
                if (!std::isfinite(z) || cw * z < 8 || ch * z < 8 || cw * z > 250 || ch * z > 250)
                    reason = "badZoom";
            }
        }
    }
    if (game.recordsRead == pieceCount && pieceCount > 0) {
        std::map<int32_t, int32_t> members;
        for (const SavedPiece& p : game.pieces)
            ++members[p.group];
        int32_t largest = 0;
        for (const auto& [group, count] : members)
            largest = std::max(largest, count);
        std::printf("groups %zu\n", members.size());
        std::printf("largest %d\n", largest);
    }
    if (pieceCount <= 0 && !reason)
        reason = "noPieces";
    if (reason)
        std::printf("valid no %s\n", reason);
    else
        std::printf("valid yes\n");
    return 0;
}
