// spanSupport.h: reading span lists back into plain entries and coverage grids, and the seeds of randomised tests.
#pragma once

#include "raster/rasteriser.h"
#include "tests/testSeed.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <utility>
#include <vector>

// Turns the rasteriser's packed span list into plain vectors that tests can compare. rasterise()
// runs a path and hands the resulting list to decodeList(), which sorts the entries into fill and
// dots; coverageOf(), coveredArea() and entriesInOrder() then judge fill entries alone.
// rasterisedList() takes no argument, so it has to be read straight after the rasterisePath() call
// it belongs to.
struct DecodedList {
    int blocks = 0;
    std::vector<SpanEntry> fill;
    std::vector<SpanEntry> dots;
    std::vector<uint32_t> dotColours; // one per dot entry, repeated for its four corners
};

inline DecodedList decodeList(SpanListView list)
{
    DecodedList d;
    uint32_t offset = 0;
    SpanBlock block;
    while (nextSpanBlock(list, offset, block)) {
        ++d.blocks;
        for (int32_t k = 0; k < block.count; ++k) {
            if (block.kind == SpanKind::fill) {
                d.fill.push_back(spanEntryAt(block, k));
            } else {
                d.dots.push_back(spanEntryAt(block, k));
                d.dotColours.push_back(spanDotColour(block, k));
            }
        }
    }
    return d;
}

inline DecodedList rasterise(const std::vector<PathElement>& path, bool withOutline = false,
                             uint32_t colourA = 0xFFFFFF, uint32_t colourB = 0x1E1E1E)
{
    if (rasterisePath(path.data(), static_cast<int>(path.size()), colourA, colourB, withOutline) == 0)
        return {};
    return decodeList(rasterisedList());
}

// Coverage 0 … 255 per pixel; runs count as 255. A pixel listed twice is
// reported through duplicates.
struct CoverageGrid {
    std::map<std::pair<int, int>, int> pixels;
    int duplicates = 0;

    int at(int x, int y) const
    {
        const auto it = pixels.find({x, y});
        return it == pixels.end() ? 0 : it->second;
    }
    double sum() const
    {
        double s = 0;
        for (const auto& [p, v] : pixels)
            s += v;
        return s / 255.0;
    }
};

// The first value put for a pixel stays and each later one only adds to duplicates, so a pixel
// listed three times counts 2.
inline CoverageGrid coverageOf(const std::vector<SpanEntry>& fill)
{
    CoverageGrid g;
    const auto put = [&](int x, int y, int v) {
        if (!g.pixels.emplace(std::make_pair(x, y), v).second)
            ++g.duplicates;
    };
    for (const SpanEntry& e : fill) {
        if (e.value & spanRunBit) {
            // The low 15 bits of a run are its length: x = 5 with length 3 covers pixels 5, 6 and
            // 7.
            for (int i = 0; i < (e.value & 0x7FFF); ++i)
                put(e.x + i, e.y, 255);
        } else {
            put(e.x, e.y, e.value);
        }
    }
    return g;
}

// Area covered, in pixels, without building a grid.
inline double coveredArea(const std::vector<SpanEntry>& fill)
{
    // A pixel listed twice counts twice here but once in CoverageGrid::sum(), so the two can
    // differ when entries overlap.
    double sum = 0;
    for (const SpanEntry& e : fill)
        sum += (e.value & spanRunBit) ? 255.0 * (e.value & 0x7FFF) : e.value;
    return sum / 255.0;
}

// Row by row from the top, left to right, no pixel twice.
inline bool entriesInOrder(const std::vector<SpanEntry>& fill)
{
    for (size_t i = 1; i < fill.size(); ++i) {
        const SpanEntry& a = fill[i - 1];
        const SpanEntry& b = fill[i];
        // One past the entry's last pixel: a run at x = 4 of length 3 ends at 7, so the next entry
        // in that row may start at 7 but not at 6.
        const int aEnd = a.x + ((a.value & spanRunBit) ? (a.value & 0x7FFF) : 1);
        if (b.y < a.y || (b.y == a.y && b.x < aEnd))
            return false;
    }
    return true;
}

// Needs at least one point, as the close element reads points[0]. The modulo makes the last line
// return to the first point.
inline std::vector<PathElement> polygonPath(const std::vector<std::pair<double, double>>& points)
{
    std::vector<PathElement> path;
    for (size_t i = 0; i < points.size(); ++i) {
        const auto& a = points[i];
        const auto& b = points[(i + 1) % points.size()];
        path.push_back({PathKind::line, {a.first, a.second}, {b.first, b.second}, {}});
    }
    path.push_back({PathKind::close, {points[0].first, points[0].second}, {}, {}});
    return path;
}

