// fontsTest.cpp: fonts resolved through fontconfig give glyph outlines in the native layout and design units.
#include "platform/platform.h"

#include "platform/common/common.h"
#include "raster/bytes.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Reads the native outline back: per contour its start point and records.
struct Record {
    // 1 marks a polyline and 2 a quadratic B-spline; the expected values for 'N' below use both.
    uint16_t type = 0;
    std::vector<std::pair<int32_t, int32_t>> points; // 16.16
};
struct Contour {
    int32_t startX = 0;
    int32_t startY = 0;
    std::vector<Record> records;
};

uint32_t read32(const std::vector<std::byte>& b, size_t at) { return readLe32(b.data() + at); }

uint16_t read16(const std::vector<std::byte>& b, size_t at) { return readLe16(b.data() + at); }

// Parses the outline, failing the test on any inconsistency of lengths.
std::vector<Contour> parse(const std::vector<std::byte>& data)
{
    // A contour is a 16-byte header (length, tag, start x, start y) followed by records, each a
    // 4-byte head of type and count plus 8 bytes for every point. The single contour of 'N' below
    // has five records with 13 points in all, so its length is 16 + 5 * 4 + 13 * 8 = 140 bytes,
    // the header counted in.
    std::vector<Contour> out;
    size_t at = 0;
    while (at < data.size()) {
        // EXPECT notes a failure and goes on, so the same bound is tested again to leave before
        // the header is read from too few bytes. The contours parsed until then are returned.
        EXPECT_GE(data.size() - at, 16u);
        if (data.size() - at < 16)
            return out;
        const uint32_t length = read32(data, at);
        EXPECT_EQ(read32(data, at + 4), 24u);
        EXPECT_GE(length, 16u);
        EXPECT_LE(at + length, data.size());
        // The lower bound also keeps the outer loop moving: a length of 0 would add nothing to the
        // offset and the same header would be read for ever.
        if (length < 16 || at + length > data.size())
            return out;
        Contour c;
        c.startX = static_cast<int32_t>(read32(data, at + 8));
        c.startY = static_cast<int32_t>(read32(data, at + 12));
        size_t r = at + 16;
        while (r < at + length) {
            Record rec;
            rec.type = read16(data, r);
            const uint16_t count = read16(data, r + 2);
            r += 4;
            EXPECT_LE(r + 8u * count, at + length);
            if (r + 8u * count > at + length)
                return out;
            for (uint16_t i = 0; i < count; ++i, r += 8)
                rec.points.emplace_back(static_cast<int32_t>(read32(data, r)), static_cast<int32_t>(read32(data, r + 4)));
            c.records.push_back(std::move(rec));
        }
        EXPECT_EQ(r, at + length);
        out.push_back(std::move(c));
        at += length;
    }
    return out;
}

// A font at its em square, as the program makes it: create, read the em square, create again at −emSquare.
FontId emSquareFont(FontSpec spec)
{
    // The first font exists only to learn the em square of the face that the request resolves to.
    // The height in the spec passed in matters only for this probe.
    const FontId probe = createFont(spec);
    if (probe == noFont)
        return noFont;
    const int32_t em = fontEmSquare(probe);
    destroyFont(probe);
    // A negative height sets the size of the em, so minus the em square makes one pixel equal one
    // design unit.
    spec.height = -em;
    return createFont(spec);
}

// Some tests on this fixture compare exact design-unit coordinates, so they depend on the font
// installed for Arial and on its 2048-unit em square, which SetUp checks first.
class LiberationSansBold : public ::testing::Test {
protected:
    void SetUp() override
    {
        FontSpec spec;
        spec.height = 32;
        spec.weight = 900;
        spec.face = "Arial";
        font = emSquareFont(spec);
        ASSERT_NE(font, noFont) << "fontconfig found no face for Arial";
        ASSERT_EQ(fontEmSquare(font), 2048);
    }
    void TearDown() override { destroyFont(font); }
    FontId font = noFont;
};

