// program.cpp: the entry point: the processor check, the windows, the start-up and the message loop.
#include "shell/shell.h"

#include "play/boardWindow.h"
#include "model/carriedPuzzle.h"
#include "model/puzzleFile.h"
#include "model/puzzleLimits.h"
#include "play/startup.h"
#include "shell/aboutBox.h"
#include "shell/clock.h"
#include "shell/newPuzzleDialog.h"
#include "shell/puzzlesWindow.h"
#include "shell/playerSettings.h"
#include "shell/sequences.h"
#include "shell/startAgain.h"
#include "shell/originalPicture.h"
#include "shell/printing.h"
#include "resources/archive.h"
#include "resources/formats.h"
#include "resources/resourceIds.h"
#include "shell/textFormat.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

namespace {

Surface loadIcon(uint32_t id)
{
    std::optional<DecodedIcon> icon = parseIcon(loadResource(ResourceType::iconGroup, id));
    return icon ? std::move(icon->surface) : Surface{};
}

// A 32-bit image with alpha at side × side pixels, each pixel the average of
// the source area it covers (colours weighted by their alpha).
Surface resizedIcon(const Surface& source, int32_t side)
{
    Surface out;
    if (!source.pixels || source.bitsPerPixel != 32 || side <= 0 || !createSurface(out, side, side, 32))
        return Surface{};
    const double sx = static_cast<double>(source.width) / side, sy = static_cast<double>(source.height) / side;
    // How much of source column or row i the span [from, to) covers.
    const auto cover = [](int32_t i, double from, double to) {
        return std::max(0.0, std::min(to, i + 1.0) - std::max(from, static_cast<double>(i)));
    };
    for (int32_t y = 0; y < side; ++y)
        for (int32_t x = 0; x < side; ++x) {
            std::array<double, 4> sum{};
            double area = 0;
            const double x0 = x * sx, x1 = (x + 1) * sx, y0 = y * sy, y1 = (y + 1) * sy;
            for (int32_t j = static_cast<int32_t>(y0); j < std::min(source.height, static_cast<int32_t>(std::ceil(y1))); ++j)
                for (int32_t i = static_cast<int32_t>(x0); i < std::min(source.width, static_cast<int32_t>(std::ceil(x1))); ++i) {
                    const double w = cover(i, x0, x1) * cover(j, y0, y1);
                    const uint32_t p = *pixelAt(source, i, j);
                    const double a = (p >> 24) * w;
                    for (int c = 0; c < 3; ++c)
                        sum[static_cast<size_t>(c)] += ((p >> (8 * c)) & 0xFF) * a;
                    sum[3] += a;
                    area += w;
                }
            uint32_t q = 0;
            if (sum[3] > 0) {
                for (int c = 0; c < 3; ++c)
                    q |= static_cast<uint32_t>(std::lround(sum[static_cast<size_t>(c)] / sum[3])) << (8 * c);
                q |= static_cast<uint32_t>(std::lround(sum[3] / area)) << 24;
            }
            *pixelAt(out, x, y) = q;
        }
    return out;
}

// The caption's icon at the screen's scale: the small one as it is, else
// made from the larger one.
Surface captionIcon(Surface small, const Surface& large)
{
    const double ratio = pixelRatio();
    const int32_t side = scaledExtent(16, std::isfinite(ratio) && ratio > 0 ? ratio : 1);
    if (side == small.width && side == small.height)
        return small;
    const Surface& from = large.pixels ? large : small;
    Surface resized = resizedIcon(from, side);
    return resized.pixels ? std::move(resized) : std::move(small);
}

// The refusals of a carried puzzle: the string of each, and the English text
// that stands in when the program carries no string table to read it from.
struct CarriedText {
    uint32_t string;
    const char* english;
};
constexpr CarriedText carriedTexts[] = {
    {0, nullptr}, // none
    {StringId::noDescription, "This puzzle cannot start: the description of its pieces is missing or damaged."},
    {StringId::noPicture, "This puzzle cannot start: its picture is missing."},
    {0, "Bad picture"}, // shown as when the picture does not decode
    {StringId::noGrid,
     "This puzzle cannot start: it asks for %d × %d pieces, and a puzzle needs at least one column and one row."},
    {StringId::tooManyPieces,
     "This puzzle cannot start: it asks for %d × %d pieces, more than the %d a puzzle can hold."},
    {StringId::pictureTooLarge,
     "This puzzle cannot start: its picture of %d × %d pixels is larger than a puzzle can take (at most %d pixels "
     "a side and %d megapixels in all)."},
    {StringId::cellsTooSmall,
     "This puzzle cannot start: its picture of %d × %d pixels is too small for %d × %d pieces; every piece needs at "
     "least %d × %d pixels."},
};
static_assert(std::size(carriedTexts) == static_cast<size_t>(CarriedError::count));
// Without any resources there is no table to translate from.
constexpr const char* noResourcesText =
    "This program carries no puzzle: the data appended to it is missing or damaged.";
constexpr const char* englishTitle = "Tilvern Solver";

std::string loadStringOr(uint32_t id, const char* english)
{
    std::string s = id != 0 ? loadString(id) : std::string();
    return s.empty() ? std::string(english) : s;
}

// One message box, and the same words on standard error for a start from a terminal.
void reportRefusal(const std::string& text, const std::string& caption)
{
    std::string line = text;
    for (char& c : line)
        if (c == '\n')
            c = ' ';
    std::fprintf(stderr, "tilvern: %s\n", line.c_str());
    messageBox(noWindow, text, caption, MessageBoxButtons::ok);
}

void refuseCarried(const CarriedPuzzle& carried)
{
    if (carried.error == CarriedError::badPicture) {
        // As when the picture does not decode.
        reportRefusal("Bad picture", "TilvernSolver");
        return;
    }
    const CarriedText& t = carriedTexts[static_cast<size_t>(carried.error)];
    const std::string format = loadStringOr(t.string, t.english);
    const long long columns = carried.spec.columns, rows = carried.spec.rows;
    const long long width = carried.picture.width, height = carried.picture.height;
    std::string text;
    switch (carried.error) {
    case CarriedError::noGrid: text = formatText(format, {columns, rows}); break;
    case CarriedError::tooManyPieces: text = formatText(format, {columns, rows, static_cast<long long>(maxPieces)}); break;
    case CarriedError::pictureTooLarge:
        text = formatText(format, {width, height, static_cast<long long>(maxPictureSide),
                                   static_cast<long long>(maxPicturePixels / 1'000'000)});
        break;
    case CarriedError::cellsTooSmall:
        text = formatText(format, {width, height, columns, rows, static_cast<long long>(minCellPixels),
                                   static_cast<long long>(minCellPixels)});
        break;
    default: text = format; break;
    }
    reportRefusal(text, loadStringOr(StringId::displayName, englishTitle));
}

// Takes a puzzle file's puzzle into the game, or tells why not. Only the
// picture, the description and the name come from the file; texts, sounds
// and images stay the program's own.
bool takePuzzleFile(Game& game, std::string& title, const std::string& path)
{
    const std::string caption = loadStringOr(StringId::displayName, englishTitle);
    const std::optional<std::vector<std::byte>> bytes = readFile(path, maxPuzzleFileBytes + 1);
    if (!bytes) {
        reportRefusal(formatText(loadString(StringId::cannotReadPuzzleFile), {path}), caption);
        return false;
    }
    const PuzzleFile file =
        bytes->size() > maxPuzzleFileBytes ? PuzzleFile{PuzzleFileError::notPuzzleFile, {}, {}, {}} : readPuzzleFile(*bytes);
    switch (file.error) {
    case PuzzleFileError::none: break;
    case PuzzleFileError::unplayable: refuseCarried(file.carried); return false;
    case PuzzleFileError::notPuzzleFile:
    case PuzzleFileError::count:
        reportRefusal(formatText(loadString(StringId::notPuzzleFile), {path}), caption);
        return false;
    }
    game.puzzle.spec = file.carried.spec;
    game.puzzlePicture = file.picture;
    game.save.puzzleFilePath = path;
    // Two puzzles' windows are told apart by the name before the title.
    title = file.name + " \u2013 " + title;
    return true;
}

bool createWindows(Game& game, Shell& shell)
{
    ShellState& s = game.shell;
    WindowSpec main;
    main.title = shell.windowTitle;
    main.style = WindowStyle::overlapped | WindowStyle::ownFrame;
    main.proc = mainWindowProc;
    s.mainWindow = createWindow(main);
    if (s.mainWindow == noWindow)
        return false;
    // Centred on the screen, keeping the size the system chose.
    const Rect r = windowRect(s.mainWindow);
    const Point screen = screenSize();
    const int32_t left = (screen.x - r.width()) / 2;
    const int32_t top = (screen.y - r.height()) / 2;
    moveWindow(s.mainWindow, {left, top, left + r.width(), top + r.height()}, true);

    // Before the board window, so that the strip lies over the board.
    createMainToolbar(game, shell.toolbar);
    s.statusBar = createStatusBar(s.mainWindow, MainWindowControl::statusBar, statusBarWanted(game, shell));

    WindowSpec board;
    board.parent = s.mainWindow;
    // The board paints any part of itself from its back buffer, so the
    // window system need keep no second window-sized copy of it.
    board.style = WindowStyle::child | WindowStyle::visible | WindowStyle::clipSiblings | WindowStyle::hScroll |
                  WindowStyle::vScroll | WindowStyle::clientEdge | WindowStyle::repaintsClient;
    board.controlId = MainWindowControl::board;
    board.proc = boardWindowProc;
    s.boardWindow = createWindow(board);
    game.view.window = s.boardWindow;
    return s.boardWindow != noWindow;
}

} // namespace

