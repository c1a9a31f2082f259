// pictureTest.cpp: reading the decoded-picture file back, refusing damaged ones, and the palette.
#include "raster/bytes.h"
#include "render/picture.h"

#include "model/bmpFile.h"
#include "raster/numeric.h"
#include "tests/support/files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <vector>

namespace {

// Writes small bitmap files, reads them back through loadPicture and compares the pixels with the
// file's own bytes. The damaged files are made from one good file, cut short or patched with
// put32, and must leave the Picture without pixels. The palette tests need no file: solidPicture
// builds a loaded Picture in memory with the same spare row before and after the pixels that
// loadPicture leaves, so pictureSurface finds the rows in both.
void put32(std::vector<uint8_t>& b, size_t at, uint32_t v)
{
    writeLe32(b.data() + at, v);
}

// A 24-bit picture whose every byte tells where it lies.
Surface patternSurface(int32_t width, int32_t height)
{
    Surface s;
    // EXPECT and not ASSERT, because a failing ASSERT returns without a value and so cannot stand
    // in a function that returns a Surface.
    EXPECT_TRUE(createSurface(s, width, height, 24));
    // The value grows by 1 along a row and by 7 from row to row, modulo 256, so shifted bytes or
    // swapped rows do not match.
    for (int32_t row = 0; row < height; ++row)
        for (int32_t i = 0; i < 3 * width; ++i)
            s.pixels[row * s.rowBytes + i] = static_cast<uint8_t>(row * 7 + i);
    return s;
}

// A solid picture of one colour given as blue, green, red.
Picture solidPicture(int32_t width, int32_t height, uint8_t b, uint8_t g, uint8_t r)
{
    Picture p;
    // Rows are rounded up to a multiple of four bytes: 7 pixels take 21 bytes and get 24.
    p.pictureInfo = {width, height, (3 * width + 3) & ~3, 24};
    // Two rows more than the picture, one before and one after it: a 7 × 3 picture takes 24 × 5 =
    // 120 bytes.
    const size_t bytes = static_cast<size_t>(p.pictureInfo.rowBytes) * static_cast<size_t>(height + 2);
    p.picturePixels = allocateSurfaceMemory(bytes, true);
    for (int32_t row = 0; row < height; ++row)
        for (int32_t x = 0; x < width; ++x) {
            // pictureSurface already points past the spare first row, so row 0 here is the
            // picture's first stored row.
            uint8_t* px = pictureSurface(p).pixels + row * p.pictureInfo.rowBytes + 3 * x;
            px[0] = b;
            px[1] = g;
            px[2] = r;
        }
    return p;
}

} // namespace

TEST(Picture, LoadsTheRowsAsStored)
{
    struct Case {
        const char* name;
        int32_t width;
        int32_t height;
        // The expected stride with its padding: 1921 × 3 = 5763 is raised to 5764, while 1920 × 3
        // = 5760 is a multiple of four already.
        int32_t rowBytes;
    };
    constexpr Case cases[] = {
        {"1920 pixels: no padding", 1920, 2, 5760},
        {"1921 pixels: one padding byte", 1921, 2, 5764},
        {"five pixels", 5, 3, 16},
    };
    ScratchFolder folder;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Surface s = patternSurface(c.width, c.height);
        ASSERT_TRUE(writeBmpFile(folder.file("p.bmp"), s));
        Picture p;
        p.pictureFilePath = folder.file("p.bmp");
        ASSERT_TRUE(loadPicture(p));
        ASSERT_TRUE(p.picturePixels);
        EXPECT_EQ(p.pictureInfo.width, c.width);
        EXPECT_EQ(p.pictureInfo.height, c.height);
        EXPECT_EQ(p.pictureInfo.rowBytes, c.rowBytes);
        EXPECT_EQ(p.pictureInfo.bitsPerPixel, 24);
        const std::vector<uint8_t> file = readBytes(folder.file("p.bmp"));
        const size_t data = static_cast<size_t>(c.rowBytes) * static_cast<size_t>(c.height);
        // The allocation begins with a spare row, so the stored rows start one stride in.
        const uint8_t* rows = p.picturePixels.get() + c.rowBytes;
        // The file's headers take 14 + 40 = 54 bytes. The whole block is compared, padding
        // included, so the rows must be kept in file order.
        EXPECT_EQ(std::memcmp(rows, file.data() + 54, data), 0);
        // The spare rows before and after the picture are zero.
        EXPECT_EQ(std::count(static_cast<const uint8_t*>(p.picturePixels.get()), rows, 0), c.rowBytes);
        EXPECT_EQ(std::count(rows + data, rows + data + c.rowBytes, 0), c.rowBytes);

        // A second load while loaded changes nothing.
        const uint8_t* before = rows;
        // The pixels must stay at the same address, since surfaces made by pictureSurface point
        // into them.
        EXPECT_TRUE(loadPicture(p));
        EXPECT_EQ(p.picturePixels.get() + c.rowBytes, before);

        const Surface view = pictureSurface(p);
        EXPECT_EQ(view.pixels, before);
        EXPECT_EQ(view.rowBytes, c.rowBytes);
        // The surface has no storage of its own: it borrows the Picture's pixels and is valid no
        // longer than they are.
        EXPECT_FALSE(view.storage);

        freePicture(p);
        EXPECT_FALSE(p.picturePixels);
        // After freeing, pictureSurface gives a null pixel pointer and not the old address.
        EXPECT_FALSE(pictureSurface(p).pixels);
        EXPECT_TRUE(std::filesystem::exists(folder.file("p.bmp")));
    }
}

