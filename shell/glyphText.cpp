// glyphText.cpp: glyph outlines from fonts or the glyph resource turned into paths, drawn as text, blurred and given a glow.
#include "shell/glyphText.h"

#include "platform/common/common.h"
#include "raster/blend.h"
#include "raster/bytes.h"
#include "raster/numeric.h"
#include "raster/rasteriser.h"
#include "resources/archive.h"
#include "resources/resourceIds.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

// A glyph record: code, outline length n, the 20 metric bytes, n bytes of outline.
constexpr size_t recordHeaderBytes = 25;
// A contour: byte length (header included), type, start point.
constexpr size_t contourHeaderBytes = 16;
// A curve record: type and point count, then 8 bytes per point.
constexpr size_t curveHeaderBytes = 4;
constexpr size_t pointBytes = 8;
constexpr uint16_t polylineRecord = 1;

// The first code the font query answers; below it are control characters.
constexpr uint8_t firstGlyphCode = 14;

// 1/√(2π) as the weights have always been computed, to eight places.
constexpr double gaussNorm = 0.39894228;
// No saturated sum changes when a weight above this is lowered to it (see gaussianWeights).
constexpr double weightCap = 16777216.0;
// Spreads beyond this give radii no image has; it also keeps roundNearest in range.
constexpr double spreadLimit = 1.0e6;

uint32_t get32(std::span<const std::byte> b, size_t at) { return readLe32(&b[at]); }
uint16_t get16(std::span<const std::byte> b, size_t at) { return readLe16(&b[at]); }

// A 16.16 value: the fraction bits as a fraction, the rest as a signed integer.
double fromFixed(uint32_t v)
{
    const auto s = static_cast<int32_t>(v);
    return static_cast<double>(s & 0xFFFF) / 65536.0 + static_cast<double>(s >> 16);
}

PathPoint pointAt(std::span<const std::byte> b, size_t at) { return {fromFixed(get32(b, at)), fromFixed(get32(b, at + 4))}; }

PathPoint midpoint(PathPoint a, PathPoint b) { return {(a.x + b.x) / 2.0, (a.y + b.y) / 2.0}; }

// The cubic of the quadratic s, q, e: controls (s + 2q) / 3 and (e + 2q) / 3.
PathElement cubicOf(PathPoint s, PathPoint q, PathPoint e)
{
    return {PathKind::curve, s, {(s.x + 2.0 * q.x) / 3.0, (s.y + 2.0 * q.y) / 3.0},
            {(e.x + 2.0 * q.x) / 3.0, (e.y + 2.0 * q.y) / 3.0}};
}

// Appends the elements of every whole contour. A contour whose length or
// records do not fit is dropped with everything after it, so the bytes are
// never read past their end.
void appendOutline(std::span<const std::byte> data, std::vector<PathElement>& out)
{
    // Every point gives at most one element; each contour adds two more.
    out.reserve(out.size() + data.size() / pointBytes + 2);
    size_t at = 0;
    while (data.size() - at >= contourHeaderBytes) {
        const uint32_t length = get32(data, at);
        // The type word (always 24) is not checked: it says nothing the
        // length does not.
        if (length < contourHeaderBytes || length > data.size() - at)
            return;
        const size_t end = at + length;
        const size_t whole = out.size();
        const PathPoint start = pointAt(data, at + 8);
        PathPoint current = start;
        size_t r = at + contourHeaderBytes;
        while (r < end) {
            if (end - r < curveHeaderBytes) {
                out.resize(whole);
                return;
            }
            const uint16_t type = get16(data, r);
            const size_t count = get16(data, r + 2);
            r += curveHeaderBytes;
            if (count > (end - r) / pointBytes) {
                out.resize(whole);
                return;
            }
            if (type == polylineRecord) {
                for (size_t i = 0; i < count; ++i) {
                    const PathPoint p = pointAt(data, r + i * pointBytes);
                    out.push_back({PathKind::line, current, p, {}});
                    current = p;
                }
            } else if (count >= 2) {
                // Any type but a polyline is a quadratic B-spline: its on-curve
                // points are the midpoints between controls, and the last point.
                for (size_t i = 0; i + 1 < count; ++i) {
                    const PathPoint q = pointAt(data, r + i * pointBytes);
                    const PathPoint next = pointAt(data, r + (i + 1) * pointBytes);
                    const PathPoint e = i + 2 == count ? next : midpoint(q, next);
                    out.push_back(cubicOf(current, q, e));
                    current = e;
                }
            }
            r += count * pointBytes;
        }
        if (current != start)
            out.push_back({PathKind::line, current, start, {}});
        out.push_back({PathKind::close, start, {}, {}});
        at = end;
    }
}

