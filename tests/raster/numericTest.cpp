/*
 * Pins down the number helpers at their edge cases: halves, values a hair below an integer, signed
 * zeros, products wider than 32 bits and a zero divisor. Their rounding differs (half to even,
 * half away from zero, downwards), so one cannot stand in for another.
 */
#include "raster/numeric.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

TEST(Numeric, RoundingConversions)
{
    struct Case {
        const char* name;
        double x;
        int32_t round;
        int32_t floor;
    };
    // The floor forgives a gap below 2^-30, about 9.3e-10: 1e-10 under 3 gives 3, but 1e-8 under 3
    // gives 2.
    constexpr Case cases[] = {
        {"halves go to even, down", 2.5, 2, 2},
        {"halves go to even, up", 3.5, 4, 3},
        {"minus a half", -0.5, 0, -1},
        {"a quarter below zero", -0.25, 0, -1},
        {"within 2^-30 below an integer", 2.9999999999, 3, 3},
        {"just beyond the tolerance", 3.0 - 1e-8, 3, 2},
        {"an integer", 7.0, 7, 7},
        {"negative integer", -7.0, -7, -7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(roundNearest(c.x), c.round);
        EXPECT_EQ(floorInt(c.x), c.floor);
        EXPECT_EQ(floorReal(c.x), static_cast<double>(c.floor));
    }
    static_assert(roundNearest(2.5) == 2 && roundNearest(3.5) == 4 && floorInt(-0.25) == -1);
}

TEST(Numeric, FloorTo256th)
{
    EXPECT_EQ(floorTo256th(1.00390625), 1.00390625);
    // 1.0039 × 256 = 256.998, which floors to 256 / 256. Below, −0.256 floors to −1, hence −1/256.
    EXPECT_EQ(floorTo256th(1.0039), 1.0);
    EXPECT_EQ(floorTo256th(-0.001), -0.00390625);
    EXPECT_EQ(floorTo256th(10.5), 10.5);
}

TEST(Numeric, SignsAndAbsolutes)
{
    EXPECT_EQ(signInt(-3), -1);
    EXPECT_EQ(signInt(0), 1);
    // −0.0 == 0.0, so telling them apart takes the sign bit. signReal gives 0 for positive zero
    // and for the smallest denormal, while signOf gives 1 for positive zero.
    EXPECT_EQ(signReal(-0.0), -1);
    EXPECT_EQ(signReal(0.0), 0);
    EXPECT_EQ(signReal(std::numeric_limits<double>::denorm_min()), 0);
    EXPECT_EQ(signReal(1e-300), 1);
    EXPECT_EQ(signReal(-2.0), -1);
    EXPECT_EQ(signOf(-0.0), -1);
    EXPECT_EQ(signOf(0.0), 1);
    EXPECT_EQ(absInt(-5), 5);
    EXPECT_EQ(absReal(-2.5), 2.5);
    // Comparing with 0.0 would accept −0.0 as well.
    EXPECT_FALSE(std::signbit(absReal(-0.0)));
}

TEST(Numeric, FixedPointAndSearch)
{
    // The raw product, 3 × 2^31, does not fit in 32 bits before the shift.
    EXPECT_EQ(mulFixed16(3 << 16, 1 << 15), 3 << 15);      // 3 × 0.5
    EXPECT_EQ(mulFixed16(-(1 << 16), 1 << 16), -(1 << 16)); // −1 × 1
    EXPECT_EQ(mulFixed16(-1, 1), -1);                        // shifts towards minus infinity
    const int32_t values[] = {4, 8, 8, 15};
    EXPECT_EQ(findInt(8, values, 4), 2);
    // 15 sits at index 3, past the count of three, so the search fails and gives 0.
    EXPECT_EQ(findInt(15, values, 3), 0);
    EXPECT_EQ(weight256(127), 127);
    EXPECT_EQ(weight256(128), 129);
    EXPECT_EQ(weight256(255), 256);
}

TEST(Numeric, MulDivRoundsHalvesAwayFromZero)
{
    struct Case {
        const char* name;
        int32_t a, b, c, expected;
    };
    const Case cases[] = {
        {"exact", 600, 1920, 1200, 960},
        {"half up", 5, 1, 2, 3},
        {"half of a negative", -5, 1, 2, -3},
        {"negative divisor", 5, 1, -2, -3},
        {"below half", 1, 1, 3, 0},
        {"above half", 2, 1, 3, 1},
        {"product past 32 bits", 1 << 20, 1 << 20, 1 << 12, 1 << 28},
        {"no divisor", 7, 7, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(mulDivRound(c.a, c.b, c.c), c.expected);
    }
}

TEST(Numeric, CosineRamp)
{
    const auto& ramp = cosineRamp();
    EXPECT_EQ(ramp[0], 0.0);
    EXPECT_DOUBLE_EQ(ramp[256], 1.0);
    EXPECT_DOUBLE_EQ(ramp[128], 0.5);
    // The ramp falls after 256 as a mirror image: entry 511 matches entry 1, about 3.8e-5, and 100
    // pairs with 512 − 100 = 412.
    EXPECT_NEAR(ramp[511], 0.0, 1e-4);
    EXPECT_DOUBLE_EQ(ramp[100], ramp[412]);
}
