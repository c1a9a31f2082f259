// glyphPathTest.cpp: native outlines become path elements; glyphs come from fonts or the glyph resource, whatever its damage.
#include "raster/bytes.h"
#include "resources/resourceIds.h"
#include "shell/glyphText.h"
#include "tests/shell/shellSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

using Points = std::vector<std::pair<double, double>>;

PathElement line(PathPoint a, PathPoint b) { return {PathKind::line, a, b, {}}; }
// A cubic stores its start and two control points but no end: the end is p0 of the element that
// follows. So each curve in the cases below has another curve, a line or a close behind it.
PathElement curve(PathPoint a, PathPoint c1, PathPoint c2) { return {PathKind::curve, a, c1, c2}; }
PathElement close(PathPoint start) { return {PathKind::close, start, {}, {}}; }

std::string describe(const std::vector<PathElement>& path)
{
    std::string s;
    for (const PathElement& e : path) {
        const char* kind = e.kind == PathKind::curve ? "C" : e.kind == PathKind::line ? "L" : "Z";
        s += std::string(kind) + "(" + std::to_string(e.p0.x) + "," + std::to_string(e.p0.y) + " " +
             std::to_string(e.p1.x) + "," + std::to_string(e.p1.y) + " " + std::to_string(e.p2.x) + "," +
             std::to_string(e.p2.y) + ") ";
    }
    return s;
}

void expectPath(const std::vector<PathElement>& actual, const std::vector<PathElement>& expected)
{
    // The size assertion leaves only this helper, so the loop below cannot index past the shorter
    // path, while the calling test goes on to its next case.
    ASSERT_EQ(actual.size(), expected.size()) << describe(actual);
    for (size_t i = 0; i < actual.size(); ++i) {
        SCOPED_TRACE("element " + std::to_string(i));
        EXPECT_EQ(actual[i].kind, expected[i].kind);
        EXPECT_EQ(actual[i].p0, expected[i].p0);
        // A close uses p0 alone and a line p0 and p1. The points a kind does not use are left out
        // of the comparison, so the converter may leave anything in them.
        if (expected[i].kind != PathKind::close) {
            EXPECT_EQ(actual[i].p1, expected[i].p1);
        }
        if (expected[i].kind == PathKind::curve) {
            EXPECT_EQ(actual[i].p2, expected[i].p2);
        }
    }
}

// Builds an outline of one contour that starts at (x, y). A contour is a 16-byte header, whose
// first four bytes are its length including that header, then records of a 2-byte type, a 2-byte
// point count and 8 bytes per point.
std::vector<std::byte> oneContour(double x, double y, const std::vector<std::pair<uint16_t, Points>>& records)
{
    OutlineBuilder b;
    beginContour(b, x, y);
    for (const auto& [type, points] : records)
        addRecord(b, type, points);
    endContour(b);
    return b.bytes;
}

