// textEffectsTest.cpp: the Gaussian weights, the blur into a height map and the glow into the alpha bytes.
#include "raster/numeric.h"
#include "shell/glyphText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace {

TEST(GaussianWeights, BlurAndGlowWeights)
{
    // The blur's σ = 4: radius roundNearest(5σ) = 20, 39 weights.
    const std::vector<int32_t> blur = gaussianWeights(roundNearest(5 * 4.0), 4.0, 1.0);
    ASSERT_EQ(blur.size(), 39u);
    struct Case {
        int offset;
        int32_t weight;
    };
    constexpr Case blurCases[] = {{0, 6536}, {1, 6335}, {4, 3964}, {8, 884}, {17, 0}, {19, 0}};
    for (const Case& c : blurCases) {
        SCOPED_TRACE(c.offset);
        EXPECT_EQ(blur[static_cast<size_t>(19 + c.offset)], c.weight);
        EXPECT_EQ(blur[static_cast<size_t>(19 - c.offset)], c.weight);
    }
    int32_t sum = 0;
    for (const int32_t w : blur)
        sum += w;
    EXPECT_EQ(sum, 65520); // just below one: a full byte blurs to 253, never past 255

    // The caption's glow: spread 5, strength 4, radius 15; the finish dialog's strength 2.5.
    const std::vector<int32_t> glow = gaussianWeights(roundNearest(3 * 5.0), 5.0, 4.0);
    ASSERT_EQ(glow.size(), 29u);
    EXPECT_EQ(glow[14], 20916);
    EXPECT_EQ(glow[0], 414);
    EXPECT_EQ(glow[28], 414);
    EXPECT_EQ(gaussianWeights(15, 5.0, 2.5)[14], 13072);
}

TEST(GaussianWeights, UnusableParametersGiveNoWeights)
{
    struct Case {
        const char* name;
        int32_t radius;
        double spread;
        double strength;
    };
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    constexpr double inf = std::numeric_limits<double>::infinity();
    constexpr Case cases[] = {{"radius 0", 0, 4.0, 1.0},        {"negative radius", -3, 4.0, 1.0},
                              {"spread 0", 1, 0.0, 1.0},        {"negative spread", 5, -1.0, 1.0},
                              {"spread not a number", 5, nan, 1.0}, {"infinite spread", 5, inf, 1.0},
                              {"negative strength", 5, 2.0, -1.0}, {"strength not a number", 5, 2.0, nan}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(gaussianWeights(c.radius, c.spread, c.strength).empty());
    }
    // A tiny spread saturates instead of overflowing.
    const std::vector<int32_t> sharp = gaussianWeights(1, 1e-12, 1.0);
    ASSERT_EQ(sharp.size(), 1u);
    EXPECT_EQ(sharp[0], 1 << 24);
}

// A 32-bit image whose first bytes come from value(x, y); the other bytes are noise the blur must ignore.
template <typename F>
Surface imageOf(int32_t width, int32_t height, int bits, F value)
{
    Surface s;
    EXPECT_TRUE(createSurface(s, width, height, bits));
    const int bytes = bits / 8;
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            uint8_t* p = surfaceRow(s, y) + x * bytes;
            for (int k = 1; k < bytes; ++k)
                p[k] = static_cast<uint8_t>(0x5A + 7 * x + k);
            p[0] = value(x, y);
        }
    return s;
}

uint8_t heightAt(const Surface& s, int32_t x, int32_t y) { return surfaceRow(s, y)[x]; }

