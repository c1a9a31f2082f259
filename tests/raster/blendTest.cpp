/*
 * Exercises blending arithmetic first and then the drawing built on it: span lists, axis lines and
 * repeated pixel runs. The helpers assemble a span list byte by byte and make a uniform grey
 * destination plus a picture whose pixel values encode their own coordinates, so a wrong offset
 * shows up as a wrong colour. The drawing tests then read pixels back and compare them with the
 * picture, the grey or the scalar blend. Clips, offsets, cut-off lists and extreme coordinates are
 * varied around this pattern, and some of those calls only have to return.
 */
#include "raster/blend.h"
#include "raster/bytes.h"
#include "raster/numeric.h"
#include "tests/raster/spanSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

namespace {

// The first argument becomes the lowest byte, so word(1, 2, 200, 0) is 0x00C80201. Each byte is
// widened to uint32_t before the shift; otherwise it would promote to int, and a fourth byte of
// 128 or more would be shifted into the sign bit.
uint32_t word(uint8_t a, uint8_t b, uint8_t c, uint8_t d)
{
    return static_cast<uint32_t>(a) | static_cast<uint32_t>(b) << 8 | static_cast<uint32_t>(c) << 16 |
           static_cast<uint32_t>(d) << 24;
}

// A span list built by hand: a fill block and optionally an outline block
// with one colour per four entries.
std::vector<uint8_t> handList(const std::vector<SpanEntry>& fill, const std::vector<SpanEntry>& dots = {},
                              const std::vector<uint32_t>& colours = {})
{
    std::vector<uint8_t> b;
    // The buffer grows before data() is taken, because resize may move the storage and leave an
    // earlier pointer dangling.
    const auto put32 = [&](uint32_t v) {
        b.resize(b.size() + 4);
        writeLe32(b.data() + b.size() - 4, v);
    };
    const auto putEntries = [&](const std::vector<SpanEntry>& es) {
        for (const SpanEntry& e : es) {
            // An entry goes into the list as its first six bytes in memory, so the layout of
            // SpanEntry is also the layout of these lists.
            uint8_t raw[6];
            std::memcpy(raw, &e, 6);
            b.insert(b.end(), raw, raw + 6);
        }
    };
    put32(static_cast<uint32_t>(fill.size()));
    put32(0);
    put32(0);
    putEntries(fill);
    // Offset of the colours from the start of the list, worked out before the dot block is written
    // because its header stores it. One fill entry and four dots give 18 + (12 + 24) + 12 = 66.
    const uint32_t table = static_cast<uint32_t>(b.size() + (dots.empty() ? 0 : 12 + 6 * dots.size()) + 12);
    if (!dots.empty()) {
        put32(static_cast<uint32_t>(dots.size()));
        put32(1);
        put32(table);
        putEntries(dots);
    }
    // Twelve zero bytes follow the last block even when there are no dots; the + 12 in the table
    // offset accounts for them.
    put32(0);
    put32(0);
    put32(0);
    for (uint32_t c : colours)
        put32(c);
    return b;
}

// The view is made from a pointer and a size only, so the vector has to outlive it and must not be
// resized while it is in use.
SpanListView view(const std::vector<uint8_t>& b) { return {b.data(), static_cast<uint32_t>(b.size())}; }

struct Images {
    Surface dest;
    Surface picture;
};

// A 32-bit destination of one grey and a 24-bit picture whose pixel (x, y)
// holds (x, y, 200) as blue, green, red.
Images images(int w, int h)
{
    Images im;
    // EXPECT rather than ASSERT, since a failing gtest ASSERT returns without a value and cannot
    // be used in a function that returns Images.
    EXPECT_TRUE(createSurface(im.dest, w, h, 32));
    EXPECT_TRUE(createSurface(im.picture, w, h, 24));
    fillRect(im.dest, surfaceRect(im.dest), 0x101010);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = surfaceRow(im.picture, y) + 3 * x;
            p[0] = static_cast<uint8_t>(x);
            p[1] = static_cast<uint8_t>(y);
            // With red fixed at 200, no picture pixel can equal the 0x101010 background or black,
            // so copied and untouched pixels are always distinguishable.
            p[2] = 200;
        }
    return im;
}

uint32_t pictureAt(int x, int y) { return word(static_cast<uint8_t>(x), static_cast<uint8_t>(y), 200, 0); }

// Drops the top byte, which the 24-bit picture has no counterpart for; comparisons made through
// this say nothing about it.
uint32_t rgbOf(uint32_t pixel) { return pixel & 0xFFFFFF; }

} // namespace

