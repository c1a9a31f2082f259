// resample.cpp: the resampler's set-up in doubles and its pixel loops in packed 16-bit integers.
#include "raster/resample.h"

#include "raster/bytes.h"
#include "raster/numeric.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#define TILVERN_SSE2 1
#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define TILVERN_AVX2 1
#endif
#endif

namespace {

constexpr int32_t whole15 = 32768; // one pixel in the pre-shrink's 15-bit fractions
constexpr int32_t maxSourceSide = 16383;
constexpr double maxShrink = 4096;
// Source positions stay well inside 16.16 range: the coverage polygon keeps
// them within a pixel or a shrink factor of the source.
constexpr double maxPosition = 30000;

struct ImageView {
    const uint8_t* pixels = nullptr;
    int32_t width = 0;
    int32_t height = 0;
    ptrdiff_t stride = 0;
};

inline const uint8_t* rowOf(const ImageView& v, int32_t row) { return v.pixels + row * v.stride; }
inline int32_t clampIndex(int32_t v, int32_t last) { return v < 0 ? 0 : v > last ? last : v; }
// One past the last byte of the image: reads must stay below it.
inline const uint8_t* imageEnd(const ImageView& v) { return rowOf(v, v.height - 1) + 3 * v.width; }

bool sse2Only = false;

bool usesSse2(PixelPath path)
{
#if TILVERN_SSE2
    return path == PixelPath::fastest;
#else
    (void)path;
    return false;
#endif
}

// ---------------------------------------------------------------------------
// Polygon set-up

bool finiteMatrix(const Matrix3& m)
{
    return std::all_of(m.m.begin(), m.m.end(), [](double v) { return std::isfinite(v); });
}

std::vector<PathPoint> mappedRect(const Matrix3& m, double x0, double y0, double x1, double y1)
{
    std::vector<PathPoint> corners;
    for (const auto& [x, y] : {std::pair{x0, y0}, std::pair{x1, y0}, std::pair{x1, y1}, std::pair{x0, y1}}) {
        const MappedPoint p = mapPoint(m, x, y);
        corners.push_back({p.x, p.y});
    }
    return corners;
}

// Inclusive pixel columns of one destination row.
struct RowSpan {
    int32_t left = 0;
    int32_t right = -1;
};

// Left and right boundary of a convex polygon at height y (inside its range).
void crossSection(const std::vector<PathPoint>& poly, double y, double& left, double& right)
{
    left = INFINITY;
    right = -INFINITY;
    const size_t n = poly.size();
    for (size_t i = 0; i < n; ++i) {
        const PathPoint& p = poly[i];
        const PathPoint& q = poly[(i + 1) % n];
        if (y < std::min(p.y, q.y) || y > std::max(p.y, q.y))
            continue;
        if (p.y == q.y) {
            left = std::min({left, p.x, q.x});
            right = std::max({right, p.x, q.x});
            continue;
        }
        const double x = p.x + (y - p.y) * (q.x - p.x) / (q.y - p.y);
        left = std::min(left, x);
        right = std::max(right, x);
    }
}

// A boundary position in 16.16, 64 bits wide so that no destination size
// overflows it; rounded to nearest, halves to even.
int64_t wideFixed16(double v) { return static_cast<int64_t>(std::nearbyint(v * 65536.0)); }

// Every destination row that the polygon reaches, with the pixels between
// its boundaries at the row's two borders; rows are destRect rows from
// firstRow on.
std::vector<RowSpan> polygonSpans(const std::vector<PathPoint>& poly, const Rect& destRect, int32_t& firstRow)
{
    double top = INFINITY;
    double bottom = -INFINITY;
    for (const PathPoint& p : poly) {
        top = std::min(top, p.y);
        bottom = std::max(bottom, p.y);
    }
    std::vector<RowSpan> spans;
    firstRow = std::max(destRect.top, static_cast<int32_t>(std::floor(top)));
    const int32_t endRow = std::min(destRect.bottom, static_cast<int32_t>(std::ceil(bottom)));
    for (int32_t y = firstRow; y < endRow; ++y) {
        double l0, r0, l1, r1;
        crossSection(poly, std::max(top, static_cast<double>(y)), l0, r0);
        crossSection(poly, std::min(bottom, static_cast<double>(y) + 1), l1, r1);
        // The polygon lies inside destRect; the clamp only guards the conversion.
        const auto inside = [&](double x) { return std::clamp(x, static_cast<double>(destRect.left), static_cast<double>(destRect.right)); };
        l0 = inside(l0);
        l1 = inside(l1);
        r0 = inside(r0);
        r1 = inside(r1);
        // In 16.16: the left pixel holds the leftmost boundary point; the
        // right one is the last that the boundary passes by a fraction.
        const int64_t left = std::min(wideFixed16(l0), wideFixed16(l1)) >> 16;
        const int64_t right = (std::max(wideFixed16(r0), wideFixed16(r1)) - 1) >> 16;
        RowSpan s;
        s.left = static_cast<int32_t>(std::clamp<int64_t>(left, destRect.left, destRect.right - 1));
        s.right = static_cast<int32_t>(std::clamp<int64_t>(right, s.left, destRect.right - 1));
        spans.push_back(s);
    }
    return spans;
}

// ---------------------------------------------------------------------------
// Pre-shrink

// One source pixel (or row) of the averaging walk: the fraction (in 1/32768)
// of its doubled value that goes to output target, the rest to target + 1.
// Whole pixels carry the fraction 32768. The first use has target −1: the
// part of the first pixel before the area is dropped.
struct ShrinkUse {
    int32_t index = 0; // already clamped into the source
    int32_t target = 0;
    int32_t fraction = 0;
    bool closes = false; // last use of its target: the pixel that straddles into the next
};

std::vector<ShrinkUse> shrinkWalk(int32_t start, int32_t startFraction, int32_t step, int32_t skip, int32_t outputs,
                                  int32_t sourceSize)
{
    std::vector<ShrinkUse> uses;
    const int32_t last = sourceSize - 1;
    int64_t position = start;
    const auto at = [&](int64_t p) { return static_cast<int32_t>(std::min<int64_t>(p, last)); };
    uses.push_back({at(position), -1, startFraction, true});
    // The end of output 0, counted from the start of the next pixel.
    int32_t edge = startFraction + step - whole15;
    ++position;
    for (int32_t k = 0; k < outputs; ++k) {
        while (edge > whole15) {
            uses.push_back({at(position), k, whole15, false});
            ++position;
            edge -= whole15;
        }
        uses.push_back({at(position), k, edge, true});
        // Decimation: the skipped pixels belong to no output.
        position += 1 + skip;
        edge += step - whole15;
    }
    return uses;
}

struct ShrinkPlan {
    int32_t outWidth = 0;
    int32_t outHeight = 0;
    int32_t norm = 0;
    std::vector<ShrinkUse> columns;
    std::vector<ShrinkUse> rows;
};

// Where the pre-shrink puts its rows, in order: target(j) gives room for
// row j (its pixels and four bytes of slack), ready(j) says it is complete.
struct ImageSink {
    uint8_t* pixels;
    ptrdiff_t stride;
    uint8_t* target(int32_t j) const { return pixels + j * stride; }
    void ready(int32_t) const {}
};

// Portable pre-shrink: the same integer rules as the packed one, one channel
// at a time.
template <typename Sink>
void preShrinkPortable(const ImageView& src, const ShrinkPlan& plan, Sink& sink)
{
    const int32_t w = plan.outWidth;
    const size_t channels = 3 * static_cast<size_t>(std::max(w, 1));
    // One column more than the output: the part beyond the last one.
    std::vector<int32_t> rowSums(channels + 3, 0);
    std::vector<int32_t> current(channels, 0);
    std::vector<int32_t> next(channels, 0);
    int32_t currentTarget = -1;
    int32_t summedRow = -1;
    for (const ShrinkUse& r : plan.rows) {
        if (r.index != summedRow) {
            std::fill(rowSums.begin(), rowSums.end(), 0);
            const uint8_t* row = rowOf(src, r.index);
            for (const ShrinkUse& c : plan.columns) {
                const uint8_t* p = row + 3 * c.index;
                for (int ch = 0; ch < 3; ++ch) {
                    const int32_t twice = 2 * p[ch];
                    const int32_t left = splitPart15(twice, c.fraction);
                    // Column −1 is the part before the area; column w is
                    // never read, so both land in spare places.
                    if (c.target >= 0)
                        rowSums[static_cast<size_t>(c.target) * 3 + static_cast<size_t>(ch)] += left;
                    rowSums[static_cast<size_t>(c.target + 1) * 3 + static_cast<size_t>(ch)] += twice - left;
                }
            }
            summedRow = r.index;
        }
        if (r.target != currentTarget) {
            // Targets advance one by one; the previous one was emitted.
            current.swap(next);
            for (int32_t& v : next)
                v = 0;
            currentTarget = r.target;
        }
        for (size_t i = 0; i < current.size(); ++i) {
            const int32_t part = splitPart15(rowSums[i], r.fraction);
            current[i] += part;
            next[i] += rowSums[i] - part;
        }
        if (r.closes && r.target >= 0) {
            uint8_t* o = sink.target(r.target);
            for (size_t i = 0; i < current.size(); ++i) {
                // Sums of at most 7 × 7 doubled pixels: far below the
                // 16-bit saturation point of the accumulators.
                assert(current[i] <= 65535);
                o[i] = areaAverage(current[i], plan.norm);
            }
            sink.ready(r.target);
        }
    }
}

#if TILVERN_SSE2

// Vectors kept in containers: a plain wrapper, since standard containers
// drop the attributes of the vector type itself.
struct alignas(16) Lanes {
    __m128i v;
};

inline __m128i load32(const uint8_t* p)
{
    int32_t v;
    std::memcpy(&v, p, 4);
    return _mm_cvtsi32_si128(v);
}

inline void store32(uint8_t* p, __m128i v)
{
    const int32_t x = _mm_cvtsi128_si32(v);
    std::memcpy(p, &x, 4);
}

inline void store24(uint8_t* p, __m128i v)
{
    const uint32_t x = static_cast<uint32_t>(_mm_cvtsi128_si32(v));
    writeLe24(p, x);
}

// The pixels at two byte offsets of one row, as 16-bit lanes: the first in
// lanes 0 … 3, the second in lanes 4 … 7 (lanes 3 and 7 carry the next
// pixel's blue, which no result uses).
inline __m128i loadTwo(const uint8_t* row, int32_t first, int32_t second, __m128i zero)
{
    return _mm_unpacklo_epi8(_mm_unpacklo_epi32(load32(row + first), load32(row + second)), zero);
}

// The column plan for two output columns at a time (k, k + 1): offsets of
// their whole pixels and straddling pixels, masks for unused whole slots,
// and the straddling pixels' fractions, lanes 0 … 3 for k, 4 … 7 for k + 1.
struct PackedPairs {
    int32_t maxWhole = 0;
    int32_t pairs = 0;
    int32_t startOffset = 0;
    __m128i startFraction{};
    std::vector<int32_t> wholeOffsets;    // pairs × maxWhole × 2
    std::vector<Lanes> wholeMasks;        // pairs × maxWhole
    std::vector<int32_t> straddleOffsets; // pairs × 2
    std::vector<Lanes> straddleFractions; // pairs
};

PackedPairs packPairs(const ShrinkPlan& plan)
{
    // Per output column first: its whole pixels and its straddling one.
    struct Column {
        std::vector<int32_t> whole;
        int32_t straddle = 0;
        int32_t fraction = 0;
    };
    const std::vector<ShrinkUse>& uses = plan.columns;
    std::vector<Column> columns(static_cast<size_t>(plan.outWidth));
    size_t k = 0;
    for (size_t i = 1; i < uses.size(); ++i) {
        const int32_t offset = 3 * uses[i].index;
        if (uses[i].closes) {
            columns[k].straddle = offset;
            columns[k].fraction = uses[i].fraction;
            ++k;
        } else {
            columns[k].whole.push_back(offset);
        }
    }
    PackedPairs p;
    for (const Column& c : columns)
        p.maxWhole = std::max(p.maxWhole, static_cast<int32_t>(c.whole.size()));
    // An odd last column gets a partner that reads a real pixel and adds nothing.
    if (columns.size() % 2)
        columns.push_back({{}, columns.back().straddle, 0});
    p.pairs = static_cast<int32_t>(columns.size() / 2);
    p.startOffset = 3 * uses[0].index;
    p.startFraction = _mm_set1_epi16(static_cast<int16_t>(uses[0].fraction));
    const auto fraction = [](int32_t f) { return static_cast<int16_t>(static_cast<uint16_t>(f)); };
    for (size_t pair = 0; pair < columns.size() / 2; ++pair) {
        const Column& a = columns[2 * pair];
        const Column& b = columns[2 * pair + 1];
        for (size_t slot = 0; slot < static_cast<size_t>(p.maxWhole); ++slot) {
            const bool inA = slot < a.whole.size();
            const bool inB = slot < b.whole.size();
            // Unused slots read the straddling pixel and mask it out.
            p.wholeOffsets.push_back(inA ? a.whole[slot] : a.straddle);
            p.wholeOffsets.push_back(inB ? b.whole[slot] : b.straddle);
            p.wholeMasks.push_back({_mm_set_epi32(inB ? -1 : 0, inB ? -1 : 0, inA ? -1 : 0, inA ? -1 : 0)});
        }
        p.straddleOffsets.push_back(a.straddle);
        p.straddleOffsets.push_back(b.straddle);
        // 0 … 32768, kept as unsigned 16-bit multipliers.
        const int16_t fa = fraction(a.fraction);
        const int16_t fb = fraction(b.fraction);
        p.straddleFractions.push_back({_mm_set_epi16(fb, fb, fb, fb, fa, fa, fa, fa)});
    }
    return p;
}

// One output row from its source rows (the last of them straddles into the
// next output row, by rowFraction), two output columns at a time, with the
// vertical sums kept in registers. carry holds, per pair of columns, the
// part of the previous output row's straddling row that belongs to this one,
// and receives this row's. Without out the row is only carried (the part
// of the first source row before the area).
// fixedRows > 0 states the number of source rows at compile time, for the
// common counts, so their loop unrolls and its state stays in registers.
template <int maxWhole, int fixedRows>
void shrinkOutputRow(const PackedPairs& pp, const uint8_t* const* rows, int32_t anyRowCount, __m128i rowFraction,
                     Lanes* carry, __m128i norm, uint8_t* out, int32_t columns)
{
    const int32_t rowCount = fixedRows > 0 ? fixedRows : anyRowCount;
    const __m128i zero = _mm_setzero_si128();
    // Per source row, the rest of the straddling pixel left of the current
    // pair, in lanes 4 … 7; at the start, the part of the first pixel after
    // the area's start.
    __m128i before[7];
    for (int32_t t = 0; t < rowCount; ++t) {
        const __m128i x = _mm_unpacklo_epi8(load32(rows[t] + pp.startOffset), zero);
        const __m128i x2 = _mm_add_epi16(x, x);
        before[t] = _mm_slli_si128(_mm_sub_epi16(x2, _mm_mulhi_epu16(_mm_add_epi16(x2, x2), pp.startFraction)), 8);
    }
    // Byte stores may alias anything: keep the plan in locals.
    const int32_t pairs = pp.pairs;
    const int32_t* wholeOffset = pp.wholeOffsets.data();
    const Lanes* wholeMask = pp.wholeMasks.data();
    const int32_t* straddleOffsets = pp.straddleOffsets.data();
    const Lanes* fractions = pp.straddleFractions.data();
    for (int32_t pair = 0; pair < pairs; ++pair) {
        const int32_t a = straddleOffsets[2 * pair];
        const int32_t b = straddleOffsets[2 * pair + 1];
        const __m128i fraction = fractions[pair].v;
        __m128i acc = carry[pair].v;
        // The pair's whole-pixel slots, read once for all its rows.
        int32_t wholeA[maxWhole > 0 ? maxWhole : 1];
        int32_t wholeB[maxWhole > 0 ? maxWhole : 1];
        __m128i mask[maxWhole > 0 ? maxWhole : 1];
        for (int s = 0; s < maxWhole; ++s) {
            wholeA[s] = wholeOffset[2 * s];
            wholeB[s] = wholeOffset[2 * s + 1];
            mask[s] = wholeMask[s].v;
        }
        for (int32_t t = 0; t < rowCount; ++t) {
            const uint8_t* row = rows[t];
            __m128i whole = zero;
            for (int s = 0; s < maxWhole; ++s)
                whole = _mm_add_epi16(whole, _mm_and_si128(loadTwo(row, wholeA[s], wholeB[s], zero), mask[s]));
            const __m128i x = loadTwo(row, a, b, zero);
            const __m128i x2 = _mm_add_epi16(x, x);
            const __m128i left = _mm_mulhi_epu16(_mm_add_epi16(x2, x2), fraction);
            const __m128i rest = _mm_sub_epi16(x2, left);
            // Column k starts with the rest of the pixel before it, column
            // k + 1 with the rest of column k's straddling pixel.
            const __m128i start = _mm_castpd_si128(_mm_shuffle_pd(_mm_castsi128_pd(before[t]), _mm_castsi128_pd(rest), 1));
            before[t] = rest;
            // Whole pixels count twice their value; a row sum is at most
            // 7 × 510, far from the 16-bit limit.
            const __m128i sum = _mm_add_epi16(_mm_add_epi16(start, left), _mm_add_epi16(whole, whole));
            if (t + 1 < rowCount) {
                acc = _mm_add_epi16(acc, sum);
            } else {
                // The straddling row: (sum × f) >> 15 here, the rest below.
                const __m128i part = _mm_mulhi_epu16(_mm_add_epi16(sum, sum), rowFraction);
                acc = _mm_add_epi16(acc, part);
                carry[pair].v = _mm_sub_epi16(sum, part);
            }
        }
        wholeOffset += 2 * maxWhole;
        wholeMask += maxWhole;
        if (!out)
            continue;
        // v = (2 × acc × norm) >> 16 is 2H + b, with H the high half of
        // acc × norm and b bit 15 of its low half; halving v with halves
        // rounded up then gives exactly H + b.
        const __m128i high = _mm_mulhi_epu16(acc, norm);
        const __m128i halved = _mm_add_epi16(high, _mm_srli_epi16(_mm_mullo_epi16(acc, norm), 15));
        const __m128i bytes = _mm_packus_epi16(halved, halved);
        // Four-byte stores: each one's fourth byte is rewritten by the next
        // pixel; the row's last pixel gets exactly three.
        uint8_t* o = out + 6 * pair;
        if (pair + 1 < pairs) {
            store32(o, bytes);
            store32(o + 3, _mm_srli_si128(bytes, 4));
        } else if (columns % 2) {
            store24(o, bytes);
        } else {
            store32(o, bytes);
            store24(o + 3, _mm_srli_si128(bytes, 4));
        }
    }
}

template <typename Sink>
void preShrinkSse2(const ImageView& src, const ShrinkPlan& plan, Sink& sink)
{
    const PackedPairs pp = packPairs(plan);
    // At most 5.6 source pixels (and rows) per output pixel: five whole ones
    // and seven rows.
    assert(pp.maxWhole <= 5);
    const __m128i norm = _mm_set1_epi16(static_cast<int16_t>(plan.norm));
    std::vector<Lanes> carry(static_cast<size_t>(pp.pairs), Lanes{_mm_setzero_si128()});

    // Four-byte reads may pass the last pixel of the last row by one byte:
    // that row is read from a copy with room behind it.
    std::vector<uint8_t> lastRow(3 * static_cast<size_t>(src.width) + 4, 0);
    std::memcpy(lastRow.data(), rowOf(src, src.height - 1), 3 * static_cast<size_t>(src.width));
    const auto rowPointer = [&](int32_t row) { return row == src.height - 1 ? lastRow.data() : rowOf(src, row); };

    const auto run = [&](const uint8_t* const* rows, int32_t count, int32_t fraction, uint8_t* out) {
        const __m128i f = _mm_set1_epi16(static_cast<int16_t>(static_cast<uint16_t>(fraction)));
        const auto withRows = [&]<int maxWhole>() {
            switch (count) {
            case 1: shrinkOutputRow<maxWhole, 1>(pp, rows, count, f, carry.data(), norm, out, plan.outWidth); break;
            case 2: shrinkOutputRow<maxWhole, 2>(pp, rows, count, f, carry.data(), norm, out, plan.outWidth); break;
            case 3: shrinkOutputRow<maxWhole, 3>(pp, rows, count, f, carry.data(), norm, out, plan.outWidth); break;
            case 4: shrinkOutputRow<maxWhole, 4>(pp, rows, count, f, carry.data(), norm, out, plan.outWidth); break;
            default: shrinkOutputRow<maxWhole, 0>(pp, rows, count, f, carry.data(), norm, out, plan.outWidth); break;
            }
        };
        switch (pp.maxWhole) {
        case 0: withRows.template operator()<0>(); break;
        case 1: withRows.template operator()<1>(); break;
        case 2: withRows.template operator()<2>(); break;
        case 3: withRows.template operator()<3>(); break;
        case 4: withRows.template operator()<4>(); break;
        default: withRows.template operator()<5>(); break;
        }
    };
    const std::vector<ShrinkUse>& uses = plan.rows;
    const uint8_t* rows[7];
    int32_t count = 0;
    for (const ShrinkUse& r : uses) {
        assert(count < 7);
        rows[count++] = rowPointer(r.index);
        if (!r.closes)
            continue;
        if (r.target < 0) {
            run(rows, count, r.fraction, nullptr);
        } else {
            run(rows, count, r.fraction, sink.target(r.target));
            sink.ready(r.target);
        }
        count = 0;
    }
}

#endif // TILVERN_SSE2

// ---------------------------------------------------------------------------
// Main pass

struct MainPass {
    ImageView source;
    int32_t du = 0; // 16.16 steps along a destination row
    int32_t dv = 0;
};

inline void copyPixel(uint8_t* out, const uint8_t* in)
{
    out[0] = in[0];
    out[1] = in[1];
    out[2] = in[2];
}

// Writes every pixel of the span: the source pixel, or black outside.
void nearestRow(const MainPass& pass, int32_t u, int32_t v, int32_t count, uint8_t* out)
{
    const ImageView& s = pass.source;
    if (pass.dv == 0 && pass.du == 65536) {
        // A one-to-one row: copy the part that lies inside the source.
        const int32_t j = v >> 16;
        const int32_t i = u >> 16;
        const int32_t from = j < 0 || j >= s.height ? count : std::clamp(-i, 0, count);
        const int32_t to = j < 0 || j >= s.height ? count : std::clamp(s.width - i, from, count);
        std::memset(out, 0, 3 * static_cast<size_t>(from));
        if (from < to)
            std::memcpy(out + 3 * from, rowOf(s, j) + 3 * (i + from), 3 * static_cast<size_t>(to - from));
        std::memset(out + 3 * to, 0, 3 * static_cast<size_t>(count - to));
        return;
    }
    for (int32_t n = 0; n < count; ++n, u += pass.du, v += pass.dv, out += 3) {
        const int32_t i = u >> 16;
        const int32_t j = v >> 16;
        if (i >= 0 && i < s.width && j >= 0 && j < s.height)
            copyPixel(out, rowOf(s, j) + 3 * i);
        else
            out[0] = out[1] = out[2] = 0;
    }
}

inline void bilinearPixel(const ImageView& s, int32_t u, int32_t v, uint8_t* out)
{
    const int32_t i = u >> 16;
    const int32_t j = v >> 16;
    const BilinearWeights w = bilinearWeights((u & 0xFFFF) >> 1, (v & 0xFFFF) >> 1);
    // Neighbours outside the source repeat its edge pixels.
    const int32_t i0 = clampIndex(i, s.width - 1);
    const int32_t i1 = clampIndex(i + 1, s.width - 1);
    const uint8_t* r0 = rowOf(s, clampIndex(j, s.height - 1));
    const uint8_t* r1 = rowOf(s, clampIndex(j + 1, s.height - 1));
    const uint8_t* p00 = r0 + 3 * i0;
    const uint8_t* p10 = r0 + 3 * i1;
    const uint8_t* p01 = r1 + 3 * i0;
    const uint8_t* p11 = r1 + 3 * i1;
    for (int c = 0; c < 3; ++c)
        out[c] = bilinearChannel(w.w00 * p00[c] + w.w10 * p10[c] + w.w01 * p01[c] + w.w11 * p11[c]);
}

void bilinearRowPortable(const MainPass& pass, int32_t u, int32_t v, int32_t count, uint8_t* out)
{
    for (int32_t n = 0; n < count; ++n, u += pass.du, v += pass.dv, out += 3)
        bilinearPixel(pass.source, u, v, out);
}

// A row whose source position moves along x only: every pixel reads the
// same two source rows, row j (r0) and row j + 1 (r1), both clamped.
struct LevelRows {
    const uint8_t* r0;
    const uint8_t* r1;
    // One past the last byte that may be read behind each row.
    const uint8_t* end0;
    const uint8_t* end1;
    int32_t j;
    int32_t width;
};

void bilinearLevelPortable(const LevelRows& rows, int32_t u, int32_t du, int32_t fv, int32_t count, uint8_t* out)
{
    for (int32_t n = 0; n < count; ++n, u += du, out += 3) {
        const BilinearWeights w = bilinearWeights((u & 0xFFFF) >> 1, fv);
        const int32_t i0 = clampIndex(u >> 16, rows.width - 1);
        const int32_t i1 = clampIndex((u >> 16) + 1, rows.width - 1);
        const uint8_t* p00 = rows.r0 + 3 * i0;
        const uint8_t* p10 = rows.r0 + 3 * i1;
        const uint8_t* p01 = rows.r1 + 3 * i0;
        const uint8_t* p11 = rows.r1 + 3 * i1;
        for (int c = 0; c < 3; ++c)
            out[c] = bilinearChannel(w.w00 * p00[c] + w.w10 * p10[c] + w.w01 * p01[c] + w.w11 * p11[c]);
    }
}

#if TILVERN_SSE2

// Row state of the packed bilinear loop, kept while consecutive rows share it.
struct BilinearCache {
    // Columns of a row whose v is constant: source column and the weights'
    // horizontal factors (32767 − fu, 32767 − fu, fu, fu) per pixel.
    int32_t spanCount = -1;
    int32_t rowU = 0;
    std::vector<int32_t> columns;
    std::vector<uint64_t> factors;
    int32_t lowColumn = 0;
    int32_t highColumn = 0;
    // The two source rows interleaved: per source column, 16-bit pairs
    // (row j, row j + 1) of blue, green, red and an unused pair.
    int32_t pairRow = INT32_MIN;
    std::vector<Lanes> interleaved;
};

void interleaveRows(const LevelRows& rows, BilinearCache& cache)
{
    const uint8_t* r0 = rows.r0;
    const uint8_t* r1 = rows.r1;
    const int32_t first = cache.lowColumn;
    const int32_t last = cache.highColumn;
    cache.interleaved.resize(static_cast<size_t>(last - first + 1));
    Lanes* e = cache.interleaved.data();
    const __m128i zero = _mm_setzero_si128();
    const auto single = [&](int32_t t) {
        // Outside the source the edge columns repeat.
        const int32_t c = clampIndex(t, rows.width - 1);
        const uint8_t* p = r0 + 3 * c;
        const uint8_t* q = r1 + 3 * c;
        return _mm_set_epi16(0, 0, q[2], p[2], q[1], p[1], q[0], p[0]);
    };
    int32_t t = first;
    for (; t <= last && t < 0; ++t)
        (e++)->v = single(t);
    // Four columns from 16 bytes of each row while the reads stay inside.
    for (; t + 3 <= std::min(last, rows.width - 1) && r0 + 3 * t + 16 <= rows.end0 && r1 + 3 * t + 16 <= rows.end1;
         t += 4) {
        __m128i a, b;
        std::memcpy(&a, r0 + 3 * t, 16);
        std::memcpy(&b, r1 + 3 * t, 16);
        const __m128i lo = _mm_unpacklo_epi8(a, b); // columns t, t+1 and two thirds of t+2
        const __m128i hi = _mm_unpackhi_epi8(a, b);
        (e++)->v = _mm_unpacklo_epi8(lo, zero);
        (e++)->v = _mm_unpacklo_epi8(_mm_srli_si128(lo, 6), zero);
        (e++)->v = _mm_unpacklo_epi8(_mm_or_si128(_mm_srli_si128(lo, 12), _mm_slli_si128(hi, 4)), zero);
        (e++)->v = _mm_unpacklo_epi8(_mm_srli_si128(hi, 2), zero);
    }
    for (; t <= last; ++t)
        (e++)->v = single(t);
    cache.pairRow = rows.j;
}

#if TILVERN_AVX2

bool usesAvx2()
{
    static const bool avx2 = __builtin_cpu_supports("avx2");
    return avx2 && !sse2Only;
}

// The packed loop below, four pixels a step: the two halves of each vector
// do what the 128-bit loop does for two. Stops short of the span's last
// pixel, whose three bytes the narrower loop stores, and returns where it
// stopped.
__attribute__((target("avx2"))) int32_t bilinearLevelAvx2(const Lanes* e, const int32_t* columns, const uint64_t* factors,
                                                          int32_t fv, int32_t count, uint8_t* out)
{
    const __m256i vertical =
        _mm256_set1_epi32(static_cast<int32_t>(static_cast<uint32_t>(fv ^ 0x7FFF) | static_cast<uint32_t>(fv) << 16));
    const __m256i round = _mm256_set1_epi32(8192);
    int32_t n = 0;
    for (; n + 4 < count; n += 4) {
        const __m256i h = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(factors + n));
        const __m256i w = _mm256_mulhi_epu16(h, vertical);
        const int32_t i0 = columns[n], i1 = columns[n + 1], i2 = columns[n + 2], i3 = columns[n + 3];
        const __m256i a = _mm256_inserti128_si256(_mm256_castsi128_si256(e[i0].v), e[i2].v, 1);
        const __m256i b = _mm256_inserti128_si256(_mm256_castsi128_si256(e[i0 + 1].v), e[i2 + 1].v, 1);
        const __m256i c = _mm256_inserti128_si256(_mm256_castsi128_si256(e[i1].v), e[i3].v, 1);
        const __m256i d = _mm256_inserti128_si256(_mm256_castsi128_si256(e[i1 + 1].v), e[i3 + 1].v, 1);
        const __m256i s0 = _mm256_add_epi32(_mm256_madd_epi16(a, _mm256_shuffle_epi32(w, 0x00)),
                                            _mm256_madd_epi16(b, _mm256_shuffle_epi32(w, 0x55)));
        const __m256i s1 = _mm256_add_epi32(_mm256_madd_epi16(c, _mm256_shuffle_epi32(w, 0xAA)),
                                            _mm256_madd_epi16(d, _mm256_shuffle_epi32(w, 0xFF)));
        const __m256i words = _mm256_packs_epi32(_mm256_srai_epi32(_mm256_add_epi32(s0, round), 14),
                                                 _mm256_srai_epi32(_mm256_add_epi32(s1, round), 14));
        const __m256i bytes = _mm256_packus_epi16(words, words);
        const __m128i low = _mm256_castsi256_si128(bytes);
        const __m128i high = _mm256_extracti128_si256(bytes, 1);
        // Each store's fourth byte lands on the next pixel, stored after it.
        store32(out + 3 * n, low);
        store32(out + 3 * n + 3, _mm_srli_si128(low, 4));
        store32(out + 3 * n + 6, high);
        store32(out + 3 * n + 9, _mm_srli_si128(high, 4));
    }
    return n;
}

