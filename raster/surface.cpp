// surface.cpp: allocation and the few block operations that every layer shares.
#include "raster/surface.h"

#include "raster/bytes.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <sys/mman.h>

namespace {

constexpr size_t hugePage = size_t{2} << 20;

} // namespace

void SurfaceMemoryFree::operator()(uint8_t* p) const { std::free(p); }

SurfaceStorage allocateSurfaceMemory(size_t bytes, bool clear)
{
    if (bytes == 0)
        return SurfaceStorage{};
    uint8_t* p = nullptr;
    if (bytes >= hugePage) {
        const size_t rounded = (bytes + hugePage - 1) / hugePage * hugePage;
        p = static_cast<uint8_t*>(std::aligned_alloc(hugePage, rounded));
#ifdef MADV_HUGEPAGE
        // The huge pages the block fills, and its last partial stretch too
        // when that fills three quarters of one: a huge page there makes at
        // most half a megabyte resident that nothing uses, where small pages
        // would cost hundreds of page faults (a 1920 × 1080 back buffer ends
        // 2 MB into its last huge page).
        if (p) {
            const size_t whole = bytes / hugePage * hugePage;
            ::madvise(p, bytes - whole >= hugePage / 4 * 3 ? rounded : whole, MADV_HUGEPAGE);
        }
#endif
    } else {
        p = static_cast<uint8_t*>(std::malloc(bytes));
    }
    if (p && clear)
        std::memset(p, 0, bytes);
    return SurfaceStorage(p);
}

bool createSurface(Surface& surface, int32_t width, int32_t height, int bitsPerPixel, int spareRows, bool clear)
{
    if (width <= 0 || height <= 0 || (bitsPerPixel != 32 && bitsPerPixel != 24 && bitsPerPixel != 8) || spareRows < 0)
        return false;
    // Refuse sizes whose byte count would not fit comfortably in memory arithmetic.
    const int64_t rowBytes = ((static_cast<int64_t>(width) * (bitsPerPixel / 8)) + 3) & ~int64_t{3};
    const int64_t rows = static_cast<int64_t>(height) + 2 * spareRows;
    if (rowBytes > (int64_t{1} << 30) || rows * rowBytes > (int64_t{1} << 34))
        return false;
    SurfaceStorage block = allocateSurfaceMemory(static_cast<size_t>(rows * rowBytes), clear);
    if (!block)
        return false;
    surface.width = width;
    surface.height = height;
    surface.rowBytes = static_cast<int32_t>(rowBytes);
    surface.bitsPerPixel = static_cast<uint16_t>(bitsPerPixel);
    surface.pixels = block.get() + spareRows * rowBytes;
    surface.storage = std::move(block);
    return true;
}

void freeSurface(Surface& surface)
{
    surface.storage.reset();
    surface.pixels = nullptr;
    surface.width = surface.height = surface.rowBytes = 0;
}

void fillRect(Surface& dst, const Rect& r, uint32_t pixel)
{
    Rect c;
    rectIntersect(c, r, surfaceRect(dst));
    if (rectIsEmpty(c) || !dst.pixels)
        return;
    for (int32_t y = c.top; y < c.bottom; ++y) {
        uint8_t* row = surfaceRow(dst, y);
        if (dst.bitsPerPixel == 32) {
            std::fill_n(reinterpret_cast<uint32_t*>(row) + c.left, c.width(), pixel);
        } else if (dst.bitsPerPixel == 24) {
            for (int32_t x = c.left; x < c.right; ++x)
                writeLe24(row + 3 * x, pixel);
        } else {
            std::memset(row + c.left, static_cast<int>(pixel & 0xFF), static_cast<size_t>(c.width()));
        }
    }
}

