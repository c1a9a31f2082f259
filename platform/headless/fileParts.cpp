// fileParts.cpp: parts of files are read from the real file system, as whole files are.
#include "platform/common/common.h"

std::optional<FilePart> readFilePart(std::string_view path, uint64_t offset, std::span<std::byte> into)
{
    return common::readFilePart(path, offset, into);
}
