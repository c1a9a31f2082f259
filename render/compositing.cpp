// compositing.cpp: redraws one piece inside its pending repaint: picture cell, knob masks, rim lines, batched spans.
#include "render/compositing.h"

#include "raster/blend.h"
#include "raster/numeric.h"
#include "render/boardView.h"

#include <algorithm>
#include <array>

namespace {

// Four sockets need seven; the bands below can never make more than ten.
constexpr int maxInteriorRects = 10;

struct Interior {
    std::array<Rect, maxInteriorRects> rects{};
    int count = 0;
};

// The cell (0, 0, W, H) minus the socket boxes of the sides in sockets, as
// disjoint rectangles: horizontal bands between the boxes' edges, each band
// minus the boxes that cross it, merged with the band above when they line
// up. Four sockets need seven rectangles; two need at most five.
Interior interiorRects(const CellMetrics& m, unsigned sockets)
{
    const int32_t w = m.cellPixelWidth, h = m.cellPixelHeight;
    const int32_t a = m.knobInsetX, b = m.tabPixelHeight, c = m.tabPixelWidth, d = m.knobInsetY;
    const std::array<Rect, 4> boxes = {{{a, 0, w - a, b}, {w - c, d, w, h - d}, {a, h - b, w - a, h}, {0, d, c, h - d}}};

    std::array<int32_t, 10> edges{};
    int edgeCount = 0;
    edges[static_cast<size_t>(edgeCount++)] = 0;
    edges[static_cast<size_t>(edgeCount++)] = h;
    for (int s = 0; s < 4; ++s) {
        const Rect& box = boxes[static_cast<size_t>(s)];
        if (!(sockets & (1u << s)) || rectIsEmpty(box))
            continue;
        edges[static_cast<size_t>(edgeCount++)] = box.top;
        edges[static_cast<size_t>(edgeCount++)] = box.bottom;
    }
    std::sort(edges.begin(), edges.begin() + edgeCount);
    edgeCount = static_cast<int>(std::unique(edges.begin(), edges.begin() + edgeCount) - edges.begin());

    Interior out;
    for (int e = 0; e + 1 < edgeCount; ++e) {
        const int32_t top = edges[static_cast<size_t>(e)], bottom = edges[static_cast<size_t>(e + 1)];
        if (top >= bottom || top < 0 || bottom > h)
            continue;
        // [0, w) minus the x ranges of the boxes that cover this band.
        std::array<std::array<int32_t, 2>, 4> spans{};
        int spanCount = 0;
        spans[static_cast<size_t>(spanCount++)] = {0, w};
        for (int s = 0; s < 4; ++s) {
            const Rect& box = boxes[static_cast<size_t>(s)];
            if (!(sockets & (1u << s)) || rectIsEmpty(box) || box.top > top || box.bottom < bottom)
                continue;
            std::array<std::array<int32_t, 2>, 4> next{};
            int nextCount = 0;
            for (int k = 0; k < spanCount; ++k) {
                const auto [from, to] = spans[static_cast<size_t>(k)];
                if (box.left > from && nextCount < 4)
                    next[static_cast<size_t>(nextCount++)] = {from, std::min(to, box.left)};
                if (box.right < to && nextCount < 4)
                    next[static_cast<size_t>(nextCount++)] = {std::max(from, box.right), to};
            }
            spans = next;
            spanCount = nextCount;
        }
        for (int k = 0; k < spanCount; ++k) {
            const auto [from, to] = spans[static_cast<size_t>(k)];
            if (from >= to)
                continue;
            // A rectangle ending on this band's top can only be of the band above.
            Rect* above = nullptr;
            for (int p = 0; p < out.count; ++p) {
                Rect& r = out.rects[static_cast<size_t>(p)];
                if (r.left == from && r.right == to && r.bottom == top)
                    above = &r;
            }
            if (above)
                above->bottom = bottom;
            else if (out.count < maxInteriorRects)
                out.rects[static_cast<size_t>(out.count++)] = {from, top, to, bottom};
        }
    }
    return out;
}

// Copies rect (target coordinates) of the piece's cell from the zoomed
// picture: target (X, Y) takes picture (sourceLeft + X − x0, sourceTop + Y − y0).
// rect lies inside target already; what lies beyond the picture is left alone.
void copyFromPicture(Surface& target, const Surface& scaled, const Rect& rect, int32_t x0, int32_t y0, const Piece& piece)
{
    if (rectIsEmpty(rect) || !scaled.pixels || scaled.bitsPerPixel != 24 || target.bitsPerPixel != 32)
        return;
    const int32_t dx = piece.sourceLeft - x0, dy = piece.sourceTop - y0;
    const Rect r = intersectRects(rect, offsetRect(surfaceRect(scaled), -dx, -dy));
    if (rectIsEmpty(r))
        return;
    picturePixelRowsToWords(reinterpret_cast<uint8_t*>(pixelAt(target, r.left, r.top)), -static_cast<ptrdiff_t>(target.rowBytes),
                            surfaceRow(scaled, r.top + dy) + 3 * static_cast<ptrdiff_t>(r.left + dx),
                            -static_cast<ptrdiff_t>(scaled.rowBytes), r.width(), r.height(), scaled.width - (r.left + dx));
}

// Replaces the pixels of dest at (dx, dy) + (i, j) by those of src at
// (sx, sy) + (i, j) wherever mask bit (sx + i, sy + j) is set; everything is
// clipped to both surfaces and to the mask's columns and rows.
void maskCopyPixels(Surface& dest, int32_t dx, int32_t dy, int32_t width, int32_t rows, const Surface& src, int32_t sx,
                    int32_t sy, const uint32_t* mask, int32_t maskStride, int32_t maskRows)
{
    if (!mask || !dest.pixels || !src.pixels || width <= 0 || rows <= 0)
        return;
    const int64_t maskColumns = int64_t{maskStride} * 8;
    const int64_t from = std::max<int64_t>({0, -int64_t{dx}, -int64_t{sx}});
    const int64_t to = std::min<int64_t>({width, int64_t{dest.width} - dx, int64_t{src.width} - sx, maskColumns - sx});
    const int64_t top = std::max<int64_t>({0, -int64_t{dy}, -int64_t{sy}});
    const int64_t bottom = std::min<int64_t>({rows, int64_t{dest.height} - dy, int64_t{src.height} - sy, int64_t{maskRows} - sy});
    for (int64_t j = top; j < bottom; ++j) {
        const uint32_t* bits = mask + (sy + j) * (maskStride / 4);
        uint32_t* out = pixelAt(dest, 0, static_cast<int32_t>(dy + j));
        const uint32_t* in = pixelAt(src, 0, static_cast<int32_t>(sy + j));
        for (int64_t i = from; i < to; ++i) {
            const int64_t column = sx + i;
            if ((bits[column >> 5] >> (column & 31)) & 1)
                out[dx + i] = in[column];
        }
    }
}

// Appends the piece's cell to the batched spans if it can join them; false
// when it must be copied on its own.
bool batchSpan(BoardView& view, ComposeScratch& scratch, const Piece& piece, size_t index, int32_t row, int32_t x0, int32_t y0)
{
    const Puzzle& puzzle = *view.puzzle;
    const CellMetrics& m = view.masks.metrics;
    const Surface& scaled = view.scaled;
    // Runs are copied without clipping, so the cell must lie inside both images.
    if (!scaled.pixels || piece.sourceLeft < 0 || piece.sourceTop < 0 || piece.sourceLeft + m.cellPixelWidth > scaled.width ||
        piece.sourceTop + m.cellPixelHeight > scaled.height || x0 < 0 || y0 < 0 || x0 + m.cellPixelWidth > view.back.width ||
        y0 + m.cellPixelHeight > view.back.height)
        return false;
    uint8_t* dest = surfaceRow(view.back, y0) + 4 * static_cast<ptrdiff_t>(x0);
    const uint8_t* source = surfaceRow(scaled, piece.sourceTop) + 3 * static_cast<ptrdiff_t>(piece.sourceLeft);
    // Room for a pair per column, and a flag per piece: made on first use.
    const size_t pieces = puzzle.pieces.size();
    if (scratch.spanList.size() != static_cast<size_t>(std::max(puzzle.columns, 0)) * 2 && scratch.spanCount == 0)
        scratch.spanList.assign(static_cast<size_t>(std::max(puzzle.columns, 0)) * 2, 0);
    if (scratch.spanDrawn.size() != pieces) {
        scratch.spanDrawn.assign(pieces, 0);
        scratch.spanMarked.clear();
    }
    const auto capacity = static_cast<int32_t>(scratch.spanList.size());
    // Only cells of one row on one lattice share the batch: each run's
    // picture must lie where the first run's offsets say.
    if (scratch.spanCount > 0 &&
        (row != scratch.spanRow || y0 != scratch.spanY || scratch.spanCount + 2 > capacity ||
         dest != scratch.spanDestRow + 4 * static_cast<ptrdiff_t>(x0 - scratch.spanX) ||
         source != scratch.spanSourceRow + 3 * static_cast<ptrdiff_t>(x0 - scratch.spanX)))
        flushSpans(view, scratch);
    if (capacity < 2 || index >= pieces)
        return false;
    int32_t* pairs = scratch.spanList.data();
    const Piece* left = piece.neighbours[3];
    const auto leftIndex = left ? static_cast<size_t>(pieceIndex(puzzle, *left)) : pieces;
    if (scratch.spanCount > 0 && leftIndex < pieces && scratch.spanDrawn[leftIndex] &&
        pairs[scratch.spanCount - 2] + pairs[scratch.spanCount - 1] == x0 - scratch.spanX) {
        pairs[scratch.spanCount - 1] += m.cellPixelWidth;
    } else {
        if (scratch.spanCount == 0) {
            scratch.spanRow = row;
            scratch.spanX = x0;
            scratch.spanY = y0;
            scratch.spanDestRow = dest;
            scratch.spanSourceRow = source;
        }
        pairs[scratch.spanCount] = x0 - scratch.spanX;
        pairs[scratch.spanCount + 1] = m.cellPixelWidth;
        scratch.spanCount += 2;
    }
    scratch.spanDrawn[index] = 1;
    scratch.spanMarked.push_back(static_cast<int32_t>(index));
    return true;
}

// The interior of a narrow cell copied a row a step; false where it must go
// rectangle by rectangle: clipped, beyond either image, or no such step here.
bool copyInteriorRows(BoardView& view, Surface& target, const Surface& scaled, const Rect& clip, int32_t x0, int32_t y0,
                      const Piece& piece, unsigned sockets)
{
    const std::vector<uint16_t>& rows = view.interiorRows[sockets & 15u];
    const CellMetrics& m = view.masks.metrics;
    const int32_t w = m.cellPixelWidth, h = m.cellPixelHeight;
    const Rect cell{x0, y0, x0 + w, y0 + h};
    if (rows.size() != static_cast<size_t>(h) || intersectRects(cell, clip) != cell ||
        intersectRects(cell, surfaceRect(target)) != cell || !scaled.pixels || scaled.bitsPerPixel != 24 ||
        target.bitsPerPixel != 32 || piece.sourceLeft < 0 || piece.sourceTop < 0 || piece.sourceLeft + w > scaled.width ||
        piece.sourceTop + h > scaled.height)
        return false;
    return maskedPictureRowsToWords(reinterpret_cast<uint8_t*>(pixelAt(target, x0, y0)), -static_cast<ptrdiff_t>(target.rowBytes),
                                    surfaceRow(scaled, piece.sourceTop) + 3 * static_cast<ptrdiff_t>(piece.sourceLeft),
                                    -static_cast<ptrdiff_t>(scaled.rowBytes), w, rows.data(), h, target.width - x0);
}

// The picture a dimmed piece is drawn from, made from the zoomed picture
// on first use; the zoomed picture itself when it cannot be made.
const Surface& dimmedPicture(BoardView& view)
{
    const Surface& scaled = view.scaled;
    Surface& dim = view.dimmedScaled;
    if (dim.pixels || !scaled.pixels || scaled.bitsPerPixel != 24)
        return dim.pixels ? dim : scaled;
    // Spare rows as the zoomed picture has, for the copies that read a
    // little past a row's end.
    if (!createSurface(dim, scaled.width, scaled.height, 24, 1))
        return scaled;
    const uint32_t board = view.boardPixel;
    const std::array<uint32_t, 3> towards = {board & 0xFF, (board >> 8) & 0xFF, (board >> 16) & 0xFF};
    const size_t rowLength = 3 * static_cast<size_t>(scaled.width);
    for (int32_t y = 0; y < scaled.height; ++y) {
        const uint8_t* in = surfaceRow(scaled, y);
        uint8_t* out = surfaceRow(dim, y);
        for (size_t k = 0; k < rowLength; ++k)
            out[k] = static_cast<uint8_t>(halfwayPixel(in[k], towards[k % 3]));
    }
    return dim;
}

} // namespace