void copyRect(Surface& dst, int32_t dx, int32_t dy, const Surface& src, const Rect& srcRect)
{
    if (!dst.pixels || !src.pixels)
        return;
    // Clip the source rectangle to the source, then the destination to dst.
    Rect s;
    rectIntersect(s, srcRect, surfaceRect(src));
    if (rectIsEmpty(s))
        return;
    dx += s.left - srcRect.left;
    dy += s.top - srcRect.top;
    Rect d{dx, dy, dx + s.width(), dy + s.height()};
    Rect dc;
    rectIntersect(dc, d, surfaceRect(dst));
    if (rectIsEmpty(dc))
        return;
    const int32_t sx = s.left + (dc.left - d.left);
    const int32_t sy = s.top + (dc.top - d.top);
    const int32_t w = dc.width();
    const int srcBpp = src.bitsPerPixel / 8;
    const int dstBpp = dst.bitsPerPixel / 8;
    for (int32_t j = 0; j < dc.height(); ++j) {
        const uint8_t* in = surfaceRow(src, sy + j) + sx * srcBpp;
        uint8_t* out = surfaceRow(dst, dc.top + j) + dc.left * dstBpp;
        if (srcBpp == dstBpp) {
            std::memcpy(out, in, static_cast<size_t>(w * srcBpp));
        } else if (srcBpp == 3 && dstBpp == 4) {
            // Four bytes read at a time, the fourth masked off; the last pixel
            // of a row is read bytewise so no read leaves the row.
            uint32_t* out32 = reinterpret_cast<uint32_t*>(out);
            int32_t i = 0;
            for (; i + 1 < w; ++i) {
                uint32_t v;
                std::memcpy(&v, in + 3 * i, 4);
                out32[i] = v & 0x00FFFFFFu;
            }
            for (; i < w; ++i)
                out32[i] = readLe24(in + 3 * i);
        } else if (srcBpp == 4 && dstBpp == 3) {
            for (int32_t i = 0; i < w; ++i) {
                out[3 * i] = in[4 * i];
                out[3 * i + 1] = in[4 * i + 1];
                out[3 * i + 2] = in[4 * i + 2];
            }
        }
    }
}

namespace {

void plot(Surface& dst, int32_t x, int32_t y, uint32_t pixel)
{
    if (x < 0 || y < 0 || x >= dst.width || y >= dst.height)
        return;
    if (dst.bitsPerPixel == 32) {
        *pixelAt(dst, x, y) = pixel;
    } else if (dst.bitsPerPixel == 24) {
        writeLe24(surfaceRow(dst, y) + 3 * x, pixel);
    }
}

} // namespace

void drawLine(Surface& dst, int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t pixel)
{
    if (!dst.pixels)
        return;
    if (y0 == y1) {
        const int32_t step = x1 >= x0 ? 1 : -1;
        for (int32_t x = x0; x != x1; x += step)
            plot(dst, x, y0, pixel);
        return;
    }
    if (x0 == x1) {
        const int32_t step = y1 >= y0 ? 1 : -1;
        for (int32_t y = y0; y != y1; y += step)
            plot(dst, x0, y, pixel);
        return;
    }
    // Diagonal strokes are rare here (no caller draws one today); a plain
    // Bresenham walk that stops short of the end point keeps pen semantics.
    const int32_t adx = x1 > x0 ? x1 - x0 : x0 - x1;
    const int32_t ady = y1 > y0 ? y1 - y0 : y0 - y1;
    const int32_t sx = x1 > x0 ? 1 : -1;
    const int32_t sy = y1 > y0 ? 1 : -1;
    int32_t err = adx - ady;
    int32_t x = x0;
    int32_t y = y0;
    while (x != x1 || y != y1) {
        plot(dst, x, y, pixel);
        const int32_t e2 = 2 * err;
        if (e2 > -ady) {
            err -= ady;
            x += sx;
        }
        if (e2 < adx) {
            err += adx;
            y += sy;
        }
    }
}

namespace {

template <typename Op>
void combineRect(Surface& dst, int32_t dx, int32_t dy, const Surface& src, const Rect& srcRect, Op op)
{
    if (!dst.pixels || !src.pixels || dst.bitsPerPixel != 32 || src.bitsPerPixel != 32)
        return;
    Rect s;
    rectIntersect(s, srcRect, surfaceRect(src));
    if (rectIsEmpty(s))
        return;
    // The same corner of the clipped source lands on the destination.
    const int64_t x0 = int64_t{dx} + s.left - srcRect.left;
    const int64_t y0 = int64_t{dy} + s.top - srcRect.top;
    const int64_t left = std::max<int64_t>(x0, 0);
    const int64_t top = std::max<int64_t>(y0, 0);
    const int64_t right = std::min<int64_t>(x0 + s.width(), dst.width);
    const int64_t bottom = std::min<int64_t>(y0 + s.height(), dst.height);
    for (int64_t y = top; y < bottom; ++y) {
        const auto* in = reinterpret_cast<const uint32_t*>(surfaceRow(src, static_cast<int32_t>(s.top + (y - y0))));
        auto* out = reinterpret_cast<uint32_t*>(surfaceRow(dst, static_cast<int32_t>(y)));
        for (int64_t x = left; x < right; ++x)
            out[x] = op(out[x], in[s.left + (x - x0)]);
    }
}

} // namespace

void andRect(Surface& dst, int32_t dx, int32_t dy, const Surface& src, const Rect& srcRect)
{
    combineRect(dst, dx, dy, src, srcRect, [](uint32_t d, uint32_t s) { return d & s; });
}

void xorRect(Surface& dst, int32_t dx, int32_t dy, const Surface& src, const Rect& srcRect)
{
    combineRect(dst, dx, dy, src, srcRect, [](uint32_t d, uint32_t s) { return d ^ s; });
}