TEST(BlurToHeightMap, AFullImageKeepsAZeroBorderOfRadiusLessOne)
{
    for (const int bits : {32, 24}) {
        SCOPED_TRACE(bits);
        Surface s = imageOf(100, 90, bits, [](int32_t, int32_t) { return uint8_t{255}; });
        blurToHeightMap(s, 4.0);
        EXPECT_EQ(s.bitsPerPixel, 8);
        EXPECT_EQ(s.rowBytes, 100);
        for (int32_t y = 0; y < 90; ++y)
            for (int32_t x = 0; x < 100; ++x) {
                const bool inside = x >= 19 && x <= 100 - 20 && y >= 19 && y <= 90 - 20;
                if (!inside) {
                    ASSERT_EQ(heightAt(s, x, y), 0) << x << "," << y;
                } else {
                    ASSERT_GT(heightAt(s, x, y), 0) << x << "," << y;
                }
            }
        struct Case {
            const char* name;
            int32_t x;
            int32_t y;
            uint8_t height;
        };
        // The row pass fills only the interior rows, so the column pass at
        // the interior's top and bottom rows finds half its work values zero.
        constexpr Case cases[] = {
            {"deep inside", 50, 45, 253},
            {"the first interior column", 19, 45, 253},
            {"the last interior column", 80, 45, 253},
            {"the first interior row", 50, 19, 139},
            {"the last interior row", 50, 70, 139},
            {"the interior's corner", 19, 19, 139},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            EXPECT_EQ(heightAt(s, c.x, c.y), c.height);
        }
        // The map's rows are exactly width bytes, bottom-up from the first byte.
        EXPECT_EQ(s.pixels[(90 - 1 - 45) * 100 + 19], 253);
        EXPECT_EQ(s.pixels[(90 - 1 - 45) * 100 + 18], 0);
    }
}

TEST(BlurToHeightMap, AVerticalLineSpreadsSideways)
{
    Surface s = imageOf(60, 100, 32, [](int32_t x, int32_t) { return uint8_t{x == 30 ? uint8_t{255} : uint8_t{0}}; });
    blurToHeightMap(s, 4.0);
    struct Case {
        int32_t dx;
        uint8_t height;
    };
    // Row pass (255 × w) >> 16, then the column pass's weights summing to 65520 take one more off.
    constexpr Case cases[] = {{0, 24}, {1, 23}, {4, 14}, {8, 2}, {12, 0}};
    for (const Case& c : cases)
        for (const int32_t y : {38, 50, 61}) {
            SCOPED_TRACE(std::to_string(c.dx) + " at row " + std::to_string(y));
            EXPECT_EQ(heightAt(s, 30 + c.dx, y), c.height);
            EXPECT_EQ(heightAt(s, 30 - c.dx, y), c.height);
        }
    EXPECT_EQ(heightAt(s, 30, 18), 0);
    EXPECT_EQ(heightAt(s, 30, 81), 0);
}

TEST(BlurToHeightMap, WithoutAnInteriorTheMapIsZero)
{
    struct Case {
        const char* name;
        int32_t width;
        int32_t height;
        double sigma;
    };
    constexpr Case cases[] = {
        {"narrower than 2h - 1", 38, 50, 4.0},
        {"lower than 2h - 1", 50, 38, 4.0},
        {"sigma 0", 50, 50, 0.0},
        {"sigma below a tenth: radius 0", 50, 50, 0.09},
        {"negative sigma", 50, 50, -4.0},
        {"sigma not a number", 50, 50, std::numeric_limits<double>::quiet_NaN()},
        {"a huge sigma", 50, 50, 1e300},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Surface s = imageOf(c.width, c.height, 32, [](int32_t, int32_t) { return uint8_t{255}; });
        blurToHeightMap(s, c.sigma);
        EXPECT_EQ(s.bitsPerPixel, 8);
        EXPECT_EQ(s.rowBytes, c.width);
        for (int32_t y = 0; y < c.height; ++y)
            for (int32_t x = 0; x < c.width; ++x)
                ASSERT_EQ(heightAt(s, x, y), 0);
    }
    // The smallest interior: exactly 2h − 1 square, one pixel, whose column
    // holds a single work value.
    Surface s = imageOf(39, 39, 32, [](int32_t, int32_t) { return uint8_t{255}; });
    blurToHeightMap(s, 4.0);
    EXPECT_EQ(heightAt(s, 19, 19), 25);
    EXPECT_EQ(heightAt(s, 18, 19), 0);
}

