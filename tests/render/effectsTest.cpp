// effectsTest.cpp: the pixel effects' stated values, their packed and portable paths, and the board effect step.
#include "render/effects.h"

#include "tests/render/renderSupport.h"
#include "tests/testSeed.h"

#include <cstdio>
#include <cstring>
#include <cmath>
#include "raster/numeric.h"
#include <random>

namespace {

// Holds the pixel effects to values worked out by hand, to a slow reference and to each other.
// Small helpers build, fill and compare surfaces; referenceLens computes the lens plainly, and
// lensOverlay must match it byte for byte on several loop variants. Other tests run an effect
// twice from the same starting pixels, on the fastest and the portable path, and compare the
// results. The last two drive a whole board: they set an effect kind and level, compose, then
// rebuild the expected picture from view.back with the same effect functions. Random tests take
// their seed from testSeed and put it in the trace, so that a failure can be repeated.
class EffectsTest : public RenderTest {};

// A failed creation is reported through EXPECT, which doesn't stop the test; the surface is
// returned all the same.
Surface image(int32_t w, int32_t h, int bits = 32)
{
    Surface s;
    EXPECT_TRUE(createSurface(s, w, h, bits));
    return s;
}

// Writes whole 32-bit pixels, so it is for 32-bit surfaces; the 8-bit height maps are filled
// through surfaceRow instead.
void fillWord(Surface& s, uint32_t word)
{
    for (int32_t y = 0; y < s.height; ++y)
        for (int32_t x = 0; x < s.width; ++x)
            *pixelAt(s, x, y) = word;
}

// Fills by rowBytes rather than by width, so it works for both depths and also covers bytes beyond
// the last pixel of a row. The generator is taken by reference: successive calls continue its
// sequence and give different pictures.
void fillRandom(Surface& s, std::mt19937& random)
{
    for (int32_t y = 0; y < s.height; ++y) {
        uint8_t* row = surfaceRow(s, y);
        for (int32_t i = 0; i < s.rowBytes; ++i)
            row[i] = static_cast<uint8_t>(random());
    }
}

// Takes the size and depth from a, so b must be at least as large and of the same depth. Bytes
// beyond the width are left out, since they belong to no pixel.
bool sameBytes(const Surface& a, const Surface& b)
{
    for (int32_t y = 0; y < a.height; ++y)
        if (std::memcmp(surfaceRow(a, y), surfaceRow(b, y), static_cast<size_t>(a.width) * (a.bitsPerPixel / 8)) != 0)
            return false;
    return true;
}

// Byte 0 is the lowest: for 0x10203040, k = 0 gives 0x40 and k = 3 gives 0x10.
uint32_t byteAt(uint32_t v, int k) { return (v >> (8 * k)) & 0xFF; }

// A smooth hill of heights: every slope stays far inside a signed byte.
Surface hill(int32_t w, int32_t h, int32_t peak)
{
    Surface map = image(w, h, 8);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            // The hill is a paraboloid over an ellipse whose half-axes are 0.4 of the width and
            // height. For w = 50 the centre is column 25 and the foot lies 20 columns away, so
            // column 5 has dx = -1 and height 0. This leaves a flat zero margin around the hill.
            const double dx = (x - 0.5 * w) / (0.4 * w), dy = (y - 0.5 * h) / (0.4 * h);
            const double d = 1 - dx * dx - dy * dy;
            surfaceRow(map, y)[x] = static_cast<uint8_t>(d > 0 ? peak * d : 0);
        }
    return map;
}

