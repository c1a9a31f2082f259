/*
 * Checks the cell metrics and the points of the knob paths without rasterising anything. A path
 * starts on the base line, goes out to the head and comes back; the sides and forms tested are
 * turned or mirrored copies of one template, scaled from six units to the box.
 */
#include "raster/knobOutline.h"

#include <gtest/gtest.h>

namespace {

void expectPoint(const PathPoint& p, double x, double y)
{
    EXPECT_NEAR(p.x, x, 1e-3);
    EXPECT_NEAR(p.y, y, 1e-3);
}

} // namespace

TEST(KnobOutline, CellMetrics)
{
    const CellMetrics m = cellMetricsFor(1, 1, 40, 40);
    EXPECT_EQ(m.cellPixelWidth, 40);
    EXPECT_EQ(m.halfWidth, 20);
    EXPECT_EQ(m.tabPixelWidth, 10);
    EXPECT_EQ(m.knobInsetX, 15);
    const CellMetrics small = cellMetricsFor(1, 1, 6, 3);
    EXPECT_EQ(small.knobInsetX, 3); // 6 − 2 × 3: the top knob box has no width
    EXPECT_EQ(small.tabPixelHeight, 0);
    // 0.675 has no exact binary form, yet 40 × 0.675 must come out as 27 and not slip to 26.
    EXPECT_EQ(cellMetricsFor(0.675, 0.675, 40, 40).cellPixelWidth, 27);
}

TEST(KnobOutline, TopTab)
{
    const KnobPath p = buildKnobPath(15, 0, 10, 10, 0, 0);
    ASSERT_EQ(p.count, 8);
    expectPoint(p.elements[0].p0, 15 + 0.8 * 10 / 6, 0);
    // Element 3 starts at the tip of the head: 5.8 of 6 units in a 10-pixel box is 9.667, negative
    // because a top tab points up.
    expectPoint(p.elements[3].p0, 20, -9.667);
    EXPECT_EQ(p.elements[6].kind, PathKind::line);
    expectPoint(p.elements[6].p0, 15 + 5.2 * 10 / 6, 0);
    EXPECT_EQ(p.elements[6].p1, p.elements[0].p0);
    EXPECT_EQ(p.elements[7].kind, PathKind::close);
    EXPECT_EQ(p.elements[7].p0, p.elements[0].p0);
}

TEST(KnobOutline, TopSocketWalksTheBox)
{
    const KnobPath p = buildKnobPath(15, 0, 10, 10, 0, 1);
    ASSERT_EQ(p.count, 12);
    expectPoint(p.elements[3].p0, 20, 9.667);
    // A socket goes on from the base to the box corner, round the box and back to the start, so
    // the filled area is the box with the knob left out.
    expectPoint(p.elements[6].p1, 25, 0);
    expectPoint(p.elements[7].p0, 25, 0);
    expectPoint(p.elements[7].p1, 25, 10);
    expectPoint(p.elements[8].p1, 15, 10);
    expectPoint(p.elements[9].p1, 15, 0);
    expectPoint(p.elements[10].p0, 15, 0);
    EXPECT_EQ(p.elements[10].p1, p.elements[0].p0);
    EXPECT_EQ(p.elements[11].kind, PathKind::close);
}

TEST(KnobOutline, SidesTurnTheTemplate)
{
    struct Case {
        const char* name;
        int side;
        int socket;
        double ox, oy;
        double startX, startY, headX, headY;
    };
    constexpr double s = 10.0 / 6;
    // The right side runs down, the bottom to the left and the left side up, so 0.8 s is added on
    // the right and subtracted on the others. A socket only flips the depth: the right tab's head
    // is at x = 49.667, its socket's at 30.333.
    constexpr Case cases[] = {
        {"right tab", 1, 0, 40, 15, 40, 15 + 0.8 * s, 40 + 5.8 * s, 20},
        {"right socket", 1, 1, 40, 15, 40, 15 + 0.8 * s, 40 - 5.8 * s, 20},
        {"bottom tab", 2, 0, 25, 40, 25 - 0.8 * s, 40, 20, 40 + 5.8 * s},
        {"left tab", 3, 0, 0, 25, 0, 25 - 0.8 * s, -5.8 * s, 20},
        {"left socket", 3, 1, 0, 25, 0, 25 - 0.8 * s, 5.8 * s, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const KnobPath p = buildKnobPath(c.ox, c.oy, 10, 10, c.side, c.socket);
        expectPoint(p.elements[0].p0, c.startX, c.startY);
        expectPoint(p.elements[3].p0, c.headX, c.headY);
    }
}
