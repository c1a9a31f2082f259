// bmpFile.h: the uncompressed BMP files that the picture converter and the developer tool write.
#pragma once

#include "raster/surface.h"

#include <array>
#include <cstdint>
#include <span>
#include <string>

// The two 32-bit resolution fields of the information header.
struct BmpResolution {
    int32_t xPixelsPerMetre = 0;
    int32_t yPixelsPerMetre = 0;
};

// File header (14 bytes) and information header (40 bytes).
inline constexpr int32_t bmpHeaderBytes = 54;
// 8-bit files carry this many palette entries of four bytes.
inline constexpr int32_t bmpPaletteEntries = 256;

// The 54 header bytes of a bottom-up, uncompressed image; bitsPerPixel 24
// (no palette) or 8 (256 palette entries). Row length is the pixel bytes of a
// row rounded up to a multiple of 4.
std::array<uint8_t, bmpHeaderBytes> bmpHeader(int32_t width, int32_t height, int bitsPerPixel,
                                              BmpResolution resolution);

// Palette entries are pixel values 0x00RRGGBB, written blue, green, red, 0.
using BmpPalette = std::array<uint32_t, bmpPaletteEntries>;
// Entry i is grey i.
BmpPalette greyPalette();

// Writes image (24 or 8 bits per pixel, rows bottom-up as a Surface holds
// them) as a BMP file; an 8-bit image needs a palette. Row padding is written
// as zero bytes whatever the surface holds there. The file is written beside
// path under a temporary name and renamed over path only when complete, so
// on failure (false) path is left as it was.
bool writeBmpFile(const std::string& path, const Surface& image, const BmpPalette* palette = nullptr,
                  BmpResolution resolution = {});