int32_t elementCount(const std::vector<PathElement>& path)
{
    return static_cast<int32_t>(std::min<size_t>(path.size(), std::numeric_limits<int32_t>::max()));
}

GlyphMetrics metricsAt(std::span<const std::byte> b, size_t at)
{
    GlyphMetrics m;
    m.blackBoxX = get32(b, at);
    m.blackBoxY = get32(b, at + 4);
    m.originX = static_cast<int32_t>(get32(b, at + 8));
    m.originY = static_cast<int32_t>(get32(b, at + 12));
    m.cellIncX = static_cast<int16_t>(get16(b, at + 16));
    m.cellIncY = static_cast<int16_t>(get16(b, at + 18));
    return m;
}

// The first record of code in the glyph resource of the user's language.
int32_t loadResourceGlyph(uint8_t code, GlyphMetrics& metrics, std::vector<PathElement>& path)
{
    const std::span<const std::byte> glyphs = loadResource(ResourceType::glyphs, GlyphsId::victoryWords);
    size_t at = 0;
    while (glyphs.size() - at >= recordHeaderBytes) {
        const auto n = static_cast<int32_t>(get32(glyphs, at + 1));
        // A length beyond the end leaves no way to find the next record.
        if (n < 0 || static_cast<size_t>(n) > glyphs.size() - at - recordHeaderBytes)
            return -1;
        if (static_cast<uint8_t>(glyphs[at]) == code) {
            metrics = metricsAt(glyphs, at + 5);
            appendOutline(glyphs.subspan(at + recordHeaderBytes, static_cast<size_t>(n)), path);
            return elementCount(path);
        }
        at += recordHeaderBytes + static_cast<size_t>(n);
    }
    return -1;
}

// A saturating byte store.
uint8_t byteOf(int64_t v) { return static_cast<uint8_t>(std::clamp<int64_t>(v, 0, 255)); }

// The pixels x, y of an image row-major from the top: x + y × width.
size_t cell(int32_t x, int32_t y, int32_t width)
{
    return static_cast<size_t>(x) + static_cast<size_t>(y) * static_cast<size_t>(width);
}

// roundNearest(k × spread) for the blur and glow radii, or 0 when spread is unusable.
int32_t radiusFor(double spread, double factor)
{
    if (!std::isfinite(spread) || spread <= 0.0 || spread > spreadLimit)
        return 0;
    return roundNearest(factor * spread);
}

bool usableImage(const Surface& s) { return s.pixels && s.width > 0 && s.height > 0; }

} // namespace

FontId createEmSquareFont(const FontSpec& spec)
{
    const FontId probe = createFont(spec);
    if (probe == noFont)
        return noFont;
    const int32_t em = fontEmSquare(probe);
    destroyFont(probe);
    if (em <= 0)
        return noFont;
    FontSpec atEm = spec;
    atEm.height = -em;
    return createFont(atEm);
}

