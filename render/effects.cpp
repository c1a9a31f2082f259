// effects.cpp: the whole-image pixel routines, each a straight pass on packed 16-bit lanes with a portable twin.
#include "render/effects.h"

#include "raster/numeric.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define TILVERN_X86 1
#endif

namespace {

bool usable(const Surface& s, int bits) { return s.pixels && s.bitsPerPixel == bits && s.width > 0 && s.height > 0; }
bool sameSize(const Surface& a, const Surface& b) { return a.width == b.width && a.height == b.height; }

uint32_t* row32(const Surface& s, int32_t y) { return reinterpret_cast<uint32_t*>(surfaceRow(s, y)); }

uint32_t load32(const uint32_t* p)
{
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

uint32_t byteOf(uint32_t v, int k) { return (v >> (8 * k)) & 0xFF; }

#if defined(__SSE2__)
bool packed(PixelPath path) { return path == PixelPath::fastest; }

__m128i load128(const uint32_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
void store128(uint32_t* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }
#else
bool packed(PixelPath) { return false; }
#endif

PixelLoopLimit effectLoopLimit = PixelLoopLimit::none;

// Whether the lens may run on 512-bit lanes (AVX-512 F, BW, VL, DQ) where
// the processor has them; the packed SSE2 and portable paths give the same bytes.
bool wideLens(PixelPath path)
{
#if defined(TILVERN_X86) && defined(__SSE2__)
    static const bool has = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
                            __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512dq");
    return path == PixelPath::fastest && has && effectLoopLimit == PixelLoopLimit::none;
#else
    (void)path;
    return false;
#endif
}

// ---------------------------------------------------------------- tint

// (s × w + c × (256 − w)) >> 8 per byte: the sum never exceeds 255 × 256,
// so it fits an unsigned 16-bit lane.
uint32_t tintPixel(uint32_t s, uint32_t c, int32_t w)
{
    uint32_t out = 0;
    for (int k = 0; k < 4; ++k)
        out |= ((byteOf(s, k) * static_cast<uint32_t>(w) + byteOf(c, k) * static_cast<uint32_t>(256 - w)) >> 8) << (8 * k);
    return out;
}

void tintRow(uint32_t* d, const uint32_t* s, int32_t n, uint32_t colour, int32_t w, PixelPath path)
{
    int32_t i = 0;
#if defined(__SSE2__)
    if (packed(path)) {
        const __m128i zero = _mm_setzero_si128();
        const __m128i weight = _mm_set1_epi16(static_cast<short>(w));
        const __m128i c = _mm_mullo_epi16(_mm_unpacklo_epi8(_mm_set1_epi32(static_cast<int>(colour)), zero),
                                          _mm_set1_epi16(static_cast<short>(256 - w)));
        for (; i + 4 <= n; i += 4) {
            const __m128i v = load128(s + i);
            const __m128i lo = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(v, zero), weight), c), 8);
            const __m128i hi = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(v, zero), weight), c), 8);
            store128(d + i, _mm_packus_epi16(lo, hi));
        }
    }
#endif
    for (; i < n; ++i)
        d[i] = tintPixel(load32(s + i), colour, w);
}

// ---------------------------------------------------------------- alpha blend

uint32_t alphaPixel(uint32_t d, uint32_t s)
{
    const auto a = static_cast<uint32_t>(weight256(static_cast<int32_t>(s >> 24)));
    uint32_t out = 0;
    for (int k = 0; k < 4; ++k)
        out |= ((byteOf(s, k) * a + byteOf(d, k) * (256 - a)) >> 8) << (8 * k);
    return out;
}

void alphaRow(uint32_t* d, const uint32_t* s, int32_t n, PixelPath path)
{
    int32_t i = 0;
#if defined(__SSE2__)
    if (packed(path)) {
        // Alpha 0 and 255 need no branch: a′ of 0 keeps dst and a′ of 256
        // gives the source exactly.
        const __m128i zero = _mm_setzero_si128();
        const __m128i full = _mm_set1_epi16(256);
        for (; i + 4 <= n; i += 4) {
            const __m128i sv = load128(s + i);
            const __m128i dv = load128(d + i);
            __m128i a = _mm_srli_epi32(sv, 24);
            a = _mm_add_epi32(a, _mm_srli_epi32(a, 7));
            a = _mm_or_si128(a, _mm_slli_epi32(a, 16));
            const __m128i aLo = _mm_unpacklo_epi32(a, a);
            const __m128i aHi = _mm_unpackhi_epi32(a, a);
            const __m128i lo = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(sv, zero), aLo),
                                                            _mm_mullo_epi16(_mm_unpacklo_epi8(dv, zero), _mm_sub_epi16(full, aLo))),
                                              8);
            const __m128i hi = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(sv, zero), aHi),
                                                            _mm_mullo_epi16(_mm_unpackhi_epi8(dv, zero), _mm_sub_epi16(full, aHi))),
                                              8);
            store128(d + i, _mm_packus_epi16(lo, hi));
        }
    }
#endif
    for (; i < n; ++i)
        d[i] = alphaPixel(load32(d + i), load32(s + i));
}

// ---------------------------------------------------------------- cross-fade

uint32_t fadePixel(uint32_t p, uint32_t s, uint32_t a)
{
    uint32_t out = 0;
    for (int k = 0; k < 4; ++k)
        out |= ((byteOf(p, k) * a + byteOf(s, k) * (256 - a)) >> 8) << (8 * k);
    return out;
}

void fadeRow(uint32_t* d, const uint32_t* s, const uint32_t* p, int32_t n, int32_t a, PixelPath path)
{
    int32_t i = 0;
#if defined(__SSE2__)
    if (packed(path)) {
        const __m128i zero = _mm_setzero_si128();
        const __m128i wp = _mm_set1_epi16(static_cast<short>(a));
        const __m128i ws = _mm_set1_epi16(static_cast<short>(256 - a));
        for (; i + 4 <= n; i += 4) {
            const __m128i pv = load128(p + i);
            const __m128i sv = load128(s + i);
            const __m128i lo = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(pv, zero), wp),
                                                            _mm_mullo_epi16(_mm_unpacklo_epi8(sv, zero), ws)),
                                              8);
            const __m128i hi = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(pv, zero), wp),
                                                            _mm_mullo_epi16(_mm_unpackhi_epi8(sv, zero), ws)),
                                              8);
            store128(d + i, _mm_packus_epi16(lo, hi));
        }
    }
#endif
    for (; i < n; ++i)
        d[i] = fadePixel(load32(p + i), load32(s + i), static_cast<uint32_t>(a));
}

// ---------------------------------------------------------------- relief

uint32_t greyOf(uint32_t v)
{
    const uint32_t g = ((29 * byteOf(v, 0) + 150 * byteOf(v, 1)) >> 8) + ((76 * byteOf(v, 2)) >> 8);
    return g * 0x01010101u;
}

void greyRow(uint32_t* d, const uint32_t* s, int32_t n, PixelPath path)
{
    int32_t i = 0;
#if defined(__SSE2__)
    if (packed(path)) {
        // Blue and red sit in the 16-bit halves of (p & 0x00FF00FF), green
        // and the fourth byte in those of (p >> 8): one multiply-add each
        // gives 29 B + 150 G and 76 R in 32-bit lanes.
        const __m128i low = _mm_set1_epi32(0x00FF00FF);
        const __m128i blueWeight = _mm_set1_epi32(29);
        const __m128i greenWeight = _mm_set1_epi32(150);
        const __m128i redWeight = _mm_set1_epi32(76 << 16);
        for (; i + 4 <= n; i += 4) {
            const __m128i v = load128(s + i);
            const __m128i br = _mm_and_si128(v, low);
            const __m128i ga = _mm_and_si128(_mm_srli_epi32(v, 8), low);
            const __m128i bg = _mm_add_epi32(_mm_madd_epi16(br, blueWeight), _mm_madd_epi16(ga, greenWeight));
            const __m128i g = _mm_add_epi32(_mm_srli_epi32(bg, 8), _mm_srli_epi32(_mm_madd_epi16(br, redWeight), 8));
            const __m128i g2 = _mm_or_si128(g, _mm_slli_epi32(g, 16));
            store128(d + i, _mm_or_si128(g2, _mm_slli_epi32(g2, 8)));
        }
    }
#endif
    for (; i < n; ++i)
        d[i] = greyOf(load32(s + i));
}

