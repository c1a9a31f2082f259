// boardView.cpp: zoom, scroll bars, scrolling and resizing of the one board view, and the board effect's level.
#include "render/boardView.h"

#include "model/gathering.h"
#include "model/zOrder.h"
#include "raster/matrix3.h"
#include "raster/numeric.h"
#include "raster/resample.h"
#include "render/effects.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

// The back buffer holds only the visible part of the board, so pending
// repaint outside it has nothing left to redraw. Only listed pieces hold any.
void clipAllDamage(BoardView& view)
{
    if (!view.puzzle)
        return;
    DamageTable& table = view.damage;
    const Rect v = visibleBoardRect(view);
    for (const int32_t index : table.listed)
        if (index >= 0 && static_cast<size_t>(index) < table.pieces.size())
            clipDamage(table.pieces[static_cast<size_t>(index)], v);
}

// Where the straight rim of a knobbed side meets its knob: the mask's path
// points with the half-pixel shift of the mask origins undone.
void computeKnobLineEnds(BoardView& view)
{
    const CellMetrics& m = view.masks.metrics;
    for (int side = 0; side < 4; ++side) {
        const KnobBox box = maskKnobBox(m, side);
        const double shiftX = 0.5 * (side % 2), shiftY = 0.5 * (1 - side % 2);
        for (int form = 0; form < 2; ++form) {
            const KnobPath path = buildKnobPath(box.originX, box.originY, box.width, box.height, side, form);
            const PathPoint first = path.elements[0].p0;
            const PathPoint last = path.elements[6].p0;
            view.knobLineEnds[static_cast<size_t>(side * 2 + form)] = {
                Point{roundNearest(first.x - shiftX), roundNearest(first.y - shiftY)},
                Point{roundNearest(last.x - shiftX), roundNearest(last.y - shiftY)}};
        }
    }
}

// The z-order from the back, as a walk along zPrev meets it, at most one
// entry per piece. Each link waits for the record before it: fresh ranks
// give the order without following links at all, and otherwise a list whose
// links agree both ways is walked from both ends at once, which halves the
// waiting; any other list is walked as it stands.
std::vector<Piece*> backToFront(const Puzzle& puzzle)
{
    const size_t count = puzzle.pieces.size();
    std::vector<Piece*> order, front;
    if (zOrderFromRanks(puzzle, order)) {
        std::reverse(order.begin(), order.end());
        return order;
    }
    order.reserve(count);
    front.reserve(count / 2 + 1);
    Piece* b = puzzle.zBack;
    Piece* f = puzzle.zFront;
    bool agreed = b && f && !b->zNext && !f->zPrev;
    while (agreed) {
        if (f == b) {
            order.push_back(b);
            break;
        }
        if (order.size() + front.size() + 2 > count) {
            agreed = false;
            break;
        }
        order.push_back(b);
        front.push_back(f);
        Piece* before = b->zPrev;
        Piece* after = f->zNext;
        if (!before || !after || before->zNext != b || after->zPrev != f) {
            agreed = false;
            break;
        }
        if (after == b)
            break;
        b = before;
        f = after;
    }
    if (!agreed) {
        order.clear();
        for (Piece* p = puzzle.zBack; p && order.size() < count; p = p->zPrev)
            order.push_back(p);
        return order;
    }
    order.insert(order.end(), front.rbegin(), front.rend());
    return order;
}

// The packed bounds of the piece just refreshed.
void notePieceBounds(BoardView& view, const Piece& piece)
{
    const Puzzle& puzzle = *view.puzzle;
    const auto index = static_cast<size_t>(&piece - puzzle.pieces.data());
    if (index < view.pieceBounds.size())
        view.pieceBounds[index] = piece.bounds;
}

