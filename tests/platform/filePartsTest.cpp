// filePartsTest.cpp: parts of regular files read into the caller's memory, and everything else refused without blocking; files written in parts.
#include "tests/platform/testSupport.h"
#include "tests/support/files.h"

#include <sys/stat.h>

namespace {

TEST(FileParts, WhatTheFileHoldsFromTheOffsetOnAndItsWholeSize)
{
    ScratchFolder folder;
    // Each byte's value is its own offset, so the expected content of any part can be computed
    // from where it starts.
    writeBytes(folder.file("ten"), {0, 1, 2, 3, 4, 5, 6, 7, 8, 9});
    // Nobody writes to this pipe, so an ordinary blocking open for reading would hang the test
    // instead of failing it.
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
    // Reading beyond the end, or asking for nothing, succeeds with zero bytes; a pipe, a folder
    // and a missing file give no result at all.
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
        // The 0xEE filling shows whether the read touches memory past what it reports. At offset 8
        // with 4 asked, the buffer must end as 8, 9, 0xEE, 0xEE.
        std::vector<std::byte> into(c.asked, std::byte{0xEE});
        const std::optional<FilePart> part = readFilePart(folder.file(c.file), c.offset, into);
        ASSERT_EQ(part.has_value(), c.readable);
        if (!part)
            continue;
        // The whole file's size is reported whatever the offset, even at 20, beyond the end.
        EXPECT_EQ(part->fileBytes, 10u);
        ASSERT_EQ(part->bytesRead, c.got);
        for (size_t i = 0; i < c.asked; ++i)
            EXPECT_EQ(into[i], i < c.got ? std::byte(c.offset + i) : std::byte{0xEE}) << i;
    }
}

TEST(FileParts, AFileWrittenInPartsReplacesItsTargetOnlyWhenFinished)
{
    ScratchFolder folder;
    const std::string target = folder.file("target");
    constexpr uint8_t low[] = {0, 1, 2, 3}, high[] = {4, 5};
    struct Case {
        const char* name;
        bool finish;
        std::vector<uint8_t> after;
    };
    const Case cases[] = {
        {"finished, the parts in their places", true, {0, 1, 2, 3, 4, 5}},
        {"abandoned, nothing changes", false, {7}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeBytes(target, {7});
        // Gives the old file narrow permissions, so that the check at the end can tell whether the
        // replacement took them over.
        ASSERT_EQ(::chmod(target.c_str(), 0600), 0);
        PartedWrite w;
        ASSERT_TRUE(beginPartedWrite(w, target, 6));
        // The parts go in back to front, the bytes for 4 and 5 first, so it is the offset that
        // places them and not the order of the calls. Together they fill the 6 bytes announced.
        EXPECT_TRUE(writeFilePart(w, 4, std::as_bytes(std::span(high))));
        EXPECT_TRUE(writeFilePart(w, 0, std::as_bytes(std::span(low))));
        // The second name is the unfinished file, kept beside the target, which still holds its
        // old byte.
        EXPECT_EQ(folder.names().size(), 2u);
        EXPECT_EQ(readBytes(target), std::vector<uint8_t>{7});
        if (c.finish)
            EXPECT_TRUE(finishPartedWrite(w));
        else
            abandonPartedWrite(w);
        // Once finished or abandoned, the write accepts no further parts, and its temporary file
        // must be gone from the folder.
        EXPECT_FALSE(writeFilePart(w, 0, std::as_bytes(std::span(high))));
        EXPECT_EQ(folder.names(), std::vector<std::string>{"target"});
        EXPECT_EQ(readBytes(target), c.after);
        struct stat st {};
        ASSERT_EQ(::stat(target.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u) << "the replaced file's permissions";
    }
    PartedWrite nowhere;
    EXPECT_FALSE(beginPartedWrite(nowhere, folder.file("no/such/folder"), 1));
    // Finishing a write that never began fails too, rather than reporting success.
    EXPECT_FALSE(finishPartedWrite(nowhere));
}

} // namespace