TEST_F(LiberationSansBold, CapitalsHaveContoursAndPlausibleMetrics)
{
    struct Case {
        char code;
        int minContours;
    };
    constexpr Case cases[] = {{'W', 1}, {'O', 2}, {'N', 1}, {'Y', 1}, {'U', 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(1, c.code));
        const std::optional<GlyphOutline> g = glyphOutline(font, static_cast<uint8_t>(c.code));
        ASSERT_TRUE(g);
        const std::vector<Contour> contours = parse(g->outline);
        EXPECT_GE(static_cast<int>(contours.size()), c.minContours);
        // Capitals stand on the baseline and reach the capital height of
        // 1409 units (O overshoots both by a little).
        EXPECT_NEAR(g->metrics.originY, 1409, 30);
        // The top minus the height is the lower edge of the box, about -20 for 'O' and 0 for 'N'.
        // Both are cast to signed first because an unsigned subtraction would wrap round when the
        // edge lies below the baseline.
        EXPECT_NEAR(static_cast<int32_t>(g->metrics.originY) - static_cast<int32_t>(g->metrics.blackBoxY), 0, 30);
        EXPECT_GT(g->metrics.blackBoxX, 1000u);
        EXPECT_GT(g->metrics.cellIncX, static_cast<int16_t>(g->metrics.blackBoxX));
        EXPECT_EQ(g->metrics.cellIncY, 0);
        // Design units: the fixed-point fractions are zero.
        for (const Contour& ct : contours) {
            EXPECT_EQ(ct.startX & 0xFFFF, 0);
            EXPECT_EQ(ct.startY & 0xFFFF, 0);
        }
    }
}

// The records follow the font's points: on-curve runs are polylines, and
// each run of off-curve points is one B-spline ending on the next on-curve point.
TEST_F(LiberationSansBold, RecordsFollowTheFontsPoints)
{
    using Points = std::vector<std::pair<int32_t, int32_t>>;
    // Turns design units into the 16.16 numbers that parse returns: 995 becomes 65208320. The list
    // is taken by value, so the table of expected points stays as written.
    const auto fixed = [](Points p) {
        for (auto& [x, y] : p) {
            x *= 65536;
            y *= 65536;
        }
        return p;
    };
    const std::optional<GlyphOutline> n = glyphOutline(font, 'N');
    ASSERT_TRUE(n);
    const std::vector<Contour> contours = parse(n->outline);
    ASSERT_EQ(contours.size(), 1u);
    EXPECT_EQ(contours[0].startX, 995 * 65536);
    EXPECT_EQ(contours[0].startY, 0);
    // In a type 2 record the last point is on the curve and those before it are control points:
    // {399, 927} pulls the curve that runs from {381, 1085} to {399, 831}. The start point is not
    // repeated at the end; the closing edge from {1341, 0} back to {995, 0} is implied.
    const std::vector<std::pair<uint16_t, Points>> expected = {
        {1, {{381, 1085}}},
        {2, {{399, 927}, {399, 831}}},
        {1, {{399, 0}, {137, 0}, {137, 1409}, {474, 1409}, {1097, 315}}},
        {2, {{1079, 466}, {1079, 590}}},
        {1, {{1079, 1409}, {1341, 1409}, {1341, 0}}},
    };
    ASSERT_EQ(contours[0].records.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(contours[0].records[i].type, expected[i].first);
        EXPECT_EQ(contours[0].records[i].points, fixed(expected[i].second));
    }
    EXPECT_EQ(n->metrics.originX, 137);
    EXPECT_EQ(n->metrics.originY, 1409);
    EXPECT_EQ(n->metrics.blackBoxX, 1341u - 137u);
    EXPECT_EQ(n->metrics.blackBoxY, 1409u);

    // O's outer contour starts on the curve and consecutive off-curve points share one record.
    const std::vector<Contour> o = parse(glyphOutline(font, 'O')->outline);
    ASSERT_EQ(o.size(), 2u);
    EXPECT_EQ(o[0].startX, 1507 * 65536);
    ASSERT_GE(o[0].records.size(), 2u);
    EXPECT_EQ(o[0].records[0].type, 2);
    // Three control points share the record and {793, -20} ends it. Between two neighbouring
    // control points the curve passes through their midpoint, as between {1507, 491} and {1333,
    // 157} at {1420, 324}.
    EXPECT_EQ(o[0].records[0].points, fixed({{1507, 491}, {1333, 157}, {1009, -20}, {793, -20}}));
    EXPECT_EQ(o[0].records[1].points, fixed({{461, -20}, {84, 371}, {84, 711}}));
}