TEST(Blend, WeightTable)
{
    struct Case {
        const char* name;
        int weight;
        uint8_t source, dest, out;
    };
    // The results fit weights of 0 to 127 used as they are and 128 to 255 raised by one, with each
    // product divided by 256 and truncated separately. At 64: 100 * 64 / 256 = 25 and 200 * 192 /
    // 256 = 150, together 175. At 128 with both inputs 1, 129 / 256 and 127 / 256 each truncate to
    // 0, so the result is darker than either input.
    constexpr Case cases[] = {
        {"weight 0 keeps the destination", 0, 255, 77, 77},
        {"weight 255 gives the source exactly", 255, 200, 13, 200},
        {"127 stays 127", 127, 255, 0, 126},
        {"128 counts as 129", 128, 255, 0, 128},
        {"the two truncations add up", 128, 1, 1, 0},
        {"a mid blend", 64, 100, 200, 175},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(blendByte(c.source, c.dest, c.weight), c.out);
        uint32_t pixel = word(c.dest, c.dest, c.dest, c.dest);
        blendColour(&pixel, word(c.source, c.source, c.source, c.source), c.weight);
        EXPECT_EQ(pixel, word(c.out, c.out, c.out, c.out));
    }
    // The one place where the scale skips a value: 127 stays and 128 becomes 129, which lets 255
    // reach a full 256.
    EXPECT_EQ(weight256(128) - weight256(127), 2);
}

TEST(Blend, PictureSourceSuppliesThreeBytes)
{
    // Exactly three bytes long, so blendPixel has no fourth source byte to read. At weight 128
    // over black the channels come to 5, 10 and 125.
    const uint8_t source[3] = {10, 20, 250}; // blue, green, red
    uint32_t pixel = 0x00808080;
    blendPixel(&pixel, source, 255);
    EXPECT_EQ(rgbOf(pixel), 0xFA140Au);
    pixel = 0x00808080;
    blendPixel(&pixel, source, 0);
    EXPECT_EQ(rgbOf(pixel), 0x808080u);
    pixel = 0x00000000;
    blendPixel(&pixel, source, 128);
    EXPECT_EQ(rgbOf(pixel), word(static_cast<uint8_t>(blendByte(10, 0, 128)), static_cast<uint8_t>(blendByte(20, 0, 128)),
                                 static_cast<uint8_t>(blendByte(250, 0, 128)), 0));
}

TEST(Blend, PackedLanesGiveTheBytesOfTheRule)
{
    std::mt19937 rng(testSeed());
    std::uniform_int_distribution<uint32_t> any;
    // Fixed patterns put extreme and alternating bytes side by side, where a carry from one lane
    // into the next would show; random words follow.
    std::vector<uint32_t> values = {0, 0xFFFFFFFF, 0x01010101, 0x80808080, 0x7F7F7F7F, 0xFF00FF00, 0x00FF00FF};
    for (int i = 0; i < 300; ++i)
        values.push_back(any(rng));
    for (int w = 0; w < 256; ++w)
        for (size_t i = 0; i < values.size(); ++i) {
            // There are 307 values and 7 does not divide 307, so stepping by 7 uses every value
            // exactly once as the source for each weight.
            const uint32_t d = values[i], s = values[(i * 7 + 3) % values.size()];
            ASSERT_EQ(blendWordPacked(d, s, w), blendWordScalar(d, s, w)) << "weight " << w << " dest " << d << " source " << s;
            // Ties the scalar word blend to blendByte lane by lane; with the check above, the
            // packed form is held to the same byte rule.
            for (int k = 0; k < 32; k += 8)
                ASSERT_EQ((blendWordScalar(d, s, w) >> k) & 0xFF,
                          static_cast<uint32_t>(blendByte(static_cast<int>((s >> k) & 0xFF), static_cast<int>((d >> k) & 0xFF), w)));
        }
    std::printf("packed blends: %s\n", blendIsPacked() ? "SSE2" : "portable");
}