TEST(Picture, MissingShortOrDamagedFilesStayUnloaded)
{
    ScratchFolder folder;
    const Surface s = patternSurface(6, 4);
    ASSERT_TRUE(writeBmpFile(folder.file("good.bmp"), s));
    const std::vector<uint8_t> good = readBytes(folder.file("good.bmp"));
    // Six pixels take 18 bytes, padded to 20, in four rows. The patches below rely on this plain
    // layout with 54 bytes of headers.
    ASSERT_EQ(good.size(), 54u + 4u * 20u);
    // Each call patches a fresh copy, so a case has just its own damage.
    const auto changed = [&](size_t at, uint32_t value) {
        std::vector<uint8_t> b = good;
        put32(b, at, value);
        return b;
    };
    const auto cut = [&](size_t size) { return std::vector<uint8_t>(good.begin(), good.begin() + static_cast<ptrdiff_t>(size)); };

    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    // The sizes are picked to catch arithmetic that is too narrow: 0x40000000 rows of 20 bytes are
    // 5 × 2^32, which in 32 bits would wrap to 0 and seem to fit the file. The cut of one byte
    // checks the other end, a file that is almost complete.
    std::vector<Case> cases = {
        {"empty file", {}},
        {"half a header", cut(30)},
        {"headers only", cut(54)},
        {"one pixel byte short", cut(good.size() - 1)},
        {"no signature", changed(0, 0x0000'4D42u ^ 0x0101)},
        {"zero width", changed(18, 0)},
        {"zero height", changed(22, 0)},
        {"top-down rows (negative height)", changed(22, static_cast<uint32_t>(-4))},
        {"negative width", changed(18, static_cast<uint32_t>(-6))},
        {"32 bits per pixel", [&] { auto b = good; b[28] = 32; return b; }()},
        {"compressed", changed(30, 1)},
        {"rows that overflow the allocation", [&] { auto b = changed(18, 0x7FFFFFFF); put32(b, 22, 0x7FFFFFFF); return b; }()},
        {"more rows than the file holds", changed(22, 0x40000000)},
        {"pixel data offset inside the headers", changed(10, 20)},
        {"pixel data offset beyond the end", changed(10, 4000)},
        {"information header too small", changed(14, 12)},
    };
    // A greyscale file from the same writer: 8 bits with a palette.
    Surface grey;
    ASSERT_TRUE(createSurface(grey, 6, 4, 8));
    const BmpPalette palette = greyPalette();
    // A well-formed file, so it is the pixel format and not damage that has to be refused.
    ASSERT_TRUE(writeBmpFile(folder.file("grey.bmp"), grey, &palette));
    cases.push_back({"8 bits per pixel", readBytes(folder.file("grey.bmp"))});

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeBytes(folder.file("bad.bmp"), c.bytes);
        // A new Picture for each case, because one that is already loaded would answer true
        // without reading the file.
        Picture p;
        p.pictureFilePath = folder.file("bad.bmp");
        EXPECT_FALSE(loadPicture(p));
        EXPECT_FALSE(p.picturePixels);
    }

    Picture missing;
    missing.pictureFilePath = folder.file("missing.bmp");
    EXPECT_FALSE(loadPicture(missing));
    Picture noPath;
    EXPECT_FALSE(loadPicture(noPath));
    Picture directory;
    directory.pictureFilePath = folder.path.string();
    // A directory exists but cannot be read as a picture, so a check for existence alone would not
    // be enough.
    EXPECT_FALSE(loadPicture(directory));
    EXPECT_FALSE(missing.picturePixels || noPath.picturePixels || directory.picturePixels);

    // A larger information header moves the pixels; the offset finds them.
    std::vector<uint8_t> larger(14 + 124 + good.size() - 54, 0);
    // The old headers stay at the front and the pixels move to 14 + 124 = 138; the gap between is
    // zero. Header size and pixel offset must then be patched together. A loader that assumed
    // offset 54 would take those zeros for pixels.
    std::copy(good.begin(), good.begin() + 54, larger.begin());
    std::copy(good.begin() + 54, good.end(), larger.begin() + 14 + 124);
    put32(larger, 14, 124);
    put32(larger, 10, 14 + 124);
    writeBytes(folder.file("larger.bmp"), larger);
    Picture moved;
    moved.pictureFilePath = folder.file("larger.bmp");
    ASSERT_TRUE(loadPicture(moved));
    EXPECT_EQ(std::memcmp(pictureSurface(moved).pixels, good.data() + 54, good.size() - 54), 0);
}

TEST(Picture, WhiteLandsInTheBinOf252And132)
{
    Picture p = solidPicture(7, 3, 255, 255, 255);
    buildPalette(p, 8);
    ASSERT_TRUE(p.palette);
    // With a single colour one bin holds every pixel and takes entry 0. The entry carries the
    // bin's colour, so green comes out as 248 and not 255.
    EXPECT_EQ((*p.palette)[0], (PaletteEntry{255, 248, 255, 0}));
}

TEST(Picture, PaletteOrderAndScreens)
{
    // Counts 6, 3 and 1 of black, white and pure green.
    Picture p = solidPicture(10, 1, 0, 0, 0);
    uint8_t* px = pictureSurface(p).pixels;
    for (int x = 6; x < 9; ++x)
        std::memset(px + 3 * x, 255, 3);
    // Pixel 9 starts at byte 27, and its bytes are blue, green, red, so 28 is the green one.
    px[27] = 0;
    px[28] = 255;
    px[29] = 0;
    buildPalette(p, 8);
    ASSERT_TRUE(p.palette);
    const Palette& palette = *p.palette;
    const RgbColour black = paletteBinColour(paletteBin(0, 0, 0));
    const RgbColour green = paletteBinColour(paletteBin(0, 255, 0));
    // Entries are ordered by falling count: black with 6 pixels, white with 3, green with 1.
    EXPECT_EQ(palette[0], (PaletteEntry{black.red, black.green, black.blue, 0}));
    EXPECT_EQ(palette[1], (PaletteEntry{255, 248, 255, 0}));
    EXPECT_EQ(palette[2], (PaletteEntry{green.red, green.green, green.blue, 0}));
    // The other 253 entries come from empty bins: 256 different bins in all,
    // so no colour of the three repeats.
    std::set<uint32_t> seen;
    // Packed as red, green, blue from the high byte down, the same order as in the check below.
    for (size_t i = 3; i < palette.size(); ++i)
        seen.insert(static_cast<uint32_t>(palette[i].red) << 16 | static_cast<uint32_t>(palette[i].green) << 8 | palette[i].blue);
    // White already holds entry 1, so the filling entries may not bring it again.
    EXPECT_EQ(seen.count(255u << 16 | 248u << 8 | 255u), 0u);

    // Screens of more than eight bits, and an unloaded picture, make none.
    for (const int bits : {1, 4, 16, 24, 32}) {
        Picture q = solidPicture(2, 2, 1, 2, 3);
        buildPalette(q, bits);
        EXPECT_FALSE(q.palette) << bits << " bits";
    }
    Picture unloaded;
    // Eight bits would call for a palette, but without pixels there is nothing to count.
    buildPalette(unloaded, 8);
    EXPECT_FALSE(unloaded.palette);
}
