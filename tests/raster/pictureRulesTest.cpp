// pictureRulesTest.cpp: the exact integer rules of the resampler and the palette.
#include "raster/numeric.h"

#include <gtest/gtest.h>

TEST(PictureRules, PreShrinkArithmetic)
{
    // Four pixels 10, 20, 30 and 41 doubled and summed, norm 8192 (2 × 2): 25.
    EXPECT_EQ(areaAverage(2 * (10 + 20 + 30 + 41), 8192), 25);
    // Halves round up: an average of exactly 25.5 gives 26.
    EXPECT_EQ(areaAverage(2 * (25 + 26), 16384), 26);
    EXPECT_EQ(areaAverage(65535, 32767), 255); // saturates
    EXPECT_EQ(areaAverage(0, 32767), 0);
    // A whole pixel gives all of its doubled value to the left column.
    EXPECT_EQ(splitPart15(510, 32768), 510);
    EXPECT_EQ(splitPart15(510, 16384), 255);
    EXPECT_EQ(splitPart15(511, 16384), 255); // rounded down; the rest, 256, goes right
    EXPECT_DOUBLE_EQ(roundTo10000th(1.23456), 1.2346);
    EXPECT_EQ(roundTo10000th(-0.00004), 0);
    EXPECT_EQ(toFixed16(1.5), 98304);
    EXPECT_EQ(toFixed16(-1.0 / 131072), 0); // half of the last bit goes to even
}

TEST(PictureRules, BilinearWeights)
{
    struct Case {
        const char* name;
        int32_t fu;
        int32_t fv;
        BilinearWeights w;
    };
    constexpr Case cases[] = {
        {"whole position", 0, 0, {16383, 0, 0, 0}},
        {"half way across", 16384, 0, {8191, 8191, 0, 0}},
        {"half way both ways", 16384, 16384, {4095, 4095, 4095, 4096}},
        {"the far corner", 32767, 32767, {0, 0, 0, 16383}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const BilinearWeights w = bilinearWeights(c.fu, c.fv);
        EXPECT_EQ(w.w00, c.w.w00);
        EXPECT_EQ(w.w10, c.w.w10);
        EXPECT_EQ(w.w01, c.w.w01);
        EXPECT_EQ(w.w11, c.w.w11);
    }
    // At a whole position every value comes back unchanged.
    for (int p = 0; p < 256; ++p)
        ASSERT_EQ(bilinearChannel(16383 * p), p);
    EXPECT_EQ(bilinearChannel(16384 * 300), 255);
}

TEST(PictureRules, PaletteBins)
{
    // White: Y 255, Cb and Cr 128, the bin of centres 252, 132, 132.
    const int32_t white = paletteBin(255, 255, 255);
    EXPECT_EQ(white, 16 * 1024 + 16 * 32 + 31);
    EXPECT_EQ(paletteBinColour(white), (RgbColour{255, 248, 255}));
    // Pure blue's Cb is 256, whose low byte puts it in bin 0 of its axis.
    EXPECT_EQ((paletteBin(255, 0, 0) >> 5) & 31, 0);
    EXPECT_EQ(paletteBin(0, 0, 0), 16 * 1024 + 16 * 32);
    EXPECT_EQ(paletteBinColour(0), (RgbColour{0, 135, 0})); // 4 + 131: the shift rounds down
}
