/*
 * Asks hitTestPiece whether chosen points lie on a piece, and checks the root solvers with
 * equations whose roots are known. The helper piece turns an edge byte, the cell metrics and a
 * board position into the shape under test, with bounds widened for its tabs. Fixed tables probe
 * the knobs, their base lines and the bounds. The last test takes random cells and compares the
 * answers with the coverage of knob masks built from the same metrics, which ties the geometric
 * test to the drawn pixels.
 */
#include "raster/hitTest.h"
#include "raster/knobMasks.h"
#include "tests/raster/spanSupport.h"

#include <gtest/gtest.h>

#include <map>
#include <random>

namespace {

// The low four bits say which sides have a knob; tab also sets the matching high bit, which turns
// it outward. Side 1 gives 0x02 as a socket and 0x22 as a tab.
constexpr uint8_t inner(int side) { return static_cast<uint8_t>(1 << side); }
constexpr uint8_t tab(int side) { return static_cast<uint8_t>(0x11 << side); }

// A piece as its view geometry would have it: the cell widened by tab + 1
// for every outward tab.
PieceShape piece(uint8_t edges, const CellMetrics& m, int32_t left = 0, int32_t top = 0, std::array<bool, 4> joined = {})
{
    PieceShape p;
    p.edges = edges;
    p.joined = joined;
    p.cellLeft = left;
    p.cellTop = top;
    p.bounds = {left, top, left + m.cellPixelWidth, top + m.cellPixelHeight};
    // Both bits must be set: a socket's 0x01 masked with 0x11 stays 0x01 and widens nothing. The
    // joined flags are not looked at, so a joined tab keeps its wide bounds and hitTestPiece must
    // refuse it for its flag.
    if ((edges & tab(0)) == tab(0))
        p.bounds.top -= m.tabPixelHeight + 1;
    if ((edges & tab(1)) == tab(1))
        p.bounds.right += m.tabPixelWidth + 1;
    if ((edges & tab(2)) == tab(2))
        p.bounds.bottom += m.tabPixelHeight + 1;
    if ((edges & tab(3)) == tab(3))
        p.bounds.left -= m.tabPixelWidth + 1;
    return p;
}

} // namespace