int32_t loadGlyphPath(FontId font, uint8_t code, GlyphMetrics& metrics, std::vector<PathElement>& path)
{
    metrics = {};
    path.clear();
    if (font == noFont)
        return loadResourceGlyph(code, metrics, path);
    if (code < firstGlyphCode)
        return 0;
    // No fixed buffers: the platform sizes the outline to the glyph and the
    // elements go into the caller's array, which keeps its capacity from one
    // glyph to the next. Nothing can overrun, and a caller that reuses its
    // array allocates nothing per glyph.
    const std::optional<GlyphOutline> glyph = glyphOutline(font, code);
    if (!glyph)
        return -1;
    metrics = glyph->metrics;
    appendOutline(glyph->outline, path);
    return elementCount(path);
}

std::vector<PathElement> outlineToPath(std::span<const std::byte> outline)
{
    std::vector<PathElement> path;
    appendOutline(outline, path);
    return path;
}

void drawOutlineText(FontId font, Surface& target, const Surface& colour, std::string_view text, int32_t topOffset,
                     double scaleX, double scaleY)
{
    if (text.empty() || !usableImage(target) || target.bitsPerPixel != 32 || !usableImage(colour))
        return;
    struct Glyph {
        GlyphMetrics metrics;
        std::vector<PathElement> path;
    };
    std::vector<Glyph> glyphs(text.size());
    for (size_t i = 0; i < text.size(); ++i)
        loadGlyphPath(font, static_cast<uint8_t>(text[i]), glyphs[i].metrics, glyphs[i].path);

    // 64 bits: metrics from a font are small, but nothing here may overflow.
    int64_t advance = 0;
    for (size_t i = 0; i + 1 < glyphs.size(); ++i)
        advance += glyphs[i].metrics.cellIncX;
    int64_t top = glyphs.front().metrics.originY;
    for (const Glyph& g : glyphs)
        top = std::max<int64_t>(top, g.metrics.originY);
    const GlyphMetrics& first = glyphs.front().metrics;
    const GlyphMetrics& last = glyphs.back().metrics;
    const int64_t textWidth = advance + last.originX + int64_t{last.blackBoxX} - first.originX;

    // The span drawing reads 3-byte pixels; a 32-bit colour image is copied
    // into one first (callers pass small black images).
    const Surface* source = &colour;
    Surface converted;
    if (colour.bitsPerPixel != 24) {
        if (!createSurface(converted, colour.width, colour.height, 24))
            return;
        copyRect(converted, 0, 0, colour, surfaceRect(colour));
        source = &converted;
    }

    // Both offsets centre the text; the colour image's is worked out with
    // the vertical scale, as the callers' images have always been placed.
    const int64_t centreX = (roundNearest(target.width / scaleX) - textWidth) >> 1;
    const int64_t centreSource = (roundNearest(target.width / scaleY) - textWidth) >> 1;
    const int32_t destX = roundNearest(static_cast<double>(centreX) * scaleX);
    const int32_t sourceX = roundNearest(static_cast<double>(centreSource) * scaleY);

    double pen = -static_cast<double>(first.originX);
    std::vector<PathElement> mapped;
    const auto map = [&](PathPoint p) { return PathPoint{(pen + p.x) * scaleX, (static_cast<double>(top) - p.y) * scaleY}; };
    for (const Glyph& g : glyphs) {
        if (!g.path.empty() && g.path.size() <= static_cast<size_t>(std::numeric_limits<int>::max())) {
            mapped.clear();
            for (const PathElement& e : g.path)
                mapped.push_back({e.kind, map(e.p0), map(e.p1), map(e.p2)});
            if (rasterisePath(mapped.data(), static_cast<int>(mapped.size()), 0, 0, false) != 0)
                drawSpanList(target, source, destX, topOffset, sourceX, topOffset, rasterisedList(), surfaceRect(target));
        }
        // Spaces have no path but still move the pen.
        pen += g.metrics.cellIncX;
    }
}