#endif

void bilinearLevelSse2(const LevelRows& rows, int32_t u, int32_t du, int32_t fv, int32_t count, uint8_t* out,
                       BilinearCache& cache)
{
    if (fv == 0 && (u & 0xFFFF) == 0 && (du & 0xFFFF) == 0) {
        // Whole source positions: the weights are (16383, 0, 0, 0) and
        // (16383 p + 8192) >> 14 = p, so the pixels copy as they are.
        const uint8_t* row = rows.r0;
        if (du == 65536) {
            const int32_t i = u >> 16;
            const int32_t from = std::clamp(-i, 0, count);
            const int32_t to = std::clamp(rows.width - i, from, count);
            for (int32_t n = 0; n < from; ++n)
                copyPixel(out + 3 * n, row);
            std::memcpy(out + 3 * from, row + 3 * (i + from), 3 * static_cast<size_t>(to - from));
            for (int32_t n = to; n < count; ++n)
                copyPixel(out + 3 * n, row + 3 * (rows.width - 1));
            return;
        }
        for (int32_t n = 0; n < count; ++n, u += du)
            copyPixel(out + 3 * n, row + 3 * clampIndex(u >> 16, rows.width - 1));
        return;
    }

    if (cache.spanCount != count || cache.rowU != u) {
        cache.spanCount = count;
        cache.rowU = u;
        cache.columns.resize(static_cast<size_t>(count));
        cache.factors.resize(static_cast<size_t>(count));
        int32_t low = INT32_MAX;
        int32_t high = INT32_MIN;
        int32_t x = u;
        for (int32_t n = 0; n < count; ++n, x += du) {
            const int32_t i = x >> 16;
            const uint64_t fu = static_cast<uint32_t>((x & 0xFFFF) >> 1);
            const uint64_t gu = fu ^ 0x7FFF; // 32767 − fu
            cache.columns[static_cast<size_t>(n)] = i;
            cache.factors[static_cast<size_t>(n)] = gu | gu << 16 | fu << 32 | fu << 48;
            low = std::min(low, i);
            high = std::max(high, i + 1);
        }
        cache.lowColumn = low;
        cache.highColumn = high;
        cache.pairRow = INT32_MIN;
    }
    if (cache.pairRow != rows.j)
        interleaveRows(rows, cache);

    // Vertical factors (32767 − fv, fv) repeated: one multiply gives each
    // pixel's four weights (w00, w01, w10, w11).
    const __m128i vertical = _mm_set1_epi32(static_cast<int32_t>(static_cast<uint32_t>(fv ^ 0x7FFF) | static_cast<uint32_t>(fv) << 16));
    const __m128i round = _mm_set1_epi32(8192);
    const Lanes* e = cache.interleaved.data() - cache.lowColumn;
    const int32_t* columns = cache.columns.data();
    const uint64_t* factors = cache.factors.data();
    int32_t n = 0;
#if TILVERN_AVX2
    if (usesAvx2())
        n = bilinearLevelAvx2(e, columns, factors, fv, count, out);
#endif
    for (; n + 1 < count; n += 2) {
        __m128i h;
        std::memcpy(&h, factors + n, 16);
        const __m128i w = _mm_mulhi_epu16(h, vertical);
        const int32_t i0 = columns[n];
        const int32_t i1 = columns[n + 1];
        const __m128i s0 = _mm_add_epi32(_mm_madd_epi16(e[i0].v, _mm_shuffle_epi32(w, 0x00)),
                                         _mm_madd_epi16(e[i0 + 1].v, _mm_shuffle_epi32(w, 0x55)));
        const __m128i s1 = _mm_add_epi32(_mm_madd_epi16(e[i1].v, _mm_shuffle_epi32(w, 0xAA)),
                                         _mm_madd_epi16(e[i1 + 1].v, _mm_shuffle_epi32(w, 0xFF)));
        const __m128i words = _mm_packs_epi32(_mm_srai_epi32(_mm_add_epi32(s0, round), 14),
                                              _mm_srai_epi32(_mm_add_epi32(s1, round), 14));
        const __m128i bytes = _mm_packus_epi16(words, words);
        store32(out + 3 * n, bytes);
        if (n + 2 < count) {
            store32(out + 3 * n + 3, _mm_srli_si128(bytes, 4));
        } else {
            // The span's last pixel: three bytes, so nothing beyond it changes.
            const uint32_t last = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_srli_si128(bytes, 4)));
            writeLe24(out + 3 * n + 3, last);
        }
    }
    if (n < count)
        bilinearLevelPortable(rows, u + n * du, du, fv, 1, out + 3 * n);
}