TEST(SpanDrawing, RunsAreClampedAtTheirEndsOnly)
{
    // A run is a start x, a row and spanRunBit combined with its length. In the second case the
    // run covers 1 to 6 and the clip starts at 4, leaving 4 to 6. Runs wholly outside use the
    // empty range 0, 0.
    struct Case {
        const char* name;
        SpanEntry run;
        int clipLeft, clipRight;
        int firstCopied, endCopied; // half-open, destination x
    };
    const Case cases[] = {
        {"inside", {3, 2, spanRunBit | 4}, 0, 20, 3, 7},
        {"starts left of clip", {1, 2, spanRunBit | 6}, 4, 20, 4, 7},
        {"ends right of clip", {5, 2, spanRunBit | 10}, 0, 9, 5, 9},
        {"wholly left of clip", {0, 2, spanRunBit | 3}, 5, 20, 0, 0},
        {"wholly right of clip", {12, 2, spanRunBit | 3}, 0, 10, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Fresh surfaces for each case, or pixels copied by an earlier run would be taken for this
        // one's.
        Images im = images(20, 6);
        const std::vector<uint8_t> list = handList({c.run});
        drawSpanList(im.dest, &im.picture, 0, 0, 0, 0, view(list), {c.clipLeft, 0, c.clipRight, 6});
        for (int x = 0; x < 20; ++x) {
            const bool copied = x >= c.firstCopied && x < c.endCopied;
            // Source x equals destination x even when the left end is clamped, so clamping has to
            // advance the picture position by the same amount.
            EXPECT_EQ(rgbOf(*pixelAt(im.dest, x, 2)), copied ? rgbOf(pictureAt(x, 2)) : 0x101010u) << x;
        }
    }
}

TEST(SpanDrawing, OffsetsClipAndBottomUpRows)
{
    Images im = images(16, 12);
    // One run, one blended pixel at full weight and one at weight 0, then
    // entries on the clip's edges.
    const std::vector<uint8_t> list = handList({{0, 0, spanRunBit | 3}, {3, 0, 255}, {4, 0, 0}, {0, 5, 255}, {0, 6, 255}});
    const Rect clip{2, 3, 12, 9};
    drawSpanList(im.dest, &im.picture, 2, 3, 5, 1, view(list), clip);
    // Entry (x, y) lands on destination (x + 2, y + 3) and takes picture (x + 5, y + 1).
    for (int x = 0; x < 4; ++x)
        EXPECT_EQ(rgbOf(*pixelAt(im.dest, 2 + x, 3)), rgbOf(pictureAt(5 + x, 1)));
    EXPECT_EQ(rgbOf(*pixelAt(im.dest, 6, 3)), 0x101010u);
    // Entry (0, 5) lands on row 8, the last one inside the clip, while (0, 6) lands on row 9 and
    // is excluded.
    EXPECT_EQ(rgbOf(*pixelAt(im.dest, 2, 8)), rgbOf(pictureAt(5, 6)));
    EXPECT_EQ(rgbOf(*pixelAt(im.dest, 2, 9)), 0x101010u); // row clip.bottom
    // Row y of a surface of height h lies (h − 1 − y) rows after the first byte.
    uint32_t stored;
    std::memcpy(&stored, im.dest.pixels + (12 - 1 - 3) * im.dest.rowBytes + 2 * 4, 4);
    EXPECT_EQ(rgbOf(stored), rgbOf(pictureAt(5, 1)));
}

TEST(SpanDrawing, WithoutSourceOnlyTheDotsAreDrawn)
{
    Images im = images(8, 8);
    // The fill run at (1, 1) needs a picture and is skipped when that is null. The dots take their
    // colour from the list itself, one colour for all four here.
    const std::vector<uint8_t> list =
        handList({{1, 1, spanRunBit | 4}}, {{2, 2, 255}, {3, 2, 128}, {2, 3, 0}, {3, 3, 64}}, {0x00FF0000});
    drawSpanList(im.dest, nullptr, 0, 0, 0, 0, view(list), surfaceRect(im.dest));
    EXPECT_EQ(rgbOf(*pixelAt(im.dest, 1, 1)), 0x101010u);
    EXPECT_EQ(rgbOf(*pixelAt(im.dest, 2, 2)), 0xFF0000u);
    EXPECT_EQ(rgbOf(*pixelAt(im.dest, 3, 2)), rgbOf(blendWordScalar(0x101010, 0xFF0000, 128)));
    EXPECT_EQ(rgbOf(*pixelAt(im.dest, 2, 3)), 0x101010u);
    EXPECT_EQ(rgbOf(*pixelAt(im.dest, 3, 3)), rgbOf(blendWordScalar(0x101010, 0xFF0000, 64)));
}

TEST(SpanDrawing, FarOffsetsAndSmallSourcesStayInside)
{
    Images im = images(10, 10);
    Surface tiny;
    ASSERT_TRUE(createSurface(tiny, 3, 3, 24));
    // The list holds a run far longer than any row, an entry left of the surface and a run wider
    // than the 3-pixel picture. The clip passed next exceeds the surface on all sides, so the
    // surface and picture bounds must limit the drawing.
    const std::vector<uint8_t> list = handList({{0, 0, spanRunBit | 0x7FFF}, {-5, 1, 255}, {0, 2, spanRunBit | 10}});
    drawSpanList(im.dest, &tiny, 0, 0, 0, 0, view(list), {-100, -100, 100, 100});
    EXPECT_EQ(rgbOf(*pixelAt(im.dest, 2, 0)), 0u); // the picture's pixel, which is black
    EXPECT_EQ(rgbOf(*pixelAt(im.dest, 3, 0)), 0x101010u); // beyond the picture
    // Adding the run length 32767 to 2147483000 exceeds the 32-bit int range, so ends cannot
    // simply be summed in int. This call and the next have no pixel expectations; they only have
    // to return.
    drawSpanList(im.dest, &im.picture, 2147483000, -2147483000, 5, 5, view(list), surfaceRect(im.dest));
    drawSpanList(im.dest, &im.picture, 0, 0, -2147483000, 2147483000, view(list), surfaceRect(im.dest));
    Surface wrongDepth;
    ASSERT_TRUE(createSurface(wrongDepth, 4, 4, 24));
    drawSpanList(wrongDepth, &im.picture, 0, 0, 0, 0, view(list), surfaceRect(wrongDepth));
    SUCCEED();
}

TEST(SpanDrawing, InvertedClipDrawsNothing)
{
    // Clamping a run's ends into [left, right) with left > right would copy
    // the pixels between right and left.
    Images im = images(20, 6);
    const std::vector<uint8_t> list = handList({{0, 2, spanRunBit | 20}, {5, 3, 255}}, {{6, 4, 255}, {7, 4, 0}, {6, 5, 0}, {7, 5, 0}},
                                               {0x00FFFFFF});
    // In order: left beyond right, top below bottom, a well-formed clip beyond the 20-pixel width
    // that inverts once cut to the surface, and an empty one with left equal to right.
    const Rect inverted[] = {{15, 0, 5, 6}, {0, 5, 20, 1}, {30, 0, 40, 6}, {5, 0, 5, 6}};
    for (const Rect& clip : inverted) {
        drawSpanList(im.dest, &im.picture, 0, 0, 0, 0, view(list), clip);
        drawAxisLine(im.dest, 0, 1, 19, 1, 0xFFFFFF, clip);
        drawAxisLine(im.dest, 3, 0, 3, 5, 0xFFFFFF, clip);
    }
    // One check after the loop is enough, since every clip must leave the shared image untouched.
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 20; ++x)
            EXPECT_EQ(rgbOf(*pixelAt(im.dest, x, y)), 0x101010u) << x << "," << y;
}

