// knobMasks.h: the sixteen knob masks and eight edge shades of one zoom, from which every piece is drawn.
#pragma once

#include "raster/knobOutline.h"
#include "raster/rasteriser.h"

#include <array>
#include <cstdint>

// The lit and shaded colours of a piece's rim, 0x00BBGGRR. Set 0 is the
// normal look, set 1 the highlight of dragged and selected pieces.
struct RimColours {
    uint32_t lit;
    uint32_t shaded;
};
inline constexpr std::array<RimColours, 2> rimColourSets = {{
    {0x0000DCDC, 0x00001414}, // red and green 220 / 20, blue 0
    {0x00FFFFFF, 0x001E1E1E}, // white / grey 30
}};

enum class KnobForm { tab = 0, socket = 1 };

// Everything is valid from one buildKnobMasks to the next. Mask entries are
// view pixels relative to the cell's top-left corner; an empty mask (a knob
// too small to cover anything) draws nothing.
struct KnobMasks {
    std::array<SpanList, 16> masks;         // knobMaskIndex(set, side, form)
    std::array<uint32_t, 8> edgeShades{};   // [set × 4 + side], 0x00BBGGRR
    CellMetrics metrics;
};

constexpr int knobMaskIndex(int set, int side, KnobForm form) { return (set * 4 + side) * 2 + static_cast<int>(form); }

// The knob box that a mask is rasterised from, relative to the cell's
// corner: moved half a pixel into the cell and half a pixel less deep, so
// that the outline dots fall on the pixels just outside the picture.
struct KnobBox {
    double originX;
    double originY;
    double width;
    double height;
};
KnobBox maskKnobBox(const CellMetrics& m, int side);

// Rebuilds the metrics, masks and shades for a zoom; the previous masks,
// colour tables included, are released first.
void buildKnobMasks(KnobMasks& masks, double zoomX, double zoomY, double cellWidth, double cellHeight);
