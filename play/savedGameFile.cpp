// savedGameFile.cpp: the saved game in the documents folder: its name, and reading, writing, deleting it.
#include "play/savedGameFile.h"

#include "model/library.h"
#include "model/savedGame.h"
#include "play/game.h"
#include "raster/bytes.h"

#include <climits>
#include <cstring>

namespace {

// "/path/to/tilvern" → folder "/path/to", name "tilvern"; an extension is cut
// from the name only if it has one.
void splitExecutable(const std::string& path, std::string& folder, std::string& name)
{
    const size_t slash = path.rfind('/');
    folder = slash == std::string::npos ? std::string() : path.substr(0, slash);
    name = slash == std::string::npos ? path : path.substr(slash + 1);
    const size_t dot = name.rfind('.');
    if (dot != std::string::npos && dot > 0)
        name = name.substr(0, dot);
}

std::array<std::byte, 44> placementBytes(const WindowPlacement& p)
{
    std::array<std::byte, 44> out{};
    const int32_t words[11] = {static_cast<int32_t>(p.length), static_cast<int32_t>(p.flags),
                               static_cast<int32_t>(p.showCommand), p.minPosition.x, p.minPosition.y,
                               p.maxPosition.x, p.maxPosition.y, p.normalPosition.left, p.normalPosition.top,
                               p.normalPosition.right, p.normalPosition.bottom};
    for (size_t i = 0; i < 11; ++i)
        writeLe32(out.data() + i * 4, static_cast<uint32_t>(words[i]));
    return out;
}

WindowPlacement placementFrom(const std::array<std::byte, 44>& bytes)
{
    int32_t w[11];
    for (size_t i = 0; i < 11; ++i)
        w[i] = static_cast<int32_t>(readLe32(bytes.data() + i * 4));
    WindowPlacement p;
    p.length = static_cast<uint32_t>(w[0]);
    p.flags = static_cast<uint32_t>(w[1]);
    p.showCommand = static_cast<uint32_t>(w[2]);
    p.minPosition = {w[3], w[4]};
    p.maxPosition = {w[5], w[6]};
    p.normalPosition = {w[7], w[8], w[9], w[10]};
    return p;
}

// A placement whose normal rectangle could be a window: a damaged one may
// have corners so far apart that its size does not fit 32 bits.
bool usablePlacement(const WindowPlacement& placement)
{
    const Rect& r = placement.normalPosition;
    const int64_t width = int64_t{r.right} - r.left;
    const int64_t height = int64_t{r.bottom} - r.top;
    return width >= 200 && height >= 200 && width <= 65535 && height <= 65535;
}

} // namespace

bool findSavedGame(Game& game)
{
    SaveFile& save = game.save;
    save.saveExists = false;
    save.savePath.clear();
    std::string name;
    const std::string program = save.puzzleFilePath.empty() ? executablePath() : save.puzzleFilePath;
    splitExecutable(program, save.exeFolder, name);
    const std::optional<std::string> documents = documentsFolder();
    if (!documents)
        return false; // no documents folder: the game is neither looked for nor saved
    createDirectory(*documents + "/Tilvern");
    const SavedGameSlot slot = savedGameSlot(*documents, program, game.puzzle.spec);
    save.savePath = slot.path;
    save.saveExists = slot.exists;
    return slot.exists;
}

bool loadSavedGame(Game& game)
{
    if (game.save.savePath.empty())
        return false;
    const std::optional<std::vector<std::byte>> file =
        readFile(game.save.savePath, savedGameLargestFile(game.puzzle.pieceCount));
    if (!file)
        return false;
    LoadedGame loaded;
    if (checkSavedGame(*file, savedGameTarget(game.puzzle), loaded) != LoadError::none)
        return false;
    // Everything checked: only now does the game change.
    game.shell.elapsedMs = loaded.state.elapsedMs;
    game.requestedZoom = loaded.state.requestedZoom;
    const WindowPlacement placement = placementFrom(loaded.state.placement);
    if (usablePlacement(placement)) {
        setWindowPlacement(game.shell.mainWindow, placement);
        if (placement.showCommand == static_cast<uint32_t>(ShowCommand::maximised))
            game.shell.showCommand = static_cast<uint32_t>(ShowCommand::maximised);
    }
    game.save.savedScrollX = loaded.state.scrollX;
    game.save.savedScrollY = loaded.state.scrollY;
    applySavedGame(game.puzzle, loaded);
    setEdgesOnly(game.view, loaded.state.edgesOnly);
    return true;
}

