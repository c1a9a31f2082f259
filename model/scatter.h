// scatter.h: lays out a new game.
#pragma once

#include "model/puzzle.h"

// Shuffles the z-order of freshly cut pieces, gives each its candidate list
// and one-piece group, and places every piece on the base board, in a loose
// grid that follows the z-order or uniformly at random. Reseeds the
// generator, so a puzzle always starts with the same layout.
void scatterPieces(Puzzle& puzzle);
// The same layout rules from another seed: a fresh shuffle of the same cut.
void scatterPieces(Puzzle& puzzle, uint32_t seed);
