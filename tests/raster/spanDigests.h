// spanDigests.h: span lists held to reviewed tables of digests, one a named case, and random paths of every shape the rasteriser meets.
#pragma once

#include "raster/rasteriser.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

// FNV-1a over the size and the bytes of every list of a case, so that a
// case made of several lists still tells them apart.
struct SpanDigest {
    uint64_t value = 0xCBF29CE484222325u;

    void addByte(uint8_t b) { value = (value ^ b) * 0x100000001B3u; }
    // Rasterises the path and folds in what rasterisePath gives.
    void add(const std::vector<PathElement>& path, uint32_t colourA, uint32_t colourB, bool withOutline)
    {
        const uint32_t size = rasterisePath(path.data(), static_cast<int>(path.size()), colourA, colourB, withOutline);
        for (int i = 0; i < 4; ++i)
            addByte(static_cast<uint8_t>(size >> (8 * i)));
        const SpanListView list = rasterisedList();
        for (uint32_t i = 0; size && i < list.size; ++i)
            addByte(list.bytes[i]);
    }
};

// The digests of one corpus, recorded in tests/golden/spans-NAME.txt as
// lines "DIGEST CASE". Every case is compared with its line; with
// TILVERN_REBASELINE=1 (scripts/rebaseline) the table is written afresh
// instead, to be reviewed before it is committed: a change of the rules
// should move the cases it is meant to move and no others.
class DigestTable {
public:
    explicit DigestTable(const std::string& name)
        : path_(std::string(TILVERN_SOURCE_DIR) + "/tests/golden/spans-" + name + ".txt")
    {
        const char* v = std::getenv("TILVERN_REBASELINE");
        rebaselining_ = v && std::string(v) == "1";
        std::ifstream in(path_);
        read_ = static_cast<bool>(in);
        std::string digest, caseName;
        while (in >> digest && std::getline(in >> std::ws, caseName))
            recorded_[caseName] = std::strtoull(digest.c_str(), nullptr, 16);
    }

    // detail: what makes the case again, shown when its digest differs.
    void check(const std::string& caseName, const SpanDigest& digest, const std::string& detail = {})
    {
        if (!made_.insert(caseName).second)
            ADD_FAILURE() << "two cases are called " << caseName;
        lines_.push_back({digest.value, caseName});
        if (rebaselining_ || !read_)
            return;
        const auto it = recorded_.find(caseName);
        if (it == recorded_.end())
            unrecorded_.push_back(caseName);
        else if (it->second != digest.value && ++differing_ <= shownDifferences)
            ADD_FAILURE() << caseName << ": the span lists differ from those recorded in " << path_
                          << (detail.empty() ? "" : "\n") << detail;
    }

    // Reports what differs, or writes the table.
    void finish()
    {
        if (rebaselining_) {
            std::ofstream out(path_, std::ios::trunc);
            for (const auto& [digest, caseName] : lines_) {
                char hex[17];
                std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(digest));
                out << hex << ' ' << caseName << '\n';
            }
            ASSERT_TRUE(out.flush()) << path_;
            std::printf("rewrote %s (%zu cases)\n", path_.c_str(), lines_.size());
            return;
        }
        ASSERT_TRUE(read_) << path_ << " is missing; TILVERN_REBASELINE=1 (scripts/rebaseline) makes it";
        const char* const remedy = "; if the change is meant, TILVERN_REBASELINE=1 (scripts/rebaseline) rewrites it";
        if (differing_)
            ADD_FAILURE() << differing_ << " cases differ from " << path_ << " (at most " << shownDifferences
                          << " are named above)" << remedy;
        if (!unrecorded_.empty())
            ADD_FAILURE() << unrecorded_.size() << " cases are not in " << path_ << ", the first " << unrecorded_.front()
                          << remedy;
        for (const auto& [caseName, digest] : recorded_)
            if (!made_.count(caseName)) {
                ADD_FAILURE() << path_ << " holds " << caseName << ", which is no longer made";
                break;
            }
    }

private:
    static constexpr int shownDifferences = 10;
    std::string path_;
    bool rebaselining_ = false;
    bool read_ = false;
    std::map<std::string, uint64_t> recorded_;
    std::set<std::string> made_;
    std::vector<std::pair<uint64_t, std::string>> lines_;
    std::vector<std::string> unrecorded_;
    int differing_ = 0;
};

// A case's arguments for a failure report: the colours and the path as the
// rasteriser's tool command reads it.
inline std::string describeRasterising(const std::vector<PathElement>& path, uint32_t colourA, uint32_t colourB,
                                       bool withOutline)
{
    std::ostringstream out;
    out.precision(17);
    if (withOutline)
        out << "with outline colours 0x" << std::hex << colourA << " 0x" << colourB << std::dec << '\n';
    for (const PathElement& e : path)
        out << (e.kind == PathKind::curve ? "curve" : e.kind == PathKind::line ? "line" : "close") << ' ' << e.p0.x
            << ' ' << e.p0.y << ' ' << e.p1.x << ' ' << e.p1.y << ' ' << e.p2.x << ' ' << e.p2.y << '\n';
    return out.str();
}

// A uniform double in [a, b) from the raw generator: the same numbers from
// every standard library, so that the recorded corpora stay the same.
inline double uniformIn(std::mt19937_64& rng, double a, double b)
{
    return a + (b - a) * (static_cast<double>(rng() >> 11) * 0x1p-53);
}

// Random paths: polygons, curves and mixtures at every scale, on and off
// the pixel and 1/256 grids, with several subpaths, self-crossings, pieces
// that meet in one pixel, and the malformed elements callers never build.
class RandomPaths {
public:
    explicit RandomPaths(uint64_t seed) : rng_(seed) {}

    std::vector<PathElement> next()
    {
        std::vector<PathElement> path;
        scale_ = pick({0.02, 0.3, 1.5, 4, 12, 40, 120, 400, 1500});
        scale_ *= uniform(0.5, 1.5);
        // One draw a statement: the order of the draws is the corpus.
        originX_ = uniform(-2, 2) * scale_;
        originX_ += chance(0.2) ? uniform(-3000, 3000) : 0;
        originY_ = uniform(-2, 2) * scale_;
        originY_ += chance(0.2) ? uniform(-3000, 3000) : 0;
        grid_ = pick({0.0, 0.0, 0.0, 1.0, 0.5, 1.0 / 256, 1.0 / 16});
        const int subpaths = chance(0.7) ? 1 : 1 + static_cast<int>(rng_() % 5);
        for (int s = 0; s < subpaths; ++s)
            addSubpath(path);
        if (chance(0.05))
            addMalformed(path);
        return path;
    }

    bool chance(double p) { return uniformIn(rng_, 0, 1) < p; }
    uint32_t word() { return static_cast<uint32_t>(rng_()); }

private:
    double uniform(double a, double b) { return uniformIn(rng_, a, b); }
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
        const uint64_t longest = chance(0.8) ? 8 : 40;
        const int n = 1 + static_cast<int>(rng_() % longest);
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
