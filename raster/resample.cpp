// resample.cpp: the resampler's set-up in doubles and its pixel loops in packed 16-bit integers.
#include "raster/resample.h"

#include "raster/numeric.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstring>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#define TILVERN_SSE2 1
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
        RowSpan s;
        s.left = static_cast<int32_t>(std::floor(std::min(l0, l1)));
        s.right = static_cast<int32_t>(std::ceil(std::max(r0, r1))) - 1;
        s.left = std::clamp(s.left, destRect.left, destRect.right - 1);
        s.right = std::min(s.right, destRect.right - 1);
        s.right = std::max(s.right, s.left);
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

// Portable pre-shrink: the same integer rules as the packed one, one channel
// at a time.
void preShrinkPortable(const ImageView& src, const ShrinkPlan& plan, uint8_t* out)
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
            uint8_t* o = out + static_cast<ptrdiff_t>(r.target) * w * 3;
            for (size_t i = 0; i < current.size(); ++i) {
                // Sums of at most 7 × 7 doubled pixels: far below the
                // 16-bit saturation point of the accumulators.
                assert(current[i] <= 65535);
                o[i] = areaAverage(current[i], plan.norm);
            }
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

// Pixel at byte offset of two rows, as 16-bit lanes: row a in lanes 0 … 3,
// row b in lanes 4 … 7 (lanes 3 and 7 carry the next pixel's blue, unused).
inline __m128i loadPair(const uint8_t* a, const uint8_t* b, int32_t offset, __m128i zero)
{
    return _mm_unpacklo_epi8(_mm_unpacklo_epi32(load32(a + offset), load32(b + offset)), zero);
}

struct PackedColumns {
    int32_t maxWhole = 0;
    int32_t startOffset = 0;
    __m128i startFraction{};
    std::vector<int32_t> wholeOffsets;  // maxWhole per column
    std::vector<Lanes> wholeMasks; // all ones for a whole pixel, zero for an unused slot
    std::vector<int32_t> straddleOffsets;
    std::vector<Lanes> straddleFractions;
};

PackedColumns packColumns(const ShrinkPlan& plan)
{
    PackedColumns p;
    const std::vector<ShrinkUse>& uses = plan.columns;
    p.startOffset = 3 * uses[0].index;
    p.startFraction = _mm_set1_epi16(static_cast<int16_t>(uses[0].fraction));
    int32_t run = 0;
    for (size_t i = 1; i < uses.size(); ++i) {
        if (uses[i].closes) {
            p.maxWhole = std::max(p.maxWhole, run);
            run = 0;
        } else {
            ++run;
        }
    }
    const size_t columns = static_cast<size_t>(plan.outWidth);
    p.wholeOffsets.assign(columns * static_cast<size_t>(p.maxWhole), 0);
    p.wholeMasks.assign(columns * static_cast<size_t>(p.maxWhole), Lanes{_mm_setzero_si128()});
    size_t k = 0;
    int32_t slot = 0;
    for (size_t i = 1; i < uses.size(); ++i) {
        const int32_t offset = 3 * uses[i].index;
        if (uses[i].closes) {
            // Unused slots read the straddling pixel and mask it out.
            for (; slot < p.maxWhole; ++slot)
                p.wholeOffsets[k * static_cast<size_t>(p.maxWhole) + static_cast<size_t>(slot)] = offset;
            p.straddleOffsets.push_back(offset);
            // 1 … 32768, or 0: kept as unsigned 16-bit multipliers.
            p.straddleFractions.push_back({_mm_set1_epi16(static_cast<int16_t>(static_cast<uint16_t>(uses[i].fraction)))});
            ++k;
            slot = 0;
        } else {
            p.wholeOffsets[k * static_cast<size_t>(p.maxWhole) + static_cast<size_t>(slot)] = offset;
            p.wholeMasks[k * static_cast<size_t>(p.maxWhole) + static_cast<size_t>(slot)] = {_mm_set1_epi32(-1)};
            ++slot;
        }
    }
    return p;
}

