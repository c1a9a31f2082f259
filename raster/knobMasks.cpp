// knobMasks.cpp: rasterises each knob form once per zoom and mixes the straight rims' shades.
#include "raster/knobMasks.h"

#include "raster/numeric.h"

#include <cstddef>

KnobBox maskKnobBox(const CellMetrics& m, int side)
{
    const double w = m.cellPixelWidth, h = m.cellPixelHeight;
    const double along = side % 2 == 0 ? w - 2 * m.knobInsetX : h - 2 * m.knobInsetY;
    switch (side) {
    case 0: return {static_cast<double>(m.knobInsetX), 0.5, along, m.tabPixelHeight - 0.5};
    case 1: return {w - 0.5, static_cast<double>(m.knobInsetY), m.tabPixelWidth - 0.5, along};
    case 2: return {w - m.knobInsetX, h - 0.5, along, m.tabPixelHeight - 0.5};
    default: return {0.5, h - m.knobInsetY, m.tabPixelWidth - 0.5, along};
    }
}

namespace {

// The two weights are (1 ± 1/√2) ÷ 2, what the dot colours give an outline
// running right or up (lit) and left or down (shaded). The small weight of
// the dark shade is two units in the last place below the light one's.
uint32_t mixShade(uint32_t major, uint32_t minor, double minorWeight)
{
    uint32_t out = 0;
    for (int k = 0; k < 24; k += 8) {
        const double a = static_cast<double>((major >> k) & 0xFF);
        const double b = static_cast<double>((minor >> k) & 0xFF);
        out |= static_cast<uint32_t>(roundNearest(0.8535533905932737 * a + minorWeight * b) & 0xFF) << k;
    }
    return out;
}

} // namespace

void buildKnobMasks(KnobMasks& masks, double zoomX, double zoomY, double cellWidth, double cellHeight)
{
    masks.metrics = cellMetricsFor(zoomX, zoomY, cellWidth, cellHeight);
    for (int set = 0; set < 2; ++set) {
        const RimColours& colours = rimColourSets[static_cast<size_t>(set)];
        for (int side = 0; side < 4; ++side) {
            const KnobBox box = maskKnobBox(masks.metrics, side);
            for (int form = 0; form < 2; ++form) {
                SpanList& slot = masks.masks[static_cast<size_t>(knobMaskIndex(set, side, static_cast<KnobForm>(form)))];
                freeSpanList(slot);
                const KnobPath path = buildKnobPath(box.originX, box.originY, box.width, box.height, side, form);
                if (rasterisePath(path.elements.data(), path.count, colours.lit, colours.shaded, true) != 0)
                    slot = storeRasterisedList();
            }
        }
        const uint32_t light = mixShade(colours.lit, colours.shaded, 0.14644660940672627);
        const uint32_t dark = mixShade(colours.shaded, colours.lit, 0.1464466094067262);
        masks.edgeShades[static_cast<size_t>(set * 4 + 0)] = light;
        masks.edgeShades[static_cast<size_t>(set * 4 + 1)] = dark;
        masks.edgeShades[static_cast<size_t>(set * 4 + 2)] = dark;
        masks.edgeShades[static_cast<size_t>(set * 4 + 3)] = light;
    }
}
