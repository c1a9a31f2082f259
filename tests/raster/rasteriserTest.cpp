#include "raster/knobOutline.h"
#include "raster/numeric.h"
#include "raster/rasteriser.h"
#include "tests/raster/spanSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <random>
#include <string>
#include <vector>

namespace {

struct Entry {
    int x, y, value;
    friend bool operator==(const Entry&, const Entry&) = default;
};

std::vector<Entry> entriesOf(const std::vector<SpanEntry>& fill)
{
    std::vector<Entry> out;
    for (const SpanEntry& e : fill)
        out.push_back({e.x, e.y, e.value});
    return out;
}

void PrintTo(const Entry& e, std::ostream* os) { *os << "(" << e.x << ", " << e.y << ", " << e.value << ")"; }

std::vector<PathElement> square(double a, double b, bool clockwise = true)
{
    if (clockwise)
        return polygonPath({{a, a}, {b, a}, {b, b}, {a, b}});
    return polygonPath({{a, a}, {a, b}, {b, b}, {b, a}});
}

// An ellipse of four cubic curves, closed by the Close's start point.
std::vector<PathElement> ellipse(double cx, double cy, double rx, double ry)
{
    const double k = 0.5522847498307936;
    const PathPoint l{cx - rx, cy}, t{cx, cy - ry}, r{cx + rx, cy}, b{cx, cy + ry};
    return {
        {PathKind::curve, l, {l.x, cy - k * ry}, {cx - k * rx, t.y}},
        {PathKind::curve, t, {cx + k * rx, t.y}, {r.x, cy - k * ry}},
        {PathKind::curve, r, {r.x, cy + k * ry}, {cx + k * rx, b.y}},
        {PathKind::curve, b, {cx - k * rx, b.y}, {l.x, cy + k * ry}},
        {PathKind::close, l, {}, {}},
    };
}

} // namespace

TEST(Rasteriser, SquareBetweenPixelCentres)
{
    const DecodedList d = rasterise(square(0.5, 10.5));
    std::vector<Entry> expected;
    for (int y = 0; y <= 10; ++y) {
        if (y == 0 || y == 10) {
            for (int x = 0; x <= 10; ++x)
                expected.push_back({x, y, x == 0 || x == 10 ? 64 : 128});
        } else {
            expected.push_back({0, y, 128});
            expected.push_back({1, y, 0x8000 | 9});
            expected.push_back({10, y, 128});
        }
    }
    EXPECT_EQ(entriesOf(d.fill), expected);
}

TEST(Rasteriser, SquareOnPixelBorders)
{
    const DecodedList d = rasterise(square(0, 10));
    std::vector<Entry> expected;
    for (int x = 0; x < 10; ++x)
        expected.push_back({x, 0, 255});
    expected.push_back({10, 0, 0});
    for (int y = 1; y < 10; ++y) {
        expected.push_back({0, y, 255});
        expected.push_back({1, y, 0x8000 | 9});
        expected.push_back({10, y, 0});
    }
    for (int x = 0; x <= 10; ++x)
        expected.push_back({x, 10, 0});
    EXPECT_EQ(entriesOf(d.fill), expected);
    EXPECT_DOUBLE_EQ(coverageOf(d.fill).sum(), 100.0);
}