// Every piece, group by group from the back, the first member met with its
// own position and the rest of its ring on its lattice. Marks guard against
// a z-order whose groups are not contiguous: each group is refreshed once.
// Pending damage of the old zoom is dropped, the list kept.
void refreshAllPieces(BoardView& view)
{
    Puzzle& puzzle = *view.puzzle;
    const PieceScale scale = pieceScale(view);
    // The tables by piece follow the piece array: a new one, as after a
    // cut, starts them afresh.
    if (view.damage.pieces.size() != puzzle.pieces.size())
        resetDamageTable(view.damage, puzzle.pieces.size());
    else
        dropListedDamage(view.damage);
    if (view.pieceBounds.size() != puzzle.pieces.size())
        view.pieceBounds.assign(puzzle.pieces.size(), Rect{});
    std::vector<uint8_t> done(puzzle.pieces.size(), 0);
    const std::vector<Piece*> order = backToFront(puzzle);
    // The order jumps about the piece array: records a few places ahead are
    // fetched while these are refreshed.
    constexpr size_t lookAhead = 8;
    for (size_t k = 0; k < order.size(); ++k) {
        if (k + lookAhead < order.size()) {
            const Piece* ahead = order[k + lookAhead];
            __builtin_prefetch(&ahead->edges);
            __builtin_prefetch(&ahead->groupNext);
            __builtin_prefetch(&ahead->candidates);
            __builtin_prefetch(&ahead->cellLeft, 1);
        }
        Piece* p = order[k];
        const auto index = static_cast<size_t>(pieceIndex(puzzle, *p));
        if (done[index])
            continue;
        refreshPiece(puzzle, *p, true, scale);
        view.pieceBounds[index] = p->bounds;
        done[index] = 1;
        for (Piece* q = p->groupNext; q && q != p; q = q->groupNext) {
            const auto qi = static_cast<size_t>(pieceIndex(puzzle, *q));
            if (done[qi])
                break;
            refreshPiece(puzzle, *q, false, scale);
            view.pieceBounds[qi] = q->bounds;
            done[qi] = 1;
        }
    }
}

// Cells above this size are refused outright: no picture could be
// resampled to them, and the pixel arithmetic stays far inside 32 bits.
constexpr double largestCell = 4096;

// A cell of whole pixels, never less than one, for a requested zoom.
double quantisedZoom(double cell, double z)
{
    return std::max(1, roundNearest(cell * z)) / cell;
}

} // namespace

void initialiseBoardView(BoardView& view, Puzzle& puzzle)
{
    view.puzzle = &puzzle;
    view.facePixel = pixelFromRgb(systemColour(SystemColour::buttonFace));
    view.boardPixel = pixelFromRgb(rgb(0, 128, 128));
    view.highlightPixel = pixelFromRgb(systemColour(SystemColour::buttonHighlight));
    view.facePenPixel = pixelFromRgb(systemColour(SystemColour::buttonFace));
    view.shadowPixel = pixelFromRgb(systemColour(SystemColour::buttonShadow));
    view.darkShadowPixel = pixelFromRgb(systemColour(SystemColour::darkShadow));
    view.lightPixel = pixelFromRgb(systemColour(SystemColour::light3d));
    const double ratio = pixelRatio();
    view.pixelRatio = std::isfinite(ratio) && ratio > 0 ? ratio : 1;
}

void setEdgesOnly(BoardView& view, bool on)
{
    view.edgesOnly = on;
    updateDimmed(view);
}

void updateDimmed(BoardView& view)
{
    view.dimmed.clear();
    if (!view.edgesOnly || !view.puzzle)
        return;
    Puzzle& puzzle = *view.puzzle;
    // 2: not looked at yet. A group is walked once, from its first member met.
    view.dimmed.assign(puzzle.pieces.size(), 2);
    for (Piece& p : puzzle.pieces) {
        if (view.dimmed[static_cast<size_t>(pieceIndex(puzzle, p))] != 2)
            continue;
        bool edge = false;
        const Piece* q = &p;
        do {
            edge = edge || isEdgePiece(q->edges);
            q = q->groupNext;
        } while (q != &p);
        do {
            view.dimmed[static_cast<size_t>(pieceIndex(puzzle, *q))] = edge ? 0 : 1;
            q = q->groupNext;
        } while (q != &p);
    }
}

PieceScale pieceScale(const BoardView& view)
{
    return {view.zoomX, view.zoomY, view.masks.metrics, view.zoomedBoardWidth, view.zoomedBoardHeight};
}