// The lens as its rule is stated, one column and one row at a time, in
// storage order with the map's top row at dst's row y from the top; for
// holding the fast routine to it.
void referenceLens(const Surface& map, Surface& dst, const Surface& src, int32_t x, int32_t y, double s)
{
    const int32_t w = map.width, h = map.height;
    const auto height = [&](int32_t c, int32_t r) { return static_cast<int32_t>(map.pixels[r * map.rowBytes + c]); };
    // The difference is wrapped to a signed byte before use, so a rise of 200 counts as -56. At s
    // = 1 a difference of 40 gives √(1 + 8) = 3, and a level step gives 1; at s = 0 the result is
    // 1 whatever the heights.
    const auto step = [&](int32_t next, int32_t here) {
        const int32_t d = static_cast<int8_t>(static_cast<uint8_t>(next - here));
        return std::sqrt(1 + 0.005 * s * d * d);
    };
    // Source positions in 16.16 fixed point, relative to the map's origin. The passes never write
    // the last sample of a line, which stays 0; that does no harm because the drawing loop below
    // leaves out the map's outermost rows and columns.
    std::vector<int32_t> X(static_cast<size_t>(w * h)), Y(static_cast<size_t>(w * h));
    // One pass along a line of n samples (h(i) and the spacing it gets).
    const auto pass = [&](int32_t n, auto&& at, auto&& put) {
        int32_t i = 0;
        while (i < n - 1) {
            // A zero height maps to its own position, so flat parts of the map don't move the
            // picture. It also ends a run, and the next non-zero sample starts a new one with its
            // own scale.
            if (at(i) == 0) {
                put(i, i << 16);
                ++i;
                continue;
            }
            const int32_t start = i;
            double sum = 0;
            int32_t count = 0;
            // Stopping at n - 1 keeps at(i + 1) inside the line. The step down into the zero that
            // ends the run is counted as well.
            for (; i < n - 1 && at(i) != 0; ++i, ++count)
                sum += step(at(i + 1), at(i));
            // Scales the run so that its steps add up to its own number of samples: the picture is
            // stretched within the run but its ends stay put. The factor 0.5 is there because pos
            // advances twice per sample.
            const double k = 0.5 * count / sum;
            double pos = start - 0.5;
            // Advancing by half a step before and after the store puts the position at the middle
            // of the sample's step. For a run from 3 with steps 1 and 3, k = 2 × 0.5 ÷ 4 = 0.25:
            // pos goes from 2.5 to 2.75 (stored), 3.0, 3.75 (stored) and ends at 4.5, just where
            // two unscaled samples would end. Equal steps give back the sample's own position.
            for (int32_t j = start; j < i; ++j) {
                const double t = step(at(j + 1), at(j));
                pos += t * k;
                put(j, roundNearest(pos * 65536));
                pos += t * k;
            }
        }
    };
    // Columns give the vertical positions and rows the horizontal ones. The two passes are
    // independent, both working from the heights alone.
    for (int32_t c = 0; c < w; ++c)
        pass(h, [&](int32_t r) { return height(c, r); }, [&](int32_t r, int32_t v) { Y[static_cast<size_t>(r * w + c)] = v; });
    for (int32_t r = 0; r < h; ++r)
        pass(w, [&](int32_t c) { return height(c, r); }, [&](int32_t c, int32_t v) { X[static_cast<size_t>(r * w + c)] = v; });
    // The wrapped difference times s is kept as a byte biased by 128. With s from 0 to 1 it stays
    // within -128 to 127, so the mask changes nothing and the callers get the signed value back by
    // subtracting 128.
    const auto slope = [&](int32_t d) { return (roundNearest(static_cast<int8_t>(static_cast<uint8_t>(d)) * s) + 128) & 0xFF; };
    // Turns y, counted from the top, into a storage row. With dst 30 high, a map 9 high and y = 7,
    // base is 14: the map's last stored row, 8, lands on storage row 22, which is row 7 from the
    // top. The same base addresses src, so src must be as high as dst.
    const int32_t base = dst.height - h - y;
    // The outermost ring of the map is not drawn, because the slopes below read the neighbours on
    // both sides.
    for (int32_t r = 1; r <= h - 2; ++r)
        for (int32_t c = 1; c <= w - 2; ++c) {
            const int32_t dx = x + c, dy = base + r;
            if (dx < 0 || dy < 0 || dx >= dst.width || dy >= dst.height)
                continue;
            int64_t sx = (int64_t{x} << 16) + X[static_cast<size_t>(r * w + c)];
            int64_t sy = (int64_t{base} << 16) + Y[static_cast<size_t>(r * w + c)];
            // Clamping holds the sample point within the source, so a map hanging over an edge
            // repeats the edge pixels. At the very last column or row x1 or y1 would still be one
            // too far, hence the min.
            sx = std::clamp<int64_t>(sx, 0, int64_t{src.width - 1} << 16);
            sy = std::clamp<int64_t>(sy, 0, int64_t{src.height - 1} << 16);
            const auto x0 = static_cast<int32_t>(sx >> 16), y0 = static_cast<int32_t>(sy >> 16);
            const int32_t x1 = std::min(x0 + 1, src.width - 1), y1 = std::min(y0 + 1, src.height - 1);
            // The 16-bit fractions are cut to 15 bits for the weights.
            const BilinearWeights bw = bilinearWeights(static_cast<int32_t>(sx & 0xFFFF) >> 1, static_cast<int32_t>(sy & 0xFFFF) >> 1);
            const auto px = [&](int32_t xx, int32_t yy) { return reinterpret_cast<const uint32_t*>(src.pixels + yy * src.rowBytes)[xx]; };
            // Slopes are differences across two samples, taken from the sample after to the one
            // before. v runs along storage rows, so a positive v means that heights rise towards
            // the top of the picture.
            const int32_t u = slope(height(c + 1, r) - height(c - 1, r)) - 128, v = slope(height(c, r + 1) - height(c, r - 1)) - 128;
            // Flat ground gives 25 ÷ 25 - 1 = 0, so it keeps its brightness. Slopes with positive
            // u and negative v can get lighter, and the opposite ones get darker.
            const int32_t light = roundNearest(((u - v + 25) / std::sqrt(u * u + v * v + 625.0) - 1) * 57.735026);
            uint32_t out = 0;
            for (int k = 0; k < 4; ++k) {
                const int32_t sum = bw.w00 * static_cast<int32_t>(byteAt(px(x0, y0), k)) + bw.w10 * static_cast<int32_t>(byteAt(px(x1, y0), k)) +
                                    bw.w01 * static_cast<int32_t>(byteAt(px(x0, y1), k)) + bw.w11 * static_cast<int32_t>(byteAt(px(x1, y1), k));
                // The light is added after the interpolation has been rounded, to all four bytes
                // alike, and clamped so that no byte spills into the next.
                out |= static_cast<uint32_t>(std::clamp(bilinearChannel(sum) + light, 0, 255)) << (8 * k);
            }
            reinterpret_cast<uint32_t*>(dst.pixels + dy * dst.rowBytes)[dx] = out;
        }
}

} // namespace

