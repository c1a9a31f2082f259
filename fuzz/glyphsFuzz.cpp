// glyphsFuzz.cpp: libFuzzer target of the glyph resource parser: records, outlines, paths and their drawing.
#include "fuzz/fuzzSupport.h"
#include "raster/bytes.h"
#include "resources/archive.h"
#include "resources/resourceIds.h"
#include "shell/glyphText.h"

#include <cmath>
#include <string>

namespace {

// Every element a finite point, and the path made of whole contours that
// each end in a close: the rasteriser may take it as it is.
void checkPath(const std::vector<PathElement>& path, size_t outlineBytes)
{
    // At most one element per 8-byte point, and two more per 16-byte contour.
    fuzzCheck(path.size() <= outlineBytes / 8 + 2 * (outlineBytes / 16), "more elements than the outline has points");
    fuzzCheck(path.empty() || path.back().kind == PathKind::close, "a path that ends inside a contour");
    for (const PathElement& e : path)
        for (const PathPoint& p : {e.p0, e.p1, e.p2})
            fuzzCheck(std::isfinite(p.x) && std::isfinite(p.y), "a point that is not a number");
}

// The codes of the first records, as far as the record lengths lead.
std::string recordCodes(std::span<const std::byte> glyphs, size_t most)
{
    std::string codes;
    size_t at = 0;
    while (codes.size() < most && glyphs.size() - at >= 25) {
        const uint32_t n = readLe32(glyphs.data() + at + 1);
        if (n > glyphs.size() - at - 25)
            break;
        codes.push_back(static_cast<char>(glyphs[at]));
        at += 25 + n;
    }
    return codes;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::span<const std::byte> bytes = asBytes(data, size);

    // The input as one glyph's outline.
    checkPath(outlineToPath(bytes), size);

    // The input as the glyph resource of the user's language: every code
    // looked up, found or not.
    ResourceArchive archive;
    archive.entries.push_back(
        {static_cast<uint32_t>(ResourceType::glyphs), GlyphsId::victoryWords, englishLanguage, {bytes.begin(), bytes.end()}});
    installResources(std::move(archive), englishLanguage);
    std::vector<PathElement> path;
    for (int code = 0; code < 256; ++code) {
        GlyphMetrics metrics;
        const int32_t count = loadGlyphPath(noFont, static_cast<uint8_t>(code), metrics, path);
        fuzzCheck(count == -1 ? path.empty() : count == static_cast<int32_t>(path.size()), "an element count that is not the path's");
        checkPath(path, size);
    }

    // A few of its glyphs drawn as the victory text draws them, small.
    const std::string text = recordCodes(bytes, 4);
    if (!text.empty()) {
        Surface target;
        Surface colour;
        fuzzCheck(createSurface(target, 96, 24, 32) && createSurface(colour, 96, 24, 24), "no surfaces");
        drawOutlineText(noFont, target, colour, text, 2, 0.02, 0.02);
    }
    installResources({}, englishLanguage);
    return 0;
}
