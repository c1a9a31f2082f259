// numeric.h: the exact rounding and fixed-point rules every geometric computation relies on.
#pragma once

#include <array>
#include <bit>
#include <cstdint>

// All geometry is IEEE double with rounding to nearest, halves to even. The
// conversions below are defined by their bit tricks, so they must never be
// compiled with fast-math or fused multiply-adds (see the top CMakeLists).

// Adding 1.5 × 2^52 pushes the fraction out of a double's mantissa, so the
// low 32 bits of the sum are x rounded to nearest, halves to even. Valid for
// |x| < 2^31; beyond that the result wraps, as the rule says.
constexpr int32_t roundNearest(double x)
{
    const double shifted = x + 6755399441055744.0;
    return static_cast<int32_t>(static_cast<uint32_t>(std::bit_cast<uint64_t>(shifted)));
}

// 0.5 − 2^−30: values less than 2^−30 below an integer floor to that integer.
inline constexpr double floorBias = 0.4999999990686774;

constexpr int32_t floorInt(double x) { return roundNearest(x - floorBias); }
constexpr double floorReal(double x) { return static_cast<double>(floorInt(x)); }

// Rounds down to a multiple of 1/256 with a tolerance of 2^−30 of a step:
// 1.5 × 2^44 leaves exactly eight fraction bits in the mantissa.
constexpr double floorTo256th(double x)
{
    const double biased = x - 0.0019531249963620212;
    const double shifted = biased + 26388279066624.0;
    return shifted - 26388279066624.0;
}

constexpr int32_t signInt(int32_t x) { return x < 0 ? -1 : 1; }

// −1 for a set sign bit (−0 included), 0 for +0 and the tiniest magnitudes
// (biased exponent below 2), +1 otherwise.
constexpr int32_t signReal(double x)
{
    const uint64_t bits = std::bit_cast<uint64_t>(x);
    if (bits >> 63)
        return -1;
    const uint64_t exponent = (bits >> 52) & 0x7FF;
    return exponent < 2 ? 0 : 1;
}

constexpr int32_t signOf(double x) { return (std::bit_cast<uint64_t>(x) >> 63) ? -1 : 1; }

constexpr int32_t absInt(int32_t x) { return x < 0 ? -x : x; }
constexpr double absReal(double x) { return std::bit_cast<double>(std::bit_cast<uint64_t>(x) & ~(uint64_t{1} << 63)); }

// Product of two 16.16 numbers: the 64-bit product shifted right, truncated to 32 bits.
constexpr int32_t mulFixed16(int32_t a, int32_t b)
{
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>((static_cast<int64_t>(a) * b) >> 16)));
}

// 1-based position of the first element equal to value, 0 when there is none.
constexpr int32_t findInt(int32_t value, const int32_t* array, int32_t count)
{
    for (int32_t i = 0; i < count; ++i)
        if (array[i] == value)
            return i + 1;
    return 0;
}

// An 8-bit weight applied as w + 1 from 128 up, so that 255 stands for a whole 256.
constexpr int32_t weight256(int32_t w) { return w + (w >> 7); }

// One byte of an 8-bit blend: the weight goes in as weight256, and the two
// products are shifted separately, so their truncations add up (weight 128,
// source 1, destination 1 gives 0). Never exceeds 255.
constexpr int32_t blendByte(int32_t source, int32_t dest, int32_t weight)
{
    const int32_t w = weight256(weight);
    return ((source * w) >> 8) + ((dest * (256 - w)) >> 8);
}

// x87 precision control has no meaning on x86-64, whose SSE2 doubles are
// already 53-bit with exceptions masked; kept so callers state what they need.
inline void setFpuPrecision(int /*mode*/) {}

// (1 − cos(iπ/256)) ÷ 2 for i = 0 … 511, filled on first use.
const std::array<double, 512>& cosineRamp();