TEST(HitTest, PointsAroundTopKnobs)
{
    const CellMetrics m = cellMetricsFor(1, 1, 40, 40);
    struct Case {
        const char* name;
        uint8_t edges;
        std::array<bool, 4> joined;
        int x, y;
        bool hit;
    };
    // The 40-pixel cell has its top knob box from x = 15 to 25, 10 deep. A top tab's bounds reach
    // up to -11, so the point at y = -10 is refused by the outline, whose head ends near -9.67,
    // not by the bounds.
    const Case cases[] = {
        {"in the tab's neck", tab(0), {}, 20, -2, true},
        {"in the tab's head", tab(0), {}, 16, -5, true},
        {"right of the neck", tab(0), {}, 24, -2, false},
        {"left of the head", tab(0), {}, 15, -5, false},
        {"above the head", tab(0), {}, 20, -10, false},
        {"in the socket", inner(0), {}, 20, 2, false},
        {"beside the socket's box", inner(0), {}, 12, 2, true},
        {"in the socket's box, outside its head", inner(0), {}, 16, 9, true},
        {"a joined socket is plain cell", inner(0), {true, false, false, false}, 20, 2, true},
        {"a joined tab is not there", tab(0), {true, false, false, false}, 20, -2, false},
        {"left border is inside", 0, {}, 0, 20, true},
        {"top border is inside", 0, {}, 20, 0, true},
        {"right border is outside", 0, {}, 40, 20, false},
        {"bottom border is outside", 0, {}, 20, 40, false},
        {"a flat side has no knob", inner(1), {}, 20, -2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(hitTestPiece(piece(c.edges, m, 0, 0, c.joined), m, c.x, c.y), c.hit);
        // The same piece elsewhere on the board.
        EXPECT_EQ(hitTestPiece(piece(c.edges, m, 400, 120, c.joined), m, c.x + 400, c.y + 120), c.hit);
    }
}

TEST(HitTest, TheKnobBaseLineIsJustTheBase)
{
    // Right and bottom tabs and top and left sockets hold their base line in
    // the box; there only the base segment (u = 0.8 … 5.2) is knob.
    struct Case {
        const char* name;
        uint8_t edges;
        int x, y; // in cell coordinates, 45 × 68 cell
        bool hit;
    };
    const CellMetrics m = cellMetricsFor(1, 1, 45, 68); // inset y 26, along 16: base y 28.67 … 39.87
    // x = 45 and y = 68 are one past the cell's last pixels, so they are the tabs' base lines.
    // Rows 26 and 41 are the first and last of the right knob's box and miss its base. For sockets
    // the answers swap, as there the knob is the hole.
    const Case cases[] = {
        {"right tab, beside its base", tab(1), 45, 26, false},
        {"right tab, beside its base, below", tab(1), 45, 41, false},
        {"right tab, on its base", tab(1), 45, 30, true},
        {"bottom tab, beside its base", tab(2), 17, 68, false},
        {"bottom tab, on its base", tab(2), 22, 68, true},
        {"top socket, beside its base", inner(0), 17, 0, true},
        {"top socket, on its base", inner(0), 22, 0, false},
        {"left socket, on its base", inner(3), 0, 35, false},
        {"left socket, beside its base", inner(3), 0, 27, true},
    };
    // The negative corners put cell and point on both sides of zero, where truncating and flooring
    // differ.
    for (const Case& c : cases)
        for (const auto& [left, top] : {std::pair{0, 0}, std::pair{-127, 23}, std::pair{613, -88}}) {
            SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(left) + "," + std::to_string(top));
            EXPECT_EQ(hitTestPiece(piece(c.edges, m, left, top), m, c.x + left, c.y + top), c.hit);
        }
}

TEST(HitTest, OutsideTheBoundsIsNeverAHit)
{
    const CellMetrics m = cellMetricsFor(1, 1, 40, 40);
    PieceShape p = piece(tab(0) | tab(1) | tab(2) | tab(3), m);
    EXPECT_TRUE(hitTestPiece(p, m, 20, 20));
    // The bounds now contradict the cell and the edges, which still hold both points: (20, 20) in
    // the body, (20, -2) in the top tab. Only the bounds can refuse them.
    p.bounds = {0, 0, 10, 10};
    EXPECT_FALSE(hitTestPiece(p, m, 20, 20));
    EXPECT_FALSE(hitTestPiece(p, m, 20, -2));
}

TEST(HitTest, CubicRoots)
{
    double r[3];
    // This is (x − 1)(x − 2)(x − 3). Roots come back largest first, and r needs room for three.
    ASSERT_EQ(solveCubic(1, -6, 11, -6, r), 3);
    EXPECT_NEAR(r[0], 3, 1e-10);
    EXPECT_NEAR(r[1], 2, 1e-10);
    EXPECT_NEAR(r[2], 1, 1e-10);
    // With so small a leading term the third root would lie near −1e9. It is dropped, and x² − 3x
    // + 2 is left.
    ASSERT_EQ(solveCubic(1e-9, 1, -3, 2, r), 2); // falls back to the quadratic
    EXPECT_NEAR(r[0], 2, 1e-12);
    EXPECT_NEAR(r[1], 1, 1e-12);
    ASSERT_EQ(solveCubic(2, 0, 0, -16, r), 1); // one real root, 2
    EXPECT_NEAR(r[0], 2, 1e-9);
    // x³ = −27 needs a cube root that keeps the sign; std::pow with a fractional exponent gives
    // NaN for a negative base.
    ASSERT_EQ(solveCubic(1, 0, 0, 27, r), 1);
    EXPECT_NEAR(r[0], -3, 1e-9);
}

