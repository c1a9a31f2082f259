// surfaceTest.cpp: the bitwise block operations on surfaces: AND and XOR, clipped to both images.
#include "raster/surface.h"

#include <gtest/gtest.h>

namespace {

// Checks andRect() and xorRect() on small 32-bit surfaces filled with flat values, so that the
// expected pixels follow from plain bit arithmetic. The tests go from drawing through a mask to
// clipping, and end with surfaces that cannot be combined and must leave the destination as it
// was.
Surface filled(int32_t w, int32_t h, uint32_t pixel)
{
    Surface s;
    EXPECT_TRUE(createSurface(s, w, h, 32));
    fillRect(s, surfaceRect(s), pixel);
    return s;
}

TEST(CombineRect, AMaskAndAnImageDrawTheImageWhereTheMaskIsClear)
{
    Surface dst = filled(4, 1, 0x00123456);
    Surface mask = filled(4, 1, 0x00FFFFFF);
    Surface image = filled(4, 1, 0);
    // Pixels 1 and 2 are the glyph: mask clear, image coloured.
    *pixelAt(mask, 1, 0) = *pixelAt(mask, 2, 0) = 0;
    *pixelAt(image, 1, 0) = 0x00FF0000;
    *pixelAt(image, 2, 0) = 0x000000FF;
    // The AND has to come first: it clears pixel 1 to 0, so the XOR leaves exactly 0x00FF0000. The
    // other way round, the clear mask would wipe the image just drawn.
    andRect(dst, 0, 0, mask, surfaceRect(mask));
    xorRect(dst, 0, 0, image, surfaceRect(image));
    EXPECT_EQ(*pixelAt(dst, 0, 0), 0x00123456u);
    EXPECT_EQ(*pixelAt(dst, 1, 0), 0x00FF0000u);
    EXPECT_EQ(*pixelAt(dst, 2, 0), 0x000000FFu);
    EXPECT_EQ(*pixelAt(dst, 3, 0), 0x00123456u);
}

TEST(CombineRect, ClipsToBothSurfaces)
{
    struct Case {
        const char* name;
        int32_t dx, dy;
        Rect src;
        int32_t changed; // pixels of the 4 × 4 destination that change
    };
    // Clipping must not shift what remains: with the source rectangle starting at (-1, -1), only
    // source pixel (0, 0) exists, and it belongs at (2 + 1, 2 + 1) = (3, 3).
    const Case cases[] = {
        {"inside", 1, 1, {0, 0, 2, 2}, 4},
        {"hanging over the right and bottom", 3, 3, {0, 0, 2, 2}, 1},
        {"left and above", -1, -1, {0, 0, 2, 2}, 1},
        {"source rectangle beyond the source", 0, 0, {1, 1, 5, 5}, 1},
        {"source rectangle before the source", 2, 2, {-1, -1, 1, 1}, 1},
        {"wholly outside", 4, 0, {0, 0, 2, 2}, 0},
        {"empty", 0, 0, {1, 1, 1, 3}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Surface dst = filled(4, 4, 0);
        const Surface src = filled(2, 2, 0x00FFFFFF);
        xorRect(dst, c.dx, c.dy, src, c.src);
        int32_t changed = 0;
        for (int32_t y = 0; y < 4; ++y)
            for (int32_t x = 0; x < 4; ++x)
                changed += *pixelAt(dst, x, y) != 0;
        EXPECT_EQ(changed, c.changed);
    }
    // The clipped corner keeps its place: source (1, 1) lands on (1, 1).
    Surface dst = filled(4, 4, 0);
    Surface src = filled(2, 2, 0);
    *pixelAt(src, 1, 1) = 7;
    // The rectangle's corner, not the surface's, is paired with the destination point, so source
    // (1, 1) goes to (0, 0).
    xorRect(dst, 0, 0, src, {1, 1, 5, 5});
    EXPECT_EQ(*pixelAt(dst, 0, 0), 7u);
}

TEST(CombineRect, OtherDepthsDrawNothing)
{
    Surface dst = filled(2, 2, 0x00FFFFFF);
    Surface src;
    ASSERT_TRUE(createSurface(src, 2, 2, 24));
    andRect(dst, 0, 0, src, surfaceRect(src));
    EXPECT_EQ(*pixelAt(dst, 1, 1), 0x00FFFFFFu);
    // A surface that was never created must be accepted on either side, as destination or as
    // source.
    Surface none;
    xorRect(none, 0, 0, dst, surfaceRect(dst));
    andRect(dst, 0, 0, none, {0, 0, 2, 2});
    EXPECT_EQ(*pixelAt(dst, 0, 0), 0x00FFFFFFu);
}

} // namespace
