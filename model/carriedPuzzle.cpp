// carriedPuzzle.cpp: refuses a carried description or picture that no playable puzzle has.
#include "model/carriedPuzzle.h"

#include "model/puzzleLimits.h"

CarriedPuzzle checkCarriedPuzzle(std::span<const std::byte> description, std::span<const std::byte> jpeg)
{
    CarriedPuzzle c;
    const auto refuse = [&](CarriedError e) {
        c.error = e;
        return c;
    };
    const std::optional<PuzzleSpec> spec = parsePuzzleSpec(description);
    if (!spec)
        return refuse(CarriedError::noDescription);
    c.spec = *spec;
    if (spec->columns == 0 || spec->rows == 0)
        return refuse(CarriedError::noGrid);
    if (jpeg.empty())
        return refuse(CarriedError::noPicture);
    // The decoder would take its size from the same header; one this reader
    // cannot find is one tilvern-make never wrote.
    const std::optional<JpegSize> size = jpegSize(jpeg);
    if (!size)
        return refuse(CarriedError::badPicture);
    c.picture = *size;
    switch (checkPuzzleShape(spec->columns, spec->rows, size->width, size->height)) {
    case PuzzleShapeError::none: return c;
    case PuzzleShapeError::noGrid: return refuse(CarriedError::noGrid);
    case PuzzleShapeError::tooManyPieces: return refuse(CarriedError::tooManyPieces);
    case PuzzleShapeError::pictureTooLarge: return refuse(CarriedError::pictureTooLarge);
    case PuzzleShapeError::cellsTooSmall:
    case PuzzleShapeError::count: break;
    }
    return refuse(CarriedError::cellsTooSmall);
}
