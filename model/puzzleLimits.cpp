// puzzleLimits.cpp: one rule for the grid and picture of a playable puzzle, and the grid for a number of pieces.
#include "model/puzzleLimits.h"

#include <cmath>
#include <cstdlib>
#include <initializer_list>

PuzzleShapeError checkPuzzleShape(int64_t columns, int64_t rows, int64_t width, int64_t height)
{
    if (columns < 1 || rows < 1)
        return PuzzleShapeError::noGrid;
    // Both factors are below 2^32 here or the first already exceeds the limit.
    if (columns > maxPieces || rows > maxPieces || columns * rows > maxPieces)
        return PuzzleShapeError::tooManyPieces;
    if (width > maxPictureSide || height > maxPictureSide || width * height > maxPicturePixels)
        return PuzzleShapeError::pictureTooLarge;
    // width ÷ columns < 8 as integers: no rounding decides the limit.
    if (width < 1 || height < 1 || width < static_cast<int64_t>(minCellPixels) * columns || height < static_cast<int64_t>(minCellPixels) * rows)
        return PuzzleShapeError::cellsTooSmall;
    return PuzzleShapeError::none;
}

Grid gridForPieces(int32_t width, int32_t height, int32_t pieces)
{
    const double w = width, h = height, n = pieces;
    Grid best{1, 1};
    double bestCost = INFINITY;
    int64_t bestDistance = INT64_MAX;
    for (int32_t c = 1; c <= maxPieces; ++c) {
        const double ideal = c * h / w;
        const int32_t below = std::max(1, static_cast<int32_t>(std::min(std::floor(ideal), double{maxPieces})));
        const int32_t above = std::max(1, static_cast<int32_t>(std::min(std::ceil(ideal), double{maxPieces})));
        for (const int32_t r : {below, above}) {
            const int64_t count = int64_t{c} * r;
            if (count > maxPieces)
                continue;
            const int64_t distance = std::abs(count - pieces);
            const double cost = std::fabs(std::log((w / c) / (h / r))) + static_cast<double>(distance) / n;
            // Columns only grow, so keeping the first of equal grids prefers fewer columns.
            if (cost < bestCost || (cost == bestCost && distance < bestDistance)) {
                best = {c, r};
                bestCost = cost;
                bestDistance = distance;
            }
        }
    }
    return best;
}
