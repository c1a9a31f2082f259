// pngFileTest.cpp: the PNG writer and reader: round trips, other encoders' files, damaged input.
#include "raster/bytes.h"
#include "render/pngFile.h"

#include "tests/render/renderSupport.h"

#include <iterator>
#include <random>
#include <vector>

namespace {

// 7 × 5 RGBA with rows filtered none, sub, up, average and Paeth, in a
// dynamic-Huffman deflate block split over two IDAT chunks.
constexpr uint8_t dynamicPng[] = {
    0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44, 0x52, 0x00, 0x00, 0x00, 0x07,
    0x00, 0x00, 0x00, 0x05, 0x08, 0x06, 0x00, 0x00, 0x00, 0x89, 0x9a, 0xf6, 0xd8, 0x00, 0x00, 0x00, 0x0a, 0x49, 0x44, 0x41,
    0x54, 0x78, 0xda, 0x1d, 0x4d, 0x49, 0x12, 0xc0, 0x00, 0x0c, 0x09, 0x17, 0x47, 0x67, 0x12, 0x00, 0x00, 0x00, 0x47, 0x49,
    0x44, 0x41, 0x54, 0xfa, 0x70, 0xef, 0xe6, 0x52, 0xed, 0x64, 0x33, 0x12, 0x72, 0x61, 0xe9, 0xba, 0xcd, 0x59, 0x46, 0x0f,
    0xc7, 0x4d, 0xe5, 0x02, 0x5c, 0x21, 0xc2, 0xd6, 0xea, 0x90, 0x68, 0xd4, 0x80, 0xb1, 0x24, 0x89, 0xb4, 0xc0, 0x77, 0x33,
    0x0d, 0xb0, 0x4e, 0x67, 0xc2, 0x56, 0x3f, 0xa6, 0x4a, 0x48, 0x9d, 0xe5, 0xed, 0x8b, 0x2e, 0x16, 0x95, 0xc7, 0xa7, 0x39,
    0x67, 0x5e, 0x18, 0x91, 0xc5, 0xb7, 0xab, 0x3d, 0xc9, 0x0b, 0xa4, 0xb5, 0x2b, 0x57, 0xb0, 0xc6, 0x28, 0x53, 0x00, 0x00,
    0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};
// The expected pixels as 0x00RRGGBB, seven to a row from the top, so pixel (2, 1) is entry 1 * 7 +
// 2 = 9, 0x05fd01. The file's alpha has no part in them: the top byte must come out zero.
constexpr uint32_t dynamicPixels[] = {
    0xfa02fb, 0x80fb80, 0xfbfa00, 0x038001, 0x000100, 0x038001, 0xfa00fa, 0x00fb01, 0x02fc81, 0x05fd01, 0x05fefb, 0x08fffc,
    0x88fffd, 0x89007d, 0x02fd02, 0xfdf782, 0x00fe04, 0x0500fe, 0x0901fc, 0x8a7ff7, 0x89fa78, 0x037e03, 0x00bc45, 0x02de27,
    0xfe7092, 0x8333c9, 0x8959da, 0x8cabac, 0x837e06, 0x7ebd3f, 0x7e5e28, 0x01608c, 0xfb3549, 0xfb5344, 0x7badc4};

// The header chunk follows the signature: "IHDR" at 12, the width at 16,
// the height at 20 and the chunk's check value at 29.
std::vector<uint8_t> withSize(uint32_t width, uint32_t height)
{
    // Works on a copy, so the constant file stays whole for the other tests. The check value
    // covers the chunk's type and its 13 data bytes, 17 in all, and must be computed after both
    // sizes are written.
    std::vector<uint8_t> png(std::begin(dynamicPng), std::end(dynamicPng));
    writeBe32(png.data() + 16, width);
    writeBe32(png.data() + 20, height);
    writeBe32(png.data() + 29, pngCrc32(png.data() + 12, 17));
    return png;
}

} // namespace

