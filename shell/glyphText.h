// glyphText.h: large texts drawn from glyph outlines through our own rasteriser, with blur and glow.
#pragma once

#include "platform/platform.h"
#include "raster/path.h"
#include "raster/surface.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// A font whose units equal its design units: created, measured, and created
// again at the height of its em square. The caller destroys it.
FontId createEmSquareFont(const FontSpec& spec);

// The outline of an 8-bit code as path elements in glyph units, y growing
// upwards as the outline gives them (drawing flips it).
// From a font, or (font = noFont) from the glyph resource of the user's
// language. Returns the element count, 0 for a glyph without contours (or a
// code 0 … 13 from a font), −1 when the glyph is not there; metrics are zero
// then.
int32_t loadGlyphPath(FontId font, uint8_t code, GlyphMetrics& metrics, std::vector<PathElement>& path);

// Converts the contours of a native outline (see platform.h) into path
// elements; malformed data ends the conversion at the last whole contour.
// Neither source has a size limit: the elements grow with the outline.
std::vector<PathElement> outlineToPath(std::span<const std::byte> outline);

// Draws one line of 8-bit text, centred horizontally in target, its tallest
// glyph topOffset pixels below target's top edge, each glyph filled from the
// colour image at the same place (callers pass a black one). target is
// 32 bits per pixel, colour 24 or 32; the glyphs come from font, or from the
// glyph resource with noFont.
void drawOutlineText(FontId font, Surface& target, const Surface& colour, std::string_view text, int32_t topOffset,
                     double scaleX, double scaleY);

// How far a line of 8-bit text drawn with drawOutlineText reaches, in
// pixels at the given scales: its width, and the height of its tallest
// glyph above the baseline (where drawOutlineText's topOffset puts the top).
struct OutlineTextExtent {
    int32_t width = 0;
    int32_t ascent = 0;
};
OutlineTextExtent measureOutlineText(FontId font, std::string_view text, double scaleX, double scaleY);

// The 2 × radius − 1 integer weights of a Gaussian of the given spread, each
// scaled by strength × 65536, for offsets −(radius − 1) … radius − 1. Empty
// when radius < 1, spread is not a positive finite number or strength is
// negative. Weights are capped at 2^24, which changes no saturated result.
std::vector<int32_t> gaussianWeights(int32_t radius, double spread, double strength);

// A Gaussian blur of the first byte of every pixel into a height map of one
// byte per pixel; the image becomes 8 bits per pixel with rows of exactly
// width bytes (also when the blur has no interior, the map then being all
// zero). Takes 8-, 24- and 32-bit images; leaves any other untouched.
void blurToHeightMap(Surface& image, double sigma);
// Letter coverage plus a soft halo into the alpha bytes of an image of dark
// letters on a yellow ground.
void addGlow(Surface& image, double spread, double strength);
void fillPixels(uint32_t* pixels, uint32_t value, size_t count);

// UTF-8 text in the 8-bit code page of the glyph queries (1251 for Russian,
// 1252 for the other languages); characters the code page lacks are dropped.
std::string toCodePage(std::string_view utf8, int32_t codePage);
// The code page of the user's language.
int32_t languageCodePage();
