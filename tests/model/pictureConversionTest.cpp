// pictureConversionTest.cpp: the decoded-picture file byte for byte, and damaged JPEGs failing cleanly.
#include "tests/model/jpegFixture.h"
#include "tests/testSeed.h"

#include "model/bmpFile.h"
#include "model/pictureConversion.h"
#include "raster/bytes.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>

namespace {

// Pixel data of a 24-bit BMP as the reference decoder sees the JPEG: bottom
// row first, blue, green, red, rows padded with zeros.
std::vector<uint8_t> expectedColourRows(const ReferenceDecoding& d)
{
    // Rounds the row up to a multiple of 4, as BMP rows require: 1921 pixels take 5763 bytes, and
    // adding 3 and clearing the low two bits gives 5764.
    const size_t rowLength = (3 * static_cast<size_t>(d.width) + 3) & ~size_t{3};
    // Zero filling the whole buffer first settles the padding, since the loops below write pixel
    // bytes only.
    std::vector<uint8_t> out(rowLength * static_cast<size_t>(d.height), 0);
    for (int y = 0; y < d.height; ++y) {
        // The reference counts rows from the top and the file from the bottom, so row 0 lands in
        // the last slot and row height − 1 at the start.
        uint8_t* row = out.data() + static_cast<size_t>(d.height - 1 - y) * rowLength;
        for (int x = 0; x < d.width; ++x) {
            const uint8_t* rgb = d.samples.data() + (static_cast<size_t>(y) * static_cast<size_t>(d.width) + static_cast<size_t>(x)) * 3;
            // The reference holds red, green, blue; the file wants blue first, so the outer two
            // bytes change places.
            row[3 * x] = rgb[2];
            row[3 * x + 1] = rgb[1];
            row[3 * x + 2] = rgb[0];
        }
    }
    return out;
}

// The 8-bit counterpart of expectedColourRows: one palette index per pixel, rows flipped in the
// same way. A width of 13 gives rows of 16 bytes, the last three left zero.
std::vector<uint8_t> expectedIndexedRows(const ReferenceDecoding& d)
{
    const size_t rowLength = (static_cast<size_t>(d.width) + 3) & ~size_t{3};
    std::vector<uint8_t> out(rowLength * static_cast<size_t>(d.height), 0);
    for (int y = 0; y < d.height; ++y)
        std::copy_n(d.samples.data() + static_cast<size_t>(y) * static_cast<size_t>(d.width), d.width,
                    out.data() + static_cast<size_t>(d.height - 1 - y) * rowLength);
    return out;
}

std::vector<uint8_t> tail(const std::vector<uint8_t>& bytes, size_t from)
{
    // The start is clamped to the end of the data, so a file shorter than expected gives an empty
    // vector and a failed comparison instead of an iterator out of range.
    return std::vector<uint8_t>(bytes.begin() + static_cast<ptrdiff_t>(std::min(from, bytes.size())), bytes.end());
}

} // namespace

