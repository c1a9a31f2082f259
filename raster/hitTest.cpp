// hitTest.cpp: the piece hit test, which intersects the knob curves with the line through the point.
#include "raster/hitTest.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace {

constexpr double third = 0.3333333333333333;

// sign(z) × 2^(log2|z| ÷ 3), the cube root the root finder was tuned with.
double cubeRoot(double z)
{
    const double sign = z > 0 ? 1.0 : z < 0 ? -1.0 : 0.0;
    return sign * std::exp2(std::log2(std::abs(z)) / 3);
}

// The knob box of side s in board view pixels, outward for a tab and inward
// for a socket, with the origin buildKnobPath places the knob at.
struct Box {
    Rect rect;
    double originX;
    double originY;
    double width;
    double height;
};

Box knobBox(const PieceShape& piece, const CellMetrics& m, int side, bool socket)
{
    const int32_t w = m.cellPixelWidth, h = m.cellPixelHeight;
    const int32_t l = piece.cellLeft, t = piece.cellTop;
    const int32_t alongX = w - 2 * m.knobInsetX, alongY = h - 2 * m.knobInsetY;
    const int32_t tabW = m.tabPixelWidth, tabH = m.tabPixelHeight;
    Box b{};
    switch (side) {
    case 0:
        b.originX = l + m.knobInsetX;
        b.originY = t;
        b.rect = {l + m.knobInsetX, socket ? t : t - tabH, l + m.knobInsetX + alongX, socket ? t + tabH : t};
        b.width = alongX;
        b.height = tabH;
        break;
    case 1:
        b.originX = l + w;
        b.originY = t + m.knobInsetY;
        b.rect = {socket ? l + w - tabW : l + w, t + m.knobInsetY, socket ? l + w : l + w + tabW, t + m.knobInsetY + alongY};
        b.width = tabW;
        b.height = alongY;
        break;
    case 2:
        b.originX = l + w - m.knobInsetX;
        b.originY = t + h;
        b.rect = {l + m.knobInsetX, socket ? t + h - tabH : t + h, l + m.knobInsetX + alongX, socket ? t + h : t + h + tabH};
        b.width = alongX;
        b.height = tabH;
        break;
    default:
        b.originX = l;
        b.originY = t + h - m.knobInsetY;
        b.rect = {socket ? l : l - tabW, t + m.knobInsetY, socket ? l + tabW : l, t + m.knobInsetY + alongY};
        b.width = tabW;
        b.height = alongY;
        break;
    }
    return b;
}

// Inside a knob box: a tab holds the point when some curve crosses the
// line through it and the point lies on the inner side of the crossing; a
// socket holds it when it lies outside the knob by the same rule.
bool knobTest(const Box& box, int side, bool socket, int32_t px, int32_t py)
{
    const KnobPath path = buildKnobPath(box.originX, box.originY, box.width, box.height, side, socket ? 1 : 0);
    const double x = px, y = py;
    const bool across = side == 1 || side == 3; // the line through the point is vertical
    // On the knob's base line (inside the box for right and bottom tabs and
    // for top and left sockets) the line through the point runs through the
    // ends of the first and last curve, where the root finder may keep one
    // crossing and lose the other. There the knob is just its base segment.
    if ((across ? x : y) == (across ? box.originX : box.originY)) {
        const PathPoint a = path.elements[0].p0, b = path.elements[6].p0;
        const double at = across ? y : x, lo = std::min(across ? a.y : a.x, across ? b.y : b.x),
                     hi = std::max(across ? a.y : a.x, across ? b.y : b.x);
        return (lo <= at && at <= hi) != socket;
    }
    bool found = false;
    for (int j = 0; j + 1 < path.count && path.elements[static_cast<size_t>(j)].kind == PathKind::curve; ++j) {
        const PathElement& e = path.elements[static_cast<size_t>(j)];
        const PathPoint p0 = e.p0, p1 = e.p1, p2 = e.p2, p3 = path.elements[static_cast<size_t>(j) + 1].p0;
        const double ax = 3 * p1.x - p0.x - 3 * p2.x + p3.x, ay = 3 * p1.y - p0.y - 3 * p2.y + p3.y;
        const double bx = 3 * p0.x - 6 * p1.x + 3 * p2.x, by = 3 * p0.y - 6 * p1.y + 3 * p2.y;
        const double cx = 3 * p1.x - 3 * p0.x, cy = 3 * p1.y - 3 * p0.y;
        double roots[3];
        const int n = across ? solveCubic(ax, bx, cx, p0.x - x, roots) : solveCubic(ay, by, cy, p0.y - y, roots);
        int k = n - 1;
        while (k >= 0 && !(roots[k] >= 0 && roots[k] <= 1))
            --k;
        if (k < 0)
            continue;
        found = true;
        const double t = roots[k];
        bool outer;
        if (across) {
            const double at = ((ay * t + by) * t + cy) * t + p0.y;
            outer = ((p3.x < p0.x) != (y <= at)) != socket;
        } else {
            const double at = ((ax * t + bx) * t + cx) * t + p0.x;
            outer = ((p0.y < p3.y) != (x <= at)) != socket;
        }
        if (outer)
            return socket;
    }
    return found != socket;
}

} // namespace

