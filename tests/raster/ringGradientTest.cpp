// ringGradientTest.cpp: the ring form, both ramps, and every byte by its pixel's distance.
#include "raster/ringGradient.h"

#include "raster/numeric.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

namespace {

// Checks ringGradient() against the stages it is built from. ringForm() turns the options into a
// quadratic form, ringDistance() turns an offset from the centre into a distance of 512 steps a
// period, and ringRamp() maps that distance, after the phase shift, to a byte. The first tests pin
// the stages and small images to numbers worked by hand; the last recomputes random images pixel
// by pixel from the same stages. circle() leaves the options it does not take at their defaults,
// so the fixed expectations depend on those defaults too.
RingOptions circle(double cx, double cy, Rect rect)
{
    RingOptions o;
    o.centreX = cx;
    o.centreY = cy;
    o.rect = rect;
    return o;
}

// Pixel (x, y) of the options' rectangle, rows counted from the top.
uint8_t pixel(const Surface& s, const RingOptions& o, int32_t x, int32_t y)
{
    return surfaceRow(s, y - o.rect.top)[x - o.rect.left];
}

} // namespace

TEST(RingGradient, FormOfTheFinishDialogsRings)
{
    // The distance is the square root of the form: 163.84 × 20² = 65,536, whose root is 256. The
    // sign of an offset drops out, so (0, -20) gives 256 as well.
    const RingForm f = ringForm(circle(0, 0, {}));
    EXPECT_DOUBLE_EQ(f.a, 163.84);
    EXPECT_DOUBLE_EQ(f.b, 163.84);
    EXPECT_EQ(f.c, 0);
    // 20 pixels out is half a period: d = 256.
    EXPECT_EQ(ringDistance(f, 20, 0), 256);
    EXPECT_EQ(ringDistance(f, 0, -20), 256);
    EXPECT_EQ(ringDistance(f, 0, 0), 0);
}

