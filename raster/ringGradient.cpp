// ringGradient.cpp: every pixel by its own distance, two pixels at a time where SSE2 is there.
#include "raster/ringGradient.h"

#include "raster/numeric.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// Paints concentric elliptic rings into an 8-bit surface. ringGradient has ringForm turn the
// options into the coefficients of a squared distance and ringRamp build one period of byte
// values; each pixel is then a distance, a phase shift and a table lookup. The packed loop repeats
// the arithmetic of ringDistance, so a change to one must be made in the other as well.
RingForm ringForm(const RingOptions& o)
{
    setFpuPrecision(2);
    RingForm f;
    f.radiusX = o.radiusX <= 0 ? 1 : o.radiusX;
    f.radiusY = o.radiusY <= 0 ? 1 : o.radiusY;
    f.phaseOffset = roundNearest(o.phase * 512);
    double angle = floorTo256th(o.angle);
    // Brings the angle into one turn: −90 gives a floor of −1, so 360 is added and 270 results.
    angle -= floorReal(angle * 0.002777777777777778) * 360;
    if (angle < 0)
        angle += 360;
    f.angle = angle;
    const double theta = angle * std::numbers::pi * 0.005555555555555556;
    const double c = std::cos(theta);
    const double s = std::sin(theta);
    // A radius narrower than a ring grows past it.
    if (f.radiusX < o.ringWidth)
        f.radiusX = floorInt(o.ringWidth) + 1;
    if (f.radiusY < o.ringWidth)
        f.radiusY = floorInt(o.ringWidth) + 1;
    const double q = f.radiusX * f.radiusX / (f.radiusY * f.radiusY);
    // With radiusX 20 and ringWidth 1, k is 12.8: at angle 0, an offset of 20 along x is distance
    // 256, half a period.
    const double k = o.ringWidth * 256 / f.radiusX;
    const double k2 = k * k;
    f.a = (c * c + q * (s * s)) * k2;
    f.b = (s * s + q * (c * c)) * k2;
    // Equal radii make q 1 and this term 0, so the angle then has no effect.
    f.c = 2 * (1 - q) * k2 * s * c;
    return f;
}

RingRamp ringRamp(RampShape shape, uint8_t from, uint8_t to)
{
    RingRamp ramp{};
    const auto byte = [](int32_t v) { return static_cast<uint8_t>(std::clamp(v, 0, 255)); };
    if (shape == RampShape::linear) {
        // Added up step by step on purpose: the entries follow the running
        // sum, drift included, not i × step.
        double v = from;
        const double step = (static_cast<double>(to) - from) * 0.00392156862745098;
        for (size_t i = 0; i < 256; ++i) {
            ramp[i] = byte(roundNearest(v));
            v += step;
        }
        // Mirrors the rise: entry 256 repeats entry 255 and entry 511 repeats entry 0, so the wrap
        // makes no jump.
        for (size_t i = 256; i < 512; ++i)
            ramp[i] = ramp[511 - i];
    } else {
        const std::array<double, 512>& cosine = cosineRamp();
        for (size_t i = 0; i < 512; ++i)
            ramp[i] = static_cast<uint8_t>(from + roundNearest((static_cast<double>(to) - from) * cosine[i]));
    }
    ramp[512] = ramp[0];
    return ramp;
}

int32_t ringDistance(const RingForm& f, double dx, double dy)
{
    // The form is positive definite; rounding may still dip a hair below 0
    // at the centre.
    const double q = std::max(0.0, (f.a * (dx * dx) + f.b * (dy * dy)) + f.c * (dx * dy));
    return floorInt(std::sqrt(q));
}

Surface ringGradient(const RingOptions& o)
{
    Surface out;
    const Rect& r = o.rect;
    if (rectIsEmpty(r) || static_cast<int64_t>(r.width()) * r.height() > (int64_t{1} << 31) ||
        !createSurface(out, r.width(), r.height(), 8))
        return Surface{};
    const RingForm f = ringForm(o);
    const RingRamp ramp = ringRamp(o.shape, o.from, o.to);
    const uint32_t phase = static_cast<uint32_t>(f.phaseOffset);
    // Unsigned wrap-around keeps negative phases valid: offset −128 at distance 0 reads entry 384.
    const auto entry = [&](int32_t d) { return ramp[(static_cast<uint32_t>(d) + phase) & 511]; };
    for (int32_t y = r.top; y < r.bottom; ++y) {
        uint8_t* row = surfaceRow(out, y - r.top);
        const double dy = (static_cast<double>(y) - o.centreY) + 0.5;
        int32_t x = r.left;
#if defined(__SSE2__)
        // The same operations in the same order as ringDistance, on two
        // pixels at once, so every byte is the per-pixel one.
        const __m128d a = _mm_set1_pd(f.a);
        const __m128d c = _mm_set1_pd(f.c);
        const __m128d by = _mm_set1_pd(f.b * (dy * dy));
        const __m128d vdy = _mm_set1_pd(dy);
        const __m128d cx = _mm_set1_pd(o.centreX);
        const __m128d half = _mm_set1_pd(0.5);
        const __m128d bias = _mm_set1_pd(floorBias);
        // 1.5 × 2^52: a sum this large has no fraction bits, so the integer lands in the low bits
        // of the double. Subtracting bias beforehand turns that rounding into a floor.
        const __m128d magic = _mm_set1_pd(6755399441055744.0);
        const __m128d two = _mm_set1_pd(2.0);
        const __m128d zero = _mm_setzero_pd();
        __m128d vx = _mm_set_pd(static_cast<double>(x) + 1, static_cast<double>(x));
        // A width of 7 takes three pairs here and leaves its last pixel to the loop below.
        for (; x + 1 < r.right; x += 2, vx = _mm_add_pd(vx, two)) {
            const __m128d dx = _mm_add_pd(_mm_sub_pd(vx, cx), half);
            const __m128d q = _mm_add_pd(_mm_add_pd(_mm_mul_pd(a, _mm_mul_pd(dx, dx)), by), _mm_mul_pd(c, _mm_mul_pd(dx, vdy)));
            const __m128d d = _mm_sqrt_pd(_mm_max_pd(q, zero));
            const __m128i n = _mm_castpd_si128(_mm_add_pd(_mm_sub_pd(d, bias), magic));
            row[x - r.left] = entry(_mm_cvtsi128_si32(n));
            // The shift counts bytes: it brings down the upper lane, which holds pixel x + 1.
            row[x + 1 - r.left] = entry(_mm_cvtsi128_si32(_mm_srli_si128(n, 8)));
        }
#endif
        for (; x < r.right; ++x)
            row[x - r.left] = entry(ringDistance(f, (static_cast<double>(x) - o.centreX) + 0.5, dy));
    }
    return out;
}
