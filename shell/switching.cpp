// switching.cpp: another puzzle in the same window, as if the program had been closed and started on it.
#include "shell/switching.h"

#include "play/boardWindow.h"
#include "play/game.h"
#include "play/startup.h"
#include "shell/playerSettings.h"
#include "shell/shell.h"
#include "shell/toolbar.h"

#include <utility>

namespace {

// What outlives a game in the same windows: the windows, the handlers and
// the player's settings.
Game successorOf(const Game& game)
{
    Game next;
    next.hooks = game.hooks;
    const ShellState& s = game.shell;
    next.shell.mainWindow = s.mainWindow;
    next.shell.toolbarWindow = s.toolbarWindow;
    next.shell.statusBar = s.statusBar;
    next.shell.boardWindow = s.boardWindow;
    next.shell.captionActive = s.captionActive;
    next.shell.soundOn = s.soundOn;
    next.shell.guidePercent = s.guidePercent;
    next.view.guide.level = game.view.guide.level;
    next.view.window = game.view.window;
    next.view.toolbar = game.view.toolbar;
    return next;
}

void endGame(Game& game)
{
    ShellState& s = game.shell;
    // The original picture's window shows the picture of the game that ends.
    if (s.isOriginalShown && game.hooks.originalPicture)
        game.hooks.originalPicture(game);
    if (s.clockTimer != 0) {
        // The time since the last tick counts, as it does when the window closes.
        s.elapsedMs = tickCount() + s.clockStart.elapsed - s.clockStart.tick;
        killTimer(s.boardWindow, s.clockTimer);
    }
    killTimer(s.boardWindow, autoscrollTimer);
    endBoardGame(game);
}

// The start-up of a game taken into next, in the windows it shares with game.
bool startIn(Game& game, Game&& next, Shell& shell, std::string title, const std::string& path)
{
    game = std::move(next);
    initialiseBoardView(game.view, game.puzzle);
    const std::optional<ShowCommand> show = startGame(game, ShowCommand::normal);
    if (!show)
        return false;
    shell.puzzleFilePath = path;
    shell.windowTitle = std::move(title);
    setWindowTitle(game.shell.mainWindow, shell.windowTitle);
    buildCaptionTitle(shell);
    redrawFrame(game.shell.mainWindow);
    const ShellState& s = game.shell;
    if (s.statusBar != noWindow)
        showWindow(s.statusBar, statusBarWanted(game, shell) ? ShowCommand::normal : ShowCommand::hide);
    if (*show == ShowCommand::maximised)
        showWindow(s.mainWindow, ShowCommand::maximised);
    layOutChildren(game);
    const Rect board = clientRect(s.boardWindow);
    resizeView(game.view, board.width(), board.height());
    restoreSavedScroll(game);
    invalidateRect(s.boardWindow, std::nullopt, false);
    if (game.hooks.clockTick)
        game.hooks.clockTick(game); // the status bar's fields for the new game
    if (game.hooks.updateToolbarButtons)
        game.hooks.updateToolbarButtons(game);
    updateWindow(s.mainWindow);
    return true;
}

} // namespace

bool switchPuzzle(Game& game, Shell& shell, const std::string& puzzleFilePath)
{
    // The chosen puzzle is read and checked before the game in progress is
    // touched: a refused one leaves it playing.
    Game next = successorOf(game);
    std::string title;
    if (!takePuzzle(next, title, puzzleFilePath))
        return false;
    const std::string previousPath = shell.puzzleFilePath;
    endGame(game);
    if (startIn(game, std::move(next), shell, std::move(title), puzzleFilePath))
        return true;
    // Its picture failed, or another program plays it: the game that was
    // ended goes on from its save.
    Game back = successorOf(game);
    std::string previousTitle;
    if (takePuzzle(back, previousTitle, previousPath))
        startIn(game, std::move(back), shell, std::move(previousTitle), previousPath);
    return false;
}
