// effects.h: whole-image pixel routines: tint, alpha blend, cross-fade, relief, glass lens, brightness.
#pragma once

#include "raster/rect.h"
#include "raster/resample.h"
#include "raster/surface.h"
#include "render/maskProgram.h"

#include <cstdint>

// Which board effect the view mixes while one runs.
enum class EffectKind : int32_t { none = 0, pauseRelief = 1, victoryText = 3 };

// All work on 32-bit surfaces (blue, green, red, a fourth byte), rows bottom-up;
// rectangles are top-down, half-open. Weights w of 0 … 255 act as w + 1 from 128 up.
//
// Every routine runs on packed 16-bit lanes (SSE2 on x86-64, the lens on
// AVX-512 where the processor has it) unless path asks for the portable one;
// all give the same bytes. Images of the wrong depth
// or of mismatched sizes are left alone, and rectangles are clipped to the
// images, so bad arguments draw nothing rather than reach outside a buffer.

// Fills all of dst from src's block at (srcX, srcY), mixed with a constant
// colour (RGB, red in the low byte) at weight: (src × w′ + colour × (256 − w′)) ÷ 256.
// Pixels of dst whose source pixel lies outside src are left alone.
void tintCopy(Surface& dst, const Surface& src, int32_t srcX, int32_t srcY, uint32_t colour, int32_t weight,
              PixelPath path = PixelPath::fastest);
// Blends src over dst (same size) by src's fourth byte.
void alphaBlend(Surface& dst, const Surface& src, PixelPath path = PixelPath::fastest);
// dst = p × a′ + src × (256 − a′) over rect; a = 0 copies src. Same-sized images.
void crossFade(Surface& dst, const Surface& src, const Surface& p, const Rect& rect, int32_t a,
               PixelPath path = PixelPath::fastest);
// A grey relief of src over rect, written to dst (same size). dst and src
// may be the same image.
void emboss(Surface& dst, const Surface& src, const Rect& rect, PixelPath path = PixelPath::fastest);
// The height map (8 bits per pixel, rows heightMap.rowBytes apart in storage
// order) as a lit glass lens with its top-left corner at (x, y) of dst,
// refracting src (same size as dst); strength s from 0 to 1. The lens works
// in storage order, rows counted from the bottom of both images, as its
// height map is stored; samples that the refraction would take from beyond
// src's edges are taken from its edge pixels.
void lensOverlay(const Surface& heightMap, Surface& dst, const Surface& src, int32_t x, int32_t y, double s,
                 PixelPath path = PixelPath::fastest);
// Adds round((byte − 128) × strength) of an 8-bit image (same size) to blue, green and red.
void addBrightness(Surface& dst, const Surface& src, double strength, PixelPath path = PixelPath::fastest);

// The lens runs on 512-bit lanes where the processor has AVX-512; either
// limit keeps it on its packed SSE2 path, as limitPixelLoops does for the
// mask programs, so that tests can hold every path to the same bytes.
void limitEffectLoops(PixelLoopLimit limit);

// The lens's light for the slopes u, v (−128 … 127): 0 for a flat surface,
// positive for a slope facing the light at the upper left. Kept exact in
// 16 bits: the steepest slopes facing away reach −131, below a signed byte.
int32_t lensLight(int32_t u, int32_t v);
