// maskProgramTest.cpp: the batched knob masks against the span lists they are made from, on every path.
#include "render/maskProgram.h"

#include "raster/blend.h"
#include "raster/knobMasks.h"
#include "tests/render/renderSupport.h"

#include <cstring>
#include <random>

namespace {

// Draws knob masks once from their span lists and once through a prepared MaskProgram, and demands
// the same pixels; further tests check the routines that turn 3-byte picture pixels into 32-bit
// words. A program goes through prepareMaskProgram, then maskProgramFits for the place, then
// drawMaskProgram. Tests that run over the variants set a limit with limitPixelLoops, which
// outlasts the call and must go back to none, or later tests would run under it. Destinations are
// prefilled, with random bytes or a marker word, so that stray writes show.
void fillRandom(Surface& s, std::mt19937& random)
{
    // Goes over rowBytes and not width, so padding at the end of a row gets random bytes as well.
    for (int32_t y = 0; y < s.height; ++y)
        for (int32_t i = 0; i < s.rowBytes; ++i)
            surfaceRow(s, y)[i] = static_cast<uint8_t>(random());
}

// Takes the size from a alone and four bytes a pixel, so both must be 32-bit surfaces of the same
// size, as a surface and its copy are.
bool sameRows(const Surface& a, const Surface& b)
{
    for (int32_t y = 0; y < a.height; ++y)
        if (std::memcmp(surfaceRow(a, y), surfaceRow(b, y), static_cast<size_t>(a.width) * 4) != 0)
            return false;
    return true;
}

// Every level the processor has, each limited in turn; on a processor
// without a level the limit falls back to what it has.
struct Variant {
    const char* name;
    // The path is handed to the routine under test, while the limit below is set apart from the
    // call through limitPixelLoops.
    PixelPath path;
    PixelLoopLimit limit;
};
// Three entries ask for the fastest path and differ in the limit alone; the last one asks for the
// portable path and needs no limit.
constexpr Variant variants[] = {{"fastest", PixelPath::fastest, PixelLoopLimit::none},
                                {"AVX2", PixelPath::fastest, PixelLoopLimit::avx2},
                                {"SSE2", PixelPath::fastest, PixelLoopLimit::sse2},
                                {"portable", PixelPath::portable, PixelLoopLimit::none}};

} // namespace

TEST(MaskProgram, DrawsWhatTheSpanListDraws)
{
    // A new seed on each run covers other pixels each time. It is printed and traced, so a failure
    // can be repeated by putting that number in its place.
    const unsigned seed = std::random_device{}();
    std::printf("seed %u\n", seed);
    SCOPED_TRACE(seed);
    std::mt19937 random(seed);
    struct Case {
        const char* name;
        double cell;
    };
    const Case cases[] = {{"40-pixel cells", 40}, {"27", 27}, {"60", 60}, {"8", 8}, {"13", 13}, {"250", 250}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KnobMasks masks;
        buildKnobMasks(masks, 1, 1, c.cell, c.cell);
        // Leaves room around the cell for knobs that reach out of it. For 40-pixel cells the
        // surface is 100 wide and the cell starts at 100 / 4 = 25, which leaves 25 pixels before
        // it and 35 after.
        const int32_t size = static_cast<int32_t>(c.cell) * 2 + 20;
        Surface picture;
        // Eight columns wider than the destination, because the picture is read 3 pixels further
        // right than it is drawn; the offset also shows up a mix-up of the two x positions.
        ASSERT_TRUE(createSurface(picture, size + 8, size, 24, 1));
        fillRandom(picture, random);
        for (int i = 0; i < 16; ++i) {
            SCOPED_TRACE(i);
            MaskProgram program;
            prepareMaskProgram(program, viewOf(masks.masks[static_cast<size_t>(i)]));
            ASSERT_TRUE(program.usable);
            const int32_t origin = size / 4;
            for (const Variant& v : variants) {
                SCOPED_TRACE(v.name);
                const PixelPath path = v.path;
                // Set before both drawings, so the span list runs under the same limit as the
                // program it is compared with.
                limitPixelLoops(v.limit);
                Surface expected, drawn;
                ASSERT_TRUE(createSurface(expected, size, size, 32));
                fillRandom(expected, random);
                // Both drawings start from the same random pixels, so a pixel outside the mask
                // that one of them touches counts as a difference.
                drawn = copySurface(expected);
                drawSpanList(expected, &picture, origin, origin, origin + 3, origin, viewOf(masks.masks[static_cast<size_t>(i)]),
                             surfaceRect(expected));
                // drawMaskProgram takes no clip rectangle, so whether the place lies within the
                // surfaces has to be settled here first.
                ASSERT_TRUE(maskProgramFits(program, drawn, origin, origin, &picture, origin + 3, origin, surfaceRect(drawn)));
                drawMaskProgram(program, drawn, origin, origin, picture, origin + 3, origin, path);
                limitPixelLoops(PixelLoopLimit::none);
                EXPECT_TRUE(sameRows(expected, drawn));
            }
        }
    }
}