TEST(Rasteriser, SmallRectangleEntriesInOrder)
{
    const std::vector<Entry> expected = {{0, 0, 64},  {1, 0, 128},      {2, 0, 128}, {3, 0, 64},
                                         {0, 1, 128}, {1, 1, 0x8002},   {3, 1, 128}, {0, 2, 64},
                                         {1, 2, 128}, {2, 2, 128},      {3, 2, 64}};
    struct Case {
        const char* name;
        std::vector<std::pair<double, double>> corners;
    };
    const Case cases[] = {
        {"clockwise", {{0.5, 0.5}, {3.5, 0.5}, {3.5, 2.5}, {0.5, 2.5}}},
        {"counter-clockwise", {{0.5, 0.5}, {0.5, 2.5}, {3.5, 2.5}, {3.5, 0.5}}},
        {"starting at another corner", {{3.5, 2.5}, {0.5, 2.5}, {0.5, 0.5}, {3.5, 0.5}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const DecodedList d = rasterise(polygonPath(c.corners));
        EXPECT_EQ(d.blocks, 1);
        EXPECT_EQ(entriesOf(d.fill), expected);
    }
}

TEST(Rasteriser, ClosedCurveContributesNothing)
{
    std::vector<PathElement> withLoop = square(0.5, 10.5);
    // Start and end coincide; the controls reach far away.
    withLoop.insert(withLoop.begin() + 2, PathElement{PathKind::curve, {10.5, 10.5}, {40, -30}, {-20, 50}});
    EXPECT_EQ(entriesOf(rasterise(withLoop).fill), entriesOf(rasterise(square(0.5, 10.5)).fill));

    const std::vector<PathElement> onlyLoop = {{PathKind::curve, {3, 3}, {20, 0}, {0, 20}},
                                               {PathKind::close, {3, 3}, {}, {}}};
    EXPECT_EQ(rasterisePath(onlyLoop.data(), 2, 0, 0, true), 0u);
}

TEST(Rasteriser, NothingToCover)
{
    const std::vector<PathElement> zeroLines = {{PathKind::line, {1, 1}, {1, 1}, {}},
                                                {PathKind::close, {1, 1}, {}, {}},
                                                {PathKind::close, {1, 1}, {}, {}}};
    EXPECT_EQ(rasterisePath(zeroLines.data(), 3, 0, 0, false), 0u);
    EXPECT_EQ(rasterisePath(zeroLines.data(), 0, 0, 0, false), 0u);
    EXPECT_EQ(rasterisePath(nullptr, 5, 0, 0, false), 0u);
    EXPECT_EQ(rasterisedList().size, 0u);
    // A line there and back encloses no area.
    const std::vector<PathElement> sliver = {{PathKind::line, {1.5, 1.5}, {6.5, 1.5}, {}},
                                             {PathKind::line, {6.5, 1.5}, {1.5, 1.5}, {}},
                                             {PathKind::close, {1.5, 1.5}, {}, {}}};
    const DecodedList d = rasterise(sliver);
    for (const SpanEntry& e : d.fill)
        EXPECT_EQ(e.value, 0);
}

TEST(Rasteriser, OutlineAddsOneBlockOfDots)
{
    const KnobPath tab = buildKnobPath(15, 0.5, 10, 9.5, 0, 0);
    const std::vector<PathElement> path(tab.elements.begin(), tab.elements.begin() + tab.count);
    const DecodedList plain = rasterise(path, false);
    EXPECT_EQ(plain.blocks, 1);
    EXPECT_TRUE(plain.dots.empty());

    const uint32_t size = rasterisePath(path.data(), tab.count, 0xFFFFFF, 0x1E1E1E, true);
    ASSERT_NE(size, 0u);
    const DecodedList lit = decodeList(rasterisedList());
    EXPECT_EQ(lit.blocks, 2);
    ASSERT_FALSE(lit.dots.empty());
    EXPECT_EQ(lit.dots.size() % 4, 0u);
    // The list is self-contained: header, entries, end header, one colour per dot.
    const size_t dots = lit.dots.size() / 4;
    EXPECT_EQ(size, 3 * spanHeaderBytes + spanEntryBytes * (lit.fill.size() + lit.dots.size()) + 4 * dots);
    // Each dot splits one weight over four pixels in a square.
    for (size_t k = 0; k < lit.dots.size(); k += 4) {
        const SpanEntry* q = &lit.dots[k];
        EXPECT_EQ(q[1].x, q[0].x + 1);
        EXPECT_EQ(q[2].y, q[0].y + 1);
        EXPECT_EQ(q[3].x, q[0].x + 1);
        EXPECT_EQ(q[3].y, q[0].y + 1);
        EXPECT_NEAR(q[0].value + q[1].value + q[2].value + q[3].value, 255, 2);
        EXPECT_EQ(lit.dotColours[k], lit.dotColours[k + 3]);
    }
}

TEST(Rasteriser, DotColourFollowsTheOutline)
{
    // A straight curve running right, closed by lines: every dot sees the
    // tangent (1, 0), w = 0.8535533905932737.
    const std::vector<PathElement> path = {
        {PathKind::curve, {0.5, 5}, {7, 5}, {14, 5}},   {PathKind::line, {20.5, 5}, {20.5, 10}, {}},
        {PathKind::line, {20.5, 10}, {0.5, 10}, {}},    {PathKind::line, {0.5, 10}, {0.5, 5}, {}},
        {PathKind::close, {0.5, 5}, {}, {}},
    };
    const DecodedList right = rasterise(path, true, 0xFFFFFF, 0x1E1E1E);
    ASSERT_GE(right.dots.size(), 4u * 19);
    for (uint32_t c : right.dotColours)
        EXPECT_EQ(c, 0xDEDEDEu); // floorInt(0.8535… × 255 + 0.1464… × 30) = 222

    // The same curve running left gets the shaded mix, and red and blue of
    // the COLORREFs land in the pixel's high and low bytes.
    const std::vector<PathElement> back = {
        {PathKind::curve, {20.5, 5}, {14, 5}, {7, 5}},  {PathKind::line, {0.5, 5}, {0.5, 10}, {}},
        {PathKind::line, {0.5, 10}, {20.5, 10}, {}},    {PathKind::line, {20.5, 10}, {20.5, 5}, {}},
        {PathKind::close, {20.5, 5}, {}, {}},
    };
    const DecodedList left = rasterise(back, true, 0x0000FF, 0xFF0000); // pure red lit, pure blue shaded
    ASSERT_FALSE(left.dotColours.empty());
    const uint32_t red = static_cast<uint32_t>(floorInt(0.14644660940672627 * 255));
    const uint32_t blue = static_cast<uint32_t>(floorInt(0.8535533905932737 * 255));
    for (uint32_t c : left.dotColours)
        EXPECT_EQ(c, red << 16 | blue);
}

TEST(Rasteriser, DotShadeFollowsEveryDirection)
{
    // Straight curves closed by lines; every dot sees the curve's own
    // tangent. White lit, grey 30 shaded: each byte is
    // floorInt(w × 255 + (1 − w) × 30).
    struct Case {
        const char* name;
        PathPoint from, to;
        uint32_t colour;
    };
    const Case cases[] = {
        {"up and right, w = 1", {0.5, 20.5}, {20.5, 0.5}, 0xFFFFFF},
        {"straight up, w = 0.854", {5.5, 20.5}, {5.5, 0.5}, 0xDEDEDE},
        {"straight down, w = 0.146", {5.5, 0.5}, {5.5, 20.5}, 0x3E3E3E},
        {"down and left, w = 0", {20.5, 0.5}, {0.5, 20.5}, 0x1E1E1E},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Control points on the line at 7/20 and 13/20 of the way: on the
        // 1/256 grid, so an up-right tangent has exactly equal parts.
        const auto along = [&](double f) { return PathPoint{c.from.x + (c.to.x - c.from.x) * f, c.from.y + (c.to.y - c.from.y) * f}; };
        const PathPoint corner{c.to.x + 9, c.from.y};
        const std::vector<PathElement> path = {
            {PathKind::curve, c.from, along(0.35), along(0.65)},
            {PathKind::line, c.to, corner, {}},
            {PathKind::line, corner, c.from, {}},
            {PathKind::close, c.from, {}, {}},
        };
        const DecodedList d = rasterise(path, true, 0xFFFFFF, 0x1E1E1E);
        ASSERT_GE(d.dots.size(), 4u * 19);
        for (uint32_t colour : d.dotColours)
            EXPECT_EQ(colour, c.colour);
    }
}

TEST(Rasteriser, DotsSplitTheirWeightOverFourPixelsAlongTheCurvesOnly)
{
    // A curve along y = 5 from x = 0.5, closed by lines down to y = 10.
    const std::vector<PathElement> path = {
        {PathKind::curve, {0.5, 5}, {7, 5}, {14, 5}},   {PathKind::line, {20.5, 5}, {20.5, 10}, {}},
        {PathKind::line, {20.5, 10}, {0.5, 10}, {}},    {PathKind::line, {0.5, 10}, {0.5, 5}, {}},
        {PathKind::close, {0.5, 5}, {}, {}},
    };
    const DecodedList d = rasterise(path, true);
    ASSERT_GE(d.dots.size(), 4u);
    // The first dot sits on the start, half a pixel across two rows: 127.5
    // rounds to the even 128.
    std::vector<Entry> first = entriesOf(d.dots);
    first.resize(4);
    EXPECT_EQ(first, (std::vector<Entry>{{0, 4, 128}, {1, 4, 0}, {0, 5, 128}, {1, 5, 0}}));
    // No dot follows the lines: all lie in the two rows around y = 5.
    for (const SpanEntry& e : d.dots)
        EXPECT_TRUE(e.y == 4 || e.y == 5) << e.x << ", " << e.y;
}

TEST(Rasteriser, PixelsWhereTwoPiecesOfOutlineMeetAverageSixteenSubScanlines)
{
    // A 0.25 × 0.4 rectangle inside one pixel: its sides run both ways, so
    // the pixel is sampled on sub-scanlines at 1/32 + i/16. Six of them
    // (i = 5 … 10) lie inside: 6/16 × 0.25 × 255 = 23.9, where the exact
    // area would give 26.
    const DecodedList d = rasterise(polygonPath({{2.25, 0.3}, {2.5, 0.3}, {2.5, 0.7}, {2.25, 0.7}}));
    EXPECT_EQ(entriesOf(d.fill), (std::vector<Entry>{{2, 0, 24}}));
}

TEST(Rasteriser, OpenSubpathIsClosed)
{
    std::vector<PathElement> open = square(0.5, 10.5);
    open.pop_back(); // no Close
    EXPECT_EQ(entriesOf(rasterise(open).fill), entriesOf(rasterise(square(0.5, 10.5)).fill));
    // Three sides only: the fourth is drawn back to the start.
    std::vector<PathElement> threeSides = square(0.5, 10.5);
    threeSides.erase(threeSides.begin() + 3);
    EXPECT_EQ(entriesOf(rasterise(threeSides).fill), entriesOf(rasterise(square(0.5, 10.5)).fill));
}

TEST(Rasteriser, CurvesEndingInACloseStayFilledWithDots)
{
    // With outline dots a curve leaves its own end out; the last curve of a
    // button ellipse still has to meet its start, or whole rows invert.
    for (const double size : {22.0, 23.0, 24.0, 29.0, 41.0}) {
        SCOPED_TRACE(size);
        const std::vector<PathElement> path = ellipse(size / 2, size / 2, size / 2 - 0.5, size / 2 - 0.5);
        const DecodedList plain = rasterise(path, false), lit = rasterise(path, true);
        const CoverageGrid a = coverageOf(plain.fill), b = coverageOf(lit.fill);
        const double r = size / 2 - 0.5;
        EXPECT_NEAR(a.sum(), std::numbers::pi * r * r, 0.01 * size * size);
        EXPECT_NEAR(b.sum(), std::numbers::pi * r * r, 0.01 * size * size);
        // The centre row is inside either way.
        const int mid = static_cast<int>(size / 2);
        EXPECT_EQ(b.at(mid, mid), 255);
        EXPECT_EQ(b.at(2, mid), 255);
    }
}

TEST(Rasteriser, RefusesCoordinatesItCannotStore)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* name;
        std::vector<PathElement> path;
    };
    const Case cases[] = {
        {"not a number", polygonPath({{0, 0}, {nan, 4}, {4, 4}})},
        {"infinite", polygonPath({{0, 0}, {inf, 4}, {4, 4}})},
        {"beyond the 16-bit entries", polygonPath({{0, 0}, {40000, 4}, {4, 4}})},
        {"a control point far away", {{PathKind::curve, {0, 0}, {1e9, 0}, {0, 4}}, {PathKind::close, {0, 0}, {}, {}}}},
        {"an unknown element", {{static_cast<PathKind>(7), {0, 0}, {4, 4}, {}}, {PathKind::close, {0, 0}, {}, {}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(rasterisePath(c.path.data(), static_cast<int>(c.path.size()), 0, 0, true), 0u);
    }
}

TEST(Rasteriser, MalformedPathsNeitherCrashNorHang)
{
    // Elements that do not join up, a curve as the last element, a Close at
    // a subpath start and lines that jump across the plane.
    const std::vector<PathElement> path = {
        {PathKind::close, {0, 0}, {}, {}},
        {PathKind::line, {0, 0}, {30, 2}, {}},
        {PathKind::line, {100, 50}, {-20, 80}, {}},
        {PathKind::curve, {5, 5}, {90, -40}, {-60, 70}},
        {PathKind::line, {300, 300}, {301, 300}, {}},
        {PathKind::curve, {7, 7}, {8, 8}, {9, 9}},
    };
    for (const bool outline : {false, true}) {
        const uint32_t size = rasterisePath(path.data(), static_cast<int>(path.size()), 0xFF, 0xFF00, outline);
        const DecodedList d = decodeList(rasterisedList());
        EXPECT_EQ(size == 0, d.blocks == 0);
        for (const SpanEntry& e : d.fill)
            EXPECT_LE(e.value & 0x7FFF, 400);
    }
}

TEST(Rasteriser, OversizedPathsGrowTheWorkingStorage)
{
    // Far beyond the original tables: 8192 vertices, 512 rows, 32772 bytes of
    // spans, 5000 dot colours.
    const double r = 6000;
    const std::vector<PathElement> circle = ellipse(r + 10, r + 10, r, r);
    const uint32_t size = rasterisePath(circle.data(), static_cast<int>(circle.size()), 0xFFFFFF, 0, true);
    ASSERT_GT(size, 32772u);
    const DecodedList d = decodeList(rasterisedList());
    EXPECT_GT(d.dots.size() / 4, 5000u);
    EXPECT_TRUE(entriesInOrder(d.fill));
    // Four cubics enclose 2.8001e-4 more than the true circle.
    const double area = std::numbers::pi * r * r * (1 + 2.8001e-4);
    EXPECT_NEAR(coveredArea(d.fill), area, 1e-5 * area);
    int minY = 1 << 30, maxY = -(1 << 30);
    for (const SpanEntry& e : d.fill) {
        minY = std::min<int>(minY, e.y);
        maxY = std::max<int>(maxY, e.y);
    }
    EXPECT_GT(maxY - minY, 512);
}

TEST(Rasteriser, ManySubpathsInOneRow)
{
    // 400 small squares side by side: 800 runs in every row of the band.
    std::vector<PathElement> path;
    for (int i = 0; i < 400; ++i) {
        const std::vector<PathElement> sq = polygonPath({{i * 3 + 0.5, 0.5}, {i * 3 + 2.5, 0.5}, {i * 3 + 2.5, 4.25},
                                                          {i * 3 + 0.5, 4.25}});
        path.insert(path.end(), sq.begin(), sq.end());
    }
    const DecodedList d = rasterise(path);
    const CoverageGrid g = coverageOf(d.fill);
    EXPECT_EQ(g.duplicates, 0);
    EXPECT_NEAR(g.sum(), 400 * 2 * 3.75, 400 * 0.05);
}

TEST(Rasteriser, ManyEdgesMeetInOnePixel)
{
    // A fan of 150 thin triangles whose tips all lie in pixel (50, 50): far
    // more segments in one pixel, and crossings on one sub-scanline, than the
    // original tables held.
    std::vector<PathElement> path;
    for (int i = 0; i < 150; ++i) {
        const double a = i * 2 * std::numbers::pi / 150, b = a + 0.01;
        const std::vector<PathElement> tri = polygonPath(
            {{50.5, 50.5}, {50.5 + 40 * std::cos(a), 50.5 + 40 * std::sin(a)}, {50.5 + 40 * std::cos(b), 50.5 + 40 * std::sin(b)}});
        path.insert(path.end(), tri.begin(), tri.end());
    }
    const DecodedList d = rasterise(path);
    const CoverageGrid g = coverageOf(d.fill);
    EXPECT_EQ(g.duplicates, 0);
    EXPECT_NEAR(g.sum(), 150 * 0.5 * 40 * 40 * std::sin(0.01), 3);
}

TEST(Rasteriser, RefusesChainsBeyondItsLimit)
{
    // Long lines back and forth: each of the 80 lines needs some 30 000 vertices.
    std::vector<PathElement> path;
    for (int i = 0; i < 80; ++i)
        path.push_back({PathKind::line, {i % 2 ? 30000.0 : 0.0, i * 0.5}, {i % 2 ? 0.0 : 30000.0, i * 0.5 + 0.5}, {}});
    path.push_back({PathKind::close, {0, 0}, {}, {}});
    EXPECT_EQ(rasterisePath(path.data(), static_cast<int>(path.size()), 0, 0, false), 0u);
    // The storage is usable again at once.
    EXPECT_EQ(entriesOf(rasterise(square(0.5, 10.5)).fill).size(), 49u);
}

// ---- Coverage against a finely supersampled even–odd reference ----

namespace {

struct Edge {
    double x0, y0, x1, y1;
};

// Straight edges of the path, curves cut into many short pieces; every
// subpath closed back to its start.
std::vector<Edge> referenceEdges(const std::vector<PathElement>& path)
{
    std::vector<Edge> edges;
    PathPoint start{}, cur{};
    bool open = false;
    const auto moveTo = [&](PathPoint p) {
        if (!open) {
            start = cur = p;
            open = true;
        } else if (cur.x != p.x || cur.y != p.y) {
            edges.push_back({cur.x, cur.y, p.x, p.y});
            cur = p;
        }
    };
    const auto lineTo = [&](PathPoint p) {
        edges.push_back({cur.x, cur.y, p.x, p.y});
        cur = p;
    };
    const auto closeUp = [&] {
        if (open && (cur.x != start.x || cur.y != start.y))
            edges.push_back({cur.x, cur.y, start.x, start.y});
        open = false;
    };
    for (size_t i = 0; i < path.size(); ++i) {
        const PathElement& e = path[i];
        if (e.kind == PathKind::close) {
            closeUp();
        } else if (e.kind == PathKind::line) {
            moveTo(e.p0);
            lineTo(e.p1);
        } else {
            const PathPoint p0 = e.p0, p1 = e.p1, p2 = e.p2, p3 = path[i + 1].p0;
            moveTo(p0);
            for (int k = 1; k <= 400; ++k) {
                const double t = k / 400.0, u = 1 - t;
                lineTo({u * u * u * p0.x + 3 * u * u * t * p1.x + 3 * u * t * t * p2.x + t * t * t * p3.x,
                        u * u * u * p0.y + 3 * u * u * t * p1.y + 3 * u * t * t * p2.y + t * t * t * p3.y});
            }
        }
    }
    closeUp();
    return edges;
}

// Coverage of pixels (x, y) for x in [x0, x0 + w), y in [y0, y0 + h): 128
// sub-rows per pixel, each with exact horizontal interval lengths.
std::vector<double> referenceCoverage(const std::vector<Edge>& edges, int x0, int y0, int w, int h)
{
    constexpr int rows = 128;
    const int subRows = h * rows;
    // Sub-row j samples y = y0 + (j + 0.5) / rows; each edge goes to the rows it spans.
    std::vector<std::vector<double>> crossings(static_cast<size_t>(subRows));
    for (const Edge& e : edges) {
        const double lo = std::min(e.y0, e.y1), hi = std::max(e.y0, e.y1);
        const int first = std::max(0, static_cast<int>(std::ceil((lo - y0) * rows - 0.5)));
        for (int j = first; j < subRows; ++j) {
            const double y = y0 + (j + 0.5) / rows;
            if (y >= hi)
                break;
            if (y >= lo)
                crossings[static_cast<size_t>(j)].push_back(e.x0 + (y - e.y0) * (e.x1 - e.x0) / (e.y1 - e.y0));
        }
    }
    std::vector<double> cov(static_cast<size_t>(w * h), 0.0);
    for (int j = 0; j < subRows; ++j) {
        std::vector<double>& xs = crossings[static_cast<size_t>(j)];
        std::sort(xs.begin(), xs.end());
        const int py = j / rows;
        for (size_t k = 0; k + 1 < xs.size(); k += 2) {
            const double a = xs[k] - x0, b = xs[k + 1] - x0;
            for (int px = std::max(0, static_cast<int>(std::floor(a))); px < w && px <= b; ++px) {
                const double len = std::min<double>(b, px + 1) - std::max<double>(a, px);
                if (len > 0)
                    cov[static_cast<size_t>(py * w + px)] += len / rows;
            }
        }
    }
    return cov;
}

struct Comparison {
    double worstPixel = 0;
    double meanEdgeError = 0; // over pixels the outline passes through
    double areaError = 0;
    double area = 0;
};

Comparison compareWithReference(const std::vector<PathElement>& path, bool withOutline)
{
    const DecodedList d = rasterise(path, withOutline);
    const CoverageGrid g = coverageOf(d.fill);
    EXPECT_EQ(g.duplicates, 0);
    constexpr int x0 = -2, y0 = -2, w = 52, h = 52;
    const std::vector<double> ref = referenceCoverage(referenceEdges(path), x0, y0, w, h);
    Comparison c;
    double sum = 0, edgeError = 0;
    int edgePixels = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const double r = ref[static_cast<size_t>(y * w + x)];
            const double ours = g.at(x + x0, y + y0) / 255.0;
            c.area += r;
            sum += ours;
            const double error = std::abs(ours - r);
            c.worstPixel = std::max(c.worstPixel, error);
            if ((r > 0.002 && r < 0.998) || (ours > 0 && ours < 1)) {
                edgeError += error;
                ++edgePixels;
            }
        }
    c.meanEdgeError = edgePixels ? edgeError / edgePixels : 0;
    c.areaError = std::abs(sum - c.area);
    EXPECT_NEAR(g.sum(), sum, 1e-9) << "coverage outside the compared window";
    return c;
}

// The path as tilvern-tool raster reads it, to reproduce a failure.
std::string pathText(const std::vector<PathElement>& path)
{
    std::string out;
    char line[256];
    for (const PathElement& e : path) {
        const char* kind = e.kind == PathKind::curve ? "curve" : e.kind == PathKind::line ? "line" : "close";
        std::snprintf(line, sizeof line, "%s %.17g %.17g %.17g %.17g %.17g %.17g\n", kind, e.p0.x, e.p0.y, e.p1.x, e.p1.y,
                      e.p2.x, e.p2.y);
        out += line;
    }
    return out;
}

struct ShapeKind {
    const char* name;
    double pixelTolerance;
    double areaTolerance; // relative to the perimeter's order, in pixels
};

std::vector<PathElement> randomPolygon(std::mt19937& rng)
{
    std::uniform_real_distribution<double> coord(1, 47);
    std::uniform_int_distribution<int> count(3, 12);
    std::vector<std::pair<double, double>> points(static_cast<size_t>(count(rng)));
    for (auto& p : points)
        p = {coord(rng), coord(rng)};
    return polygonPath(points);
}

// A closed Catmull-Rom spline through the points, as cubic curves.
std::vector<PathElement> splineThrough(const std::vector<PathPoint>& q)
{
    const size_t n = q.size();
    std::vector<PathElement> path;
    for (size_t i = 0; i < n; ++i) {
        const PathPoint a = q[(i + n - 1) % n], b = q[i], c = q[(i + 1) % n], d = q[(i + 2) % n];
        path.push_back({PathKind::curve, b, {b.x + (c.x - a.x) / 6, b.y + (c.y - a.y) / 6},
                        {c.x - (d.x - b.x) / 6, c.y - (d.y - b.y) / 6}});
    }
    path.push_back({PathKind::close, q[0], {}, {}});
    return path;
}

// Smooth blobs around a centre: curvature stays within what chords of one
// pixel follow closely.
std::vector<PathElement> randomBlob(std::mt19937& rng)
{
    std::uniform_real_distribution<double> centre(22, 26), radius(9, 19), turn(0, 6.283185307179586);
    std::uniform_int_distribution<int> count(5, 9);
    const int n = count(rng);
    const double cx = centre(rng), cy = centre(rng), phase = turn(rng);
    std::vector<PathPoint> q;
    for (int i = 0; i < n; ++i) {
        const double a = phase + i * 2 * std::numbers::pi / n, r = radius(rng);
        q.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
    }
    return splineThrough(q);
}

// A figure of eight: a smooth curve that crosses itself.
std::vector<PathElement> randomEight(std::mt19937& rng)
{
    std::uniform_real_distribution<double> centre(22, 26), size(10, 20), turn(0, 6.283185307179586);
    const double cx = centre(rng), cy = centre(rng), a = size(rng), b = size(rng), phase = turn(rng);
    std::vector<PathPoint> q;
    for (int i = 0; i < 16; ++i) {
        const double t = i * 2 * std::numbers::pi / 16;
        const double x = a * std::sin(t), y = b * std::sin(2 * t) / 2;
        q.push_back({cx + x * std::cos(phase) - y * std::sin(phase), cy + x * std::sin(phase) + y * std::cos(phase)});
    }
    return splineThrough(q);
}

std::vector<PathElement> randomRing(std::mt19937& rng)
{
    std::uniform_real_distribution<double> centre(20, 28), radius(8, 18), ratio(0.3, 0.8);
    const double cx = centre(rng), cy = centre(rng), rx = radius(rng), ry = radius(rng), k = ratio(rng);
    std::vector<PathElement> path = ellipse(cx, cy, rx, ry);
    const std::vector<PathElement> hole = ellipse(cx + 0.3, cy - 0.2, rx * k, ry * k);
    path.insert(path.end(), hole.begin(), hole.end());
    return path;
}

} // namespace

TEST(Rasteriser, CoverageMatchesSupersampledEvenOdd)
{
    std::mt19937 rng(testSeed());
    struct Generator {
        const char* name;
        std::vector<PathElement> (*make)(std::mt19937&);
        double pixelTolerance;
    };
    const Generator generators[] = {
        // Where edges meet, 16 sub-scanlines can be off by two of them (a
        // sliver between two edges); coordinates are snapped to 1/256.
        {"polygon", randomPolygon, 0.13},
        // Chords of about a pixel also cut curves of 1.5 pixels' radius by 0.08.
        {"blob", randomBlob, 0.15},
        {"figure of eight", randomEight, 0.15},
        {"ring", randomRing, 0.15},
    };
    for (const Generator& gen : generators) {
        double worst = 0, worstArea = 0, worstMean = 0;
        for (int round = 0; round < 40; ++round) {
            const std::vector<PathElement> path = gen.make(rng);
            for (const bool outline : {false, true}) {
                SCOPED_TRACE(std::string(gen.name) + " round " + std::to_string(round) + (outline ? " with dots" : ""));
                const Comparison c = compareWithReference(path, outline);
                EXPECT_LE(c.worstPixel, gen.pixelTolerance) << pathText(path);
                EXPECT_LE(c.meanEdgeError, 0.02) << pathText(path);
                worstMean = std::max(worstMean, c.meanEdgeError);
                // Snapping to 1/256 and chords of a pixel lose a sliver along the outline.
                EXPECT_LE(c.areaError, 0.004 * c.area + 0.5);
                worst = std::max(worst, c.worstPixel);
                worstArea = std::max(worstArea, c.areaError / std::max(1.0, c.area));
            }
        }
        std::printf("%s: worst pixel %.4f, worst mean at the outline %.4f, worst relative area %.5f\n", gen.name, worst,
                    worstMean, worstArea);
    }
}

TEST(Rasteriser, SelfIntersectingStarLeavesItsCentreOpen)
{
    // A pentagram: the even–odd rule leaves the inner pentagon empty.
    std::vector<std::pair<double, double>> points;
    for (int i = 0; i < 5; ++i) {
        const double a = -std::numbers::pi / 2 + i * 4 * std::numbers::pi / 5;
        points.push_back({25 + 20 * std::cos(a), 25 + 20 * std::sin(a)});
    }
    const std::vector<PathElement> star = polygonPath(points);
    const CoverageGrid g = coverageOf(rasterise(star).fill);
    EXPECT_EQ(g.at(25, 25), 0);
    EXPECT_EQ(g.at(25, 10), 255);
    const Comparison c = compareWithReference(star, false);
    EXPECT_LE(c.worstPixel, 0.08);
}

// The chain the floor benchmark hands to FreeType: every subpath whole, on
// the outline, in steps of under a pixel, closed back onto its start.
TEST(Rasteriser, FlattenedChainFollowsTheOutline)
{
    std::vector<PathElement> ring = ellipse(40, 30, 25.5, 12.25);
    const std::vector<PathElement> inner = ellipse(40, 30, 10, 5);
    ring.insert(ring.end(), inner.begin(), inner.end());
    struct Case {
        const char* name;
        std::vector<PathElement> path;
        size_t subpaths;
        double (*offOutline)(PathPoint); // how far a point lies from the outline, roughly
    };
    const Case cases[] = {
        {"square", square(0.5, 10.5), 1,
         [](PathPoint p) { return std::min({std::abs(p.x - 0.5), std::abs(p.x - 10.5), std::abs(p.y - 0.5), std::abs(p.y - 10.5)}); }},
        {"ring of two ellipses", ring, 2,
         [](PathPoint p) {
             const double outer = std::abs(std::hypot((p.x - 40) / 25.5, (p.y - 30) / 12.25) - 1) * 12.25;
             const double in = std::abs(std::hypot((p.x - 40) / 10, (p.y - 30) / 5) - 1) * 5;
             return std::min(outer, in);
         }},
    };
    std::vector<PathPoint> points;
    std::vector<int32_t> ends;
    for (const Case& c : cases)
        for (const bool outline : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (outline ? " with outline" : ""));
            ASSERT_TRUE(flattenPath(c.path.data(), static_cast<int>(c.path.size()), outline, points, ends));
            ASSERT_EQ(ends.size(), c.subpaths);
            EXPECT_EQ(static_cast<size_t>(ends.back()), points.size());
            int32_t start = 0;
            for (const int32_t end : ends) {
                ASSERT_GT(end - start, 8);
                for (int32_t i = start; i < end; ++i) {
                    const PathPoint p = points[static_cast<size_t>(i)];
                    const PathPoint q = points[static_cast<size_t>(i + 1 < end ? i + 1 : start)];
                    EXPECT_LE(std::hypot(q.x - p.x, q.y - p.y), 1.0) << i;
                    EXPECT_LE(c.offOutline(p), 0.03) << i;
                }
                start = end;
            }
        }
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::vector<PathElement> refused = polygonPath({{0, 0}, {nan, 4}, {4, 4}});
    EXPECT_FALSE(flattenPath(refused.data(), static_cast<int>(refused.size()), false, points, ends));
}
