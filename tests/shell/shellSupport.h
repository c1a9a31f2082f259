// shellSupport.h: hand-made glyph outlines and records, the built archive, and PNG files for the shell tests.
#pragma once

#include "platform/platform.h"
#include "resources/archive.h"
#include "tests/support/builtArchive.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

// Native outline bytes written point by point, coordinates in glyph units
// (exact in 16.16 for the values the tests use).
struct OutlineBuilder {
    std::vector<std::byte> bytes;
    size_t contourAt = 0;
};
void beginContour(OutlineBuilder& b, double x, double y);
// type 1 polyline, 2 quadratic B-spline; anything else is written as given.
void addRecord(OutlineBuilder& b, uint16_t type, const std::vector<std::pair<double, double>>& points);
// Patches the open contour's byte length.
void endContour(OutlineBuilder& b);

// One glyph record: code, outline length, the 20 metric bytes, the outline.
void appendGlyphRecord(std::vector<std::byte>& resource, uint8_t code, const GlyphMetrics& metrics,
                       std::span<const std::byte> outline);
struct GlyphRecord {
    uint8_t code = 0;
    size_t offset = 0; // of the record
    GlyphMetrics metrics;
    std::vector<std::byte> outline;
};
// The records of a glyph resource, up to the first one that does not fit.
std::vector<GlyphRecord> glyphRecords(std::span<const std::byte> resource);

// Installs an archive holding only this glyph resource, in language.
void installGlyphResource(std::vector<std::byte> resource, LanguageId language = englishLanguage);

// The eight user-interface languages with the code page of their glyphs.
struct Language {
    const char* name;
    LanguageId id;
    int32_t codePage;
};
inline constexpr Language languages[] = {
    {"de", 1031, 1252}, {"en", 1033, 1252}, {"fr", 1036, 1252}, {"it", 1040, 1252},
    {"nl", 1043, 1252}, {"pt", 1046, 1252}, {"ru", 1049, 1251}, {"es", 3082, 1252},
};

// 8-bit grey or (red, green, blue) pixels, rows from the top.
struct PngImage {
    int32_t width = 0;
    int32_t height = 0;
    int32_t channels = 0; // 1 or 3
    std::vector<uint8_t> pixels;
};
bool writePng(const std::string& path, const PngImage& image);
std::optional<PngImage> readPng(const std::string& path);
// A 32-bit surface (blue, green, red; the fourth byte left out) or an 8-bit one as a PNG image.
PngImage pngFromSurface(const Surface& s);

// Compares an image with tests/shell/golden/name byte for byte, writing
// what was drawn into the test output folder for a look. With
// TILVERN_REBASELINE=1 in the environment the golden image is rewritten instead.
void expectMatchesGolden(const PngImage& image, const std::string& name);
