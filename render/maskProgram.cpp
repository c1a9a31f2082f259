// maskProgram.cpp: knob masks prepared for drawing in groups of four pixels, and the 3-to-4-byte pixel copy.
#include "render/maskProgram.h"

#include "raster/bytes.h"
#include "raster/numeric.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstring>
#include <map>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define TILVERN_X86 1
#endif

namespace {

[[maybe_unused]] uint32_t load32(const void* p)
{
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

void store32(void* p, uint32_t v) { std::memcpy(p, &v, 4); }

// Which instructions the pixel loops use: the portable path, SSE2 (every
// x86-64 processor), or AVX2 where the processor has it. All give the same
// bytes.
// The widest level also needs the byte permutes of AVX-512 (VBMI); it only
// changes how the 3-to-4-byte copy is done.
enum class Level { portable, sse2, avx2, avx512 };

PixelLoopLimit loopLimit = PixelLoopLimit::none;

Level levelFor(PixelPath path)
{
    if (path == PixelPath::portable)
        return Level::portable;
#if defined(TILVERN_X86) && defined(__SSE2__)
    static const Level best = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
                                      __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512vbmi")
                                  ? Level::avx512
                              : __builtin_cpu_supports("avx2") ? Level::avx2
                                                               : Level::sse2;
    if (loopLimit == PixelLoopLimit::sse2)
        return Level::sse2;
    if (loopLimit == PixelLoopLimit::avx2 && best == Level::avx512)
        return Level::avx2;
    return best;
#else
    return Level::portable;
#endif
}

// ---------------------------------------------------------------- 3 to 4 bytes

void wordsPortable(uint32_t* dest, const uint8_t* source, int32_t from, int32_t n)
{
    for (int32_t i = from; i < n; ++i)
        store32(dest + i, readLe24(source + 3 * i));
}

#if defined(TILVERN_X86) && defined(__SSE2__)
// Four pixels from the first twelve of sixteen bytes, each moved into its
// own 32-bit lane.
inline __m128i spreadSse2(__m128i v)
{
    const __m128i m0 = _mm_set_epi32(0, 0, 0, 0x00FFFFFF), m1 = _mm_set_epi32(0, 0, 0x00FFFFFF, 0);
    const __m128i m2 = _mm_set_epi32(0, 0x00FFFFFF, 0, 0), m3 = _mm_set_epi32(0x00FFFFFF, 0, 0, 0);
    return _mm_or_si128(_mm_or_si128(_mm_and_si128(v, m0), _mm_and_si128(_mm_slli_si128(v, 1), m1)),
                        _mm_or_si128(_mm_and_si128(_mm_slli_si128(v, 2), m2), _mm_and_si128(_mm_slli_si128(v, 3), m3)));
}

// Stores the first k (1 … 3) pixels of v.
inline void storeSome(uint32_t* dest, __m128i v, int32_t k)
{
    for (int32_t j = 0; j < k; ++j, v = _mm_srli_si128(v, 4))
        store32(dest + j, static_cast<uint32_t>(_mm_cvtsi128_si32(v)));
}

void wordsSse2(uint32_t* dest, const uint8_t* source, int32_t n, int32_t avail)
{
    // A 16-byte load reads the bytes of six pixels.
    int32_t i = 0;
    for (; i + 4 <= n && i + 6 <= avail; i += 4)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dest + i), spreadSse2(_mm_loadu_si128(reinterpret_cast<const __m128i*>(source + 3 * i))));
    if (i < n && i + 6 <= avail) {
        storeSome(dest + i, spreadSse2(_mm_loadu_si128(reinterpret_cast<const __m128i*>(source + 3 * i))), n - i);
        return;
    }
    wordsPortable(dest, source, i, n);
}

__attribute__((target("avx2"))) inline __m128i spreadShuffle(__m128i v)
{
    const __m128i order = _mm_setr_epi8(0, 1, 2, -128, 3, 4, 5, -128, 6, 7, 8, -128, 9, 10, 11, -128);
    return _mm_shuffle_epi8(v, order);
}