void refreshPiece(BoardView& view, Piece& piece, bool own, const PieceScale& scale)
{
    if (!view.puzzle)
        return;
    refreshPiece(*view.puzzle, piece, own, scale);
    notePieceBounds(view, piece);
    // Damage in the old position is stale: the caller repaints what it needs.
    if (PieceDamage* d = damageOf(view, piece)) {
        d->count = 0;
        d->whole = 0;
        d->unionRect = {};
        dropMask(*d);
    }
}

bool loadPicture(BoardView& view)
{
    if (!loadPicture(view.picture))
        return false;
    // The first successful load of the run fixes the board size.
    if (view.puzzle && view.puzzle->board == BoardSize{}) {
        const PictureInfo& info = view.picture.pictureInfo;
        view.puzzle->board = boardSizeForPicture(info.width, info.height, view.puzzle->spec.extendBoard != 0);
    }
    return true;
}

void freePicture(BoardView& view) { freePicture(view.picture); }

void setZoom(BoardView& view, double requested)
{
    const double z = requested * view.pixelRatio;
    Puzzle* puzzle = view.puzzle;
    if (!puzzle || puzzle->columns <= 0 || puzzle->rows <= 0 || !std::isfinite(z) || !(z > 0))
        return;
    const double cellWidth = puzzle->cellWidth, cellHeight = puzzle->cellHeight;
    if (!(cellWidth > 0) || !(cellHeight > 0) || cellWidth * z > largestCell || cellHeight * z > largestCell)
        return;
    const bool havePicture = loadPicture(view);

    // Whole-pixel cells keep every piece of a group on one lattice; a cell
    // never shrinks below one pixel.
    const double zoomX = quantisedZoom(cellWidth, z);
    const double zoomY = quantisedZoom(cellHeight, z);
    const CellMetrics metrics = cellMetricsFor(zoomX, zoomY, cellWidth, cellHeight);

    // The scratch surface holds any piece's bounds: the cell and two tabs of
    // a quarter cell and a pixel, which for small cells exceeds 1.6 cells.
    const int32_t scratchW = std::max(roundNearest(cellWidth * zoomX * 1.6),
                                      metrics.cellPixelWidth + 2 * (metrics.tabPixelWidth + 1));
    const int32_t scratchH = std::max(roundNearest(cellHeight * zoomY * 1.6),
                                      metrics.cellPixelHeight + 2 * (metrics.tabPixelHeight + 1));
    Surface scratch;
    if (!createSurface(scratch, scratchW, scratchH, 32)) {
        freePicture(view);
        return;
    }
    Surface scaled;
    if (havePicture) {
        const Rect target{0, 0, roundNearest(puzzle->columns * zoomX * cellWidth),
                          roundNearest(puzzle->rows * cellHeight * zoomY)};
        Matrix3 transform = identityMatrix;
        scaleMatrix(transform, zoomX, zoomY);
        const PictureInfo& info = view.picture.pictureInfo;
        // At zoom 1 the zoomed picture is the picture itself, and the loaded
        // block already has the spare rows of a resampled one: it is taken
        // over instead of copied.
        if (zoomX == 1 && zoomY == 1 && target.width() == info.width && target.height() == info.height)
            scaled = takePictureSurface(view.picture);
        else
            scaled = resampleImage(pictureSurface(view.picture), target, transform,
                                   zoomResampleMode(zoomX, zoomY, info.width, info.height));
        // A zoomed picture that cannot be made leaves the whole view as it was.
        if (!scaled.pixels) {
            freePicture(view);
            return;
        }
    }
    freePicture(view);

    view.zoomX = zoomX;
    view.zoomY = zoomY;
    view.scratch = std::move(scratch);
    view.scaled = std::move(scaled);
    freeSurface(view.dimmedScaled);
    view.zoomedBoardWidth = roundNearest(puzzle->board.boardWidth * zoomX);
    view.zoomedBoardHeight = roundNearest(puzzle->board.boardHeight * zoomY);
    buildKnobMasks(view.masks, zoomX, zoomY, cellWidth, cellHeight);
    for (size_t i = 0; i < view.maskPrograms.size(); ++i)
        prepareMaskProgram(view.maskPrograms[i], viewOf(view.masks.masks[i]));
    computeKnobLineEnds(view);
    prepareInteriorRows(view);
    refreshAllPieces(view);
    placeGuide(view, false);

    if (view.back.pixels) {
        // Bars that come or go resize the back buffer, which is redrawn whole below.
        view.backStale = true;
        updateScrollBars(view, true);
        invalidate(view, viewRect(view), true);
    }
}