// Any other row: the packed formula per pixel where its four neighbours lie
// inside the source, the portable one at the edges.
void bilinearRowSkewed(const MainPass& pass, int32_t u, int32_t v, int32_t count, uint8_t* out)
{
    const ImageView& s = pass.source;
    const uint8_t* end = imageEnd(s);
    const __m128i zero = _mm_setzero_si128();
    const __m128i round = _mm_set1_epi32(8192);
    for (int32_t n = 0; n < count; ++n, u += pass.du, v += pass.dv, out += 3) {
        const int32_t i = u >> 16;
        const int32_t j = v >> 16;
        if (i < 0 || j < 0 || i + 1 >= s.width || j + 1 >= s.height || rowOf(s, j + 1) + 3 * i + 8 > end) {
            bilinearPixel(s, u, v, out);
            continue;
        }
        const uint8_t* r0 = rowOf(s, j) + 3 * i;
        const BilinearWeights w = bilinearWeights((u & 0xFFFF) >> 1, (v & 0xFFFF) >> 1);
        __m128i a = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(r0));
        __m128i b = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(r0 + s.stride));
        const __m128i ab = _mm_unpacklo_epi8(a, b);
        const __m128i e0 = _mm_unpacklo_epi8(ab, zero);
        const __m128i e1 = _mm_unpacklo_epi8(_mm_srli_si128(ab, 6), zero);
        const __m128i sum = _mm_add_epi32(_mm_madd_epi16(e0, _mm_set1_epi32(w.w00 | w.w01 << 16)),
                                          _mm_madd_epi16(e1, _mm_set1_epi32(w.w10 | w.w11 << 16)));
        const __m128i words = _mm_packs_epi32(_mm_srai_epi32(_mm_add_epi32(sum, round), 14), zero);
        const uint32_t bytes = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(words, words)));
        writeLe24(out, bytes);
    }
}