void prepareInteriorRows(BoardView& view)
{
    const CellMetrics& m = view.masks.metrics;
    const int32_t w = m.cellPixelWidth, h = m.cellPixelHeight;
    for (unsigned sockets = 0; sockets < 16; ++sockets) {
        std::vector<uint16_t>& rows = view.interiorRows[sockets];
        rows.clear();
        if (w <= 0 || w > 16 || h <= 0)
            continue;
        rows.assign(static_cast<size_t>(h), 0);
        const Interior interior = interiorRects(m, sockets);
        for (int k = 0; k < interior.count; ++k) {
            const Rect r = intersectRects(interior.rects[static_cast<size_t>(k)], {0, 0, w, h});
            for (int32_t y = r.top; y < r.bottom; ++y)
                for (int32_t x = r.left; x < r.right; ++x)
                    rows[static_cast<size_t>(y)] |= static_cast<uint16_t>(1u << x);
        }
    }
}

void drawPiece(BoardView& view, ComposeScratch& scratch, Piece& piece)
{
    PieceDamage* found = damageOf(view, piece);
    if (!found)
        return;
    PieceDamage& d = *found;
    const auto number = static_cast<size_t>(found - view.damage.pieces.data());
    if (number < scratch.spanDrawn.size())
        scratch.spanDrawn[number] = 0;
    if (d.count == 0 && !d.whole)
        return;
    forgetBoardFilled(view);
    Puzzle& puzzle = *view.puzzle;
    const CellMetrics& m = view.masks.metrics;
    const int32_t w = m.cellPixelWidth, h = m.cellPixelHeight;
    const int32_t cell = piece.candidates ? piece.candidates[0] : pieceIndex(puzzle, piece);
    const int32_t row = puzzle.columns > 0 ? cell / puzzle.columns : 0;
    const bool selected = puzzle.selectionHead && (piece.selectNext || &piece == puzzle.selectionTail);
    const int set = piece.group == view.draggedGroup || piece.group == view.cursorGroup || selected ? 1 : 0;
    unsigned sockets = 0;
    for (int s = 0; s < 4; ++s)
        if (sideIsInner(piece.edges, s) && !sideHasTab(piece.edges, s) && !piece.neighbours[static_cast<size_t>(s)])
            sockets |= 1u << s;

    // A whole redraw is one rectangle: more would draw the knob edges twice.
    if (d.whole) {
        damageRects(d)[0] = intersectRects(piece.bounds, visibleBoardRect(view));
        d.count = 1;
    }
    const bool maskMode = d.mask && !d.whole;

    Surface* target = &view.back;
    int32_t x0 = piece.cellLeft - view.scrollX, y0 = piece.cellTop - view.scrollY;
    int32_t toTargetX = -view.scrollX, toTargetY = -view.scrollY;
    if (maskMode) {
        // The piece is drawn over a copy of what lies under it and goes back
        // through the mask, so only the masked pixels change.
        const Rect under = offsetRect(piece.bounds, -view.scrollX, -view.scrollY);
        copyRect(view.scratch, 0, 0, view.back, under);
        target = &view.scratch;
        x0 = piece.cellLeft - piece.bounds.left;
        y0 = piece.cellTop - piece.bounds.top;
        toTargetX = -piece.bounds.left;
        toTargetY = -piece.bounds.top;
    }
    // A dimmed piece draws the same shapes from the dimmed picture, and
    // its rim halfway to the board's colour as well.
    const bool dimmed = pieceDimmed(view, number);
    const Surface& source = dimmed ? dimmedPicture(view) : view.scaled;
    const Surface* picture = source.pixels ? &source : nullptr;
    // Worked out only where the rows of a narrow cell do not serve.
    Interior interior;
    bool interiorKnown = false;
    // A fully joined interior piece is the picture itself: its cell goes
    // into the spans. Not in mask mode, where the cell must pass the mask.
    const bool joinedAllRound = !maskMode && !dimmed && (piece.edges & 0x0F) == 0x0F && piece.neighbours[0] && piece.neighbours[1] &&
                                piece.neighbours[2] && piece.neighbours[3];
    const std::array<Point, 4> corners = {{{x0, y0}, {x0 + w - 1, y0}, {x0 + w - 1, y0 + h - 1}, {x0, y0 + h - 1}}};
    const Rect targetRect = surfaceRect(*target);

    for (int i = std::min(d.count, damageCapacity(d)) - 1; i >= 0; --i) {
        const Rect& damage = damageRects(d)[i];
        if (rectIsEmpty(damage))
            continue;
        const Rect clip = intersectRects(offsetRect(damage, toTargetX, toTargetY), targetRect);
        if (rectIsEmpty(clip))
            continue;
        const Rect cellRect{x0, y0, x0 + w, y0 + h};

        if (sockets) {
            if (!copyInteriorRows(view, *target, source, clip, x0, y0, piece, sockets)) {
                if (!interiorKnown) {
                    interior = interiorRects(m, sockets);
                    interiorKnown = true;
                }
                for (int k = 0; k < interior.count; ++k)
                    copyFromPicture(*target, source,
                                    intersectRects(offsetRect(interior.rects[static_cast<size_t>(k)], x0, y0), clip), x0, y0,
                                    piece);
            }
        } else {
            const bool inside = intersectRects(cellRect, clip) == cellRect;
            const bool batched = number < scratch.spanDrawn.size() && scratch.spanDrawn[number];
            if (!(joinedAllRound && inside && (batched || batchSpan(view, scratch, piece, number, row, x0, y0))))
                copyFromPicture(*target, source, intersectRects(cellRect, clip), x0, y0, piece);
        }

        for (int s = 0; s < 4; ++s) {
            const uint32_t edgeShade = view.masks.edgeShades[static_cast<size_t>(set * 4 + s)];
            const uint32_t shade = dimmed ? halfwayPixel(edgeShade, view.boardPixel) : edgeShade;
            const Point from = corners[static_cast<size_t>(s)], to = corners[static_cast<size_t>((s + 1) % 4)];
            if (!sideIsInner(piece.edges, s)) {
                drawAxisLine(*target, from.x, from.y, to.x, to.y, shade, clip);
                continue;
            }
            if (piece.neighbours[static_cast<size_t>(s)])
                continue;
            const int form = sideHasTab(piece.edges, s) ? 0 : 1;
            const auto index = static_cast<size_t>(knobMaskIndex(set, s, static_cast<KnobForm>(form)));
            const MaskProgram& program = view.maskPrograms[index];
            if (maskProgramFits(program, *target, x0, y0, picture, piece.sourceLeft, piece.sourceTop, clip))
                drawMaskProgram(program, *target, x0, y0, *picture, piece.sourceLeft, piece.sourceTop);
            else
                drawSpanList(*target, picture, x0, y0, piece.sourceLeft, piece.sourceTop, viewOf(view.masks.masks[index]), clip);
            const std::array<Point, 2>& ends = view.knobLineEnds[static_cast<size_t>(s * 2 + form)];
            drawAxisLine(*target, from.x, from.y, x0 + ends[0].x, y0 + ends[0].y, shade, clip);
            drawAxisLine(*target, x0 + ends[1].x, y0 + ends[1].y, to.x, to.y, shade, clip);
        }
    }

    if (maskMode) {
        const Rect& u = d.unionRect;
        if (!rectIsEmpty(u))
            maskCopyPixels(view.back, u.left - view.scrollX, u.top - view.scrollY, u.width(), u.height(), view.scratch,
                           u.left - piece.bounds.left, u.top - piece.bounds.top, d.mask, d.maskStride,
                           piece.bounds.height() + 1);
    }

    d.count = 0;
    dropMask(d);
    d.unionRect = {};
    d.whole = 0;
}

void flushSpans(BoardView& view, ComposeScratch& scratch)
{
    // The same runs in every row of the cells, one copy per run and row.
    if (scratch.spanCount > 0) {
        forgetBoardFilled(view);
        const int32_t* pairs = scratch.spanList.data();
        // Run by run down the image: back by a stride in both bottom-up images.
        for (int32_t k = 0; k < scratch.spanCount; k += 2)
            picturePixelRowsToWords(scratch.spanDestRow + 4 * static_cast<ptrdiff_t>(pairs[k]),
                                    -static_cast<ptrdiff_t>(view.back.rowBytes),
                                    scratch.spanSourceRow + 3 * static_cast<ptrdiff_t>(pairs[k]),
                                    -static_cast<ptrdiff_t>(view.scaled.rowBytes), pairs[k + 1],
                                    view.masks.metrics.cellPixelHeight);
    }
    scratch.spanCount = 0;
    scratch.spanRow = -1;
}