void installShellHooks(Game& game)
{
    // What the board window asks of the shell; each part of the shell fills its own.
    game.hooks.clockTick = clockTick;
    game.hooks.updateToolbarButtons = updateToolbarButtons;
    game.hooks.pause = pauseCommand;
    game.hooks.finished = victoryCommand;
    game.hooks.fadeTick = fadeTick;
    game.hooks.originalPicture = toggleOriginalPicture;
    game.hooks.print = printPicture;
    game.hooks.saveProblem = tellSaveProblem;
    game.hooks.startAgain = startAgainCommand;
    game.hooks.joined = updateStatusFields;
    game.hooks.showStatusBar = toggleStatusBar;
    game.hooks.sound = toggleSound;
    game.hooks.guide = toggleGuide;
    game.hooks.guideLevel = nextGuideLevel;
    game.hooks.about = showAboutBox;
    game.hooks.newPuzzle = newPuzzleCommand;
    game.hooks.puzzles = puzzlesCommand;
}

Shell& theShell()
{
    static Shell shell;
    return shell;
}

bool takePuzzle(Game& game, std::string& title, const std::string& puzzleFilePath)
{
    title = loadString(StringId::displayName);
    // What a puzzle holds is checked before any file is written or memory
    // is taken for it: start-up trusts the grid and picture sizes.
    if (!puzzleFilePath.empty())
        return takePuzzleFile(game, title, puzzleFilePath);
    const CarriedPuzzle carried = checkCarriedPuzzle(loadResource(ResourceType::puzzleSpec, PuzzleSpecId::carried),
                                                     loadResource(ResourceType::picture, PictureId::carried));
    if (carried.error != CarriedError::none) {
        refuseCarried(carried);
        return false;
    }
    game.puzzle.spec = carried.spec;
    return true;
}

