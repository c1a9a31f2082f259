// bmpFile.h: the uncompressed BMP files that the picture converter and the developer tool write.
#pragma once

#include "platform/platform.h"
#include "raster/bmp.h"
#include "raster/surface.h"

#include <array>
#include <cstdint>
#include <span>
#include <string>

// A BMP file written in pieces: the headers first, then rows in any order at
// their places in the file, then the whole file takes its name. Until
// finishBmpFile succeeds the target is untouched; the file grows under a
// temporary name beside it, which abandonBmpFile (or the destructor) removes.
struct BmpWriter {
    BmpWriter() = default;
    BmpWriter(const BmpWriter&) = delete;
    BmpWriter& operator=(const BmpWriter&) = delete;
    ~BmpWriter();

    PartedWrite file;
    int32_t height = 0;
    int64_t rowLength = 0; // bytes of a row in the file, padding included
    int64_t dataOffset = 0;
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
