// puzzleLimits.cpp: one rule for the grid and picture of a playable puzzle.
#include "model/puzzleLimits.h"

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
