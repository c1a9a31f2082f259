// printRaster.cpp: gathering stretched blocks of a print job into tiles, and the one image made from them.
#include "platform/qt/printRaster.h"

#include "raster/bytes.h"

#include <algorithm>
#include <new>

namespace qtBackend {

namespace {

// Gathers many stretched pixel blocks of a page into one image. reset sizes the page and drops old
// tiles, stretch samples each block into 256-pixel tiles and grows the drawn rectangle, and take
// copies that rectangle out and leaves the raster empty for more. Pixels are held with a zero top
// byte, which becomes 0xFF only on the way out. Until reset gives a size the page is 0 by 0 and
// stretch draws nothing.
constexpr uint32_t paper = 0x00FFFFFF;

// Pages beyond this are no page: 2^16 pixels is over 27 inches at 2400 dpi.
constexpr int32_t largestSide = 1 << 16;

} // namespace

void PrintRaster::reset(int32_t w, int32_t h)
{
    width = std::clamp(w, 0, largestSide);
    height = std::clamp(h, 0, largestSide);
    // Rounds up so that a partial tile at the right or bottom edge has a slot: a width of 600
    // gives (600 + 255) / 256 = 3 tiles.
    tilesX = (width + tileSize - 1) / tileSize;
    tilesY = (height + tileSize - 1) / tileSize;
    // Clearing first destroys the old tiles; resize alone would keep them, pixels included, when
    // the count stays the same.
    tiles.clear();
    tiles.resize(static_cast<size_t>(tilesX) * static_cast<size_t>(tilesY));
    drawn = {};
}

// Makes the tile on first use, all paper, since a block may cover only part of it. Returns null
// when memory runs out, and stretch then leaves that part of the block out. The indexes are not
// checked: they must lie on the page, which stretch ensures by clipping.
uint32_t* PrintRaster::tile(int32_t tx, int32_t ty)
{
    std::unique_ptr<uint32_t[]>& t = tiles[static_cast<size_t>(ty) * static_cast<size_t>(tilesX) + static_cast<size_t>(tx)];
    if (!t) {
        t.reset(new (std::nothrow) uint32_t[tileSize * tileSize]);
        if (t)
            std::fill_n(t.get(), tileSize * tileSize, paper);
    }
    return t.get();
}

void PrintRaster::stretch(const Surface& src, const Rect& srcRect, const Rect& pageRect)
{
    if (!src.pixels || src.width <= 0 || src.height <= 0 || (src.bitsPerPixel != 32 && src.bitsPerPixel != 24))
        return;
    // Widened before subtracting, as the distance between two int32_t edges can overflow 32 bits.
    // A mirrored or empty rectangle on either side draws nothing.
    const int64_t dw = int64_t{pageRect.right} - pageRect.left;
    const int64_t dh = int64_t{pageRect.bottom} - pageRect.top;
    const int64_t sw = int64_t{srcRect.right} - srcRect.left;
    const int64_t sh = int64_t{srcRect.bottom} - srcRect.top;
    if (dw <= 0 || dh <= 0 || sw <= 0 || sh <= 0)
        return;
    Rect clip;
    rectIntersect(clip, pageRect, Rect{0, 0, width, height});
    if (rectIsEmpty(clip))
        return;
    // The source column of every destination column, and of every row below:
    // the nearest-neighbour rule of a plain stretching copy. A source
    // rectangle reaching past the surface repeats its edge.
    std::vector<int32_t> columns(static_cast<size_t>(clip.width()));
    for (int32_t i = 0; i < clip.width(); ++i) {
        // The offset counts from pageRect, not from the clip, so a block hanging off the page
        // keeps its scale: with pageRect.left −2, dw 4, sw 2 and srcRect.left 0, the first visible
        // column reads source column 2 * 2 / 4 = 1.
        const int64_t sx = srcRect.left + (int64_t{clip.left + i} - pageRect.left) * sw / dw;
        columns[static_cast<size_t>(i)] = static_cast<int32_t>(std::clamp<int64_t>(sx, 0, src.width - 1));
    }
    const bool wide = src.bitsPerPixel == 32;
    // A clamped sy is never −1, so the first row is always sampled and y - 1 below stays inside
    // the clip.
    int64_t previousSy = -1;
    for (int32_t y = clip.top; y < clip.bottom; ++y) {
        const int64_t sy = std::clamp<int64_t>(srcRect.top + (int64_t{y} - pageRect.top) * sh / dh, 0, src.height - 1);
        const uint8_t* row = surfaceRow(src, static_cast<int32_t>(sy));
        const int32_t ty = y / tileSize;
        const int32_t within = y % tileSize;
        // An enlarged block repeats its rows: copy the row above instead of sampling again.
        const bool repeat = sy == previousSy;
        previousSy = sy;
        // Goes along the row in runs that end at tile borders: from 200 to 600 they are 200 to
        // 256, 256 to 512 and 512 to 600.
        for (int32_t x = clip.left; x < clip.right;) {
            const int32_t tx = x / tileSize;
            const int32_t end = std::min(clip.right, (tx + 1) * tileSize);
            uint32_t* out = tile(tx, ty);
            if (out && repeat) {
                const uint32_t* above = tile(tx, (y - 1) / tileSize);
                if (above) {
                    std::copy(above + ((y - 1) % tileSize) * tileSize + x % tileSize,
                              above + ((y - 1) % tileSize) * tileSize + x % tileSize + (end - x),
                              out + within * tileSize + x % tileSize);
                    x = end;
                    continue;
                }
            }
            if (out) {
                out += within * tileSize;
                for (int32_t xx = x; xx < end; ++xx) {
                    const int32_t sx = columns[static_cast<size_t>(xx - clip.left)];
                    const uint32_t pixel = wide ? (reinterpret_cast<const uint32_t*>(row)[sx] & 0x00FFFFFF)
                                                : readLe24(row + 3 * sx);
                    out[xx % tileSize] = pixel;
                }
            }
            x = end;
        }
    }
    rectUnion(drawn, drawn, clip);
}

bool PrintRaster::empty() const
{
    return rectIsEmpty(drawn);
}

Rect PrintRaster::bounds() const
{
    return drawn;
}

void PrintRaster::take(uint8_t* rows, ptrdiff_t stride)
{
    const Rect b = drawn;
    drawn = {};
    if (rectIsEmpty(b) || !rows) {
        reset(width, height);
        return;
    }
    // Tile row by tile row, freeing each row once copied, so the tiles and
    // the image are never both whole in memory.
    for (int32_t ty = b.top / tileSize; ty * tileSize < b.bottom; ++ty) {
        const int32_t y0 = std::max(b.top, ty * tileSize);
        const int32_t y1 = std::min(b.bottom, (ty + 1) * tileSize);
        for (int32_t tx = b.left / tileSize; tx * tileSize < b.right; ++tx) {
            const int32_t x0 = std::max(b.left, tx * tileSize);
            const int32_t x1 = std::min(b.right, (tx + 1) * tileSize);
            std::unique_ptr<uint32_t[]>& t = tiles[static_cast<size_t>(ty) * static_cast<size_t>(tilesX) + static_cast<size_t>(tx)];
            for (int32_t y = y0; y < y1; ++y) {
                auto* out = reinterpret_cast<uint32_t*>(rows + (y - b.top) * stride) + (x0 - b.left);
                // An untouched tile inside the box comes out white without ever being allocated.
                if (!t) {
                    std::fill_n(out, x1 - x0, 0xFF000000u | paper);
                    continue;
                }
                const uint32_t* in = t.get() + (y - ty * tileSize) * tileSize + (x0 - tx * tileSize);
                for (int32_t x = 0; x < x1 - x0; ++x)
                    out[x] = 0xFF000000u | in[x];
            }
        }
        // Frees the full width of the tile row. drawn covers every stretch since the last take, so
        // no touched tile is left behind and later blocks start on fresh paper.
        for (int32_t tx = 0; tx < tilesX; ++tx)
            tiles[static_cast<size_t>(ty) * static_cast<size_t>(tilesX) + static_cast<size_t>(tx)].reset();
    }
}

} // namespace qtBackend
