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
// row rounded up to a multiple of 4; the file size must fit in 32 bits.
std::array<uint8_t, bmpHeaderBytes> bmpHeader(int32_t width, int32_t height, int bitsPerPixel,
                                              BmpResolution resolution);

// Palette entries are pixel values 0x00RRGGBB, written blue, green, red, 0.
using BmpPalette = std::array<uint32_t, bmpPaletteEntries>;
// Entry i is grey i.
BmpPalette greyPalette();

// A BMP file written in pieces: the headers first, then rows in any order at
// their places in the file, then the whole file takes its name. Until
// finishBmpFile succeeds the target is untouched; the file grows under a
// temporary name beside it, which abandonBmpFile (or the destructor) removes.
struct BmpWriter {
    BmpWriter() = default;
    BmpWriter(const BmpWriter&) = delete;
    BmpWriter& operator=(const BmpWriter&) = delete;
    ~BmpWriter();

    std::string path;
    std::string temporary;
    int fd = -1;
    int32_t height = 0;
    int64_t rowLength = 0; // bytes of a row in the file, padding included
    int64_t dataOffset = 0;
    bool failed = false;
};

// Creates the temporary file and writes the headers (and the palette of an
// 8-bit image, which needs one). False when the folder takes no file or the
// size does not fit the format.
bool beginBmpFile(BmpWriter& writer, const std::string& path, int32_t width, int32_t height, int bitsPerPixel,
                  const BmpPalette* palette, BmpResolution resolution);
// Writes count rows of rowLength bytes each (padding included), the first of
// them at file row fileRow (0 is the bottom row, which the file holds first).
bool writeBmpRows(BmpWriter& writer, int32_t fileRow, int32_t count, const uint8_t* rows);
// Closes the file and renames it over the target; false (and the target
// untouched) when any write failed.
bool finishBmpFile(BmpWriter& writer);
void abandonBmpFile(BmpWriter& writer);

// Writes image (24 or 8 bits per pixel, rows bottom-up as a Surface holds
// them) as a BMP file; an 8-bit image needs a palette. Row padding is written
// as zero bytes whatever the surface holds there. The file is written beside
// path under a temporary name and renamed over path only when complete, so
// on failure (false) path is left as it was.
bool writeBmpFile(const std::string& path, const Surface& image, const BmpPalette* palette = nullptr,
                  BmpResolution resolution = {});