TEST(OutlineToPath, ContoursBecomeLinesCurvesAndCloses)
{
    struct Case {
        const char* name;
        std::vector<std::byte> outline;
        std::vector<PathElement> expected;
    };
    // In the three-point B-spline case the quadratic controls are (0,12) and (12,12), and the
    // implied point between them is (6,12). Raising the first quadratic to a cubic puts each
    // control two thirds of the way from an end to the quadratic control: from (0,0) that is
    // (0,8), from (6,12) it is (2,12). The second runs from (6,12) to (12,0) and gives (10,12) and
    // (12,8).
    const Case cases[] = {
        {"an open polyline is closed by a line back to the start",
         oneContour(0, 0, {{1, {{10, 0}, {10, 10}}}}),
         {line({0, 0}, {10, 0}), line({10, 0}, {10, 10}), line({10, 10}, {0, 0}), close({0, 0})}},
        {"a last point equal to the start gets only the close",
         oneContour(0, 0, {{1, {{10, 0}, {10, 10}, {0, 0}}}}),
         {line({0, 0}, {10, 0}), line({10, 0}, {10, 10}), line({10, 10}, {0, 0}), close({0, 0})}},
        {"three B-spline points: two cubics meeting at the midpoint of the first two",
         oneContour(0, 0, {{2, {{0, 12}, {12, 12}, {12, 0}}}}),
         {curve({0, 0}, {0, 8}, {2, 12}), curve({6, 12}, {10, 12}, {12, 8}), line({12, 0}, {0, 0}), close({0, 0})}},
        {"a B-spline ending on the start adds no line",
         oneContour(0, 0, {{1, {{6, 0}}}, {2, {{6, 6}, {0, 0}}}}),
         {line({0, 0}, {6, 0}), curve({6, 0}, {6, 4}, {4, 4}), close({0, 0})}},
        {"fewer than two B-spline points add nothing",
         oneContour(1, 1, {{1, {{5, 5}}}, {2, {{7, 7}}}, {2, {}}}),
         {line({1, 1}, {5, 5}), line({5, 5}, {1, 1}), close({1, 1})}},
        {"an unknown record type is read as a B-spline",
         oneContour(0, 0, {{7, {{0, 3}, {3, 3}}}}),
         {curve({0, 0}, {0, 2}, {1, 3}), line({3, 3}, {0, 0}), close({0, 0})}},
        {"16.16 fractions and negative values",
         oneContour(-1.5, 0.25, {{1, {{-0.75, -2.5}}}}),
         {line({-1.5, 0.25}, {-0.75, -2.5}), line({-0.75, -2.5}, {-1.5, 0.25}), close({-1.5, 0.25})}},
        {"a contour without records is only its close", oneContour(3, 4, {}), {close({3, 4})}},
        {"no bytes, no elements", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expectPath(outlineToPath(c.outline), c.expected);
    }
}

// Puts each damaged contour behind a sound one and expects exactly the sound one's path. The
// damaged contour must be dropped whole, including records of it that read correctly before the
// fault.
TEST(OutlineToPath, MalformedDataEndsAtTheLastWholeContour)
{
    const std::vector<std::byte> first = oneContour(0, 0, {{1, {{4, 0}, {4, 4}}}});
    const std::vector<PathElement> firstPath = outlineToPath(first);
    ASSERT_EQ(firstPath.size(), 4u);

    const auto after = [&](std::vector<std::byte> tail) {
        std::vector<std::byte> b = first;
        b.insert(b.end(), tail.begin(), tail.end());
        return b;
    };
    const auto setLength = [](std::vector<std::byte> b, uint32_t length) {
        writeLe32(b.data(), length);
        return b;
    };
    const std::vector<std::byte> second = oneContour(9, 9, {{2, {{9, 12}, {12, 12}}}});
    std::vector<std::byte> tooManyPoints = second;
    // Offset 18 is the low byte of the point count: 16 header bytes, then the 2-byte record type.
    // Three points need 24 bytes where only 16 remain.
    tooManyPoints[18] = std::byte{3}; // the record claims three points, the contour holds two
    // The length is raised together with the data, from 28 to 30 bytes, so the contour itself fits
    // and the fault is just the two bytes left over, half of a 4-byte record header.
    std::vector<std::byte> halfRecord = oneContour(9, 9, {{1, {{9, 12}}}});
    halfRecord.resize(halfRecord.size() + 2);
    halfRecord = setLength(halfRecord, static_cast<uint32_t>(halfRecord.size()));

    struct Case {
        const char* name;
        std::vector<std::byte> outline;
    };
    const Case cases[] = {
        {"a contour longer than the data", after(setLength(second, static_cast<uint32_t>(second.size() + 1)))},
        {"a contour length below its header", after(setLength(second, 15))},
        {"a contour length of zero", after(setLength(second, 0))},
        {"a record with more points than its contour", after(tooManyPoints)},
        {"a contour ending in half a record header", after(halfRecord)},
        {"trailing bytes shorter than a contour header", after(std::vector<std::byte>(15, std::byte{0x40}))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expectPath(outlineToPath(c.outline), firstPath);
    }
}

TEST(OutlineToPath, EveryPrefixGivesWholeContoursOnly)
{
    OutlineBuilder b;
    beginContour(b, 0, 0);
    addRecord(b, 1, {{8, 0}, {8, 8}});
    addRecord(b, 2, {{4, 12}, {0, 8}});
    endContour(b);
    const size_t firstEnd = b.bytes.size();
    beginContour(b, 2, 2);
    addRecord(b, 1, {{4, 2}, {4, 4}, {2, 2}});
    endContour(b);
    const std::vector<PathElement> whole = outlineToPath(b.bytes);
    const std::vector<PathElement> firstOnly = outlineToPath(std::span(b.bytes).first(firstEnd));
    // The first contour gives two lines, one cubic, the closing line from (0,8) and the close,
    // five elements. The second ends on its start and gives three lines and the close.
    ASSERT_EQ(firstOnly.size(), 5u);
    ASSERT_EQ(whole.size(), firstOnly.size() + 4);
    for (size_t n = 0; n <= b.bytes.size(); ++n) {
        SCOPED_TRACE("prefix " + std::to_string(n));
        // An exact-size copy: the sanitizer sees any read past it.
        const std::vector<std::byte> prefix(b.bytes.begin(), b.bytes.begin() + static_cast<ptrdiff_t>(n));
        // A contour counts only once its last byte is present. The first takes 16 + 20 + 20 = 56
        // bytes and the second 16 + 28 = 44, so prefixes of 0 to 55 bytes give 0 elements, 56 to
        // 99 give 5, and 100 gives 9.
        const size_t expected = n == b.bytes.size() ? whole.size() : n >= firstEnd ? firstOnly.size() : 0;
        EXPECT_EQ(outlineToPath(prefix).size(), expected);
    }
}

// A small resource: a space, two different records of 'B', a 'C'.
struct HandResource {
    std::vector<std::byte> bytes;
    std::vector<std::byte> firstB;
    std::vector<std::byte> secondB;
    std::vector<std::byte> c;
    GlyphMetrics spaceMetrics{0, 0, 0, 0, 569, 0};
    GlyphMetrics firstBMetrics{1000, 1400, 150, 1400, 1479, 0};
    GlyphMetrics secondBMetrics{900, 1300, 100, 1300, 1366, 0};
    GlyphMetrics cMetrics{1100, 1450, 80, 1430, 1479, 0};
};

// The two 'B' records differ in metrics and in element count, five against three, so a lookup that
// lands on the wrong one shows. 'C' comes last, so reaching it takes stepping over three records
// of different lengths.
HandResource handResource()
{
    HandResource r;
    r.firstB = oneContour(150, 0, {{1, {{1150, 0}, {1150, 1400}, {150, 1400}}}});
    r.secondB = oneContour(100, 0, {{2, {{1000, 0}, {1000, 1300}}}});
    OutlineBuilder c;
    beginContour(c, 80, 700);
    addRecord(c, 2, {{80, 1430}, {1180, 1430}, {1180, 700}});
    endContour(c);
    beginContour(c, 400, 700);
    addRecord(c, 1, {{800, 700}, {600, 1000}});
    endContour(c);
    r.c = c.bytes;
    appendGlyphRecord(r.bytes, ' ', r.spaceMetrics, {});
    appendGlyphRecord(r.bytes, 'B', r.firstBMetrics, r.firstB);
    appendGlyphRecord(r.bytes, 'B', r.secondBMetrics, r.secondB);
    appendGlyphRecord(r.bytes, 'C', r.cMetrics, r.c);
    return r;
}

void expectMetrics(const GlyphMetrics& a, const GlyphMetrics& b)
{
    EXPECT_EQ(a.blackBoxX, b.blackBoxX);
    EXPECT_EQ(a.blackBoxY, b.blackBoxY);
    EXPECT_EQ(a.originX, b.originX);
    EXPECT_EQ(a.originY, b.originY);
    EXPECT_EQ(a.cellIncX, b.cellIncX);
    EXPECT_EQ(a.cellIncY, b.cellIncY);
}

TEST(GlyphResource, TheFirstRecordOfACodeWins)
{
    const HandResource r = handResource();
    installGlyphResource(r.bytes);
    struct Case {
        const char* name;
        uint8_t code;
        int32_t result;
        GlyphMetrics metrics;
        std::vector<PathElement> path;
    };
    // The result is the number of elements: 5 for 'B' is three lines, the closing line and the
    // close; 8 for 'C' is four from each of its contours. A glyph without contours gives 0, a
    // missing one -1.
    const Case cases[] = {
        {"a space: no contours, its advance", ' ', 0, r.spaceMetrics, {}},
        {"the first of two records", 'B', 5, r.firstBMetrics, outlineToPath(r.firstB)},
        {"past three records", 'C', 8, r.cMetrics, outlineToPath(r.c)},
        {"not in the resource", 'D', -1, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both outputs start out filled, so a lookup that leaves them untouched fails, also for
        // the space and the missing code, where the path must come back empty.
        GlyphMetrics m{1, 2, 3, 4, 5, 6};
        std::vector<PathElement> path(3);
        EXPECT_EQ(loadGlyphPath(noFont, c.code, m, path), c.result);
        expectMetrics(m, c.metrics);
        expectPath(path, c.path);
    }
}

// Installs every prefix of resource and looks up each of its codes and one
// it lacks: a record is found exactly when it and all before it end inside
// the prefix.
void expectEveryPrefixReadsOnlyWhatIsThere(const std::vector<std::byte>& resource)
{
    const std::vector<GlyphRecord> records = glyphRecords(resource);
    ASSERT_FALSE(records.empty());
    std::vector<uint8_t> codes;
    for (const GlyphRecord& g : records)
        if (std::find(codes.begin(), codes.end(), g.code) == codes.end())
            codes.push_back(g.code);
    codes.push_back(0xFF);
    for (size_t n = 0; n <= resource.size(); ++n) {
        SCOPED_TRACE("prefix " + std::to_string(n));
        installGlyphResource(std::vector<std::byte>(resource.begin(), resource.begin() + static_cast<ptrdiff_t>(n)));
        for (const uint8_t code : codes) {
            const GlyphRecord* found = nullptr;
            for (const GlyphRecord& g : records)
                if (g.code == code) {
                    // A record is a 25-byte head plus its outline, so the space at offset 0 of the
                    // hand-made resource, which has no outline, is found from prefix 25 on.
                    if (g.offset + 25 + g.outline.size() <= n)
                        found = &g;
                    // Stops at the first record of the code even if it is cut off: a later one
                    // with the same code ends further on and cannot be whole either.
                    break;
                }
            GlyphMetrics m;
            std::vector<PathElement> path;
            const int32_t result = loadGlyphPath(noFont, code, m, path);
            if (found) {
                EXPECT_EQ(result, static_cast<int32_t>(outlineToPath(found->outline).size()));
                expectMetrics(m, found->metrics);
            } else {
                EXPECT_EQ(result, -1) << "code " << static_cast<int>(code);
                expectMetrics(m, {});
                EXPECT_TRUE(path.empty());
            }
        }
    }
}

TEST(GlyphResource, EveryTruncatedPrefixReadsOnlyWhatIsThere)
{
    expectEveryPrefixReadsOnlyWhatIsThere(handResource().bytes);
    const ResourceEntry* english = findResource(builtArchive(), ResourceType::glyphs, GlyphsId::victoryWords, englishLanguage);
    ASSERT_TRUE(english);
    expectEveryPrefixReadsOnlyWhatIsThere(english->data);
}

// A record's place follows from the lengths before it, so a bad length loses the record itself and
// everything after it, here both 'B' records and 'C', while the space in front still loads.
TEST(GlyphResource, ADamagedLengthHidesTheRecordsBehindIt)
{
    const HandResource r = handResource();
    const std::vector<GlyphRecord> records = glyphRecords(r.bytes);
    struct Case {
        const char* name;
        uint32_t n; // written into the second record ('B')
    };
    // Read as a signed 32-bit number the first is -16. The 0 marks a length worked out below from
    // the size of the resource and is not itself written.
    const Case cases[] = {{"negative", 0xFFFFFFF0u}, {"past the end", 0x7FFFFFFFu}, {"one byte too many", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::byte> bytes = r.bytes;
        // The bytes behind the second record's 25-byte head, plus one: its outline would end one
        // byte past the resource.
        const uint32_t n = c.n != 0 ? c.n : static_cast<uint32_t>(bytes.size() - records[1].offset - 25 + 1);
        writeLe32(bytes.data() + records[1].offset + 1, n);
        installGlyphResource(bytes);
        GlyphMetrics m;
        std::vector<PathElement> path;
        EXPECT_EQ(loadGlyphPath(noFont, ' ', m, path), 0);
        EXPECT_EQ(m.cellIncX, 569);
        for (const uint8_t code : {uint8_t{'B'}, uint8_t{'C'}}) {
            // On the first pass m still holds the space's metrics, so the failed lookup has to
            // clear them.
            EXPECT_EQ(loadGlyphPath(noFont, code, m, path), -1);
            expectMetrics(m, {});
        }
    }
}

TEST(GlyphResource, NoResourceMeansNoGlyph)
{
    installResources(ResourceArchive{}, englishLanguage);
    GlyphMetrics m{1, 1, 1, 1, 1, 1};
    std::vector<PathElement> path(2);
    EXPECT_EQ(loadGlyphPath(noFont, 'N', m, path), -1);
    expectMetrics(m, {});
    EXPECT_TRUE(path.empty());
}

FontSpec boldSans() { return FontSpec{0, 700, false, "Liberation Sans", 1252}; }

TEST(FontGlyphs, AtTheEmSquareTheUnitsAreDesignUnits)
{
    const FontId font = createEmSquareFont(boldSans());
    ASSERT_NE(font, noFont);
    // With the font made at its em square of 2048 units, the metrics come in whole design units
    // and can be compared exactly; at another size the 1409 below would be scaled.
    EXPECT_EQ(fontEmSquare(font), 2048);
    GlyphMetrics m;
    std::vector<PathElement> path;
    ASSERT_GT(loadGlyphPath(font, 'N', m, path), 0);
    // Capitals of the face are 1409 units high and stand on the baseline.
    EXPECT_EQ(m.originY, 1409);
    EXPECT_EQ(m.blackBoxY, 1409u);
    destroyFont(font);
}

TEST(FontGlyphs, ControlCodesSpacesAndMissingCodes)
{
    const FontId font = createEmSquareFont(boldSans());
    ASSERT_NE(font, noFont);
    GlyphMetrics m;
    std::vector<PathElement> path;
    for (int code = 0; code <= 13; ++code) {
        SCOPED_TRACE(code);
        m = {1, 1, 1, 1, 1, 1};
        path.resize(1);
        EXPECT_EQ(loadGlyphPath(font, static_cast<uint8_t>(code), m, path), 0);
        expectMetrics(m, {});
        EXPECT_TRUE(path.empty());
    }
    EXPECT_EQ(loadGlyphPath(font, ' ', m, path), 0);
    EXPECT_TRUE(path.empty());
    EXPECT_GT(m.cellIncX, 0); // a space still takes room
    // 0x81 is undefined in code page 1252.
    EXPECT_EQ(loadGlyphPath(font, 0x81, m, path), -1);
    // A code the page does not define is a missing glyph, -1, unlike the control codes above,
    // which load as empty glyphs with 0. Until this lookup m held the space's advance, so zeros
    // here mean it was cleared.
    expectMetrics(m, {});
    destroyFont(font);
}

TEST(FontGlyphs, FontOutlinesConvertAsTheResourceOnes)
{
    const FontId font = createEmSquareFont(boldSans());
    ASSERT_NE(font, noFont);
    for (const uint8_t code : {uint8_t{'O'}, uint8_t{'g'}, uint8_t{0xC9}}) {
        SCOPED_TRACE(code);
        const std::optional<GlyphOutline> native = glyphOutline(font, code);
        ASSERT_TRUE(native);
        GlyphMetrics m;
        std::vector<PathElement> path;
        const int32_t count = loadGlyphPath(font, code, m, path);
        EXPECT_EQ(count, static_cast<int32_t>(path.size()));
        expectMetrics(m, native->metrics);
        expectPath(path, outlineToPath(native->outline));
    }
    // 'O' has an outer and an inner contour.
    GlyphMetrics m;
    std::vector<PathElement> path;
    loadGlyphPath(font, 'O', m, path);
    // Each contour ends in exactly one close, so counting closes counts contours.
    EXPECT_EQ(std::count_if(path.begin(), path.end(), [](const PathElement& e) { return e.kind == PathKind::close; }), 2);
    destroyFont(font);
}

} // namespace