TEST(BlurToHeightMap, ASharpBlurSaturates)
{
    // σ = 0.2: radius 1, so every pixel is inside; one weight of 130725,
    // about twice 65536, so each pass doubles the bytes and the second
    // saturates from 70 on.
    Surface s = imageOf(8, 8, 32, [](int32_t x, int32_t) { return static_cast<uint8_t>(x * 10); });
    blurToHeightMap(s, 0.2);
    EXPECT_EQ(heightAt(s, 0, 0), 0);
    EXPECT_EQ(heightAt(s, 1, 3), 37);
    EXPECT_EQ(heightAt(s, 3, 7), 117);
    EXPECT_EQ(heightAt(s, 6, 0), 237);
    EXPECT_EQ(heightAt(s, 7, 7), 255);
}

TEST(BlurToHeightMap, AnUnusableImageIsLeftAlone)
{
    Surface none;
    blurToHeightMap(none, 4.0);
    EXPECT_EQ(none.bitsPerPixel, 32);
    EXPECT_EQ(none.pixels, nullptr);
}

// The ink of a caption: a yellow ground (green byte 255) with a black 2 × 2 letter in its middle.
Surface letterImage()
{
    Surface s;
    EXPECT_TRUE(createSurface(s, 40, 40, 32));
    fillPixels(reinterpret_cast<uint32_t*>(s.pixels), 0x00FFFF00, 40 * 40);
    for (const int32_t y : {19, 20})
        for (const int32_t x : {19, 20})
            *pixelAt(s, x, y) = 0;
    return s;
}

uint8_t alphaAt(const Surface& s, int32_t x, int32_t y) { return static_cast<uint8_t>(*pixelAt(s, x, y) >> 24); }

TEST(AddGlow, LetterCoverageAndAHaloIntoTheAlphaBytes)
{
    Surface s = letterImage();
    addGlow(s, 5.0, 4.0);
    struct Case {
        const char* name;
        int32_t x;
        int32_t y;
        uint8_t alpha;
    };
    constexpr Case cases[] = {
        {"the letter", 19, 19, 255},
        {"the letter", 20, 20, 255},
        {"beside it in its rows", 22, 19, 89},
        {"at the interior's last column", 25, 19, 55},
        {"at the interior's first column", 14, 19, 55},
        {"right of the interior", 26, 19, 0},
        {"left of the interior", 13, 19, 0},
        {"below it", 19, 23, 79},
        {"diagonally", 21, 21, 93},
        {"far diagonally", 24, 24, 45},
        {"the halo's last row", 19, 5, 1},
        {"past the halo", 19, 4, 0},
        {"the corner", 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(alphaAt(s, c.x, c.y), c.alpha) << c.x << "," << c.y;
    }
    // Only the alpha bytes change.
    EXPECT_EQ(*pixelAt(s, 22, 19) & 0xFFFFFF, 0xFFFF00u);
    EXPECT_EQ(*pixelAt(s, 19, 19) & 0xFFFFFF, 0u);
}

TEST(AddGlow, NothingHappensWithoutAnInteriorOrWeights)
{
    struct Case {
        const char* name;
        double spread;
        double strength;
    };
    constexpr Case cases[] = {{"spread 20: radius 60 beyond the image", 20.0, 4.0},
                              {"spread 0", 0.0, 4.0},
                              {"negative strength", 5.0, -4.0},
                              {"strength 0", 5.0, 0.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Surface s = letterImage();
        addGlow(s, c.spread, c.strength);
        for (int32_t y = 0; y < 40; ++y)
            for (int32_t x = 0; x < 40; ++x)
                ASSERT_EQ(alphaAt(s, x, y), 0) << x << "," << y;
    }
}

TEST(FillPixels, StoresTheValueCountTimes)
{
    std::vector<uint32_t> pixels(6, 7);
    fillPixels(pixels.data() + 1, 0x00FFFF00, 4);
    EXPECT_EQ(pixels, (std::vector<uint32_t>{7, 0x00FFFF00, 0x00FFFF00, 0x00FFFF00, 0x00FFFF00, 7}));
    fillPixels(nullptr, 1, 4);
}

} // namespace
