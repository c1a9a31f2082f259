// rasteriserDigestTest.cpp: the span lists of knobs at every zoom and of random paths, held to their reviewed digests.
#include "raster/knobMasks.h"
#include "raster/knobOutline.h"
#include "tests/raster/spanDigests.h"

#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::vector<PathElement> elementsOf(const KnobPath& k)
{
    return {k.elements.begin(), k.elements.begin() + k.count};
}

} // namespace

TEST(RasteriserDigests, KnobMasksAtEveryZoom)
{
    // The masks' own boxes for cells of 40 picture pixels, from the smallest
    // zoom to cells of 250 pixels, in uneven steps so that every cell size
    // and both parities of the metrics come up.
    DigestTable table("knob-masks");
    for (double zoom = 0.05; zoom <= 6.5; zoom += 0.0173) {
        for (const double zoomY : {zoom, zoom * 0.77}) {
            const CellMetrics m = cellMetricsFor(zoom, zoomY, 40, 40);
            SpanDigest digest;
            for (int side = 0; side < 4; ++side) {
                const KnobBox box = maskKnobBox(m, side);
                for (int form = 0; form < 2; ++form)
                    for (const RimColours& colours : rimColourSets)
                        digest.add(elementsOf(buildKnobPath(box.originX, box.originY, box.width, box.height, side, form)),
                                   colours.lit, colours.shaded, true);
            }
            std::ostringstream name;
            name << "zoom " << zoom << " x " << zoomY;
            table.check(name.str(), digest);
        }
    }
    table.finish();
}

TEST(RasteriserDigests, KnobsPlacedOnTheBoard)
{
    // Knobs in board coordinates, at any fraction of a pixel, with and
    // without their dots.
    DigestTable table("placed-knobs");
    std::mt19937_64 rng(0x6B6E6F62);
    for (int i = 0; i < 4000; ++i) {
        const double x = uniformIn(rng, -500, 2500);
        const double y = uniformIn(rng, -500, 2500);
        const double w = uniformIn(rng, 0.5, 80);
        const double h = i % 3 ? w : uniformIn(rng, 0.5, 80);
        const int side = static_cast<int>(rng() % 4);
        const int form = static_cast<int>(rng() % 2);
        const std::vector<PathElement> path = elementsOf(buildKnobPath(x, y, w, h, side, form));
        const bool withOutline = i % 2 == 0;
        SpanDigest digest;
        digest.add(path, 0xFFFFFF, 0x1E1E1E, withOutline);
        table.check("knob " + std::to_string(i), digest, describeRasterising(path, 0xFFFFFF, 0x1E1E1E, withOutline));
    }
    table.finish();
}

TEST(RasteriserDigests, RandomPaths)
{
    DigestTable table("random-paths");
    RandomPaths paths(0x70617468);
    for (int i = 0; i < 3000; ++i) {
        const std::vector<PathElement> path = paths.next();
        const bool withOutline = paths.chance(0.5);
        const uint32_t a = paths.word() & 0xFFFFFF;
        const uint32_t b = paths.word() & 0xFFFFFF;
        SpanDigest digest;
        digest.add(path, a, b, withOutline);
        table.check("path " + std::to_string(i), digest, describeRasterising(path, a, b, withOutline));
    }
    table.finish();
}
