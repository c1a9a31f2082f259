// bmp.cpp: BMP headers built from sizes, and information headers, palettes and pixels read back, all from bytes.
#include "raster/bmp.h"

#include "raster/bytes.h"

#include <climits>

namespace {

// Works in two directions. Going out, an image's size and palette become header and palette bytes.
// Coming in, readBmpHeaders checks the file header and hands the rest to readDibHeader, which
// fills a DibLayout; decodeDibColours then turns that layout and the bytes into a 32-bit surface
// through pixelOf. The layout's pixelsAt is an offset into the span it was read from, so decoding
// needs that same span. Header and palette are checked while reading, the pixel range only when
// decoding.
constexpr uint32_t infoHeaderBytes = 40;
constexpr uint32_t compressionNone = 0;
constexpr uint32_t compressionBitFields = 3;

// Every read goes through these, so a length taken from the data is always
// compared with what is really there before it is used.
bool inside(std::span<const std::byte> b, size_t at, size_t n) { return at <= b.size() && n <= b.size() - at; }
// Neither u16 nor u32 checks its range: a call to inside must already cover the bytes.
uint32_t u16(std::span<const std::byte> b, size_t at) { return readLe16(&b[at]); }
uint32_t u32(std::span<const std::byte> b, size_t at) { return readLe32(&b[at]); }

bool supportedDepth(uint32_t bits) { return bits == 1 || bits == 4 || bits == 8 || bits == 24 || bits == 32; }

// Reads the palette of count entries (blue, green, red, unused) at `at`.
bool readPalette(std::span<const std::byte> b, size_t at, size_t count, std::vector<uint32_t>& palette)
{
    if (!inside(b, at, count * 4))
        return false;
    palette.resize(count);
    for (size_t i = 0; i < count; ++i)
        palette[i] = u32(b, at + 4 * i) & 0x00FFFFFF;
    return true;
}

// Pixel x of a packed row as a palette index or a 0x00RRGGBB value; false
// for an index beyond the palette.
bool pixelOf(const DibLayout& d, std::span<const std::byte> row, int32_t x, uint32_t& out)
{
    // Packed pixels run from the high bits down. At 1 bit, x = 10 is byte 1 shifted right by 5; at
    // 4 bits, x = 5 is the low half of byte 2.
    const size_t ux = static_cast<size_t>(x);
    uint32_t index = 0;
    switch (d.bitsPerPixel) {
    case 1: index = (static_cast<uint32_t>(row[ux / 8]) >> (7 - ux % 8)) & 1; break;
    case 4: index = (static_cast<uint32_t>(row[ux / 2]) >> (ux % 2 == 0 ? 4 : 0)) & 0xF; break;
    case 8: index = static_cast<uint32_t>(row[ux]); break;
    case 24: out = readLe24(&row[3 * ux]); return true;
    default: out = u32(row, 4 * ux); return true; // the fourth byte is kept for icons
    }
    // A header may declare fewer colours than the depth can index, so an index that fits the depth
    // can still miss the palette.
    if (index >= d.palette.size())
        return false;
    out = d.palette[index];
    return true;
}

} // namespace

std::array<uint8_t, bmpHeaderBytes> bmpHeader(int32_t width, int32_t height, int bitsPerPixel,
                                              BmpResolution resolution, bool stateImageSize)
{
    // Zeroed first, so fields not written below, compression among them, stay 0.
    std::array<uint8_t, bmpHeaderBytes> h{};
    const uint32_t paletteBytes = bitsPerPixel == 8 ? 4u * bmpPaletteEntries : 0u;
    // Worked out in 64 bits so that a large width cannot overflow. Width 5 at 24 bits has 15 pixel
    // bytes: (15 + 3) with the low two bits cleared is 16.
    const uint64_t rowLength = ((static_cast<uint64_t>(width) * static_cast<uint64_t>(bitsPerPixel / 8)) + 3) & ~uint64_t{3};
    const uint32_t offset = bmpHeaderBytes + paletteBytes;
    const uint64_t imageBytes = rowLength * static_cast<uint64_t>(height);
    h[0] = 'B';
    h[1] = 'M';
    writeLe32(&h[2], static_cast<uint32_t>(offset + imageBytes));
    // 54 without a palette, 54 + 1024 = 1078 with one.
    writeLe32(&h[10], offset);
    writeLe32(&h[14], infoHeaderBytes);
    writeLe32(&h[18], static_cast<uint32_t>(width));
    writeLe32(&h[22], static_cast<uint32_t>(height));
    writeLe16(&h[26], 1);
    writeLe16(&h[28], static_cast<uint32_t>(bitsPerPixel));
    if (stateImageSize)
        writeLe32(&h[34], static_cast<uint32_t>(imageBytes));
    writeLe32(&h[38], static_cast<uint32_t>(resolution.xPixelsPerMetre));
    writeLe32(&h[42], static_cast<uint32_t>(resolution.yPixelsPerMetre));
    writeLe32(&h[46], bitsPerPixel == 8 ? static_cast<uint32_t>(bmpPaletteEntries) : 0u);
    return h;
}

BmpPalette greyPalette()
{
    BmpPalette p{};
    // The multiplication repeats i in three bytes: 0x80 gives 0x808080.
    for (uint32_t i = 0; i < p.size(); ++i)
        p[i] = i * 0x010101u;
    return p;
}