// How the two rows of a pair share out among the accumulator rows.
enum class PairTargets { same, consecutive, single };

template <int maxWhole, PairTargets targets>
void shrinkRowPair(const uint8_t* a, const uint8_t* b, const PackedColumns& pc, int32_t columns, __m128i rowFractions,
                   Lanes* acc0, Lanes* acc1, Lanes* acc2)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i low = _mm_set_epi32(0, 0, -1, -1);
    // The first pixel: only its part after the area's start counts.
    __m128i x = loadPair(a, b, pc.startOffset, zero);
    __m128i x2 = _mm_add_epi16(x, x);
    __m128i carry = _mm_sub_epi16(x2, _mm_mulhi_epu16(_mm_add_epi16(x2, x2), pc.startFraction));
    const int32_t* wholeOffset = pc.wholeOffsets.data();
    const Lanes* wholeMask = pc.wholeMasks.data();
    for (int32_t k = 0; k < columns; ++k) {
        __m128i sum = carry;
        if constexpr (maxWhole > 0) {
            __m128i whole = zero;
            for (int s = 0; s < maxWhole; ++s)
                whole = _mm_add_epi16(whole, _mm_and_si128(loadPair(a, b, wholeOffset[s], zero), wholeMask[s].v));
            // Whole pixels count twice their value (at most 7 × 510 per row).
            sum = _mm_add_epi16(sum, _mm_add_epi16(whole, whole));
            wholeOffset += maxWhole;
            wholeMask += maxWhole;
        }
        x = loadPair(a, b, pc.straddleOffsets[static_cast<size_t>(k)], zero);
        x2 = _mm_add_epi16(x, x);
        const __m128i left = _mm_mulhi_epu16(_mm_add_epi16(x2, x2), pc.straddleFractions[static_cast<size_t>(k)].v);
        sum = _mm_add_epi16(sum, left);
        carry = _mm_sub_epi16(x2, left);

        // The row sums split between the accumulator rows by each row's
        // fraction: (sum × f) >> 15 to its target, the rest to the next.
        const __m128i part = _mm_mulhi_epu16(_mm_add_epi16(sum, sum), rowFractions);
        const __m128i rest = _mm_sub_epi16(sum, part);
        if constexpr (targets == PairTargets::same) {
            acc0[k].v = _mm_add_epi16(acc0[k].v, part);
            acc1[k].v = _mm_add_epi16(acc1[k].v, rest);
        } else if constexpr (targets == PairTargets::consecutive) {
            acc0[k].v = _mm_add_epi16(acc0[k].v, _mm_and_si128(part, low));
            acc1[k].v = _mm_add_epi16(acc1[k].v, _mm_or_si128(_mm_and_si128(rest, low), _mm_andnot_si128(low, part)));
            acc2[k].v = _mm_add_epi16(acc2[k].v, _mm_andnot_si128(low, rest));
        } else {
            acc0[k].v = _mm_add_epi16(acc0[k].v, _mm_and_si128(part, low));
            acc1[k].v = _mm_add_epi16(acc1[k].v, _mm_and_si128(rest, low));
        }
    }
}

template <int maxWhole>
void shrinkRowPairFor(PairTargets targets, const uint8_t* a, const uint8_t* b, const PackedColumns& pc, int32_t columns,
                      __m128i rowFractions, Lanes* acc0, Lanes* acc1, Lanes* acc2)
{
    switch (targets) {
    case PairTargets::same:
        shrinkRowPair<maxWhole, PairTargets::same>(a, b, pc, columns, rowFractions, acc0, acc1, acc2);
        break;
    case PairTargets::consecutive:
        shrinkRowPair<maxWhole, PairTargets::consecutive>(a, b, pc, columns, rowFractions, acc0, acc1, acc2);
        break;
    case PairTargets::single:
        shrinkRowPair<maxWhole, PairTargets::single>(a, b, pc, columns, rowFractions, acc0, acc1, acc2);
        break;
    }
}

