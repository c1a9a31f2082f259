// playerSettings.h: the player's choices kept between runs (status bar, sound), and the commands that change them.
#pragma once

#include <optional>
#include <string>

struct Game;
struct Shell;

// The settings file: configFolder() + "/tilvern/settings"; empty without a settings folder.
std::optional<std::string> settingsPath();
// Reads the file into shell.settings and game.shell.soundOn (the defaults
// when it is missing or damaged).
void loadPlayerSettings(Game& game, Shell& shell);
// Writes shell.settings; a failure leaves the old file and the run goes on.
void savePlayerSettings(const Shell& shell);

// The commands: the status bar shown or hidden (always shown while the
// puzzle has a time limit), the sounds on or off.
void toggleStatusBar(Game& game);
void toggleSound(Game& game);
// Whether the status bar shows at start: the puzzle's time limit or the player's choice.
bool statusBarWanted(const Game& game, const Shell& shell);
