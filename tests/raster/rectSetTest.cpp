// rectSetTest.cpp: the rectangles an area is kept as: what joins, what stays apart, and the cap.
#include "raster/rectSet.h"
#include "tests/testSeed.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

std::vector<Rect> rectsOf(const RectSet& set) { return {set.rects.begin(), set.rects.begin() + set.count}; }

// Whether one rectangle of the set holds all of r.
bool holds(const RectSet& set, const Rect& r)
{
    for (const Rect& k : rectsOf(set))
        if (intersectRects(k, r) == r)
            return true;
    return false;
}

} // namespace

TEST(RectSet, JoinsWhatAddsLittleAndKeepsApartWhatWouldAddMuch)
{
    struct Case {
        const char* name;
        std::vector<Rect> added;
        std::vector<Rect> kept;
    };
    const Case cases[] = {
        {"empty adds nothing", {{5, 5, 5, 9}}, {}},
        {"inside one kept", {{0, 0, 100, 100}, {10, 10, 20, 20}}, {{0, 0, 100, 100}}},
        {"a moved shape's two places", {{0, 0, 200, 100}, {3, 2, 203, 102}}, {{0, 0, 203, 102}}},
        {"two places far apart", {{0, 0, 200, 100}, {600, 0, 800, 100}}, {{0, 0, 200, 100}, {600, 0, 800, 100}}},
        {"a band's opposite edges", {{0, 0, 400, 1}, {0, 299, 400, 300}}, {{0, 0, 400, 1}, {0, 299, 400, 300}}},
        {"a band's top edge drawn twice", {{0, 0, 400, 1}, {0, 1, 402, 2}}, {{0, 0, 402, 2}}},
        {"a join that makes another worth joining", {{0, 0, 100, 100}, {200, 0, 300, 100}, {90, 0, 210, 100}},
         {{0, 0, 300, 100}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RectSet set;
        for (const Rect& r : c.added)
            addToRectSet(set, r);
        EXPECT_EQ(rectsOf(set), c.kept);
    }
}

TEST(RectSet, ManyScatteredRectanglesStayCoveredWithinTheCap)
{
    // Rims of a scattered selection, in ten rounds: each rectangle added lies
    // inside one of at most capacity rectangles, all inside the rectangle
    // around them, and no pixel is presented twice over a whole rectangle:
    // none holds another, and together they cover no more than that area.
    std::mt19937 rng(testSeed());
    std::uniform_int_distribution<int32_t> at(0, 1800), size(1, 60);
    for (int round = 0; round < 10; ++round) {
        SCOPED_TRACE(round);
        RectSet set;
        std::vector<Rect> added;
        for (int i = 0; i < 500; ++i) {
            const int32_t x = at(rng), y = at(rng);
            added.push_back({x, y, x + size(rng), y + size(rng)});
            addToRectSet(set, added.back());
            ASSERT_LE(set.count, RectSet::capacity);
        }
        Rect around;
        for (const Rect& r : added) {
            rectUnion(around, around, r);
            ASSERT_TRUE(holds(set, r)) << r.left << "," << r.top << "," << r.right << "," << r.bottom;
        }
        EXPECT_EQ(rectSetBounds(set), around);
        const std::vector<Rect> kept = rectsOf(set);
        for (size_t i = 0; i < kept.size(); ++i)
            for (size_t j = 0; j < kept.size(); ++j)
                if (i != j) {
                    EXPECT_NE(intersectRects(kept[i], kept[j]), kept[j]) << i << " holds " << j;
                }
        EXPECT_LE(rectSetArea(set), int64_t{around.width()} * around.height());
    }
}
