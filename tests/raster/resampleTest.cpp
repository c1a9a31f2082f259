// resampleTest.cpp: matrices, polygon clipping and the resampler's three modes, packed and portable.
#include "raster/resample.h"

#include "raster/numeric.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

// GoogleTest finds PrintTo through the namespace of its argument, so this stays outside the
// unnamed namespace below. Without it a failed comparison of points would print raw bytes.
static void PrintTo(const PathPoint& p, std::ostream* os) { *os << "(" << p.x << ", " << p.y << ")"; }

namespace {

// A 24-bit surface whose pixel (x, memory row y) is given by colour(x, y, channel).
template <typename F>
Surface makePicture(int32_t width, int32_t height, F colour)
{
    Surface s;
    EXPECT_TRUE(createSurface(s, width, height, 24));
    // Colours are asked for row by row, then by column and channel, so a colour function that
    // draws from a generator fills the picture in a fixed order. The cast to a byte wraps, so
    // colour must return 0 to 255.
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            for (int c = 0; c < 3; ++c)
                s.pixels[y * s.rowBytes + 3 * x + c] = static_cast<uint8_t>(colour(x, y, c));
    return s;
}

// Each channel is drawn from the caller's generator, which moves on: a picture made later from the
// same generator depends on the ones before it.
Surface randomPicture(std::mt19937& random, int32_t width, int32_t height)
{
    std::uniform_int_distribution<int> byte(0, 255);
    return makePicture(width, height, [&](int32_t, int32_t, int) { return byte(random); });
}

// Smooth colours with a little noise, as photographs are.
Surface photoLikePicture(std::mt19937& random, int32_t width, int32_t height)
{
    std::uniform_int_distribution<int> noise(-6, 6);
    return makePicture(width, height, [&](int32_t x, int32_t y, int c) {
        // The waves span 38 to 218 and the noise adds at most 6 either way, so values stay within
        // about 32 to 224 and the clamp does not flatten them. Adding c shifts the phase, so the
        // three channels differ.
        const double v = 128 + 90 * std::sin(x * 0.05 + c) * std::cos(y * 0.04 - c);
        return std::clamp(static_cast<int>(v) + noise(random), 0, 255);
    });
}

// Reads one channel byte with no range check, so x, the row and c must lie inside the surface.
// Rows are counted in memory order.
uint8_t at(const Surface& s, int32_t x, int32_t memoryRow, int c)
{
    return s.pixels[memoryRow * s.rowBytes + 3 * x + c];
}

Matrix3 scaling(double sx, double sy)
{
    Matrix3 m = identityMatrix;
    scaleMatrix(m, sx, sy);
    return m;
}

// The destination that holds the whole scaled picture, each side rounded to a pixel: 301 × 203 at
// 0.675 is 203.175 × 137.025, which gives 203 × 137.
Rect scaledRect(const Surface& s, double sx, double sy)
{
    return {0, 0, roundNearest(s.width * sx), roundNearest(s.height * sy)};
}

// Base 0 lets the variable hold decimal, 0x hexadecimal or 0-prefixed octal. Text that is no
// number gives seed 0, and an unset variable gives a fresh random seed.
uint32_t seedFromEnvironment()
{
    const char* text = std::getenv("TILVERN_TEST_SEED");
    return text ? static_cast<uint32_t>(std::strtoul(text, nullptr, 0)) : std::random_device{}();
}

} // namespace

