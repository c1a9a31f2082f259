// newPuzzleDialog.h: a puzzle of the player's own picture, written into the library and started.
#pragma once

#include "platform/platform.h"

#include <string>

struct Game;

// The New Puzzle dialog over owner for the picture at picturePath: on OK
// the puzzle file written into the library; empty when cancelled. A picture
// that cannot be a puzzle is told in the dialog and nothing is written.
std::string runNewPuzzleDialog(WindowId owner, const std::string& picturePath);
// The command: a picture chosen, the dialog, and the new puzzle started in
// the same window after the game in progress is saved.
void newPuzzleCommand(Game& game);
