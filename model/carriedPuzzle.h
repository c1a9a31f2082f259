// carriedPuzzle.h: the puzzle description and picture a program carries, checked before anything is made of them.
#pragma once

#include "model/jpegInfo.h"
#include "model/puzzleSpec.h"

#include <cstddef>
#include <span>

// Why a carried puzzle cannot be played. A puzzle that tilvern-make wrote
// always passes; anything else (a program changed by hand, or another's
// description) is refused before a file is written or memory is taken.
enum class CarriedError {
    none,
    noDescription,   // missing or shorter than its 32 bytes
    noPicture,       // missing
    badPicture,      // no JPEG frame header to read the size from
    noGrid,          // no column or no row
    tooManyPieces,   // more than maxPieces
    pictureTooLarge, // beyond maxPictureSide or maxPicturePixels
    cellsTooSmall,   // cells under minCellPixels
    count
};

struct CarriedPuzzle {
    CarriedError error = CarriedError::none;
    PuzzleSpec spec;  // as read, when there was one
    JpegSize picture; // from the frame header, when it could be read
};

// The checks of model/puzzleLimits.h on the description's grid and the
// picture's header; the picture itself is not decoded.
CarriedPuzzle checkCarriedPuzzle(std::span<const std::byte> description, std::span<const std::byte> jpeg);