TEST(RingGradient, RadiiAnglesAndPhase)
{
    struct Case {
        const char* name;
        double rx;
        double ringWidth;
        double expectedRx;
    };
    // A zero or negative radius becomes 1 first; a radius still narrower than the ring width then
    // becomes the next whole number above that width, so 2 gives 3 and 3.7 gives 4. Equality is
    // enough to stay, as radius 1 with ring width 1 does.
    constexpr Case cases[] = {
        {"zero radius becomes 1", 0, 1, 1},
        {"then grows past a ring width of 2", 0, 2, 3},
        {"negative radius", -5, 1, 1},
        {"a radius narrower than the ring", 2.5, 3.7, 4},
        {"a radius that fits stays", 20, 1, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RingOptions o = circle(0, 0, {});
        o.radiusX = c.rx;
        o.ringWidth = c.ringWidth;
        EXPECT_EQ(ringForm(o).radiusX, c.expectedRx);
    }

    RingOptions o = circle(20, 15, {0, 0, 41, 31});
    o.radiusX = 30;
    o.radiusY = 8;
    o.angle = -90;
    RingOptions turned = o;
    turned.angle = 270;
    EXPECT_EQ(ringForm(o).angle, 270);
    EXPECT_EQ(ringForm(turned).angle, 270);
    const Surface a = ringGradient(o);
    const Surface b = ringGradient(turned);
    ASSERT_TRUE(a.pixels && b.pixels);
    // Whole rows are compared, padding included, so both angles must agree on those bytes as well.
    EXPECT_EQ(std::memcmp(a.pixels, b.pixels, static_cast<size_t>(a.rowBytes * a.height)), 0);
    // A quarter turn swaps the axes: at 90 degrees the long radius is vertical.
    RingOptions flat = o;
    flat.angle = 0;
    const RingForm f0 = ringForm(flat);
    const RingForm f270 = ringForm(o);
    EXPECT_NEAR(f0.a, f270.b, 1e-9);
    EXPECT_NEAR(f0.b, f270.a, 1e-9);
    RingOptions small = flat;
    small.angle = 1.00001; // rounded down to 1/256 of a degree
    EXPECT_EQ(ringForm(small).angle, 1);

    // The only pixel has its middle on the ring centre, so the byte shows the phase alone: 0.5 ×
    // 512 = 256.
    RingOptions shifted = circle(0.5, 0.5, {0, 0, 1, 1});
    shifted.phase = 0.5;
    EXPECT_EQ(ringForm(shifted).phaseOffset, 256);
    const Surface centre = ringGradient(shifted);
    ASSERT_TRUE(centre.pixels);
    EXPECT_EQ(centre.pixels[0], 255); // d = 0 shifted half a period, to the top of the ramp
}

TEST(RingGradient, Ramps)
{
    const RingRamp linear = ringRamp(RampShape::linear, 0, 255);
    // The linear ramp mirrors between entries 255 and 256, so both hold the end value and entry
    // 300 pairs with 511 - 300 = 211. The cosine ramp below mirrors about entry 256 itself, where
    // 384 pairs with 512 - 384 = 128.
    for (size_t i = 0; i < 256; ++i) {
        ASSERT_EQ(linear[i], i) << i;
        ASSERT_EQ(linear[511 - i], i) << i;
    }
    EXPECT_EQ(linear[256], 255);
    EXPECT_EQ(linear[512], 0);
    const RingRamp falling = ringRamp(RampShape::linear, 200, 100);
    EXPECT_EQ(falling[0], 200);
    EXPECT_EQ(falling[255], 100);
    EXPECT_EQ(falling[300], falling[211]);

    const RingRamp cosine = ringRamp(RampShape::cosine, 0, 255);
    EXPECT_EQ(cosine[0], 0);
    EXPECT_EQ(cosine[128], 128); // 255 × 0.5 = 127.5 rounds to even
    EXPECT_EQ(cosine[256], 255);
    EXPECT_EQ(cosine[384], cosine[128]);
    EXPECT_EQ(cosine[512], cosine[0]);
    const RingRamp narrow = ringRamp(RampShape::cosine, 10, 20);
    EXPECT_EQ(narrow[0], 10);
    EXPECT_EQ(narrow[256], 20);
}

TEST(RingGradient, ImageRowsAndValues)
{
    const RingOptions o = circle(30.5, 30.5, {0, 0, 61, 61});
    const Surface s = ringGradient(o);
    ASSERT_TRUE(s.pixels);
    EXPECT_EQ(s.width, 61);
    EXPECT_EQ(s.height, 61);
    EXPECT_EQ(s.bitsPerPixel, 8);
    EXPECT_EQ(s.rowBytes, 64);
    EXPECT_EQ(pixel(s, o, 30, 30), 0);    // the centre
    EXPECT_EQ(pixel(s, o, 50, 30), 255);  // 20 pixels out: the cosine ramp's top
    EXPECT_EQ(pixel(s, o, 30, 10), 255);

    // Rows are bottom-up: the top row of the rectangle is the last in memory.
    const RingOptions corner = circle(0.5, 0.5, {0, 0, 40, 30});
    const Surface c = ringGradient(corner);
    ASSERT_TRUE(c.pixels);
    EXPECT_EQ(c.pixels[29 * c.rowBytes], 0);
    // The first byte in memory is pixel (0, 29), 29 pixels from the centre: d is 12.8 × 29, about
    // 371, well away from the ramp's low ends at 0 and 512.
    EXPECT_NE(c.pixels[0], 0);
    // The rectangle may lie anywhere; its pixels keep their board positions.
    const RingOptions moved = circle(100.5, -49.5, {70, -80, 131, -19});
    const Surface m = ringGradient(moved);
    ASSERT_TRUE(m.pixels);
    EXPECT_EQ(pixel(m, moved, 100, -50), 0);
    EXPECT_EQ(pixel(m, moved, 100, -50 + 20), ringRamp(RampShape::cosine, 0, 255)[256]);

    EXPECT_FALSE(ringGradient(circle(0, 0, {5, 5, 5, 10})).pixels);
    EXPECT_FALSE(ringGradient(circle(0, 0, {5, 5, 4, 10})).pixels);
}

TEST(RingGradient, EveryByteIsItsPixelsRule)
{
    const char* text = std::getenv("TILVERN_TEST_SEED");
    const uint32_t seed = text ? static_cast<uint32_t>(std::strtoul(text, nullptr, 0)) : std::random_device{}();
    std::printf("seed %u (set TILVERN_TEST_SEED to repeat)\n", seed);
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> unit(0, 1);
    for (int round = 0; round < 60; ++round) {
        RingOptions o;
        o.rect.left = static_cast<int32_t>(200 * unit(random)) - 100;
        o.rect.top = static_cast<int32_t>(200 * unit(random)) - 100;
        o.rect.right = o.rect.left + 1 + static_cast<int32_t>(90 * unit(random));
        o.rect.bottom = o.rect.top + 1 + static_cast<int32_t>(60 * unit(random));
        o.centreX = o.rect.left + 120 * unit(random) - 20;
        o.centreY = o.rect.top + 80 * unit(random) - 20;
        // Both radius ranges reach below zero and below the ring width, so the corrections in
        // ringForm() are exercised too.
        o.radiusX = 40 * unit(random) - 2;
        o.radiusY = 40 * unit(random) - 2;
        o.angle = 720 * unit(random) - 360;
        o.ringWidth = 0.2 + 3 * unit(random);
        o.shape = round % 2 ? RampShape::linear : RampShape::cosine;
        o.phase = 4 * unit(random) - 2;
        o.from = static_cast<uint8_t>(256 * unit(random));
        o.to = static_cast<uint8_t>(256 * unit(random));
        const Surface s = ringGradient(o);
        ASSERT_TRUE(s.pixels);
        const RingForm f = ringForm(o);
        const RingRamp ramp = ringRamp(o.shape, o.from, o.to);
        for (int32_t y = o.rect.top; y < o.rect.bottom; ++y)
            for (int32_t x = o.rect.left; x < o.rect.right; ++x) {
                // The sample is taken at the pixel's middle. The bytes are compared exactly, and
                // another order of these additions could round differently and move d by a step.
                const int32_t d = ringDistance(f, (x - o.centreX) + 0.5, (y - o.centreY) + 0.5);
                // Unsigned addition lets the mask wrap a negative offset as well: -1 & 511 is 511.
                // Entry 512 is never indexed here.
                const uint8_t expected = ramp[(static_cast<uint32_t>(d) + static_cast<uint32_t>(f.phaseOffset)) & 511];
                ASSERT_EQ(pixel(s, o, x, y), expected) << "round " << round << " at " << x << "," << y;
            }
    }
}
