// bytesTest.cpp: the byte orders of the shared number readers and writers, at compile time and on odd addresses.
#include "raster/bytes.h"

#include <gtest/gtest.h>

#include <array>

namespace {

// 0x82 and 0xF4 have the high bit set. Five bytes leave room for a 32-bit read that starts at
// index 1, and constant evaluation would refuse to compile a read past the end.
constexpr std::array<uint8_t, 5> sample = {0x01, 0x82, 0x43, 0xF4, 0x05};

// Bytes with the high bit set must not sign-extend, whatever the byte type.
static_assert(readLe16(sample.data()) == 0x8201);
static_assert(readLe24(sample.data()) == 0x438201);
static_assert(readLe32(sample.data()) == 0xF4438201);
static_assert(readBe16(sample.data()) == 0x0182);
static_assert(readBe24(sample.data() + 1) == 0x8243F4);
static_assert(readBe32(sample.data() + 1) == 0x8243F405);
static_assert(readLe32(reinterpret_cast<const char*>("\xFF\xFF\xFF\xFF")) == 0xFFFFFFFF);
// 0x85 is byte 4: sign-extended, it would fill the bits above it with ones, and 06 and 07 could
// not come back.
static_assert(readLe64(reinterpret_cast<const char*>("\x01\x02\x03\x04\x85\x06\x07\xF8")) == 0xF807068504030201);

constexpr uint64_t wide()
{
    std::array<uint8_t, 8> b{};
    writeLe64(b.data(), 0x80F0E0D0C0B0A090);
    // The end bytes are checked too, since a writer and a reader that shared one wrong order would
    // still agree. The 0 makes the assertion below fail.
    return b[0] == 0x90 && b[7] == 0x80 ? readLe64(b.data()) : 0;
}
static_assert(wide() == 0x80F0E0D0C0B0A090);

constexpr std::array<std::byte, 6> written()
{
    std::array<std::byte, 6> b{};
    writeLe32(b.data(), 0xF4438201);
    writeLe16(b.data() + 4, 0x1234FFEE); // only the low 16 bits
    return b;
}
static_assert(readLe32(written().data()) == 0xF4438201 && readLe16(written().data() + 4) == 0xFFEE);

TEST(Bytes, EveryWriterIsUndoneByItsReaderAtEveryOffset)
{
    struct Case {
        const char* name;
        uint32_t value;
        uint32_t mask; // the bits the width keeps
    };
    constexpr Case cases[] = {
        {"zero", 0, 0xFFFFFFFF},
        {"all ones", 0xFFFFFFFF, 0xFFFFFFFF},
        {"high bits of every byte", 0x80808080, 0xFFFFFFFF},
        {"a pixel", 0x00C08040, 0xFFFFFFFF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Offsets 0 to 3 cover each alignment within a 32-bit word. The widest write, at offset 3,
        // ends at index 6 of the 8 bytes.
        for (size_t offset = 0; offset < 4; ++offset) {
            std::array<uint8_t, 8> b{};
            writeLe16(b.data() + offset, c.value);
            EXPECT_EQ(readLe16(b.data() + offset), c.value & 0xFFFF);
            writeLe24(b.data() + offset, c.value);
            EXPECT_EQ(readLe24(b.data() + offset), c.value & 0xFFFFFF);
            EXPECT_EQ(b[offset], c.value & 0xFF) << "the low byte comes first";
            writeLe32(b.data() + offset, c.value);
            EXPECT_EQ(readLe32(b.data() + offset), c.value);
            writeBe32(b.data() + offset, c.value);
            EXPECT_EQ(readBe32(b.data() + offset), c.value);
            EXPECT_EQ(b[offset], c.value >> 24) << "the high byte comes first";
            // Must run before writeBe16 overwrites these two bytes: it sees the top half of the
            // 32-bit value, 0x00C0 for the pixel 0x00C08040.
            EXPECT_EQ(readBe16(b.data() + offset), c.value >> 16);
            writeBe16(b.data() + offset, c.value);
            EXPECT_EQ(readBe16(b.data() + offset), c.value & 0xFFFF);
        }
    }
}

} // namespace