__attribute__((target("avx2"))) void wordsAvx2(uint32_t* dest, const uint8_t* source, int32_t n, int32_t avail)
{
    int32_t i = 0;
    for (; i + 8 <= n && i + 10 <= avail; i += 8) {
        const __m128i a = spreadShuffle(_mm_loadu_si128(reinterpret_cast<const __m128i*>(source + 3 * i)));
        const __m128i b = spreadShuffle(_mm_loadu_si128(reinterpret_cast<const __m128i*>(source + 3 * i + 12)));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dest + i), _mm256_inserti128_si256(_mm256_castsi128_si256(a), b, 1));
    }
    for (; i + 4 <= n && i + 6 <= avail; i += 4)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dest + i), spreadShuffle(_mm_loadu_si128(reinterpret_cast<const __m128i*>(source + 3 * i))));
    if (i < n && i + 6 <= avail) {
        storeSome(dest + i, spreadShuffle(_mm_loadu_si128(reinterpret_cast<const __m128i*>(source + 3 * i))), n - i);
        return;
    }
    wordsPortable(dest, source, i, n);
}

// Where each output byte of sixteen pixels comes from: byte 4j + k takes
// byte 3j + k; the fourth byte of each pixel is cleared by the mask below.
constexpr std::array<uint8_t, 64> spreadIndex = [] {
    std::array<uint8_t, 64> a{};
    for (size_t j = 0; j < 16; ++j)
        for (size_t k = 0; k < 4; ++k)
            a[4 * j + k] = static_cast<uint8_t>(k < 3 ? 3 * j + k : 0);
    return a;
}();

// Sixteen pixels a step, and the rest in one masked step: masked loads
// never touch the bytes they leave out, so no room beyond n is needed.
__attribute__((target("avx512f,avx512bw,avx512vl,avx512vbmi"))) void wordsAvx512(uint32_t* dest, const uint8_t* source, int32_t n)
{
    const __m512i index = _mm512_loadu_si512(spreadIndex.data());
    const __mmask64 colour = 0x7777777777777777ull;
    int32_t i = 0;
    for (; i + 16 <= n; i += 16) {
        const __m512i v = _mm512_maskz_loadu_epi8(0x0000FFFFFFFFFFFFull, source + 3 * i);
        _mm512_storeu_si512(dest + i, _mm512_maskz_permutexvar_epi8(colour, index, v));
    }
    if (i < n) {
        const int32_t k = n - i;
        const __m512i v = _mm512_maskz_loadu_epi8((uint64_t{1} << (3 * k)) - 1, source + 3 * i);
        _mm512_mask_storeu_epi32(dest + i, static_cast<__mmask16>((1u << k) - 1), _mm512_maskz_permutexvar_epi8(colour, index, v));
    }
}

// The same for a block of rows. Every row of a 32-bit image whose stride is
// a multiple of 64 bytes starts at the same place within a cache line, so
// one masked head brings all rows' stores onto whole lines: a store that
// straddles two lines costs two.
__attribute__((target("avx512f,avx512bw,avx512vl,avx512vbmi"))) void wordRowsAvx512(uint8_t* dest, ptrdiff_t destStride,
                                                                                     const uint8_t* source,
                                                                                     ptrdiff_t sourceStride, int32_t n,
                                                                                     int32_t rows)
{
    const __m512i index = _mm512_loadu_si512(spreadIndex.data());
    const __mmask64 colour = 0x7777777777777777ull;
    const auto address = reinterpret_cast<uintptr_t>(dest);
    int32_t head = destStride % 64 == 0 && address % 4 == 0 ? static_cast<int32_t>((64 - address % 64) % 64 / 4) : 0;
    head = std::min(head, n);
    const int32_t body = (n - head) / 16 * 16, tail = n - head - body;
    const __mmask64 headLoad = (uint64_t{1} << (3 * head)) - 1, tailLoad = (uint64_t{1} << (3 * tail)) - 1;
    const auto headStore = static_cast<__mmask16>((1u << head) - 1), tailStore = static_cast<__mmask16>((1u << tail) - 1);
    for (int32_t r = 0; r < rows; ++r) {
        uint8_t* d = dest + r * destStride;
        const uint8_t* s = source + r * sourceStride;
        // The next row lies a stride away, beyond what the processor
        // guesses by itself: asked for while this one is copied.
        if (r + 1 < rows) {
            for (int32_t k = 0; k < 3 * n; k += 64)
                __builtin_prefetch(s + sourceStride + k);
            for (int32_t k = 0; k < 4 * n; k += 64)
                __builtin_prefetch(d + destStride + k, 1);
        }
        if (head > 0)
            _mm512_mask_storeu_epi32(d, headStore, _mm512_maskz_permutexvar_epi8(colour, index, _mm512_maskz_loadu_epi8(headLoad, s)));
        int32_t i = head;
        for (; i < head + body; i += 16) {
            const __m512i v = _mm512_maskz_loadu_epi8(0x0000FFFFFFFFFFFFull, s + 3 * i);
            _mm512_storeu_si512(d + 4 * i, _mm512_maskz_permutexvar_epi8(colour, index, v));
        }
        if (tail > 0)
            _mm512_mask_storeu_epi32(d + 4 * i, tailStore, _mm512_maskz_permutexvar_epi8(colour, index, _mm512_maskz_loadu_epi8(tailLoad, s + 3 * i)));
    }
}