TEST(PictureConversion, ColourLayoutAndPadding)
{
    struct Case {
        const char* name;
        int width;
        int height;
        uint32_t rowLength;
    };
    constexpr Case cases[] = {
        {"width × 3 a multiple of 4: no padding", 1920, 3, 5760},
        {"one pixel more: one padding byte", 1921, 3, 5764},
        {"a single pixel: padded to 4", 1, 1, 4},
        {"two pixels: two padding bytes", 2, 5, 8},
        {"three pixels: three padding bytes", 3, 2, 12},
    };
    ScratchFolder folder;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        JpegMaking making;
        making.width = c.width;
        making.height = c.height;
        const std::vector<uint8_t> jpeg = makeJpeg(making);
        writeBytes(folder.file("in.jpg"), jpeg);
        ASSERT_TRUE(convertPicture(folder.file("in.jpg"), 0, false, folder.file("out.bmp")));
        const std::vector<uint8_t> bmp = readBytes(folder.file("out.bmp"));
        // The pixel data follows a 14-byte file header and a 40-byte info header. For 1921 × 3
        // that makes 54 + 5764 × 3 = 17346 bytes. It is fatal on mismatch because the checks below
        // index into the file.
        ASSERT_EQ(bmp.size(), 54 + c.rowLength * static_cast<uint32_t>(c.height));
        EXPECT_EQ(bmp[0], 'B');
        EXPECT_EQ(bmp[1], 'M');
        EXPECT_EQ(littleEndian32(bmp, 2), bmp.size());
        EXPECT_EQ(littleEndian32(bmp, 6), 0u);
        // Offset 10 holds where the pixel data starts and offset 14 the size of the info header;
        // with no palette in a 24-bit file the pixels come straight after the headers.
        EXPECT_EQ(littleEndian32(bmp, 10), 54u);
        EXPECT_EQ(littleEndian32(bmp, 14), 40u);
        EXPECT_EQ(littleEndian32(bmp, 18), static_cast<uint32_t>(c.width));
        // A positive height is what tells a BMP reader that the rows run from the bottom up, the
        // order expectedColourRows builds.
        EXPECT_EQ(littleEndian32(bmp, 22), static_cast<uint32_t>(c.height));
        EXPECT_EQ(littleEndian16(bmp, 26), 1u);
        EXPECT_EQ(littleEndian16(bmp, 28), 24u);
        // The six remaining header fields are compression, image size, the two resolutions, and
        // the colours used and important. The resolutions are zero here because the fixture's
        // default density has no unit.
        for (size_t field = 30; field < 54; field += 4)
            EXPECT_EQ(littleEndian32(bmp, field), 0u) << "field at " << field;
        EXPECT_EQ(tail(bmp, 54), expectedColourRows(decodeReference(jpeg)));
    }
}

TEST(PictureConversion, KeptRowsAreTheFileRowsBetweenZeroedRows)
{
    struct Case {
        const char* name;
        int width;
        int height;
        bool grey;
        bool quantise;
        bool kept;
    };
    constexpr Case cases[] = {
        {"rows without padding, over several batches", 24, 130, false, false, true},
        {"padded rows", 13, 70, false, false, true},
        {"a single pixel", 1, 1, false, false, true},
        {"greyscale: 8 bits, nothing kept", 13, 5, true, false, false},
        {"quantised: 8 bits, nothing kept", 40, 30, false, true, false},
    };
    ScratchFolder folder;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        JpegMaking making;
        making.width = c.width;
        making.height = c.height;
        making.grey = c.grey;
        writeBytes(folder.file("in.jpg"), makeJpeg(making));
        // Made anew for each case, so a block found here cannot be one kept by the case before.
        DecodedRows rows;
        ASSERT_TRUE(convertPicture(folder.file("in.jpg"), c.quantise ? 16 : 0, c.quantise, folder.file("out.bmp"), &rows));
        const std::vector<uint8_t> bmp = readBytes(folder.file("out.bmp"));
        // The conversion itself has succeeded in these cases too; an 8-bit result just offers no
        // rows to keep.
        if (!c.kept) {
            EXPECT_FALSE(rows.block);
            continue;
        }
        ASSERT_TRUE(rows.block);
        EXPECT_EQ(rows.width, c.width);
        EXPECT_EQ(rows.height, c.height);
        const size_t rowLength = (3 * static_cast<size_t>(c.width) + 3) & ~size_t{3};
        // Builds the block as it should lie in memory: one zero row, the pixel rows in file order
        // with their padding, and one more zero row. For 13 × 70 that is 72 rows of 40 bytes, 2880
        // in all.
        std::vector<uint8_t> expected(rowLength, 0);
        expected.insert(expected.end(), bmp.begin() + 54, bmp.end());
        expected.resize(expected.size() + rowLength, 0);
        // The comparison below reads as many bytes from the block as expected holds, so the length
        // is pinned down before the raw pointer is used.
        ASSERT_EQ(expected.size(), rowLength * static_cast<size_t>(c.height + 2));
        EXPECT_EQ(std::vector<uint8_t>(rows.block.get(), rows.block.get() + expected.size()), expected);
    }

    // A failed conversion keeps nothing.
    writeBytes(folder.file("bad.jpg"), {0xFF, 0xD8, 0xFF});
    DecodedRows rows;
    EXPECT_FALSE(convertPicture(folder.file("bad.jpg"), 0, false, folder.file("bad.bmp"), &rows));
    EXPECT_FALSE(rows.block);
}

