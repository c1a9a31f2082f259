// knobOutline.cpp: turns the knob template into a tab or socket path on one side of a cell.
#include "raster/knobOutline.h"

#include "raster/numeric.h"

#include <cassert>
#include <cstddef>

CellMetrics cellMetricsFor(double zoomX, double zoomY, double cellWidth, double cellHeight)
{
    CellMetrics m;
    m.cellPixelWidth = roundNearest(zoomX * cellWidth);
    m.cellPixelHeight = roundNearest(zoomY * cellHeight);
    m.halfWidth = m.cellPixelWidth >> 1;
    m.halfHeight = m.cellPixelHeight >> 1;
    m.tabPixelWidth = m.cellPixelWidth >> 2;
    m.tabPixelHeight = m.cellPixelHeight >> 2;
    m.knobInsetX = (m.cellPixelWidth >> 1) - (m.cellPixelWidth >> 3);
    m.knobInsetY = (m.cellPixelHeight >> 1) - (m.cellPixelHeight >> 3);
    return m;
}

namespace {

// Signs of the template axes per side, tab form then socket form.
struct AxisSigns {
    int x;
    int y;
};
constexpr AxisSigns tabSigns[4] = {{+1, +1}, {+1, +1}, {-1, -1}, {-1, -1}};
constexpr AxisSigns socketSigns[4] = {{+1, -1}, {-1, +1}, {-1, +1}, {+1, -1}};

// The double nearest to 1/6, multiplied rather than divided by 6 on purpose.
constexpr double oneSixth = 0.16666666666666666;

} // namespace

KnobPath buildKnobPath(double originX, double originY, double boxWidth, double boxHeight, int side, int socket)
{
    assert(side >= 0 && side < 4);
    KnobPath path;
    auto& e = path.elements;
    for (size_t i = 0; i < knobTemplate.size(); ++i)
        e[i] = knobTemplate[i];

    const bool across = side == 1 || side == 3;
    const AxisSigns signs = socket ? socketSigns[side] : tabSigns[side];
    const double kx = signs.x * boxWidth * oneSixth;
    const double ky = signs.y * boxHeight * (-oneSixth);
    const auto place = [&](PathPoint& p) {
        if (across)
            p = {p.y, -p.x};
        p = {originX + kx * p.x, originY + ky * p.y};
    };
    for (size_t i = 0; i < knobTemplate.size(); ++i) {
        place(e[i].p0);
        place(e[i].p1);
        place(e[i].p2);
    }

    const PathPoint start = e[0].p0;
    if (!socket) {
        e[6].p1 = start;
        e[7] = {PathKind::close, start, {}, {}};
        path.count = 8;
        return path;
    }

    // Walk the knob box's corners from the origin, clockwise from this side.
    PathPoint corner{originX, originY};
    PathPoint corners[3];
    for (int n = 0; n < 3; ++n) {
        switch ((side + 1 + n) % 4) {
        case 0: corner.y -= boxHeight; break;
        case 1: corner.x += boxWidth; break;
        case 2: corner.y += boxHeight; break;
        default: corner.x -= boxWidth; break;
        }
        corners[n] = corner;
    }
    e[6].p1 = corners[0];
    e[7] = {PathKind::line, corners[0], corners[1], {}};
    e[8] = {PathKind::line, corners[1], corners[2], {}};
    e[9] = {PathKind::line, corners[2], {originX, originY}, {}};
    e[10] = {PathKind::line, {originX, originY}, start, {}};
    e[11] = {PathKind::close, start, {}, {}};
    path.count = 12;
    return path;
}