// A narrow row in at most two steps of eight pixels: the columns' bits
// select the pixels, and nothing of the source is read beyond the row's n
// pixels. Where the row has room for the whole step, the step's old pixels
// are read, merged and stored whole: a masked store costs several times as
// much, and the pixels left alone get their own bytes back.
__attribute__((target("avx512f,avx512bw,avx512vl,avx512vbmi"))) void maskedRowsAvx512(uint8_t* dest, ptrdiff_t destStride,
                                                                                       const uint8_t* source,
                                                                                       ptrdiff_t sourceStride, int32_t n,
                                                                                       const uint16_t* columns, int32_t rows,
                                                                                       int32_t room)
{
    const __m256i index = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(spreadIndex.data()));
    const __mmask32 colour = 0x77777777u;
    const int32_t low = std::min(n, 8), high = n - low;
    const __mmask32 loadLow = static_cast<__mmask32>((uint64_t{1} << (3 * low)) - 1);
    const __mmask32 loadHigh = static_cast<__mmask32>((uint64_t{1} << (3 * high)) - 1);
    const bool wholeLow = room >= 8, wholeHigh = room >= 16;
    for (int32_t r = 0; r < rows; ++r) {
        const uint32_t bits = columns[r];
        const uint8_t* s = source + r * sourceStride;
        uint8_t* d = dest + r * destStride;
        if (bits & 0xFF) {
            const __m256i v = _mm256_maskz_permutexvar_epi8(colour, index, _mm256_maskz_loadu_epi8(loadLow, s));
            if (wholeLow)
                _mm256_storeu_si256(reinterpret_cast<__m256i*>(d),
                                    _mm256_mask_mov_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(d)),
                                                          static_cast<__mmask8>(bits), v));
            else
                _mm256_mask_storeu_epi32(d, static_cast<__mmask8>(bits), v);
        }
        if (bits >> 8) {
            const __m256i v = _mm256_maskz_permutexvar_epi8(colour, index, _mm256_maskz_loadu_epi8(loadHigh, s + 24));
            if (wholeHigh)
                _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + 32),
                                    _mm256_mask_mov_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(d + 32)),
                                                          static_cast<__mmask8>(bits >> 8), v));
            else
                _mm256_mask_storeu_epi32(d + 32, static_cast<__mmask8>(bits >> 8), v);
        }
    }
}
#endif

// ---------------------------------------------------------------- groups of four

const uint16_t* quadLanes(const MaskProgram& p, const MaskProgram::Quad& q) { return p.lanes.data() + q.lanes; }

// Where a group's pixels lie in both images. Offsets are counted from the
// images' own first bytes, so that no pointer is ever formed outside them:
// the mask's origin itself may lie beyond an image edge.
struct Addressing {
    uint8_t* destPixels;
    ptrdiff_t destOrigin, destStride;
    const uint8_t* sourcePixels; // null when the mask has no fills
    ptrdiff_t sourceOrigin, sourceStride;
    uint8_t* dest(const MaskProgram::Quad& q) const { return destPixels + (destOrigin + 4 * static_cast<ptrdiff_t>(q.x) - q.y * destStride); }
    const uint8_t* source(const MaskProgram::Quad& q) const
    {
        return q.fill && sourcePixels ? sourcePixels + (sourceOrigin + 3 * static_cast<ptrdiff_t>(q.x) - q.y * sourceStride) : nullptr;
    }
};

