/*
 * Builds the knob masks for chosen zooms and cell sizes, decodes their span lists, and checks
 * where the pixels fall and which colours the outline dots have. coveredExtent reduces a mask to
 * the rectangle of its covered pixels, and the helper mask picks one by set, side and form.
 * buildKnobMasks also fills the metrics and the edge shades, which are read from the same object.
 * Rebuilding in place is compared with a separate object built once.
 */
#include "raster/knobMasks.h"
#include "raster/surface.h"
#include "tests/raster/spanSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>

namespace {

struct Extent {
    // Starts inside out, so any() stays false until a covered pixel has been taken in.
    int minX = INT_MAX, maxX = INT_MIN, minY = INT_MAX, maxY = INT_MIN;
    bool any() const { return minX <= maxX; }
};

// The pixels a mask really covers (coverage above 0).
Extent coveredExtent(const SpanList& mask)
{
    Extent e;
    for (const SpanEntry& s : decodeList(viewOf(mask)).fill) {
        if (s.value == 0)
            continue;
        // A run keeps its length in the low 15 bits: 10 pixels from x = 15 end at 24. Without the
        // run bit the entry is a single pixel.
        const int last = s.x + ((s.value & spanRunBit) ? (s.value & 0x7FFF) - 1 : 0);
        e.minX = std::min<int>(e.minX, s.x);
        e.maxX = std::max(e.maxX, last);
        e.minY = std::min<int>(e.minY, s.y);
        e.maxY = std::max<int>(e.maxY, s.y);
    }
    return e;
}

const SpanList& mask(const KnobMasks& m, int set, int side, KnobForm form)
{
    return m.masks[static_cast<size_t>(knobMaskIndex(set, side, form))];
}

} // namespace

TEST(KnobMasks, MetricsAndBoxesAtZoomOne)
{
    KnobMasks m;
    buildKnobMasks(m, 1, 1, 40, 40);
    EXPECT_EQ(m.metrics.cellPixelWidth, 40);
    EXPECT_EQ(m.metrics.cellPixelHeight, 40);
    EXPECT_EQ(m.metrics.knobInsetX, 15);
    EXPECT_EQ(m.metrics.tabPixelWidth, 10);
    struct Case {
        int side;
        KnobBox box;
    };
    // Half a pixel comes off the depth, 10 − 0.5 = 9.5, with base lines at 0.5 and 39.5. Sides 2
    // and 3 start at 25, the far end, because the outline walks round the cell. Halves are exact
    // in binary, so plain equality works.
    constexpr Case cases[] = {
        {0, {15, 0.5, 10, 9.5}},
        {1, {39.5, 15, 9.5, 10}},
        {2, {25, 39.5, 10, 9.5}},
        {3, {0.5, 25, 9.5, 10}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.side);
        const KnobBox b = maskKnobBox(m.metrics, c.side);
        EXPECT_EQ(b.originX, c.box.originX);
        EXPECT_EQ(b.originY, c.box.originY);
        EXPECT_EQ(b.width, c.box.width);
        EXPECT_EQ(b.height, c.box.height);
    }
}

TEST(KnobMasks, TabsLieOutsideTheCellAndSocketsInside)
{
    KnobMasks m;
    buildKnobMasks(m, 1, 1, 40, 40);
    for (int set = 0; set < 2; ++set) {
        SCOPED_TRACE(set);
        const Extent topTab = coveredExtent(mask(m, set, 0, KnobForm::tab));
        // The base is at y = 0.5 and the head 9.5 × 5.8 / 6 = 9.18 higher: −8.68 falls in row −9,
        // while the base still touches row 0.
        EXPECT_EQ(topTab.minY, -9);
        EXPECT_EQ(topTab.maxY, 0);
        const Extent topSocket = coveredExtent(mask(m, set, 0, KnobForm::socket));
        EXPECT_EQ(topSocket.minY, 0);
        // A socket's outline goes round its whole box, down to 0.5 + 9.5 = 10, so row 9 is the
        // last.
        EXPECT_EQ(topSocket.maxY, 9);
        EXPECT_EQ(topSocket.minX, 15);
        EXPECT_EQ(topSocket.maxX, 24);
        const Extent rightTab = coveredExtent(mask(m, set, 1, KnobForm::tab));
        EXPECT_EQ(rightTab.minX, 39);
        EXPECT_EQ(rightTab.maxX, 48);
        const Extent bottomTab = coveredExtent(mask(m, set, 2, KnobForm::tab));
        EXPECT_EQ(bottomTab.minY, 39);
        EXPECT_EQ(bottomTab.maxY, 48);
        const Extent leftSocket = coveredExtent(mask(m, set, 3, KnobForm::socket));
        EXPECT_EQ(leftSocket.minX, 0);
        EXPECT_EQ(leftSocket.maxX, 9);
        EXPECT_EQ(leftSocket.minY, 15);
        EXPECT_EQ(leftSocket.maxY, 24);
    }
}