// Also pins down the rectangle: right and bottom are exclusive, so {1, 1, 8, 4} writes (7, 3) but
// leaves (8, 4). For a = 254 the lowest byte is (192 × 255 + 64) >> 8 = 191.
TEST_F(EffectsTest, CrossFadeCopiesAtZeroAndWeighsByTheRuleAbove)
{
    Surface src = image(9, 5), p = image(9, 5), dst = image(9, 5);
    fillWord(src, 0x10203040);
    fillWord(p, 0xF0E0D0C0);
    fillWord(dst, 0x01010101);
    crossFade(dst, src, p, {1, 1, 8, 4}, 0);
    EXPECT_EQ(*pixelAt(dst, 1, 1), 0x10203040u);
    EXPECT_EQ(*pixelAt(dst, 7, 3), 0x10203040u);
    EXPECT_EQ(*pixelAt(dst, 0, 0), 0x01010101u);
    EXPECT_EQ(*pixelAt(dst, 8, 4), 0x01010101u);
    // a = 254 weighs p by 255/256 and src by 1/256, every byte.
    crossFade(dst, src, p, surfaceRect(dst), 254);
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(byteAt(*pixelAt(dst, 4, 2), k), (byteAt(0xF0E0D0C0, k) * 255 + byteAt(0x10203040, k)) >> 8) << k;
    // An empty rectangle does nothing.
    fillWord(dst, 7);
    crossFade(dst, src, p, {3, 3, 3, 4}, 100);
    EXPECT_EQ(*pixelAt(dst, 3, 3), 7u);
}

