// maskProgram.h: a knob mask rearranged once per zoom so that whole pieces draw their knobs in batches.
#pragma once

#include "raster/rasteriser.h"
#include "raster/rect.h"
#include "raster/resample.h"
#include "raster/surface.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// The same pixels as drawSpanList gives for the list, drawn without
// per-entry clipping, four neighbouring pixels of a row at a time. Every
// pixel the list touches gets at most one fill blend with the picture (a
// solid run's pixel is a blend of weight 256, which copies) followed by the
// blends of the outline dots that land on it, in list order: blends of one
// pixel do not commute, blends of different pixels do. Pixels of a group of
// four that the list does not touch take blends that change nothing (a fill
// of weight 0, a dot step of 256 − w′ = 256 and no colour): they are read
// and written back unchanged. Used only where the touched pixels lie inside
// the clip and all groups inside both images; everything else goes through
// drawSpanList.
struct MaskProgram {
    bool usable = false; // false: the list has a shape this program does not take
    Rect touchedBounds;  // the pixels the list changes, relative to the mask's origin
    Rect destBounds;     // every group of four, which may reach three pixels further right
    Rect sourceBounds;   // the source bytes the fills read, two pixels of slack on the right
    struct Quad {
        int16_t x, y;      // the group's first pixel
        uint8_t fill = 0;  // 0 none, 1 blend, 2 four solid pixels: a plain copy
        uint8_t steps = 0; // dot blends, the longest chain of the four
        int32_t lanes = 0; // first uint16 in lanes
    };
    std::vector<Quad> quads;
    // Quads [begin, end) of one fill and one step count, in quads' order.
    struct Run {
        uint8_t fill = 0, steps = 0;
        int32_t begin = 0, end = 0;
    };
    std::vector<Run> runs;
    // Per quad: with a fill, w′ for each of the 16 byte lanes; then per dot
    // step 16 lanes of 256 − w′ and 16 of (colour byte × w′) >> 8.
    std::vector<uint16_t> lanes;
};

void prepareMaskProgram(MaskProgram& program, SpanListView list);

// Whether drawMaskProgram may draw the mask at (destX, destY) with the
// picture at (srcX, srcY): everything it reads and writes inside clip, dest
// and source.
bool maskProgramFits(const MaskProgram& program, const Surface& dest, int32_t destX, int32_t destY, const Surface* source,
                     int32_t srcX, int32_t srcY, const Rect& clip);
// Draws the mask as drawSpanList would with a clip holding it all; the
// caller checks maskProgramFits first.
void drawMaskProgram(const MaskProgram& program, Surface& dest, int32_t destX, int32_t destY, const Surface& source,
                     int32_t srcX, int32_t srcY, PixelPath path = PixelPath::fastest);

// n picture pixels (3 bytes each) as 32-bit pixels with a zero fourth byte.
// room is how many pixels the source row holds from source on: where it
// holds two more than n, the copy may read (never write) beyond them.
void picturePixelsToWords(uint32_t* dest, const uint8_t* source, int32_t n, int32_t room = 0,
                          PixelPath path = PixelPath::fastest);

// The same for rows rows of n pixels: row k at dest + k × destStride and
// source + k × sourceStride (bytes; negative to go down a bottom-up image).
void picturePixelRowsToWords(uint8_t* dest, ptrdiff_t destStride, const uint8_t* source, ptrdiff_t sourceStride, int32_t n,
                             int32_t rows, int32_t room = 0, PixelPath path = PixelPath::fastest);

// Rows of at most 16 pixels, each pixel copied as above where its bit in
// columns[k] is set (bit i: pixel i of row k) and left alone elsewhere. All
// n pixels of every row must lie inside the source. room is how many pixels
// every destination row holds from dest on: where it holds 8 or 16, pixels
// up to there may be read and written back unchanged. Only where masked
// stores are at hand; false, with nothing drawn, elsewhere.
bool maskedPictureRowsToWords(uint8_t* dest, ptrdiff_t destStride, const uint8_t* source, ptrdiff_t sourceStride, int32_t n,
                              const uint16_t* columns, int32_t rows, int32_t room = 0,
                              PixelPath path = PixelPath::fastest);

// The fastest path uses AVX-512 or AVX2 where the processor has them, else
// SSE2. Tests limit it to hold every level to the portable path's bytes.
enum class PixelLoopLimit { none, avx2, sse2 };
void limitPixelLoops(PixelLoopLimit limit);
