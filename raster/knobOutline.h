// knobOutline.h: the one knob shape of every piece, and the cell metrics at the current zoom.
#pragma once

#include "raster/path.h"

#include <array>
#include <cstdint>

// Knob outline in template units: u along the side, v across it, 0 … 6.
// Element 6's end is replaced whenever the template is placed.
inline constexpr std::array<PathElement, 7> knobTemplate = {{
    {PathKind::curve, {0.8, 0}, {2, 0}, {1.9, 1.5}},
    {PathKind::curve, {1.3, 2}, {0.8, 2.5}, {0.2, 3}},
    {PathKind::curve, {0.2, 4}, {0.2, 5}, {1.4, 5.8}},
    {PathKind::curve, {3, 5.8}, {4.6, 5.8}, {5.8, 5}},
    {PathKind::curve, {5.8, 4}, {5.8, 3}, {5.2, 2.5}},
    {PathKind::curve, {4.7, 2}, {4.1, 1.5}, {4, 0}},
    {PathKind::line, {5.2, 0}, {0, 0}, {0, 0}},
}};

// Integer sizes of a cell and its knob boxes at one zoom, in view pixels.
struct CellMetrics {
    int32_t cellPixelWidth = 0;
    int32_t cellPixelHeight = 0;
    int32_t halfWidth = 0;
    int32_t halfHeight = 0;
    int32_t tabPixelWidth = 0;
    int32_t tabPixelHeight = 0;
    int32_t knobInsetX = 0;
    int32_t knobInsetY = 0;
};

// cellWidth, cellHeight in picture pixels; zoomX, zoomY picture to view pixels.
CellMetrics cellMetricsFor(double zoomX, double zoomY, double cellWidth, double cellHeight);

struct KnobPath {
    std::array<PathElement, 12> elements{};
    int count = 0; // 8 for a tab, 12 for a socket
};

// Places the template on side 0 … 3 (top, right, bottom, left) of a cell:
// origin where template (0, 0) lands, box extents in x and y (both positive
// whatever the side). socket = 0 gives the knob itself (a closed tab), 1 the
// knob box minus the knob.
KnobPath buildKnobPath(double originX, double originY, double boxWidth, double boxHeight, int side, int socket);