TEST_F(LiberationSansBold, OutlinePointsStayInsideTheBlackBox)
{
    const std::optional<GlyphOutline> g = glyphOutline(font, 'O');
    ASSERT_TRUE(g);
    // The origin is the top left corner of the box with y pointing up, so the right edge is found
    // by adding the width and the bottom by subtracting the height.
    const int32_t left = g->metrics.originX;
    const int32_t right = left + static_cast<int32_t>(g->metrics.blackBoxX);
    const int32_t top = g->metrics.originY;
    const int32_t bottom = top - static_cast<int32_t>(g->metrics.blackBoxY);
    for (const Contour& c : parse(g->outline)) {
        for (const Record& r : c.records) {
            // A B-spline record ends on the curve; the last point of every record is an on-curve point.
            ASSERT_FALSE(r.points.empty());
            // Control points are checked along with points on the curve. A B-spline stays within
            // the hull of its points, so the whole curve is then inside the box too.
            for (const auto& [x, y] : r.points) {
                EXPECT_GE(x >> 16, left);
                EXPECT_LE(x >> 16, right);
                EXPECT_GE(y >> 16, bottom);
                EXPECT_LE(y >> 16, top);
            }
        }
    }
}

TEST_F(LiberationSansBold, SpaceHasMetricsButNoContours)
{
    const std::optional<GlyphOutline> g = glyphOutline(font, ' ');
    // A blank character still counts as a glyph: the result is set and carries an advance, unlike
    // the codes in the next test, which give no result at all.
    ASSERT_TRUE(g);
    EXPECT_TRUE(g->outline.empty());
    EXPECT_GT(g->metrics.cellIncX, 0);
    EXPECT_EQ(g->metrics.blackBoxX, 0u);
}

TEST_F(LiberationSansBold, ControlAndUndefinedCodesHaveNoGlyph)
{
    struct Case {
        const char* name;
        uint8_t code;
    };
    // 0x81 and 0x9D are codes to which code page 1252 assigns no character.
    constexpr Case cases[] = {{"NUL", 0}, {"tab", 9}, {"carriage return", 13}, {"undefined 0x81", 0x81}, {"undefined 0x9D", 0x9D}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(glyphOutline(font, c.code));
    }
    EXPECT_FALSE(glyphOutline(noFont, 'A'));
    EXPECT_FALSE(glyphOutline(12345, 'A'));
}

TEST(Fonts, CodePagesDecideTheCharacter)
{
    // 0xC0 is Cyrillic A in 1251 and A grave in 1252; both faces have both.
    FontSpec spec;
    spec.height = -2048;
    spec.weight = 700;
    spec.face = "Arial";
    spec.codePage = 1251;
    const FontId cyrillic = createFont(spec);
    spec.codePage = 1252;
    const FontId western = createFont(spec);
    ASSERT_NE(cyrillic, noFont);
    ASSERT_NE(western, noFont);
    const std::optional<GlyphOutline> a1251 = glyphOutline(cyrillic, 0xC0);
    const std::optional<GlyphOutline> a1252 = glyphOutline(western, 0xC0);
    const std::optional<GlyphOutline> latinA = glyphOutline(western, 'A');
    ASSERT_TRUE(a1251 && a1252 && latinA);
    // Cyrillic A has the shape of Latin A; A grave carries its accent above the capital height.
    EXPECT_EQ(a1251->outline, latinA->outline);
    EXPECT_GT(a1252->metrics.originY, latinA->metrics.originY + 200);
    EXPECT_EQ(common::unicodeFromCodePage(1251, 0xC0), U'\u0410');
    EXPECT_EQ(common::unicodeFromCodePage(1252, 0xC0), U'\u00C0');
    EXPECT_EQ(common::unicodeFromCodePage(1251, 0xFF), U'\u044F');
    EXPECT_EQ(common::unicodeFromCodePage(1252, 0x80), U'\u20AC');
    // The euro sign sits at different codes, 0x88 here and 0x80 in 1252, so a mix-up of the two
    // tables would show.
    EXPECT_EQ(common::unicodeFromCodePage(1251, 0x88), U'\u20AC');
    EXPECT_FALSE(common::unicodeFromCodePage(1251, 0x98));
    EXPECT_EQ(common::unicodeFromCodePage(1252, 'A'), U'A');
    destroyFont(cyrillic);
    destroyFont(western);
}