// Each byte: ((down-right − up-left) >> 2) + bias, clamped; the bias is 128
// for the colour bytes and 0 for the fourth.
uint32_t reliefPixel(uint32_t dr, uint32_t ul)
{
    uint32_t out = 0;
    for (int k = 0; k < 4; ++k) {
        const int32_t v = ((static_cast<int32_t>(byteOf(dr, k)) - static_cast<int32_t>(byteOf(ul, k))) >> 2) + (k < 3 ? 128 : 0);
        out |= static_cast<uint32_t>(std::clamp(v, 0, 255)) << (8 * k);
    }
    return out;
}

void reliefRun(uint32_t* d, const uint32_t* dr, const uint32_t* ul, int32_t n, PixelPath path)
{
    int32_t i = 0;
#if defined(__SSE2__)
    if (packed(path)) {
        const __m128i zero = _mm_setzero_si128();
        const __m128i bias = _mm_set_epi16(0, 128, 128, 128, 0, 128, 128, 128);
        for (; i + 4 <= n; i += 4) {
            const __m128i a = load128(dr + i);
            const __m128i b = load128(ul + i);
            const __m128i lo =
                _mm_add_epi16(_mm_srai_epi16(_mm_sub_epi16(_mm_unpacklo_epi8(a, zero), _mm_unpacklo_epi8(b, zero)), 2), bias);
            const __m128i hi =
                _mm_add_epi16(_mm_srai_epi16(_mm_sub_epi16(_mm_unpackhi_epi8(a, zero), _mm_unpackhi_epi8(b, zero)), 2), bias);
            store128(d + i, _mm_packus_epi16(lo, hi));
        }
    }
#endif
    for (; i < n; ++i)
        d[i] = reliefPixel(load32(dr + i), load32(ul + i));
}

// ---------------------------------------------------------------- lens

// Light for slope bytes r, c (u = r − 128, v = c − 128), built once.
const std::array<int16_t, 65536>& lightTable()
{
    static const std::array<int16_t, 65536> table = [] {
        std::array<int16_t, 65536> t{};
        for (int32_t r = 0; r < 256; ++r)
            for (int32_t c = 0; c < 256; ++c) {
                const double u = r - 128, v = c - 128;
                const double light = ((u - v + 25) / std::sqrt(u * u + v * v + 625) - 1) * 57.735026;
                t[static_cast<size_t>(r * 256 + c)] = static_cast<int16_t>(roundNearest(light));
            }
        return t;
    }();
    return table;
}

struct LensTables {
    std::array<double, 256> stepLength{}; // indexed by the signed difference + 128
    std::array<uint8_t, 256> slope{};
};

LensTables lensTables(double s)
{
    LensTables t;
    for (int32_t i = -128; i < 128; ++i) {
        t.stepLength[static_cast<size_t>(i + 128)] = std::sqrt(1 + 0.005 * s * i * i);
        t.slope[static_cast<size_t>(i + 128)] = static_cast<uint8_t>((roundNearest(i * s) + 128) & 0xFF);
    }
    return t;
}

// The difference of two heights as a signed byte, as a table index.
size_t signedIndex(uint8_t next, uint8_t here)
{
    return static_cast<size_t>(static_cast<int8_t>(static_cast<uint8_t>(next - here)) + 128);
}

// One row of the horizontal pass: X (16.16, relative to the map) for
// columns 0 … w − 2, runs of nonzero heights spread by their slopes.
void horizontalPass(const uint8_t* h, int32_t w, const LensTables& t, int32_t* x)
{
    int32_t col = 0;
    while (col < w - 1) {
        if (h[col] == 0) {
            x[col] = col << 16;
            ++col;
            continue;
        }
        const int32_t start = col;
        double sum = 0;
        int32_t n = 0;
        for (; col < w - 1 && h[col] != 0; ++col, ++n)
            sum += t.stepLength[signedIndex(h[col + 1], h[col])];
        const double k = 0.5 * n / sum;
        double pos = start - 0.5;
        for (int32_t c = start; c < col; ++c) {
            const double step = t.stepLength[signedIndex(h[c + 1], h[c])] * k;
            pos += step;
            x[c] = roundNearest(pos * 65536);
            pos += step;
        }
    }
}

// The vertical runs' scale factors, measured for all columns at once, row
// by row, and handed out again in the same order per column.
struct ColumnRuns {
    std::vector<double> k;
    std::vector<int32_t> next; // next run of the same column, −1 at the end
    std::vector<int32_t> head; // per column: its first unread run
    std::vector<int32_t> tail;
};

void addRun(ColumnRuns& runs, size_t c, double k)
{
    const auto index = static_cast<int32_t>(runs.k.size());
    runs.k.push_back(k);
    runs.next.push_back(-1);
    if (runs.tail[c] < 0)
        runs.head[c] = index;
    else
        runs.next[static_cast<size_t>(runs.tail[c])] = index;
    runs.tail[c] = index;
}

#if defined(TILVERN_X86) && defined(__SSE2__)
#define TILVERN_WIDE __attribute__((target("avx512f,avx512bw,avx512vl,avx512dq")))

// Double arithmetic on eight lanes follows the scalar rules step for step
// (no fused multiply-adds), so every lane gives the scalar bytes.

TILVERN_WIDE inline __mmask8 nonzero8(__m128i v) { return static_cast<__mmask8>(_mm_test_epi8_mask(v, v)); }

// The byte differences next − here as signed table indices, widened to 64 bits.
TILVERN_WIDE inline __m512i stepIndex8(__m128i next, __m128i here)
{
    return _mm512_maskz_cvtepu8_epi64(0xFF, _mm_xor_si128(_mm_sub_epi8(next, here), _mm_set1_epi8(static_cast<char>(0x80))));
}

// The step lengths for eight lanes' height differences next − here. Small
// differences, as a smooth surface has nearly everywhere, come from two
// registers of the table; the others are gathered.
TILVERN_WIDE inline __m512d stepLengths8(__m128i next, __m128i here, __mmask8 nz, const double* stepLength)
{
    const __m128i d = _mm_sub_epi8(next, here);
    const __m128i near = _mm_add_epi8(d, _mm_set1_epi8(8)); // 0 … 15 for −8 … 7
    if ((_mm_test_epi8_mask(near, _mm_set1_epi8(static_cast<char>(0xF0))) & nz) == 0)
        return _mm512_permutex2var_pd(_mm512_loadu_pd(stepLength + 120), _mm512_maskz_cvtepu8_epi64(0xFF, near), _mm512_loadu_pd(stepLength + 128));
    return _mm512_mask_i64gather_pd(_mm512_setzero_pd(), nz, stepIndex8(next, here), stepLength, 8);
}

// roundNearest on eight lanes: the low 32 bits of x + 1.5 × 2^52.
TILVERN_WIDE inline __m256i roundNearest8(__m512d x)
{
    return _mm512_maskz_cvtepi64_epi32(0xFF, _mm512_castpd_si512(_mm512_add_pd(x, _mm512_set1_pd(6755399441055744.0))));
}

// One row of the column runs' measure for columns 0, 8, … while eight fit
// before w; returns the first column left for the scalar loop.
TILVERN_WIDE int32_t measureRowWide(const uint8_t* row, const uint8_t* next, bool last, int32_t w, const double* stepLength,
                                    double* sum, int32_t* count, ColumnRuns& runs)
{
    int32_t col = 0;
    for (; col + 8 <= w; col += 8) {
        const __m128i here = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(row + col));
        const __mmask8 nz = nonzero8(here);
        if (!nz)
            continue;
        const __m128i there = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(next + col));
        const __m512d len = stepLengths8(there, here, nz, stepLength);
        const __m512d total = _mm512_loadu_pd(sum + col);
        _mm512_storeu_pd(sum + col, _mm512_mask_add_pd(total, nz, total, len));
        const __m256i n = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(count + col));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(count + col), _mm256_mask_add_epi32(n, nz, n, _mm256_set1_epi32(1)));
        unsigned end = last ? nz : nz & static_cast<unsigned>(~nonzero8(there));
        for (; end; end &= end - 1) {
            const auto c = static_cast<size_t>(col + __builtin_ctz(end));
            addRun(runs, c, 0.5 * count[c] / sum[c]);
            sum[c] = 0;
            count[c] = 0;
        }
    }
    return col;
}