OutlineTextExtent measureOutlineText(FontId font, std::string_view text, double scaleX, double scaleY)
{
    if (text.empty())
        return {};
    GlyphMetrics metrics;
    std::vector<PathElement> path;
    int64_t advance = 0;
    int64_t top = 0;
    GlyphMetrics first;
    for (size_t i = 0; i < text.size(); ++i) {
        loadGlyphPath(font, static_cast<uint8_t>(text[i]), metrics, path);
        if (i == 0)
            first = metrics;
        top = std::max<int64_t>(top, metrics.originY);
        if (i + 1 < text.size())
            advance += metrics.cellIncX;
    }
    // As drawOutlineText lays the line out: from the first glyph's black box to the last one's.
    const int64_t width = advance + metrics.originX + int64_t{metrics.blackBoxX} - first.originX;
    return {static_cast<int32_t>(std::ceil(static_cast<double>(std::max<int64_t>(width, 0)) * scaleX)),
            static_cast<int32_t>(std::ceil(static_cast<double>(top) * scaleY))};
}

std::vector<int32_t> gaussianWeights(int32_t radius, double spread, double strength)
{
    if (radius < 1 || !std::isfinite(spread) || spread <= 0.0 || !std::isfinite(strength) || strength < 0.0)
        return {};
    std::vector<int32_t> weights;
    weights.reserve(2 * static_cast<size_t>(radius) - 1);
    for (int32_t i = -(radius - 1); i <= radius - 1; ++i) {
        const double d = static_cast<double>(i);
        const double w = 65536.0 * strength * gaussNorm / spread * std::exp(-(d * d) / (2.0 * spread * spread));
        // A weight of 2^24 or more saturates every byte it touches on its
        // own, so the cap keeps the sums in range and the results unchanged.
        weights.push_back(floorInt(std::min(w, weightCap)));
    }
    return weights;
}

void blurToHeightMap(Surface& image, double sigma)
{
    if (!usableImage(image) || (image.bitsPerPixel != 8 && image.bitsPerPixel != 24 && image.bitsPerPixel != 32))
        return;
    const int32_t width = image.width;
    const int32_t height = image.height;
    const int32_t bytes = image.bitsPerPixel / 8;
    const std::vector<int32_t> weights = gaussianWeights(radiusFor(sigma, 5.0), sigma, 1.0);
    const auto h = static_cast<int32_t>((weights.size() + 1) / 2);
    // The pixels at least h − 1 from every side; none when the image is too small.
    const bool interior = !weights.empty() && 2 * h - 1 <= width && 2 * h - 1 <= height;

    std::vector<uint8_t> work(interior ? cell(0, height, width) : 0);
    if (interior)
        for (int32_t y = h - 1; y <= height - h; ++y) {
            const uint8_t* row = surfaceRow(image, y);
            for (int32_t x = h - 1; x <= width - h; ++x) {
                int64_t sum = 0;
                const uint8_t* p = row + static_cast<ptrdiff_t>(x - (h - 1)) * bytes;
                for (const int32_t w : weights) {
                    sum += int64_t{w} * *p;
                    p += bytes;
                }
                work[cell(x, y, width)] = byteOf(sum >> 16);
            }
        }

    // Every row of the old layout is cleared; the height map then takes the
    // first width × height bytes of the same block.
    std::memset(image.pixels, 0, static_cast<size_t>(image.rowBytes) * static_cast<size_t>(height));
    image.bitsPerPixel = 8;
    image.rowBytes = width;
    if (!interior)
        return;
    for (int32_t y = h - 1; y <= height - h; ++y) {
        uint8_t* row = surfaceRow(image, y);
        for (int32_t x = h - 1; x <= width - h; ++x) {
            int64_t sum = 0;
            for (size_t k = 0; k < weights.size(); ++k)
                sum += int64_t{weights[k]} * work[cell(x, y - (h - 1) + static_cast<int32_t>(k), width)];
            row[x] = byteOf(sum >> 16);
        }
    }
}

