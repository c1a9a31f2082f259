// picture.cpp: reads the decoded-picture file on demand and builds the palette of 256-colour screens.
#include "render/picture.h"

#include "raster/numeric.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <numeric>
#include <sys/stat.h>
#include <vector>

namespace {

uint32_t le32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

uint32_t le16(const uint8_t* p) { return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8; }

struct FileCloser {
    void operator()(FILE* f) const { std::fclose(f); }
};

} // namespace

bool loadPicture(Picture& picture)
{
    if (picture.picturePixels)
        return true;
    if (picture.pictureFilePath.empty())
        return false;
    // Only a regular file: opening a pipe or a device could block or never end.
    struct stat status {};
    if (stat(picture.pictureFilePath.c_str(), &status) != 0 || !S_ISREG(status.st_mode))
        return false;
    std::unique_ptr<FILE, FileCloser> file(std::fopen(picture.pictureFilePath.c_str(), "rb"));
    if (!file || fstat(fileno(file.get()), &status) != 0 || !S_ISREG(status.st_mode))
        return false;
    uint8_t header[54];
    if (std::fread(header, 1, sizeof header, file.get()) != sizeof header)
        return false;

    // Everything is checked before anything is allocated: the signature, a
    // positive size (rows bottom-up), 24 uncompressed bits per pixel, and
    // pixel data that the file really holds.
    const int64_t width = static_cast<int32_t>(le32(header + 18));
    const int64_t height = static_cast<int32_t>(le32(header + 22));
    const uint32_t infoSize = le32(header + 14);
    const uint32_t dataOffset = le32(header + 10);
    if (header[0] != 'B' || header[1] != 'M' || infoSize < 40 || le16(header + 26) != 1 || le16(header + 28) != 24 ||
        le32(header + 30) != 0 || width <= 0 || height <= 0)
        return false;
    // Our own files have their pixels right after the headers; a larger
    // information header moves them, and the offset says where.
    if (dataOffset < 14 + infoSize)
        return false;
    // Compared by division: the product of a forged width and height would
    // not fit even in 64 bits.
    const int64_t rowBytes = (3 * width + 3) & ~int64_t{3};
    const int64_t available = static_cast<int64_t>(status.st_size) - static_cast<int64_t>(dataOffset);
    if (rowBytes > 0x7FFFFFFF || available < 0 || height > available / rowBytes)
        return false;
    const int64_t dataBytes = rowBytes * height;
    if (std::fseek(file.get(), static_cast<long>(dataOffset), SEEK_SET) != 0)
        return false;

    SurfaceStorage pixels = allocateSurfaceMemory(static_cast<size_t>(dataBytes + 2 * rowBytes), false);
    if (!pixels)
        return false;
    if (std::fread(pixels.get() + rowBytes, 1, static_cast<size_t>(dataBytes), file.get()) != static_cast<size_t>(dataBytes))
        return false;
    std::memset(pixels.get(), 0, static_cast<size_t>(rowBytes));
    std::memset(pixels.get() + rowBytes + dataBytes, 0, static_cast<size_t>(rowBytes));

    picture.pictureInfo = {static_cast<int32_t>(width), static_cast<int32_t>(height), static_cast<int32_t>(rowBytes), 24};
    picture.picturePixels = std::move(pixels);
    return true;
}

bool adoptPicture(Picture& picture, int32_t width, int32_t height, SurfaceStorage block)
{
    if (picture.picturePixels)
        return true;
    if (!block || width <= 0 || height <= 0 || width > 0x7FFFFFFF / 3 - 1)
        return false;
    picture.pictureInfo = {width, height, rowBytesFor(width, 24), 24};
    picture.picturePixels = std::move(block);
    return true;
}

void freePicture(Picture& picture) { picture.picturePixels.reset(); }

void buildPalette(Picture& picture, int screenBitsPerPixel)
{
    if (!picture.picturePixels || screenBitsPerPixel != 8)
        return;
    picture.palette.reset();

    // Histogram over 32 768 bins of five bits of Y, Cb and Cr each.
    constexpr int32_t binCount = 32768;
    std::vector<uint32_t> counts(binCount, 0);
    const PictureInfo& info = picture.pictureInfo;
    const uint8_t* rows = pictureSurface(picture).pixels;
    for (int32_t row = 0; row < info.height; ++row) {
        const uint8_t* p = rows + static_cast<ptrdiff_t>(row) * info.rowBytes;
        for (int32_t x = 0; x < info.width; ++x, p += 3)
            ++counts[static_cast<size_t>(paletteBin(p[0], p[1], p[2]))];
    }

    // Most frequent first; bins of equal count keep their index order, so
    // the palette does not depend on the sort's whims.
    std::vector<int32_t> order(binCount);
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(), [&](int32_t a, int32_t b) {
        const uint32_t ca = counts[static_cast<size_t>(a)];
        const uint32_t cb = counts[static_cast<size_t>(b)];
        return ca != cb ? ca > cb : a < b;
    });

    Palette palette{};
    for (size_t i = 0; i < palette.size(); ++i) {
        const RgbColour c = paletteBinColour(order[i]);
        palette[i] = {c.red, c.green, c.blue, 0};
    }
    picture.palette = palette;
}

Surface pictureSurface(const Picture& picture)
{
    Surface s;
    if (!picture.picturePixels)
        return s;
    s.width = picture.pictureInfo.width;
    s.height = picture.pictureInfo.height;
    s.rowBytes = picture.pictureInfo.rowBytes;
    s.bitsPerPixel = 24;
    s.pixels = picture.picturePixels.get() + s.rowBytes;
    return s;
}

Surface takePictureSurface(Picture& picture)
{
    Surface s = pictureSurface(picture);
    if (!s.pixels)
        return s;
    // A resampled image has zero padding; a file may carry anything there.
    const size_t pixels = 3 * static_cast<size_t>(s.width);
    if (static_cast<size_t>(s.rowBytes) > pixels)
        for (int32_t row = 0; row < s.height; ++row)
            std::memset(s.pixels + static_cast<ptrdiff_t>(row) * s.rowBytes + pixels, 0, static_cast<size_t>(s.rowBytes) - pixels);
    s.storage = std::move(picture.picturePixels);
    return s;
}
