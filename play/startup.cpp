// startup.cpp: the start-up sequence, run once before the main window is first shown.
#include "play/startup.h"

#include "model/cut.h"
#include "play/boardWindow.h"
#include "play/game.h"
#include "model/pictureConversion.h"
#include "play/savedGameFile.h"
#include "model/scatter.h"
#include "resources/archive.h"
#include "resources/formats.h"
#include "resources/resourceIds.h"

#include <algorithm>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

namespace {

constexpr std::string_view scratchPrefix = "jss";

CursorId loadResourceCursor(uint32_t id)
{
    const std::optional<CursorImage> image = parseCursor(loadResource(ResourceType::cursorGroup, id));
    return image ? createCursor(*image) : noCursor;
}

// Writes the embedded JPEG (or the puzzle file's) to a temporary file and converts it into the
// decoded-picture file. Both files are made unique with the "jss" prefix.
// The JPEG copy lives only until the conversion has read it, so it is
// written without the sync that a file meant to survive a crash needs.
bool decodePicture(Game& game)
{
    const std::span<const std::byte> jpeg = game.puzzlePicture.empty()
                                                ? loadResource(ResourceType::picture, PictureId::carried)
                                                : std::span<const std::byte>(game.puzzlePicture);
    const std::string folder = temporaryFolder();
    const std::optional<std::string> jpegPath = createScratchFile(folder, scratchPrefix);
    const std::optional<std::string> picturePath = createScratchFile(folder, scratchPrefix);
    // The rows just written are kept as the loaded picture: reading the
    // file straight back would give the same bytes.
    DecodedRows rows;
    bool ok = jpegPath && picturePath && !jpeg.empty() && writeFile(*jpegPath, jpeg) &&
              convertPicture(*jpegPath, 0, false, *picturePath, &rows);
    if (jpegPath)
        removeFile(*jpegPath);
    if (ok) {
        game.view.picture.pictureFilePath = *picturePath;
        adoptPicture(game.view.picture, rows.width, rows.height, std::move(rows.block));
        return true;
    }
    if (picturePath)
        removeFile(*picturePath);
    game.view.picture.pictureFilePath.clear();
    messageBox(noWindow, "Bad picture", "TilvernSolver", MessageBoxButtons::ok);
    return false;
}

// A stored scroll position may come from a differently sized window or a
// damaged file: it is kept inside what the scroll bars allow, and an axis on
// which the board is centred keeps its centring position.
void restoreScroll(Game& game)
{
    BoardView& view = game.view;
    const SaveFile& save = game.save;
    if (save.savedScrollX == SaveFile::noScroll)
        return;
    const auto limit = [&](ScrollBar bar, int32_t v) {
        const ScrollInfo s = scrollInfo(game.shell.boardWindow, bar);
        return std::clamp(v, 0, std::max(0, s.maximum - s.page + 1));
    };
    const int32_t x = view.scrollX < 0 ? view.scrollX : limit(ScrollBar::horizontal, deviceScroll(view, save.savedScrollX));
    const int32_t y = view.scrollY < 0 ? view.scrollY : limit(ScrollBar::vertical, deviceScroll(view, save.savedScrollY));
    scrollTo(view, x, y);
    setScrollPosition(game.shell.boardWindow, ScrollBar::horizontal, view.scrollX, true);
    setScrollPosition(game.shell.boardWindow, ScrollBar::vertical, view.scrollY, true);
}

} // namespace

bool hasMmx()
{
    static const bool mmx = [] {
#if defined(__x86_64__)
        return true; // every x86-64 processor has it
#elif defined(__i386__)
        unsigned a = 0, b = 0, c = 0, d = 0;
        return __get_cpuid(1, &a, &b, &c, &d) && ((d >> 23) & 1);
#else
        return true; // the packed arithmetic has a portable path here
#endif
    }();
    return mmx;
}

namespace {

// The start-up once this program holds the saved game; found: findSavedGame's result.
std::optional<ShowCommand> startHeldGame(Game& game, ShowCommand show, bool found)
{
    // Ending here after "Bad picture" is deliberate: every later step
    // derives from the picture's size.
    if (!decodePicture(game))
        return std::nullopt;
    game.shell.showCommand = static_cast<uint32_t>(show);
    if (!loadPicture(game.view))
        return std::nullopt;
    buildPalette(game.view.picture, 32);
    const PictureInfo& info = game.view.picture.pictureInfo;
    if (!cutPuzzle(game.puzzle, game.puzzle.spec, info.width, info.height))
        return std::nullopt;
    if (!found || !loadSavedGame(game)) {
        // The first save would overwrite a game the loader refused.
        if (found)
            keepRefusedGame(game);
        scatterPieces(game.puzzle);
    }
    checkSaving(game);
    // A game saved at a zoom whose picture passes the budget (by a program
    // without it) goes on at the nearest zoom-out step that fits.
    while (game.requestedZoom > 1 && zoomedPictureBytes(game.view, game.requestedZoom) > zoomedPictureBudget)
        game.requestedZoom *= zoomOutFactor;
    setZoom(game.view, game.requestedZoom);
    game.input.panCursor = loadResourceCursor(CursorGroupId::pan);
    game.input.pieceCursor = loadResourceCursor(CursorGroupId::piece);
    if (puzzleComplete(game.puzzle)) {
        Message m;
        m.kind = MessageKind::command;
        m.id = CommandId::finished;
        postMessage(game.shell.boardWindow, m);
    } else {
        setTimer(game.shell.boardWindow, clockTimerId, 500);
        game.shell.clockTimer = clockTimerId;
    }
    game.shell.clockStart = {game.shell.elapsedMs, tickCount()};
    game.shell.fadeStep = 15;
    game.input.bandRect = {};
    return static_cast<ShowCommand>(game.shell.showCommand);
}

} // namespace

std::optional<ShowCommand> startGame(Game& game, ShowCommand show)
{
    // A killed run's scratch files would stay for good: whatever no running
    // program holds goes.
    removeLeftoverScratchFiles(temporaryFolder(), scratchPrefix);
    // The saved game is claimed before anything is made: a second start of
    // a running puzzle shows the first one and ends, having touched nothing.
    const bool found = findSavedGame(game);
    if (!holdSavedGame(game))
        return std::nullopt;
    const std::optional<ShowCommand> shown = startHeldGame(game, show, found);
    if (!shown) {
        // A game that never started must not be written over the saved one.
        releaseSavedGame(game);
        game.save.savePath.clear();
        game.save.saveExists = false;
    }
    return shown;
}

void restoreSavedScroll(Game& game)
{
    restoreScroll(game);
}
