// playerSettings.cpp: loads and saves the settings file, and shows the status bar and turns the sound as it says.
#include "shell/playerSettings.h"

#include "play/game.h"
#include "raster/numeric.h"
#include "shell/shell.h"

#include <algorithm>
#include <iterator>

// Keeps the player's choices in step in three places: the settings record in the Shell, the live
// values in game.shell and the view's guide, and the file on disk. Loading runs from the file
// through the record to the live values. The commands change what is seen or heard together with
// the record, then write the record out whole. The path lies under the configuration folder;
// without one, loading leaves the defaults and saving does nothing.
std::optional<std::string> settingsPath()
{
    const std::optional<std::string> config = configFolder();
    if (!config || config->empty())
        return std::nullopt;
    return *config + "/tilvern/settings";
}

void loadPlayerSettings(Game& game, Shell& shell)
{
    shell.settings = Settings{};
    if (const std::optional<std::string> path = settingsPath())
        // Anything larger than a few lines is no settings file of ours.
        if (const std::optional<std::vector<std::byte>> bytes = readFile(*path, 64 * 1024))
            shell.settings = parseSettings(*bytes);
    game.shell.soundOn = shell.settings.sound ? 1 : 0;
    // Kept even while the guide is hidden, so that toggleGuide can bring it back at the same
    // strength.
    game.shell.guidePercent = shell.settings.guideLevel;
    setGuideLevel(game.view, shell.settings.guide ? guideWeight(shell.settings.guideLevel) : 0);
}

void savePlayerSettings(const Shell& shell)
{
    const std::optional<std::string> path = settingsPath();
    if (!path)
        return;
    // For "c/tilvern/settings" this is "c/tilvern"; its parent "c" is created first.
    const std::string folder = path->substr(0, path->rfind('/'));
    createDirectory(folder.substr(0, folder.rfind('/')));
    createDirectory(folder);
    writeFileAtomically(*path, settingsBytes(shell.settings));
}

bool statusBarWanted(const Game& game, const Shell& shell)
{
    return game.puzzle.spec.showStatusBar != 0 || shell.settings.showStatusBar;
}

void toggleStatusBar(Game& game)
{
    ShellState& s = game.shell;
    // A time limit needs its countdown in view; while paused or printing
    // the board keeps its size.
    if (game.puzzle.spec.showStatusBar != 0 || s.isPaused || s.isPrinting || s.statusBar == noWindow)
        return;
    Shell& shell = theShell();
    shell.settings.showStatusBar = !isVisible(s.statusBar);
    showWindow(s.statusBar, shell.settings.showStatusBar ? ShowCommand::normal : ShowCommand::hide);
    layOutChildren(game);
    savePlayerSettings(shell);
}

void toggleSound(Game& game)
{
    Shell& shell = theShell();
    game.shell.soundOn = game.shell.soundOn ? 0 : 1;
    shell.settings.sound = game.shell.soundOn != 0;
    // A sound cut short by turning them off stops now.
    if (!game.shell.soundOn)
        playSound({}, {});
    savePlayerSettings(shell);
}

int32_t guideWeight(int32_t percent)
{
    // 20 percent gives 51; the clamp holds a percentage outside 0 to 100 within the weight's
    // range.
    return std::clamp(roundNearest(percent * 255 / 100.0), 0, 255);
}

void toggleGuide(Game& game)
{
    Shell& shell = theShell();
    // Goes by the weight in use, so a guide at weight 0 counts as hidden and is turned on.
    shell.settings.guide = game.view.guide.level == 0;
    setGuideLevel(game.view, shell.settings.guide ? guideWeight(game.shell.guidePercent) : 0);
    updateWindow(game.shell.boardWindow);
    savePlayerSettings(shell);
}

void nextGuideLevel(Game& game)
{
    Shell& shell = theShell();
    // Finds the first level strictly above the current one, which needs guideLevels in ascending
    // order. Were they 10, 20 and 30, then 15 would give 20, and 30 would wrap to 10.
    const int* level = std::upper_bound(std::begin(guideLevels), std::end(guideLevels), game.shell.guidePercent);
    game.shell.guidePercent = level == std::end(guideLevels) ? guideLevels[0] : *level;
    shell.settings.guideLevel = game.shell.guidePercent;
    shell.settings.guide = true;
    setGuideLevel(game.view, guideWeight(game.shell.guidePercent));
    updateWindow(game.shell.boardWindow);
    savePlayerSettings(shell);
}
