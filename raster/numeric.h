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

// Rounds to a multiple of 1/10000, as the pre-shrink of the resampler
// states its source area.
constexpr double roundTo10000th(double v) { return roundNearest(v * 10000.0) * 0.0001; }

// A position in 16.16 fixed point (65536 = one pixel), rounded to nearest.
// Valid for |v| < 32768.
constexpr int32_t toFixed16(double v) { return roundNearest(v * 65536.0); }

// The part of a doubled pixel value (0 … 510) that a fraction of 1/32768
// (0 … 32768) gives to the left output column: the pre-shrink's split.
constexpr int32_t splitPart15(int32_t doubledValue, int32_t fraction)
{
    return (doubledValue * fraction) >> 15;
}

// An averaged channel from a pre-shrink accumulator (a sum of doubled pixel
// values, at most 65535) and the norm 32768 ÷ (fx × fy): (2 × acc × norm) >> 16,
// then halved with halves rounded up, saturated to 255.
constexpr uint8_t areaAverage(int32_t accumulator, int32_t norm)
{
    const int64_t v = (2 * static_cast<int64_t>(accumulator) * norm) >> 16;
    const int64_t halved = (v >> 1) + (v & 1);
    return static_cast<uint8_t>(halved > 255 ? 255 : halved);
}

// Bilinear weights from 15-bit fractions fu, fv (0 … 32767); they sum to
// about 2^14.
struct BilinearWeights {
    int32_t w00 = 0;
    int32_t w10 = 0;
    int32_t w01 = 0;
    int32_t w11 = 0;
};
constexpr BilinearWeights bilinearWeights(int32_t fu, int32_t fv)
{
    return {((32767 - fu) * (32767 - fv)) >> 16, (fu * (32767 - fv)) >> 16, ((32767 - fu) * fv) >> 16,
            (fu * fv) >> 16};
}
// A channel from the weighted sum of its four neighbours.
constexpr uint8_t bilinearChannel(int32_t weightedSum)
{
    const int32_t v = (weightedSum + 8192) >> 14;
    return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
}

// The palette histogram works in full-range YCbCr (the JFIF formulas in 16.16
// fixed point), five bits per component. Each component keeps the low byte
// of its shifted value, so a pure blue or red lands in bin 0 of its axis.
constexpr int32_t paletteBin(int32_t blue, int32_t green, int32_t red)
{
    const int32_t y = ((19595 * red + 38470 * green + 7471 * blue + 32768) >> 16) & 0xFF;
    const int32_t cb = ((32768 * blue - 11059 * red - 21709 * green + 8421376) >> 16) & 0xFF;
    const int32_t cr = ((32768 * red - 27439 * green - 5329 * blue + 8421376) >> 16) & 0xFF;
    return (cr >> 3) * 1024 + (cb >> 3) * 32 + (y >> 3);
}

struct RgbColour {
    uint8_t red = 0;
    uint8_t green = 0;
    uint8_t blue = 0;
    friend constexpr bool operator==(const RgbColour&, const RgbColour&) = default;
};
// The colour at the centre of a histogram bin (0 … 32767).
constexpr RgbColour paletteBinColour(int32_t bin)
{
    const int32_t y = (bin & 31) * 8 + 4;
    const int32_t cb = ((bin >> 5) & 31) * 8 + 4;
    const int32_t cr = (bin >> 10) * 8 + 4;
    const auto clamp = [](int32_t v) { return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v); };
    return {clamp(y + ((91881 * cr - 11728000) >> 16)), clamp(y - ((46802 * cr + 22554 * cb - 8844800) >> 16)),
            clamp(y + ((116130 * cb - 14831872) >> 16))};
}

// One byte of an 8-bit blend: the weight goes in as weight256, and the two
// products are shifted separately, so their truncations add up (weight 128,
// source 1, destination 1 gives 0). Never exceeds 255.
constexpr int32_t blendByte(int32_t source, int32_t dest, int32_t weight)
{
    const int32_t w = weight256(weight);
    return ((source * w) >> 8) + ((dest * (256 - w)) >> 8);
}

// Each byte of two pixels halfway between them, rounded down: (a + b) ÷ 2
// byte by byte, without a carry from one byte into the next.
constexpr uint32_t halfwayPixel(uint32_t a, uint32_t b)
{
    return ((a & 0xFEFEFEFEu) >> 1) + ((b & 0xFEFEFEFEu) >> 1) + (a & b & 0x01010101u);
}

// a × b ÷ c with a 64-bit product, rounded to nearest with halves away from
// zero, as the other platform's MulDiv does; 0 when c is 0 (MulDiv fails
// then). The quotient must fit in 32 bits.
constexpr int32_t mulDivRound(int32_t a, int32_t b, int32_t c)
{
    if (c == 0)
        return 0;
    const int64_t p = static_cast<int64_t>(a) * b;
    const int64_t d = c < 0 ? -int64_t{c} : int64_t{c};
    const int64_t n = c < 0 ? -p : p;
    const int64_t q = n >= 0 ? (n + d / 2) / d : -((-n + d / 2) / d);
    return static_cast<int32_t>(q);
}

// x87 precision control has no meaning on x86-64, whose SSE2 doubles are
// already 53-bit with exceptions masked; kept so callers state what they need.
inline void setFpuPrecision(int /*mode*/) {}

// (1 − cos(iπ/256)) ÷ 2 for i = 0 … 511, filled on first use.
const std::array<double, 512>& cosineRamp();