TEST_F(EffectsTest, AlphaBlendLeavesUnderZeroAndCopiesUnderFull)
{
    Surface dst = image(6, 1), src = image(6, 1);
    fillWord(dst, 0x55443322);
    // The alphas take in both ends and both sides of the middle, where a >> 7 turns from 0 to 1.
    const uint32_t sources[6] = {0x00FFFFFF, 0xFF102030, 0x80FF0000, 0x7F00FF00, 0x01FFFFFF, 0xFE000000};
    for (int32_t x = 0; x < 6; ++x)
        *pixelAt(src, x, 0) = sources[x];
    alphaBlend(dst, src);
    EXPECT_EQ(*pixelAt(dst, 0, 0), 0x55443322u);
    EXPECT_EQ(*pixelAt(dst, 1, 0), 0xFF102030u);
    for (int32_t x = 2; x < 6; ++x) {
        // Adding a >> 7 stretches the alpha to a weight out of 256: 0x7F stays 127, 0x80 becomes
        // 129, and 0xFF would become 256, a plain copy. For the third pixel, byte 2 is (255 × 129
        // + 68 × 127) >> 8 = 162. The fourth byte is mixed by the same rule.
        const uint32_t a = sources[x] >> 24, w = a + (a >> 7);
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(byteAt(*pixelAt(dst, x, 0), k), (byteAt(sources[x], k) * w + byteAt(0x55443322, k) * (256 - w)) >> 8)
                << x << " byte " << k;
    }
}

TEST_F(EffectsTest, TintCopyOverBlackGivesTheToolbarGrey)
{
    Surface src = image(20, 10), dst = image(8, 4);
    fillWord(src, 0);
    tintCopy(dst, src, 3, 2, rgb(192, 192, 192), 45);
    // 192 × 211 ÷ 256 = 158.25; the fourth byte of the colour is 0.
    EXPECT_EQ(*pixelAt(dst, 0, 0), 0x009E9E9Eu);
    EXPECT_EQ(*pixelAt(dst, 7, 3), 0x009E9E9Eu);
    // Red stays in its place: RGB(200, 0, 0) at weight 0 is pixel 0x00C80000.
    tintCopy(dst, src, 0, 0, rgb(200, 0, 0), 0);
    EXPECT_EQ(*pixelAt(dst, 2, 2), 0x00C80000u);
    // A block that reaches beyond the source fills only what it has.
    fillWord(dst, 0x12345678);
    // From (15, 8) a 20 × 10 source has 5 columns and 2 rows left, so dst is written in columns 0
    // to 4 and rows 0 to 1 and keeps its old word elsewhere.
    tintCopy(dst, src, 15, 8, rgb(0, 0, 0), 255);
    EXPECT_EQ(*pixelAt(dst, 4, 1), 0u);
    EXPECT_EQ(*pixelAt(dst, 5, 1), 0x12345678u);
    EXPECT_EQ(*pixelAt(dst, 4, 2), 0x12345678u);
}

// Equal neighbours give a difference of 0, hence 128 in the three low bytes and 0 in the fourth.
// The borders must agree too, although they lack some neighbours.
TEST_F(EffectsTest, EmbossOfAUniformImageIsMidGrey)
{
    Surface src = image(13, 7), dst = image(13, 7);
    fillWord(src, 0x00336699);
    emboss(dst, src, surfaceRect(src));
    for (int32_t y = 0; y < 7; ++y)
        for (int32_t x = 0; x < 13; ++x)
            ASSERT_EQ(*pixelAt(dst, x, y), 0x00808080u) << x << ", " << y;
}

TEST_F(EffectsTest, EmbossTakesUpLeftFromDownRight)
{
    // A ramp of grey: g rises by 8 per column and 4 per row.
    Surface src = image(6, 5), dst = image(6, 5);
    for (int32_t y = 0; y < 5; ++y)
        for (int32_t x = 0; x < 6; ++x) {
            const auto v = static_cast<uint32_t>(40 + 8 * x + 4 * y);
            *pixelAt(src, x, y) = v * 0x010101u;
        }
    // Blue and green are shifted down together and red apart, so two fractions are dropped.
    // Summing all three before the shift could give a grey one higher.
    const auto grey = [&](int32_t x, int32_t y) {
        const uint32_t p = *pixelAt(src, x, y);
        return static_cast<int32_t>(((29 * byteAt(p, 0) + 150 * byteAt(p, 1)) >> 8) + ((76 * byteAt(p, 2)) >> 8));
    };
    emboss(dst, src, surfaceRect(src));
    for (int32_t y = 0; y < 5; ++y)
        for (int32_t x = 0; x < 6; ++x) {
            // In the left column a pixel stands in for its own up-left neighbour; in the top row
            // the neighbour is the one to the left in the same row. The right column and bottom
            // row mirror this.
            const int32_t ul = x == 0 ? grey(x, y) : grey(x - 1, y == 0 ? y : y - 1);
            const int32_t dr = x == 5 ? grey(x, y) : grey(x + 1, y == 4 ? y : y + 1);
            // At (1, 1) the greys are 38 up-left and 63 down-right: 25 >> 2 = 6, so the low bytes
            // are 134 and the fourth is 6. A grey is at most 253, which keeps v between 64 and 191
            // and so within its byte.
            const int32_t v = ((dr - ul) >> 2) + 128;
            const uint32_t expected = static_cast<uint32_t>(v) * 0x010101u | static_cast<uint32_t>(std::max((dr - ul) >> 2, 0)) << 24;
            ASSERT_EQ(*pixelAt(dst, x, y), expected) << x << ", " << y;
        }
}