TEST(HitTest, QuadraticRoots)
{
    double r[2];
    ASSERT_EQ(solveQuadratic(1, -3, 2, r), 2);
    EXPECT_DOUBLE_EQ(r[0], 2);
    EXPECT_DOUBLE_EQ(r[1], 1);
    EXPECT_EQ(solveQuadratic(1, 0, 1, r), 0);
    ASSERT_EQ(solveQuadratic(1e-9, 2, -4, r), 1); // linear
    EXPECT_DOUBLE_EQ(r[0], 2);
    // With a and b both zero neither can serve as a divisor, and 5 = 0 has no root.
    EXPECT_EQ(solveQuadratic(0, 0, 5, r), 0);
}

TEST(HitTest, AgreesWithTheMasksAwayFromTheOutline)
{
    // Inside every knob box, a point whose surrounding 4 × 4 mask pixels are
    // all fully covered must hit, and one whose surroundings are all empty
    // must miss. (The masks lie half a pixel inside the true outline.)
    std::mt19937 rng(testSeed());
    std::uniform_int_distribution<int> cell(16, 140), offset(-300, 300);
    int checked = 0;
    for (int round = 0; round < 24; ++round) {
        const int w = cell(rng), h = cell(rng), left = offset(rng), top = offset(rng);
        SCOPED_TRACE(std::to_string(w) + " x " + std::to_string(h) + " at " + std::to_string(left) + "," + std::to_string(top));
        KnobMasks masks;
        buildKnobMasks(masks, 1, 1, w, h);
        // Piece and masks share these metrics, so a mismatch cannot come from two roundings of the
        // cell size.
        const CellMetrics& m = masks.metrics;
        for (int side = 0; side < 4; ++side)
            for (const KnobForm form : {KnobForm::tab, KnobForm::socket}) {
                const uint8_t edges = form == KnobForm::tab ? tab(side) : inner(side);
                const PieceShape p = piece(edges, m, left, top);
                const CoverageGrid g = coverageOf(decodeList(viewOf(masks.masks[static_cast<size_t>(knobMaskIndex(0, side, form))])).fill);
                // Odd sides have the box's depth along x, even sides along y; the length along the
                // edge is what the two insets leave. At 40 × 40 a top tab's box covers x 15 to 24
                // and y −10 to −1.
                const int boxW = side % 2 ? m.tabPixelWidth : w - 2 * m.knobInsetX;
                const int boxH = side % 2 ? h - 2 * m.knobInsetY : m.tabPixelHeight;
                int bx = 0, by = 0;
                const bool socket = form == KnobForm::socket;
                switch (side) {
                case 0: bx = m.knobInsetX; by = socket ? 0 : -boxH; break;
                case 1: bx = socket ? w - boxW : w; by = m.knobInsetY; break;
                case 2: bx = m.knobInsetX; by = socket ? h - boxH : h; break;
                default: bx = socket ? 0 : -boxW; by = m.knobInsetY; break;
                }
                for (int y = by; y < by + boxH; ++y)
                    for (int x = bx; x < bx + boxW; ++x) {
                        bool full = true, empty = true;
                        // Pixels −2 to +1 lie evenly round the point, a margin wider than the
                        // half-pixel shift of the masks.
                        for (int j = -2; j < 2; ++j)
                            for (int i = -2; i < 2; ++i) {
                                const int c = g.at(x + i, y + j);
                                full = full && c == 255;
                                empty = empty && c == 0;
                            }
                        if (!full && !empty)
                            continue;
                        ++checked;
                        // Past the skip exactly one flag is true, so full alone is the expected
                        // answer. A socket's mask covers the box around the hole, so full means a
                        // hit there too.
                        ASSERT_EQ(hitTestPiece(p, m, x + left, y + top), full)
                            << "side " << side << (socket ? " socket" : " tab") << " at " << x << "," << y;
                    }
            }
    }
    // Guards against a run in which the filter skipped nearly all points and proved little.
    EXPECT_GT(checked, 10000);
}