// Averages of a finished accumulator row: the two halves (rows a and b of the
// pairs) are added, multiplied by the norm and halved with rounding up.
void emitShrunkRow(Lanes* acc, int32_t columns, __m128i norm, uint8_t* out)
{
    const __m128i one = _mm_set1_epi16(1);
    int32_t k = 0;
    for (; k < columns; k += 2) {
        const __m128i a0 = acc[k].v;
        const __m128i a1 = k + 1 < columns ? acc[k + 1].v : a0;
        const __m128i total = _mm_add_epi16(_mm_unpacklo_epi64(a0, a1), _mm_unpackhi_epi64(a0, a1));
        // (2 × total × norm) >> 16 from the high and low halves of the product.
        const __m128i high = _mm_mulhi_epu16(total, norm);
        const __m128i lowBits = _mm_srli_epi16(_mm_mullo_epi16(total, norm), 15);
        const __m128i v = _mm_add_epi16(_mm_add_epi16(high, high), lowBits);
        const __m128i halved = _mm_add_epi16(_mm_srli_epi16(v, 1), _mm_and_si128(v, one));
        const __m128i bytes = _mm_packus_epi16(halved, halved);
        // Four-byte stores overlap: each one's fourth byte is rewritten by
        // the next pixel (the buffer has slack after its last pixel).
        store32(out + 3 * k, bytes);
        if (k + 1 < columns)
            store32(out + 3 * k + 3, _mm_srli_si128(bytes, 4));
        acc[k].v = _mm_setzero_si128();
        if (k + 1 < columns)
            acc[k + 1].v = _mm_setzero_si128();
    }
}

void preShrinkSse2(const ImageView& src, const ShrinkPlan& plan, uint8_t* out)
{
    const PackedColumns pc = packColumns(plan);
    // At most 5.6 source pixels per output pixel: five whole ones.
    assert(pc.maxWhole <= 5);
    const int32_t columns = plan.outWidth;
    // Four accumulator rows, for targets −1 … outHeight in turn.
    std::vector<Lanes> acc(4 * static_cast<size_t>(columns), Lanes{_mm_setzero_si128()});
    const auto slot = [&](int32_t target) { return acc.data() + static_cast<size_t>((target + 1) & 3) * static_cast<size_t>(columns); };
    const __m128i norm = _mm_set1_epi16(static_cast<int16_t>(plan.norm));

    // Four-byte reads may pass the last pixel of the last row by one byte:
    // that row is read from a copy with room behind it.
    std::vector<uint8_t> lastRow(3 * static_cast<size_t>(src.width) + 4, 0);
    std::memcpy(lastRow.data(), rowOf(src, src.height - 1), 3 * static_cast<size_t>(src.width));
    const auto rowPointer = [&](int32_t row) { return row == src.height - 1 ? lastRow.data() : rowOf(src, row); };

    const std::vector<ShrinkUse>& rows = plan.rows;
    const auto emit = [&](const ShrinkUse& r) {
        Lanes* a = slot(r.target);
        if (r.target >= 0)
            emitShrunkRow(a, columns, norm, out + static_cast<ptrdiff_t>(r.target) * columns * 3);
        else
            std::fill(a, a + columns, Lanes{_mm_setzero_si128()});
    };
    for (size_t i = 0; i < rows.size(); i += 2) {
        const ShrinkUse& ra = rows[i];
        const bool paired = i + 1 < rows.size();
        const ShrinkUse& rb = paired ? rows[i + 1] : ra;
        const PairTargets targets = !paired ? PairTargets::single
                                    : rb.target == ra.target ? PairTargets::same
                                                             : PairTargets::consecutive;
        const __m128i fractions = _mm_set_epi16(
            static_cast<int16_t>(static_cast<uint16_t>(rb.fraction)), static_cast<int16_t>(static_cast<uint16_t>(rb.fraction)),
            static_cast<int16_t>(static_cast<uint16_t>(rb.fraction)), static_cast<int16_t>(static_cast<uint16_t>(rb.fraction)),
            static_cast<int16_t>(static_cast<uint16_t>(ra.fraction)), static_cast<int16_t>(static_cast<uint16_t>(ra.fraction)),
            static_cast<int16_t>(static_cast<uint16_t>(ra.fraction)), static_cast<int16_t>(static_cast<uint16_t>(ra.fraction)));
        const uint8_t* a = rowPointer(ra.index);
        const uint8_t* b = rowPointer(rb.index);
        Lanes* acc0 = slot(ra.target);
        Lanes* acc1 = slot(ra.target + 1);
        Lanes* acc2 = slot(ra.target + 2);
        switch (pc.maxWhole) {
        case 0: shrinkRowPairFor<0>(targets, a, b, pc, columns, fractions, acc0, acc1, acc2); break;
        case 1: shrinkRowPairFor<1>(targets, a, b, pc, columns, fractions, acc0, acc1, acc2); break;
        case 2: shrinkRowPairFor<2>(targets, a, b, pc, columns, fractions, acc0, acc1, acc2); break;
        case 3: shrinkRowPairFor<3>(targets, a, b, pc, columns, fractions, acc0, acc1, acc2); break;
        case 4: shrinkRowPairFor<4>(targets, a, b, pc, columns, fractions, acc0, acc1, acc2); break;
        default: shrinkRowPairFor<5>(targets, a, b, pc, columns, fractions, acc0, acc1, acc2); break;
        }
        if (ra.closes)
            emit(ra);
        if (paired && rb.closes)
            emit(rb);
    }
}

