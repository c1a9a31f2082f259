// shellSupport.cpp: hand-made glyph outlines and records, the built archive, and PNG files for the shell tests.
#include "tests/shell/shellSupport.h"

#include "platform/common/common.h"
#include "raster/bytes.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cmath>
#include <cstdlib>

namespace {

// Appends in little-endian order. The data pointer is taken after the resize, which may move the
// bytes.
void put32(std::vector<std::byte>& out, uint32_t v)
{
    out.resize(out.size() + 4);
    writeLe32(out.data() + out.size() - 4, v);
}

void put16(std::vector<std::byte>& out, uint16_t v)
{
    out.resize(out.size() + 2);
    writeLe16(out.data() + out.size() - 2, v);
}

// Does no range check: the caller makes sure that four bytes remain at this place.
uint32_t get32(std::span<const std::byte> b, size_t at) { return readLe32(b.data() + at); }

// 16.16 fixed point, rounded to the nearest step: 1.5 becomes 98304. Going through int32_t keeps
// negative values in two's complement, so -1 becomes 0xFFFF0000. Values must lie from -32768 to
// just under 32768.
uint32_t fixed(double v) { return static_cast<uint32_t>(static_cast<int32_t>(std::lround(v * 65536.0))); }

} // namespace

void beginContour(OutlineBuilder& b, double x, double y)
{
    // Kept as an offset, not a pointer, since the vector may move as it grows.
    b.contourAt = b.bytes.size();
    // Holds the place of the contour's length, which is known only once endContour is called.
    put32(b.bytes, 0);
    put32(b.bytes, 24);
    put32(b.bytes, fixed(x));
    put32(b.bytes, fixed(y));
}

void addRecord(OutlineBuilder& b, uint16_t type, const std::vector<std::pair<double, double>>& points)
{
    put16(b.bytes, type);
    // The count has 16 bits, so a record takes at most 65535 points. It fills 4 bytes and 8 for
    // each point: 28 bytes for three points.
    put16(b.bytes, static_cast<uint16_t>(points.size()));
    for (const auto& [x, y] : points) {
        put32(b.bytes, fixed(x));
        put32(b.bytes, fixed(y));
    }
}

void endContour(OutlineBuilder& b)
{
    // The length includes the 16 bytes that beginContour wrote: with one record of three points it
    // is 16 + 28 = 44. Call this before the next beginContour, which overwrites contourAt.
    writeLe32(b.bytes.data() + b.contourAt, static_cast<uint32_t>(b.bytes.size() - b.contourAt));
}

void appendGlyphRecord(std::vector<std::byte>& resource, uint8_t code, const GlyphMetrics& metrics,
                       std::span<const std::byte> outline)
{
    resource.push_back(static_cast<std::byte>(code));
    // Follows a single byte, so the numbers are unaligned and written byte by byte. Code, length
    // and metrics make 25 bytes before the outline, which glyphRecords counts on.
    put32(resource, static_cast<uint32_t>(outline.size()));
    put32(resource, metrics.blackBoxX);
    put32(resource, metrics.blackBoxY);
    put32(resource, static_cast<uint32_t>(metrics.originX));
    put32(resource, static_cast<uint32_t>(metrics.originY));
    put16(resource, static_cast<uint16_t>(metrics.cellIncX));
    put16(resource, static_cast<uint16_t>(metrics.cellIncY));
    resource.insert(resource.end(), outline.begin(), outline.end());
}

std::vector<GlyphRecord> glyphRecords(std::span<const std::byte> resource)
{
    std::vector<GlyphRecord> out;
    size_t at = 0;
    // at never passes the end, so the subtraction cannot wrap. Fewer than 25 bytes left cannot
    // hold a record's fixed part.
    while (resource.size() - at >= 25) {
        const uint32_t n = get32(resource, at + 1);
        // Compared with what is left, so that a huge length cannot overflow a sum. With 40 bytes
        // left and a length of 20, only 15 remain for the outline and reading stops.
        if (n > resource.size() - at - 25)
            break;
        GlyphRecord r;
        r.code = static_cast<uint8_t>(resource[at]);
        r.offset = at;
        r.metrics.blackBoxX = get32(resource, at + 5);
        r.metrics.blackBoxY = get32(resource, at + 9);
        r.metrics.originX = static_cast<int32_t>(get32(resource, at + 13));
        r.metrics.originY = static_cast<int32_t>(get32(resource, at + 17));
        // Both advances come from one little-endian read, x in the low half and y in the high
        // half: 0xFFFF0008 gives 8 and -1. The casts to int16_t bring back the sign.
        r.metrics.cellIncX = static_cast<int16_t>(get32(resource, at + 21) & 0xFFFF);
        r.metrics.cellIncY = static_cast<int16_t>(get32(resource, at + 21) >> 16);
        // A copy, so the record stays valid after the resource's bytes are gone.
        r.outline.assign(resource.begin() + static_cast<ptrdiff_t>(at + 25),
                         resource.begin() + static_cast<ptrdiff_t>(at + 25 + n));
        out.push_back(std::move(r));
        at += 25 + n;
    }
    return out;
}

