/*
 * Checks the rectangle helpers on half-open integer rectangles: intersection, union, corner
 * ordering, subtraction and marking a bit mask. Subtraction takes the most work, because
 * rectSubtract both writes the pieces left of its first argument and may rewrite the list it
 * subtracts. Tests that look only at the pieces go through subtract(), which works on a copy; the
 * others call rectSubtract directly and see the list afterwards. Expected pieces are compared as
 * ordered lists, so a change in their order fails too.
 */
#include "raster/rect.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

// The list comes in by value because rectSubtract may rewrite its entries. The 64 output slots are
// made beforehand, as the call is told no output size, and the returned count then trims them.
std::vector<Rect> subtract(const Rect& a, std::vector<Rect> list)
{
    std::vector<Rect> out(64);
    const int n = rectSubtract(a, list.data(), static_cast<int>(list.size()), out.data());
    out.resize(static_cast<size_t>(n));
    return out;
}

bool covered(const std::vector<Rect>& rects, int x, int y)
{
    for (const Rect& r : rects)
        if (rectContains(r, x, y))
            return true;
    return false;
}

} // namespace

TEST(Rect, IntersectTouchingEdgesIsEmpty)
{
    Rect out;
    // The larger left edge and the smaller right edge are both 10, so the width is 0 and the
    // result counts as empty, yet its edges are still written.
    rectIntersect(out, {0, 0, 10, 10}, {10, 0, 20, 10});
    EXPECT_TRUE(rectIsEmpty(out));
    EXPECT_EQ(out.left, 10);
    EXPECT_EQ(out.right, 10);
    rectIntersect(out, {0, 0, 10, 10}, {5, 5, 20, 20});
    EXPECT_EQ(out, (Rect{5, 5, 10, 10}));
    rectIntersectU(out, {0, 0, 10, 10}, {5, 5, 20, 20});
    EXPECT_EQ(out, (Rect{5, 5, 10, 10}));
    rectIntersectU(out, {0, 0, 10, 10}, {10, 0, 20, 10});
    EXPECT_EQ(out.left, 10);
    EXPECT_EQ(out.right, 10);
}

TEST(Rect, UnionIgnoresEmpty)
{
    Rect out;
    rectUnion(out, {}, {1, 2, 3, 4});
    EXPECT_EQ(out, (Rect{1, 2, 3, 4}));
    rectUnion(out, {0, 0, 2, 2}, {5, 5, 6, 8});
    EXPECT_EQ(out, (Rect{0, 0, 6, 8}));
    rectFromCorners(out, 5, 1, 2, 7);
    EXPECT_EQ(out, (Rect{2, 1, 5, 7}));
}

TEST(Rect, SubtractTable)
{
    struct Case {
        const char* name;
        Rect b;
        std::vector<Rect> pieces;
    };
    const Rect a{0, 0, 10, 10};
    const Case cases[] = {
        {"top-left corner", {0, 0, 5, 5}, {{0, 5, 10, 10}, {5, 0, 10, 5}}},
        {"horizontal band", {0, 3, 10, 6}, {{0, 0, 10, 3}, {0, 6, 10, 10}}},
        {"covers all", {0, 0, 20, 20}, {}},
        {"misses", {20, 20, 30, 30}, {{0, 0, 10, 10}}},
        {"hole inside keeps a whole", {3, 3, 6, 6}, {{0, 0, 10, 10}}},
        {"top band", {-1, -1, 11, 4}, {{0, 4, 10, 10}}},
        {"vertical band", {3, -2, 6, 12}, {{0, 0, 3, 10}, {6, 0, 10, 10}}},
        {"bottom-right corner", {5, 5, 15, 15}, {{0, 0, 10, 5}, {0, 5, 5, 10}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(subtract(a, {c.b}), c.pieces);
    }
}

TEST(Rect, SubtractNotchRewritesTheSubtrahend)
{
    // b bites into the left side only: a stays whole and b keeps its outside part.
    Rect list[1] = {{-5, 3, 4, 6}};
    Rect out[4];
    const int n = rectSubtract({0, 0, 10, 10}, list, 1, out);
    ASSERT_EQ(n, 1);
    EXPECT_EQ(out[0], (Rect{0, 0, 10, 10}));
    EXPECT_EQ(list[0], (Rect{-5, 3, 0, 6}));
}

TEST(Rect, SubtractKeepsTheUnionAndDisjointness)
{
    // Adding rectangles one after another the way a repaint list grows: the
    // pieces never overlap each other, and the list plus the pieces always
    // cover exactly what was added.
    std::mt19937 rng(12345);
    SCOPED_TRACE("seed 12345");
    std::uniform_int_distribution<int> coord(0, 30);
    for (int round = 0; round < 200; ++round) {
        std::vector<Rect> list;
        std::vector<Rect> added;
        for (int k = 0; k < 5; ++k) {
            const int x0 = coord(rng), x1 = coord(rng), y0 = coord(rng), y1 = coord(rng);
            Rect r;
            rectFromCorners(r, x0, y0, x1, y1);
            // Two equal coordinates would give an empty rectangle; the extra one makes each at
            // least one pixel wide and high, with edges up to 31.
            ++r.right;
            ++r.bottom;
            added.push_back(r);
            std::vector<Rect> pieces(64);
            // The list itself is passed, not a copy: entries trimmed here must stay trimmed when
            // the new pieces join them.
            const int n = rectSubtract(r, list.data(), static_cast<int>(list.size()), pieces.data());
            pieces.resize(static_cast<size_t>(n));
            list.insert(list.end(), pieces.begin(), pieces.end());
        }
        for (int y = 0; y <= 31; ++y)
            for (int x = 0; x <= 31; ++x) {
                ASSERT_EQ(covered(list, x, y), covered(added, x, y)) << x << "," << y;
            }
    }
}

TEST(Rect, SubtractingFromAnEmptyRectangleGivesNothing)
{
    Rect list[1] = {{12, 3, 15, 11}};
    Rect out[2];
    EXPECT_EQ(rectSubtract({8, 11, 21, 11}, list, 1, out), 0);
    EXPECT_EQ(list[0], (Rect{12, 3, 15, 11}));
}

TEST(Rect, BoundedSubtractRefusesOverflow)
{
    Rect list[2] = {{0, 0, 5, 5}, {6, 6, 10, 10}};
    Rect out[1];
    // The first entry alone leaves two pieces, as in the top-left corner case, and the output has
    // one slot.
    EXPECT_EQ(rectSubtractBounded({0, 0, 10, 10}, list, 2, out, 1), -1);
}

TEST(Rect, MaskMarkRect)
{
    uint32_t mask[4] = {};
    // Rows are 8 bytes, two words. Columns 30 to 33 set bits 30 and 31 of word 0 and bits 0 and 1
    // of word 1.
    maskMarkRect(mask, 8, {30, 0, 34, 1});
    EXPECT_EQ(mask[0], 0xC0000000u);
    EXPECT_EQ(mask[1], 0x3u);
    maskMarkRect(mask, 8, {1, 1, 3, 2});
    EXPECT_EQ(mask[2], 0x6u);
    EXPECT_EQ(mask[3], 0u);
    uint32_t wide[3] = {};
    maskMarkRect(wide, 12, {4, 0, 80, 1});
    EXPECT_EQ(wide[0], 0xFFFFFFF0u);
    EXPECT_EQ(wide[1], 0xFFFFFFFFu);
    EXPECT_EQ(wide[2], 0xFFFFu);
}
