// program.cpp: the entry point: the processor check, the windows, the start-up and the message loop.
#include "shell/shell.h"

#include "model/boardWindow.h"
#include "model/startup.h"
#include "shell/clock.h"
#include "shell/sequences.h"
#include "shell/originalPicture.h"
#include "shell/printing.h"
#include "resources/archive.h"
#include "resources/formats.h"

namespace {

constexpr int32_t statusBarControlId = 101;
constexpr int32_t boardControlId = 102;

Surface loadIcon(uint32_t id)
{
    std::optional<DecodedIcon> icon = parseIcon(loadResource(ResourceType::iconGroup, id));
    return icon ? std::move(icon->surface) : Surface{};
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
    s.statusBar = createStatusBar(s.mainWindow, statusBarControlId, game.puzzle.spec.showStatusBar != 0);

    WindowSpec board;
    board.parent = s.mainWindow;
    // The board paints any part of itself from its back buffer, so the
    // window system need keep no second window-sized copy of it.
    board.style = WindowStyle::child | WindowStyle::visible | WindowStyle::clipSiblings | WindowStyle::hScroll |
                  WindowStyle::vScroll | WindowStyle::clientEdge | WindowStyle::repaintsClient;
    board.controlId = boardControlId;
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
}

Shell& theShell()
{
    static Shell shell;
    return shell;
}

std::optional<int> startProgram()
{
    Game& game = theGame();
    Shell& shell = theShell();
    // The toolkit's message-box buttons and file and print dialogs speak
    // the language the texts are in.
    setInterfaceLanguage(resourceLanguage());
    if (!hasMmx()) {
        messageBox(noWindow, loadString(32797), loadString(103), MessageBoxButtons::ok);
        return 0;
    }
    shell.windowTitle = loadString(103);
    const std::optional<PuzzleSpec> spec = parsePuzzleSpec(loadResource(ResourceType::puzzleSpec, 1));
    if (!spec)
        return 0;
    game.puzzle.spec = *spec;
    initialiseBoardView(game.view, game.puzzle);
    installShellHooks(game);
    shell.smallIcon = loadIcon(108);
    shell.largeIcon = loadIcon(107);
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
    showWindow(game.shell.mainWindow, *show);
    restoreSavedScroll(game);
    updateWindow(game.shell.mainWindow);

    if (std::optional<std::vector<Accelerator>> keys = parseAccelerators(loadResource(ResourceType::accelerator, 109)))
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
    return code;
}

void resetProgramState()
{
    theGame() = Game();
    theShell() = Shell();
}
