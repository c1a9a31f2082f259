// jpegInfoTest.cpp: the size and components read from a JPEG's frame header, and headers that are not one.
#include "tests/model/jpegFixture.h"

#include "model/jpegInfo.h"

#include <gtest/gtest.h>

namespace {

// Copies the fixture's uint8_t bytes into the std::byte form that jpegSize is given here, one by
// one with the values unchanged.
std::vector<std::byte> asBytes(const std::vector<uint8_t>& v)
{
    std::vector<std::byte> out(v.size());
    for (size_t i = 0; i < v.size(); ++i)
        out[i] = static_cast<std::byte>(v[i]);
    return out;
}

TEST(JpegInfo, SizeAndComponentsOfMadePictures)
{
    struct Case {
        const char* name;
        int width, height;
        bool grey, cmyk;
        int components;
    };
    const Case cases[] = {
        {"colour", 1921, 7, false, false, 3},
        {"grey", 8, 300, true, false, 1},
        {"cmyk", 16, 16, false, true, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        JpegMaking m;
        m.width = c.width;
        m.height = c.height;
        m.grey = c.grey;
        m.cmyk = c.cmyk;
        const std::optional<JpegSize> s = jpegSize(asBytes(makeJpeg(m)));
        // A fatal assertion leaves the test at once, so s is dereferenced below only when it holds
        // a size.
        ASSERT_TRUE(s);
        EXPECT_EQ(s->width, c.width);
        EXPECT_EQ(s->height, c.height);
        EXPECT_EQ(s->components, c.components);
    }
}

TEST(JpegInfo, RefusesWhatHoldsNoWholeFrameHeader)
{
    const std::vector<uint8_t> good = makeJpeg(JpegMaking{});
    size_t frame = 0; // the start-of-frame marker
    // The search starts after the two-byte start-of-image marker, and 0 stands for not found, as
    // no frame header can begin there.
    for (size_t i = 2; i + 1 < good.size() && !frame; ++i)
        if (good[i] == 0xFF && good[i + 1] == 0xC0)
            frame = i;
    ASSERT_NE(frame, 0u);

    std::vector<uint8_t> shortFrame = good; // a frame header of 7 bytes has no component count
    // The segment length is stored high byte first and counts itself: 2 for the length, 1 for
    // precision, 2 for height and 2 for width make 7, so the component count would be the eighth
    // byte.
    shortFrame[frame + 2] = 0;
    shortFrame[frame + 3] = 7;
    std::vector<uint8_t> zeroWidth = good;
    // After the marker (2), length (2), precision (1) and height (2), the width takes bytes 7 and
    // 8 of the frame header.
    zeroWidth[frame + 7] = 0;
    zeroWidth[frame + 8] = 0;
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    const Case cases[] = {
        {"empty", {}},
        {"text", {'J', 'F', 'I', 'F', '\n'}},
        {"cut inside the frame header", std::vector<uint8_t>(good.begin(), good.begin() + static_cast<ptrdiff_t>(frame + 6))},
        {"frame header too short", shortFrame},
        {"zero width", zeroWidth},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(jpegSize(asBytes(c.bytes)));
    }
}

} // namespace
