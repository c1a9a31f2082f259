// fileParts.cpp: a part of a regular file read straight into the caller's memory.
#include "platform/common/common.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace common {

std::optional<FilePart> readFilePart(std::string_view path, uint64_t offset, std::span<std::byte> into)
{
    const std::string p(path);
    // Not blocking on open: a FIFO would wait for a writer before the check
    // below could refuse it.
    const int fd = ::open(p.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return std::nullopt;
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || offset > static_cast<uint64_t>(INT64_MAX)) {
        ::close(fd);
        return std::nullopt;
    }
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

} // namespace common
