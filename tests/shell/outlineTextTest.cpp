// outlineTextTest.cpp: lines of outlined text drawn centred into images, and a victory word laid out from the glyph resource.
#include "raster/blend.h"
#include "raster/numeric.h"
#include "raster/rasteriser.h"
#include "resources/resourceIds.h"
#include "shell/glyphText.h"
#include "tests/shell/shellSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

namespace {

const std::string outputFolder = TILVERN_TEST_OUTPUT_DIR;

// The caption title's set-up at 96 dots per inch: the Arial face at weight 900, yellow ink, a black colour image.
struct TitleImages {
    FontId font = noFont;
    Surface ink;
    Surface colour;
};

TitleImages titleImages(int32_t width, int32_t height, int colourBits = 32)
{
    TitleImages t;
    t.font = createEmSquareFont(FontSpec{32, 900, false, "Arial", 1252});
    EXPECT_NE(t.font, noFont);
    EXPECT_TRUE(createSurface(t.ink, width, height, 32));
    EXPECT_TRUE(createSurface(t.colour, width, height, colourBits));
    fillPixels(reinterpret_cast<uint32_t*>(t.ink.pixels), 0x00FFFF00, static_cast<size_t>(width) * static_cast<size_t>(height));
    return t;
}

constexpr double titleScale = 96 * 0.00006781684027777778;

// The rectangle of pixels that are no longer the yellow ground.
Rect inkedRect(const Surface& s)
{
    Rect r{s.width, s.height, 0, 0};
    for (int32_t y = 0; y < s.height; ++y)
        for (int32_t x = 0; x < s.width; ++x)
            if ((*pixelAt(s, x, y) & 0xFFFFFF) != 0xFFFF00) {
                r.left = std::min(r.left, x);
                r.top = std::min(r.top, y);
                r.right = std::max(r.right, x + 1);
                r.bottom = std::max(r.bottom, y + 1);
            }
    return r;
}

TEST(DrawOutlineText, ATitleMatchesItsGoldenImage)
{
    TitleImages t = titleImages(200, 33);
    drawOutlineText(t.font, t.ink, t.colour, "Tilvern", 10, 1.5 * titleScale, titleScale);
    destroyFont(t.font);
    expectMatchesGolden(pngFromSurface(t.ink), "outlineText.png");

    // The tallest glyph starts topOffset below the top; the line is centred.
    const Rect inked = inkedRect(t.ink);
    EXPECT_EQ(inked.top, 10);
    EXPECT_LE(std::abs(inked.left - (200 - inked.right)), 2) << inked.left << " " << inked.right;
    // Black letters: the colour image is zero, so fully covered pixels are black.
    int32_t black = 0;
    for (int32_t y = 0; y < 33; ++y)
        for (int32_t x = 0; x < 200; ++x)
            black += (*pixelAt(t.ink, x, y) & 0xFFFFFF) == 0;
    EXPECT_GT(black, 100);
    // The fourth bytes stay zero for the glow to fill.
    for (int32_t y = 0; y < 33; ++y)
        for (int32_t x = 0; x < 200; ++x)
            ASSERT_EQ(*pixelAt(t.ink, x, y) >> 24, 0u);
}

TEST(DrawOutlineText, ColourImagesOf24And32BitsDrawAlike)
{
    TitleImages a = titleImages(160, 40, 32);
    TitleImages b = titleImages(160, 40, 24);
    drawOutlineText(a.font, a.ink, a.colour, "Solver", 8, 0.012, 0.012);
    drawOutlineText(b.font, b.ink, b.colour, "Solver", 8, 0.012, 0.012);
    EXPECT_EQ(pngFromSurface(a.ink).pixels, pngFromSurface(b.ink).pixels);
    EXPECT_EQ(inkedRect(a.ink).top, 8);
    destroyFont(a.font);
    destroyFont(b.font);
}

TEST(DrawOutlineText, SpacesMoveThePenAndMissingTextDrawsNothing)
{
    TitleImages t = titleImages(200, 33);
    drawOutlineText(t.font, t.ink, t.colour, "I I", 10, titleScale, titleScale);
    // Two strokes with ground between them.
    const Rect inked = inkedRect(t.ink);
    int32_t groundColumns = 0;
    for (int32_t x = inked.left; x < inked.right; ++x)
        groundColumns += (*pixelAt(t.ink, x, 20) & 0xFFFFFF) == 0xFFFF00;
    EXPECT_GT(groundColumns, 3);

    TitleImages empty = titleImages(50, 20);
    const PngImage before = pngFromSurface(empty.ink);
    for (const char* text : {"", "\x01\x02", "\x81"}) {
        SCOPED_TRACE(text);
        drawOutlineText(empty.font, empty.ink, empty.colour, text, 5, titleScale, titleScale);
        EXPECT_EQ(pngFromSurface(empty.ink).pixels, before.pixels);
    }
    destroyFont(t.font);
    destroyFont(empty.font);
}

TEST(DrawOutlineText, DrawsFromTheGlyphResourceWithoutAFont)
{
    installResources(builtArchive(), englishLanguage);
    TitleImages t = titleImages(120, 40);
    drawOutlineText(noFont, t.ink, t.colour, "WON", 5, 0.02, 0.02);
    const Rect inked = inkedRect(t.ink);
    EXPECT_EQ(inked.top, 5);
    // As high as the resource's glyphs reach from the highest to the lowest.
    int32_t top = 0, bottom = 0;
    for (const GlyphRecord& r : glyphRecords(loadResource(ResourceType::glyphs, GlyphsId::victoryWords)))
        if (r.code == 'W' || r.code == 'O' || r.code == 'N') {
            top = std::max(top, r.metrics.originY);
            bottom = std::min(bottom, r.metrics.originY - static_cast<int32_t>(r.metrics.blackBoxY));
        }
    EXPECT_NEAR(inked.bottom, 5 + (top - bottom) * 0.02, 1.0);
    destroyFont(t.font);
}

// The victory word's image as the victory sequence builds it: the word
// scaled into its box less a 32-pixel border, letters spread 1.4 times
// wider than the font spaces them, drawn in white with a 30-pixel margin,
// then blurred into a height map.
struct VictoryText {
    Surface image;
    int64_t textWidth = 0;
    int64_t textHeight = 0;
    double scale = 0;
};

VictoryText victoryText(std::string_view word, int32_t viewWidth, int32_t viewHeight)
{
    VictoryText v;
    const int32_t boxWidth = viewWidth >= 450 ? 450 : viewWidth;
    const int32_t boxHeight = viewHeight < 300 ? viewHeight : 250;
    struct Glyph {
        int32_t count = -1;
        GlyphMetrics metrics;
        std::vector<PathElement> path;
    };
    std::vector<Glyph> glyphs(word.size());
    int64_t top = 0, bottom = 0, advance = 0;
    bool any = false;
    for (size_t i = 0; i < word.size(); ++i) {
        Glyph& g = glyphs[i];
        g.count = loadGlyphPath(noFont, static_cast<uint8_t>(word[i]), g.metrics, g.path);
        if (g.count < 0)
            continue;
        const int64_t low = int64_t{g.metrics.originY} - g.metrics.blackBoxY;
        top = any ? std::max<int64_t>(top, g.metrics.originY) : g.metrics.originY;
        bottom = any ? std::min(bottom, low) : low;
        any = true;
        if (i + 1 < word.size())
            advance += roundNearest(g.metrics.cellIncX * 1.4);
    }
    if (!any)
        return v;
    const GlyphMetrics& first = glyphs.front().metrics;
    const GlyphMetrics& last = glyphs.back().metrics;
    v.textWidth = advance + last.originX + int64_t{last.blackBoxX} - first.originX;
    v.textHeight = top - bottom;
    const auto t = static_cast<double>(v.textWidth);
    const auto u = static_cast<double>(v.textHeight);
    v.scale = (boxHeight - 64) * t > (boxWidth - 64) * u ? (boxWidth - 64) / t : (boxHeight - 64) / u;

    Surface white;
    const int32_t width = roundNearest(t * v.scale) + 60;
    const int32_t height = roundNearest(u * v.scale) + 60;
    EXPECT_TRUE(createSurface(v.image, width, height, 32));
    EXPECT_TRUE(createSurface(white, width, height, 24));
    std::fill_n(white.pixels, static_cast<size_t>(white.rowBytes) * static_cast<size_t>(height), uint8_t{0xFF});
    double pen = -static_cast<double>(first.originX);
    for (const Glyph& g : glyphs) {
        if (!g.path.empty()) {
            std::vector<PathElement> mapped;
            const auto map = [&](PathPoint p) {
                return PathPoint{(pen + p.x) * v.scale, (static_cast<double>(top) - p.y) * v.scale};
            };
            for (const PathElement& e : g.path)
                mapped.push_back({e.kind, map(e.p0), map(e.p1), map(e.p2)});
            if (rasterisePath(mapped.data(), static_cast<int>(mapped.size()), 0, 0, false) != 0)
                drawSpanList(v.image, &white, 30, 30, 30, 30, rasterisedList(), surfaceRect(v.image));
        }
        pen += roundNearest(g.metrics.cellIncX * 1.4);
    }
    blurToHeightMap(v.image, 4.0);
    return v;
}

TEST(VictoryWord, WonFillsItsBoxAsAHeightMap)
{
    installResources(builtArchive(), englishLanguage);
    const std::string word = toCodePage(std::string(loadString(StringId::lastVictoryWord)), languageCodePage());
    ASSERT_EQ(word, "WON");
    // An 800 × 600 view lays the word out in a 450 × 250 box.
    const VictoryText v = victoryText(word, 800, 600);
    ASSERT_TRUE(v.image.pixels);
    writePng(outputFolder + "/victory-WON.png", pngFromSurface(v.image));

    // Wider than high: the width fills the box less its border, plus the margins.
    EXPECT_EQ(v.image.width, 450 - 64 + 60);
    EXPECT_LE(v.image.height, 250 - 64 + 60);
    EXPECT_EQ(v.image.bitsPerPixel, 8);
    EXPECT_EQ(v.image.rowBytes, v.image.width);
    uint8_t highest = 0;
    for (int32_t y = 0; y < v.image.height; ++y)
        for (int32_t x = 0; x < v.image.width; ++x) {
            const uint8_t h = surfaceRow(v.image, y)[x];
            highest = std::max(highest, h);
            if (x < 19 || y < 19 || x >= v.image.width - 19 || y >= v.image.height - 19) {
                ASSERT_EQ(h, 0) << x << "," << y;
            }
        }
    // The strokes are far wider than the blur: their middles are full height.
    EXPECT_EQ(highest, 253);
    // The O's counter is low in the middle of the image.
    EXPECT_LT(surfaceRow(v.image, v.image.height / 2)[v.image.width / 2], 64);
}

TEST(VictoryWord, BoxesFollowTheViewSize)
{
    installResources(builtArchive(), englishLanguage);
    struct Case {
        int32_t viewWidth;
        int32_t viewHeight;
        int32_t boxWidth;
        int32_t boxHeight;
    };
    constexpr Case cases[] = {{800, 600, 450, 250}, {800, 299, 450, 299}, {800, 300, 450, 250}, {400, 280, 400, 280}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.viewWidth) + " x " + std::to_string(c.viewHeight));
        const VictoryText v = victoryText("WON", c.viewWidth, c.viewHeight);
        ASSERT_TRUE(v.image.pixels);
        // One side fills the box less its border; the other fits.
        const bool widthBound = v.image.width == c.boxWidth - 64 + 60;
        const bool heightBound = v.image.height == c.boxHeight - 64 + 60;
        EXPECT_TRUE(widthBound || heightBound) << v.image.width << " x " << v.image.height;
        EXPECT_LE(v.image.width, c.boxWidth - 4);
        EXPECT_LE(v.image.height, c.boxHeight - 4);
    }
}

} // namespace
