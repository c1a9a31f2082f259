// hitTest.h: whether a view point lies on a piece, exactly against the knob curves.
#pragma once

#include "raster/knobOutline.h"
#include "raster/rect.h"

#include <array>
#include <cstdint>

// What the test needs of a piece, in view pixels of the zoomed board.
// edges: bit s (0 top, 1 right, 2 bottom, 3 left) marks an inner side, bit
// s + 4 that its knob is a tab pointing out of the cell (clear: a socket).
// joined[s]: a neighbour is joined on side s, whose knob is then covered by it.
struct PieceShape {
    uint8_t edges = 0;
    std::array<bool, 4> joined{};
    int32_t cellLeft = 0;
    int32_t cellTop = 0;
    Rect bounds; // the cell widened by its tabs
};

// True when (px, py) lies on the cell or one of its free tabs and not in one
// of its free sockets. Rectangles are half-open, as everywhere.
bool hitTestPiece(const PieceShape& piece, const CellMetrics& metrics, int32_t px, int32_t py);

// Real roots of a t³ + b t² + c t + d = 0 (a falling back to the quadratic
// below when |a| < 1e-8), written to roots; returns their number.
int solveCubic(double a, double b, double c, double d, double roots[3]);
// Roots of a t² + b t + c = 0 (linear when |a| ≤ 1e-8); returns their number.
int solveQuadratic(double a, double b, double c, double roots[2]);