#endif // TILVERN_SSE2

// One destination row of the main pass: its span and the 16.16 source
// position of the span's first pixel.
struct RowJob {
    int32_t y = 0;
    RowSpan span;
    int32_t u = 0;
    int32_t v = 0;
    bool valid = false;
};

struct Renderer {
    MainPass pass;
    ResampleMode mode = ResampleMode::nearest;
    bool sse2 = false;
    Surface* out = nullptr;
    Rect destRect;
#if TILVERN_SSE2
    BilinearCache cache;
#endif

    uint8_t* rowStart(const RowJob& job) const
    {
        return out->pixels + static_cast<ptrdiff_t>(job.y - destRect.top) * out->rowBytes + 3 * (job.span.left - destRect.left);
    }

    void renderLevel(const RowJob& job, const LevelRows& rows)
    {
        const int32_t count = job.span.right - job.span.left + 1;
        const int32_t fv = (job.v & 0xFFFF) >> 1;
#if TILVERN_SSE2
        if (sse2) {
            bilinearLevelSse2(rows, job.u, pass.du, fv, count, rowStart(job), cache);
            return;
        }
#endif
        bilinearLevelPortable(rows, job.u, pass.du, fv, count, rowStart(job));
    }

    void render(const RowJob& job)
    {
        const int32_t count = job.span.right - job.span.left + 1;
        uint8_t* row = rowStart(job);
        if (mode == ResampleMode::nearest) {
            nearestRow(pass, job.u, job.v, count, row);
            return;
        }
        const ImageView& s = pass.source;
        if (pass.dv == 0) {
            const int32_t j = job.v >> 16;
            const int32_t j0 = clampIndex(j, s.height - 1);
            const int32_t j1 = clampIndex(j + 1, s.height - 1);
            const uint8_t* end = imageEnd(s);
            renderLevel(job, LevelRows{rowOf(s, j0), rowOf(s, j1), end, end, j, s.width});
            return;
        }
#if TILVERN_SSE2
        if (sse2) {
            bilinearRowSkewed(pass, job.u, job.v, count, row);
            return;
        }
#endif
        bilinearRowPortable(pass, job.u, job.v, count, row);
    }
};

