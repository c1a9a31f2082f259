// playerSettings.h: the player's choices kept between runs (status bar, sound, guide picture), and the commands that change them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

struct Game;
struct Shell;

// The settings file: configFolder() + "/tilvern/settings"; empty without a settings folder.
std::optional<std::string> settingsPath();
// Reads the file into shell.settings, game.shell.soundOn, guidePercent and
// the view's guide (the defaults when it is missing or damaged).
void loadPlayerSettings(Game& game, Shell& shell);
// Writes shell.settings; a failure leaves the old file and the run goes on.
void savePlayerSettings(const Shell& shell);

// The commands: the status bar shown or hidden (always shown while the
// puzzle has a time limit), the sounds on or off.
void toggleStatusBar(Game& game);
void toggleSound(Game& game);
// The guide picture shown or hidden; the next of the offered strengths
// (after the strongest the weakest), the guide shown with it.
void toggleGuide(Game& game);
void nextGuideLevel(Game& game);
// The guide's blend weight (0 … 255) for a strength in percent.
int32_t guideWeight(int32_t percent);
// Whether the status bar shows at start: the puzzle's time limit or the player's choice.
bool statusBarWanted(const Game& game, const Shell& shell);
