// finishedGame.h: puzzles laid out solved, or solved but for one piece, for the tests of the ending.
#pragma once

#include "tests/shell/programHarness.h"

#include <cstdint>
#include <string>

// Lays every piece on its home cell, all in one group, in the order the
// joins leave them (the highest cell in front). With loose ≥ 0 that piece
// stays a group of its own, offset from its home by (dx, dy) board pixels
// and in front of the rest, so that dropping it where it lies joins it.
// Only the records change: save the game (or restart) to make it real.
void arrangeSolved(Game& game, int32_t loose = -1, double dx = 0, double dy = 0);

// The piece whose home cell lies under the middle of the board window.
int32_t pieceAtViewCentre(const Game& game);
// Where the centre of a piece shows in the board window's client area.
Point clientPointOf(const Game& game, int32_t piece);

// Starts the program, solves the puzzle in its records with the play time
// elapsedMs, saves it and starts again: the restored complete game begins
// its victory sequence at once (the first word's fade has just started).
bool startFinished(ProgramHarness& program, uint32_t elapsedMs = 65'000);

// The saved game of the running program, if its file exists.
bool savedGameExists(const Game& game);

// The carried JPEG picture as bytes.
std::string carriedJpeg();