TEST(PictureConversion, FirstPixelIsTheBottomLeftOne)
{
    // Solid 16-pixel blocks survive compression almost exactly: red at the
    // bottom left, blue at the top left, green on the right.
    JpegMaking making;
    making.width = 32;
    making.height = 32;
    making.quality = 100;
    // The test on x comes first, so green fills the right half at full height. On the left, y
    // counts from the top, so y ≥ 16 is the lower, red block.
    making.colour = [](int x, int y) -> uint32_t { return x >= 16 ? 0x00FF00 : y >= 16 ? 0xFF0000 : 0x0000FF; };
    ScratchFolder folder;
    writeBytes(folder.file("in.jpg"), makeJpeg(making));
    ASSERT_TRUE(convertPicture(folder.file("in.jpg"), 0, false, folder.file("out.bmp")));
    const std::vector<uint8_t> bmp = readBytes(folder.file("out.bmp"));
    // The first pixel takes bytes 54 to 56, so 57 bytes are the least that can be indexed.
    ASSERT_GE(bmp.size(), 57u);
    // JPEG is lossy even at quality 100, so the channels are held to a few steps from 0 and 255
    // and not to the exact values.
    EXPECT_LE(bmp[54], 4);   // blue
    EXPECT_LE(bmp[55], 4);   // green
    EXPECT_GE(bmp[56], 250); // red
    // The last row in the file is the top one: blue first.
    const size_t top = 54 + 31 * 96;
    // 32 pixels of 3 bytes make rows of 96 without padding, so the top row, the last of 32, starts
    // at 54 + 31 × 96 = 3030.
    EXPECT_GE(bmp[top], 250);
    EXPECT_LE(bmp[top + 2], 4);
}

TEST(PictureConversion, ResolutionFromDensity)
{
    struct Case {
        const char* name;
        int unit;
        int x;
        int y;
        uint32_t xPerMetre;
        uint32_t yPerMetre;
    };
    // Only a density per centimetre is expected in the file, times 100 to make it per metre: 28
    // gives 2800. Dots per inch leave both fields at 0, just as no unit does.
    constexpr Case cases[] = {
        {"no unit", 0, 1, 1, 0, 0},
        {"dots per inch", 1, 72, 72, 0, 0},
        {"28 dots per centimetre", 2, 28, 28, 2800, 2800},
        {"different axes", 2, 28, 40, 2800, 4000},
    };
    ScratchFolder folder;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        JpegMaking making;
        making.densityUnit = c.unit;
        making.xDensity = c.x;
        making.yDensity = c.y;
        writeBytes(folder.file("in.jpg"), makeJpeg(making));
        ASSERT_TRUE(convertPicture(folder.file("in.jpg"), 0, false, folder.file("out.bmp")));
        const std::vector<uint8_t> bmp = readBytes(folder.file("out.bmp"));
        // Offsets 38 and 42 are the horizontal and vertical resolution; the case with 28 and 40
        // would show the two swapped.
        EXPECT_EQ(littleEndian32(bmp, 38), c.xPerMetre);
        EXPECT_EQ(littleEndian32(bmp, 42), c.yPerMetre);
    }
}

