// resample.h: a 24-bit picture under an affine transform, restricted to a destination rectangle.
#pragma once

#include "raster/matrix3.h"
#include "raster/path.h"
#include "raster/rect.h"
#include "raster/surface.h"

#include <span>
#include <vector>

enum class ResampleMode {
    nearest = 0,           // nearest neighbour
    bilinearPreShrink = 1, // bilinear, after an area-averaging pre-shrink when the transform reduces
    bilinear = 2,          // bilinear only
};

// Which implementation of the pixel loops runs: the packed SSE2 one where the
// processor has it, or the portable one. Both give the same bytes.
enum class PixelPath { fastest, portable };

// For tests: keeps the packed loops to their SSE2 steps where the processor
// has wider ones, so that both can be compared with the portable loops.
void limitResampleToSse2(bool limit);

// Sutherland–Hodgman clipping against the top (y ≥ top), right (x < right),
// bottom (y < bottom) and left (x ≥ left) sides, in that order. A point is
// kept only when it differs from the one kept before it.
std::vector<PathPoint> clipPolygonToRect(std::span<const PathPoint> points, const Rect& rect);

// The board view's choice: the pre-shrinking bilinear mode once the zoom
// moves an edge of the picture by 5 pixels or more, else nearest neighbour.
ResampleMode zoomResampleMode(double zoomX, double zoomY, int32_t pictureWidth, int32_t pictureHeight);

// Resamples source (24 bits per pixel; row 0 is the first row in memory, as
// for the destination) under transform (source to destination) into a new
// 24-bit surface of destRect's size: destination pixel (X, Y) of destRect is
// column X − destRect.left, memory row Y − destRect.top. Rows are padded to 4
// bytes and the storage holds one spare row before and one after the image
// rows; pixels points at the first image row. Pixels that no part of the
// source reaches stay black.
//
// Returns an empty surface (no pixels) when the transform maps the source
// entirely outside destRect, when the pre-shrink area is empty, or for
// arguments it does not take: a singular or non-finite transform, a source
// larger than 16383 pixels either way, a transform that shrinks by more than
// 4096, or a destination too large to allocate.
Surface resampleImage(const Surface& source, const Rect& destRect, const Matrix3& transform, ResampleMode mode,
                      PixelPath path = PixelPath::fastest);
