// startup.h: from the embedded resources to a playable or resumed game.
#pragma once

#include "platform/platform.h"

#include <optional>

struct Game;

// Converts the embedded picture into the decoded-picture file, loads it,
// cuts the puzzle, resumes the saved game or lays out a new one, applies
// the zoom, and starts the clock or the victory sequence. Returns the
// show command for the main window, or nothing when the picture cannot be
// used: "Bad picture" has then been shown and the program must end; or
// when another program runs this game (game.save.runningElsewhere): it has
// been asked to show itself, and this one ends with success.
std::optional<ShowCommand> startGame(Game& game, ShowCommand show);
// Scrolls to where the saved game left the board. Called once the main
// window is shown: only then has the board window its real size, and a
// position kept inside the range of a window not yet laid out is lost.
void restoreSavedScroll(Game& game);

// The packed-arithmetic check of the processor, computed once.
bool hasMmx();
