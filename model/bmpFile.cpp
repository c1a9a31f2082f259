// bmpFile.cpp: BMP files written in pieces, with the write-then-rename that keeps a target whole.
#include "model/bmpFile.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <linux/magic.h>
#include <sys/vfs.h>
#include <unistd.h>
#include <vector>

namespace {

// Writes all bytes at offset, retrying short writes and interruptions.
bool writeAllAt(int fd, const uint8_t* data, size_t size, int64_t offset)
{
    while (size > 0) {
        const ssize_t n = ::pwrite(fd, data, size, static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= static_cast<size_t>(n);
        offset += n;
    }
    return true;
}

// Opens a new private file beside path for writing; -1 when the folder
// does not take one. It gets its final permissions just before the rename.
int createTemporaryBeside(const std::string& path, std::string& temporary)
{
    static std::atomic<unsigned> counter{0};
    for (int attempt = 0; attempt < 100; ++attempt) {
        temporary = path + ".partial-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
        const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0)
            return fd;
        if (errno != EEXIST)
            return -1;
    }
    return -1;
}

} // namespace

BmpWriter::~BmpWriter() { abandonBmpFile(*this); }

bool beginBmpFile(BmpWriter& w, const std::string& path, int32_t width, int32_t height, int bitsPerPixel,
                  const BmpPalette* palette, BmpResolution resolution)
{
    abandonBmpFile(w);
    if (width <= 0 || height <= 0 || (bitsPerPixel != 24 && bitsPerPixel != 8) || (bitsPerPixel == 8 && !palette))
        return false;
    // The file's size field is 32 bits wide.
    const int64_t rowLength = ((static_cast<int64_t>(width) * (bitsPerPixel / 8)) + 3) & ~int64_t{3};
    const int64_t dataOffset = bmpHeaderBytes + (bitsPerPixel == 8 ? 4 * bmpPaletteEntries : 0);
    if (dataOffset + rowLength * height > 0xFFFFFFFFLL)
        return false;
    w.fd = createTemporaryBeside(path, w.temporary);
    if (w.fd < 0)
        return false;
    // Reserving the whole file at once spares a disk file system a block
    // allocation per page; where it cannot, the writes allocate as usual. A
    // file in memory gains nothing: reserving there clears every page first,
    // only for the writes to fill it again.
    struct statfs where {};
    if (::fstatfs(w.fd, &where) != 0 || where.f_type != TMPFS_MAGIC)
        (void)::posix_fallocate(w.fd, 0, static_cast<off_t>(dataOffset + rowLength * height));
    w.path = path;
    w.height = height;
    w.rowLength = rowLength;
    w.dataOffset = dataOffset;
    w.failed = false;

    const std::array<uint8_t, bmpHeaderBytes> header = bmpHeader(width, height, bitsPerPixel, resolution);
    std::vector<uint8_t> head(header.begin(), header.end());
    if (bitsPerPixel == 8) {
        const auto entries = bmpPaletteBytes(*palette);
        head.insert(head.end(), entries.begin(), entries.end());
    }
    if (!writeAllAt(w.fd, head.data(), head.size(), 0)) {
        abandonBmpFile(w);
        return false;
    }
    return true;
}

bool writeBmpRows(BmpWriter& w, int32_t fileRow, int32_t count, const uint8_t* rows)
{
    if (w.fd < 0 || w.failed || fileRow < 0 || count < 0 || fileRow > w.height - count)
        return false;
    if (!writeAllAt(w.fd, rows, static_cast<size_t>(count * w.rowLength), w.dataOffset + fileRow * w.rowLength))
        w.failed = true;
    return !w.failed;
}

bool finishBmpFile(BmpWriter& w)
{
    if (w.fd < 0)
        return false;
    // The file it replaces keeps its permissions (a private scratch file
    // stays private); a new one gets those of a plain new file.
    struct stat old{};
    mode_t mode = 0;
    if (::stat(w.path.c_str(), &old) == 0) {
        mode = old.st_mode & 07777;
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    if (::fchmod(w.fd, mode) != 0)
        w.failed = true;
    const bool closed = ::close(w.fd) == 0;
    w.fd = -1;
    if (closed && !w.failed && std::rename(w.temporary.c_str(), w.path.c_str()) == 0) {
        w.temporary.clear();
        return true;
    }
    ::unlink(w.temporary.c_str());
    w.temporary.clear();
    return false;
}

void abandonBmpFile(BmpWriter& w)
{
    if (w.fd >= 0) {
        ::close(w.fd);
        w.fd = -1;
    }
    if (!w.temporary.empty()) {
        ::unlink(w.temporary.c_str());
        w.temporary.clear();
    }
}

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
    if (dataBytes == fileRow && static_cast<size_t>(image.rowBytes) == fileRow) {
        // Unpadded rows that follow each other in memory go out in one piece.
        writeBmpRows(w, 0, image.height, image.pixels);
    } else {
        // Otherwise rows are gathered into a buffer with zero padding.
        const int32_t rowsPerChunk = static_cast<int32_t>(std::max<size_t>(1, (size_t{1} << 20) / fileRow));
        std::vector<uint8_t> chunk(static_cast<size_t>(rowsPerChunk) * fileRow, 0);
        for (int32_t row = 0; row < image.height; row += rowsPerChunk) {
            const int32_t rows = std::min(rowsPerChunk, image.height - row);
            for (int32_t r = 0; r < rows; ++r)
                std::memcpy(chunk.data() + static_cast<size_t>(r) * fileRow,
                            image.pixels + static_cast<ptrdiff_t>(row + r) * image.rowBytes, dataBytes);
            writeBmpRows(w, row, rows, chunk.data());
        }
    }
    return finishBmpFile(w);
}