TEST(SpanDrawing, DamagedListsAreCutShort)
{
    Images im = images(10, 10);
    const std::vector<uint8_t> good =
        handList({{1, 1, spanRunBit | 2}}, {{5, 5, 255}, {6, 5, 0}, {5, 6, 0}, {6, 6, 0}}, {0x00ABCDEF});
    // Cuts fall in headers, entries and the colour table alike, and even the longest prefix lacks
    // the last byte of the colour. The fill run may still be drawn for some cuts, so only the dot
    // at (5, 5) is checked at the end.
    for (size_t cut = 0; cut < good.size(); ++cut) {
        const std::vector<uint8_t> damaged(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(cut));
        drawSpanList(im.dest, &im.picture, 0, 0, 0, 0, view(damaged), surfaceRect(im.dest));
    }
    // A count that runs past the end, and a colour table beyond it.
    std::vector<uint8_t> lying = good;
    // The fill count becomes 65535 in a list of 70 bytes.
    lying[0] = 0xFF;
    lying[1] = 0xFF;
    drawSpanList(im.dest, &im.picture, 0, 0, 0, 0, view(lying), surfaceRect(im.dest));
    std::vector<uint8_t> farTable = good;
    // Byte 26 is the low byte of the table offset: 12 bytes of header, 6 of fill entry, then the
    // third word of the dot header. The offset goes from 66 to 240.
    farTable[12 + 6 + 8] = 0xF0;
    drawSpanList(im.dest, &im.picture, 0, 0, 0, 0, view(farTable), surfaceRect(im.dest));
    drawSpanList(im.dest, &im.picture, 0, 0, 0, 0, {}, surfaceRect(im.dest));
    EXPECT_EQ(rgbOf(*pixelAt(im.dest, 5, 5)), 0x101010u) << "the dot block of a damaged list was drawn";
}

