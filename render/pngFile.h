// pngFile.h: rendered boards and golden images as PNG files, written and read back without a library.
#pragma once

#include "raster/surface.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

// A 32- or 24-bit surface (rows bottom-up) as an 8-bit RGB PNG, top row
// first as a person sees it; the fourth byte is not kept. The image data is
// compressed with LZ77 and the fixed Huffman codes. Empty for a surface
// without pixels of those depths.
std::vector<uint8_t> encodePng(const Surface& image);
// Writes encodePng's bytes; false when the image cannot be encoded or the
// file not written.
bool writePngFile(const std::string& path, const Surface& image);

// Reads an 8-bit, non-interlaced RGB or RGBA PNG (any filters, any deflate
// blocks) into a 32-bit surface: pixels 0x00RRGGBB, alpha dropped. Empty for
// anything else, for damaged data and for images above 2^26 pixels.
std::optional<Surface> decodePng(std::span<const uint8_t> bytes);
std::optional<Surface> readPngFile(const std::string& path);

// The check value of n bytes as a chunk carries it (CRC-32, as PNG defines it).
uint32_t pngCrc32(const uint8_t* data, size_t n);
