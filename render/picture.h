// picture.h: the full-size picture read back from the decoded-picture file, and its 256-colour palette.
#pragma once

#include "raster/surface.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

struct PictureInfo {
    int32_t width = 0;
    int32_t height = 0;
    int32_t rowBytes = 0; // 3 × width rounded up to a multiple of 4
    uint16_t bitsPerPixel = 0;
};

// One entry of a logical palette.
struct PaletteEntry {
    uint8_t red = 0;
    uint8_t green = 0;
    uint8_t blue = 0;
    uint8_t flags = 0;
    friend constexpr bool operator==(const PaletteEntry&, const PaletteEntry&) = default;
};
using Palette = std::array<PaletteEntry, 256>;

// The picture part of the board view. The full-size picture is held only
// while a zoom change or a paint of the original-picture window needs it.
struct Picture {
    std::string pictureFilePath; // empty while there is no decoded-picture file
    PictureInfo pictureInfo;
    // A zeroed row, the rows as stored in the file (bottom row first, 24
    // bits per pixel), and another zeroed row: the layout of the zoomed
    // picture, which at zoom 1 simply takes this block over. Null while not
    // loaded.
    SurfaceStorage picturePixels;
    // Exists only on 256-colour displays.
    std::optional<Palette> palette;
};

// Makes picturePixels valid unless it already is. A missing file, or one that
// is not a whole 24-bit bottom-up uncompressed BMP, leaves the picture
// unloaded. Returns whether the picture is loaded afterwards; the board view
// sets its board size on the first load that succeeds.
bool loadPicture(Picture& picture);
// Takes over rows decoded elsewhere that the file at pictureFilePath holds
// too, laid out as a load lays them out (a zeroed row, height rows of
// 3 × width bytes padded to 4, another zeroed row), so the first load need
// not read the file back. Does nothing to a loaded picture, or when the
// block is null or the size not positive. Returns whether the picture is
// loaded afterwards.
bool adoptPicture(Picture& picture, int32_t width, int32_t height, SurfaceStorage block);
// Releases the pixels; the file stays.
void freePicture(Picture& picture);
// Builds the palette from the loaded picture's most frequent colours when the
// screen has screenBitsPerPixel = 8 (colour planes times bits per pixel);
// does nothing for other screens or while the picture is not loaded.
void buildPalette(Picture& picture, int screenBitsPerPixel);

// The loaded picture as a surface that borrows its pixels (no storage);
// empty while not loaded.
Surface pictureSurface(const Picture& picture);
// The loaded picture as a surface that owns its block, with a spare row
// before and after the image rows and zero padding, as a resampled image
// has them; the picture is unloaded afterwards.
// Empty while not loaded.
Surface takePictureSurface(Picture& picture);
