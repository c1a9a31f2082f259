// keyboardStops.cpp: the keyboard cursor's stops and the choice of the next one.
#include "model/keyboardStops.h"

#include <algorithm>
#include <cmath>
#include <limits>

void sortForTab(std::vector<CursorStop>& stops, double rowHeight)
{
    const auto row = [rowHeight](const CursorStop& s) {
        return rowHeight > 0 ? std::floor(s.y / rowHeight) : s.y;
    };
    // The piece index settles the stops that lie on one point, so that the
    // order never depends on the sort.
    std::sort(stops.begin(), stops.end(), [&](const CursorStop& a, const CursorStop& b) {
        const double ra = row(a), rb = row(b);
        if (ra != rb)
            return ra < rb;
        if (a.x != b.x)
            return a.x < b.x;
        if (a.y != b.y)
            return a.y < b.y;
        return a.piece < b.piece;
    });
}

std::vector<CursorStop> cursorStops(const Puzzle& puzzle)
{
    std::vector<CursorStop> stops;
    std::vector<uint8_t> seen(puzzle.pieces.size(), 0);
    for (size_t i = 0; i < puzzle.pieces.size(); ++i) {
        if (seen[i])
            continue;
        // The ring is walked once from its first member by index, so that
        // member stands for the group.
        const Piece& first = puzzle.pieces[i];
        double left = first.x, right = first.x, top = first.y, bottom = first.y;
        const Piece* p = &first;
        do {
            seen[static_cast<size_t>(pieceIndex(puzzle, *p))] = 1;
            left = std::min(left, p->x);
            right = std::max(right, p->x);
            top = std::min(top, p->y);
            bottom = std::max(bottom, p->y);
            p = p->groupNext;
        } while (p && p != &first);
        stops.push_back({(left + right) / 2, (top + bottom) / 2, static_cast<int32_t>(i)});
    }
    sortForTab(stops, puzzle.cellHeight);
    return stops;
}

int32_t nearestStop(std::span<const CursorStop> stops, size_t from, CursorDirection direction)
{
    if (from >= stops.size())
        return -1;
    const CursorStop& here = stops[from];
    int32_t best = -1;
    double bestDistance = std::numeric_limits<double>::infinity();
    for (size_t i = 0; i < stops.size(); ++i) {
        if (i == from)
            continue;
        const double dx = stops[i].x - here.x;
        const double dy = stops[i].y - here.y;
        // Along: how far the direction goes there; across: how far off it.
        double along = 0, across = 0;
        switch (direction) {
        case CursorDirection::up: along = -dy, across = dx; break;
        case CursorDirection::right: along = dx, across = dy; break;
        case CursorDirection::down: along = dy, across = dx; break;
        case CursorDirection::left: along = -dx, across = dy; break;
        }
        if (along <= 0 || std::abs(across) > along)
            continue;
        const double distance = std::hypot(dx, dy);
        if (distance < bestDistance) {
            bestDistance = distance;
            best = static_cast<int32_t>(i);
        }
    }
    return best;
}
