// filePartsTest.cpp: parts of regular files read into the caller's memory, and everything else refused without blocking.
#include "tests/platform/testSupport.h"
#include "tests/support/files.h"

#include <sys/stat.h>

namespace {

TEST(FileParts, WhatTheFileHoldsFromTheOffsetOnAndItsWholeSize)
{
    ScratchFolder folder;
    writeBytes(folder.file("ten"), {0, 1, 2, 3, 4, 5, 6, 7, 8, 9});
    ASSERT_EQ(mkfifo(folder.file("pipe").c_str(), 0600), 0);
    std::filesystem::create_directory(folder.path / "folder");
    struct Case {
        const char* name;
        const char* file;
        uint64_t offset;
        size_t asked;
        bool readable;
        size_t got;
    };
    constexpr Case cases[] = {
        {"the start", "ten", 0, 4, true, 4},
        {"the middle", "ten", 3, 4, true, 4},
        {"past the end comes short", "ten", 8, 4, true, 2},
        {"beyond the end comes empty", "ten", 20, 4, true, 0},
        {"nothing asked", "ten", 0, 0, true, 0},
        {"a pipe, which would block a read", "pipe", 0, 4, false, 0},
        {"a folder", "folder", 0, 4, false, 0},
        {"no such file", "missing", 0, 4, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::byte> into(c.asked, std::byte{0xEE});
        const std::optional<FilePart> part = readFilePart(folder.file(c.file), c.offset, into);
        ASSERT_EQ(part.has_value(), c.readable);
        if (!part)
            continue;
        EXPECT_EQ(part->fileBytes, 10u);
        ASSERT_EQ(part->bytesRead, c.got);
        for (size_t i = 0; i < c.asked; ++i)
            EXPECT_EQ(into[i], i < c.got ? std::byte(c.offset + i) : std::byte{0xEE}) << i;
    }
}

} // namespace
