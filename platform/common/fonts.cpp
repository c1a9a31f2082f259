// fonts.cpp: fonts resolved through fontconfig and their glyph outlines read with FreeType.
#include "platform/common/common.h"

#include "raster/bytes.h"

#include <algorithm>
#include <cmath>
#include <map>

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H

namespace common {

namespace {

struct Font {
    FT_Face face = nullptr;
    FontSpec spec;
    // The em height in pixels; when the font was asked for at −emSquare the
    // outlines stay in design units and this equals units_per_EM.
    double emPixels = 0.0;
    bool designUnits = false;
};

// One FreeType library and one fontconfig configuration of our own for the
// whole run; the faces die with them. Our own configuration leaves the
// default one to the toolkit and can be freed completely at exit.
struct FontTable {
    FT_Library library = nullptr;
    FcConfig* config = nullptr;
    bool initialised = false;
    std::map<FontId, Font> fonts;
    FontId nextId = 1;

    FontTable() = default;
    FontTable(const FontTable&) = delete;
    FontTable& operator=(const FontTable&) = delete;
    ~FontTable()
    {
        for (auto& [id, font] : fonts)
            FT_Done_Face(font.face);
        if (library)
            FT_Done_FreeType(library);
        if (config)
            FcConfigDestroy(config);
    }
};

FontTable& fontTable()
{
    static FontTable table;
    if (!table.initialised) {
        table.initialised = true;
        if (FT_Init_FreeType(&table.library) != 0)
            table.library = nullptr;
        table.config = FcInitLoadConfigAndFonts();
    }
    return table;
}

Font* findFont(FontId id)
{
    FontTable& table = fontTable();
    const auto it = table.fonts.find(id);
    return it == table.fonts.end() ? nullptr : &it->second;
}

// The families asked of fontconfig for a face name the program knows from
// the other platform: the name itself first, so that an installed original
// or a metric alias wins, then the metric-compatible face shipped here.
std::vector<std::string> familiesFor(const std::string& face)
{
    if (face.empty() || face == "MS Sans Serif" || face == "MS Shell Dlg")
        return {"sans-serif"};
    if (face == "Arial")
        return {"Arial", "Liberation Sans", "sans-serif"};
    if (face == "Times New Roman")
        return {"Times New Roman", "Liberation Serif", "serif"};
    return {face, "sans-serif"};
}

struct FaceFile {
    std::string path;
    int index = 0;
};

std::optional<FaceFile> matchFace(FcConfig* config, const FontSpec& spec)
{
    if (!config)
        return std::nullopt;
    FcPattern* pattern = FcPatternCreate();
    if (!pattern)
        return std::nullopt;
    for (const std::string& family : familiesFor(spec.face))
        FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    // Weights are the 100 … 900 scale of the font description; 0 means normal.
    const int weight = spec.weight <= 0 ? 400 : std::min(spec.weight, 1000);
    FcPatternAddInteger(pattern, FC_WEIGHT, FcWeightFromOpenType(weight));
    FcPatternAddInteger(pattern, FC_SLANT, spec.italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(pattern, FC_OUTLINE, FcTrue);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(config, pattern, &result);
    FcPatternDestroy(pattern);
    if (!match)
        return std::nullopt;
    std::optional<FaceFile> found;
    FcChar8* file = nullptr;
    int index = 0;
    if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file) {
        if (FcPatternGetInteger(match, FC_INDEX, 0, &index) != FcResultMatch)
            index = 0;
        found = FaceFile{reinterpret_cast<const char*>(file), index};
    }
    FcPatternDestroy(match);
    return found;
}

// Ascent plus descent in design units: the cell height of the other
// platform, which takes the Windows metrics of the OS/2 table when present.
int32_t cellUnits(FT_Face face)
{
    const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    if (os2 && os2->version != 0xFFFF && os2->usWinAscent + os2->usWinDescent > 0)
        return static_cast<int32_t>(os2->usWinAscent) + static_cast<int32_t>(os2->usWinDescent);
    const int32_t units = face->ascender - face->descender;
    return units > 0 ? units : face->units_per_EM;
}

int32_t ascentUnits(FT_Face face)
{
    const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    if (os2 && os2->version != 0xFFFF && os2->usWinAscent + os2->usWinDescent > 0)
        return os2->usWinAscent;
    return face->ascender > 0 ? face->ascender : face->units_per_EM;
}

// Native outline records, little-endian.
void put16(std::vector<std::byte>& out, uint16_t v)
{
    out.resize(out.size() + 2);
    writeLe16(out.data() + out.size() - 2, v);
}

void put32(std::vector<std::byte>& out, uint32_t v)
{
    out.resize(out.size() + 4);
    writeLe32(out.data() + out.size() - 4, v);
}

void patch32(std::vector<std::byte>& out, size_t at, uint32_t v) { writeLe32(out.data() + at, v); }

// A point in design units, kept as doubles so that implied midpoints and
// split cubics stay exact until they are written as 16.16 numbers.
struct Vec {
    double x = 0.0;
    double y = 0.0;
};

Vec midpoint(Vec a, Vec b) { return {(a.x + b.x) * 0.5, (a.y + b.y) * 0.5}; }

int32_t toFixed(double units, double scale)
{
    // In design units every value is a multiple of a small power of two
    // (whole units, midpoints, split cubics), so the product is exact and
    // needs no rounding.
    const double v = scale == 1.0 ? units * 65536.0 : std::round(units * scale * 65536.0);
    return static_cast<int32_t>(std::clamp(v, -2147483648.0, 2147483647.0));
}

enum class PointKind { on, conic, cubic };

PointKind kindOf(char tag)
{
    switch (FT_CURVE_TAG(tag)) {
    case FT_CURVE_TAG_ON:
        return PointKind::on;
    case FT_CURVE_TAG_CUBIC:
        return PointKind::cubic;
    default:
        return PointKind::conic;
    }
}

// Writes the contours in the native layout: per contour a header with the
// start point, then runs of on-curve points as polylines and runs of
// off-curve points as one quadratic B-spline each, whose implied on-curve
// points are the midpoints and whose last point is the on-curve point that
// ends the run (the start point when the run closes the contour). Returns
// false for an outline this layout cannot hold. Records are written in place
// and their point counts patched afterwards, so nothing is allocated per
// record.
bool writeNativeOutline(const FT_Outline& outline, double scale, std::vector<std::byte>& out)
{
    out.reserve(out.size() + static_cast<size_t>(outline.n_contours) * 16 + static_cast<size_t>(outline.n_points) * 16);
    const auto putPoint = [&](Vec p) {
        put32(out, static_cast<uint32_t>(toFixed(p.x, scale)));
        put32(out, static_cast<uint32_t>(toFixed(p.y, scale)));
    };
    size_t recordAt = 0;
    uint16_t recordCount = 0;
    const auto beginRecord = [&](uint16_t type) {
        put16(out, type);
        recordAt = out.size();
        put16(out, 0);
        recordCount = 0;
    };
    const auto addPoint = [&](Vec p) {
        putPoint(p);
        ++recordCount;
    };
    const auto endRecord = [&] {
        writeLe16(out.data() + recordAt, recordCount);
    };

    int first = 0;
    for (int c = 0; c < outline.n_contours; ++c) {
        const int last = outline.contours[c];
        if (last < first || last >= outline.n_points)
            return false;
        const int n = last - first + 1;
        const int base = first;
        first = last + 1;
        // A contour of one point encloses nothing.
        if (n < 2)
            continue;
        const auto pointAt = [&](int i) {
            const FT_Vector& p = outline.points[base + i];
            return Vec{static_cast<double>(p.x), static_cast<double>(p.y)};
        };
        const auto kindAt = [&](int i) { return kindOf(outline.tags[base + i]); };

        // Start at the first on-curve point; a contour of off-curve points
        // only starts at the implied point between its last and first. The
        // points after the start are then walked as seq(0) … seq(len − 1).
        int startIndex = -1;
        for (int i = 0; i < n; ++i)
            if (kindAt(i) == PointKind::on) {
                startIndex = i;
                break;
            }
        Vec start;
        int offset = 0;
        int len = 0;
        if (startIndex >= 0) {
            start = pointAt(startIndex);
            offset = startIndex + 1;
            len = n - 1;
        } else {
            if (kindAt(0) == PointKind::cubic)
                return false;
            start = midpoint(pointAt(n - 1), pointAt(0));
            len = n;
        }
        const auto seqPoint = [&](int k) { return pointAt((offset + k) % n); };
        const auto seqKind = [&](int k) { return kindAt((offset + k) % n); };

        const size_t header = out.size();
        put32(out, 0); // the length, patched below
        put32(out, 24);
        putPoint(start);
        int i = 0;
        Vec current = start;
        while (i < len) {
            const PointKind kind = seqKind(i);
            if (kind == PointKind::on) {
                beginRecord(1);
                while (i < len && seqKind(i) == PointKind::on)
                    addPoint(current = seqPoint(i++));
                endRecord();
            } else if (kind == PointKind::conic) {
                beginRecord(2);
                while (i < len && seqKind(i) == PointKind::conic)
                    addPoint(seqPoint(i++));
                if (i < len && seqKind(i) == PointKind::on)
                    current = seqPoint(i++);
                else if (i >= len)
                    current = start;
                else
                    return false; // a conic run that ends in a cubic point
                addPoint(current);
                endRecord();
            } else {
                // Two cubic controls and an end point; each cubic becomes two
                // quadratics, one per half, which is well within a design unit
                // for the glyph sizes fonts use.
                if (i + 1 >= len || seqKind(i + 1) != PointKind::cubic)
                    return false;
                const Vec c1 = seqPoint(i);
                const Vec c2 = seqPoint(i + 1);
                Vec end = start;
                if (i + 2 < len) {
                    if (seqKind(i + 2) != PointKind::on)
                        return false;
                    end = seqPoint(i + 2);
                    i += 3;
                } else {
                    i += 2;
                }
                const Vec p01 = midpoint(current, c1);
                const Vec p12 = midpoint(c1, c2);
                const Vec p23 = midpoint(c2, end);
                const Vec p012 = midpoint(p01, p12);
                const Vec p123 = midpoint(p12, p23);
                const Vec mid = midpoint(p012, p123);
                const auto control = [](Vec a, Vec b, Vec cc, Vec d) {
                    return Vec{(3.0 * (b.x + cc.x) - a.x - d.x) / 4.0, (3.0 * (b.y + cc.y) - a.y - d.y) / 4.0};
                };
                beginRecord(2);
                addPoint(control(current, p01, p012, mid));
                addPoint(mid);
                endRecord();
                beginRecord(2);
                addPoint(control(mid, p123, p23, end));
                addPoint(end);
                endRecord();
                current = end;
            }
        }
        patch32(out, header, static_cast<uint32_t>(out.size() - header));
    }
    return true;
}

// UTF-8 to Unicode; a malformed sequence stands for one replacement character.
std::vector<char32_t> decodeUtf8(std::string_view text)
{
    std::vector<char32_t> out;
    size_t i = 0;
    while (i < text.size()) {
        const auto b = static_cast<unsigned char>(text[i]);
        int extra = 0;
        char32_t u = 0;
        if (b < 0x80) {
            u = b;
        } else if ((b & 0xE0) == 0xC0) {
            extra = 1;
            u = b & 0x1Fu;
        } else if ((b & 0xF0) == 0xE0) {
            extra = 2;
            u = b & 0x0Fu;
        } else if ((b & 0xF8) == 0xF0) {
            extra = 3;
            u = b & 0x07u;
        } else {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        bool ok = i + static_cast<size_t>(extra) < text.size();
        for (int k = 1; ok && k <= extra; ++k) {
            const auto c = static_cast<unsigned char>(text[i + static_cast<size_t>(k)]);
            if ((c & 0xC0) != 0x80)
                ok = false;
            else
                u = (u << 6) | (c & 0x3Fu);
        }
        if (!ok) {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        out.push_back(u);
        i += static_cast<size_t>(extra) + 1;
    }
    return out;
}

} // namespace

FontId createFont(const FontSpec& spec)
{
    FontTable& table = fontTable();
    if (!table.library)
        return noFont;
    const std::optional<FaceFile> file = matchFace(table.config, spec);
    if (!file)
        return noFont;
    FT_Face face = nullptr;
    if (FT_New_Face(table.library, file->path.c_str(), file->index, &face) != 0)
        return noFont;
    if (!FT_IS_SCALABLE(face) || face->units_per_EM == 0) {
        FT_Done_Face(face);
        return noFont;
    }
    FT_Select_Charmap(face, FT_ENCODING_UNICODE);

    Font font;
    font.face = face;
    font.spec = spec;
    const int32_t units = face->units_per_EM;
    if (spec.height == -units) {
        font.designUnits = true;
        font.emPixels = units;
    } else if (spec.height < 0) {
        font.emPixels = -static_cast<double>(spec.height);
    } else {
        // A positive height is the cell (ascent plus descent); 0 asks for
        // the usual 16-pixel cell.
        const double cell = spec.height == 0 ? 16.0 : spec.height;
        font.emPixels = cell * units / cellUnits(face);
    }
    const FontId id = table.nextId++;
    table.fonts.emplace(id, std::move(font));
    return id;
}

void destroyFont(FontId font)
{
    FontTable& table = fontTable();
    const auto it = table.fonts.find(font);
    if (it == table.fonts.end())
        return;
    FT_Done_Face(it->second.face);
    table.fonts.erase(it);
}

int32_t fontEmSquare(FontId font)
{
    const Font* f = findFont(font);
    return f ? f->face->units_per_EM : 0;
}

std::optional<GlyphOutline> glyphOutline(FontId font, uint8_t code)
{
    const Font* f = findFont(font);
    // Codes below 14 are control characters, never glyphs.
    if (!f || code < 14)
        return std::nullopt;
    const std::optional<char32_t> unicode = unicodeFromCodePage(f->spec.codePage, code);
    if (!unicode)
        return std::nullopt;
    const FT_UInt index = FT_Get_Char_Index(f->face, *unicode);
    if (index == 0)
        return std::nullopt;
    if (FT_Load_Glyph(f->face, index, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0)
        return std::nullopt;
    const FT_GlyphSlot slot = f->face->glyph;
    if (slot->format != FT_GLYPH_FORMAT_OUTLINE)
        return std::nullopt;

    const double scale = f->designUnits ? 1.0 : f->emPixels / f->face->units_per_EM;
    GlyphOutline result;
    if (slot->outline.n_points > 0) {
        // The control box is the glyph's bounding box as the font records it.
        FT_BBox box{};
        FT_Outline_Get_CBox(&slot->outline, &box);
        const auto lo = [&](FT_Pos v) { return static_cast<int32_t>(std::floor(static_cast<double>(v) * scale)); };
        const auto hi = [&](FT_Pos v) { return static_cast<int32_t>(std::ceil(static_cast<double>(v) * scale)); };
        const int32_t left = lo(box.xMin);
        const int32_t right = hi(box.xMax);
        const int32_t bottom = lo(box.yMin);
        const int32_t top = hi(box.yMax);
        result.metrics.blackBoxX = static_cast<uint32_t>(std::max(right - left, 0));
        result.metrics.blackBoxY = static_cast<uint32_t>(std::max(top - bottom, 0));
        result.metrics.originX = left;
        result.metrics.originY = top;
        if (!writeNativeOutline(slot->outline, scale, result.outline))
            return std::nullopt;
    }
    const double advance = std::round(static_cast<double>(slot->metrics.horiAdvance) * scale);
    result.metrics.cellIncX = static_cast<int16_t>(std::clamp(advance, -32768.0, 32767.0));
    result.metrics.cellIncY = 0;
    return result;
}

Point textExtent(FontId font, std::string_view text)
{
    const Font* f = findFont(font);
    if (!f)
        return {0, 0};
    const double scale = f->emPixels / f->face->units_per_EM;
    double width = 0.0;
    for (const char32_t u : decodeUtf8(text)) {
        const FT_UInt index = FT_Get_Char_Index(f->face, u);
        if (index != 0 && FT_Load_Glyph(f->face, index, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING) == 0)
            width += static_cast<double>(f->face->glyph->metrics.horiAdvance);
    }
    return {static_cast<int32_t>(std::lround(width * scale)),
            static_cast<int32_t>(std::lround(cellUnits(f->face) * scale))};
}

void drawTextLine(FontId font, std::string_view text, Surface& target, const Rect& rect, uint32_t pixel)
{
    const Font* f = findFont(font);
    if (!f || !target.pixels || (target.bitsPerPixel != 32 && target.bitsPerPixel != 24))
        return;
    const Point extent = textExtent(font, text);
    const double scale = f->emPixels / f->face->units_per_EM;
    const auto emSize = static_cast<FT_F26Dot6>(std::lround(f->emPixels * 64.0));
    if (emSize <= 0 || FT_Set_Char_Size(f->face, 0, emSize, 72, 72) != 0)
        return;
    const int32_t baseline = rect.top + (rect.height() - extent.y) / 2 +
                             static_cast<int32_t>(std::lround(ascentUnits(f->face) * scale));
    FT_Pos pen = static_cast<FT_Pos>(rect.left + (rect.width() - extent.x) / 2) * 64;
    const Rect clip = intersectRects(rect, surfaceRect(target));
    const int bytes = target.bitsPerPixel / 8;
    uint8_t ink[3];
    writeLe24(ink, pixel);
    for (const char32_t u : decodeUtf8(text)) {
        const FT_UInt index = FT_Get_Char_Index(f->face, u);
        if (index == 0 || FT_Load_Glyph(f->face, index, FT_LOAD_NO_HINTING) != 0)
            continue;
        const FT_GlyphSlot slot = f->face->glyph;
        FT_Outline_Translate(&slot->outline, pen & 63, 0);
        if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) == 0 && slot->bitmap.pixel_mode == FT_PIXEL_MODE_GRAY) {
            const FT_Bitmap& bm = slot->bitmap;
            const int32_t x0 = static_cast<int32_t>(pen >> 6) + slot->bitmap_left;
            const int32_t y0 = baseline - slot->bitmap_top;
            for (unsigned row = 0; row < bm.rows; ++row) {
                const int32_t y = y0 + static_cast<int32_t>(row);
                if (y < clip.top || y >= clip.bottom)
                    continue;
                uint8_t* line = surfaceRow(target, y);
                for (unsigned col = 0; col < bm.width; ++col) {
                    const int32_t x = x0 + static_cast<int32_t>(col);
                    if (x < clip.left || x >= clip.right)
                        continue;
                    const unsigned a = bm.buffer[static_cast<ptrdiff_t>(row) * bm.pitch + col];
                    uint8_t* p = line + static_cast<ptrdiff_t>(x) * bytes;
                    for (int k = 0; k < 3; ++k)
                        p[k] = static_cast<uint8_t>((p[k] * (255u - a) + ink[k] * a + 127u) / 255u);
                }
            }
        }
        pen += slot->advance.x;
    }
}

} // namespace common