void installGlyphResource(std::vector<std::byte> resource, LanguageId language)
{
    ResourceArchive archive;
    // Exactly the bytes given, with no spare capacity behind them, so the
    // sanitizer sees any read past their end.
    ResourceEntry entry{static_cast<uint32_t>(ResourceType::glyphs), 1, language, {}};
    entry.data.assign(resource.begin(), resource.end());
    entry.data.shrink_to_fit();
    archive.entries.push_back(std::move(entry));
    installResources(std::move(archive), language);
}

bool writePng(const std::string& path, const PngImage& image)
{
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    png.width = static_cast<png_uint_32>(image.width);
    png.height = static_cast<png_uint_32>(image.height);
    png.format = image.channels == 1 ? PNG_FORMAT_GRAY : PNG_FORMAT_RGB;
    // The 0 before the pixels says they are 8-bit already; the one after them is the row stride,
    // which libpng then takes as the width times the channels. The rows must therefore be packed
    // without padding.
    const int ok = png_image_write_to_file(&png, path.c_str(), 0, image.pixels.data(), 0, nullptr);
    png_image_free(&png);
    return ok != 0;
}

std::optional<PngImage> readPng(const std::string& path)
{
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&png, path.c_str()))
        return std::nullopt;
    PngImage image;
    image.width = static_cast<int32_t>(png.width);
    image.height = static_cast<int32_t>(png.height);
    const bool grey = (png.format & PNG_FORMAT_FLAG_COLOR) == 0;
    // Set before the size is worked out and the pixels are read: libpng converts to this format,
    // so a palette image arrives as RGB. The size depends on it as well: 10 × 10 pixels take 300
    // bytes in RGB and 100 in grey.
    png.format = grey ? PNG_FORMAT_GRAY : PNG_FORMAT_RGB;
    image.channels = grey ? 1 : 3;
    image.pixels.resize(PNG_IMAGE_SIZE(png));
    if (!png_image_finish_read(&png, nullptr, image.pixels.data(), 0, nullptr)) {
        png_image_free(&png);
        return std::nullopt;
    }
    return image;
}

PngImage pngFromSurface(const Surface& s)
{
    PngImage image;
    image.width = s.width;
    image.height = s.height;
    // Any depth other than 8 is read as four bytes a pixel.
    image.channels = s.bitsPerPixel == 8 ? 1 : 3;
    image.pixels.reserve(static_cast<size_t>(s.width) * static_cast<size_t>(s.height) * static_cast<size_t>(image.channels));
    for (int32_t y = 0; y < s.height; ++y) {
        const uint8_t* row = surfaceRow(s, y);
        for (int32_t x = 0; x < s.width; ++x) {
            if (s.bitsPerPixel == 8) {
                image.pixels.push_back(row[x]);
            } else {
                const uint8_t* p = row + 4 * x;
                // Turns blue, green, red into red, green, blue: the bytes 10, 20, 30, 0 become 30,
                // 20, 10.
                image.pixels.insert(image.pixels.end(), {p[2], p[1], p[0]});
            }
        }
    }
    return image;
}

namespace {

const std::string goldenFolder = std::string(TILVERN_SOURCE_DIR) + "/tests/shell/golden/";
const std::string outputFolder = TILVERN_TEST_OUTPUT_DIR;

bool rebaselining()
{
    const char* v = std::getenv("TILVERN_REBASELINE");
    // Just the value 1 counts; unset, empty or 0 leaves the comparison on.
    return v && std::string(v) == "1";
}

} // namespace

void expectMatchesGolden(const PngImage& image, const std::string& name)
{
    const std::string path = goldenFolder + name;
    // Returns before any comparison, so in this mode a test accepts whatever was drawn.
    if (rebaselining()) {
        ASSERT_TRUE(writePng(path, image)) << path;
        return;
    }
    writePng(outputFolder + "/" + name, image); // for a look when it differs
    const std::optional<PngImage> golden = readPng(path);
    ASSERT_TRUE(golden) << "cannot read " << path;
    // The sizes must agree before the loop, which indexes both pixel vectors with one counter. A
    // failed assertion leaves only this function, and the calling test goes on.
    ASSERT_EQ(golden->width, image.width);
    ASSERT_EQ(golden->height, image.height);
    ASSERT_EQ(golden->channels, image.channels);
    // Counts bytes, not pixels, so one wrong colour pixel can add up to three. The total in the
    // message tells a small difference from a wholly different picture.
    size_t differing = 0;
    for (size_t i = 0; i < image.pixels.size(); ++i)
        differing += golden->pixels[i] != image.pixels[i];
    EXPECT_EQ(differing, 0u) << "bytes differ from " << path << "; see " << outputFolder << "/" << name;
}
