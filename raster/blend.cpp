// blend.cpp: weighted pixel blends on packed 16-bit lanes, and the span, line and run drawing built on them.
#include "raster/blend.h"

#include "raster/bytes.h"
#include "raster/numeric.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

inline uint32_t scalarBlend(uint32_t dest, uint32_t source, int weight)
{
    uint32_t out = 0;
    for (int k = 0; k < 32; k += 8) {
        const int32_t s = static_cast<int32_t>((source >> k) & 0xFF);
        const int32_t d = static_cast<int32_t>((dest >> k) & 0xFF);
        out |= static_cast<uint32_t>(blendByte(s, d, weight)) << k;
    }
    return out;
}

#if defined(__SSE2__)
// Bytes widened to 16-bit lanes against zero, each product shifted on its
// own, the sum packed back with unsigned saturation: the byte rule exactly,
// since a product of a byte and at most 256 fits a 16-bit lane.
inline uint32_t packedBlend(uint32_t dest, uint32_t source, int weight)
{
    const __m128i zero = _mm_setzero_si128();
    // The two weights add up to 256 in each lane. With w = 64, a source byte of 200 and a dest
    // byte of 100 give (200 × 64 >> 8) + (100 × 192 >> 8) = 50 + 75 = 125.
    const __m128i w = _mm_set1_epi16(static_cast<short>(weight256(weight)));
    const __m128i rest = _mm_sub_epi16(_mm_set1_epi16(256), w);
    const __m128i s = _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(source)), zero);
    const __m128i d = _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(dest)), zero);
    // The shift must be the logical one: a product can reach 255 × 256 = 65280, which an
    // arithmetic shift would take as negative. Each product loses its fraction separately, so
    // blending 255 with 255 at w = 64 gives 63 + 191 = 254.
    const __m128i sum = _mm_add_epi16(_mm_srli_epi16(_mm_mullo_epi16(s, w), 8), _mm_srli_epi16(_mm_mullo_epi16(d, rest), 8));
    return static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(sum, zero)));
}
#else
inline uint32_t packedBlend(uint32_t dest, uint32_t source, int weight) { return scalarBlend(dest, source, weight); }
#endif

inline uint32_t loadPicturePixel(const uint8_t* p) { return readLe24(p); }

// Does no bounds check: x and y must already be clipped to the surface.
inline uint32_t* destPixel(const Surface& s, int32_t x, int32_t y)
{
    return reinterpret_cast<uint32_t*>(surfaceRow(s, y)) + x;
}

inline const uint8_t* sourcePixel(const Surface& s, int32_t x, int32_t y)
{
    return surfaceRow(s, y) + 3 * static_cast<ptrdiff_t>(x);
}

// n 3-byte picture pixels to 32-bit pixels (fourth byte 0): four pixels
// from three whole words at a time, never reading past the last pixel.
inline void copyPictureRow(uint8_t* to, const uint8_t* from, int64_t n)
{
    for (; n >= 4; n -= 4, from += 12, to += 16) {
        uint32_t w[3];
        std::memcpy(w, from, 12);
        // With little-endian words the twelve bytes b0 to b11 split as b0–b2, b3–b5, b6–b8 and
        // b9–b11. The second pixel, for example, takes b3 from the top of w[0] and b4, b5 from the
        // bottom of w[1].
        const uint32_t p[4] = {w[0] & 0xFFFFFF, (w[0] >> 24) | ((w[1] & 0xFFFF) << 8), (w[1] >> 16) | ((w[2] & 0xFF) << 16),
                               w[2] >> 8};
        std::memcpy(to, p, 16);
    }
    for (; n > 0; --n, from += 3, to += 4) {
        const uint32_t p = loadPicturePixel(from);
        std::memcpy(to, &p, 4);
    }
}

// Copied out with memcpy, so the entries in the block need no particular alignment.
inline SpanEntry entryAt(const SpanBlock& block, int32_t k)
{
    SpanEntry e;
    std::memcpy(&e, block.entries + static_cast<size_t>(k) * spanEntryBytes, spanEntryBytes);
    return e;
}

// Four successive entries share one colour: entries 0 to 3 use the first, and entry 6 uses the
// second, at byte 4.
inline uint32_t dotColourAt(const SpanBlock& block, int32_t k)
{
    uint32_t c;
    std::memcpy(&c, block.colours + (static_cast<size_t>(k) >> 2) * 4, 4);
    return c;
}

