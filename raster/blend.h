// blend.h: putting pixels on 32-bit surfaces: weighted blends, span lists, axis lines and run copies.
#pragma once

#include "raster/rasteriser.h"
#include "raster/rect.h"
#include "raster/surface.h"

#include <cstdint>

// Weights are 0 … 255 and go in as weight256 (255 is a whole 256); every
// byte of the pixel, the fourth included, follows blendByte.

// colour is a pixel value (0x00RRGGBB).
void blendColour(uint32_t* pixel, uint32_t colour, int weight);
// source points at a 3-byte picture pixel (blue, green, red); the
// destination's fourth byte is left with no particular value.
void blendPixel(uint32_t* pixel, const uint8_t* source, int weight);

// Composites a span list onto a 32-bit surface: entry (x, y) stands for
// destination pixel (x + destX, y + destY) and source pixel (x + srcX,
// y + srcY) of a 24-bit picture. Fill entries copy (runs) or blend the
// picture; without a source the fill block is skipped. Outline dots blend
// their colours. Nothing is drawn outside clip, outside the destination, or
// where the source has no pixel; an empty or inverted clip draws nothing; a
// damaged list is drawn up to its damage.
void drawSpanList(Surface& dest, const Surface* source, int32_t destX, int32_t destY, int32_t srcX, int32_t srcY,
                  SpanListView list, const Rect& clip);

// A horizontal line (y0 = y1) or a vertical one at x0, both ends included,
// clipped to clip and the surface (an inverted clip draws nothing); colour
// in the layout 0x00BBGGRR.
void drawAxisLine(Surface& dest, int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t colour, const Rect& clip);

// Copies the same runs (offset, length pairs in pixels) of a 3-byte picture
// row into rowCount rows of a 32-bit surface, moving both rows down the image
// (back by their strides: the bitmaps are bottom-up) after each row. The
// caller guarantees that every run lies inside both images.
void copyPixelRuns(uint8_t* destRow, const uint8_t* srcRow, int32_t destStride, int32_t srcStride, int32_t rowCount,
                   int32_t runCount, const int32_t* runs);

// The blend of one 4-byte pixel by the byte rule and by packed 16-bit lanes
// (SSE2 on x86-64; the byte rule elsewhere). The public blends use the
// packed one; both are exposed so tests can hold them to the same bytes.
uint32_t blendWordScalar(uint32_t dest, uint32_t source, int weight);
uint32_t blendWordPacked(uint32_t dest, uint32_t source, int weight);
bool blendIsPacked();
