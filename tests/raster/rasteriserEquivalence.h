// rasteriserEquivalence.h: random paths of every shape the rasteriser meets, and the byte-for-byte comparison with its frozen earlier version.
#pragma once

#include "raster/rasteriser.h"
#include "tests/raster/rasteriserReference.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

// How many random paths a randomised equivalence test tries: its default, or
// TILVERN_RASTER_EQUIVALENCE_PATHS for a long run.
inline int equivalencePathCount(int fallback)
{
    if (const char* s = std::getenv("TILVERN_RASTER_EQUIVALENCE_PATHS"))
        return std::max(1, std::atoi(s));
    return fallback;
}

// The path as the rasteriser's tool command reads it, for a failure report.
inline std::string describePath(const std::vector<PathElement>& path)
{
    std::ostringstream out;
    out.precision(17);
    for (const PathElement& e : path)
        out << (e.kind == PathKind::curve ? "curve" : e.kind == PathKind::line ? "line" : "close") << ' ' << e.p0.x
            << ' ' << e.p0.y << ' ' << e.p1.x << ' ' << e.p1.y << ' ' << e.p2.x << ' ' << e.p2.y << '\n';
    return out.str();
}

// True when rasterisePath gives exactly the bytes of the frozen version.
inline ::testing::AssertionResult sameSpanList(const std::vector<PathElement>& path, uint32_t colourA, uint32_t colourB,
                                               bool withOutline)
{
    const int count = static_cast<int>(path.size());
    const std::vector<uint8_t> expected = referenceRasterise(path.data(), count, colourA, colourB, withOutline);
    const uint32_t size = rasterisePath(path.data(), count, colourA, colourB, withOutline);
    const SpanListView got = rasterisedList();
    if (size == expected.size() && got.size == size &&
        (size == 0 || std::equal(expected.begin(), expected.end(), got.bytes)))
        return ::testing::AssertionSuccess();
    size_t first = 0;
    while (size && first < std::min<size_t>(size, expected.size()) && got.bytes[first] == expected[first])
        ++first;
    return ::testing::AssertionFailure() << "size " << size << ", expected " << expected.size() << ", first difference at byte "
                                         << first << (withOutline ? ", with outline" : "") << " for the path\n"
                                         << describePath(path);
}

// Random paths: polygons, curves and mixtures at every scale, on and off
// the pixel and 1/256 grids, with several subpaths, self-crossings, pieces
// that meet in one pixel, and the malformed elements callers never build.
class RandomPaths {
public:
    explicit RandomPaths(uint32_t seed) : rng_(seed) {}

    std::vector<PathElement> next()
    {
        std::vector<PathElement> path;
        scale_ = pick({0.02, 0.3, 1.5, 4, 12, 40, 120, 400, 1500});
        scale_ *= uniform(0.5, 1.5);
        originX_ = uniform(-2, 2) * scale_ + (chance(0.2) ? uniform(-3000, 3000) : 0);
        originY_ = uniform(-2, 2) * scale_ + (chance(0.2) ? uniform(-3000, 3000) : 0);
        grid_ = pick({0.0, 0.0, 0.0, 1.0, 0.5, 1.0 / 256, 1.0 / 16});
        const int subpaths = chance(0.7) ? 1 : 1 + static_cast<int>(rng_() % 5);
        for (int s = 0; s < subpaths; ++s)
            addSubpath(path);
        if (chance(0.05))
            addMalformed(path);
        return path;
    }

    bool chance(double p) { return std::uniform_real_distribution<double>(0, 1)(rng_) < p; }
    uint32_t word() { return static_cast<uint32_t>(rng_()); }

private:
    double uniform(double a, double b) { return std::uniform_real_distribution<double>(a, b)(rng_); }
    double pick(std::initializer_list<double> v) { return v.begin()[rng_() % v.size()]; }

    double snap(double v) const { return grid_ > 0 ? std::round(v / grid_) * grid_ : v; }
    PathPoint point()
    {
        return {snap(originX_ + uniform(0, 1) * scale_), snap(originY_ + uniform(0, 1) * scale_)};
    }
    // A point near p: short segments, repeated points and tiny curves.
    PathPoint near(PathPoint p)
    {
        const double r = scale_ * pick({0.0, 0.001, 0.05, 0.3});
        return {snap(p.x + uniform(-r, r)), snap(p.y + uniform(-r, r))};
    }

    void addSubpath(std::vector<PathElement>& path)
    {
        const int shape = static_cast<int>(rng_() % 6);
        if (shape == 0) {
            addStar(path);
            return;
        }
        const int n = 1 + static_cast<int>(rng_() % (chance(0.8) ? 8 : 40));
        const double curveShare = shape == 1 ? 0 : shape == 2 ? 1 : 0.5;
        const PathPoint start = point();
        PathPoint current = start;
        for (int i = 0; i < n; ++i) {
            const PathPoint to = chance(0.15) ? near(current) : point();
            const PathPoint end = i + 1 == n && chance(0.7) ? start : to;
            if (chance(curveShare)) {
                const PathPoint c1 = chance(0.1) ? current : chance(0.5) ? near(current) : point();
                const PathPoint c2 = chance(0.1) ? end : chance(0.5) ? near(end) : point();
                path.push_back({PathKind::curve, current, c1, c2});
                // A curve takes its end from the next element's start.
                if (i + 1 == n) {
                    path.push_back({PathKind::line, end, start, {}});
                    current = start;
                    break;
                }
                current = end;
            } else {
                path.push_back({PathKind::line, current, end, {}});
                current = end;
            }
            if (chance(0.03)) // an element that does not start where the last ended
                current = point();
        }
        if (chance(0.9))
            path.push_back({PathKind::close, start, {}, {}});
    }

    // Thin spikes from one point: many pieces of outline in one pixel.
    void addStar(std::vector<PathElement>& path)
    {
        const PathPoint c = point();
        const int spikes = 2 + static_cast<int>(rng_() % 12);
        const double r = scale_ * uniform(0.2, 1);
        for (int i = 0; i < spikes; ++i) {
            const double a = uniform(0, 6.283185307179586), b = a + uniform(0.001, 0.4);
            const PathPoint p{snap(c.x + r * std::cos(a)), snap(c.y + r * std::sin(a))};
            const PathPoint q{snap(c.x + r * std::cos(b)), snap(c.y + r * std::sin(b))};
            if (chance(0.5)) {
                path.push_back({PathKind::line, c, p, {}});
                path.push_back({PathKind::line, p, q, {}});
                path.push_back({PathKind::line, q, c, {}});
            } else {
                path.push_back({PathKind::curve, c, p, q});
                path.push_back({PathKind::line, c, c, {}});
            }
            path.push_back({PathKind::close, c, {}, {}});
        }
    }

    void addMalformed(std::vector<PathElement>& path)
    {
        const double bad[] = {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(), 1e9,
                              -32000.5, 32000};
        switch (rng_() % 5) {
        case 0: path.push_back({PathKind::curve, point(), point(), point()}); break; // a curve with no end
        case 1: path.insert(path.begin(), {PathKind::close, point(), {}, {}}); break;
        case 2: path.push_back({PathKind::line, point(), {bad[rng_() % 5], 1}, {}}); break;
        case 3: path.push_back({static_cast<PathKind>(3 + rng_() % 2), point(), point(), point()}); break;
        default: path.push_back({PathKind::line, point(), point(), {}}); break; // left open
        }
    }

    std::mt19937_64 rng_;
    double scale_ = 1, originX_ = 0, originY_ = 0, grid_ = 0;
};