int64_t zoomedPictureBytes(const BoardView& view, double requested)
{
    const double z = requested * view.pixelRatio;
    const Puzzle* puzzle = view.puzzle;
    if (!puzzle || !std::isfinite(z) || !(z > 0) || !(puzzle->cellWidth > 0) || !(puzzle->cellHeight > 0))
        return 0;
    const double width = std::nearbyint(puzzle->columns * quantisedZoom(puzzle->cellWidth, z) * puzzle->cellWidth);
    const double height = std::nearbyint(puzzle->rows * puzzle->cellHeight * quantisedZoom(puzzle->cellHeight, z));
    const double bytes = std::floor((3 * width + 3) / 4) * 4 * (height + 2);
    return bytes < 0x1p62 ? static_cast<int64_t>(bytes) : int64_t{1} << 62;
}

bool canZoomIn(const BoardView& view, double z)
{
    if (!view.puzzle || !std::isfinite(z))
        return false;
    if (zoomedPictureBytes(view, z) > zoomedPictureBudget)
        return false;
    const PictureInfo& info = view.picture.pictureInfo;
    const double picture = static_cast<double>(info.width) * info.height * 3;
    const double shown = z * view.pixelRatio;
    const double extra = std::nearbyint((shown * shown - view.zoomX * view.zoomY) * picture);
    const MemoryStatus memory = memoryStatus();
    const double limit = std::nearbyint(0.8 * static_cast<double>(std::max(memory.availablePhysical, memory.availablePageFile)));
    return picture + extra < limit && view.puzzle->cellWidth * z <= largestZoomedCell &&
           view.puzzle->cellHeight * z <= largestZoomedCell;
}

bool canZoomOut(const BoardView& view, double z)
{
    if (!view.puzzle || !std::isfinite(z))
        return false;
    return view.puzzle->cellWidth * z >= smallestZoomedCell && view.puzzle->cellHeight * z >= smallestZoomedCell;
}

int32_t layoutScroll(const BoardView& view, int32_t scroll)
{
    return view.pixelRatio == 1 ? scroll : roundNearest(scroll / view.pixelRatio);
}

int32_t deviceScroll(const BoardView& view, int32_t scroll)
{
    // A damaged file's position stays a number the scroll bars can clamp.
    constexpr double limit = 0x1p30;
    return view.pixelRatio == 1 ? scroll : roundNearest(std::clamp(scroll * view.pixelRatio, -limit, limit));
}

void updateScrollBars(BoardView& view, bool jump)
{
    // Without a window there are no bars: the client is the back buffer.
    const bool windowed = view.window != noWindow;
    const int32_t barWidth = windowed ? systemMetric(SystemMetric::vScrollWidth) : 0;
    const int32_t barHeight = windowed ? systemMetric(SystemMetric::hScrollHeight) : 0;
    const Rect client = windowed ? clientRect(view.window) : surfaceRect(view.back);
    if (rectIsEmpty(client))
        return;

    // The area as it would be without bars, then what each bar takes.
    int32_t fullW = client.width() + (view.vScrollShown ? barWidth : 0);
    int32_t fullH = client.height() + (view.hScrollShown ? barHeight : 0);
    const int32_t boardW = view.zoomedBoardWidth, boardH = view.zoomedBoardHeight;
    bool h = false, v = false;
    if (boardW > fullW) {
        h = true;
        fullH -= barHeight;
    }
    if (h || boardH > fullH) {
        if (boardH > fullH) {
            v = true;
            fullW -= barWidth;
        }
        if (boardW > fullW && !h) {
            h = true;
            fullH -= barHeight;
        }
    }

    // A board narrower than the view is centred: a position of 0 or less.
    const auto position = [](int32_t board, int32_t full, double zoom, double centre) {
        if (board > full)
            return std::clamp(roundNearest(zoom * centre) - full / 2, 0, board - full);
        return (board - full) >> 1;
    };
    const int32_t px = position(boardW, fullW, view.zoomX, view.centreX);
    const int32_t py = position(boardH, fullH, view.zoomY, view.centreY);

    // Each flag changes just before its bar: showing or hiding a bar resizes
    // the window at once, and the nested layout must see the bars as they are.
    view.hScrollShown = h;
    if (windowed)
        setScrollInfo(view.window, ScrollBar::horizontal, {0, h ? boardW - 1 : 0, fullW, px, 0}, true);
    view.vScrollShown = v;
    if (windowed)
        setScrollInfo(view.window, ScrollBar::vertical, {0, v ? boardH - 1 : 0, fullH, py, 0}, true);

    if (jump) {
        view.scrollX = px;
        view.scrollY = py;
        if (view.busy == 0)
            clipAllDamage(view);
    } else {
        scrollTo(view, px, py);
    }
}