TEST(SpanDrawing, RasterisedListRoundTrip)
{
    // A rasterised square drawn with full source: runs copy, edges blend.
    const std::vector<PathElement> square = polygonPath({{1.5, 1.5}, {6.5, 1.5}, {6.5, 6.5}, {1.5, 6.5}});
    ASSERT_NE(rasterisePath(square.data(), static_cast<int>(square.size()), 0, 0, false), 0u);
    // Takes no path argument and stores what rasterisePath has just produced, so the two calls
    // must stay in this order.
    const SpanList stored = storeRasterisedList();
    Images im = images(10, 10);
    drawSpanList(im.dest, &im.picture, 0, 0, 0, 0, viewOf(stored), surfaceRect(im.dest));
    EXPECT_EQ(rgbOf(*pixelAt(im.dest, 3, 3)), rgbOf(pictureAt(3, 3)));
    // The square's left edge at 1.5 covers half of pixel column 1, which gives weight 128.
    EXPECT_EQ(rgbOf(*pixelAt(im.dest, 1, 3)), rgbOf(blendWordScalar(0x101010, pictureAt(1, 3), 128)));
    EXPECT_EQ(rgbOf(*pixelAt(im.dest, 0, 0)), 0x101010u);
}

TEST(AxisLine, EndsClipAndColourOrder)
{
    struct Case {
        const char* name;
        int x0, y0, x1, y1;
        std::vector<std::pair<int, int>> drawn;
    };
    // Line ends are inclusive but the clip is half-open, so columns 2 to 7 and rows 1 to 5 can be
    // drawn. The vertical line from 30 to -5 therefore keeps rows 1 to 5.
    const Rect clip{2, 1, 8, 6};
    const Case cases[] = {
        {"horizontal", 3, 2, 5, 2, {{3, 2}, {4, 2}, {5, 2}}},
        {"horizontal, ends exchanged", 5, 2, 3, 2, {{3, 2}, {4, 2}, {5, 2}}},
        {"horizontal, clamped", 0, 3, 20, 3, {{2, 3}, {3, 3}, {4, 3}, {5, 3}, {6, 3}, {7, 3}}},
        {"horizontal on the row clip.bottom", 3, 6, 5, 6, {}},
        {"horizontal on the row clip.top", 3, 1, 3, 1, {{3, 1}}},
        {"horizontal, left of clip", 0, 3, 1, 3, {}},
        {"vertical", 4, 2, 4, 4, {{4, 2}, {4, 3}, {4, 4}}},
        {"vertical, ends exchanged and clamped", 4, 30, 4, -5, {{4, 1}, {4, 2}, {4, 3}, {4, 4}, {4, 5}}},
        {"vertical on the column clip.right", 8, 2, 8, 4, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Surface s;
        // Nothing is filled before drawing: the count of non-zero pixels relies on a new surface
        // starting out as zeros.
        ASSERT_TRUE(createSurface(s, 10, 8, 32));
        drawAxisLine(s, c.x0, c.y0, c.x1, c.y1, rgb(10, 20, 30), clip);
        int count = 0;
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 10; ++x)
                if (*pixelAt(s, x, y) != 0) {
                    ++count;
                    EXPECT_EQ(*pixelAt(s, x, y), 0x0A141Eu); // red 10 in the high byte
                }
        // The equal count together with the loop below shows that the drawn set is exactly the
        // listed one, with no stray pixels.
        EXPECT_EQ(count, static_cast<int>(c.drawn.size()));
        for (const auto& [x, y] : c.drawn)
            EXPECT_NE(*pixelAt(s, x, y), 0u) << x << "," << y;
    }
}

TEST(PixelRuns, SameRunsDownManyRows)
{
    Images im = images(24, 6);
    fillRect(im.dest, surfaceRect(im.dest), 0);
    // Pairs of start and length in pixels: 1 to 2, 5 to 13 and 20 to 23, the last ending at the
    // surface's right edge.
    const int32_t runs[] = {1, 2, 5, 9, 20, 4};
    // Start at the top row; each row down lies one stride earlier in memory.
    copyPixelRuns(surfaceRow(im.dest, 1), surfaceRow(im.picture, 0), im.dest.rowBytes, im.picture.rowBytes, 4, 3, runs);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 24; ++x) {
            const bool inRun = (x >= 1 && x < 3) || (x >= 5 && x < 14) || (x >= 20 && x < 24);
            const bool copied = inRun && y >= 1 && y < 5;
            // Destination row 1 was paired with picture row 0, hence y - 1. Rows 0 and 5 lie just
            // outside the four copied rows and must stay black.
            EXPECT_EQ(rgbOf(*pixelAt(im.dest, x, y)), copied ? rgbOf(pictureAt(x, y - 1)) : 0u) << x << "," << y;
        }
}