void quadPortable(const MaskProgram::Quad& q, const uint16_t* lanes, uint8_t* to, const uint8_t* from)
{
    for (int32_t j = 0; j < 4; ++j) {
        uint32_t c[4];
        for (int k = 0; k < 4; ++k)
            c[k] = to[4 * j + k];
        const uint16_t* l = lanes;
        if (q.fill) {
            for (int k = 0; k < 4; ++k) {
                const uint32_t s = k < 3 ? from[3 * j + k] : 0;
                if (q.fill == 2) {
                    c[k] = s;
                } else {
                    const uint32_t w = l[4 * j + k];
                    c[k] = ((s * w) >> 8) + ((c[k] * (256 - w)) >> 8);
                }
            }
            if (q.fill == 1)
                l += 16;
        }
        for (int32_t s = 0; s < q.steps; ++s, l += 32)
            for (int k = 0; k < 4; ++k)
                c[k] = ((c[k] * l[4 * j + k]) >> 8) + l[16 + 4 * j + k];
        for (int k = 0; k < 4; ++k)
            to[4 * j + k] = static_cast<uint8_t>(c[k]);
    }
}

#if defined(TILVERN_X86) && defined(__SSE2__)
// Every blend's sum stays within 255 (its two shares add up to at most
// 255 × 256 ÷ 256), so the lanes need no packing between the steps.
inline __m128i blendLanes(__m128i d, __m128i keep, __m128i share) { return _mm_add_epi16(_mm_srli_epi16(_mm_mullo_epi16(d, keep), 8), share); }

void quadSse2(const MaskProgram::Quad& q, const uint16_t* lanes, uint8_t* to, const uint8_t* from)
{
    const __m128i zero = _mm_setzero_si128();
    const auto load = [](const uint16_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); };
    if (q.fill == 2 && q.steps == 0) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to), spreadSse2(_mm_loadu_si128(reinterpret_cast<const __m128i*>(from))));
        return;
    }
    __m128i lo, hi;
    const uint16_t* l = lanes;
    if (q.fill == 2) {
        const __m128i s = spreadSse2(_mm_loadu_si128(reinterpret_cast<const __m128i*>(from)));
        lo = _mm_unpacklo_epi8(s, zero);
        hi = _mm_unpackhi_epi8(s, zero);
    } else {
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(to));
        lo = _mm_unpacklo_epi8(d, zero);
        hi = _mm_unpackhi_epi8(d, zero);
        if (q.fill == 1) {
            const __m128i s = spreadSse2(_mm_loadu_si128(reinterpret_cast<const __m128i*>(from)));
            const __m128i full = _mm_set1_epi16(256);
            const __m128i wLo = load(l), wHi = load(l + 8);
            lo = blendLanes(lo, _mm_sub_epi16(full, wLo), _mm_srli_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(s, zero), wLo), 8));
            hi = blendLanes(hi, _mm_sub_epi16(full, wHi), _mm_srli_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(s, zero), wHi), 8));
            l += 16;
        }
    }
    for (int32_t s = 0; s < q.steps; ++s, l += 32) {
        lo = blendLanes(lo, load(l), load(l + 16));
        hi = blendLanes(hi, load(l + 8), load(l + 24));
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to), _mm_packus_epi16(lo, hi));
}

// Bytes of 16 moved into the high halves of sixteen 16-bit lanes, as
// byte << 8: both halves of the register hold the same 16 bytes. The
// picture's order also spreads 3-byte pixels into 4-byte ones.
alignas(32) constexpr std::array<int8_t, 32> highDestOrder = {-128, 0, -128, 1, -128, 2, -128, 3, -128, 4, -128, 5, -128, 6, -128, 7,
                                                              -128, 8, -128, 9, -128, 10, -128, 11, -128, 12, -128, 13, -128, 14, -128, 15};
