// cut.h: turns the puzzle description into the piece array.
#pragma once

#include "model/puzzle.h"

// Fixes the grid over a picture of the given size, draws the tab direction of
// every seam from the seeded generator and builds pieces, z-order and buckets.
// puzzle.board must already hold the board size. Returns false, leaving the
// puzzle without pieces, for an empty grid or picture.
bool cutPuzzle(Puzzle& puzzle, const PuzzleSpec& spec, int32_t pictureWidth, int32_t pictureHeight);