// Feeds the pre-shrink's rows straight to the destination rows that read
// them, through a ring of two rows: for a scaling, destination rows read
// the intermediate rows in order, two at a time.
struct StreamingSink {
    Renderer& renderer;
    const std::vector<RowJob>& jobs;
    int32_t width = 0;
    int32_t height = 0;
    size_t ringStride = 0;
    std::vector<uint8_t> ring;
    size_t next = 0;

    uint8_t* target(int32_t j) { return ring.data() + static_cast<size_t>(j & 1) * ringStride; }

    void ready(int32_t j)
    {
        for (; next < jobs.size(); ++next) {
            const RowJob& job = jobs[next];
            if (!job.valid)
                continue;
            const int32_t j0 = clampIndex(job.v >> 16, height - 1);
            const int32_t j1 = clampIndex((job.v >> 16) + 1, height - 1);
            if (j1 > j)
                return;
            const uint8_t* r0 = target(j0);
            const uint8_t* r1 = target(j1);
            renderer.renderLevel(job, LevelRows{r0, r1, r0 + ringStride, r1 + ringStride, job.v >> 16, width});
        }
    }
};

// For a scaling whose destination rows are the intermediate rows
// themselves (whole positions, one to one, as the board view's zooms give),
// the pre-shrink writes straight into the destination.
struct DirectSink {
    Surface& out;
    size_t rows = 0;
    std::vector<uint8_t> spare;
    uint8_t* target(int32_t j)
    {
        return static_cast<size_t>(j) < rows ? out.pixels + static_cast<ptrdiff_t>(j) * out.rowBytes : spare.data();
    }
    void ready(int32_t) {}
};