alignas(32) constexpr std::array<int8_t, 32> highSourceOrder = {-128, 0, -128, 1, -128, 2, -128, -128, -128, 3, -128, 4, -128, 5, -128, -128,
                                                                -128, 6, -128, 7, -128, 8, -128, -128, -128, 9, -128, 10, -128, 11, -128, -128};

// A blend's products never pass 255 × 256, so with one factor moved up by
// eight bits the high half of the product is the product shifted down by
// eight: (x × w) >> 8 = mulhi(x << 8, w) for every w from 0 to 256.
__attribute__((target("avx2"))) inline __m256i load(const uint16_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
__attribute__((target("avx2"))) inline __m256i high(const uint8_t* p, __m256i order)
{
    return _mm256_shuffle_epi8(_mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))), order);
}

template <int fill, int steps>
__attribute__((target("avx2"))) void quadRunAvx2(const MaskProgram::Quad* q, const MaskProgram::Quad* end, const uint16_t* lanes,
                                                 const Addressing a)
{
    const __m256i full = _mm256_set1_epi16(256);
    const __m256i destOrder = _mm256_load_si256(reinterpret_cast<const __m256i*>(highDestOrder.data()));
    const __m256i sourceOrder = _mm256_load_si256(reinterpret_cast<const __m256i*>(highSourceOrder.data()));
    for (; q != end; ++q) {
        uint8_t* to = a.dest(*q);
        const uint16_t* l = lanes + q->lanes;
        if constexpr (fill == 2 && steps == 0) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(to), spreadShuffle(_mm_loadu_si128(reinterpret_cast<const __m128i*>(a.source(*q)))));
            continue;
        }
        // Ahead of the first step, the pixel moved up by eight bits.
        __m256i up;
        __m256i d{};
        if constexpr (fill == 2) {
            up = high(a.source(*q), sourceOrder);
        } else if constexpr (fill == 1) {
            const __m256i w = load(l);
            d = _mm256_add_epi16(_mm256_mulhi_epu16(high(a.source(*q), sourceOrder), w),
                                 _mm256_mulhi_epu16(high(to, destOrder), _mm256_sub_epi16(full, w)));
            l += 16;
            up = _mm256_slli_epi16(d, 8);
        } else {
            up = high(to, destOrder);
        }
        if constexpr (steps > 0) {
            d = _mm256_add_epi16(_mm256_mulhi_epu16(up, load(l)), load(l + 16));
            l += 32;
            for (int s = 1; s < steps; ++s, l += 32)
                d = _mm256_add_epi16(_mm256_srli_epi16(_mm256_mullo_epi16(d, load(l)), 8), load(l + 16));
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to), _mm_packus_epi16(_mm256_castsi256_si128(d), _mm256_extracti128_si256(d, 1)));
    }
}

// Any run: the step count read per group.
__attribute__((target("avx2"))) void quadsAvx2(const MaskProgram& p, const MaskProgram::Quad* next, const MaskProgram::Quad* end,
                                               const Addressing& addressing)
{
    const __m256i full = _mm256_set1_epi16(256);
    // A copy the stores cannot alias.
    const Addressing a = addressing;
    const uint16_t* const lanes = p.lanes.data();
    for (; next != end; ++next) {
        const MaskProgram::Quad& q = *next;
        uint8_t* to = a.dest(q);
        const uint8_t* from = a.source(q);
        const uint16_t* l = lanes + q.lanes;
        if (q.fill == 2 && q.steps == 0) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(to), spreadShuffle(_mm_loadu_si128(reinterpret_cast<const __m128i*>(from))));
            continue;
        }
        __m256i d;
        if (q.fill == 2) {
            d = _mm256_cvtepu8_epi16(spreadShuffle(_mm_loadu_si128(reinterpret_cast<const __m128i*>(from))));
        } else {
            d = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(to)));
            if (q.fill == 1) {
                const __m256i s = _mm256_cvtepu8_epi16(spreadShuffle(_mm_loadu_si128(reinterpret_cast<const __m128i*>(from))));
                const __m256i w = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(l));
                d = _mm256_add_epi16(_mm256_srli_epi16(_mm256_mullo_epi16(s, w), 8),
                                     _mm256_srli_epi16(_mm256_mullo_epi16(d, _mm256_sub_epi16(full, w)), 8));
                l += 16;
            }
        }
        for (int32_t s = 0; s < q.steps; ++s, l += 32)
            d = _mm256_add_epi16(_mm256_srli_epi16(_mm256_mullo_epi16(d, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(l))), 8),
                                 _mm256_loadu_si256(reinterpret_cast<const __m256i*>(l + 16)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to), _mm_packus_epi16(_mm256_castsi256_si128(d), _mm256_extracti128_si256(d, 1)));
    }
}

