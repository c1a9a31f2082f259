// surface.h: images in memory, 32 or 24 bits per pixel, rows stored bottom-up.
#pragma once

#include "raster/rect.h"

#include <cstddef>
#include <cstdint>
#include <memory>

// Colours are written as RGB values with red in the low byte (0x00BBGGRR);
// pixels hold blue in the low byte (0x00RRGGBB). rgb() builds the first,
// pixelFromRgb() exchanges red and blue where the two meet.
constexpr uint32_t rgb(uint32_t r, uint32_t g, uint32_t b) { return r | (g << 8) | (b << 16); }
constexpr uint32_t pixelFromRgb(uint32_t c) { return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF); }
constexpr uint32_t rgbFromPixel(uint32_t p) { return pixelFromRgb(p); }

// Pixel memory: large blocks are aligned and marked for huge pages, which
// spares the page faults of touching megabytes of fresh memory.
struct SurfaceMemoryFree {
    void operator()(uint8_t* p) const;
};
using SurfaceStorage = std::unique_ptr<uint8_t[], SurfaceMemoryFree>;
// A block of bytes, zeroed when clear is set; null when it cannot be had.
SurfaceStorage allocateSurfaceMemory(size_t bytes, bool clear);

struct Surface {
    int32_t width = 0;
    int32_t height = 0;
    int32_t rowBytes = 0;
    uint16_t bitsPerPixel = 32;
    // The first byte of the bottom row. Row y counted from the top lies at
    // pixels + (height − 1 − y) × rowBytes.
    uint8_t* pixels = nullptr;
    // Owner of the pixels when the surface made them; spare rows, if any,
    // lie around the image rows inside this block.
    SurfaceStorage storage;
};

constexpr int32_t rowBytesFor(int32_t width, int32_t bitsPerPixel)
{
    return ((width * (bitsPerPixel / 8)) + 3) & ~3;
}

// Allocates a surface with spareRows rows before and after the image rows
// in memory, zeroed unless clear is false (for images that are painted whole
// before anything reads them). Returns false and leaves surface untouched
// when the size is not positive or too large to allocate.
bool createSurface(Surface& surface, int32_t width, int32_t height, int bitsPerPixel, int spareRows = 0,
                   bool clear = true);
void freeSurface(Surface& surface);

inline uint8_t* surfaceRow(const Surface& s, int32_t y)
{
    return s.pixels + static_cast<ptrdiff_t>(s.height - 1 - y) * s.rowBytes;
}
inline uint32_t* pixelAt(const Surface& s, int32_t x, int32_t y)
{
    return reinterpret_cast<uint32_t*>(surfaceRow(s, y)) + x;
}
inline Rect surfaceRect(const Surface& s) { return {0, 0, s.width, s.height}; }

// Fills r (clipped to the surface) with a pixel value (0x00RRGGBB).
void fillRect(Surface& dst, const Rect& r, uint32_t pixel);
// Copies src's rectangle to (dx, dy) of dst, clipped to both; converts 24-bit
// sources to 32-bit destinations and back. Overlapping copies within one
// surface are not supported (see moveBlock of the board view).
void copyRect(Surface& dst, int32_t dx, int32_t dy, const Surface& src, const Rect& srcRect);
// A pen line from (x0, y0) to (x1, y1) with its last point excluded, as a
// stroke of a polyline leaves it; colour is a pixel value. Lines are clipped
// to the surface.
void drawLine(Surface& dst, int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t pixel);
// Combine src's rectangle into dst at (dx, dy), pixel by pixel, with a bitwise
// AND or XOR of all four bytes: a mask ANDed in and an image XORed over it
// draw the image transparently where the mask is zero. Both surfaces are
// 32 bits per pixel (anything else draws nothing); clipped to both.
void andRect(Surface& dst, int32_t dx, int32_t dy, const Surface& src, const Rect& srcRect);
void xorRect(Surface& dst, int32_t dx, int32_t dy, const Surface& src, const Rect& srcRect);