bool hitTestPiece(const PieceShape& piece, const CellMetrics& metrics, int32_t px, int32_t py)
{
    if (!rectContains(piece.bounds, px, py))
        return false;
    for (int side = 0; side < 4; ++side) {
        if (!(piece.edges & (1 << side)) || piece.joined[static_cast<size_t>(side)])
            continue;
        const bool socket = !(piece.edges & (1 << (side + 4)));
        const Box box = knobBox(piece, metrics, side, socket);
        if (rectContains(box.rect, px, py))
            return knobTest(box, side, socket, px, py);
    }
    const Rect cell{piece.cellLeft, piece.cellTop, piece.cellLeft + metrics.cellPixelWidth,
                    piece.cellTop + metrics.cellPixelHeight};
    return rectContains(cell, px, py);
}

int solveCubic(double a, double b, double c, double d, double roots[3])
{
    if (std::abs(a) < 1e-8) {
        double two[2];
        const int n = solveQuadratic(b, c, d, two);
        for (int i = 0; i < n; ++i)
            roots[i] = two[i];
        return n;
    }
    const double inverse = 1 / a;
    const double bb = b * inverse, cc = c * inverse, dd = d * inverse;
    const double l = bb * third;
    const double p = (cc - bb * bb * third) * third;
    const double q = 2 * l * l * l - cc * bb * third + dd;
    const double half = q * 0.5;
    const double disc = p * p * p + half * half;
    if (disc > 0) {
        const double s = std::sqrt(disc);
        const double u = cubeRoot(s - q / 2), v = cubeRoot(-q / 2 - s);
        roots[0] = v + u - l;
        return 1;
    }
    const double h = std::sqrt(-disc), x = -q / 2;
    const double theta = std::atan2(h, x) * third;
    const double r = std::exp2(std::log2(x * x + h * h) * 0.16666666666666666);
    const double u = r * std::cos(theta), w = r * std::sin(theta) * 1.7320508075;
    roots[0] = 2 * u - l;
    roots[1] = w - u - l;
    roots[2] = -u - w - l;
    return 3;
}

int solveQuadratic(double a, double b, double c, double roots[2])
{
    if (std::abs(a) > 1e-8) {
        const double disc = b * b - 4 * a * c;
        if (disc < 0)
            return 0;
        roots[0] = (std::sqrt(disc) - b) / (2 * a);
        roots[1] = (-b - std::sqrt(disc)) / (2 * a);
        return 2;
    }
    if (b != 0) {
        roots[0] = -c / b;
        return 1;
    }
    return 0;
}