TEST(PictureConversion, GreyscaleGivesEightBitsWithAGreyPalette)
{
    JpegMaking making;
    making.width = 13; // rows of 13 bytes padded to 16
    making.height = 5;
    making.grey = true;
    const std::vector<uint8_t> jpeg = makeJpeg(making);
    ScratchFolder folder;
    writeBytes(folder.file("in.jpg"), jpeg);
    ASSERT_TRUE(convertPicture(folder.file("in.jpg"), 0, false, folder.file("out.bmp")));
    const std::vector<uint8_t> bmp = readBytes(folder.file("out.bmp"));
    // An 8-bit file has a palette of 256 entries of 4 bytes between headers and pixels: 54 + 1024
    // + 16 × 5 = 1158 bytes.
    ASSERT_EQ(bmp.size(), 54u + 1024u + 16u * 5u);
    EXPECT_EQ(littleEndian32(bmp, 2), bmp.size());
    // The pixel data starts after the palette, at 54 + 1024 = 1078.
    EXPECT_EQ(littleEndian32(bmp, 10), 1078u);
    EXPECT_EQ(littleEndian16(bmp, 28), 8u);
    EXPECT_EQ(littleEndian32(bmp, 46), 256u);
    // Each entry repeats its index in blue, green and red with a zero fourth byte, so entry 128
    // reads 0x00808080. The decoder's grey samples can thus serve as indices unchanged.
    for (uint32_t i = 0; i < 256; ++i)
        ASSERT_EQ(littleEndian32(bmp, 54 + 4 * i), i * 0x010101u) << "entry " << i;
    EXPECT_EQ(tail(bmp, 1078), expectedIndexedRows(decodeReference(jpeg)));
}

TEST(PictureConversion, QuantisedColoursGiveThePaletteOfTheDecoder)
{
    JpegMaking making;
    making.width = 40;
    making.height = 30;
    const std::vector<uint8_t> jpeg = makeJpeg(making);
    ScratchFolder folder;
    writeBytes(folder.file("in.jpg"), jpeg);
    ASSERT_TRUE(convertPicture(folder.file("in.jpg"), 16, true, folder.file("out.bmp")));
    const std::vector<uint8_t> bmp = readBytes(folder.file("out.bmp"));
    // The reference is asked for the same 16 colours, because both palette and indices are
    // compared by position and another count would choose another palette.
    const ReferenceDecoding reference = decodeReference(jpeg, 16);
    // Rows of 40 indices are already a multiple of 4, so no padding enters the size.
    ASSERT_EQ(bmp.size(), 54u + 1024u + 40u * 30u);
    EXPECT_EQ(littleEndian16(bmp, 28), 8u);
    ASSERT_LE(reference.colourMap.size(), 16u);
    for (size_t i = 0; i < 256; ++i) {
        // The decoder may settle on fewer colours than asked for; the palette still has 256
        // entries, and those past its colour map must be zero.
        const uint32_t expected = i < reference.colourMap.size() ? reference.colourMap[i] : 0u;
        ASSERT_EQ(littleEndian32(bmp, 54 + 4 * i), expected) << "entry " << i;
    }
    EXPECT_EQ(tail(bmp, 1078), expectedIndexedRows(reference));
}

TEST(PictureConversion, MissingJpegLeavesTheTargetUntouched)
{
    ScratchFolder folder;
    const std::vector<uint8_t> before = {1, 2, 3, 4, 5};
    writeBytes(folder.file("out.bmp"), before);
    EXPECT_FALSE(convertPicture(folder.file("missing.jpg"), 0, false, folder.file("out.bmp")));
    EXPECT_EQ(readBytes(folder.file("out.bmp")), before);
    // The folder listing also shows that no temporary file and no empty in-between result stayed
    // behind.
    EXPECT_EQ(folder.names(), std::vector<std::string>{"out.bmp"});
}