TEST(MaskProgram, RefusesPlacesItWouldReachBeyond)
{
    KnobMasks masks;
    buildKnobMasks(masks, 1, 1, 40, 40);
    MaskProgram program;
    prepareMaskProgram(program, viewOf(masks.masks[0])); // the top tab: rows −10 … 0
    Surface dest, picture;
    ASSERT_TRUE(createSurface(dest, 100, 100, 32));
    ASSERT_TRUE(createSurface(picture, 100, 100, 24));
    // At y 30 the knob takes rows 20 to 30, well inside both 100-pixel surfaces.
    EXPECT_TRUE(maskProgramFits(program, dest, 30, 30, &picture, 30, 30, surfaceRect(dest)));
    // The knob above the image, or outside the clip, or its picture beyond the source.
    EXPECT_FALSE(maskProgramFits(program, dest, 30, 5, &picture, 30, 30, surfaceRect(dest)));
    // The clip begins at row 25 but the knob at row 20: a partly clipped knob is refused, not
    // trimmed.
    EXPECT_FALSE(maskProgramFits(program, dest, 30, 30, &picture, 30, 30, {0, 25, 100, 100}));
    // The destination fits, but picture y 5 would need source rows from −5.
    EXPECT_FALSE(maskProgramFits(program, dest, 30, 30, &picture, 30, 5, surfaceRect(dest)));
    // A program needs a picture to copy from; without one it is refused.
    EXPECT_FALSE(maskProgramFits(program, dest, 30, 30, nullptr, 30, 30, surfaceRect(dest)));
    // An empty list is nothing to draw anywhere.
    MaskProgram empty;
    prepareMaskProgram(empty, {});
    EXPECT_TRUE(empty.usable);
    EXPECT_TRUE(empty.quads.empty());
}

TEST(MaskProgram, PicturePixelsBecomeWordsOnEveryPath)
{
    std::mt19937 random(3);
    // Sized for the largest room: 64 pixels from offset 5 end at byte 197 of 208.
    std::vector<uint8_t> source(3 * 64 + 16);
    for (uint8_t& b : source)
        b = static_cast<uint8_t>(random());
    // Counts from 0 to 40 go through the empty row, rows shorter than a vector step and rows with
    // a remainder. The rooms run from none through exactly enough to plenty.
    for (int32_t n = 0; n <= 40; ++n)
        for (const int32_t room : {0, n, n + 2, 64}) {
            SCOPED_TRACE(testing::Message() << n << " pixels, room " << room);
            for (const Variant& v : variants) {
                SCOPED_TRACE(v.name);
                limitPixelLoops(v.limit);
                // Four marker words follow the n wanted ones. A converted word has a zero top
                // byte, so it can never equal the marker, and a pixel left unwritten is noticed
                // too.
                std::vector<uint32_t> out(static_cast<size_t>(n) + 4, 0xDEADBEEF);
                picturePixelsToWords(out.data(), source.data() + 5, n, room, v.path);
                limitPixelLoops(PixelLoopLimit::none);
                for (int32_t i = 0; i < n; ++i) {
                    const uint8_t* p = source.data() + 5 + 3 * i;
                    // The first byte goes lowest: bytes 11, 22, 33 (hex) become 0x00332211.
                    ASSERT_EQ(out[static_cast<size_t>(i)], static_cast<uint32_t>(p[0]) | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16) << i;
                }
                for (size_t i = static_cast<size_t>(n); i < out.size(); ++i)
                    ASSERT_EQ(out[i], 0xDEADBEEFu) << "written past the end at " << i;
            }
        }
}

