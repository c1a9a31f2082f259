// picture.cpp: reads the decoded-picture file on demand and builds the palette of 256-colour screens.
#include "render/picture.h"

#include "platform/platform.h"
#include "raster/bmp.h"
#include "raster/numeric.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <new>
#include <numeric>
#include <vector>

bool loadPicture(Picture& picture)
{
    if (picture.picturePixels)
        return true;
    if (picture.pictureFilePath.empty())
        return false;
    // The file header and the longest information header; a shorter file
    // gives fewer bytes, which the reader refuses or finds enough.
    std::array<std::byte, bmpFileHeaderBytes + 124> head{};
    const std::optional<FilePart> headers = readFilePart(picture.pictureFilePath, 0, head);
    if (!headers)
        return false;

    // Everything is checked before anything is allocated: the headers, a
    // positive size (rows bottom-up), 24 uncompressed bits per pixel, and
    // pixel data that the file really holds. Our own files have their pixels
    // right after the headers; a larger information header moves them, and
    // the offset says where.
    const std::optional<DibLayout> layout = readBmpHeaders(std::span(head).first(headers->bytesRead), DibLimits{});
    if (!layout || layout->bitsPerPixel != 24 || layout->topDown)
        return false;
    const int64_t width = layout->width;
    const int64_t height = layout->height;
    const uint64_t dataOffset = layout->pixelsAt;
    // Compared by division: the product of a forged width and height would
    // not fit even in 64 bits.
    const int64_t rowBytes = static_cast<int64_t>(layout->rowBytes);
    if (rowBytes > 0x7FFFFFFF || dataOffset > headers->fileBytes ||
        static_cast<uint64_t>(height) > (headers->fileBytes - dataOffset) / static_cast<uint64_t>(rowBytes))
        return false;
    const int64_t dataBytes = rowBytes * height;

    SurfaceStorage pixels = allocateSurfaceMemory(static_cast<size_t>(dataBytes + 2 * rowBytes), false);
    if (!pixels)
        return false;
    const std::span<std::byte> rows(reinterpret_cast<std::byte*>(pixels.get() + rowBytes), static_cast<size_t>(dataBytes));
    const std::optional<FilePart> read = readFilePart(picture.pictureFilePath, dataOffset, rows);
    if (!read || read->bytesRead != rows.size())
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
