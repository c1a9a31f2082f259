// zOrder.h: moving runs of pieces within the z-order list.
#pragma once

#include "model/puzzle.h"

// Cuts the run first … last (first in front) out of the list.
void unlinkRun(Puzzle& puzzle, Piece& first, Piece& last);
// Inserts a run directly in front of before, or at the back when before is null.
void insertRunBefore(Puzzle& puzzle, Piece& first, Piece& last, Piece* before);
// Inserts a run directly behind after.
void insertRunAfter(Puzzle& puzzle, Piece& first, Piece& last, Piece& after);