// clip ∩ the surface, in 64 bits so that offsets far outside stay exact.
struct Clip64 {
    int64_t left, top, right, bottom;
    bool holds(int64_t x, int64_t y) const { return left <= x && x < right && top <= y && y < bottom; }
    // The run clamp below assumes left ≤ right: an inverted clip would turn
    // it into a copy of the pixels between right and left.
    bool empty() const { return left >= right || top >= bottom; }
};

// A clip wholly outside the surface comes back inverted rather than corrected: left 700 on a
// surface 640 wide gives 700 to 640. Callers must therefore test empty() before drawing.
Clip64 clipTo(const Rect& clip, const Surface& s)
{
    return {std::max<int64_t>(clip.left, 0), std::max<int64_t>(clip.top, 0), std::min<int64_t>(clip.right, s.width),
            std::min<int64_t>(clip.bottom, s.height)};
}

bool usable(const Surface& s, int bits)
{
    return s.pixels && s.bitsPerPixel == bits && s.width > 0 && s.height > 0;
}

} // namespace

// Only the low byte of the weight counts, here and in the other public blends: 256 acts as 0.
uint32_t blendWordScalar(uint32_t dest, uint32_t source, int weight) { return scalarBlend(dest, source, weight & 0xFF); }

uint32_t blendWordPacked(uint32_t dest, uint32_t source, int weight) { return packedBlend(dest, source, weight & 0xFF); }

bool blendIsPacked()
{
#if defined(__SSE2__)
    return true;
#else
    return false;
#endif
}

void blendColour(uint32_t* pixel, uint32_t colour, int weight) { *pixel = packedBlend(*pixel, colour, weight & 0xFF); }

void blendPixel(uint32_t* pixel, const uint8_t* source, int weight)
{
    *pixel = packedBlend(*pixel, loadPicturePixel(source), weight & 0xFF);
}

// Draws the blocks in list order, so later ones land on top of earlier ones. Outline blocks blend
// their own colours and need no source; the other blocks take pixels from a 24-bit source and are
// skipped without one. Entry coordinates are relative to destX, destY in the destination and to
// srcX, srcY in the source.
void drawSpanList(Surface& dest, const Surface* source, int32_t destX, int32_t destY, int32_t srcX, int32_t srcY,
                  SpanListView list, const Rect& clip)
{
    if (!usable(dest, 32))
        return;
    const Clip64 dotClip = clipTo(clip, dest);
    Clip64 fillClip = dotClip;
    const bool haveSource = source && usable(*source, 24);
    // With destX = 100, srcX = 30 and a source 50 wide, dx is 70 and the fill is limited to
    // columns 70 to 119. Column 75 then reads source column 5.
    if (haveSource) {
        // Destination pixels whose source pixel exists.
        const int64_t dx = int64_t{destX} - srcX, dy = int64_t{destY} - srcY;
        fillClip.left = std::max(fillClip.left, dx);
        fillClip.top = std::max(fillClip.top, dy);
        fillClip.right = std::min(fillClip.right, dx + source->width);
        fillClip.bottom = std::min(fillClip.bottom, dy + source->height);
    }
    const int64_t toSourceX = int64_t{srcX} - destX, toSourceY = int64_t{srcY} - destY;
    // fillClip only ever shrinks from dotClip, so an empty dotClip leaves nothing to draw of
    // either kind.
    if (dotClip.empty())
        return;

    uint32_t offset = 0;
    SpanBlock block;
    while (nextSpanBlock(list, offset, block)) {
        if (block.kind == SpanKind::outline) {
            // Row y lies (height − 1 − y) rows above the first byte.
            uint8_t* const topRow = dest.pixels + static_cast<ptrdiff_t>(dest.height - 1) * dest.rowBytes;
            for (int32_t k = 0; k < block.count; ++k) {
                const SpanEntry e = entryAt(block, k);
                const int64_t x = e.x + int64_t{destX}, y = e.y + int64_t{destY};
                // Tested before the pixel's address is formed, so an entry outside the clip never
                // yields a pointer.
                if (!dotClip.holds(x, y))
                    continue;
                uint32_t* pixel = reinterpret_cast<uint32_t*>(topRow - y * dest.rowBytes) + x;
                *pixel = packedBlend(*pixel, dotColourAt(block, k), e.value & 0xFF);
            }
            continue;
        }
        // Goes on to the next block instead of ending, because a later outline block can still be
        // drawn.
        if (!haveSource || fillClip.empty())
            continue;
        for (int32_t k = 0; k < block.count; ++k) {
            const SpanEntry e = entryAt(block, k);
            const int64_t y = e.y + int64_t{destY};
            if (y < fillClip.top || y >= fillClip.bottom)
                continue;
            const int64_t x = e.x + int64_t{destX};
            // Both narrowings keep the value: the test above holds y inside the destination and y
            // + toSourceY inside the source.
            const auto row = static_cast<int32_t>(y);
            const auto sourceRow = static_cast<int32_t>(y + toSourceY);
            // With the run bit set, the low 15 bits are a length in pixels; otherwise the value is
            // the weight of a single pixel.
            if (e.value & spanRunBit) {
                // Only the run's ends are clamped; the pixels between are copied as they are.
                const int64_t start = std::min(std::max(x, fillClip.left), fillClip.right);
                // A run at x = −5 of length 12 against a clip of 0 to 640 becomes 0 to 7. One at x
                // = −20 ends up as 0 to 0 and is skipped. The source address is taken from the
                // clamped start, so the cut pixels are passed over there too.
                const int64_t end = std::max(std::min(x + (e.value & 0x7FFF), fillClip.right), fillClip.left);
                if (start >= end)
                    continue;
                copyPictureRow(reinterpret_cast<uint8_t*>(destPixel(dest, static_cast<int32_t>(start), row)),
                               sourcePixel(*source, static_cast<int32_t>(start + toSourceX), sourceRow), end - start);
            } else if (x >= fillClip.left && x < fillClip.right) {
                blendPixel(destPixel(dest, static_cast<int32_t>(x), row),
                           sourcePixel(*source, static_cast<int32_t>(x + toSourceX), sourceRow), e.value);
            }
        }
    }
}