std::optional<int> startProgram()
{
    Game& game = theGame();
    Shell& shell = theShell();
    // The toolkit's message-box buttons and file and print dialogs speak
    // the language the texts are in.
    setInterfaceLanguage(resourceLanguage());
    if (!hasMmx()) {
        messageBox(noWindow, loadString(StringId::needsMmx), loadString(StringId::displayName), MessageBoxButtons::ok);
        return 0;
    }
    if (!hasResources()) {
        reportRefusal(noResourcesText, englishTitle);
        return 1;
    }
    if (!takePuzzle(game, shell.windowTitle, shell.puzzleFilePath))
        return 1;
    initialiseBoardView(game.view, game.puzzle);
    installShellHooks(game);
    loadPlayerSettings(game, shell);
    shell.largeIcon = loadIcon(IconGroupId::large);
    shell.smallIcon = captionIcon(loadIcon(IconGroupId::small), shell.largeIcon);
    buildCaptionTitle(shell);
    if (!createWindows(game, shell))
        return 0;
    // Before the start-up makes any file: a signal from now on closes the
    // window, and the board's destruction saves and removes what was made.
    routeProcessRequests(game.shell.mainWindow);

    const std::optional<ShowCommand> show = startGame(game, ShowCommand::showDefault);
    if (!show) {
        destroyWindow(game.shell.mainWindow);
        routeProcessRequests(noWindow);
        // A second start of a running puzzle has shown the first: that is success.
        return game.save.runningElsewhere ? 0 : 1;
    }
    layOutStatusBar(game);
    updateStatusFields(game);
    showWindow(game.shell.mainWindow, *show);
    restoreSavedScroll(game);
    updateWindow(game.shell.mainWindow);

    if (std::optional<std::vector<Accelerator>> keys =
            parseAccelerators(loadResource(ResourceType::accelerator, AcceleratorId::keyboard)))
        shell.accelerators = std::move(*keys);
    return std::nullopt;
}

int runProgram()
{
    if (const std::optional<int> code = startProgram())
        return *code;
    const int32_t code = runMessageLoop(theShell().accelerators);
    routeProcessRequests(noWindow);
    freeToolbarImages(theShell().toolbar);
    if (theShell().menuFont != noFont)
        destroyFont(theShell().menuFont);
    theShell().menuFont = noFont;
    return code;
}

void resetProgramState()
{
    theGame() = Game();
    theShell() = Shell();
}