// One row m of the vertical pass for columns first, first + 8, … while
// eight fit up to last; returns the first column left for the scalar loop.
TILVERN_WIDE int32_t verticalRowWide(const uint8_t* row, const uint8_t* next, const uint8_t* prev, int32_t m, int32_t first, int32_t last,
                                     const double* stepLength, ColumnRuns& runs, double* pos, double* k, int32_t* y16)
{
    const __m256i flatY = _mm256_set1_epi32(m << 16);
    const __m512d toFixed = _mm512_set1_pd(65536.0);
    int32_t col = first;
    for (; col + 8 <= last + 1; col += 8) {
        const __m128i here = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(row + col));
        const __mmask8 nz = nonzero8(here);
        if (!nz) {
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(y16 + col), flatY);
            continue;
        }
        unsigned start = nz;
        if (prev)
            start &= static_cast<unsigned>(~nonzero8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(prev + col))));
        for (; start; start &= start - 1) {
            const auto c = static_cast<size_t>(col + __builtin_ctz(start));
            const int32_t run = runs.head[c];
            k[c] = run >= 0 ? runs.k[static_cast<size_t>(run)] : 0.5;
            if (run >= 0)
                runs.head[c] = runs.next[static_cast<size_t>(run)];
            pos[c] = m - 0.5;
        }
        const __m128i there = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(next + col));
        const __m512d len = stepLengths8(there, here, nz, stepLength);
        const __m512d step = _mm512_mul_pd(len, _mm512_loadu_pd(k + col));
        __m512d p = _mm512_add_pd(_mm512_loadu_pd(pos + col), step);
        const __m256i y = roundNearest8(_mm512_mul_pd(p, toFixed));
        p = _mm512_add_pd(p, step);
        _mm512_mask_storeu_pd(pos + col, nz, p);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(y16 + col), _mm256_mask_blend_epi32(nz, flatY, y));
    }
    return col;
}

// Sixteen rows of heights, from column c0 on, as sixteen columns of sixteen
// bytes each: out + 16 j holds column c0 + j of rows 0 … 15.
void transposeHeights(const uint8_t* const* rows, int32_t c0, uint8_t* out)
{
    __m128i v[16];
    for (int i = 0; i < 16; ++i)
        v[i] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[i] + c0));
    // Four rounds of interleaving, each doubling the width of what is kept
    // together; register i ends holding column bit-reversed(i).
    const auto round = [&](auto&& low, auto&& high) {
        __m128i t[16];
        for (int i = 0; i < 8; ++i) {
            t[i] = low(v[2 * i], v[2 * i + 1]);
            t[i + 8] = high(v[2 * i], v[2 * i + 1]);
        }
        for (int i = 0; i < 16; ++i)
            v[i] = t[i];
    };
    round([](__m128i a, __m128i b) { return _mm_unpacklo_epi8(a, b); }, [](__m128i a, __m128i b) { return _mm_unpackhi_epi8(a, b); });
    round([](__m128i a, __m128i b) { return _mm_unpacklo_epi16(a, b); }, [](__m128i a, __m128i b) { return _mm_unpackhi_epi16(a, b); });
    round([](__m128i a, __m128i b) { return _mm_unpacklo_epi32(a, b); }, [](__m128i a, __m128i b) { return _mm_unpackhi_epi32(a, b); });
    round([](__m128i a, __m128i b) { return _mm_unpacklo_epi64(a, b); }, [](__m128i a, __m128i b) { return _mm_unpackhi_epi64(a, b); });
    for (int j = 0; j < 16; ++j) {
        const int i = ((j & 1) << 3) | ((j & 2) << 1) | ((j & 4) >> 1) | ((j & 8) >> 3);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16 * j), v[i]);
    }
}

// Up to sixteen rows of the map side by side for the horizontal pass.
struct RowLanes {
    std::vector<uint8_t> heights;              // 16 per column
    std::array<std::vector<double>, 16> k;     // each lane's runs in order
    std::array<size_t, 16> read{};
};

TILVERN_WIDE inline __m128i laneHeights(const uint8_t* t, int32_t c)
{
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(t + 16 * static_cast<ptrdiff_t>(c)));
}

// The step lengths of sixteen lanes, eight in each half.
TILVERN_WIDE inline void laneSteps(__m128i next, __m128i here, __mmask16 nz, const double* stepLength, __m512d& lo, __m512d& hi)
{
    lo = stepLengths8(next, here, static_cast<__mmask8>(nz), stepLength);
    hi = stepLengths8(_mm_srli_si128(next, 8), _mm_srli_si128(here, 8), static_cast<__mmask8>(nz >> 8), stepLength);
}

// The horizontal pass for up to sixteen rows at once, one per lane, each
// lane keeping its own runs; the same steps as horizontalPass. X of row i,
// column c goes to xs[i × stride + c] for columns 0 … w − 2 and rows below
// count.
TILVERN_WIDE void horizontalWide(RowLanes& lanes, int32_t w, int32_t count, const double* stepLength, int32_t* xs, int32_t stride)
{
    const uint8_t* t = lanes.heights.data();
    for (int i = 0; i < 16; ++i) {
        lanes.k[static_cast<size_t>(i)].clear();
        lanes.read[static_cast<size_t>(i)] = 0;
    }
    alignas(64) double sum[16], pos[16], k[16];
    alignas(64) int32_t n[16];
    // Measure every lane's runs.
    __m512d sumLo = _mm512_setzero_pd(), sumHi = _mm512_setzero_pd();
    __m512i runLength = _mm512_setzero_si512();
    for (int32_t c = 0; c + 1 < w; ++c) {
        const __m128i here = laneHeights(t, c);
        const __mmask16 nz = _mm_test_epi8_mask(here, here);
        if (!nz)
            continue;
        const __m128i next = laneHeights(t, c + 1);
        __m512d lo, hi;
        laneSteps(next, here, nz, stepLength, lo, hi);
        sumLo = _mm512_mask_add_pd(sumLo, static_cast<__mmask8>(nz), sumLo, lo);
        sumHi = _mm512_mask_add_pd(sumHi, static_cast<__mmask8>(nz >> 8), sumHi, hi);
        runLength = _mm512_mask_add_epi32(runLength, nz, runLength, _mm512_set1_epi32(1));
        unsigned end = c + 2 == w ? nz : nz & static_cast<unsigned>(static_cast<__mmask16>(~_mm_test_epi8_mask(next, next)));
        if (!end)
            continue;
        _mm512_store_pd(sum, sumLo);
        _mm512_store_pd(sum + 8, sumHi);
        _mm512_store_si512(n, runLength);
        for (; end; end &= end - 1) {
            const auto i = static_cast<size_t>(__builtin_ctz(end));
            lanes.k[i].push_back(0.5 * n[i] / sum[i]);
            sum[i] = 0;
            n[i] = 0;
        }
        sumLo = _mm512_load_pd(sum);
        sumHi = _mm512_load_pd(sum + 8);
        runLength = _mm512_load_si512(n);
    }
    // Place every lane's columns.
    const __m512i rowOffsets = _mm512_mullo_epi32(_mm512_set_epi32(15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0), _mm512_set1_epi32(stride));
    const auto rowsWritten = static_cast<__mmask16>((1u << count) - 1);
    const __m512d toFixed = _mm512_set1_pd(65536.0);
    __m512d posLo = _mm512_setzero_pd(), posHi = _mm512_setzero_pd(), kLo = _mm512_setzero_pd(), kHi = _mm512_setzero_pd();
    __mmask16 before = 0;
    for (int32_t c = 0; c + 1 < w; ++c) {
        const __m128i here = laneHeights(t, c);
        const __mmask16 nz = _mm_test_epi8_mask(here, here);
        const __m512i flatX = _mm512_set1_epi32(c << 16);
        if (!nz) {
            _mm512_mask_i32scatter_epi32(xs + c, rowsWritten, rowOffsets, flatX, 4);
            before = 0;
            continue;
        }
        if (unsigned start = nz & static_cast<unsigned>(static_cast<__mmask16>(~before))) {
            _mm512_store_pd(pos, posLo);
            _mm512_store_pd(pos + 8, posHi);
            _mm512_store_pd(k, kLo);
            _mm512_store_pd(k + 8, kHi);
            for (; start; start &= start - 1) {
                const auto i = static_cast<size_t>(__builtin_ctz(start));
                const std::vector<double>& runs = lanes.k[i];
                k[i] = lanes.read[i] < runs.size() ? runs[lanes.read[i]++] : 0.5;
                pos[i] = c - 0.5;
            }
            posLo = _mm512_load_pd(pos);
            posHi = _mm512_load_pd(pos + 8);
            kLo = _mm512_load_pd(k);
            kHi = _mm512_load_pd(k + 8);
        }
        before = nz;
        __m512d lo, hi;
        laneSteps(laneHeights(t, c + 1), here, nz, stepLength, lo, hi);
        const __m512d stepLo = _mm512_mul_pd(lo, kLo), stepHi = _mm512_mul_pd(hi, kHi);
        posLo = _mm512_add_pd(posLo, stepLo);
        posHi = _mm512_add_pd(posHi, stepHi);
        const __m512i x = _mm512_maskz_inserti64x4(
            0xFF, _mm512_maskz_inserti64x4(0xFF, _mm512_setzero_si512(), roundNearest8(_mm512_mul_pd(posLo, toFixed)), 0),
            roundNearest8(_mm512_mul_pd(posHi, toFixed)), 1);
        posLo = _mm512_add_pd(posLo, stepLo);
        posHi = _mm512_add_pd(posHi, stepHi);
        _mm512_mask_i32scatter_epi32(xs + c, rowsWritten, rowOffsets, _mm512_mask_blend_epi32(nz, flatX, x), 4);
    }
}
#endif

