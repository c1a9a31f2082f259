// glyphRasterEquivalenceTest.cpp: every glyph of every language's resource rasterises to the same bytes as with the rasteriser's frozen earlier version.
#include "resources/archive.h"
#include "shell/glyphText.h"
#include "tests/raster/rasteriserEquivalence.h"
#include "tests/raster/spanSupport.h"
#include "tests/shell/shellSupport.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

TEST(GlyphRasterEquivalence, EveryGlyphAtManySizes)
{
    // Glyph units flipped and scaled as the texts draw them, from toolbar
    // size to beyond a full-screen victory word, at any fraction of a pixel.
    std::mt19937 rng(testSeed());
    std::uniform_real_distribution<double> offset(-3, 3);
    int glyphs = 0;
    for (const Language& language : languages) {
        SCOPED_TRACE(language.name);
        const ResourceEntry* e = findResource(builtArchive(), ResourceType::glyphs, 1, language.id);
        ASSERT_NE(e, nullptr);
        for (const GlyphRecord& r : glyphRecords(e->data)) {
            SCOPED_TRACE(static_cast<int>(r.code));
            const std::vector<PathElement> units = outlineToPath(r.outline);
            ++glyphs;
            for (double scale = 0.004; scale < 0.5; scale *= 1.37) {
                const double dx = offset(rng), dy = offset(rng), sy = scale * (rng() % 2 ? 1 : 0.9);
                std::vector<PathElement> path;
                for (const PathElement& g : units) {
                    const auto map = [&](PathPoint p) { return PathPoint{p.x * scale + dx, (2000 - p.y) * sy + dy}; };
                    path.push_back({g.kind, map(g.p0), map(g.p1), map(g.p2)});
                }
                ASSERT_TRUE(sameSpanList(path, 0, 0, false));
                ASSERT_TRUE(sameSpanList(path, 0xFFFFFF, 0x1E1E1E, true));
            }
        }
    }
    EXPECT_GT(glyphs, 40);
}