// Pixels of dst just outside the rectangle count as greys already made, which is why they are used
// as they stand and not converted. The shift rounds downwards, so the two opposite corners differ
// from 128 by 21 and 20.
TEST_F(EffectsTest, EmbossReadsNeighboursOutsideTheRectangleFromDst)
{
    Surface src = image(8, 8), dst = image(8, 8);
    fillWord(src, 0x00505050);
    fillWord(dst, 0x00A0A0A0); // outside the rectangle, dst is not grey of src
    emboss(dst, src, {2, 2, 6, 6});
    // Grey of 0x50 is 55 + 23 = 78. The rectangle's top-left takes its
    // up-left neighbour from dst: (78 − 160) >> 2 = −21.
    EXPECT_EQ(byteAt(*pixelAt(dst, 2, 2), 0), 107u);
    // Inside, both neighbours are grey of src.
    EXPECT_EQ(byteAt(*pixelAt(dst, 3, 3), 0), 128u);
    // Its bottom-right takes its down-right neighbour from dst: (160 − 78) >> 2 = 20.
    EXPECT_EQ(byteAt(*pixelAt(dst, 5, 5), 0), 148u);
    EXPECT_EQ(*pixelAt(dst, 1, 1), 0x00A0A0A0u);
}

TEST_F(EffectsTest, ALensOfZeroHeightsCopiesTheInterior)
{
    const unsigned seed = testSeed();
    SCOPED_TRACE(seed);
    std::mt19937 random(seed);
    Surface src = image(40, 30), dst = image(40, 30), map = image(12, 9, 8);
    fillRandom(src, random);
    fillWord(dst, 0x11111111);
    // Without heights there is neither displacement nor light, so the strength must not matter.
    // dst is filled once before the loop: its border has to survive all three runs.
    for (const double s : {0.0, 0.5, 1.0}) {
        SCOPED_TRACE(s);
        lensOverlay(map, dst, src, 5, 7, s);
        for (int32_t y = 0; y < 30; ++y)
            for (int32_t x = 0; x < 40; ++x) {
                // The map's interior: columns 1 … 10, rows 1 … 7 from the top at (5, 7).
                const bool interior = x >= 6 && x <= 15 && y >= 8 && y <= 14;
                ASSERT_EQ(*pixelAt(dst, x, y), interior ? *pixelAt(src, x, y) : 0x11111111u) << x << ", " << y;
            }
    }
}

// At strength 0 all steps are 1 and all slopes 0, so even a high hill leaves each position and
// brightness as it was. The loops cover the map's interior, leaving out its outer ring.
TEST_F(EffectsTest, AtStrengthZeroEveryLensCopies)
{
    Surface src = image(64, 48), dst = image(64, 48);
    std::mt19937 random(7);
    fillRandom(src, random);
    const Surface map = hill(30, 20, 120);
    lensOverlay(map, dst, src, 10, 12, 0.0);
    for (int32_t y = 13; y < 12 + 19; ++y)
        for (int32_t x = 11; x < 10 + 29; ++x)
            ASSERT_EQ(*pixelAt(dst, x, y), *pixelAt(src, x, y)) << x << ", " << y;
}