ColumnRuns measureColumnRuns(const Surface& map, const LensTables& t, bool wide)
{
    const int32_t w = map.width, h = map.height;
    ColumnRuns runs;
    runs.head.assign(static_cast<size_t>(w), -1);
    runs.tail.assign(static_cast<size_t>(w), -1);
    std::vector<double> sum(static_cast<size_t>(w), 0.0);
    std::vector<int32_t> count(static_cast<size_t>(w), 0);
    for (int32_t m = 0; m + 1 < h; ++m) {
        const uint8_t* row = map.pixels + static_cast<ptrdiff_t>(m) * map.rowBytes;
        const uint8_t* next = row + map.rowBytes;
        const bool last = m + 2 == h;
        int32_t col = 0;
#if defined(TILVERN_X86) && defined(__SSE2__)
        if (wide)
            col = measureRowWide(row, next, last, w, t.stepLength.data(), sum.data(), count.data(), runs);
#else
        (void)wide;
#endif
        for (; col < w; ++col) {
            if (row[col] == 0)
                continue;
            const auto c = static_cast<size_t>(col);
            sum[c] += t.stepLength[signedIndex(next[col], row[col])];
            ++count[c];
            if (last || next[col] == 0) {
                addRun(runs, c, 0.5 * count[c] / sum[c]);
                sum[c] = 0;
                count[c] = 0;
            }
        }
    }
    return runs;
}

struct Sample {
    int32_t x0, x1, y0, y1; // columns and storage rows of the four neighbours
    int32_t fx, fy;         // 15-bit fractions
};

// A 16.16 point of src in storage order, held inside the image: beyond an
// edge the edge pixel is taken.
Sample samplePoint(int64_t sx, int64_t sy, int32_t width, int32_t height)
{
    Sample s{};
    const int64_t ix = sx >> 16, iy = sy >> 16;
    if (ix >= 0 && iy >= 0 && ix < width - 1 && iy < height - 1) {
        s.x0 = static_cast<int32_t>(ix);
        s.y0 = static_cast<int32_t>(iy);
        s.x1 = s.x0 + 1;
        s.y1 = s.y0 + 1;
        s.fx = static_cast<int32_t>(sx & 0xFFFF) >> 1;
        s.fy = static_cast<int32_t>(sy & 0xFFFF) >> 1;
        return s;
    }
    const int64_t maxX = static_cast<int64_t>(width - 1) << 16;
    const int64_t maxY = static_cast<int64_t>(height - 1) << 16;
    sx = std::clamp<int64_t>(sx, 0, maxX);
    sy = std::clamp<int64_t>(sy, 0, maxY);
    s.x0 = static_cast<int32_t>(sx >> 16);
    s.y0 = static_cast<int32_t>(sy >> 16);
    s.x1 = std::min(s.x0 + 1, width - 1);
    s.y1 = std::min(s.y0 + 1, height - 1);
    s.fx = static_cast<int32_t>(sx & 0xFFFF) >> 1;
    s.fy = static_cast<int32_t>(sy & 0xFFFF) >> 1;
    return s;
}

uint32_t lensPixelPortable(const Surface& src, const Sample& s, int32_t light)
{
    const uint32_t* r0 = reinterpret_cast<const uint32_t*>(src.pixels + static_cast<ptrdiff_t>(s.y0) * src.rowBytes);
    const uint32_t* r1 = reinterpret_cast<const uint32_t*>(src.pixels + static_cast<ptrdiff_t>(s.y1) * src.rowBytes);
    const uint32_t p00 = load32(r0 + s.x0), p10 = load32(r0 + s.x1), p01 = load32(r1 + s.x0), p11 = load32(r1 + s.x1);
    const BilinearWeights w = bilinearWeights(s.fx, s.fy);
    uint32_t out = 0;
    for (int k = 0; k < 4; ++k) {
        const int32_t sum = w.w00 * static_cast<int32_t>(byteOf(p00, k)) + w.w10 * static_cast<int32_t>(byteOf(p10, k)) +
                            w.w01 * static_cast<int32_t>(byteOf(p01, k)) + w.w11 * static_cast<int32_t>(byteOf(p11, k));
        out |= static_cast<uint32_t>(std::clamp(bilinearChannel(sum) + light, 0, 255)) << (8 * k);
    }
    return out;
}

#if defined(__SSE2__)
// The same sums on packed lanes: each pair of neighbours interleaved per
// channel, so that one multiply-add weighs both.
uint32_t lensPixelPacked(const Surface& src, const Sample& s, int32_t light)
{
    const uint8_t* r0 = src.pixels + static_cast<ptrdiff_t>(s.y0) * src.rowBytes;
    const uint8_t* r1 = src.pixels + static_cast<ptrdiff_t>(s.y1) * src.rowBytes;
    __m128i top, bottom;
    if (s.x1 == s.x0 + 1) {
        top = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(r0 + 4 * s.x0));
        bottom = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(r1 + 4 * s.x0));
    } else {
        const auto at = [](const uint8_t* row, int32_t x) { return _mm_cvtsi32_si128(static_cast<int>(load32(reinterpret_cast<const uint32_t*>(row) + x))); };
        top = _mm_unpacklo_epi32(at(r0, s.x0), at(r0, s.x1));
        bottom = _mm_unpacklo_epi32(at(r1, s.x0), at(r1, s.x1));
    }
    const __m128i zero = _mm_setzero_si128();
    const BilinearWeights w = bilinearWeights(s.fx, s.fy);
    const auto pairs = [&](__m128i v) {
        const __m128i wide = _mm_unpacklo_epi8(v, zero);
        return _mm_unpacklo_epi16(wide, _mm_srli_si128(wide, 8));
    };
    const __m128i wTop = _mm_set1_epi32(static_cast<int>(static_cast<uint32_t>(w.w00) | static_cast<uint32_t>(w.w10) << 16));
    const __m128i wBottom = _mm_set1_epi32(static_cast<int>(static_cast<uint32_t>(w.w01) | static_cast<uint32_t>(w.w11) << 16));
    __m128i sum = _mm_add_epi32(_mm_madd_epi16(pairs(top), wTop), _mm_madd_epi16(pairs(bottom), wBottom));
    sum = _mm_srai_epi32(_mm_add_epi32(sum, _mm_set1_epi32(8192)), 14);
    sum = _mm_add_epi32(sum, _mm_set1_epi32(light));
    const __m128i narrow = _mm_packs_epi32(sum, sum);
    return static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(narrow, narrow)));
}
#endif

