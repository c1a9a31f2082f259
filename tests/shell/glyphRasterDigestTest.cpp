// glyphRasterDigestTest.cpp: every glyph of every language's resource, rasterised at many sizes, held to its reviewed digest.
#include "resources/archive.h"
#include "resources/resourceIds.h"
#include "shell/glyphText.h"
#include "tests/raster/spanDigests.h"
#include "tests/shell/shellSupport.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

TEST(GlyphRasterDigests, EveryGlyphAtManySizes)
{
    // Glyph units flipped and scaled as the texts draw them, from toolbar
    // size to beyond a full-screen victory word, at any fraction of a pixel.
    DigestTable table("glyphs");
    std::mt19937_64 rng(0x676C7966);
    int glyphs = 0;
    for (const Language& language : languages) {
        const ResourceEntry* e = findResource(builtArchive(), ResourceType::glyphs, GlyphsId::victoryWords, language.id);
        ASSERT_NE(e, nullptr) << language.name;
        const std::vector<GlyphRecord> records = glyphRecords(e->data);
        for (size_t i = 0; i < records.size(); ++i) {
            const GlyphRecord& r = records[i];
            const std::vector<PathElement> units = outlineToPath(r.outline);
            ++glyphs;
            SpanDigest digest;
            for (double scale = 0.004; scale < 0.5; scale *= 1.37) {
                const double dx = uniformIn(rng, -3, 3);
                const double dy = uniformIn(rng, -3, 3);
                const double sy = scale * (rng() % 2 ? 1 : 0.9);
                std::vector<PathElement> path;
                for (const PathElement& g : units) {
                    const auto map = [&](PathPoint p) { return PathPoint{p.x * scale + dx, (2000 - p.y) * sy + dy}; };
                    path.push_back({g.kind, map(g.p0), map(g.p1), map(g.p2)});
                }
                digest.add(path, 0, 0, false);
                digest.add(path, 0xFFFFFF, 0x1E1E1E, true);
            }
            // A resource may hold a code more than once.
            table.check(std::string(language.name) + " record " + std::to_string(i) + ", code " + std::to_string(r.code), digest);
        }
    }
    EXPECT_GT(glyphs, 40);
    table.finish();
}