void scrollTo(BoardView& view, int32_t x, int32_t y)
{
    if (x == view.scrollX && y == view.scrollY)
        return;
    const int32_t bw = view.back.width, bh = view.back.height;
    const int32_t oldX = view.scrollX, oldY = view.scrollY;
    // The new view in the old buffer's coordinates, and the part of the old
    // buffer that stays visible.
    const Rect a{x - oldX, y - oldY, x - oldX + bw, y - oldY + bh};
    const Rect c = intersectRects(a, {0, 0, bw, bh});

    view.scrollX = x;
    view.scrollY = y;
    view.centreX = (0.5 * bw + x) / view.zoomX;
    view.centreY = (0.5 * bh + y) / view.zoomY;
    if (view.busy == 0)
        clipAllDamage(view);

    if (rectIsEmpty(c)) {
        invalidate(view, {x, y, x + bw, y + bh}, true);
        return;
    }
    forgetBoardFilled(view);
    moveBlock(view.back, c.left - a.left, c.top - a.top, c.width(), c.height(), c.left, c.top);
    if (view.effectActive) {
        moveBlock(view.effect, c.left - a.left, c.top - a.top, c.width(), c.height(), c.left, c.top);
        moveBlock(view.effectSource, c.left - a.left, c.top - a.top, c.width(), c.height(), c.left, c.top);
    }

    // The newly exposed area: a strip of the full height beside what stayed,
    // then a strip over its width above or below it.
    const Rect kept = offsetRect(c, oldX, oldY);
    const Rect side = kept.left > x ? Rect{x, y, kept.left, y + bh} : Rect{kept.right, y, x + bw, y + bh};
    const Rect band = kept.top > y ? Rect{kept.left, y, kept.right, kept.top} : Rect{kept.left, kept.bottom, kept.right, y + bh};
    invalidate(view, side, true);
    invalidate(view, band, true);
}

void moveBlock(Surface& surface, int32_t dstX, int32_t dstY, int32_t w, int32_t h, int32_t srcX, int32_t srcY)
{
    if (!surface.pixels || surface.bitsPerPixel != 32 || w <= 0 || h <= 0)
        return;
    // Clip both blocks to the surface together, in 64 bits.
    int64_t sx = srcX, sy = srcY, dx = dstX, dy = dstY, cw = w, ch = h;
    const int64_t cutX = std::max<int64_t>({0, -sx, -dx});
    sx += cutX;
    dx += cutX;
    cw -= cutX;
    cw = std::min({cw, surface.width - sx, surface.width - dx});
    const int64_t cutY = std::max<int64_t>({0, -sy, -dy});
    sy += cutY;
    dy += cutY;
    ch -= cutY;
    ch = std::min({ch, surface.height - sy, surface.height - dy});
    if (cw <= 0 || ch <= 0)
        return;
    const auto bytes = static_cast<size_t>(cw) * 4;
    // Rows in the order that never reads a row already overwritten; within
    // a row memmove takes care of the overlap.
    const bool upwards = srcY < dstY;
    for (int64_t j = 0; j < ch; ++j) {
        const int64_t row = upwards ? ch - 1 - j : j;
        const uint8_t* from = surfaceRow(surface, static_cast<int32_t>(sy + row)) + 4 * sx;
        uint8_t* to = surfaceRow(surface, static_cast<int32_t>(dy + row)) + 4 * dx;
        std::memmove(to, from, bytes);
    }
}