#if defined(__SSE2__)
// Four neighbouring output pixels of the lens at once, all sampling inside
// src: the same sums as lensPixelPacked. sx, sy are their 16.16 points
// (fitting 32 bits), light their four light values.
void lensQuadPacked(uint32_t* out, const uint8_t* srcPixels, int32_t srcStride, __m128i sx, __m128i sy, __m128i light)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i low = _mm_set1_epi32(0xFFFF);
    const __m128i fx = _mm_srli_epi32(_mm_and_si128(sx, low), 1), fy = _mm_srli_epi32(_mm_and_si128(sy, low), 1);
    const __m128i ix = _mm_srai_epi32(sx, 16), iy = _mm_srai_epi32(sy, 16);
    // Weights in 15-bit fixed point, (a × b) >> 16 by the unsigned high
    // multiply: [w00 ×4 | w10 ×4] and [w01 ×4 | w11 ×4].
    const __m128i most = _mm_set1_epi32(32767);
    const __m128i across = _mm_packs_epi32(_mm_sub_epi32(most, fx), fx);
    const __m128i notFy = _mm_packs_epi32(_mm_sub_epi32(most, fy), _mm_sub_epi32(most, fy));
    const __m128i isFy = _mm_packs_epi32(fy, fy);
    const __m128i top = _mm_mulhi_epu16(across, notFy), bottom = _mm_mulhi_epu16(across, isFy);
    // Per pixel one 32-bit lane holding its pair of weights.
    const __m128i topPairs = _mm_unpacklo_epi16(top, _mm_srli_si128(top, 8));
    const __m128i bottomPairs = _mm_unpacklo_epi16(bottom, _mm_srli_si128(bottom, 8));
    alignas(16) int32_t col[4], rowIndex[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(col), ix);
    _mm_store_si128(reinterpret_cast<__m128i*>(rowIndex), iy);
    const __m128i round = _mm_set1_epi32(8192);
    const auto pixel = [&](int j, __m128i wTop, __m128i wBottom) {
        const uint8_t* p = srcPixels + static_cast<ptrdiff_t>(rowIndex[j]) * srcStride + 4 * static_cast<ptrdiff_t>(col[j]);
        const __m128i t = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)), zero);
        const __m128i b = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + srcStride)), zero);
        const __m128i sum = _mm_add_epi32(_mm_madd_epi16(_mm_unpacklo_epi16(t, _mm_srli_si128(t, 8)), wTop),
                                          _mm_madd_epi16(_mm_unpacklo_epi16(b, _mm_srli_si128(b, 8)), wBottom));
        return _mm_srai_epi32(_mm_add_epi32(sum, round), 14);
    };
    const __m128i p0 = _mm_add_epi32(pixel(0, _mm_shuffle_epi32(topPairs, 0x00), _mm_shuffle_epi32(bottomPairs, 0x00)), _mm_shuffle_epi32(light, 0x00));
    const __m128i p1 = _mm_add_epi32(pixel(1, _mm_shuffle_epi32(topPairs, 0x55), _mm_shuffle_epi32(bottomPairs, 0x55)), _mm_shuffle_epi32(light, 0x55));
    const __m128i p2 = _mm_add_epi32(pixel(2, _mm_shuffle_epi32(topPairs, 0xAA), _mm_shuffle_epi32(bottomPairs, 0xAA)), _mm_shuffle_epi32(light, 0xAA));
    const __m128i p3 = _mm_add_epi32(pixel(3, _mm_shuffle_epi32(topPairs, 0xFF), _mm_shuffle_epi32(bottomPairs, 0xFF)), _mm_shuffle_epi32(light, 0xFF));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(_mm_packs_epi32(p0, p1), _mm_packs_epi32(p2, p3)));
}
#endif

#if defined(TILVERN_X86) && defined(__SSE2__)
// The light for every pair of slope bytes (du, dv) at this strength, with
// room after the last entry for a four-byte read of it; from gentleLightAt
// on, the light of du, dv = −4 … 3 again, at (du + 4) × 8 + dv + 4.
constexpr size_t gentleLightAt = 65536 + 32;

std::vector<int16_t> lightBySlopes(const std::array<int16_t, 65536>& light, const LensTables& t)
{
    std::vector<int16_t> table(gentleLightAt + 64, 0);
    for (size_t du = 0; du < 256; ++du) {
        const size_t r = static_cast<size_t>(t.slope[du ^ 0x80u]) * 256;
        for (size_t dv = 0; dv < 256; ++dv)
            table[du * 256 + dv] = light[r + t.slope[dv ^ 0x80u]];
    }
    for (size_t u = 0; u < 8; ++u)
        for (size_t v = 0; v < 8; ++v)
            table[gentleLightAt + u * 8 + v] = table[((u - 4) & 0xFF) * 256 + ((v - 4) & 0xFF)];
    return table;
}

// Sixteen neighbouring output pixels of the lens at once, the same sums as
// lensPixelPacked: false, with nothing written, unless every sample and its
// neighbours lie inside src. originX, originY and the 16.16 points xs, ys
// must add up within 32 bits, and every row offset too.
TILVERN_WIDE bool lensSixteen(uint32_t* out, const uint8_t* srcPixels, int32_t srcStride, int32_t srcW, int32_t srcH, const int32_t* xs,
                              const int32_t* ys, int32_t originX, int32_t originY, __m128i du, __m128i dv, const int16_t* lightBy,
                              const int16_t* gentleLight)
{
    if (srcW < 2 || srcH < 2)
        return false;
    const __m512i sx = _mm512_add_epi32(_mm512_loadu_si512(xs), _mm512_set1_epi32(originX));
    const __m512i sy = _mm512_add_epi32(_mm512_loadu_si512(ys), _mm512_set1_epi32(originY));
    const __m512i ix = _mm512_maskz_srai_epi32(0xFFFF, sx, 16), iy = _mm512_maskz_srai_epi32(0xFFFF, sy, 16);
    // Unsigned: a negative column or row counts as beyond the far edge.
    if ((_mm512_cmple_epu32_mask(ix, _mm512_set1_epi32(srcW - 2)) & _mm512_cmple_epu32_mask(iy, _mm512_set1_epi32(srcH - 2))) != 0xFFFF)
        return false;
    // Weights in 15-bit fixed point, (a × b) >> 16 by the unsigned high
    // multiply of the low halves; per pixel [w00 | w10] and [w01 | w11].
    const __m512i low = _mm512_set1_epi32(0xFFFF), most = _mm512_set1_epi32(32767);
    const __m512i fx = _mm512_maskz_srli_epi32(0xFFFF, _mm512_and_si512(sx, low), 1);
    const __m512i fy = _mm512_maskz_srli_epi32(0xFFFF, _mm512_and_si512(sy, low), 1);
    const __m512i gx = _mm512_sub_epi32(most, fx), gy = _mm512_sub_epi32(most, fy);
    const __m512i top = _mm512_or_si512(_mm512_mulhi_epu16(gx, gy), _mm512_maskz_slli_epi32(0xFFFF, _mm512_mulhi_epu16(fx, gy), 16));
    const __m512i bottom = _mm512_or_si512(_mm512_mulhi_epu16(gx, fy), _mm512_maskz_slli_epi32(0xFFFF, _mm512_mulhi_epu16(fx, fy), 16));
    // Gentle slopes, −4 … 3 both ways, as a smooth surface has nearly
    // everywhere, find their light in two registers; the others gather it.
    const __m128i nearU = _mm_add_epi8(du, _mm_set1_epi8(4)), nearV = _mm_add_epi8(dv, _mm_set1_epi8(4));
    __m512i lit;
    if (_mm_test_epi8_mask(_mm_or_si128(nearU, nearV), _mm_set1_epi8(static_cast<char>(0xF8))) == 0) {
        const __m512i near = _mm512_maskz_cvtepu8_epi32(0xFFFF, _mm_add_epi8(_mm_slli_epi16(nearU, 3), nearV));
        lit = _mm512_permutex2var_epi16(_mm512_loadu_si512(gentleLight), near, _mm512_loadu_si512(gentleLight + 32));
    } else {
        const __m512i slopes =
            _mm512_or_si512(_mm512_maskz_slli_epi32(0xFFFF, _mm512_maskz_cvtepu8_epi32(0xFFFF, du), 8), _mm512_maskz_cvtepu8_epi32(0xFFFF, dv));
        lit = _mm512_mask_i32gather_epi32(_mm512_setzero_si512(), 0xFFFF, slopes, lightBy, 2);
    }
    // The light joins the rounding: (sum + 8192 + light × 2^14) >> 14 is
    // the rounded channel plus the light. Each lane holds its light in the
    // low 16 bits.
    const __m512i light = _mm512_maskz_srai_epi32(0xFFFF, _mm512_maskz_slli_epi32(0xFFFF, lit, 16), 16);
    const __m512i bias = _mm512_add_epi32(_mm512_maskz_slli_epi32(0xFFFF, light, 14), _mm512_set1_epi32(8192));
    // Each pixel's pair of neighbours as one 64-bit gather, from its row and the next.
    const __m512i offset = _mm512_add_epi32(_mm512_mullo_epi32(iy, _mm512_set1_epi32(srcStride)), _mm512_maskz_slli_epi32(0xFFFF, ix, 2));
    const __m256i offsetLo = _mm512_maskz_extracti64x4_epi64(0xF, offset, 0), offsetHi = _mm512_maskz_extracti64x4_epi64(0xF, offset, 1);
    const uint8_t* below = srcPixels + srcStride;
    const __m512i top0 = _mm512_mask_i32gather_epi64(_mm512_setzero_si512(), 0xFF, offsetLo, srcPixels, 1);
    const __m512i top1 = _mm512_mask_i32gather_epi64(_mm512_setzero_si512(), 0xFF, offsetHi, srcPixels, 1);
    const __m512i bottom0 = _mm512_mask_i32gather_epi64(_mm512_setzero_si512(), 0xFF, offsetLo, below, 1);
    const __m512i bottom1 = _mm512_mask_i32gather_epi64(_mm512_setzero_si512(), 0xFF, offsetHi, below, 1);
    // A 128-bit lane holds two pixels' pairs; spread the first (or second)
    // of them into (left, right) 16-bit pairs per channel for one multiply-add.
    const __m512i firstPair = _mm512_set4_epi32(static_cast<int>(0x80078003u), static_cast<int>(0x80068002u), static_cast<int>(0x80058001u),
                                                static_cast<int>(0x80048000u));
    const __m512i secondPair = _mm512_set4_epi32(static_cast<int>(0x800F800Bu), static_cast<int>(0x800E800Au), static_cast<int>(0x800D8009u),
                                                 static_cast<int>(0x800C8008u));
    __m512i sums[4];
    const __m512i* tops[2] = {&top0, &top1};
    const __m512i* bottoms[2] = {&bottom0, &bottom1};
    for (int g = 0; g < 2; ++g)
        for (int h = 0; h < 2; ++h) {
            // Lane L of these sums serves pixel 8 g + h + 2 L.
            const __m512i which = _mm512_add_epi32(_mm512_set_epi32(6, 6, 6, 6, 4, 4, 4, 4, 2, 2, 2, 2, 0, 0, 0, 0), _mm512_set1_epi32(8 * g + h));
            const __m512i spread = h == 0 ? firstPair : secondPair;
            const __m512i sum = _mm512_add_epi32(
                _mm512_madd_epi16(_mm512_shuffle_epi8(*tops[g], spread), _mm512_maskz_permutexvar_epi32(0xFFFF, which, top)),
                _mm512_madd_epi16(_mm512_shuffle_epi8(*bottoms[g], spread), _mm512_maskz_permutexvar_epi32(0xFFFF, which, bottom)));
            sums[2 * g + h] = _mm512_maskz_srai_epi32(0xFFFF, _mm512_add_epi32(sum, _mm512_maskz_permutexvar_epi32(0xFFFF, which, bias)), 14);
        }
    // Lane L now holds pixels 2 L, 2 L + 1, 8 + 2 L, 9 + 2 L: put them in order.
    const __m512i packedPixels = _mm512_packus_epi16(_mm512_packs_epi32(sums[0], sums[1]), _mm512_packs_epi32(sums[2], sums[3]));
    const __m512i order = _mm512_set_epi32(15, 14, 11, 10, 7, 6, 3, 2, 13, 12, 9, 8, 5, 4, 1, 0);
    _mm512_storeu_si512(out, _mm512_maskz_permutexvar_epi32(0xFFFF, order, packedPixels));
    return true;
}
#endif