// Whether every destination row is a whole intermediate row, unchanged.
bool copiesShrunkRows(const std::vector<RowJob>& jobs, const Rect& destRect, int32_t firstRow, int32_t du,
                      const ShrinkPlan& plan)
{
    if (du != 65536 || firstRow != destRect.top || jobs.size() > static_cast<size_t>(plan.outHeight))
        return false;
    for (size_t r = 0; r < jobs.size(); ++r) {
        const RowJob& job = jobs[r];
        if (!job.valid || job.u != 0 || job.v != static_cast<int32_t>(r) * 65536 || job.span.left != destRect.left ||
            job.span.right - job.span.left + 1 != plan.outWidth)
            return false;
    }
    return true;
}

template <typename Sink>
void runPreShrink(const ImageView& view, const ShrinkPlan& plan, Sink& sink, bool sse2)
{
#if TILVERN_SSE2
    if (sse2) {
        preShrinkSse2(view, plan, sink);
        return;
    }
#else
    (void)sse2;
#endif
    preShrinkPortable(view, plan, sink);
}

} // namespace

std::vector<PathPoint> clipPolygonToRect(std::span<const PathPoint> points, const Rect& rect)
{
    std::vector<PathPoint> current(points.begin(), points.end());
    std::vector<PathPoint> next;
    const double top = rect.top;
    const double right = rect.right;
    const double bottom = rect.bottom;
    const double left = rect.left;
    // Each side keeps the points on its inner side; crossings are found by
    // linear interpolation along the edge.
    const auto clipSide = [&](auto inside, auto crossing) {
        next.clear();
        const auto append = [&](const PathPoint& p) {
            if (next.empty() || next.back().x != p.x || next.back().y != p.y)
                next.push_back(p);
        };
        const size_t n = current.size();
        for (size_t i = 0; i < n; ++i) {
            const PathPoint& from = current[(i + n - 1) % n];
            const PathPoint& to = current[i];
            const bool fromInside = inside(from);
            const bool toInside = inside(to);
            if (toInside) {
                if (!fromInside)
                    append(crossing(from, to));
                append(to);
            } else if (fromInside) {
                append(crossing(from, to));
            }
        }
        current.swap(next);
    };
    const auto atY = [](double y) {
        return [y](const PathPoint& a, const PathPoint& b) {
            return PathPoint{a.x + (y - a.y) * (b.x - a.x) / (b.y - a.y), y};
        };
    };
    const auto atX = [](double x) {
        return [x](const PathPoint& a, const PathPoint& b) {
            return PathPoint{x, a.y + (x - a.x) * (b.y - a.y) / (b.x - a.x)};
        };
    };
    clipSide([&](const PathPoint& p) { return p.y >= top; }, atY(top));
    clipSide([&](const PathPoint& p) { return p.x < right; }, atX(right));
    clipSide([&](const PathPoint& p) { return p.y < bottom; }, atY(bottom));
    clipSide([&](const PathPoint& p) { return p.x >= left; }, atX(left));
    return current;
}