TEST(PngFile, RoundTripsEveryPixel)
{
    // A new seed for each run. It is printed and traced so that a failure can be repeated, but one
    // generator runs on through all six surfaces, so repeating it also needs the same order of
    // sizes and depths.
    const unsigned seed = std::random_device{}();
    std::printf("seed %u\n", seed);
    SCOPED_TRACE(seed);
    std::mt19937 random(seed);
    for (const Point size : {Point{1, 1}, Point{5, 3}, Point{257, 70}}) {
        for (const int bits : {32, 24}) {
            SCOPED_TRACE(testing::Message() << size.x << " x " << size.y << ", " << bits << " bits");
            Surface s;
            ASSERT_TRUE(createSurface(s, size.x, size.y, bits));
            // Noise, flat runs and a ramp: literals, long matches and every filter.
            for (int32_t y = 0; y < size.y; ++y)
                for (int32_t i = 0; i < s.rowBytes; ++i)
                    surfaceRow(s, y)[i] =
                        static_cast<uint8_t>(y % 3 == 0 ? random() : y % 3 == 1 ? 200u : static_cast<uint32_t>(i + y));
            // The fill covers whole rows of rowBytes, so a 32-bit source also has arbitrary fourth
            // bytes. These must not matter: the expected value is read from three bytes and
            // compared with the whole decoded pixel, whose top byte must therefore be zero.
            const std::optional<Surface> back = decodePng(encodePng(s));
            ASSERT_TRUE(back);
            ASSERT_EQ(back->width, size.x);
            ASSERT_EQ(back->height, size.y);
            for (int32_t y = 0; y < size.y; ++y)
                for (int32_t x = 0; x < size.x; ++x) {
                    const uint8_t* p = surfaceRow(s, y) + x * (bits / 8);
                    const uint32_t expected = readLe24(p);
                    ASSERT_EQ(*pixelAt(*back, x, y), expected) << x << ", " << y;
                }
        }
    }
}

TEST(PngFile, ReadsDynamicCodesAndEveryFilter)
{
    const std::optional<Surface> image = decodePng(dynamicPng);
    ASSERT_TRUE(image);
    ASSERT_EQ(image->width, 7);
    ASSERT_EQ(image->height, 5);
    for (int32_t y = 0; y < 5; ++y)
        for (int32_t x = 0; x < 7; ++x)
            EXPECT_EQ(*pixelAt(*image, x, y), dynamicPixels[y * 7 + x]) << x << ", " << y;
}

TEST(PngFile, RefusesDamagedFiles)
{
    // The undamaged bytes; each case changes one byte in a fresh copy, so no damage carries over
    // to the next.
    std::vector<uint8_t> good(std::begin(dynamicPng), std::end(dynamicPng));
    struct Case {
        const char* name;
        size_t at;
        uint8_t value;
    };
    // Positions count from the start of the file. Byte 24 is the bit depth, 28 the interlace
    // method, 30 lies in the header's check value and 70 is the eighth data byte of the second
    // IDAT chunk.
    const Case cases[] = {
        {"signature", 1, 'X'},
        {"IHDR checksum", 30, 0},
        {"interlaced", 28, 1},
        {"16 bits", 24, 16},
        {"compressed data", 70, 0x55},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> bad = good;
        bad[c.at] = c.value;
        EXPECT_FALSE(decodePng(bad));
    }
    // Cuts at 0, 7, 14 and so on up to 147 of the 150 bytes. The last one loses just three bytes
    // of the IEND check value and must still be refused.
    for (size_t n = 0; n < good.size(); n += 7) {
        SCOPED_TRACE(n);
        EXPECT_FALSE(decodePng(std::span<const uint8_t>(good.data(), n)));
    }
    // A surface that was never created has no pixels to write, and the writer answers with an
    // empty vector.
    Surface none;
    EXPECT_TRUE(encodePng(none).empty());
}

TEST(PngFile, RefusesSizesBeyondTheLimitWithoutOverflow)
{
    // Headers whose check values are right; the sizes alone must refuse them.
    struct Case {
        const char* name;
        uint32_t width;
        uint32_t height;
    };
    // 8193 * 8193 is 67125249, just above 2^26 = 67108864. In the last case each row takes a
    // filter byte and 7 * 4 colour bytes: six rows need 174 bytes, but the data unpacks to 5 * 29
    // = 145.
    const Case cases[] = {
        {"no width", 0, 5},
        {"more pixels than 2^26", 8193, 8193},
        // Their product does not fit in 64 bits: the reader must not form it.
        {"sides of nearly 2^32", 0xF6FFFFEF, 0xFFFFFFEF},
        {"a width beyond 2^31", 0x80000001, 1},
        {"more rows than the data holds", 7, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(decodePng(withSize(c.width, c.height)));
    }
    // The true size passes through the same helper, which shows that the refusals above come from
    // the sizes and not from the rewriting of the header.
    EXPECT_TRUE(decodePng(withSize(7, 5)));
}