// Short stretches by hand: a library copy costs more than the pixels.
void copyPixels(uint32_t* to, const uint32_t* from, int32_t n)
{
    if (n >= 32) {
        std::memcpy(to, from, static_cast<size_t>(n) * 4);
        return;
    }
    for (int32_t i = 0; i < n; ++i)
        to[i] = from[i];
}

// One output row of the lens: dst's storage row dstRow from src, columns
// first … last of the map, whose bottom row lies on storage row baseRow and
// its first column on column x. Pixels where the surface
// is flat and level around them map to themselves without light: copied.
void lensRow(const Surface& src, Surface& dst, const uint8_t* row, const uint8_t* prev, const uint8_t* next, const int32_t* xs,
             const int32_t* ys, int32_t x, int64_t baseRow, int64_t dstRow, int32_t first, int32_t last, const std::array<int16_t, 65536>& light,
             const LensTables& t, PixelPath path, const int16_t* lightBy)
{
    // Indexed from the rows' starts: x may be negative.
    uint32_t* out = reinterpret_cast<uint32_t*>(dst.pixels + static_cast<ptrdiff_t>(dstRow) * dst.rowBytes);
    const uint8_t* srcPixels = src.pixels;
    const ptrdiff_t srcStride = src.rowBytes;
    const int32_t srcW = src.width, srcH = src.height;
    const uint32_t* in = reinterpret_cast<const uint32_t*>(srcPixels + static_cast<ptrdiff_t>(dstRow) * srcStride);
    const int64_t originX = int64_t{x} << 16, originY = baseRow << 16;
    const bool packedPath = packed(path);
    (void)packedPath;
#if defined(__SSE2__)
    // Four at a time where every point, refracted or not, fits 32 bits.
    const bool fitsIn32 = std::abs(originX) < (int64_t{1} << 29) && std::abs(originY) < (int64_t{1} << 29) && srcW < (1 << 13) * 2 &&
                          srcH < (1 << 13) * 2;
    const __m128i originX32 = _mm_set1_epi32(static_cast<int32_t>(fitsIn32 ? originX : 0));
    const __m128i originY32 = _mm_set1_epi32(static_cast<int32_t>(fitsIn32 ? originY : 0));
#endif
    // The slopes of sixteen columns at a time: du across, dv along the
    // stored rows, each a byte difference; flat where the height is 0 and
    // both slopes are level.
    std::array<uint8_t, 16> du{}, dv{};
    // Flat pixels are copied in stretches: one copy per stretch, however
    // many groups of sixteen it spans.
    int32_t copyFrom = first;
    for (int32_t c0 = first; c0 <= last; c0 += 16) {
        const int32_t n = std::min(16, last + 1 - c0);
        uint32_t flat = 0;
#if defined(__SSE2__)
        if (packedPath && n == 16) {
            const auto at = [&](const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + c0)); };
            const __m128i across = _mm_sub_epi8(at(row + 1), at(row - 1));
            const __m128i along = _mm_sub_epi8(at(next), at(prev));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(du.data()), across);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dv.data()), along);
            const __m128i zero = _mm_setzero_si128();
            flat = static_cast<uint32_t>(_mm_movemask_epi8(
                _mm_and_si128(_mm_cmpeq_epi8(at(row), zero), _mm_cmpeq_epi8(_mm_or_si128(across, along), zero))));
        } else
#endif
        {
            for (int32_t j = 0; j < n; ++j) {
                const int32_t col = c0 + j;
                du[static_cast<size_t>(j)] = static_cast<uint8_t>(row[col + 1] - row[col - 1]);
                dv[static_cast<size_t>(j)] = static_cast<uint8_t>(next[col] - prev[col]);
                if (row[col] == 0 && du[static_cast<size_t>(j)] == 0 && dv[static_cast<size_t>(j)] == 0)
                    flat |= 1u << j;
            }
        }
        if (flat == (1u << n) - 1)
            continue;
#if defined(TILVERN_X86) && defined(__SSE2__)
        // Sixteen at once where all their samples lie inside src; flat ones
        // among them come out as copies.
        if (lightBy && fitsIn32 && n == 16 &&
            lensSixteen(out + (x + c0), srcPixels, static_cast<int32_t>(srcStride), srcW, srcH, xs + c0, ys + c0, static_cast<int32_t>(originX),
                        static_cast<int32_t>(originY), _mm_loadu_si128(reinterpret_cast<const __m128i*>(du.data())),
                        _mm_loadu_si128(reinterpret_cast<const __m128i*>(dv.data())), lightBy, lightBy + gentleLightAt)) {
            if (c0 > copyFrom)
                copyPixels(out + (x + copyFrom), in + (x + copyFrom), c0 - copyFrom);
            copyFrom = c0 + 16;
            continue;
        }
#else
        (void)lightBy;