// Run by run, the common kinds through loops made for them.
__attribute__((target("avx2"))) void quadRunsAvx2(const MaskProgram& p, const Addressing& a)
{
    const MaskProgram::Quad* const quads = p.quads.data();
    const uint16_t* const lanes = p.lanes.data();
    for (const MaskProgram::Run& r : p.runs) {
        const MaskProgram::Quad* from = quads + r.begin;
        const MaskProgram::Quad* to = quads + r.end;
        switch (r.fill * 8 + r.steps) {
        case 0 * 8 + 1: quadRunAvx2<0, 1>(from, to, lanes, a); break;
        case 0 * 8 + 2: quadRunAvx2<0, 2>(from, to, lanes, a); break;
        case 0 * 8 + 3: quadRunAvx2<0, 3>(from, to, lanes, a); break;
        case 1 * 8 + 0: quadRunAvx2<1, 0>(from, to, lanes, a); break;
        case 1 * 8 + 1: quadRunAvx2<1, 1>(from, to, lanes, a); break;
        case 1 * 8 + 2: quadRunAvx2<1, 2>(from, to, lanes, a); break;
        case 1 * 8 + 3: quadRunAvx2<1, 3>(from, to, lanes, a); break;
        case 2 * 8 + 0: quadRunAvx2<2, 0>(from, to, lanes, a); break;
        case 2 * 8 + 1: quadRunAvx2<2, 1>(from, to, lanes, a); break;
        case 2 * 8 + 2: quadRunAvx2<2, 2>(from, to, lanes, a); break;
        case 2 * 8 + 3: quadRunAvx2<2, 3>(from, to, lanes, a); break;
        default: quadsAvx2(p, from, to, a); break;
        }
    }
}
#endif

void include(Rect& bounds, int32_t x, int32_t y, int32_t w) { rectUnion(bounds, bounds, {x, y, x + w, y + 1}); }

} // namespace

void picturePixelsToWords(uint32_t* dest, const uint8_t* source, int32_t n, int32_t room, PixelPath path)
{
    const int32_t avail = std::max(room, n);
    (void)avail;
    switch (levelFor(path)) {
#if defined(TILVERN_X86) && defined(__SSE2__)
    case Level::avx512: wordsAvx512(dest, source, n); return;
    case Level::avx2: wordsAvx2(dest, source, n, avail); return;
    case Level::sse2: wordsSse2(dest, source, n, avail); return;
#endif
    default: wordsPortable(dest, source, 0, n); return;
    }
}

void picturePixelRowsToWords(uint8_t* dest, ptrdiff_t destStride, const uint8_t* source, ptrdiff_t sourceStride, int32_t n,
                             int32_t rows, int32_t room, PixelPath path)
{
    if (n <= 0 || rows <= 0)
        return;
#if defined(TILVERN_X86) && defined(__SSE2__)
    if (levelFor(path) == Level::avx512) {
        wordRowsAvx512(dest, destStride, source, sourceStride, n, rows);
        return;
    }
#endif
    for (int32_t r = 0; r < rows; ++r)
        picturePixelsToWords(reinterpret_cast<uint32_t*>(dest + r * destStride), source + r * sourceStride, n, room, path);
}

bool maskedPictureRowsToWords(uint8_t* dest, ptrdiff_t destStride, const uint8_t* source, ptrdiff_t sourceStride, int32_t n,
                              const uint16_t* columns, int32_t rows, int32_t room, PixelPath path)
{
    if (n < 0 || n > 16)
        return false;
#if defined(TILVERN_X86) && defined(__SSE2__)
    if (levelFor(path) == Level::avx512) {
        if (n > 0)
            maskedRowsAvx512(dest, destStride, source, sourceStride, n, columns, rows, room);
        return true;
    }
#endif
    (void)dest, (void)destStride, (void)source, (void)sourceStride, (void)columns, (void)rows, (void)room, (void)path;
    return false;
}

