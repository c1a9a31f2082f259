// bmp.h: the BMP layout in one place: the headers written for an image, and images read from bytes.
#pragma once

#include "raster/surface.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

// Everything here works on bytes in memory and never on files, so the same
// reader serves the decoded picture, the bitmap, icon and cursor resources
// and the fuzz targets; the file service of each layer brings the bytes.

// ---------------------------------------------------------------- writing

// The two 32-bit resolution fields of the information header.
struct BmpResolution {
    int32_t xPixelsPerMetre = 0;
    int32_t yPixelsPerMetre = 0;
};

// File header (14 bytes) and information header (40 bytes).
inline constexpr int32_t bmpFileHeaderBytes = 14;
inline constexpr int32_t bmpHeaderBytes = 54;
// 8-bit files carry this many palette entries of four bytes.
inline constexpr int32_t bmpPaletteEntries = 256;

// The 54 header bytes of a bottom-up, uncompressed image; bitsPerPixel 24 or
// 32 (no palette) or 8 (256 palette entries). Row length is the pixel bytes
// of a row rounded up to a multiple of 4; the file size must fit in 32 bits.
// The image size field is 0, as uncompressed images allow, unless
// stateImageSize asks for the pixel bytes there.
std::array<uint8_t, bmpHeaderBytes> bmpHeader(int32_t width, int32_t height, int bitsPerPixel,
                                              BmpResolution resolution, bool stateImageSize = false);

// Palette entries are pixel values 0x00RRGGBB, written blue, green, red, 0.
using BmpPalette = std::array<uint32_t, bmpPaletteEntries>;
// Entry i is grey i.
BmpPalette greyPalette();
// The 4 × 256 bytes of a palette as the file holds them.
std::array<uint8_t, 4 * bmpPaletteEntries> bmpPaletteBytes(const BmpPalette& palette);

// ---------------------------------------------------------------- reading

// The largest image a reader takes: each side, and all its pixels.
struct DibLimits {
    int32_t side = INT32_MAX;
    int64_t pixels = INT64_MAX;
};

// What an information header says (a 40-, 108- or 124-byte header, no
// compression or the usual 8-8-8 bit fields of a 32-bit image; 1, 4, 8, 24
// or 32 bits per pixel), checked against the bytes it came from: the header
// and its palette lie inside them. The pixels need not.
struct DibLayout {
    int32_t width = 0;
    int32_t height = 0; // rows of the colour image
    bool topDown = false;
    uint16_t bitsPerPixel = 0;
    size_t rowBytes = 0;
    size_t pixelsAt = 0; // just after the headers and palette, unless a file header says otherwise
    std::vector<uint32_t> palette; // 0x00RRGGBB; empty above 8 bits
};

// The row length of a packed image, padded to 32 bits.
size_t dibRowBytes(int32_t width, uint32_t bitsPerPixel);

// The information header at `at`. heightDivisor is 2 for the images of icon
// and cursor files, whose header counts the AND mask's rows too (they are
// never top-down).
std::optional<DibLayout> readDibHeader(std::span<const std::byte> bytes, size_t at, int32_t heightDivisor,
                                       DibLimits limits);

// The headers of a BMP file ("BM", then the information header): the pixels
// lie where the file header's offset says, which may not overlap the
// headers and palette.
std::optional<DibLayout> readBmpHeaders(std::span<const std::byte> bytes, DibLimits limits);

// The colour image as 32-bit pixels of the surface's order (the fourth byte
// of a 32-bit file is kept); false (and surface untouched) when the pixels
// run past the bytes, a palette index lies beyond the palette, or the
// surface cannot be had.
bool decodeDibColours(std::span<const std::byte> bytes, const DibLayout& layout, Surface& surface);