#endif
        for (int32_t j = 0; j < n; ++j) {
            const int32_t col = c0 + j;
            // Flat and level: the lens maps the pixel to itself without light.
            if (flat & (1u << j))
                continue;
#if defined(__SSE2__)
            // Four pixels that all take the lens, their samples well inside src.
            if (packedPath && fitsIn32 && j + 4 <= n && !(flat & (0xFu << j))) {
                const auto c = static_cast<size_t>(col);
                const __m128i sx = _mm_add_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(xs + c)), originX32);
                const __m128i sy = _mm_add_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(ys + c)), originY32);
                const __m128i ix = _mm_srai_epi32(sx, 16), iy = _mm_srai_epi32(sy, 16);
                const __m128i inside = _mm_and_si128(
                    _mm_and_si128(_mm_cmpgt_epi32(ix, _mm_set1_epi32(-1)), _mm_cmplt_epi32(ix, _mm_set1_epi32(srcW - 1))),
                    _mm_and_si128(_mm_cmpgt_epi32(iy, _mm_set1_epi32(-1)), _mm_cmplt_epi32(iy, _mm_set1_epi32(srcH - 1))));
                if (_mm_movemask_epi8(inside) == 0xFFFF) {
                    alignas(16) int32_t l[4];
                    for (size_t q = 0; q < 4; ++q)
                        l[q] = light[static_cast<size_t>(t.slope[du[static_cast<size_t>(j) + q] ^ 0x80u]) * 256 +
                                     t.slope[dv[static_cast<size_t>(j) + q] ^ 0x80u]];
                    if (col > copyFrom)
                        copyPixels(out + (x + copyFrom), in + (x + copyFrom), col - copyFrom);
                    lensQuadPacked(out + (x + col), srcPixels, static_cast<int32_t>(srcStride), sx, sy,
                                   _mm_load_si128(reinterpret_cast<const __m128i*>(l)));
                    copyFrom = col + 4;
                    j += 3;
                    continue;
                }
            }
#endif
            if (col > copyFrom)
                copyPixels(out + (x + copyFrom), in + (x + copyFrom), col - copyFrom);
            copyFrom = col + 1;
            const auto c = static_cast<size_t>(col);
            const int32_t l = light[static_cast<size_t>(t.slope[du[static_cast<size_t>(j)] ^ 0x80u]) * 256 + t.slope[dv[static_cast<size_t>(j)] ^ 0x80u]];
            const int64_t sx = originX + xs[c], sy = originY + ys[c];
            const int64_t ix = sx >> 16, iy = sy >> 16;
            Sample sample;
            if (ix >= 0 && iy >= 0 && ix < srcW - 1 && iy < srcH - 1) {
                sample.x0 = static_cast<int32_t>(ix);
                sample.y0 = static_cast<int32_t>(iy);
                sample.x1 = sample.x0 + 1;
                sample.y1 = sample.y0 + 1;
                sample.fx = static_cast<int32_t>(sx & 0xFFFF) >> 1;
                sample.fy = static_cast<int32_t>(sy & 0xFFFF) >> 1;
            } else {
                sample = samplePoint(sx, sy, srcW, srcH);
            }
#if defined(__SSE2__)
            out[x + col] = packedPath ? lensPixelPacked(src, sample, l) : lensPixelPortable(src, sample, l);
#else
            out[x + col] = lensPixelPortable(src, sample, l);
#endif
        }
    }
    if (last + 1 > copyFrom)
        copyPixels(out + (x + copyFrom), in + (x + copyFrom), last + 1 - copyFrom);
}

// ---------------------------------------------------------------- brightness

void brightnessRow(uint32_t* d, const uint8_t* s, int32_t n, const std::array<int16_t, 256>& table, PixelPath path)
{
    int32_t i = 0;
#if defined(__SSE2__)
    if (packed(path)) {
        const __m128i zero = _mm_setzero_si128();
        for (; i + 2 <= n; i += 2) {
            const int16_t a = table[s[i]], b = table[s[i + 1]];
            const __m128i add = _mm_set_epi16(0, b, b, b, 0, a, a, a);
            const __m128i v = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(d + i)), zero);
            _mm_storel_epi64(reinterpret_cast<__m128i*>(d + i), _mm_packus_epi16(_mm_adds_epi16(v, add), zero));
        }
    }
#endif
    for (; i < n; ++i) {
        const uint32_t v = load32(d + i);
        const int32_t add = table[s[i]];
        uint32_t out = v & 0xFF000000u;
        for (int k = 0; k < 3; ++k)
            out |= static_cast<uint32_t>(std::clamp(static_cast<int32_t>(byteOf(v, k)) + add, 0, 255)) << (8 * k);
        d[i] = out;
    }
}

} // namespace

void tintCopy(Surface& dst, const Surface& src, int32_t srcX, int32_t srcY, uint32_t colour, int32_t weight, PixelPath path)
{
    if (!usable(dst, 32) || !usable(src, 32))
        return;
    const int32_t w = weight256(std::clamp(weight, 0, 255));
    const uint32_t c = pixelFromRgb(colour) & 0x00FFFFFF;
    // Destination pixels whose source pixel exists.
    const int64_t left = std::max<int64_t>(0, -int64_t{srcX});
    const int64_t right = std::min<int64_t>(dst.width, int64_t{src.width} - srcX);
    const int64_t top = std::max<int64_t>(0, -int64_t{srcY});
    const int64_t bottom = std::min<int64_t>(dst.height, int64_t{src.height} - srcY);
    if (left >= right || top >= bottom)
        return;
    for (auto y = static_cast<int32_t>(top); y < bottom; ++y)
        tintRow(row32(dst, y) + left, row32(src, static_cast<int32_t>(y + srcY)) + left + srcX,
                static_cast<int32_t>(right - left), c, w, path);
}

void alphaBlend(Surface& dst, const Surface& src, PixelPath path)
{
    if (!usable(dst, 32) || !usable(src, 32) || !sameSize(dst, src))
        return;
    for (int32_t y = 0; y < dst.height; ++y)
        alphaRow(row32(dst, y), row32(src, y), dst.width, path);
}

void crossFade(Surface& dst, const Surface& src, const Surface& p, const Rect& rect, int32_t a, PixelPath path)
{
    if (!usable(dst, 32) || !usable(src, 32) || !usable(p, 32) || !sameSize(dst, src) || !sameSize(dst, p))
        return;
    const Rect r = intersectRects(rect, surfaceRect(dst));
    if (rectIsEmpty(r))
        return;
    const int32_t weight = std::clamp(a, 0, 255);
    for (int32_t y = r.top; y < r.bottom; ++y) {
        uint32_t* d = row32(dst, y) + r.left;
        const uint32_t* s = row32(src, y) + r.left;
        if (weight == 0) {
            if (d != s)
                std::memcpy(d, s, static_cast<size_t>(r.width()) * 4);
            continue;
        }
        fadeRow(d, s, row32(p, y) + r.left, r.width(), weight256(weight), path);
    }
}

