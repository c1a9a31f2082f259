// joining.h: decides when pieces lying close enough become one group.
#pragma once

#include "model/puzzle.h"

struct Game;

// The release of a single-group drag: at most one join, then the sounds,
// the save and the completion check.
void dropGroup(Game& game, Piece& grabbed);
// Tries to join the piece's group with one neighbouring group.
bool tryJoin(Game& game, Piece& piece);
// Joins A's group and B's group, B's home cell being A's plus delta.
bool joinGroups(Game& game, Piece& a, Piece& b, int32_t delta);
// Whether the piece's cell and outward knobs would lie on the board with its centre at (px, py).
bool fitsOnBoard(const Puzzle& puzzle, const Piece& piece, double px, double py);