ResampleMode zoomResampleMode(double zoomX, double zoomY, int32_t pictureWidth, int32_t pictureHeight)
{
    if (std::fabs(zoomX - 1) * pictureWidth >= 5 || std::fabs(zoomY - 1) * pictureHeight >= 5)
        return ResampleMode::bilinearPreShrink;
    return ResampleMode::nearest;
}

void limitResampleToSse2(bool limit) { sse2Only = limit; }

Surface resampleImage(const Surface& source, const Rect& destRect, const Matrix3& transform, ResampleMode mode,
                      PixelPath path)
{
    Surface out;
    if (!source.pixels || source.bitsPerPixel != 24 || source.width <= 0 || source.height <= 0 ||
        source.width > maxSourceSide || source.height > maxSourceSide || rectIsEmpty(destRect) ||
        static_cast<int64_t>(destRect.width()) * destRect.height() * 3 > (int64_t{1} << 31) || !finiteMatrix(transform))
        return out;
    setFpuPrecision(2);
    Matrix3 inverse = transform;
    if (invertMatrix(inverse) == 0 || !finiteMatrix(inverse))
        return out;
    const std::array<double, 9>& m = transform.m;
    // Source pixels per destination pixel along each source axis.
    double fx = std::max(1.0, 1 / std::sqrt(m[0] * m[0] + m[3] * m[3]));
    double fy = std::max(1.0, 1 / std::sqrt(m[1] * m[1] + m[4] * m[4]));
    if (!(fx <= maxShrink && fy <= maxShrink))
        return out;

    ImageView view{source.pixels, source.width, source.height, source.rowBytes};
    Matrix3 forward = transform;
    ShrinkPlan plan;
    const bool shrinking = mode == ResampleMode::bilinearPreShrink && (fx > 1.0001 || fy > 1.0001);
    if (shrinking) {
        const int32_t w = source.width;
        const int32_t h = source.height;
        const std::vector<PathPoint> area = clipPolygonToRect(mappedRect(transform, 0, 0, w, h), destRect);
        if (area.size() < 3)
            return out;
        double minX = INFINITY, minY = INFINITY, maxX = -INFINITY, maxY = -INFINITY;
        for (const PathPoint& p : area) {
            const MappedPoint s = mapPoint(inverse, p.x, p.y);
            const double x = roundTo10000th(s.x);
            const double y = roundTo10000th(s.y);
            minX = std::min(minX, x);
            minY = std::min(minY, y);
            maxX = std::max(maxX, x);
            maxY = std::max(maxY, y);
        }
        minX = floorReal(roundTo10000th(minX) / fx) * fx;
        minY = floorReal(roundTo10000th(minY) / fy) * fy;
        maxX = std::min(roundTo10000th(maxX) + 1, static_cast<double>(w));
        maxY = std::min(roundTo10000th(maxY) + 1, static_cast<double>(h));
        // Halves round to even, so a whole size r gives r or r + 1.
        const int32_t outWidth = roundNearest(roundTo10000th((maxX - minX) / fx) + 0.5);
        const int32_t outHeight = roundNearest(roundTo10000th((maxY - minY) / fy) + 0.5);
        if (outWidth <= 0 || outHeight <= 0 || outWidth > w + 1 || outHeight > h + 1)
            return out;

        // Beyond about 5.6 source pixels per output pixel the 16-bit sums
        // would overflow: skip pixels instead of averaging more of them.
        double averageX = fx;
        double averageY = fy;
        int32_t skipX = 0;
        int32_t skipY = 0;
        if (fx > 5.6) {
            skipX = roundNearest(fx - 5.6 + 0.5);
            averageX = fx - skipX;
        }
        if (fy > 5.6) {
            skipY = roundNearest(fy - 5.6 + 0.5);
            averageY = fy - skipY;
        }
        const int32_t startX = std::clamp(floorInt(minX), 0, w - 1);
        const int32_t startY = std::clamp(floorInt(minY), 0, h - 1);
        plan.outWidth = outWidth;
        plan.outHeight = outHeight;
        plan.norm = floorInt(32768 / (averageX * averageY));
        plan.columns = shrinkWalk(startX, std::clamp(floorInt((minX - startX) * 32768), 0, whole15 - 1),
                                  floorInt(averageX * 32768), skipX, outWidth, w);
        plan.rows = shrinkWalk(startY, std::clamp(floorInt((minY - startY) * 32768), 0, whole15 - 1),
                               floorInt(averageY * 32768), skipY, outHeight, h);

        // The intermediate image's pixel (x, y) covers source (minX + x·fx, minY + y·fy).
        Matrix3 toShrunk{{1 / fx, 0, -minX / fx, 0, 1 / fy, -minY / fy, 0, 0, 1}};
        multiplyMatrix(toShrunk, inverse);
        inverse = toShrunk;
        multiplyMatrix(forward, Matrix3{{fx, 0, minX, 0, fy, minY, 0, 0, 1}});
    }
    if (std::fabs(inverse.m[0]) > maxShrink || std::fabs(inverse.m[1]) > maxShrink ||
        std::fabs(inverse.m[3]) > maxShrink || std::fabs(inverse.m[4]) > maxShrink)
        return out;
    const int32_t sourceWidth = shrinking ? plan.outWidth : view.width;
    const int32_t sourceHeight = shrinking ? plan.outHeight : view.height;

    // The source widened by one pixel at its low ends: bilinear pixels there
    // still see the edge.
    const std::vector<PathPoint> coverage =
        clipPolygonToRect(mappedRect(forward, -1, -1, sourceWidth, sourceHeight), destRect);
    if (coverage.size() < 3)
        return out;
    int32_t firstRow = 0;
    const std::vector<RowSpan> spans = polygonSpans(coverage, destRect, firstRow);
    if (spans.empty())
        return out;

    // The pixel's corner, not its centre, is mapped; positions then step
    // along the row in 16.16.
    std::vector<RowJob> jobs(spans.size());
    for (size_t r = 0; r < spans.size(); ++r) {
        RowJob& job = jobs[r];
        job.y = firstRow + static_cast<int32_t>(r);
        job.span = spans[r];
        const MappedPoint start = mapPoint(inverse, job.span.left, job.y);
        const MappedPoint end = mapPoint(inverse, job.span.right, job.y);
        job.valid = std::fabs(start.x) <= maxPosition && std::fabs(start.y) <= maxPosition &&
                    std::fabs(end.x) <= maxPosition && std::fabs(end.y) <= maxPosition;
        job.u = job.valid ? toFixed16(start.x) : 0;
        job.v = job.valid ? toFixed16(start.y) : 0;
    }

    // The new image with a spare row before and after its rows. Only what
    // no span writes is cleared: the spans cover all of it for a scaling.
    const int32_t rowBytes = rowBytesFor(destRect.width(), 24);
    const size_t bytes = static_cast<size_t>(rowBytes) * static_cast<size_t>(destRect.height() + 2);
    out.storage = allocateSurfaceMemory(bytes, false);
    if (!out.storage)
        return Surface{};
    out.width = destRect.width();
    out.height = destRect.height();
    out.rowBytes = rowBytes;
    out.bitsPerPixel = 24;
    out.pixels = out.storage.get() + rowBytes;
    std::memset(out.storage.get(), 0, static_cast<size_t>(rowBytes));
    std::memset(out.pixels + static_cast<ptrdiff_t>(out.height) * rowBytes, 0, static_cast<size_t>(rowBytes));
    {
        size_t r = 0;
        for (int32_t y = destRect.top; y < destRect.bottom; ++y) {
            uint8_t* row = out.pixels + static_cast<ptrdiff_t>(y - destRect.top) * rowBytes;
            const bool spanned = y >= firstRow && r < jobs.size() && jobs[r].valid;
            const size_t from = spanned ? 3 * static_cast<size_t>(jobs[r].span.left - destRect.left) : 0;
            const size_t to = spanned ? 3 * static_cast<size_t>(jobs[r].span.right + 1 - destRect.left) : 0;
            std::memset(row, 0, from);
            std::memset(row + to, 0, static_cast<size_t>(rowBytes) - to);
            if (y >= firstRow)
                ++r;
        }
    }

    Renderer renderer;
    renderer.pass = {view, toFixed16(inverse.m[0]), toFixed16(inverse.m[3])};
    renderer.mode = mode;
    renderer.sse2 = usesSse2(path);
    renderer.out = &out;
    renderer.destRect = destRect;

    if (shrinking) {
        // A scaling reads the intermediate rows in order: stream them.
        bool inOrder = inverse.m[3] == 0 && inverse.m[4] > 0 && renderer.pass.dv == 0;
        int32_t previous = INT32_MIN;
        for (const RowJob& job : jobs)
            if (job.valid) {
                inOrder = inOrder && (job.v >> 16) >= previous;
                previous = job.v >> 16;
            }
        if (inOrder && renderer.sse2 && copiesShrunkRows(jobs, destRect, firstRow, renderer.pass.du, plan)) {
            DirectSink sink{out, jobs.size(), std::vector<uint8_t>(3 * static_cast<size_t>(plan.outWidth) + 4, 0)};
            runPreShrink(view, plan, sink, true);
            return out;
        }
        if (inOrder) {
            const size_t ringStride = 3 * static_cast<size_t>(plan.outWidth) + 4;
            StreamingSink sink{renderer, jobs, plan.outWidth, plan.outHeight, ringStride,
                               std::vector<uint8_t>(2 * ringStride, 0), 0};
            runPreShrink(view, plan, sink, renderer.sse2);
            return out;
        }
        // Any other transform reads the whole intermediate image.
        const size_t stride = 3 * static_cast<size_t>(plan.outWidth);
        std::unique_ptr<uint8_t[]> shrunk(new (std::nothrow) uint8_t[stride * static_cast<size_t>(plan.outHeight) + 4]);
        if (!shrunk)
            return Surface{};
        ImageSink sink{shrunk.get(), static_cast<ptrdiff_t>(stride)};
        runPreShrink(view, plan, sink, renderer.sse2);
        renderer.pass.source = {shrunk.get(), plan.outWidth, plan.outHeight, static_cast<ptrdiff_t>(stride)};
        for (const RowJob& job : jobs)
            if (job.valid)
                renderer.render(job);
        return out;
    }
    for (const RowJob& job : jobs)
        if (job.valid)
            renderer.render(job);
    return out;
}
