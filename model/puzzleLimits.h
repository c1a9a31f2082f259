// puzzleLimits.h: the puzzles that can be played: the limits tilvern-make makes puzzles within and start-up checks.
#pragma once

#include <cstdint>

// The saved-game file numbers pieces with signed 16-bit indices.
inline constexpr int32_t maxPieces = 32767;
// The smallest cell, in picture pixels: the board view refuses to zoom out
// below this many view pixels, so a smaller cell could never be shown at
// zoom 1 or above it.
inline constexpr double minCellPixels = 8.0;
// The largest picture: a side and a whole. The decoded rows, the zoomed copy
// and the back buffer are each of the picture's order of size.
inline constexpr int32_t maxPictureSide = 16383;
inline constexpr int64_t maxPicturePixels = 100'000'000;
// The limit a puzzle without a status bar still carries; it never runs down.
inline constexpr uint32_t defaultTimeLimitSeconds = 1800;
// 99:59:59, the most the countdown's hours, minutes and seconds show in two
// digits each.
inline constexpr uint32_t maxTimeLimitSeconds = 359999;

enum class PuzzleShapeError {
    none,
    noGrid,          // no column or no row
    tooManyPieces,   // more than maxPieces
    pictureTooLarge, // a side beyond maxPictureSide or more than maxPicturePixels
    cellsTooSmall,   // a cell narrower or lower than minCellPixels
    count
};

// Whether a grid of columns × rows over a width × height picture can be
// played. Every product is taken in 64 bits, so any 32-bit inputs are safe;
// the checks run in the order of the enumerators.
PuzzleShapeError checkPuzzleShape(int64_t columns, int64_t rows, int64_t width, int64_t height);

struct Grid {
    int32_t columns = 0;
    int32_t rows = 0;
    friend constexpr bool operator==(const Grid&, const Grid&) = default;
};

// The grid for about `pieces` pieces of a width × height picture whose cells
// are closest to square. For every column count c it considers the row counts
// just below and above c × height ÷ width (at least 1), keeps grids of at most
// maxPieces pieces, and picks the one with the smallest
//   |ln(cell width ÷ cell height)| + |c × r − pieces| ÷ pieces,
// on a tie the one nearer to `pieces`, then the one with fewer columns.
// width, height and pieces are at least 1.
Grid gridForPieces(int32_t width, int32_t height, int32_t pieces);