TEST(PictureConversion, DamagedJpegsFailQuietlyAndLeaveTheTargetUntouched)
{
    JpegMaking making;
    making.width = 64;
    making.height = 48;
    const std::vector<uint8_t> good = makeJpeg(making);
    // Where the entropy-coded data starts: just after the start-of-scan segment.
    size_t scan = 0;
    // The bound of i + 3 keeps the two length bytes read after the marker inside the data.
    for (size_t i = 0; i + 3 < good.size(); ++i)
        if (good[i] == 0xFF && good[i + 1] == 0xDA) {
            // The segment length counts its own two bytes but not the marker, so marker position +
            // 2 + length is the first byte of compressed data.
            scan = i + 2 + readBe16(good.data() + i + 2);
            break;
        }
    // The damaged cases below are cut and patched relative to scan; with 0 they would hit the
    // headers and no longer test what their names say.
    ASSERT_GT(scan, 0u);

    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    std::vector<Case> cases;
    cases.push_back({"zero length", {}});
    cases.push_back({"garbage", std::vector<uint8_t>(500, 0x5A)});
    cases.push_back({"start-of-image marker only", {0xFF, 0xD8}});
    cases.push_back({"cut inside the headers", std::vector<uint8_t>(good.begin(), good.begin() + 100)});
    cases.push_back({"cut right after the scan header", std::vector<uint8_t>(good.begin(), good.begin() + static_cast<ptrdiff_t>(scan))});
    cases.push_back({"cut halfway through the scan", std::vector<uint8_t>(good.begin(), good.begin() + static_cast<ptrdiff_t>((scan + good.size()) / 2))});
    // All the pixel data is still there in this case. libjpeg merely warns about a missing end
    // marker and supplies one, so refusal here means that a warning counts as a failure.
    cases.push_back({"end-of-image marker missing", std::vector<uint8_t>(good.begin(), good.end() - 2)});
    std::vector<uint8_t> marker = good;
    // Within compressed data a real 0xFF byte is followed by a zero, so 0xFF 0xD9 halfway through
    // is read as the end-of-image marker and the rest of the picture is missing.
    marker[(scan + good.size()) / 2] = 0xFF;
    marker[(scan + good.size()) / 2 + 1] = 0xD9;
    cases.push_back({"a marker inside the scan", marker});
    std::vector<uint8_t> noFrame = good;
    for (size_t i = 0; i + 1 < noFrame.size(); ++i)
        if (noFrame[i] == 0xFF && noFrame[i + 1] == 0xC0)
            noFrame[i + 1] = 0xCF; // an arithmetic-coded lossless frame nobody supports
    cases.push_back({"unsupported frame type", noFrame});

    ScratchFolder folder;
    const std::vector<uint8_t> before = {9, 8, 7};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both files are written afresh for every case, so neither the input nor the target
        // carries anything over from the previous one.
        writeBytes(folder.file("in.jpg"), c.bytes);
        writeBytes(folder.file("out.bmp"), before);
        // libjpeg's standard error handler prints to stderr, so an empty capture shows that its
        // messages are kept from the user. Each capture has to be fetched before the next one
        // starts.
        testing::internal::CaptureStderr();
        EXPECT_FALSE(convertPicture(folder.file("in.jpg"), 0, false, folder.file("out.bmp")));
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        EXPECT_EQ(readBytes(folder.file("out.bmp")), before);
        EXPECT_EQ(folder.names(), (std::vector<std::string>{"in.jpg", "out.bmp"}));
    }
}

TEST(PictureConversion, OtherFailures)
{
    ScratchFolder folder;
    // The JPEG itself is sound, so each refusal below comes from the colour count or the target
    // path.
    writeBytes(folder.file("in.jpg"), makeJpeg(JpegMaking{}));
    testing::internal::CaptureStderr();
    // Two-pass quantisation needs 8 … 256 colours.
    EXPECT_FALSE(convertPicture(folder.file("in.jpg"), 3, true, folder.file("few.bmp")));
    EXPECT_FALSE(convertPicture(folder.file("in.jpg"), 1000, true, folder.file("many.bmp")));
    // A folder that does not exist takes no file.
    EXPECT_FALSE(convertPicture(folder.file("in.jpg"), 0, false, folder.file("no/such/folder.bmp")));
    // One capture spans all three calls, so a message from any of them fails the test.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(folder.names(), std::vector<std::string>{"in.jpg"});
}