void resizeView(BoardView& view, int32_t w, int32_t h)
{
    ++view.busy;
    forgetBoardFilled(view);
    Surface back, effect, effectSource;
    // Old pixels that are to be composed again anyway are not copied: the
    // old buffer goes first, so two window-sized buffers never exist at once.
    if (view.backStale && !view.effectActive && w > 0 && h > 0)
        freeSurface(view.back);
    // A size that gets no surface (a minimised window's 0 × 0 among them)
    // keeps the old buffers. The back buffer needs no clearing: every pixel
    // is either copied from the old one or painted by the invalidation below.
    const bool made = createSurface(back, w, h, 32, 0, false) &&
                      (!view.effectActive || !view.effect.pixels || createSurface(effect, w, h, 32)) &&
                      (!view.effectActive || !view.effectSource.pixels || createSurface(effectSource, w, h, 32));
    if (!made) {
        --view.busy;
        return;
    }
    if (view.back.pixels) {
        const int32_t oldW = view.back.width, oldH = view.back.height;
        copyRect(back, 0, 0, view.back, surfaceRect(view.back));
        if (effect.pixels)
            copyRect(effect, 0, 0, view.effect, surfaceRect(view.effect));
        if (effectSource.pixels)
            copyRect(effectSource, 0, 0, view.effectSource, surfaceRect(view.effectSource));
        view.back = std::move(back);
        if (effect.pixels)
            view.effect = std::move(effect);
        if (effectSource.pixels)
            view.effectSource = std::move(effectSource);
        const int32_t sx = view.scrollX, sy = view.scrollY;
        if (w > oldW)
            invalidate(view, {sx + oldW, sy, sx + w, sy + h}, true);
        if (h > oldH)
            invalidate(view, {sx, sy + oldH, sx + oldW, sy + h}, true);
    } else {
        view.back = std::move(back);
        if (effect.pixels)
            view.effect = std::move(effect);
        if (effectSource.pixels)
            view.effectSource = std::move(effectSource);
        invalidate(view, {view.scrollX, view.scrollY, view.scrollX + w, view.scrollY + h}, true);
    }
    if (view.busy == 1)
        updateScrollBars(view, false);
    clipAllDamage(view);
    --view.busy;
}

Rect viewRect(const BoardView& view)
{
    return {view.scrollX, view.scrollY, view.scrollX + view.back.width, view.scrollY + view.back.height};
}

Rect visibleBoardRect(const BoardView& view)
{
    return intersectRects(viewRect(view), {0, 0, view.zoomedBoardWidth, view.zoomedBoardHeight});
}

void setEffectLevel(BoardView& view, int32_t level)
{
    level = std::clamp(level, 0, 255);
    view.effectLevel = level;
    if (level != 0 && !view.effectActive) {
        Surface effect, source;
        if (!view.back.pixels || !createSurface(effect, view.back.width, view.back.height, 32) ||
            (view.effectKind != EffectKind::victoryText && !createSurface(source, view.back.width, view.back.height, 32))) {
            view.effectLevel = 0;
            return;
        }
        const Rect whole = surfaceRect(view.back);
        if (view.effectKind == EffectKind::pauseRelief) {
            emboss(source, view.back, whole);
        } else if (view.effectKind == EffectKind::victoryText) {
            copyRect(effect, 0, 0, view.back, whole);
            lensOverlay(view.overlay, effect, view.back, (view.back.width - view.overlay.width) >> 1,
                        (view.back.height - view.overlay.height) >> 1, level / 255.0);
        }
        view.effect = std::move(effect);
        view.effectSource = std::move(source);
        view.effectRectCount = 0;
    }
    if (level == 0 && view.effectActive) {
        freeSurface(view.effect);
        if (view.effectKind == EffectKind::victoryText)
            freeSurface(view.overlay);
        else
            freeSurface(view.effectSource);
    }
    view.effectActive = level != 0;
    if (view.effectActive && view.effectKind == EffectKind::victoryText) {
        const int32_t x = view.scrollX + ((view.back.width - view.overlay.width) >> 1);
        const int32_t y = view.scrollY + ((view.back.height - view.overlay.height) >> 1);
        invalidate(view, {x, y, x + view.overlay.width, y + view.overlay.height}, false);
    } else {
        invalidate(view, viewRect(view), false);
    }
}