// Both end points are drawn, in either order. Unless y0 equals y1 the line is vertical at x0 and
// x1 is ignored; equal end points give one pixel.
void drawAxisLine(Surface& dest, int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t colour, const Rect& clip)
{
    if (!usable(dest, 32))
        return;
    const Clip64 c = clipTo(clip, dest);
    if (c.empty())
        return;
    const uint32_t pixel = pixelFromRgb(colour);
    if (y0 == y1) {
        if (x0 > x1)
            std::swap(x0, x1);
        if (y0 < c.top || y0 >= c.bottom || x0 >= c.right || x1 < c.left)
            return;
        const auto from = static_cast<int32_t>(std::max<int64_t>(x0, c.left));
        // The line's end is inclusive but the clip's right edge is not, hence the − 1: a line from
        // 10 to 3 in a clip of 5 to 8 fills columns 5 to 7.
        const auto to = static_cast<int32_t>(std::min<int64_t>(x1, c.right - 1));
        std::fill(destPixel(dest, from, y0), destPixel(dest, to, y0) + 1, pixel);
        return;
    }
    if (y0 > y1)
        std::swap(y0, y1);
    if (x0 < c.left || x0 >= c.right || y0 >= c.bottom || y1 < c.top)
        return;
    const auto from = static_cast<int32_t>(std::max<int64_t>(y0, c.top));
    const auto to = static_cast<int32_t>(std::min<int64_t>(y1, c.bottom - 1));
    for (int32_t y = from; y <= to; ++y)
        *destPixel(dest, x0, y) = pixel;
}

// Repeats the same (offset, length) pairs on each row, without clipping: the caller must keep them
// inside both rows. Offsets count pixels, so a run at 5 of length 3 reads 9 bytes from source byte
// 15 and writes 12 from destination byte 20.
void copyPixelRuns(uint8_t* destRow, const uint8_t* srcRow, int32_t destStride, int32_t srcStride, int32_t rowCount,
                   int32_t runCount, const int32_t* runs)
{
    for (int32_t row = 0; row < rowCount; ++row) {
        for (int32_t k = 0; k < runCount; ++k) {
            const int32_t offset = runs[2 * k], length = runs[2 * k + 1];
            copyPictureRow(destRow + 4 * static_cast<ptrdiff_t>(offset), srcRow + 3 * static_cast<ptrdiff_t>(offset), length);
        }
        // Positive strides step back in memory, which is one row down the image in the bottom-up
        // layout drawSpanList uses.
        destRow -= destStride;
        srcRow -= srcStride;
    }
}