TEST(Matrix3, ScaleMultiplyInvert)
{
    Matrix3 m = identityMatrix;
    scaleMatrix(m, 2, 3);
    const MappedPoint p = mapPoint(m, 1, 1);
    EXPECT_EQ(p.x, 2);
    EXPECT_EQ(p.y, 3);
    // Scaling acts on the source axes: the first and second columns.
    Matrix3 t{{1, 0, 10, 0, 1, 20, 0, 0, 1}};
    // The translation of 10 must survive: had the scale been applied after the matrix instead of
    // before it, the third column would read 20.
    scaleMatrix(t, 2, 1);
    EXPECT_EQ(t.m, (std::array<double, 9>{2, 0, 10, 0, 1, 20, 0, 0, 1}));

    // this × other: other acts first.
    Matrix3 translate{{1, 0, 5, 0, 1, 7, 0, 0, 1}};
    // The point (1, 1) is first scaled to (2, 4), then moved by (5, 7) to (7, 11). The other order
    // would give (12, 32).
    multiplyMatrix(translate, scaling(2, 4));
    const MappedPoint q = mapPoint(translate, 1, 1);
    EXPECT_EQ(q.x, 7);
    EXPECT_EQ(q.y, 11);

    EXPECT_EQ(matrixDeterminant(translate), 8);
    Matrix3 inverse = translate;
    // The matrix is inverted in place, and the return value is the determinant from before the
    // inversion, 2 × 4 = 8, not that of the inverse.
    EXPECT_EQ(invertMatrix(inverse), 8);
    const MappedPoint back = mapPoint(inverse, 7, 11);
    EXPECT_DOUBLE_EQ(back.x, 1);
    EXPECT_DOUBLE_EQ(back.y, 1);
    Matrix3 product = inverse;
    multiplyMatrix(product, translate);
    for (size_t i = 0; i < 9; ++i)
        EXPECT_NEAR(product.m[i], identityMatrix.m[i], 1e-15) << i;

    // A singular matrix stays as it is.
    Matrix3 flat{{1, 2, 0, 2, 4, 0, 0, 0, 1}};
    const Matrix3 before = flat;
    // The determinant is 1 × 4 - 2 × 2 = 0. The returned 0 is how a caller learns that no inverse
    // was written.
    EXPECT_EQ(invertMatrix(flat), 0);
    EXPECT_EQ(flat.m, before.m);
    Matrix3 copy;
    copyMatrix(copy, translate);
    EXPECT_EQ(copy.m, translate.m);
}

