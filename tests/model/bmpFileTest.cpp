// bmpFileTest.cpp: the BMP writer's layout, its zero padding and its refusals.
#include "tests/model/jpegFixture.h"

#include "model/bmpFile.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

// File rows are rounded up to a multiple of four bytes: 5 pixels of 24 bits take 15 bytes and one
// zero, 5 of 8 bits take 5 bytes and three zeros. Bit 7 is set in each surface byte, so none is
// zero and padding copied from the surface would fail the comparison.
TEST(BmpFile, PaddingIsZeroWhateverTheSurfaceHolds)
{
    struct Case {
        const char* name;
        int bits;
        int32_t width;
        uint32_t rowLength;
    };
    constexpr Case cases[] = {
        {"24 bits, one padding byte", 24, 5, 16},
        {"24 bits, no padding", 24, 4, 12},
        {"8 bits, three padding bytes", 8, 5, 8},
    };
    ScratchFolder folder;
    const BmpPalette grey = greyPalette();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int bits = c.bits;
        Surface s;
        ASSERT_TRUE(createSurface(s, c.width, 3, bits));
        // Fill every byte, padding included, so that only the writer can zero it.
        for (int32_t i = 0; i < s.rowBytes * 3; ++i)
            s.pixels[i] = static_cast<uint8_t>(0x80 | i);
        ASSERT_TRUE(writeBmpFile(folder.file("out.bmp"), s, bits == 8 ? &grey : nullptr, {100, 200}));
        const std::vector<uint8_t> bmp = readBytes(folder.file("out.bmp"));
        // 14 bytes of file header and 40 of info header make 54; at 8 bits a palette of 256
        // entries of 4 bytes follows, so 54 + 1024 = 1078.
        const size_t offset = bits == 8 ? 1078 : 54;
        ASSERT_EQ(bmp.size(), offset + 3 * c.rowLength);
        EXPECT_EQ(littleEndian32(bmp, 10), offset);
        EXPECT_EQ(littleEndian32(bmp, 38), 100u);
        EXPECT_EQ(littleEndian32(bmp, 42), 200u);
        const size_t data = static_cast<size_t>(c.width) * static_cast<size_t>(bits / 8);
        for (int32_t row = 0; row < 3; ++row)
            for (size_t i = 0; i < c.rowLength; ++i) {
                // The surface is stepped by its own rowBytes and the file by rowLength, so the two
                // strides need not agree. Row 0 of the surface is expected first in the file.
                const uint8_t expected = i < data ? s.pixels[row * s.rowBytes + static_cast<int32_t>(i)] : 0;
                ASSERT_EQ(bmp[offset + static_cast<size_t>(row) * c.rowLength + i], expected) << "row " << row << " byte " << i;
            }
    }
}

TEST(BmpFile, Refusals)
{
    ScratchFolder folder;
    Surface grey8;
    ASSERT_TRUE(createSurface(grey8, 4, 4, 8));
    Surface colour32;
    ASSERT_TRUE(createSurface(colour32, 4, 4, 32));
    EXPECT_FALSE(writeBmpFile(folder.file("a.bmp"), grey8));        // 8 bits need a palette
    EXPECT_FALSE(writeBmpFile(folder.file("b.bmp"), colour32));     // only 24 and 8 bits
    EXPECT_FALSE(writeBmpFile(folder.file("c.bmp"), Surface{}));    // nothing to write
    Surface colour;
    ASSERT_TRUE(createSurface(colour, 4, 4, 24));
    EXPECT_FALSE(writeBmpFile(folder.file("no/such/folder.bmp"), colour));
    EXPECT_TRUE(folder.names().empty());

    // An abandoned writer leaves nothing behind, and the target as it was.
    writeBytes(folder.file("kept.bmp"), {7, 7});
    {
        // The inner block ends the writer's life before the folder is checked again: while it is
        // open a second file sits beside kept.bmp, and its destruction has to remove that one.
        BmpWriter w;
        ASSERT_TRUE(beginBmpFile(w, folder.file("kept.bmp"), 4, 4, 24, nullptr, {}));
        EXPECT_EQ(folder.names().size(), 2u);
        EXPECT_FALSE(writeBmpRows(w, 3, 2, colour.pixels)); // beyond the last row
    }
    EXPECT_EQ(folder.names(), std::vector<std::string>{"kept.bmp"});
    EXPECT_EQ(readBytes(folder.file("kept.bmp")), (std::vector<uint8_t>{7, 7}));
}

TEST(BmpFile, TheFileReplacedKeepsItsPermissions)
{
    ScratchFolder folder;
    Surface colour;
    ASSERT_TRUE(createSurface(colour, 4, 4, 24));
    // umask can be read only by setting it, so it is cleared and put straight back; it applies to
    // the whole process. With a mask of 022 a new file is expected to get 0666 & ~022 = 0644.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    struct Case {
        const char* name;
        int before; // -1: no file yet
        mode_t after;
    };
    const Case cases[] = {
        {"a private scratch file stays private", 0600, 0600},
        {"a shared file stays shared", 0644, 0644},
        {"a new file is a plain new file", -1, 0666 & ~mask},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = folder.file(std::string(c.name) + ".bmp");
        if (c.before >= 0) {
            writeBytes(path, {1});
            // chmod is not subject to the umask, so the old file has exactly the mode of its case.
            ASSERT_EQ(::chmod(path.c_str(), static_cast<mode_t>(c.before)), 0);
        }
        ASSERT_TRUE(writeBmpFile(path, colour));
        struct stat st{};
        ASSERT_EQ(::stat(path.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, c.after);
    }
}
