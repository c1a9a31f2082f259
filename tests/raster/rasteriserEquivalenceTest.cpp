// rasteriserEquivalenceTest.cpp: the rasteriser gives the same bytes as its frozen earlier version for knobs at every zoom and for random paths.
#include "raster/knobMasks.h"
#include "raster/knobOutline.h"
#include "tests/raster/rasteriserEquivalence.h"
#include "tests/raster/spanSupport.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

std::vector<PathElement> elementsOf(const KnobPath& k)
{
    return {k.elements.begin(), k.elements.begin() + k.count};
}

} // namespace

TEST(RasteriserEquivalence, KnobMasksAtEveryZoom)
{
    // The masks' own boxes for cells of 40 picture pixels, from the smallest
    // zoom to cells of 250 pixels, in uneven steps so that every cell size
    // and both parities of the metrics come up.
    for (double zoom = 0.05; zoom <= 6.5; zoom += 0.0173) {
        SCOPED_TRACE(zoom);
        for (const double zoomY : {zoom, zoom * 0.77}) {
            const CellMetrics m = cellMetricsFor(zoom, zoomY, 40, 40);
            for (int side = 0; side < 4; ++side) {
                const KnobBox box = maskKnobBox(m, side);
                for (int form = 0; form < 2; ++form)
                    for (const RimColours& colours : rimColourSets) {
                        const std::vector<PathElement> path =
                            elementsOf(buildKnobPath(box.originX, box.originY, box.width, box.height, side, form));
                        ASSERT_TRUE(sameSpanList(path, colours.lit, colours.shaded, true));
                    }
            }
        }
    }
}

TEST(RasteriserEquivalence, KnobsPlacedOnTheBoard)
{
    // Knobs in board coordinates, at any fraction of a pixel, with and
    // without their dots.
    std::mt19937 rng(testSeed());
    std::uniform_real_distribution<double> place(-500, 2500), size(0.5, 80);
    for (int i = 0; i < 4000; ++i) {
        const double w = size(rng), h = i % 3 ? w : size(rng);
        const int side = static_cast<int>(rng() % 4), form = static_cast<int>(rng() % 2);
        const std::vector<PathElement> path = elementsOf(buildKnobPath(place(rng), place(rng), w, h, side, form));
        ASSERT_TRUE(sameSpanList(path, 0xFFFFFF, 0x1E1E1E, i % 2 == 0));
    }
}

TEST(RasteriserEquivalence, RandomPaths)
{
    RandomPaths paths(testSeed());
    const int count = equivalencePathCount(3000);
    for (int i = 0; i < count; ++i) {
        const std::vector<PathElement> path = paths.next();
        const bool withOutline = paths.chance(0.5);
        const uint32_t a = paths.word() & 0xFFFFFF, b = paths.word() & 0xFFFFFF;
        ASSERT_TRUE(sameSpanList(path, a, b, withOutline)) << "path " << i;
    }
}