TEST(ClipPolygon, AgainstTheFourSides)
{
    struct Case {
        const char* name;
        std::vector<PathPoint> polygon;
        std::vector<PathPoint> clipped;
    };
    const Rect r{0, 0, 10, 10};
    // Expected points are compared in order, starting point included. In the last case the side
    // from (-4, 5) to (5, -4) follows x + y = 1, so it enters at (0, 1) and leaves at (1, 0); both
    // outer points go, and the triangle becomes five points.
    const std::vector<Case> cases = {
        {"inside", {{1, 1}, {9, 1}, {9, 9}, {1, 9}}, {{1, 1}, {9, 1}, {9, 9}, {1, 9}}},
        {"overlapping the right side", {{5, 2}, {15, 2}, {15, 8}, {5, 8}}, {{5, 2}, {10, 2}, {10, 8}, {5, 8}}},
        {"covering all of it", {{-5, -5}, {15, -5}, {15, 15}, {-5, 15}}, {{0, 10}, {0, 0}, {10, 0}, {10, 10}}},
        {"outside", {{20, 20}, {30, 20}, {30, 30}}, {}},
        {"a corner cut off", {{-4, 5}, {5, -4}, {5, 5}}, {{0, 5}, {0, 1}, {1, 0}, {5, 0}, {5, 5}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(clipPolygonToRect(c.polygon, r), c.clipped);
    }
    // Repeated points are kept once.
    const std::vector<PathPoint> repeated = clipPolygonToRect(std::vector<PathPoint>{{1, 1}, {1, 1}, {5, 1}, {5, 5}}, r);
    EXPECT_EQ(repeated.size(), 3u);
}

TEST(Resample, BoardViewModeChoice)
{
    struct Case {
        const char* name;
        double zoomX;
        double zoomY;
        ResampleMode mode;
    };
    // What decides is the change in size in pixels on either axis, with 5 already enough to leave
    // nearest mode. The boundary case uses the 1024 side because 5 / 1024 is exact in binary, so
    // the product is exactly 5 and no rounding blurs the comparison.
    constexpr Case cases[] = {
        {"unzoomed", 1, 1, ResampleMode::nearest},
        {"1.002: 3.84 pixels on 1920", 1.002, 1.002, ResampleMode::nearest},
        {"1.003: 5.76 pixels", 1.003, 1.003, ResampleMode::bilinearPreShrink},
        {"exactly 5 pixels on the height", 1, 1 + 5.0 / 1024, ResampleMode::bilinearPreShrink},
        {"zoomed out", 2.0 / 3, 2.0 / 3, ResampleMode::bilinearPreShrink},
        {"zoomed in", 1.5, 1.5, ResampleMode::bilinearPreShrink},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(zoomResampleMode(c.zoomX, c.zoomY, 1920, 1024), c.mode);
    }
}

TEST(Resample, IdentityCopiesInNearestMode)
{
    std::mt19937 random(7);
    const Surface source = randomPicture(random, 37, 23);
    // The second rectangle starts at (5, 3), so output pixel (0, 0) must be source pixel (5, 3).
    // It catches a copy that ignores the rectangle's origin.
    for (const Rect& r : {Rect{0, 0, 37, 23}, Rect{5, 3, 20, 17}}) {
        for (const PixelPath path : {PixelPath::fastest, PixelPath::portable}) {
            const Surface out = resampleImage(source, r, identityMatrix, ResampleMode::nearest, path);
            ASSERT_TRUE(out.pixels);
            EXPECT_EQ(out.width, r.width());
            EXPECT_EQ(out.height, r.height());
            EXPECT_EQ(out.rowBytes, rowBytesFor(r.width(), 24));
            // One spare row before the image rows (and one after).
            EXPECT_EQ(out.pixels - out.storage.get(), out.rowBytes);
            // Only the 3 × width bytes of pixels are compared in each row, as the padding after
            // them is not part of the picture.
            for (int32_t y = 0; y < out.height; ++y)
                ASSERT_EQ(std::memcmp(out.pixels + y * out.rowBytes, source.pixels + (y + r.top) * source.rowBytes + 3 * r.left,
                                      3 * static_cast<size_t>(out.width)),
                          0)
                    << "row " << y;
        }
    }
}

TEST(Resample, HalfScaleAveragesEachBlock)
{
    // Four pixels of 10, 20, 30 and 41 average to 25.25: 25.
    const int values[2][2] = {{10, 20}, {30, 41}};
    const Surface source = makePicture(2, 2, [&](int32_t x, int32_t y, int) { return values[y][x]; });
    for (const PixelPath path : {PixelPath::fastest, PixelPath::portable}) {
        const Surface out = resampleImage(source, {0, 0, 1, 1}, scaling(0.5, 0.5), ResampleMode::bilinearPreShrink, path);
        ASSERT_TRUE(out.pixels);
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(at(out, 0, 0, c), 25);
    }
}

TEST(Resample, FactorTenDecimates)
{
    // n = roundNearest(4.9) = 5: each output pixel averages five pixels and
    // the next one starts ten further on.
    const Surface source = makePicture(20, 3, [](int32_t x, int32_t, int c) { return 10 * x + c; });
    for (const PixelPath path : {PixelPath::fastest, PixelPath::portable}) {
        const Surface out = resampleImage(source, {0, 0, 2, 3}, scaling(0.1, 1), ResampleMode::bilinearPreShrink, path);
        ASSERT_TRUE(out.pixels);
        for (int32_t y = 0; y < 3; ++y) {
            // Pixels 0 to 4 hold 0, 10, 20, 30 and 40, which average to 20. Averaging all ten
            // would give 45 here and 145 for the next pixel, so these values show that the second
            // half of each step is skipped.
            EXPECT_EQ(at(out, 0, y, 0), 20);  // pixels 0 … 4
            EXPECT_EQ(at(out, 1, y, 0), 120); // pixels 10 … 14
            EXPECT_EQ(at(out, 1, y, 2), 122);
        }
    }
}

TEST(Resample, NothingCoveredGivesNoSurface)
{
    std::mt19937 random(3);
    const Surface source = randomPicture(random, 20, 10);
    for (const ResampleMode mode : {ResampleMode::nearest, ResampleMode::bilinearPreShrink, ResampleMode::bilinear}) {
        SCOPED_TRACE(static_cast<int>(mode));
        EXPECT_FALSE(resampleImage(source, {500, 500, 600, 600}, identityMatrix, mode).pixels);
        EXPECT_FALSE(resampleImage(source, {500, 500, 600, 600}, scaling(0.5, 0.5), mode).pixels);
        // The last column asked for is -3. Bilinear mode still covers column -1, as the next test
        // shows, so a right edge of 0 would give a surface there.
        EXPECT_FALSE(resampleImage(source, {-100, 0, -2, 10}, identityMatrix, mode).pixels);
        // Arguments it does not take.
        EXPECT_FALSE(resampleImage(source, {0, 0, 10, 10}, Matrix3{{1, 2, 0, 2, 4, 0, 0, 0, 1}}, mode).pixels);
        EXPECT_FALSE(resampleImage(source, {0, 0, 10, 10}, scaling(NAN, 1), mode).pixels);
        EXPECT_FALSE(resampleImage(source, {0, 0, 0, 10}, identityMatrix, mode).pixels);
        EXPECT_FALSE(resampleImage(Surface{}, {0, 0, 10, 10}, identityMatrix, mode).pixels);
    }
}

TEST(Resample, UncoveredPixelsStayBlackAndBilinearExtendsTheEdge)
{
    const Surface source = makePicture(4, 4, [](int32_t, int32_t, int) { return 200; });
    // The rectangle starts at -3 on both axes, so source pixel (x, y) is found at (x + 3, y + 3)
    // in the output.
    const Rect r{-3, -3, 6, 6};
    const Surface nearest = resampleImage(source, r, identityMatrix, ResampleMode::nearest);
    const Surface bilinear = resampleImage(source, r, identityMatrix, ResampleMode::bilinear);
    ASSERT_TRUE(nearest.pixels && bilinear.pixels);
    for (int32_t y = -3; y < 6; ++y)
        for (int32_t x = -3; x < 6; ++x) {
            const bool inside = x >= 0 && x < 4 && y >= 0 && y < 4;
            // Bilinear mode reaches one column and one row further, on the left and top only: -1
            // is covered but 4 is not. The picture is a flat 200, so a result of 200 at -1 shows
            // that the edge pixel is repeated and not blended with black.
            const bool border = x >= -1 && x < 4 && y >= -1 && y < 4;
            EXPECT_EQ(at(nearest, x + 3, y + 3, 1), inside ? 200 : 0) << x << "," << y;
            EXPECT_EQ(at(bilinear, x + 3, y + 3, 1), border ? 200 : 0) << x << "," << y;
        }
}

namespace {

// The packed loops at their widest, then at 128 bits only where the
// processor has wider ones: both must give the portable loops' bytes.
template <typename Check>
void atBothPackedWidths(Check check)
{
    for (const bool sse2Only : {false, true}) {
        SCOPED_TRACE(sse2Only ? "SSE2 steps only" : "widest steps");
        // The limit outlives this call and affects later resampling, so it is set anew before each
        // run of the check.
        limitResampleToSse2(sse2Only);
        check();
    }
    // Lifts the limit for the tests that follow. A failed ASSERT inside check returns only from
    // the function it stands in, so this line is still reached.
    limitResampleToSse2(false);
}

void comparePathsOnRandomTransforms(uint32_t seed)
{
    // The generator is built from the seed on each call, so both packed widths meet the same 300
    // pictures and transforms.
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> side(1, 70);
    std::uniform_real_distribution<double> unit(0, 1);
    for (int round = 0; round < 300; ++round) {
        const Surface source = randomPicture(random, side(random), side(random));
        Matrix3 transform = identityMatrix;
        // Kind 0 scales both axes alike, 1 scales them separately, 2 adds a rotation and 3 a
        // mirroring.
        const int kind = round % 4;
        // The product of two values from 0 to 1 leans towards 0, so small scales come up more
        // often within the range 0.04 to 3.04, and the shrinking code gets much of the work.
        const double sx = 0.04 + 3 * unit(random) * unit(random);
        const double sy = kind == 0 ? sx : 0.04 + 3 * unit(random) * unit(random);
        if (kind == 2) {
            const double angle = unit(random) * 6.283185307179586;
            transform = Matrix3{{std::cos(angle), -std::sin(angle), 0, std::sin(angle), std::cos(angle), 0, 0, 0, 1}};
        }
        // Scaling acts on the source axes, so for kind 2 the picture is first scaled and then
        // rotated.
        scaleMatrix(transform, sx, sy);
        if (kind == 3)
            transform.m[0] = -transform.m[0]; // mirrored
        // Entries 2 and 5 are the translation, shifted here by up to 20 pixels either way, which
        // puts part or all of some pictures outside the rectangle.
        transform.m[2] += 40 * unit(random) - 20;
        transform.m[5] += 40 * unit(random) - 20;
        // Left and top run from -9 to 9, right and bottom from 5 to 124, so now and then a
        // rectangle is empty, for example with left 8 and right 5. Both paths must then refuse it
        // alike.
        const Rect r{static_cast<int32_t>(-10 + 20 * unit(random)), static_cast<int32_t>(-10 + 20 * unit(random)),
                     static_cast<int32_t>(5 + 120 * unit(random)), static_cast<int32_t>(5 + 120 * unit(random))};
        // Modes repeat every 3 rounds and kinds every 4, so twelve rounds pair each kind with each
        // mode, and 300 rounds do so 25 times. The cast relies on the modes being numbered 0 to 2.
        const ResampleMode mode = static_cast<ResampleMode>(round % 3);
        const Surface fast = resampleImage(source, r, transform, mode, PixelPath::fastest);
        const Surface portable = resampleImage(source, r, transform, mode, PixelPath::portable);
        SCOPED_TRACE("round " + std::to_string(round));
        // Giving no surface is a valid result, but both paths must agree on it before any pixels
        // can be compared.
        ASSERT_EQ(fast.pixels == nullptr, portable.pixels == nullptr);
        if (!fast.pixels)
            continue;
        ASSERT_EQ(fast.width, portable.width);
        ASSERT_EQ(fast.height, portable.height);
        // Spare rows included: both start zeroed and neither may touch them.
        const size_t bytes = static_cast<size_t>(fast.rowBytes) * static_cast<size_t>(fast.height + 2);
        // The storage holds height + 2 rows, so this also compares the row padding and the spare
        // rows, where a packed loop that writes too far would show.
        ASSERT_EQ(std::memcmp(fast.storage.get(), portable.storage.get(), bytes), 0);
    }
}

void comparePathsAtTheBoardZooms()
{
    std::mt19937 random(11);
    const Surface source = photoLikePicture(random, 301, 203);
    for (const double zoom : {0.675, 1.5, 0.25, 0.1, 1.002, 2.0 / 3 * 2.0 / 3}) {
        SCOPED_TRACE(zoom);
        // The zoom picks its own mode: at 1.002 the longer side grows by only 0.6 pixels, under
        // the limit of 5, so that zoom is compared in nearest mode and the others in
        // bilinearPreShrink.
        const ResampleMode mode = zoomResampleMode(zoom, zoom, source.width, source.height);
        const Rect r = scaledRect(source, zoom, zoom);
        const Surface fast = resampleImage(source, r, scaling(zoom, zoom), mode, PixelPath::fastest);
        const Surface portable = resampleImage(source, r, scaling(zoom, zoom), mode, PixelPath::portable);
        ASSERT_TRUE(fast.pixels && portable.pixels);
        const size_t bytes = static_cast<size_t>(fast.rowBytes) * static_cast<size_t>(fast.height + 2);
        EXPECT_EQ(std::memcmp(fast.storage.get(), portable.storage.get(), bytes), 0);
    }
    // Scaled sizes that come out whole: the pre-shrink writes the
    // destination rows directly.
    const Surface even = photoLikePicture(random, 320, 240);
    // For 320 × 240 these zooms give exactly 216 × 162, 160 × 120, 80 × 60 and 32 × 24.
    for (const double zoom : {0.675, 0.5, 0.25, 0.1}) {
        SCOPED_TRACE("whole size at " + std::to_string(zoom));
        const Rect r = scaledRect(even, zoom, zoom);
        const Surface fast = resampleImage(even, r, scaling(zoom, zoom), ResampleMode::bilinearPreShrink, PixelPath::fastest);
        const Surface portable = resampleImage(even, r, scaling(zoom, zoom), ResampleMode::bilinearPreShrink, PixelPath::portable);
        ASSERT_TRUE(fast.pixels && portable.pixels);
        const size_t bytes = static_cast<size_t>(fast.rowBytes) * static_cast<size_t>(fast.height + 2);
        EXPECT_EQ(std::memcmp(fast.storage.get(), portable.storage.get(), bytes), 0);
    }
    // Whole steps along one axis only: rows that shortcut and rows that do not.
    struct Scale {
        double sx;
        double sy;
    };
    // One output pixel steps 1 / scale source pixels: 1 at scale 1, 2 at 0.5, and 2/3 at 1.5,
    // where only every third pixel falls on a whole position. Both bilinear modes run, so the
    // shortcuts are met with and without the pre-shrink.
    for (const Scale& z : {Scale{1, 1.5}, Scale{1, 0.7}, Scale{2, 1.3}, Scale{0.5, 1}, Scale{1.5, 1}, Scale{1, 1}}) {
        for (const ResampleMode mode : {ResampleMode::bilinearPreShrink, ResampleMode::bilinear}) {
            SCOPED_TRACE(std::to_string(z.sx) + " × " + std::to_string(z.sy) + " mode " + std::to_string(static_cast<int>(mode)));
            const Rect r = scaledRect(source, z.sx, z.sy);
            const Surface fast = resampleImage(source, r, scaling(z.sx, z.sy), mode, PixelPath::fastest);
            const Surface portable = resampleImage(source, r, scaling(z.sx, z.sy), mode, PixelPath::portable);
            ASSERT_TRUE(fast.pixels && portable.pixels);
            const size_t bytes = static_cast<size_t>(fast.rowBytes) * static_cast<size_t>(fast.height + 2);
            EXPECT_EQ(std::memcmp(fast.storage.get(), portable.storage.get(), bytes), 0);
        }
    }
}

} // namespace

TEST(Resample, PackedAndPortablePathsAgree)
{
    // The seed is drawn once and shared by both widths. It is printed on each run, so a failure
    // found with a random seed can be repeated.
    const uint32_t seed = seedFromEnvironment();
    std::printf("seed %u (set TILVERN_TEST_SEED to repeat)\n", seed);
    SCOPED_TRACE("seed " + std::to_string(seed));
    atBothPackedWidths([&] { comparePathsOnRandomTransforms(seed); });
}

TEST(Resample, LargerPicturesAgreeAtTheBoardZooms)
{
    // The pictures come from a fixed seed inside the function, so this test is the same on each
    // run, unlike the one above.
    atBothPackedWidths([] { comparePathsAtTheBoardZooms(); });
}

TEST(Resample, PreShrinkStaysCloseToAPlainAreaAverage)
{
    // The reference averages the source area under each output pixel with
    // exact fractional coverage, repeating the last column and row.
    const auto reference = [](const Surface& s, double fx, double fy, int32_t x, int32_t y, int c) {
        double sum = 0;
        double weight = 0;
        // fx and fy are source pixels per output pixel, the inverse of the scale. At scale 0.4, fx
        // is 2.5 and output pixel 1 covers 2.5 to 5: half of source pixel 2 and all of pixels 3
        // and 4.
        const double x0 = x * fx, x1 = (x + 1) * fx, y0 = y * fy, y1 = (y + 1) * fy;
        for (int32_t j = static_cast<int32_t>(y0); j < y1; ++j)
            for (int32_t i = static_cast<int32_t>(x0); i < x1; ++i) {
                // The length that source pixel i, from i to i + 1, shares with the covered span.
                // It is less than 1 only at the two ends.
                const double wx = std::min<double>(i + 1, x1) - std::max<double>(i, x0);
                const double wy = std::min<double>(j + 1, y1) - std::max<double>(j, y0);
                // Rounding can put the end of the span slightly past the picture, so the indices
                // are held to the last column and row to keep the read inside.
                sum += wx * wy * at(s, std::min(i, s.width - 1), std::min(j, s.height - 1), c);
                weight += wx * wy;
            }
        return sum / weight;
    };
    struct Case {
        const char* name;
        double scale;
        double tolerance;
    };
    constexpr Case cases[] = {
        {"half", 0.5, 1.5},
        {"the board's 0.675", 0.675, 1.5},
        {"0.4", 0.4, 1.5},
        {"a quarter", 0.25, 1.5},
        {"0.3 on one axis only", 0.3, 1.5},
    };
    // One generator serves all the cases, so adding or moving a case changes the noise in the
    // pictures after it.
    std::mt19937 random(5);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Surface source = photoLikePicture(random, 160, 120);
        // The case's name decides this: a name containing "one axis" leaves the height unscaled,
        // so renaming that case would change what it tests.
        const double sy = std::string(c.name).find("one axis") != std::string::npos ? 1 : c.scale;
        const Surface out = resampleImage(source, scaledRect(source, c.scale, sy), scaling(c.scale, sy),
                                          ResampleMode::bilinearPreShrink);
        ASSERT_TRUE(out.pixels);
        double worst = 0;
        for (int32_t y = 0; y < out.height; ++y)
            for (int32_t x = 0; x < out.width; ++x)
                for (int ch = 0; ch < 3; ++ch)
                    worst = std::max(worst, std::fabs(at(out, x, y, ch) - reference(source, 1 / c.scale, 1 / sy, x, y, ch)));
        // The largest difference over all pixels and channels is checked once, which gives one
        // failure per case instead of one per pixel.
        EXPECT_LE(worst, c.tolerance);
    }
    // Decimated at a factor of 8 on a gentle gradient: still close.
    const Surface gradient = makePicture(320, 64, [](int32_t x, int32_t y, int) { return (x + y) / 3; });
    // The gradient rises by 8 / 3, about 2.7 levels, over the eight pixels of one step, so leaving
    // some of them out moves the average only slightly. The tolerance below is 3 levels here,
    // against 1.5 above.
    const Surface out = resampleImage(gradient, scaledRect(gradient, 0.125, 0.125), scaling(0.125, 0.125),
                                      ResampleMode::bilinearPreShrink);
    ASSERT_TRUE(out.pixels);
    for (int32_t y = 0; y < out.height; ++y)
        for (int32_t x = 0; x < out.width; ++x)
            EXPECT_NEAR(at(out, x, y, 0), reference(gradient, 8, 8, x, y, 0), 3.0) << x << "," << y;
}

TEST(Resample, EnlargingSkipsThePreShrink)
{
    std::mt19937 random(9);
    const Surface source = randomPicture(random, 30, 20);
    const Rect r = scaledRect(source, 1.5, 1.5);
    const Surface withMode1 = resampleImage(source, r, scaling(1.5, 1.5), ResampleMode::bilinearPreShrink);
    const Surface withMode2 = resampleImage(source, r, scaling(1.5, 1.5), ResampleMode::bilinear);
    ASSERT_TRUE(withMode1.pixels && withMode2.pixels);
    // Neither axis shrinks at 1.5, so the pre-shrink mode must give the same bytes as plain
    // bilinear, row padding included. The check after it uses 3 / 1.5 = 2, a whole position, where
    // no neighbour is blended in.
    EXPECT_EQ(std::memcmp(withMode1.pixels, withMode2.pixels, static_cast<size_t>(withMode1.rowBytes * withMode1.height)), 0);
    // The corner maps exactly: destination (3, 3) samples source (2, 2).
    for (int c = 0; c < 3; ++c)
        EXPECT_EQ(at(withMode2, 3, 3, c), at(source, 2, 2, c));
}