void addGlow(Surface& image, double spread, double strength)
{
    if (!usableImage(image) || image.bitsPerPixel != 32)
        return;
    const int32_t width = image.width;
    const int32_t height = image.height;
    const std::vector<int32_t> weights = gaussianWeights(radiusFor(spread, 3.0), spread, strength);
    const auto m = static_cast<int32_t>((weights.size() + 1) / 2);
    if (weights.empty() || 2 * m - 1 > width || 2 * m - 1 > height)
        return;
    constexpr int green = 1;
    constexpr int alpha = 3;
    const auto byteAt = [&](int32_t x, int32_t y, int k) { return surfaceRow(image, y) + 4 * static_cast<ptrdiff_t>(x) + k; };

    // Row pass: every dark pixel spreads its darkness along its row.
    std::vector<uint8_t> work(cell(0, height, width));
    for (int32_t y = m - 1; y <= height - m; ++y)
        for (int32_t x = m - 1; x <= width - m; ++x) {
            const int32_t g = *byteAt(x, y, green);
            if (g >= 255)
                continue;
            uint8_t* t = &work[cell(x - (m - 1), y, width)];
            for (const int32_t w : weights) {
                *t = byteOf(*t + ((int64_t{255 - g} * w) >> 16));
                ++t;
            }
        }
    // Column pass into the alpha bytes: the letter itself, then its halo.
    for (int32_t y = m - 1; y <= height - m; ++y)
        for (int32_t x = m - 1; x <= width - m; ++x) {
            const int32_t t = work[cell(x, y, width)];
            if (t == 0)
                continue;
            uint8_t* own = byteAt(x, y, alpha);
            *own = byteOf(*own + 255 - *byteAt(x, y, green));
            for (size_t k = 0; k < weights.size(); ++k) {
                uint8_t* a = byteAt(x, y - (m - 1) + static_cast<int32_t>(k), alpha);
                *a = byteOf(*a + ((int64_t{t} * weights[k]) >> 16));
            }
        }
}

void fillPixels(uint32_t* pixels, uint32_t value, size_t count)
{
    if (pixels)
        std::fill_n(pixels, count, value);
}

std::string toCodePage(std::string_view utf8, int32_t codePage)
{
    std::string out;
    out.reserve(utf8.size());
    size_t i = 0;
    while (i < utf8.size()) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        size_t extra = 0;
        char32_t u = 0;
        char32_t least = 0; // the smallest character of this length: shorter forms are malformed
        if (lead < 0x80) {
            u = lead;
        } else if ((lead & 0xE0) == 0xC0) {
            extra = 1;
            u = lead & 0x1Fu;
            least = 0x80;
        } else if ((lead & 0xF0) == 0xE0) {
            extra = 2;
            u = lead & 0x0Fu;
            least = 0x800;
        } else if ((lead & 0xF8) == 0xF0) {
            extra = 3;
            u = lead & 0x07u;
            least = 0x10000;
        } else {
            ++i; // a stray continuation byte or an invalid lead: dropped
            continue;
        }
        size_t k = 1;
        for (; k <= extra && i + k < utf8.size(); ++k) {
            const auto c = static_cast<unsigned char>(utf8[i + k]);
            if ((c & 0xC0) != 0x80)
                break;
            u = (u << 6) | (c & 0x3Fu);
        }
        if (k <= extra) {
            i += k; // a cut sequence is dropped; the byte that cut it starts the next
            continue;
        }
        i += extra + 1;
        if (u < least || u > 0x10FFFF || (u >= 0xD800 && u <= 0xDFFF))
            continue;
        if (u < 0x80) {
            out.push_back(static_cast<char>(u));
            continue;
        }
        for (unsigned code = 0x80; code <= 0xFF; ++code)
            if (common::unicodeFromCodePage(codePage, static_cast<uint8_t>(code)) == u) {
                out.push_back(static_cast<char>(static_cast<unsigned char>(code)));
                break;
            }
    }
    return out;
}

int32_t languageCodePage()
{
    constexpr LanguageId russian = 1049;
    return resourceLanguage() == russian ? 1251 : 1252;
}
