// effects.h: whole-image pixel routines: tint, alpha blend, cross-fade, relief, glass lens, brightness.
#pragma once

#include "raster/rect.h"
#include "raster/surface.h"

#include <cstdint>

// All work on 32-bit surfaces (blue, green, red, a fourth byte), rows bottom-up;
// rectangles are top-down, half-open. Weights w of 0 … 255 act as w + 1 from 128 up.

// Fills all of dst from src's block at (srcX, srcY), mixed with a constant
// colour (RGB, red in the low byte) at weight: (src × w′ + colour × (256 − w′)) ÷ 256.
void tintCopy(Surface& dst, const Surface& src, int32_t srcX, int32_t srcY, uint32_t colour, int32_t weight);
// Blends src over dst (same size) by src's fourth byte.
void alphaBlend(Surface& dst, const Surface& src);
// dst = p × a′ + src × (256 − a′) over rect; a = 0 copies src. Same-sized images.
void crossFade(Surface& dst, const Surface& src, const Surface& p, const Rect& rect, int32_t a);
// A grey relief of src over rect, written to dst (same size).
void emboss(Surface& dst, const Surface& src, const Rect& rect);
// The height map (8 bits per pixel, rows heightMap.rowBytes apart in storage
// order) as a lit glass lens with its top-left corner at (x, y) of dst,
// refracting src (same size as dst); strength s from 0 to 1.
void lensOverlay(const Surface& heightMap, Surface& dst, const Surface& src, int32_t x, int32_t y, double s);
// Adds round((byte − 128) × strength) of an 8-bit image (same size) to blue, green and red.
void addBrightness(Surface& dst, const Surface& src, double strength);