TEST(Fonts, HeightsOtherThanTheEmSquareScaleToPixels)
{
    FontSpec spec;
    spec.face = "Times New Roman";
    spec.height = -2048;
    const FontId design = createFont(spec);
    spec.height = -20; // 20-pixel em
    const FontId pixels = createFont(spec);
    ASSERT_NE(design, noFont);
    ASSERT_NE(pixels, noFont);
    const std::optional<GlyphOutline> big = glyphOutline(design, 'H');
    const std::optional<GlyphOutline> small = glyphOutline(pixels, 'H');
    ASSERT_TRUE(big && small);
    // At a 20-pixel em 1024 design units become 10 pixels. The tolerance of one pixel leaves room
    // for rounding to whole pixels.
    EXPECT_NEAR(small->metrics.cellIncX, big->metrics.cellIncX * 20.0 / 2048.0, 1.0);
    EXPECT_NEAR(static_cast<double>(small->metrics.originY), big->metrics.originY * 20.0 / 2048.0, 1.0);
    destroyFont(design);
    destroyFont(pixels);
}

TEST(Fonts, FacesResolveToTheirMetricCompatibleFamilies)
{
    struct Case {
        const char* face;
        int32_t weight;
        int32_t advanceOfW; // Liberation's advance widths equal the faces they stand for
    };
    constexpr Case cases[] = {{"Arial", 400, 1933}, {"Arial", 700, 1933}, {"Times New Roman", 400, 1933}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.face) + " " + std::to_string(c.weight));
        FontSpec spec;
        spec.face = c.face;
        spec.weight = c.weight;
        spec.height = -2048;
        const FontId f = createFont(spec);
        ASSERT_NE(f, noFont);
        const std::optional<GlyphOutline> w = glyphOutline(f, 'W');
        ASSERT_TRUE(w);
        EXPECT_EQ(w->metrics.cellIncX, c.advanceOfW);
        destroyFont(f);
    }
    // Weight 600 and up picks the bold face, 900 the heaviest there is (bold
    // here); italic picks the italic face.
    const auto outlineOfN = [](int32_t weight, bool italic) {
        FontSpec spec;
        spec.face = "Arial";
        spec.weight = weight;
        spec.italic = italic;
        spec.height = -2048;
        const FontId f = createFont(spec);
        std::optional<GlyphOutline> g = glyphOutline(f, 'N');
        destroyFont(f);
        // An empty result stands for a missing glyph, which two failed lookups would share; the
        // assertion on the regular outline below keeps equal comparisons from passing that way.
        return g ? g->outline : std::vector<std::byte>{};
    };
    const std::vector<std::byte> regular = outlineOfN(400, false);
    ASSERT_FALSE(regular.empty());
    EXPECT_EQ(outlineOfN(500, false), regular);
    EXPECT_NE(outlineOfN(600, false), regular);
    EXPECT_EQ(outlineOfN(600, false), outlineOfN(700, false));
    EXPECT_EQ(outlineOfN(900, false), outlineOfN(700, false));
    EXPECT_NE(outlineOfN(400, true), regular);

    FontSpec ui;
    ui.face = "MS Sans Serif";
    ui.height = -13;
    const FontId f = createFont(ui);
    EXPECT_NE(f, noFont);
    destroyFont(f);
}

} // namespace