void emboss(Surface& dst, const Surface& src, const Rect& rect, PixelPath path)
{
    if (!usable(dst, 32) || !usable(src, 32) || !sameSize(dst, src))
        return;
    const Rect r = intersectRects(rect, surfaceRect(dst));
    if (rectIsEmpty(r))
        return;
    const int32_t width = dst.width, height = dst.height, n = r.width();

    // Three rows of what the relief reads, each spanning the rectangle and
    // one column either side: grey inside the rectangle, dst's own pixels
    // outside it (they are never written here). Slot k ↔ column r.left − 1 + k.
    std::array<std::vector<uint32_t>, 3> rows;
    std::array<int32_t, 3> rowTag{-1, -1, -1};
    for (std::vector<uint32_t>& v : rows)
        v.assign(static_cast<size_t>(n) + 2, 0);
    const auto rowFor = [&](int32_t y) -> const uint32_t* {
        const auto slot = static_cast<size_t>(y % 3);
        if (rowTag[slot] == y)
            return rows[slot].data();
        uint32_t* b = rows[slot].data();
        const uint32_t* d = row32(dst, y);
        if (y >= r.top && y < r.bottom) {
            greyRow(b + 1, row32(src, y) + r.left, n, path);
            if (r.left > 0)
                b[0] = load32(d + r.left - 1);
            if (r.right < width)
                b[n + 1] = load32(d + r.right);
        } else {
            const int32_t from = std::max(r.left - 1, 0), to = std::min(r.right + 1, width);
            std::memcpy(b + (from - (r.left - 1)), d + from, static_cast<size_t>(to - from) * 4);
        }
        rowTag[slot] = y;
        return b;
    };

    std::vector<uint32_t> out(static_cast<size_t>(n));
    for (int32_t y = r.top; y < r.bottom; ++y) {
        // The image's top and bottom rows take their missing neighbours
        // from their own row.
        const uint32_t* up = rowFor(y == 0 ? y : y - 1);
        const uint32_t* down = rowFor(y == height - 1 ? y : y + 1);
        const uint32_t* here = rowFor(y);
        // Column x sits at slot x − r.left + 1 of each row; its up-left
        // neighbour one slot before in up, its down-right one a slot after in
        // down. The image's first and last columns take the pixel itself.
        const auto slot = [&](int32_t col) { return static_cast<size_t>(col - r.left + 1); };
        const auto edgePixel = [&](int32_t col) {
            const uint32_t ul = col == 0 ? here[slot(col)] : up[slot(col) - 1];
            const uint32_t dr = col == width - 1 ? here[slot(col)] : down[slot(col) + 1];
            out[static_cast<size_t>(col - r.left)] = reliefPixel(dr, ul);
        };
        const int32_t from = std::max(r.left, 1), to = std::min(r.right, width - 1);
        if (r.left == 0)
            edgePixel(0);
        if (to > from)
            reliefRun(out.data() + (from - r.left), down + slot(from) + 1, up + slot(from) - 1, to - from, path);
        if (r.right == width && width > 1)
            edgePixel(width - 1);
        std::memcpy(row32(dst, y) + r.left, out.data(), static_cast<size_t>(n) * 4);
    }
}

void lensOverlay(const Surface& heightMap, Surface& dst, const Surface& src, int32_t x, int32_t y, double s, PixelPath path)
{
    if (!usable(dst, 32) || !usable(src, 32) || !sameSize(dst, src) || !heightMap.pixels || heightMap.bitsPerPixel != 8)
        return;
    const int32_t w = heightMap.width, h = heightMap.height;
    // No interior below 3 × 3; 16.16 positions need sides below 32768.
    if (w < 3 || h < 3 || w > 32767 || h > 32767)
        return;
    if (!(s >= 0))
        s = 0;
    s = std::min(s, 1.0);
    const std::array<int16_t, 65536>& light = lightTable();
    const LensTables t = lensTables(s);

    // Storage row of dst where the map's bottom row lies, so that its top
    // row lies on dst's row y counted from the top.
    const int64_t baseRow = int64_t{dst.height} - h - y;
    // The interior rows and columns that land on dst.
    const int64_t firstCol = std::max<int64_t>(1, -int64_t{x}), lastCol = std::min<int64_t>(w - 2, int64_t{dst.width} - 1 - x);
    const int64_t firstRow = std::max<int64_t>(1, -baseRow), lastRow = std::min<int64_t>(h - 2, int64_t{dst.height} - 1 - baseRow);
    if (firstCol > lastCol || firstRow > lastRow)
        return;

    const bool wide = wideLens(path);
    ColumnRuns runs = measureColumnRuns(heightMap, t, wide);
    std::vector<int16_t> lightBy;
#if defined(TILVERN_X86) && defined(__SSE2__)
    if (wide)
        lightBy = lightBySlopes(light, t);
#endif
    std::vector<double> pos(static_cast<size_t>(w), 0.0);
    std::vector<double> k(static_cast<size_t>(w), 0.0);
    const size_t stride = static_cast<size_t>(w);
    constexpr int32_t blockRows = 16;
    std::vector<int32_t> ys(blockRows * stride, 0);
    std::vector<int32_t> xs(blockRows * stride, 0);
#if defined(TILVERN_X86) && defined(__SSE2__)
    RowLanes lanes;
    std::vector<uint8_t> zeros;
    if (wide) {
        lanes.heights.assign(16 * stride, 0);
        zeros.assign(stride + 16, 0);
    }
#endif
    const auto mapRow = [&](int32_t m) { return heightMap.pixels + static_cast<ptrdiff_t>(m) * heightMap.rowBytes; };
    const auto first = static_cast<int32_t>(firstCol), last = static_cast<int32_t>(lastCol);

    for (int32_t m0 = 0; m0 <= lastRow; m0 += blockRows) {
        const int32_t m1 = std::min<int32_t>(m0 + blockRows, static_cast<int32_t>(lastRow) + 1);
        // The vertical pass, every column carrying its own run from row to row.
        for (int32_t m = m0; m < m1; ++m) {
            const uint8_t* row = mapRow(m);
            const uint8_t* next = mapRow(m + 1);
            const uint8_t* prev = m > 0 ? mapRow(m - 1) : nullptr;
            int32_t* y16 = ys.data() + static_cast<size_t>(m - m0) * stride;
            int32_t col = first;
#if defined(TILVERN_X86) && defined(__SSE2__)
            if (wide)
                col = verticalRowWide(row, next, prev, m, first, last, t.stepLength.data(), runs, pos.data(), k.data(), y16);
#endif
            for (; col <= last; ++col) {
                const auto c = static_cast<size_t>(col);
                if (row[col] == 0) {
                    y16[col] = m << 16;
                    continue;
                }
                if (!prev || prev[col] == 0) {
                    const int32_t run = runs.head[c];
                    k[c] = run >= 0 ? runs.k[static_cast<size_t>(run)] : 0.5;
                    if (run >= 0)
                        runs.head[c] = runs.next[static_cast<size_t>(run)];
                    pos[c] = m - 0.5;
                }
                const double step = t.stepLength[signedIndex(next[col], row[col])] * k[c];
                pos[c] += step;
                y16[col] = roundNearest(pos[c] * 65536);
                pos[c] += step;
            }
        }
        const int32_t mFirst = std::max<int32_t>(m0, static_cast<int32_t>(firstRow));
        if (mFirst >= m1)
            continue;
#if defined(TILVERN_X86) && defined(__SSE2__)
        if (wide) {
            // The rows of this block side by side, one lane each.
            std::array<const uint8_t*, 16> rows{};
            for (int32_t i = 0; i < 16; ++i)
                rows[static_cast<size_t>(i)] = mFirst + i < m1 ? mapRow(mFirst + i) : zeros.data();
            int32_t c0 = 0;
            for (; c0 + 16 <= w; c0 += 16)
                transposeHeights(rows.data(), c0, lanes.heights.data() + 16 * static_cast<size_t>(c0));
            for (; c0 < w; ++c0)
                for (size_t i = 0; i < 16; ++i)
                    lanes.heights[16 * static_cast<size_t>(c0) + i] = rows[i][c0];
            horizontalWide(lanes, w, m1 - mFirst, t.stepLength.data(), xs.data() + static_cast<size_t>(mFirst - m0) * stride,
                           static_cast<int32_t>(stride));
        } else
#endif
        {
            for (int32_t m = mFirst; m < m1; ++m)
                horizontalPass(mapRow(m), w, t, xs.data() + static_cast<size_t>(m - m0) * stride);
        }
        for (int32_t m = mFirst; m < m1; ++m) {
            const uint8_t* row = mapRow(m);
            lensRow(src, dst, row, mapRow(m - 1), mapRow(m + 1), xs.data() + static_cast<size_t>(m - m0) * stride,
                    ys.data() + static_cast<size_t>(m - m0) * stride, x, baseRow, baseRow + m, first, last, light, t, path,
                    lightBy.empty() ? nullptr : lightBy.data());
        }
    }
}

void addBrightness(Surface& dst, const Surface& src, double strength, PixelPath path)
{
    if (!usable(dst, 32) || !usable(src, 8) || !sameSize(dst, src))
        return;
    std::array<int16_t, 256> table{};
    for (int32_t i = 0; i < 256; ++i) {
        const double v = std::clamp((i - 128) * strength, -32768.0, 32767.0);
        table[static_cast<size_t>(i)] = static_cast<int16_t>(std::isnan(v) ? 0 : roundNearest(v));
    }
    for (int32_t y = 0; y < dst.height; ++y)
        brightnessRow(row32(dst, y), surfaceRow(src, y), dst.width, table, path);
}

void limitEffectLoops(PixelLoopLimit limit) { effectLoopLimit = limit; }

int32_t lensLight(int32_t u, int32_t v)
{
    if (u < -128 || u > 127 || v < -128 || v > 127)
        return 0;
    return lightTable()[static_cast<size_t>((u + 128) * 256 + (v + 128))];
}
