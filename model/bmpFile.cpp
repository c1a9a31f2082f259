// bmpFile.cpp: BMP files written in pieces, with the write-then-rename that keeps a target whole.
#include "model/bmpFile.h"

#include <algorithm>
#include <cstring>
#include <vector>

// Lays a BMP file out as headers, an optional palette and rows padded to four bytes, and sends
// each part to its own offset in a parted write. A writer must be begun before rows are accepted,
// since beginning sets the height, row length and data offset that place them. Finishing completes
// the write, while abandoning, also done on destruction, gives it up. The whole-image function
// drives the same steps over a surface in memory.
BmpWriter::~BmpWriter() { abandonBmpFile(*this); }

bool beginBmpFile(BmpWriter& w, const std::string& path, int32_t width, int32_t height, int bitsPerPixel,
                  const BmpPalette* palette, BmpResolution resolution)
{
    // A writer can be used again: a write still under way is dropped before the new arguments are
    // even checked.
    abandonBmpFile(w);
    if (width <= 0 || height <= 0 || (bitsPerPixel != 24 && bitsPerPixel != 8) || (bitsPerPixel == 8 && !palette))
        return false;
    // The file's size field is 32 bits wide.
    const int64_t rowLength = ((static_cast<int64_t>(width) * (bitsPerPixel / 8)) + 3) & ~int64_t{3};
    const int64_t dataOffset = bmpHeaderBytes + (bitsPerPixel == 8 ? 4 * bmpPaletteEntries : 0);
    // For example, 5 by 2 pixels at 24 bits need 15 bytes a row, rounded up to 16, so 32 bytes
    // follow the headers.
    if (dataOffset + rowLength * height > 0xFFFFFFFFLL)
        return false;
    if (!beginPartedWrite(w.file, path, static_cast<uint64_t>(dataOffset + rowLength * height)))
        return false;
    w.height = height;
    w.rowLength = rowLength;
    w.dataOffset = dataOffset;

    const std::array<uint8_t, bmpHeaderBytes> header = bmpHeader(width, height, bitsPerPixel, resolution);
    std::vector<uint8_t> head(header.begin(), header.end());
    if (bitsPerPixel == 8) {
        const auto entries = bmpPaletteBytes(*palette);
        head.insert(head.end(), entries.begin(), entries.end());
    }
    if (!writeFilePart(w.file, 0, std::as_bytes(std::span(head)))) {
        abandonBmpFile(w);
        return false;
    }
    return true;
}

bool writeBmpRows(BmpWriter& w, int32_t fileRow, int32_t count, const uint8_t* rows)
{
    // Subtracting count, already known not to be negative, avoids the overflow that fileRow +
    // count could cause. With height 10 and count 4, row 6 is the last start accepted.
    if (w.file.handle < 0 || w.file.failed || fileRow < 0 || count < 0 || fileRow > w.height - count)
        return false;
    const auto bytes = std::as_bytes(std::span(rows, static_cast<size_t>(count * w.rowLength)));
    return writeFilePart(w.file, static_cast<uint64_t>(w.dataOffset + fileRow * w.rowLength), bytes);
}

bool finishBmpFile(BmpWriter& w) { return finishPartedWrite(w.file); }

void abandonBmpFile(BmpWriter& w) { abandonPartedWrite(w.file); }

bool writeBmpFile(const std::string& path, const Surface& image, const BmpPalette* palette, BmpResolution resolution)
{
    if (!image.pixels || image.width <= 0 || image.height <= 0 || image.rowBytes <= 0 ||
        (image.bitsPerPixel != 24 && image.bitsPerPixel != 8))
        return false;
    // Every row must hold its pixels.
    const uint64_t dataBytes = static_cast<uint64_t>(image.width) * (image.bitsPerPixel / 8u);
    if (static_cast<uint64_t>(image.rowBytes) < dataBytes)
        return false;
    BmpWriter w;
    if (!beginBmpFile(w, path, image.width, image.height, image.bitsPerPixel, palette, resolution))
        return false;
    const size_t fileRow = static_cast<size_t>(w.rowLength);
    // A 24-bit image 4 pixels wide qualifies when its surface rows are also 12 bytes apart.
    if (dataBytes == fileRow && static_cast<size_t>(image.rowBytes) == fileRow) {
        // Unpadded rows that follow each other in memory go out in one piece.
        writeBmpRows(w, 0, image.height, image.pixels);
    } else {
        // Otherwise rows are gathered into a buffer with zero padding.
        const int32_t rowsPerChunk = static_cast<int32_t>(std::max<size_t>(1, (size_t{1} << 20) / fileRow));
        // A chunk holds about 1 MiB, or a single row if that is longer: rows of 3000 bytes go 349
        // at a time. Copying only dataBytes leaves the padding zero each time the buffer is
        // reused.
        std::vector<uint8_t> chunk(static_cast<size_t>(rowsPerChunk) * fileRow, 0);
        for (int32_t row = 0; row < image.height; row += rowsPerChunk) {
            const int32_t rows = std::min(rowsPerChunk, image.height - row);
            for (int32_t r = 0; r < rows; ++r)
                std::memcpy(chunk.data() + static_cast<size_t>(r) * fileRow,
                            image.pixels + static_cast<ptrdiff_t>(row + r) * image.rowBytes, dataBytes);
            writeBmpRows(w, row, rows, chunk.data());
        }
    }
    // Results of the row writes are not checked above because a failed one makes this return
    // false.
    return finishBmpFile(w);
}
