// switching.h: another puzzle in the same window, as if the program had been closed and started on it.
#pragma once

#include <string>

struct Game;
struct Shell;

// Ends the game in progress as closing the window does (saved, its lock
// released, its scratch files removed), then starts the puzzle file at
// path (empty: the carried puzzle) in the same windows through the
// start-up, with its own saved game, caption and status bar. A puzzle that
// is refused has been told to the player and the game in progress goes on
// (it is resumed when it had been ended already); false then.
bool switchPuzzle(Game& game, Shell& shell, const std::string& puzzleFilePath);