void prepareMaskProgram(MaskProgram& program, SpanListView list)
{
    program = MaskProgram{};
    struct Touch {
        uint16_t fill = 0; // w′, 0 for none
        bool filled = false;
        std::vector<std::pair<uint32_t, uint32_t>> dots; // (colour, w′) in list order
    };
    // Ordered by row, then column, with room for negative coordinates.
    const auto key = [](int32_t x, int32_t y) {
        return static_cast<uint64_t>(static_cast<uint32_t>(y + 32768)) << 32 | static_cast<uint32_t>(x + 32768);
    };
    std::map<uint64_t, Touch> pixels;
    bool outlineSeen = false;
    uint32_t offset = 0;
    SpanBlock block;
    while (nextSpanBlock(list, offset, block)) {
        if (block.kind == SpanKind::fill) {
            // Fills after dots would change the order of a pixel's blends.
            if (outlineSeen)
                return;
            for (int32_t k = 0; k < block.count; ++k) {
                const SpanEntry e = spanEntryAt(block, k);
                const bool run = e.value & spanRunBit;
                const int32_t length = run ? e.value & 0x7FFF : 1;
                for (int32_t i = 0; i < length; ++i) {
                    Touch& t = pixels[key(e.x + i, e.y)];
                    // Each pixel takes one fill; a list that fills one twice is drawn the slow way.
                    if (t.filled)
                        return;
                    t.filled = true;
                    t.fill = static_cast<uint16_t>(run ? 256 : weight256(e.value & 0xFF));
                }
            }
        } else {
            outlineSeen = true;
            for (int32_t k = 0; k < block.count; ++k) {
                const SpanEntry e = spanEntryAt(block, k);
                const auto w = static_cast<uint32_t>(weight256(e.value & 0xFF));
                // A weight of 0 leaves the pixel as it is.
                if (w != 0)
                    pixels[key(e.x, e.y)].dots.emplace_back(spanDotColour(block, k), w);
            }
        }
    }

    // Groups of four neighbours of a row on a grid from the mask's left
    // edge, so that groups never overlap (a group that read pixels another
    // had just written would wait for that store). A group's pixels that the
    // list does not touch may reach past the mask's rectangle by up to three
    // pixels; they are only read and written back unchanged.
    for (const auto& [at, t] : pixels)
        include(program.touchedBounds, static_cast<int32_t>(static_cast<uint32_t>(at)) - 32768, static_cast<int32_t>(at >> 32) - 32768, 1);
    const int32_t gridLeft = program.touchedBounds.left;
    auto it = pixels.begin();
    while (it != pixels.end()) {
        const int32_t first = static_cast<int32_t>(static_cast<uint32_t>(it->first)) - 32768;
        const int32_t y = static_cast<int32_t>(it->first >> 32) - 32768;
        const int32_t x = gridLeft + (first - gridLeft) / 4 * 4;
        std::array<const Touch*, 4> four{};
        for (; it != pixels.end() && it->first < key(x + 4, y); ++it)
            four[static_cast<size_t>(static_cast<int32_t>(static_cast<uint32_t>(it->first)) - 32768 - x)] = &it->second;
        MaskProgram::Quad q;
        q.x = static_cast<int16_t>(x);
        q.y = static_cast<int16_t>(y);
        q.lanes = static_cast<int32_t>(program.lanes.size());
        bool anyFill = false, allSolid = true;
        size_t steps = 0;
        for (const Touch* t : four) {
            const uint16_t w = t ? t->fill : 0;
            anyFill = anyFill || w != 0;
            allSolid = allSolid && w == 256;
            steps = std::max(steps, t ? t->dots.size() : 0);
        }
        if (steps > 255)
            return;
        q.fill = allSolid ? 2 : anyFill ? 1 : 0;
        q.steps = static_cast<uint8_t>(steps);
        if (q.fill == 1)
            for (const Touch* t : four)
                program.lanes.insert(program.lanes.end(), 4, t ? t->fill : 0);
        for (size_t s = 0; s < steps; ++s) {
            std::array<uint16_t, 32> l{};
            for (size_t j = 0; j < 4; ++j) {
                const Touch* t = four[j];
                const bool has = t && s < t->dots.size();
                const uint32_t colour = has ? t->dots[s].first : 0, w = has ? t->dots[s].second : 0;
                for (size_t k = 0; k < 4; ++k) {
                    l[4 * j + k] = static_cast<uint16_t>(256 - w);
                    l[16 + 4 * j + k] = static_cast<uint16_t>((((colour >> (8 * k)) & 0xFF) * w) >> 8);
                }
            }
            program.lanes.insert(program.lanes.end(), l.begin(), l.end());
        }
        program.quads.push_back(q);
        include(program.destBounds, x, y, 4);
        if (q.fill)
            include(program.sourceBounds, x, y, 6);
    }
    // Groups never overlap, so they may be drawn in any order: those of one
    // kind and length follow one another, and the drawing loops take the
    // same branches group after group.
    std::stable_sort(program.quads.begin(), program.quads.end(), [](const MaskProgram::Quad& a, const MaskProgram::Quad& b) {
        return a.fill != b.fill ? a.fill < b.fill : a.steps < b.steps;
    });
    for (size_t i = 0; i < program.quads.size(); ++i) {
        const MaskProgram::Quad& q = program.quads[i];
        if (program.runs.empty() || program.runs.back().fill != q.fill || program.runs.back().steps != q.steps)
            program.runs.push_back({q.fill, q.steps, static_cast<int32_t>(i), static_cast<int32_t>(i)});
        ++program.runs.back().end;
    }
    program.usable = true;
}