TEST(KnobMasks, EachSetShadesItsOwnOutline)
{
    KnobMasks m;
    buildKnobMasks(m, 1, 1, 40, 40);
    for (int side = 0; side < 4; ++side)
        for (const KnobForm form : {KnobForm::tab, KnobForm::socket}) {
            SCOPED_TRACE(side * 2 + static_cast<int>(form));
            const DecodedList normal = decodeList(viewOf(mask(m, 0, side, form)));
            const DecodedList high = decodeList(viewOf(mask(m, 1, side, form)));
            ASSERT_FALSE(normal.dots.empty());
            // The sets differ in the colours of their dots, so the fill must have the same number
            // of entries.
            EXPECT_EQ(normal.fill.size(), high.fill.size());
            for (uint32_t c : normal.dotColours) {
                EXPECT_EQ(c & 0xFF, 0u); // blue 0: the yellow set
                // c >> 16 is not masked, so besides equal red and green this demands that nothing
                // is set above bit 23.
                EXPECT_EQ((c >> 8) & 0xFF, c >> 16);
            }
            for (uint32_t c : high.dotColours) {
                EXPECT_EQ(c & 0xFF, (c >> 8) & 0xFF); // grey levels: the white set
                EXPECT_GE(c & 0xFF, 30u);
            }
        }
}

TEST(KnobMasks, EdgeShades)
{
    KnobMasks m;
    buildKnobMasks(m, 1, 1, 40, 40);
    const uint32_t lightYellow = rgb(191, 191, 0), darkYellow = rgb(49, 49, 0);
    const uint32_t lightGrey = rgb(222, 222, 222), darkGrey = rgb(63, 63, 63);
    // The four yellow shades come first and the four greys after them, both as light, dark, dark,
    // light. The whole array is compared, so the order counts.
    const std::array<uint32_t, 8> expected = {lightYellow, darkYellow, darkYellow, lightYellow,
                                              lightGrey,   darkGrey,   darkGrey,   lightGrey};
    EXPECT_EQ(m.edgeShades, expected);
}

TEST(KnobMasks, RebuildReplacesEverySlot)
{
    KnobMasks m;
    buildKnobMasks(m, 1, 1, 40, 40);
    KnobMasks again;
    buildKnobMasks(again, 1, 1, 40, 40);
    // m is rebuilt over its old contents while again keeps the bytes of zoom 1, so a slot left
    // untouched would compare equal below.
    buildKnobMasks(m, 2, 2, 40, 40);
    EXPECT_EQ(m.metrics.cellPixelWidth, 80);
    for (size_t i = 0; i < m.masks.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_NE(m.masks[i].bytes, again.masks[i].bytes);
    }
    // At zoom 2 the head rises 19.5 × 5.8 / 6 = 18.85, and 0.5 − 18.85 = −18.35 lies in row −19.
    EXPECT_EQ(coveredExtent(mask(m, 0, 0, KnobForm::tab)).minY, -19);
    // Going back must give the first bytes again, with nothing left over from the larger masks.
    buildKnobMasks(m, 1, 1, 40, 40);
    for (size_t i = 0; i < m.masks.size(); ++i)
        EXPECT_EQ(m.masks[i].bytes, again.masks[i].bytes) << i;
}

TEST(KnobMasks, NarrowCellsGiveEmptyTopAndBottomMasks)
{
    KnobMasks m;
    buildKnobMasks(m, 1, 1, 6, 6);
    // The insets use up the width, 6 − 2 × 3 = 0, so the top and bottom knobs have no base to
    // stand on.
    EXPECT_EQ(m.metrics.knobInsetX, 3);
    for (int set = 0; set < 2; ++set)
        for (const int side : {0, 2})
            for (const KnobForm form : {KnobForm::tab, KnobForm::socket}) {
                SCOPED_TRACE(knobMaskIndex(set, side, form));
                EXPECT_FALSE(coveredExtent(mask(m, set, side, form)).any());
            }
    // A tall cell still has a right knob.
    buildKnobMasks(m, 1, 1, 6, 40);
    EXPECT_TRUE(coveredExtent(mask(m, 0, 1, KnobForm::tab)).any());
}

TEST(KnobMasks, LargestZoom)
{
    KnobMasks m;
    buildKnobMasks(m, 6.25, 6.25, 40, 40);
    EXPECT_EQ(m.metrics.cellPixelWidth, 250);
    const Extent topTab = coveredExtent(mask(m, 0, 0, KnobForm::tab));
    EXPECT_EQ(topTab.minY, -59); // the head reaches 5.8 / 6 of 61.5 pixels above y = 0.5
    EXPECT_EQ(topTab.maxY, 0);
    const Extent rightSocket = coveredExtent(mask(m, 1, 1, KnobForm::socket));
    // The socket's box starts at 249.5 − 61.5 = 188, and its base line lies in column 249.
    EXPECT_EQ(rightSocket.minX, 250 - 62);
    EXPECT_EQ(rightSocket.maxX, 249);
}