// Checks the light formula by itself, from two signed slopes. For (-128, 127) it is (-230 ÷ √33138
// - 1) × 57.735026 = -130.7, which rounds to -131.
TEST_F(EffectsTest, TheLightOfTheLens)
{
    EXPECT_EQ(lensLight(0, 0), 0);
    EXPECT_GT(lensLight(25, -25), 0);
    EXPECT_EQ(lensLight(25, -25), 42); // (75 ÷ √1875 − 1) × 57.735026
    EXPECT_LT(lensLight(-25, 25), 0);
    // The steepest slope facing away falls below a signed byte and is kept whole.
    EXPECT_EQ(lensLight(-128, 127), -131);
}

TEST_F(EffectsTest, TheLensFollowsItsRule)
{
    const unsigned seed = testSeed();
    SCOPED_TRACE(seed);
    std::mt19937 random(seed);
    Surface src = image(90, 70);
    fillRandom(src, random);
    struct Case {
        const char* name;
        Point size;
        Point at;
        int kind; // 0 hill, 1 random heights, 2 random with zero patches, 3 low hill
    };
    // Negative positions and maps reaching past the 90 × 70 view exercise the clipping and the
    // clamped source positions. The zero patches break lines into several runs, each scaled by
    // itself.
    const Case cases[] = {
        {"a hill inside", {50, 40}, {20, 10}, 0},
        {"a hill over the left and top edges", {50, 40}, {-17, -9}, 0},
        {"a hill over the right and bottom edges", {60, 45}, {55, 40}, 0},
        {"rough heights", {40, 33}, {8, 12}, 1},
        {"patches of zero", {64, 50}, {3, 4}, 2},
        {"a map larger than the view", {120, 90}, {-10, -8}, 2},
        {"a hill of odd width", {77, 41}, {6, 13}, 0},
        {"a low wide hill, gentle everywhere", {89, 45}, {0, 11}, 3},
        {"patches of zero, odd width", {53, 37}, {31, 2}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Surface map = c.kind == 0 || c.kind == 3 ? hill(c.size.x, c.size.y, c.kind == 0 ? 110 : 14) : image(c.size.x, c.size.y, 8);
        // Kind 2 zeroes blocks of 7 × 5 samples, one in three along each direction: in the top
        // blocks columns 0 to 6 are zero, 7 to 20 random, and 21 to 27 zero again.
        if (c.kind == 1 || c.kind == 2)
            for (int32_t yy = 0; yy < c.size.y; ++yy)
                for (int32_t xx = 0; xx < c.size.x; ++xx)
                    surfaceRow(map, yy)[xx] = c.kind == 2 && ((xx / 7 + yy / 5) % 3 == 0) ? 0 : static_cast<uint8_t>(random());
        for (const double strength : {0.0, 0.37, 1.0}) {
            SCOPED_TRACE(strength);
            Surface expected = image(90, 70), got = image(90, 70);
            // Both pictures start from the same word, so pixels that the lens must leave alone
            // take part in the comparison.
            fillWord(expected, 0x01020304);
            fillWord(got, 0x01020304);
            referenceLens(map, expected, src, c.at.x, c.at.y, strength);
            struct Variant {
                const char* name;
                PixelPath path;
                PixelLoopLimit limit;
            };
            for (const Variant v : {Variant{"widest", PixelPath::fastest, PixelLoopLimit::none},
                                    Variant{"packed", PixelPath::fastest, PixelLoopLimit::sse2},
                                    Variant{"portable", PixelPath::portable, PixelLoopLimit::none}}) {
                SCOPED_TRACE(v.name);
                // The limit outlasts the call, so it is put back to none right after the drawing;
                // otherwise later effects would run with the capped loops.
                limitEffectLoops(v.limit);
                lensOverlay(map, got, src, c.at.x, c.at.y, strength, v.path);
                limitEffectLoops(PixelLoopLimit::none);
                EXPECT_TRUE(sameBytes(got, expected));
            }
        }
    }
}

TEST_F(EffectsTest, ALitLensBrightensTheSlopesTowardsTheLight)
{
    Surface src = image(80, 60), dst = image(80, 60);
    // In a picture of one colour the displacement can't be seen, so a changed byte comes from the
    // light alone.
    fillWord(src, 0x00606060);
    const Surface map = hill(60, 40, 100);
    lensOverlay(map, dst, src, 10, 10, 1.0);
    // Rows are in storage order: the map's first stored row is its bottom one,
    // so its upper left lies at high storage rows and low columns.
    const uint32_t upperLeft = *pixelAt(dst, 10 + 18, 10 + 12), lowerRight = *pixelAt(dst, 10 + 42, 10 + 28);
    EXPECT_GT(byteAt(upperLeft, 0), 0x60u);
    EXPECT_LT(byteAt(lowerRight, 0), 0x60u);
    // The flat top of nothing and the flat board around: unchanged.
    EXPECT_EQ(*pixelAt(dst, 10 + 2, 10 + 2), 0x00606060u);
}

// Heights are biased by 128, which therefore adds nothing. Each colour byte is clamped by itself:
// 0xF0 + 38 stops at 255 and 0x10 - 38 at 0.
TEST_F(EffectsTest, AddBrightnessAddsTheScaledHeight)
{
    Surface dst = image(3, 1), heights = image(3, 1, 8);
    fillWord(dst, 0x7F10F080);
    surfaceRow(heights, 0)[0] = 128;
    surfaceRow(heights, 0)[1] = 255;
    surfaceRow(heights, 0)[2] = 0;
    addBrightness(dst, heights, 0.3);
    EXPECT_EQ(*pixelAt(dst, 0, 0), 0x7F10F080u);
    // round(127 × 0.3) = 38, round(−128 × 0.3) = −38; clamped; the fourth byte stays.
    EXPECT_EQ(*pixelAt(dst, 1, 0), 0x7F36FFA6u);
    EXPECT_EQ(*pixelAt(dst, 2, 0), 0x7F00CA5Au);
}

TEST_F(EffectsTest, PackedAndPortablePathsGiveTheSameBytes)
{
    const unsigned seed = testSeed();
    SCOPED_TRACE(seed);
    std::mt19937 random(seed);
    // The sizes run from a single pixel to a full 64 columns, with odd widths and heights among
    // them, so that short rows and row ends are compared as well.
    for (const Point size : {Point{1, 1}, Point{3, 2}, Point{17, 9}, Point{64, 33}}) {
        SCOPED_TRACE(testing::Message() << size.x << " x " << size.y);
        Surface a = image(size.x, size.y), b = image(size.x, size.y), c = image(size.x, size.y);
        fillRandom(a, random);
        fillRandom(b, random);
        fillRandom(c, random);
        const Rect rect{0, 0, size.x, size.y};
        // An inset rectangle, {16, 8, 52, 28} for 64 × 33. For the two smallest sizes it is the
        // whole picture.
        const Rect inner{size.x / 4, size.y / 4, size.x - size.x / 5, size.y - size.y / 6};
        // Both runs start from a copy of c, because some effects read the destination: the blend
        // mixes with it and the emboss takes neighbours from it.
        const auto both = [&](const char* name, auto&& run) {
            SCOPED_TRACE(name);
            Surface fast = copySurface(c), portable = copySurface(c);
            run(fast, PixelPath::fastest);
            run(portable, PixelPath::portable);
            EXPECT_TRUE(sameBytes(fast, portable));
        };
        for (const int32_t w : {0, 1, 45, 127, 128, 200, 255}) {
            SCOPED_TRACE(w);
            both("tint", [&](Surface& d, PixelPath p) { tintCopy(d, a, 0, 0, rgb(192, 17, 250), w, p); });
            both("cross-fade", [&](Surface& d, PixelPath p) { crossFade(d, a, b, inner, w, p); });
        }
        both("alpha", [&](Surface& d, PixelPath p) { alphaBlend(d, a, p); });
        both("emboss", [&](Surface& d, PixelPath p) { emboss(d, a, rect, p); });
        both("emboss inside", [&](Surface& d, PixelPath p) { emboss(d, a, inner, p); });
        Surface heights = image(size.x, size.y, 8);
        fillRandom(heights, random);
        both("brightness", [&](Surface& d, PixelPath p) { addBrightness(d, heights, 0.37, p); });
        // At least 3 × 3, the smallest map that has an interior sample to draw.
        const Surface map = hill(std::max(size.x - 3, 3), std::max(size.y - 2, 3), 90);
        for (const double s : {0.0, 0.3, 1.0}) {
            SCOPED_TRACE(s);
            both("lens", [&](Surface& d, PixelPath p) { lensOverlay(map, d, a, 1, 1, s, p); });
            both("lens reaching beyond", [&](Surface& d, PixelPath p) { lensOverlay(map, d, a, -5, size.y / 2, s, p); });
            both("rough lens", [&](Surface& d, PixelPath p) { lensOverlay(heights, d, a, 0, 0, s, p); });
        }
    }
}

// The calls cover sources of another size, an empty source, heights that aren't 8-bit, a source
// block wholly outside and a rectangle beyond the picture. All of them work on the same dst, which
// must still hold its first word at the end.
TEST_F(EffectsTest, BadArgumentsDrawNothing)
{
    Surface dst = image(4, 4), other = image(5, 4), grey = image(4, 4, 8), empty;
    fillWord(dst, 0x01020304);
    alphaBlend(dst, other);
    crossFade(dst, other, other, surfaceRect(dst), 9);
    emboss(dst, empty, surfaceRect(dst));
    lensOverlay(grey, dst, other, 0, 0, 1);
    addBrightness(dst, other, 1);
    tintCopy(dst, empty, 0, 0, 0, 0);
    tintCopy(dst, other, 100, -100, 0, 0);
    emboss(dst, dst, {10, 10, 20, 20});
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 4; ++x)
            ASSERT_EQ(*pixelAt(dst, x, y), 0x01020304u);
}

