// startAgain.h: a new game of the same puzzle, scattered afresh, in place of the one being played.
#pragma once

#include <cstdint>

struct Game;

// CommandId::startAgain: asks first, then startAgainWith a seed drawn at
// random. Does nothing while printing, while paused (the pause or the
// victory sequence holds the board), while a dialog is open, or once the
// time is up.
void startAgainCommand(Game& game);
// The saved game deleted, the pieces cut again from the puzzle description
// (the cut does not change) and scattered with layoutSeed; the clock back
// to 0 and running, the zoom kept, the board repainted, and the new game
// saved under the same name.
void startAgainWith(Game& game, uint32_t layoutSeed);