namespace {

std::string lockPathOf(const std::string& savePath) { return pathBeside(savePath, ".", ".lock"); }

void tell(Game& game, SaveProblem problem)
{
    if (game.hooks.saveProblem)
        game.hooks.saveProblem(game, problem);
}

void tellOnce(Game& game, SaveProblem problem)
{
    if (game.save.problemTold)
        return;
    game.save.problemTold = true;
    tell(game, problem);
}

// True when the game was written or there was nothing to write.
bool writeSavedGame(Game& game)
{
    SaveFile& save = game.save;
    if (save.saveDisabled || save.savePath.empty() || game.puzzle.pieceCount > savedGamePieceLimit)
        return true;
    SavedGameState state;
    state.exeFolder = save.exeFolder;
    state.elapsedMs = game.shell.elapsedMs;
    state.requestedZoom = game.requestedZoom;
    WindowPlacement placement = windowPlacement(game.shell.mainWindow);
    placement.length = 44;
    state.placement = placementBytes(placement);
    // In the screen's layout pixels, as the zoom is: the same game on a scaled screen.
    state.scrollX = layoutScroll(game.view, game.view.scrollX);
    state.scrollY = layoutScroll(game.view, game.view.scrollY);
    state.edgesOnly = game.view.edgesOnly;
    // Written beside the old file and renamed over it: a failed save keeps
    // the game the player had.
    if (!writeFileAtomically(save.savePath, serialiseSavedGame(game.puzzle, state)))
        return false;
    save.saveExists = true;
    return true;
}

} // namespace

void saveGame(Game& game)
{
    if (!writeSavedGame(game))
        tellOnce(game, SaveProblem::cannotSave);
}

void saveGameAtExit(Game& game)
{
    if (!writeSavedGame(game))
        tellOnce(game, SaveProblem::cannotSaveAtExit);
}

void deleteSavedGame(Game& game)
{
    SaveFile& save = game.save;
    if (save.saveExists)
        removeFile(save.savePath);
    save.saveExists = false;
    save.saveDisabled = true;
}

bool holdSavedGame(Game& game)
{
    SaveFile& save = game.save;
    if (save.savePath.empty())
        return true;
    const std::string lock = lockPathOf(save.savePath);
    switch (takeLock(lock)) {
    case LockResult::held:
        save.locked = true;
        removeLeftoverWrites(save.savePath);
        return true;
    case LockResult::heldElsewhere:
        activateLockHolder(lock);
        save.runningElsewhere = true;
        save.savePath.clear();
        save.saveExists = false;
        return false;
    case LockResult::unavailable:
        // A folder that takes no lock file takes no saved game either;
        // checkSaving tells the player.
        return true;
    }
    return true;
}

void releaseSavedGame(Game& game)
{
    if (!game.save.locked)
        return;
    releaseLock(lockPathOf(game.save.savePath));
    game.save.locked = false;
}

void keepRefusedGame(Game& game)
{
    SaveFile& save = game.save;
    if (!save.saveExists || save.savePath.empty())
        return;
    const std::string refused = pathBeside(save.savePath, "", ".refused");
    if (!renameFile(save.savePath, refused))
        return;
    save.refusedPath = refused;
    save.saveExists = false;
    tell(game, SaveProblem::refusedKept);
}

void checkSaving(Game& game)
{
    const SaveFile& save = game.save;
    if (!save.savePath.empty() && !save.saveDisabled && !canReplaceFile(save.savePath))
        tellOnce(game, SaveProblem::cannotSave);
}
