// picturesTest.cpp: the picture service on Qt's image readers: every format, the EXIF turn, and the refusals.
#include "platform/platform.h"
#include "tests/support/files.h"

#include <gtest/gtest.h>
#include <jpeglib.h>

#include <csetjmp>

namespace {

// The slash at the end is needed: fixture names are appended as they are, and the bare folder also
// serves as an input that is not a file.
const std::string folder = std::string(TILVERN_SOURCE_DIR) + "/tests/platform_qt/pictures/";

std::vector<std::byte> fixture(const std::string& name)
{
    const std::vector<uint8_t> v = readBytes(folder + name);
    // A view into v, so the bytes must be copied into the result before v goes out of scope.
    const auto b = std::as_bytes(std::span(v));
    return {b.begin(), b.end()};
}

struct Decoded {
    int width = 0, height = 0, components = 0;
    std::vector<uint8_t> rgb;
    // Gives 0xRRGGBB. The rows are packed without padding and nothing checks the range, so x and y
    // must lie inside the picture: in one 40 wide, pixel (1, 1) starts at byte 3 * (1 * 40 + 1) =
    // 123.
    uint32_t at(int x, int y) const
    {
        const size_t i = 3 * (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x));
        return uint32_t{rgb[i]} << 16 | uint32_t{rgb[i + 1]} << 8 | rgb[i + 2];
    }
};

// libjpeg's own reading of what the puzzle will decode.
Decoded decode(const std::vector<std::byte>& jpeg)
{
    jpeg_decompress_struct info{};
    jpeg_error_mgr errors{};
    // The error manager goes in before jpeg_create_decompress, which may already report through
    // it. The default one ends the process on a fatal error, so pass in a JPEG that is expected to
    // decode.
    info.err = jpeg_std_error(&errors);
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(jpeg.data()), static_cast<unsigned long>(jpeg.size()));
    jpeg_read_header(&info, TRUE);
    Decoded d;
    // This counts the channels stored in the file. The rows below are sized for three bytes a
    // pixel, which a grey JPEG would not fill.
    d.components = info.num_components;
    jpeg_start_decompress(&info);
    d.width = static_cast<int>(info.output_width);
    d.height = static_cast<int>(info.output_height);
    d.rgb.resize(static_cast<size_t>(d.width) * static_cast<size_t>(d.height) * 3);
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = d.rgb.data() + static_cast<size_t>(info.output_scanline) * static_cast<size_t>(d.width) * 3;
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return d;
}

bool near(uint32_t a, uint32_t b)
{
    // JPEG is lossy, so a channel may be off by up to 40: against 0xFF0000 a red of 0xD7 (215)
    // passes and 0xD6 (214) fails.
    for (int shift = 0; shift < 24; shift += 8)
        if (std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)) > 40)
            return false;
    return true;
}

} // namespace

// Each fixture is 40 × 24, red with a blue band down its left ten columns;
// the turned JPEG's EXIF orientation 6 turns it a quarter clockwise, so the
// band lies along the top of a 24 × 40 picture.
TEST(Pictures, EveryFormatBecomesAnUprightColourJpeg)
{
    struct Case {
        const char* file;
        int width, height;
        // True when a JPEG that is already upright must come back byte for byte, with converted
        // left false.
        bool kept;
        uint32_t topLeft, bottomRight;
    };
    constexpr uint32_t red = 0xFF0000, blue = 0x0000FF, white = 0xFFFFFF;
    const Case cases[] = {
        {"upright.jpg", 40, 24, true, blue, red},
        {"turned.jpg", 24, 40, false, blue, red},
        {"picture.png", 40, 24, false, blue, red},
        {"picture.webp", 40, 24, false, blue, red},
        {"picture.tiff", 40, 24, false, blue, red},
        {"picture.gif", 40, 24, false, blue, red},
        {"picture.bmp", 40, 24, false, blue, red},
        {"alpha.png", 40, 24, false, blue, white}, // transparency over white
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::vector<std::byte> bytes = fixture(c.file);
        const PreparedPicture p = preparePicture(bytes);
        ASSERT_EQ(p.error, PictureError::none);
        EXPECT_EQ(p.width, c.width);
        EXPECT_EQ(p.height, c.height);
        EXPECT_EQ(p.converted, !c.kept);
        EXPECT_EQ(p.jpeg == bytes, c.kept);
        const Decoded d = decode(p.jpeg);
        EXPECT_EQ(d.components, 3);
        // A wrong size stops the test here, because the corners sampled below might then lie
        // outside the decoded pixels.
        ASSERT_EQ(d.width, c.width);
        ASSERT_EQ(d.height, c.height);
        EXPECT_TRUE(near(d.at(1, 1), c.topLeft)) << std::hex << d.at(1, 1);
        EXPECT_TRUE(near(d.at(c.width - 2, c.height - 2), c.bottomRight)) << std::hex << d.at(c.width - 2, c.height - 2);
    }
    // The file form reads the same bytes.
    EXPECT_EQ(preparePictureFile(folder + "upright.jpg").jpeg, fixture("upright.jpg"));
}

TEST(Pictures, RefusesWithoutDecodingWhatItCannotTake)
{
    const std::vector<std::byte> png = fixture("picture.png");
    const std::vector<std::byte> jpeg = fixture("upright.jpg");
    std::vector<std::byte> text(100, std::byte{'x'});
    struct Case {
        const char* name;
        std::vector<std::byte> bytes;
        PictureError error;
    };
    // Both cuts come off the end, so the headers can still be read and the damage shows only
    // further on. The 30 bytes cover the PNG's 12-byte closing chunk and 18 more before it.
    const Case cases[] = {
        {"nothing", {}, PictureError::unreadable},
        {"text", text, PictureError::unreadable},
        {"a header claiming 20000 x 20000", fixture("lies-20000x20000.png"), PictureError::tooLarge},
        {"a PNG without its last bytes", {png.begin(), png.end() - 30}, PictureError::truncated},
        {"a JPEG without its last bytes", {jpeg.begin(), jpeg.end() - 40}, PictureError::truncated},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PreparedPicture p = preparePicture(c.bytes);
        EXPECT_EQ(p.error, c.error);
        // A refusal must not hand back a partial picture.
        EXPECT_TRUE(p.jpeg.empty());
    }
    EXPECT_EQ(preparePictureFile(folder).error, PictureError::unreadable); // a folder
    EXPECT_EQ(preparePictureFile(folder + "none.png").error, PictureError::unreadable);
}
