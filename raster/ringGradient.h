// ringGradient.h: 8-bit images of concentric elliptic rings, for decorative backgrounds.
#pragma once

#include "raster/rect.h"
#include "raster/surface.h"

#include <array>
#include <cstdint>

enum class RampShape { linear = 0, cosine = 1 };

struct RingOptions {
    double centreX = 0;
    double centreY = 0;
    double radiusX = 20;
    double radiusY = 20;
    double angle = 0; // degrees
    double ringWidth = 1;
    RampShape shape = RampShape::cosine;
    double phase = 0; // in periods: 1 shifts the rings by one whole period
    uint8_t from = 0; // the ramp runs from → to → from over one period
    uint8_t to = 255;
    Rect rect;
};

// The quadratic form of the elliptic distance after the radii and the angle
// have been adjusted: d = √(A dx² + B dy² + C dx dy) grows by 256 × ringWidth
// from the centre to the ellipse of the (adjusted) radii.
struct RingForm {
    double radiusX = 0;
    double radiusY = 0;
    double angle = 0; // reduced to [0, 360)
    double a = 0;
    double b = 0;
    double c = 0;
    int32_t phaseOffset = 0; // ramp entries
};
RingForm ringForm(const RingOptions& options);

// One period of 512 entries plus a copy of entry 0 after the last.
using RingRamp = std::array<uint8_t, 513>;
RingRamp ringRamp(RampShape shape, uint8_t from, uint8_t to);

// floorInt of the distance of offset (dx, dy), dx and dy measured to a pixel's centre.
int32_t ringDistance(const RingForm& form, double dx, double dy);

// The image of options.rect: its pixel (x, y) is column x − left, row y − top
// counted from the top, of an 8-bit bottom-up surface, and holds
// ramp[(ringDistance(x − cx + 0.5, y − cy + 0.5) + phaseOffset) & 511].
// An empty rectangle, or one too large to allocate, gives an empty surface.
Surface ringGradient(const RingOptions& options);
