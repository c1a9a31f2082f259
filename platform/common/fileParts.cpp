// fileParts.cpp: parts of regular files read straight into the caller's memory, and large files written in parts.
#include "platform/common/common.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace common {

int openRegularFile(const std::string& path, struct stat& status)
{
    // Without O_NONBLOCK a FIFO would block in open until a writer came, and
    // a device could be read for ever: only a regular file is read.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return -1;
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

std::optional<FilePart> readFilePart(std::string_view path, uint64_t offset, std::span<std::byte> into)
{
    struct stat status {};
    if (offset > static_cast<uint64_t>(INT64_MAX))
        return std::nullopt;
    const int fd = openRegularFile(std::string(path), status);
    if (fd < 0)
        return std::nullopt;
    FilePart part{static_cast<uint64_t>(status.st_size), 0};
    while (part.bytesRead < into.size()) {
        const ssize_t n = ::pread(fd, into.data() + part.bytesRead, into.size() - part.bytesRead,
                                  static_cast<off_t>(offset + part.bytesRead));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            ::close(fd);
            return std::nullopt;
        }
        if (n == 0)
            break;
        part.bytesRead += static_cast<size_t>(n);
    }
    ::close(fd);
    return part;
}

bool beginPartedWrite(PartedWrite& w, std::string_view path, uint64_t size)
{
    common::abandonPartedWrite(w);
    if (size > static_cast<uint64_t>(INT64_MAX))
        return false;
    // A private name of this process beside the target; it gets its final
    // permissions just before the rename.
    static std::atomic<unsigned> counter{0};
    const std::string target(path);
    for (int attempt = 0; attempt < 100 && w.handle < 0; ++attempt) {
        w.temporary = target + ".partial-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
        w.handle = ::open(w.temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (w.handle < 0 && errno != EEXIST)
            break;
    }
    if (w.handle < 0) {
        w.temporary.clear();
        return false;
    }
    // Reserving the whole file at once spares a disk file system a block
    // allocation per page; where it cannot, the writes allocate as usual. A
    // file in memory gains nothing: reserving there clears every page first,
    // only for the writes to fill it again.
    struct statfs where {};
    if (::fstatfs(w.handle, &where) != 0 || where.f_type != TMPFS_MAGIC)
        (void)::posix_fallocate(w.handle, 0, static_cast<off_t>(size));
    w.path = target;
    w.failed = false;
    return true;
}

bool writeFilePart(PartedWrite& w, uint64_t offset, std::span<const std::byte> bytes)
{
    if (w.handle < 0 || w.failed)
        return false;
    // Every byte, through the short writes and interruptions a write may give.
    const std::byte* data = bytes.data();
    size_t left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::pwrite(w.handle, data, left, static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            w.failed = true;
            return false;
        }
        data += n;
        left -= static_cast<size_t>(n);
        offset += static_cast<uint64_t>(n);
    }
    return true;
}

bool finishPartedWrite(PartedWrite& w)
{
    if (w.handle < 0)
        return false;
    struct stat old {};
    mode_t mode = 0;
    if (::stat(w.path.c_str(), &old) == 0) {
        mode = old.st_mode & 07777;
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    if (::fchmod(w.handle, mode) != 0)
        w.failed = true;
    const bool closed = ::close(w.handle) == 0;
    w.handle = -1;
    if (closed && !w.failed && std::rename(w.temporary.c_str(), w.path.c_str()) == 0) {
        w.temporary.clear();
        return true;
    }
    ::unlink(w.temporary.c_str());
    w.temporary.clear();
    return false;
}

void abandonPartedWrite(PartedWrite& w)
{
    if (w.handle >= 0) {
        ::close(w.handle);
        w.handle = -1;
    }
    if (!w.temporary.empty()) {
        ::unlink(w.temporary.c_str());
        w.temporary.clear();
    }
}

} // namespace common
