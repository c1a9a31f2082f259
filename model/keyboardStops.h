// keyboardStops.h: where the keyboard cursor may stand, one stop per group, in Tab order, and the stop nearest in a direction.
#pragma once

#include "model/puzzle.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

// One place of the keyboard cursor: a loose piece or a whole joined group.
struct CursorStop {
    double x = 0; // board pixels: the middle of the box around the members' centres
    double y = 0;
    int32_t piece = 0; // the member with the lowest index
};

// As the sides are numbered: 0 up, 1 right, 2 down, 3 left.
enum class CursorDirection : int32_t { up = 0, right = 1, down = 2, left = 3 };

// Puts the stops in reading order: rows of rowHeight board pixels from the
// top, each from left to right. Rows rather than plain y, because scattered
// pieces never share a y and Tab would zigzag across the board.
void sortForTab(std::vector<CursorStop>& stops, double rowHeight);

// Every group of the puzzle once, in Tab order (rows of one cell's height).
std::vector<CursorStop> cursorStops(const Puzzle& puzzle);

// The stop nearest to stops[from] among those whose centre lies in the
// quarter turn around the direction: to the right are the centres with
// dx > 0 and |dy| ≤ dx (y grows downwards), so a diagonal belongs to both of
// its directions. Nearest by straight distance; of equal distances the one
// earlier in the span wins. −1 when none lies that way.
int32_t nearestStop(std::span<const CursorStop> stops, size_t from, CursorDirection direction);
