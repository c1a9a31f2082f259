#include "render/pngFile.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

Surface sample(int32_t width, int32_t height)
{
    Surface s;
    createSurface(s, width, height, 32);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            *pixelAt(s, x, y) = static_cast<uint32_t>((x * 40) << 16 | (y * 60) << 8 | ((x + y) * 25));
    return s;
}

uint32_t crc32(const uint8_t* p, size_t n)
{
    uint32_t c = 0xFFFFFFFF;
    for (size_t i = 0; i < n; ++i) {
        c ^= p[i];
        for (int k = 0; k < 8; ++k)
            c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1)));
    }
    return ~c;
}

void put32be(std::vector<uint8_t>& b, size_t at, uint32_t v)
{
    for (int k = 0; k < 4; ++k)
        b[at + static_cast<size_t>(k)] = static_cast<uint8_t>(v >> (24 - 8 * k));
}

// The header chunk follows the signature: length at 8, "IHDR" at 12, its 13
// bytes at 16 and its check value at 29.
void setSize(std::vector<uint8_t>& png, uint32_t width, uint32_t height)
{
    put32be(png, 16, width);
    put32be(png, 20, height);
    put32be(png, 29, crc32(png.data() + 12, 17));
}

} // namespace

TEST(PngFile, WrittenImagesReadBackExactly)
{
    const Surface image = sample(7, 5);
    const std::optional<Surface> back = decodePng(encodePng(image));
    ASSERT_TRUE(back.has_value());
    ASSERT_EQ(back->width, 7);
    ASSERT_EQ(back->height, 5);
    for (int32_t y = 0; y < 5; ++y)
        for (int32_t x = 0; x < 7; ++x)
            EXPECT_EQ(*pixelAt(*back, x, y), *pixelAt(image, x, y)) << x << ", " << y;
}

TEST(PngFile, DamagedFilesAreRefused)
{
    const std::vector<uint8_t> good = encodePng(sample(7, 5));
    struct Case {
        const char* name;
        std::function<void(std::vector<uint8_t>&)> damage;
    };
    const Case cases[] = {
        {"no signature", [](std::vector<uint8_t>& f) { f[1] = 'Q'; }},
        {"a wrong check value", [](std::vector<uint8_t>& f) { f[29] ^= 1; }},
        {"no width", [](std::vector<uint8_t>& f) { setSize(f, 0, 5); }},
        {"more pixels than allowed", [](std::vector<uint8_t>& f) { setSize(f, 8193, 8193); }},
        // Their product does not fit in 64 bits: the reader must not form it.
        {"sizes of nearly 2^32", [](std::vector<uint8_t>& f) { setSize(f, 0xF6FFFFEF, 0xFFFFFFEF); }},
        {"a width beyond 2^31", [](std::vector<uint8_t>& f) { setSize(f, 0x80000001, 1); }},
        {"fewer rows than the header says", [](std::vector<uint8_t>& f) { setSize(f, 7, 6); }},
        {"cut short", [](std::vector<uint8_t>& f) { f.resize(f.size() - 20); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> png = good;
        c.damage(png);
        EXPECT_FALSE(decodePng(png).has_value());
    }
}