// At level 255 the board's weight is 0, so the effect picture is the relief alone. The effect
// covers the whole view and therefore lists no rectangles.
TEST_F(EffectsTest, ThePauseReliefFadesOverTheBoard)
{
    auto board = makeBoard({.viewSize = {120, 90}});
    BoardView& view = board->view;
    compose(view);
    view.effectKind = EffectKind::pauseRelief;
    setEffectLevel(view, 255);
    ASSERT_TRUE(view.effectActive);
    compose(view);
    Surface relief = copySurface(view.back);
    emboss(relief, view.back, surfaceRect(view.back));
    EXPECT_TRUE(sameBytes(view.effect, relief));
    EXPECT_EQ(view.effectRectCount, 0);
    // Halfway: the relief and the board mixed by 255 − level.
    setEffectLevel(view, 128);
    compose(view);
    Surface mixed = copySurface(view.back);
    crossFade(mixed, relief, view.back, surfaceRect(mixed), 127);
    EXPECT_TRUE(sameBytes(view.effect, mixed));
    // A change of the board while paused reaches the relief too.
    Piece& p = *board->puzzle.zFront;
    placePiece(*board, pieceIndex(board->puzzle, p), 5, 5);
    // Marks the whole view as changed, so the next compose redraws view.back and must derive the
    // relief from it again. The expected relief can go into the old surface because the emboss
    // overwrites all of it.
    invalidate(view, viewRect(view), true);
    compose(view);
    emboss(relief, view.back, surfaceRect(view.back));
    mixed = copySurface(view.back);
    crossFade(mixed, relief, view.back, surfaceRect(mixed), 127);
    EXPECT_TRUE(sameBytes(view.effect, mixed));
}

TEST_F(EffectsTest, TheVictoryLensIsCentredInTheView)
{
    auto board = makeBoard({.viewSize = {120, 90}});
    BoardView& view = board->view;
    compose(view);
    // The overlay has to be in place before the level is set, since that step already works out
    // the rectangle from its size: (120 - 50) ÷ 2 = 35 and (90 - 30) ÷ 2 = 30.
    view.overlay = hill(50, 30, 100);
    view.effectKind = EffectKind::victoryText;
    setEffectLevel(view, 200);
    ASSERT_TRUE(view.effectActive);
    EXPECT_EQ(view.effectRects[0], (Rect{35, 30, 85, 60}));
    compose(view);
    Surface expected = copySurface(view.back);
    // The strength is the level as a fraction of 255. This must come before the level drops to 0,
    // which releases the overlay's pixels.
    lensOverlay(view.overlay, expected, view.back, 35, 30, 200 / 255.0);
    EXPECT_TRUE(sameBytes(view.effect, expected));
    setEffectLevel(view, 0);
    EXPECT_FALSE(view.overlay.pixels);
}
