// fileParts.cpp: parts of files are read from and written to the real file system, as whole files are.
#include "platform/common/common.h"

std::optional<FilePart> readFilePart(std::string_view path, uint64_t offset, std::span<std::byte> into)
{
    return common::readFilePart(path, offset, into);
}

bool beginPartedWrite(PartedWrite& write, std::string_view path, uint64_t size)
{
    return common::beginPartedWrite(write, path, size);
}

bool writeFilePart(PartedWrite& write, uint64_t offset, std::span<const std::byte> bytes)
{
    return common::writeFilePart(write, offset, bytes);
}

bool finishPartedWrite(PartedWrite& write) { return common::finishPartedWrite(write); }

void abandonPartedWrite(PartedWrite& write) { common::abandonPartedWrite(write); }
