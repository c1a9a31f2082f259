// bmpFile.cpp: BMP headers and the write-then-rename that keeps a target whole.
#include "model/bmpFile.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

namespace {

void put16(uint8_t* at, uint32_t v)
{
    at[0] = static_cast<uint8_t>(v);
    at[1] = static_cast<uint8_t>(v >> 8);
}

void put32(uint8_t* at, uint32_t v)
{
    put16(at, v);
    put16(at + 2, v >> 16);
}

// Writes all bytes, retrying short writes and interruptions.
bool writeAll(int fd, const uint8_t* data, size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

bool writeContents(int fd, const Surface& image, const BmpPalette* palette, BmpResolution resolution)
{
    const std::array<uint8_t, bmpHeaderBytes> header =
        bmpHeader(image.width, image.height, image.bitsPerPixel, resolution);
    std::vector<uint8_t> head(header.begin(), header.end());
    if (image.bitsPerPixel == 8) {
        for (const uint32_t c : *palette) {
            const uint8_t entry[4] = {static_cast<uint8_t>(c), static_cast<uint8_t>(c >> 8),
                                      static_cast<uint8_t>(c >> 16), 0};
            head.insert(head.end(), entry, entry + 4);
        }
    }
    if (!writeAll(fd, head.data(), head.size()))
        return false;

    const size_t dataBytes = static_cast<size_t>(image.width) * (image.bitsPerPixel / 8u);
    const size_t fileRow = static_cast<size_t>(rowBytesFor(image.width, image.bitsPerPixel));
    // Unpadded rows that follow each other in memory go out in one piece.
    if (dataBytes == fileRow && static_cast<size_t>(image.rowBytes) == fileRow)
        return writeAll(fd, image.pixels, fileRow * static_cast<size_t>(image.height));

    // Otherwise rows are gathered into a buffer with zero padding.
    const size_t rowsPerChunk = std::max<size_t>(1, (size_t{1} << 20) / fileRow);
    std::vector<uint8_t> chunk(rowsPerChunk * fileRow, 0);
    for (int32_t row = 0; row < image.height;) {
        const int32_t rows = static_cast<int32_t>(std::min<size_t>(rowsPerChunk, static_cast<size_t>(image.height - row)));
        for (int32_t r = 0; r < rows; ++r)
            std::memcpy(chunk.data() + static_cast<size_t>(r) * fileRow,
                        image.pixels + static_cast<ptrdiff_t>(row + r) * image.rowBytes, dataBytes);
        if (!writeAll(fd, chunk.data(), static_cast<size_t>(rows) * fileRow))
            return false;
        row += rows;
    }
    return true;
}

// Opens a new file beside path for writing, with the usual permissions; -1
// when the folder does not take one.
int createTemporaryBeside(const std::string& path, std::string& temporary)
{
    static std::atomic<unsigned> counter{0};
    for (int attempt = 0; attempt < 100; ++attempt) {
        temporary = path + ".partial-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
        const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0)
            return fd;
        if (errno != EEXIST)
            return -1;
    }
    return -1;
}

} // namespace

std::array<uint8_t, bmpHeaderBytes> bmpHeader(int32_t width, int32_t height, int bitsPerPixel,
                                              BmpResolution resolution)
{
    std::array<uint8_t, bmpHeaderBytes> h{};
    const uint32_t paletteBytes = bitsPerPixel == 8 ? 4u * bmpPaletteEntries : 0u;
    const uint32_t rowLength = static_cast<uint32_t>(rowBytesFor(width, bitsPerPixel));
    const uint32_t offset = bmpHeaderBytes + paletteBytes;
    h[0] = 'B';
    h[1] = 'M';
    put32(&h[2], offset + rowLength * static_cast<uint32_t>(height));
    put32(&h[10], offset);
    put32(&h[14], 40);
    put32(&h[18], static_cast<uint32_t>(width));
    put32(&h[22], static_cast<uint32_t>(height));
    put16(&h[26], 1);
    put16(&h[28], static_cast<uint32_t>(bitsPerPixel));
    put32(&h[38], static_cast<uint32_t>(resolution.xPixelsPerMetre));
    put32(&h[42], static_cast<uint32_t>(resolution.yPixelsPerMetre));
    put32(&h[46], bitsPerPixel == 8 ? static_cast<uint32_t>(bmpPaletteEntries) : 0u);
    return h;
}

BmpPalette greyPalette()
{
    BmpPalette p{};
    for (uint32_t i = 0; i < p.size(); ++i)
        p[i] = i * 0x010101u;
    return p;
}

bool writeBmpFile(const std::string& path, const Surface& image, const BmpPalette* palette, BmpResolution resolution)
{
    if (!image.pixels || image.width <= 0 || image.height <= 0)
        return false;
    if (image.bitsPerPixel != 24 && !(image.bitsPerPixel == 8 && palette))
        return false;
    // Every row must hold its pixels, and the file's size field is 32 bits wide.
    const uint64_t dataBytes = static_cast<uint64_t>(image.width) * (image.bitsPerPixel / 8u);
    const uint64_t size = bmpHeaderBytes + 4u * bmpPaletteEntries + ((dataBytes + 3) & ~uint64_t{3}) * static_cast<uint64_t>(image.height);
    if (size > 0xFFFFFFFFu || static_cast<uint64_t>(image.rowBytes) < dataBytes)
        return false;

    std::string temporary;
    const int fd = createTemporaryBeside(path, temporary);
    if (fd < 0)
        return false;
    bool ok = writeContents(fd, image, palette, resolution);
    ok = (::close(fd) == 0) && ok;
    if (ok && std::rename(temporary.c_str(), path.c_str()) == 0)
        return true;
    ::unlink(temporary.c_str());
    return false;
}