bool maskProgramFits(const MaskProgram& program, const Surface& dest, int32_t destX, int32_t destY, const Surface* source,
                     int32_t srcX, int32_t srcY, const Rect& clip)
{
    if (!program.usable || !dest.pixels || dest.bitsPerPixel != 32)
        return false;
    // What the list touches must lie inside the clip; what the groups merely
    // read and write back, inside the image.
    const Rect t = offsetRect(program.touchedBounds, destX, destY);
    const Rect d = offsetRect(program.destBounds, destX, destY);
    if (!rectIsEmpty(d) && (intersectRects(t, intersectRects(clip, surfaceRect(dest))) != t || intersectRects(d, surfaceRect(dest)) != d))
        return false;
    if (rectIsEmpty(program.sourceBounds))
        return true;
    if (!source || !source->pixels || source->bitsPerPixel != 24)
        return false;
    const Rect s = offsetRect(program.sourceBounds, srcX, srcY);
    return intersectRects(s, surfaceRect(*source)) == s;
}

void drawMaskProgram(const MaskProgram& program, Surface& dest, int32_t destX, int32_t destY, const Surface& source,
                     int32_t srcX, int32_t srcY, PixelPath path)
{
    if (program.quads.empty())
        return;
    // Rows are bottom-up: one row down the image is one stride back.
    Addressing a{};
    a.destPixels = dest.pixels;
    a.destStride = dest.rowBytes;
    a.destOrigin = static_cast<ptrdiff_t>(dest.height - 1 - destY) * a.destStride + 4 * static_cast<ptrdiff_t>(destX);
    if (!rectIsEmpty(program.sourceBounds)) {
        a.sourcePixels = source.pixels;
        a.sourceStride = source.rowBytes;
        a.sourceOrigin = static_cast<ptrdiff_t>(source.height - 1 - srcY) * a.sourceStride + 3 * static_cast<ptrdiff_t>(srcX);
    }
    const Level level = levelFor(path);
#if defined(TILVERN_X86) && defined(__SSE2__)
    if (level == Level::avx2 || level == Level::avx512) {
        quadRunsAvx2(program, a);
        return;
    }
#endif
    for (const MaskProgram::Quad& q : program.quads) {
#if defined(TILVERN_X86) && defined(__SSE2__)
        if (level == Level::sse2) {
            quadSse2(q, quadLanes(program, q), a.dest(q), a.source(q));
            continue;
        }
#endif
        quadPortable(q, quadLanes(program, q), a.dest(q), a.source(q));
    }
}

void limitPixelLoops(PixelLoopLimit limit) { loopLimit = limit; }