TEST(MaskProgram, RowsOfPicturePixelsBecomeWordsOnEveryPath)
{
    std::mt19937 random(5);
    struct Case {
        const char* name;
        int32_t destStride; // in pixels
        int32_t destOffset; // pixels from the row's start: where the cache line starts matters
        int32_t n;
        int32_t rows;
    };
    // A cache line of 64 bytes holds 16 destination pixels. At offset 5 the head is 11 pixels, and
    // of the remaining 29 one full step of 16 leaves a tail of 13. With a stride of 61 the three
    // rows start at 5, 2 and 15 within their lines, so each needs another head.
    const Case cases[] = {{"aligned rows, one step", 64, 0, 16, 3},       {"a head and a tail", 64, 5, 40, 4},
                          {"shorter than the head", 64, 3, 7, 2},         {"a head alone", 64, 13, 3, 2},
                          {"a stride off the lines", 61, 5, 37, 3},       {"one row, one pixel", 64, 0, 1, 1},
                          {"no rows", 64, 2, 9, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // One row more than is read, so the case without rows still has a source to point at.
        std::vector<uint8_t> source(static_cast<size_t>(3 * 48 * (c.rows + 1)));
        for (uint8_t& b : source)
            b = static_cast<uint8_t>(random());
        for (const Variant& v : variants) {
            SCOPED_TRACE(v.name);
            // Aligned storage, so that the offsets put the rows where the case says.
            std::vector<uint32_t> storage(static_cast<size_t>(c.destStride * (c.rows + 1) + 32), 0xDEADBEEF);
            uint32_t* base = storage.data();
            // The words are 4 bytes apart, so this passes at most 15 of the 32 spare ones.
            while (reinterpret_cast<uintptr_t>(base) % 64 != 0)
                ++base;
            limitPixelLoops(v.limit);
            picturePixelRowsToWords(reinterpret_cast<uint8_t*>(base + c.destOffset), 4 * c.destStride, source.data(), 3 * 48, c.n,
                                    c.rows, 0, v.path);
            limitPixelLoops(PixelLoopLimit::none);
            // Includes the row after the last, where a row too many would land; the bound on x
            // stops at the end of the storage.
            for (int32_t r = 0; r <= c.rows; ++r)
                for (int32_t x = 0; x < c.destStride && base + r * c.destStride + x < storage.data() + storage.size(); ++x) {
                    const uint32_t got = base[r * c.destStride + x];
                    const int32_t i = x - c.destOffset;
                    if (r < c.rows && i >= 0 && i < c.n) {
                        const uint8_t* p = source.data() + 3 * 48 * r + 3 * i;
                        ASSERT_EQ(got, static_cast<uint32_t>(p[0]) | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16) << r << ", " << i;
                    } else {
                        ASSERT_EQ(got, 0xDEADBEEFu) << "written outside the rows at " << r << ", " << x;
                    }
                }
        }
    }
}

TEST(MaskProgram, NarrowRowsCopyOnlyTheirColumns)
{
    std::mt19937 random(7);
    std::vector<uint8_t> source(3 * 20 * 4);
    for (uint8_t& b : source)
        b = static_cast<uint8_t>(random());
    // Without room every row has 22 pixels. With room the steps are stored
    // whole: the pixels they pass over keep their bytes, and the last row's
    // storage ends where its room does.
    for (const int32_t n : {1, 7, 8, 9, 16}) {
        for (const int32_t room : {0, n, 8, 15, 16, 22}) {
            if (room != 0 && room < n)
                continue;
            SCOPED_TRACE(testing::Message() << n << " pixels, room for " << room);
            // One bit for each column, the lowest for the first: n = 7 gives 0x7F. The shift is
            // done in unsigned int, so n = 16 still gives 0xFFFF.
            const uint16_t all = static_cast<uint16_t>((1u << n) - 1);
            // Four kinds of row: full, with gaps, empty and full again. For n = 8 the second is
            // 0xA5, which takes columns 0, 2, 5 and 7.
            const uint16_t columns[4] = {all, static_cast<uint16_t>(all & 0xA5A5), 0, all};
            // Three strides of 24 words, the two words before the first pixel, then just the room
            // for the last row: with room 15 that is 89 words, so the storage ends where the
            // routine may no longer write.
            std::vector<uint32_t> dest(static_cast<size_t>(24 * 3 + 2 + (room ? room : 22)), 0xDEADBEEF);
            if (!maskedPictureRowsToWords(reinterpret_cast<uint8_t*>(dest.data() + 2), 4 * 24, source.data(), 3 * 20, n, columns, 4,
                                          room))
                GTEST_SKIP() << "no single-step rows on this processor";
            for (size_t at = 0; at < dest.size(); ++at) {
                // Undoes the two-word lead: word 25 is column −1 of row 1, and word 26 its column
                // 0.
                const auto r = static_cast<int32_t>(at / 24), i = static_cast<int32_t>(at % 24) - 2;
                const uint32_t got = dest[at];
                // The range test comes first, since shifting by a negative count would be
                // undefined.
                if (i >= 0 && i < n && (columns[r] >> i) & 1) {
                    const uint8_t* p = source.data() + 3 * 20 * r + 3 * i;
                    ASSERT_EQ(got, static_cast<uint32_t>(p[0]) | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16) << r << ", " << i;
                } else {
                    ASSERT_EQ(got, 0xDEADBEEFu) << "written outside the columns at " << r << ", " << i;
                }
            }
        }
    }
    uint32_t word = 0;
    const uint16_t column = 1;
    // 17 pixels do not fit the 16 bits of a column mask, so the call must refuse.
    EXPECT_FALSE(maskedPictureRowsToWords(reinterpret_cast<uint8_t*>(&word), 4, source.data(), 3, 17, &column, 1));
}
