// guide.cpp: places the guide picture on the board and blends it into the background where the board is filled.
#include "render/guide.h"

#include "raster/numeric.h"
#include "render/boardView.h"

#include <algorithm>
#include <cstddef>

namespace {

// The largest group of two or more pieces, as its member of lowest index; null before any join.
const Piece* largestGroup(BoardView& view)
{
    const Puzzle& puzzle = *view.puzzle;
    std::vector<uint8_t>& seen = view.guide.seen;
    // Clears the marks but keeps the vector's memory, so later searches over as many pieces need
    // no new allocation.
    seen.assign(puzzle.pieces.size(), 0);
    const Piece* best = nullptr;
    // Together with the strict comparison below, a start at 1 keeps a single piece from counting
    // as a group.
    int64_t bestSize = 1;
    for (size_t i = 0; i < puzzle.pieces.size(); ++i) {
        if (seen[i])
            continue;
        // Every member met here has a higher index than i: those below were
        // seen with their own group.
        const Piece& first = puzzle.pieces[i];
        int64_t size = 0;
        const Piece* p = &first;
        do {
            const auto index = static_cast<size_t>(pieceIndex(puzzle, *p));
            // The mark also ends a ring that runs back into itself without reaching first, which
            // would otherwise loop forever.
            if (index >= seen.size() || seen[index])
                break; // a damaged ring counts as far as it is whole
            seen[index] = 1;
            ++size;
            p = p->groupNext;
        } while (p && p != &first);
        if (size > bestSize) {
            best = &first;
            bestSize = size;
        }
    }
    return best;
}

// Reads guide.origin, so the origin must be set first. Cutting to the board matters when the
// picture overhangs it: origin.x −10 and width 500 on a board 400 wide give columns 0 to 400.
Rect guideArea(const BoardView& view)
{
    if (view.guide.level <= 0 || !view.scaled.pixels)
        return {};
    const Point o = view.guide.origin;
    return intersectRects({o.x, o.y, o.x + view.scaled.width, o.y + view.scaled.height},
                          {0, 0, view.zoomedBoardWidth, view.zoomedBoardHeight});
}

void repaintArea(BoardView& view, const Rect& area)
{
    const Rect r = intersectRects(area, visibleBoardRect(view));
    if (!rectIsEmpty(r))
        invalidate(view, r, true);
}

void prepareRamp(BoardView& view)
{
    GuidePicture& g = view.guide;
    // rampLevel starts at −1, which no clamped level equals, so the first call builds the tables.
    if (g.rampLevel == g.level && g.rampPixel == view.boardPixel)
        return;
    for (int c = 0; c < 3; ++c) {
        const auto board = static_cast<int32_t>((view.boardPixel >> (8 * c)) & 0xFF);
        for (int32_t v = 0; v < 256; ++v)
            g.ramp[static_cast<size_t>(c)][static_cast<size_t>(v)] = static_cast<uint8_t>(blendByte(v, board, g.level));
    }
    g.rampLevel = g.level;
    g.rampPixel = view.boardPixel;
}

} // namespace

Point guidePlacement(BoardView& view)
{
    if (!view.puzzle)
        return {};
    // Cell position less source position is the picture's corner: a cell at 300 showing the
    // picture from 120 on puts the corner at 180.
    if (const Piece* p = largestGroup(view))
        return {p->cellLeft - p->sourceLeft, p->cellTop - p->sourceTop};
    const Puzzle& puzzle = *view.puzzle;
    const BoardSize& b = puzzle.board;
    double cx = 0.5 * b.boardWidth;
    double cy = 0.5 * b.boardHeight;
    // The strip's centre lies midway between old and new edge: base 600 and width 1000 give 800.
    // If both sides grew, only the width counts.
    if (b.boardWidth > b.baseBoardWidth)
        cx = 0.5 * (b.baseBoardWidth + b.boardWidth);
    else if (b.boardHeight > b.baseBoardHeight)
        cy = 0.5 * (b.baseBoardHeight + b.boardHeight);
    return {roundNearest((cx - 0.5 * puzzle.columns * puzzle.cellWidth) * view.zoomX),
            roundNearest((cy - 0.5 * puzzle.rows * puzzle.cellHeight) * view.zoomY)};
}

void setGuideLevel(BoardView& view, int32_t level)
{
    level = std::clamp(level, 0, 255);
    if (level == view.guide.level)
        return;
    // Kept before guideArea overwrites it, since the area being left needs repainting too, above
    // all at level 0, when the new one is empty.
    const Rect before = view.guide.area;
    view.guide.level = level;
    if (level > 0)
        view.guide.origin = guidePlacement(view);
    view.guide.area = guideArea(view);
    if (!view.back.pixels)
        return;
    forgetBoardFilled(view);
    if (before != view.guide.area)
        repaintArea(view, before);
    repaintArea(view, view.guide.area);
}

void placeGuide(BoardView& view, bool repaint)
{
    if (view.guide.level <= 0) {
        view.guide.area = {};
        return;
    }
    const Point origin = guidePlacement(view);
    const Rect before = view.guide.area;
    const bool moved = origin != view.guide.origin;
    view.guide.origin = origin;
    view.guide.area = guideArea(view);
    // Both tests are needed. A picture overhanging the board on both sides can move while its
    // clipped area stays equal, and a zoom can resize the area while the origin stays at the same
    // point.
    if (!repaint || !view.back.pixels || (!moved && before == view.guide.area))
        return;
    forgetBoardFilled(view);
    repaintArea(view, before);
    repaintArea(view, view.guide.area);
}

void drawGuide(BoardView& view, const Rect& b)
{
    const GuidePicture& g = view.guide;
    if (rectIsEmpty(g.area) || view.scaled.bitsPerPixel != 24 || view.back.bitsPerPixel != 32)
        return;
    // The area is in zoomed-board space, so subtracting the scroll brings it into buffer space,
    // where b and the surface are.
    const Rect r = intersectRects(intersectRects(b, offsetRect(g.area, -view.scrollX, -view.scrollY)), surfaceRect(view.back));
    if (rectIsEmpty(r))
        return;
    prepareRamp(view);
    const auto& blue = g.ramp[0];
    const auto& green = g.ramp[1];
    const auto& red = g.ramp[2];
    // The area lies inside the zoomed picture, so every row and column read is one of its own.
    const int32_t dx = view.scrollX - g.origin.x;
    // Adding these offsets turns buffer positions into picture positions: scrollX 100 and origin.x
    // 180 give dx −80, so buffer column 90 reads picture column 10.
    const int32_t dy = view.scrollY - g.origin.y;
    for (int32_t y = r.top; y < r.bottom; ++y) {
        const uint8_t* s = surfaceRow(view.scaled, y + dy) + 3 * static_cast<ptrdiff_t>(r.left + dx);
        uint32_t* d = pixelAt(view.back, r.left, y);
        // The old buffer pixel is not read, because the ramps already contain the board colour;
        // drawing an area twice therefore gives the same result. The fourth byte becomes 0.
        for (int32_t x = 0; x < r.width(); ++x, s += 3)
            d[x] = uint32_t{blue[s[0]]} | uint32_t{green[s[1]]} << 8 | uint32_t{red[s[2]]} << 16;
    }
}