TEST(PictureConversion, ReplacesAnOlderFileWhole)
{
    ScratchFolder folder;
    // The old file is far longer than the new one; writing over it in place without shortening it
    // would leave 100000 bytes and fail the size check.
    writeBytes(folder.file("out.bmp"), std::vector<uint8_t>(100000, 0xEE));
    writeBytes(folder.file("in.jpg"), makeJpeg(JpegMaking{}));
    ASSERT_TRUE(convertPicture(folder.file("in.jpg"), 0, false, folder.file("out.bmp")));
    // The default picture is 8 × 8: rows of 24 bytes need no padding, which gives 54 + 192 = 246
    // bytes.
    EXPECT_EQ(readBytes(folder.file("out.bmp")).size(), 54u + 24u * 8u);
    EXPECT_EQ(folder.names(), (std::vector<std::string>{"in.jpg", "out.bmp"}));
}

TEST(PictureConversion, RandomlyDamagedJpegsNeverLeaveAHalfWrittenFile)
{
    const uint32_t seed = testSeed();
    // The seed goes into every failure message, since the damage done in a round depends on all
    // random numbers drawn before it.
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    JpegMaking making;
    making.width = 37;
    making.height = 29;
    const std::vector<uint8_t> good = makeJpeg(making);
    ScratchFolder folder;
    const std::vector<uint8_t> before = {1, 2, 3};
    for (int round = 0; round < 300; ++round) {
        std::vector<uint8_t> bytes = good;
        // Positions run from 0 to the last index. Used as a new length, such a value always drops
        // at least one byte and may leave an empty file.
        std::uniform_int_distribution<size_t> at(0, bytes.size() - 1);
        switch (round % 3) {
        case 0: // a few bytes changed
            // Changes 1 to 5 bytes: round 9 has 9 % 5 = 4 and so makes 5 changes. The same
            // position may be drawn twice, or a byte replaced by its own value.
            for (int n = 0; n < 1 + round % 5; ++n)
                bytes[at(random)] = static_cast<uint8_t>(random());
            break;
        case 1: // cut anywhere
            bytes.resize(at(random));
            break;
        default: // a stretch overwritten
            // Overwrites 1 to 64 bytes from a random start, stopped at the end of the data. i is
            // declared first because end is computed from it.
            for (size_t i = at(random), end = std::min(bytes.size(), i + 1 + random() % 64); i < end; ++i)
                bytes[i] = static_cast<uint8_t>(random());
            break;
        }
        writeBytes(folder.file("in.jpg"), bytes);
        writeBytes(folder.file("out.bmp"), before);
        testing::internal::CaptureStderr();
        const bool converted = convertPicture(folder.file("in.jpg"), 0, false, folder.file("out.bmp"));
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        const std::vector<uint8_t> after = readBytes(folder.file("out.bmp"));
        // Either outcome is allowed, but nothing between them: a success must leave a complete BMP
        // and a failure the old three bytes.
        if (converted) {
            // A damage the decoder cannot see (in the pixel data, say) still
            // gives a whole file.
            ASSERT_GE(after.size(), 54u) << "round " << round;
            // The damage may have changed the picture's size in the header, so no fixed length can
            // be expected; the file's own size field is compared with what is on disk.
            EXPECT_EQ(littleEndian32(after, 2), after.size()) << "round " << round;
        } else {
            EXPECT_EQ(after, before) << "round " << round;
        }
        EXPECT_EQ(folder.names(), (std::vector<std::string>{"in.jpg", "out.bmp"})) << "round " << round;
    }
}