std::array<uint8_t, 4 * bmpPaletteEntries> bmpPaletteBytes(const BmpPalette& palette)
{
    std::array<uint8_t, 4 * bmpPaletteEntries> out{};
    for (size_t i = 0; i < palette.size(); ++i)
        writeLe32(&out[4 * i], palette[i] & 0x00FFFFFF);
    return out;
}

// Rounds bits up to whole 32-bit words: width 33 at 1 bit gives 64 / 32 = 2 words, 8 bytes.
size_t dibRowBytes(int32_t width, uint32_t bits) { return ((static_cast<size_t>(width) * bits + 31) / 32) * 4; }

std::optional<DibLayout> readDibHeader(std::span<const std::byte> b, size_t at, int32_t heightDivisor, DibLimits limits)
{
    if (!inside(b, at, infoHeaderBytes))
        return std::nullopt;
    const uint32_t headerSize = u32(b, at);
    // The size field is held to three known values before it serves as a length.
    if ((headerSize != 40 && headerSize != 108 && headerSize != 124) || !inside(b, at, headerSize))
        return std::nullopt;
    DibLayout d;
    d.width = static_cast<int32_t>(u32(b, at + 4));
    const int32_t rawHeight = static_cast<int32_t>(u32(b, at + 8));
    const uint32_t planes = u16(b, at + 12);
    const uint32_t bits = u16(b, at + 14);
    const uint32_t compression = u32(b, at + 16);
    const uint32_t coloursUsed = u32(b, at + 32);
    // Widths of 2^31 and above turn negative in the cast and fail here. INT32_MIN is refused
    // because negating it below would overflow.
    if (d.width <= 0 || d.width > limits.side || rawHeight == 0 || rawHeight == INT32_MIN || planes != 1 ||
        !supportedDepth(bits))
        return std::nullopt;
    d.topDown = rawHeight < 0;
    const int32_t rows = d.topDown ? -rawHeight : rawHeight;
    // With a divisor of 2, a stored height of 64 means 32 colour rows; an odd one is refused.
    if (rows % heightDivisor != 0 || (heightDivisor != 1 && d.topDown))
        return std::nullopt;
    d.height = rows / heightDivisor;
    if (d.height > limits.side || int64_t{d.width} * d.height > limits.pixels)
        return std::nullopt;
    d.bitsPerPixel = static_cast<uint16_t>(bits);
    d.rowBytes = dibRowBytes(d.width, bits);

    size_t after = at + headerSize;
    if (compression == compressionBitFields) {
        // Only the usual 8-8-8 layout is read; the masks follow a short
        // header and sit inside the longer ones.
        const size_t masksAt = at + 40;
        // A 40-byte header ends where the masks begin, so their 12 bytes need their own check and
        // push the palette back. The longer headers were checked whole above.
        if (headerSize == 40) {
            if (!inside(b, after, 12))
                return std::nullopt;
            after += 12;
        }
        // These masks match the 0x00RRGGBB order that u32 yields, so pixelOf needs no shifting for
        // them.
        if (bits != 32 || u32(b, masksAt) != 0x00FF0000 || u32(b, masksAt + 4) != 0x0000FF00 ||
            u32(b, masksAt + 8) != 0x000000FF)
            return std::nullopt;
    } else if (compression != compressionNone) {
        return std::nullopt;
    }
    if (bits <= 8) {
        const size_t most = size_t{1} << bits;
        // Zero stands for the full palette, 256 entries at 8 bits. The limit below is tested
        // before readPalette allocates anything.
        const size_t count = coloursUsed == 0 ? most : coloursUsed;
        if (count > most || !readPalette(b, after, count, d.palette))
            return std::nullopt;
        after += count * 4;
    }
    d.pixelsAt = after;
    return d;
}

std::optional<DibLayout> readBmpHeaders(std::span<const std::byte> b, DibLimits limits)
{
    if (!inside(b, 0, bmpFileHeaderBytes) || b[0] != std::byte{'B'} || b[1] != std::byte{'M'})
        return std::nullopt;
    const size_t pixelsAt = u32(b, 10);
    std::optional<DibLayout> d = readDibHeader(b, bmpFileHeaderBytes, 1, limits);
    // A gap between palette and pixels is accepted; an offset inside the headers or palette is
    // not.
    if (!d || pixelsAt < d->pixelsAt)
        return std::nullopt;
    d->pixelsAt = pixelsAt;
    return d;
}

bool decodeDibColours(std::span<const std::byte> b, const DibLayout& d, Surface& surface)
{
    const size_t total = d.rowBytes * static_cast<size_t>(d.height);
    if (!inside(b, d.pixelsAt, total))
        return false;
    // Decoded into a local surface, so that a bad palette index halfway through leaves the
    // caller's as it was.
    Surface s;
    if (!createSurface(s, d.width, d.height, 32))
        return false;
    for (int32_t y = 0; y < d.height; ++y) {
        // Bottom-up images store the last row first: with height 3, y = 0 reads stored row 2.
        const int32_t stored = d.topDown ? y : d.height - 1 - y;
        std::span<const std::byte> row = b.subspan(d.pixelsAt + static_cast<size_t>(stored) * d.rowBytes, d.rowBytes);
        uint32_t* out = reinterpret_cast<uint32_t*>(surfaceRow(s, y));
        for (int32_t x = 0; x < d.width; ++x)
            if (!pixelOf(d, row, x, out[x]))
                return false;
    }
    surface = std::move(s);
    return true;
}