#endif // TILVERN_SSE2

// ---------------------------------------------------------------------------
// Main pass

struct MainPass {
    ImageView source;
    Matrix3 inverse;
    int32_t du = 0; // 16.16 steps along a destination row
    int32_t dv = 0;
};

inline void copyPixel(uint8_t* out, const uint8_t* in)
{
    out[0] = in[0];
    out[1] = in[1];
    out[2] = in[2];
}

void nearestRow(const MainPass& pass, int32_t u, int32_t v, int32_t count, uint8_t* out)
{
    const ImageView& s = pass.source;
    if (pass.dv == 0 && pass.du == 65536) {
        // A one-to-one row: copy the part that lies inside the source.
        const int32_t j = v >> 16;
        if (j < 0 || j >= s.height)
            return;
        const int32_t i = u >> 16;
        const int32_t from = std::max(0, -i);
        const int32_t to = std::min(count, s.width - i);
        if (from < to)
            std::memcpy(out + 3 * from, rowOf(s, j) + 3 * (i + from), 3 * static_cast<size_t>(to - from));
        return;
    }
    for (int32_t n = 0; n < count; ++n, u += pass.du, v += pass.dv, out += 3) {
        const int32_t i = u >> 16;
        const int32_t j = v >> 16;
        if (i >= 0 && i < s.width && j >= 0 && j < s.height)
            copyPixel(out, rowOf(s, j) + 3 * i);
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

#if TILVERN_SSE2

// Row state of the packed bilinear loop, kept while consecutive rows share it.
struct BilinearCache {
    // Columns of a row whose v is constant: source column and the weights'
    // horizontal factors (32767 − fu, 32767 − fu, fu, fu) per pixel.
    int32_t spanLeft = 0;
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

void interleaveRows(const ImageView& s, int32_t j, BilinearCache& cache)
{
    const uint8_t* r0 = rowOf(s, clampIndex(j, s.height - 1));
    const uint8_t* r1 = rowOf(s, clampIndex(j + 1, s.height - 1));
    const uint8_t* end = imageEnd(s);
    const int32_t first = cache.lowColumn;
    const int32_t last = cache.highColumn;
    cache.interleaved.resize(static_cast<size_t>(last - first + 1));
    Lanes* e = cache.interleaved.data();
    const __m128i zero = _mm_setzero_si128();
    const auto single = [&](int32_t t) {
        // Outside the source the edge columns repeat.
        const int32_t c = clampIndex(t, s.width - 1);
        const uint8_t* p = r0 + 3 * c;
        const uint8_t* q = r1 + 3 * c;
        return _mm_set_epi16(0, 0, q[2], p[2], q[1], p[1], q[0], p[0]);
    };
    int32_t t = first;
    for (; t <= last && t < 0; ++t)
        (e++)->v = single(t);
    // Four columns from 16 bytes of each row while the reads stay inside.
    for (; t + 3 <= std::min(last, s.width - 1) && r0 + 3 * t + 16 <= end && r1 + 3 * t + 16 <= end; t += 4) {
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
    cache.pairRow = j;
}

// A row whose source position moves along x only (dv = 0).
void bilinearRowLevel(const MainPass& pass, int32_t left, int32_t u, int32_t v, int32_t count, uint8_t* out,
                      BilinearCache& cache)
{
    const ImageView& s = pass.source;
    const int32_t j = v >> 16;
    const int32_t fv = (v & 0xFFFF) >> 1;
    if (fv == 0 && (u & 0xFFFF) == 0 && (pass.du & 0xFFFF) == 0) {
        // Whole source positions: the weights are (16383, 0, 0, 0) and
        // (16383 p + 8192) >> 14 = p, so the pixels copy as they are.
        const uint8_t* row = rowOf(s, clampIndex(j, s.height - 1));
        if (pass.du == 65536) {
            const int32_t i = u >> 16;
            const int32_t from = std::clamp(-i, 0, count);
            const int32_t to = std::clamp(s.width - i, from, count);
            for (int32_t n = 0; n < from; ++n)
                copyPixel(out + 3 * n, row);
            std::memcpy(out + 3 * from, row + 3 * (i + from), 3 * static_cast<size_t>(to - from));
            for (int32_t n = to; n < count; ++n)
                copyPixel(out + 3 * n, row + 3 * (s.width - 1));
            return;
        }
        for (int32_t n = 0; n < count; ++n, u += pass.du)
            copyPixel(out + 3 * n, row + 3 * clampIndex(u >> 16, s.width - 1));
        return;
    }

    if (cache.spanLeft != left || cache.spanCount != count || cache.rowU != u) {
        cache.spanLeft = left;
        cache.spanCount = count;
        cache.rowU = u;
        cache.columns.resize(static_cast<size_t>(count));
        cache.factors.resize(static_cast<size_t>(count));
        int32_t low = INT32_MAX;
        int32_t high = INT32_MIN;
        int32_t x = u;
        for (int32_t n = 0; n < count; ++n, x += pass.du) {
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
    if (cache.pairRow != j)
        interleaveRows(s, j, cache);

    // Vertical factors (32767 − fv, fv) repeated: one multiply gives each
    // pixel's four weights (w00, w01, w10, w11).
    const __m128i vertical = _mm_set1_epi32(static_cast<int32_t>(static_cast<uint32_t>(fv ^ 0x7FFF) | static_cast<uint32_t>(fv) << 16));
    const __m128i round = _mm_set1_epi32(8192);
    const Lanes* e = cache.interleaved.data() - cache.lowColumn;
    const int32_t* columns = cache.columns.data();
    const uint64_t* factors = cache.factors.data();
    int32_t n = 0;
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
            out[3 * n + 3] = static_cast<uint8_t>(last);
            out[3 * n + 4] = static_cast<uint8_t>(last >> 8);
            out[3 * n + 5] = static_cast<uint8_t>(last >> 16);
        }
    }
    if (n < count)
        bilinearPixel(s, u + n * pass.du, v, out + 3 * n);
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
        out[0] = static_cast<uint8_t>(bytes);
        out[1] = static_cast<uint8_t>(bytes >> 8);
        out[2] = static_cast<uint8_t>(bytes >> 16);
    }
}

#endif // TILVERN_SSE2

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
    std::vector<uint8_t> shrunk;
    if (mode == ResampleMode::bilinearPreShrink && (fx > 1.0001 || fy > 1.0001)) {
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
        ShrinkPlan plan;
        plan.outWidth = outWidth;
        plan.outHeight = outHeight;
        plan.norm = floorInt(32768 / (averageX * averageY));
        plan.columns = shrinkWalk(startX, std::clamp(floorInt((minX - startX) * 32768), 0, whole15 - 1),
                                  floorInt(averageX * 32768), skipX, outWidth, w);
        plan.rows = shrinkWalk(startY, std::clamp(floorInt((minY - startY) * 32768), 0, whole15 - 1),
                               floorInt(averageY * 32768), skipY, outHeight, h);
        // Rows packed end to end, with slack for four-byte stores.
        shrunk.assign(static_cast<size_t>(outWidth) * static_cast<size_t>(outHeight) * 3 + 4, 0);
#if TILVERN_SSE2
        if (usesSse2(path))
            preShrinkSse2(view, plan, shrunk.data());
        else
#endif
            preShrinkPortable(view, plan, shrunk.data());
        view = {shrunk.data(), outWidth, outHeight, static_cast<ptrdiff_t>(outWidth) * 3};

        // The intermediate image's pixel (x, y) covers source (minX + x·fx, minY + y·fy).
        Matrix3 toShrunk{{1 / fx, 0, -minX / fx, 0, 1 / fy, -minY / fy, 0, 0, 1}};
        multiplyMatrix(toShrunk, inverse);
        inverse = toShrunk;
        multiplyMatrix(forward, Matrix3{{fx, 0, minX, 0, fy, minY, 0, 0, 1}});
    }
    if (std::fabs(inverse.m[0]) > maxShrink || std::fabs(inverse.m[1]) > maxShrink ||
        std::fabs(inverse.m[3]) > maxShrink || std::fabs(inverse.m[4]) > maxShrink)
        return out;

    // The source widened by one pixel at its low ends: bilinear pixels there
    // still see the edge.
    const std::vector<PathPoint> coverage =
        clipPolygonToRect(mappedRect(forward, -1, -1, view.width, view.height), destRect);
    if (coverage.size() < 3)
        return out;
    int32_t firstRow = 0;
    const std::vector<RowSpan> spans = polygonSpans(coverage, destRect, firstRow);
    if (spans.empty() || !createSurface(out, destRect.width(), destRect.height(), 24, 1))
        return Surface{};

    MainPass pass{view, inverse, toFixed16(inverse.m[0]), toFixed16(inverse.m[3])};
#if TILVERN_SSE2
    BilinearCache cache;
#endif
    for (size_t r = 0; r < spans.size(); ++r) {
        const int32_t y = firstRow + static_cast<int32_t>(r);
        const RowSpan& span = spans[r];
        const int32_t count = span.right - span.left + 1;
        // The pixel's corner, not its centre, is mapped.
        const MappedPoint start = mapPoint(inverse, span.left, y);
        const MappedPoint end = mapPoint(inverse, span.right, y);
        if (std::fabs(start.x) > maxPosition || std::fabs(start.y) > maxPosition || std::fabs(end.x) > maxPosition ||
            std::fabs(end.y) > maxPosition)
            continue;
        const int32_t u = toFixed16(start.x);
        const int32_t v = toFixed16(start.y);
        uint8_t* row = out.pixels + static_cast<ptrdiff_t>(y - destRect.top) * out.rowBytes + 3 * (span.left - destRect.left);
        if (mode == ResampleMode::nearest) {
            nearestRow(pass, u, v, count, row);
            continue;
        }
#if TILVERN_SSE2
        if (usesSse2(path)) {
            if (pass.dv == 0)
                bilinearRowLevel(pass, span.left, u, v, count, row, cache);
            else
                bilinearRowSkewed(pass, u, v, count, row);
            continue;
        }
#endif
        bilinearRowPortable(pass, u, v, count, row);
    }
    return out;
}
