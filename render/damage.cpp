// damage.cpp: what a change repaints: background into the back buffer at once, pending repaint for the pieces over it.
#include "render/damage.h"

#include "model/zOrder.h"
#include "render/boardView.h"
#include "render/compositing.h"
#include "render/effects.h"
#include "render/guide.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstring>
#include <cwchar>
#include <functional>
#include <new>

Rect* takeDamageSlot(DamagePool& pool)
{
    if (!pool.released.empty()) {
        Rect* slot = pool.released.back();
        pool.released.pop_back();
        return slot;
    }
    if (pool.blocks.empty() || pool.lastBlockUsed == DamagePool::blockSlots) {
        std::unique_ptr<DamagePool::Slot[]> block(new (std::nothrow) DamagePool::Slot[DamagePool::blockSlots]);
        if (!block)
            return nullptr;
        pool.blocks.push_back(std::move(block));
        pool.lastBlockUsed = 0;
    }
    return pool.blocks.back()[pool.lastBlockUsed++].data();
}

void releaseDamageSlot(DamagePool& pool, Rect* slot)
{
    if (slot)
        pool.released.push_back(slot);
}

void resetDamagePool(DamagePool& pool)
{
    pool.blocks.clear();
    pool.lastBlockUsed = 0;
    pool.released.clear();
}

namespace {

// Only listed pieces hold masks.
void dropListedMasks(DamageTable& table)
{
    for (const int32_t index : table.listed)
        if (index >= 0 && static_cast<size_t>(index) < table.pieces.size())
            dropMask(table.pieces[static_cast<size_t>(index)]);
}

} // namespace

DamageTable::DamageTable(DamageTable&& other) noexcept
    : pieces(std::move(other.pieces)), listed(std::move(other.listed)), pool(std::move(other.pool))
{
    other.pieces.clear();
    other.listed.clear();
}

DamageTable& DamageTable::operator=(DamageTable&& other) noexcept
{
    if (this != &other) {
        dropListedMasks(*this);
        pieces = std::move(other.pieces);
        listed = std::move(other.listed);
        pool = std::move(other.pool);
        other.pieces.clear();
        other.listed.clear();
    }
    return *this;
}

DamageTable::~DamageTable() { dropListedMasks(*this); }

void resetDamageTable(DamageTable& table, size_t count)
{
    dropListedMasks(table);
    table.listed.clear();
    resetDamagePool(table.pool);
    // A fresh block: calloc's pages of a large table are zero until touched.
    table.pieces = {};
    table.pieces.resize(count);
}

void dropListedDamage(DamageTable& table)
{
    for (const int32_t index : table.listed) {
        if (index < 0 || static_cast<size_t>(index) >= table.pieces.size())
            continue;
        PieceDamage& d = table.pieces[static_cast<size_t>(index)];
        d.count = 0;
        d.whole = 0;
        d.unionRect = {};
        dropMask(d);
    }
}

PieceDamage* damageOf(BoardView& view, const Piece& piece)
{
    // A piece of no puzzle, or of one cut since the table was made, has no
    // record: it takes no damage, and only a full redraw draws it.
    if (!view.puzzle)
        return nullptr;
    const Piece* begin = view.puzzle->pieces.data();
    const std::less<const Piece*> before;
    if (before(&piece, begin) || !before(&piece, begin + view.puzzle->pieces.size()))
        return nullptr;
    const auto index = static_cast<size_t>(&piece - begin);
    return index < view.damage.pieces.size() ? &view.damage.pieces[index] : nullptr;
}

const PieceDamage* damageOf(const BoardView& view, const Piece& piece)
{
    return damageOf(const_cast<BoardView&>(view), piece);
}

void listDamaged(DamageTable& table, PieceDamage& d, int32_t index)
{
    if (d.listed)
        return;
    d.listed = 1;
    table.listed.push_back(index);
}

bool growDamageList(DamageTable& table, PieceDamage& d)
{
    if (d.slot)
        return true;
    if (!d.listed)
        return false;
    Rect* slot = takeDamageSlot(table.pool);
    if (!slot)
        return false;
    slot[0] = d.first;
    d.slot = slot;
    return true;
}

void unlistDamaged(DamageTable& table, PieceDamage& d)
{
    d.listed = 0;
    releaseDamageSlot(table.pool, d.slot);
    d.slot = nullptr;
}

namespace {

// The piece's record, listed as damaged; null for a piece without one.
PieceDamage* listedDamage(BoardView& view, const Piece& piece)
{
    PieceDamage* d = damageOf(view, piece);
    if (d)
        listDamaged(view.damage, *d, static_cast<int32_t>(d - view.damage.pieces.data()));
    return d;
}

// A fill of the back buffer: the library's wide-character fill is the
// processor's fastest store loop, and wchar_t is a 32-bit pixel here.
static_assert(sizeof(wchar_t) == sizeof(uint32_t));
void fillBuffer(Surface& s, const Rect& r, uint32_t pixel)
{
    const Rect c = intersectRects(r, surfaceRect(s));
    if (rectIsEmpty(c) || !s.pixels || s.bitsPerPixel != 32)
        return;
    for (int32_t y = c.top; y < c.bottom; ++y)
        std::wmemset(reinterpret_cast<wchar_t*>(pixelAt(s, c.left, y)), static_cast<wchar_t>(pixel), static_cast<size_t>(c.width()));
}

// The effect list never grows past its capacity: when full, it becomes one
// rectangle covering everything recorded, redrawn if any part was.
void recordEffectRect(BoardView& view, const Rect& rect, bool redraw)
{
    if (view.effectRectCount >= BoardView::effectRectCapacity) {
        Rect all = rect;
        bool anyRedraw = redraw;
        for (int32_t i = 0; i < BoardView::effectRectCapacity; ++i) {
            rectUnion(all, all, view.effectRects[static_cast<size_t>(i)]);
            anyRedraw = anyRedraw || view.effectRedraw[static_cast<size_t>(i)];
        }
        view.effectRects[0] = all;
        view.effectRedraw[0] = anyRedraw;
        view.effectRectCount = 1;
        return;
    }
    view.effectRects[static_cast<size_t>(view.effectRectCount)] = rect;
    view.effectRedraw[static_cast<size_t>(view.effectRectCount)] = redraw;
    ++view.effectRectCount;
}

// The board's sunken frame just outside v (buffer space), as pen strokes
// that leave out their last point.
void drawBoardFrame(BoardView& view, const Rect& v)
{
    Surface& s = view.back;
    const int32_t l = v.left, t = v.top, r = v.right, b = v.bottom;
    drawLine(s, l - 2, b + 1, r + 1, b + 1, view.highlightPixel);
    drawLine(s, r + 1, b + 1, r + 1, t - 2, view.highlightPixel);
    drawLine(s, r + 1, t - 2, l - 2, t - 2, view.shadowPixel);
    drawLine(s, l - 2, t - 2, l - 2, b + 1, view.shadowPixel);
    drawLine(s, l - 1, b, r, b, view.facePenPixel);
    drawLine(s, r, b, r, t - 1, view.facePenPixel);
    drawLine(s, r, t - 1, l - 1, t - 1, view.darkShadowPixel);
    drawLine(s, l - 1, t - 1, l - 1, b, view.darkShadowPixel);
}

// Switches a piece to mask mode, or adds to its mask. Rectangles already
// listed go into a new mask too, so that a piece damaged before a selection
// began redraws them as well.
bool markDamageMask(BoardView& view, const Piece& piece, PieceDamage& d, const Rect& r)
{
    const Rect& b = piece.bounds;
    if (!d.mask) {
        d.maskStride = ((b.width() + 31) / 8) & ~3;
        const size_t words = static_cast<size_t>(d.maskStride / 4) * static_cast<size_t>(b.height() + 1);
        d.mask = static_cast<uint32_t*>(std::calloc(std::max<size_t>(words, 1), sizeof(uint32_t)));
        if (!d.mask) {
            // No memory for a mask: the whole piece is redrawn instead.
            d.whole = 1;
            damageRects(d)[0] = intersectRects(b, visibleBoardRect(view));
            d.count = 1;
            return true;
        }
        Rect& u = d.unionRect;
        u = {};
        for (int32_t i = 0; i < std::min(d.count, damageCapacity(d)); ++i) {
            const Rect listed = intersectRects(damageRects(d)[i], b);
            if (rectIsEmpty(listed))
                continue;
            rectUnion(u, u, listed);
            maskMarkRect(d.mask, d.maskStride, offsetRect(listed, -b.left, -b.top));
        }
    }
    rectUnion(d.unionRect, d.unionRect, r);
    maskMarkRect(d.mask, d.maskStride, offsetRect(r, -b.left, -b.top));
    d.count = 1;
    damageRects(d)[0] = b;
    return true;
}

// The pieces of other groups filed in the buckets at the given offsets
// around a piece's bucket take damage r.
void damageAround(BoardView& view, const Piece& centre, std::initializer_list<int> offsets, int32_t group, const Rect& r)
{
    Puzzle& puzzle = *view.puzzle;
    if (centre.bucket < 0)
        return;
    for (const int k : offsets) {
        const int64_t index = int64_t{centre.bucket} + puzzle.bucketOffsets[static_cast<size_t>(k)];
        if (index < 0 || index >= static_cast<int64_t>(puzzle.buckets.size()))
            continue;
        for (Piece* q = puzzle.buckets[static_cast<size_t>(index)]; q; q = q->bucketNext)
            if (q->group != group)
                addDamage(view, *q, r);
    }
}

// Notes that the buffer rectangle b holds board colour now.
void noteBoardFilled(BoardView& view, const Rect& b)
{
    Rect& k = view.boardFilled;
    if (rectIsEmpty(k) || view.boardFilledPixel != view.boardPixel) {
        k = b;
        view.boardFilledPixel = view.boardPixel;
        return;
    }
    Rect u;
    rectUnion(u, k, b);
    // The union holds board colour only where the two cover it; otherwise
    // the larger of them is kept.
    const bool columns = k.left == b.left && k.right == b.right && b.top <= k.bottom && k.top <= b.bottom;
    const bool rows = k.top == b.top && k.bottom == b.bottom && b.left <= k.right && k.left <= b.right;
    const auto area = [](const Rect& r) { return int64_t{r.width()} * r.height(); };
    if (u == b || columns || rows)
        k = u;
    else if (u != k && area(b) > area(k))
        k = b;
}

// The parts of r outside the rectangles the group shift keeps, into parts.
void outsideKept(BoardView& view, const Rect& r, std::vector<Rect>& parts)
{
    GroupShift& shift = view.groupShift;
    parts.clear();
    shift.holes.clear();
    for (const Rect& k : shift.kept)
        if (rectsOverlap(k, r))
            shift.holes.push_back(k);
    subtractRects(r, shift.holes, parts);
}

// What lies around a run of a group's cells within rect: the run's first
// piece looks left, its last right, those between only up and down, since
// the run's cells stand side by side.
void damageAroundRun(BoardView& view, Piece& f, Piece& e, int32_t length, int32_t group, const Rect& rect)
{
    if (length == 1) {
        damageAround(view, f, {0, 1, 2, 3, 4, 5, 6, 7, 8}, group, rect);
        return;
    }
    damageAround(view, f, {5, 6, 7, 8, 0, 1}, group, rect);
    damageAround(view, e, {0, 1, 2, 3, 4, 5}, group, rect);
    for (Piece* p = f.zPrev; p && p != &e; p = p->zPrev)
        damageAround(view, *p, {0, 1, 5}, group, rect);
}

// repaintRun for the group being shifted: what its kept pixels cover is
// neither filled nor given to anyone to draw, and no fill is noted as
// board colour, as the kept pixels lie among the fills.
void repaintShiftedRun(BoardView& view, Piece& f, Piece& e, int32_t length, int32_t group, const Rect& r, Rect& previous)
{
    std::vector<Rect>& parts = view.groupShift.parts;
    outsideKept(view, r, parts);
    view.groupShift.refilled.insert(view.groupShift.refilled.end(), parts.begin(), parts.end());
    for (const Rect& part : parts) {
        std::array<Rect, 4> pieces{};
        Rect hole = previous;
        const int count = rectSubtractBounded(part, &hole, rectIsEmpty(previous) ? 0 : 1, pieces.data(), static_cast<int>(pieces.size()));
        for (int i = 0; i < count; ++i)
            fillBackgroundDeferred(view, pieces[static_cast<size_t>(i)]);
    }
    addToRectSet(view.pending, offsetRect(r, -view.scrollX, -view.scrollY));
    previous = r;
    for (const Rect& part : parts)
        damageAroundRun(view, f, e, length, group, part);
}

// previous is the rectangle the run before this one filled: runs of
// neighbouring rows overlap by their tabs' room, and nothing draws between
// the runs of one repaint, so what it already filled needs no second fill;
// nor does what still holds board colour from the group's last repaint.
void repaintRun(BoardView& view, Piece& f, Piece& e, int32_t length, int32_t group, const Rect& v, Rect& previous)
{
    const CellMetrics& m = view.masks.metrics;
    const Rect r = intersectRects({f.cellLeft - m.tabPixelWidth, f.cellTop - m.tabPixelHeight,
                                   e.cellLeft + m.tabPixelWidth + m.cellPixelWidth, e.cellTop + m.tabPixelHeight + m.cellPixelHeight},
                                  v);
    if (rectIsEmpty(r))
        return;
    if (view.groupShift.group == group) {
        repaintShiftedRun(view, f, e, length, group, r, previous);
        return;
    }
    std::array<Rect, 4> parts{};
    std::array<Rect, 2> filled{};
    int filledCount = 0;
    if (!rectIsEmpty(previous))
        filled[static_cast<size_t>(filledCount++)] = previous;
    if (!rectIsEmpty(view.boardFilled) && view.boardFilledPixel == view.boardPixel)
        filled[static_cast<size_t>(filledCount++)] = offsetRect(view.boardFilled, view.scrollX, view.scrollY);
    const int count = rectSubtractBounded(r, filled.data(), filledCount, parts.data(), static_cast<int>(parts.size()));
    if (count < 0) {
        fillBackgroundDeferred(view, r);
    } else {
        for (int i = 0; i < count; ++i)
            fillBackgroundDeferred(view, parts[static_cast<size_t>(i)]);
        // The part skipped still belongs to what this repaint shows.
        addToRectSet(view.pending, offsetRect(r, -view.scrollX, -view.scrollY));
    }
    previous = r;
    noteBoardFilled(view, offsetRect(r, -view.scrollX, -view.scrollY));
    damageAroundRun(view, f, e, length, group, r);
}

// The parts of a piece record and its damage that drawPiece reads, asked for ahead.
void prefetchPiece(const Piece& p, const PieceDamage* d)
{
    __builtin_prefetch(&p.edges);
    __builtin_prefetch(&p.group);
    __builtin_prefetch(&p.candidates);
    __builtin_prefetch(&p.bounds);
    __builtin_prefetch(&p.selectNext);
    if (d)
        __builtin_prefetch(d);
}

// Back to front by placing each piece at its place, when the ranks are
// fresh and the list is long: one pass over the places costs less than a
// sort. False, with the list as it was, otherwise.
bool orderByPlaces(std::vector<ComposeScratch::RankedPiece>& order, std::vector<Piece*>& places, size_t count)
{
    if (order.size() < 256 || order.size() * 8 < count)
        return false;
    places.assign(count, nullptr);
    for (const ComposeScratch::RankedPiece& r : order) {
        const int64_t place = freshRankPlace(r.rank, count);
        if (place < 0 || places[static_cast<size_t>(place)]) {
            places.clear();
            return false;
        }
        places[static_cast<size_t>(place)] = r.piece;
    }
    order.clear();
    for (size_t k = count; k-- > 0;)
        if (Piece* p = places[k])
            order.push_back({p->zRank, p});
    places.clear();
    return true;
}

// What a piece redrawn whole copies from the picture and nothing else
// lies under: its cell less the room of any socket, where the picture holds
// the cell. Rims and knobs inside it blend over that copy only.
Rect pictureCover(const BoardView& view, const Piece& p, const PieceDamage& d, const Rect& visible)
{
    const CellMetrics& m = view.masks.metrics;
    const Surface& scaled = view.scaled;
    if (!d.whole || d.mask || !scaled.pixels || scaled.bitsPerPixel != 24 || view.back.bitsPerPixel != 32 ||
        p.sourceLeft < 0 || p.sourceTop < 0 || p.sourceLeft + m.cellPixelWidth > scaled.width ||
        p.sourceTop + m.cellPixelHeight > scaled.height)
        return {};
    const auto socket = [&](int s) {
        return sideIsInner(p.edges, s) && !sideHasTab(p.edges, s) && !p.neighbours[static_cast<size_t>(s)];
    };
    const Rect core{p.cellLeft + (socket(3) ? m.tabPixelWidth : 0), p.cellTop + (socket(0) ? m.tabPixelHeight : 0),
                    p.cellLeft + m.cellPixelWidth - (socket(1) ? m.tabPixelWidth : 0),
                    p.cellTop + m.cellPixelHeight - (socket(2) ? m.tabPixelHeight : 0)};
    return intersectRects(core, visible);
}

// Two rectangles that meet or overlap one above the other cover their
// common columns over both their rows; worth keeping instead of the two when
// it is no smaller than either.
bool mergeAbove(Rect& a, const Rect& b)
{
    if (a.top > b.bottom || b.top > a.bottom)
        return false;
    const Rect m{std::max(a.left, b.left), std::min(a.top, b.top), std::min(a.right, b.right), std::max(a.bottom, b.bottom)};
    const auto area = [](const Rect& r) { return rectIsEmpty(r) ? 0 : int64_t{r.width()} * r.height(); };
    if (area(m) < std::max(area(a), area(b)))
        return false;
    a = m;
    return true;
}

// Adds r to the cover, merged with the last rectangle where the two make
// one: the cells of a row of joined pieces.
void addCover(std::vector<Rect>& cover, const Rect& r)
{
    constexpr size_t capacity = 256;
    if (rectIsEmpty(r))
        return;
    Rect* last = cover.empty() ? nullptr : &cover.back();
    if (last && last->top == r.top && last->bottom == r.bottom && last->left <= r.right && r.left <= last->right)
        rectUnion(*last, *last, r);
    else if (cover.size() < capacity)
        cover.push_back(r);
}

// A group's rows of cells, complete now, merged one above the other.
void mergeRows(std::vector<Rect>& cover, size_t from)
{
    size_t kept = from;
    for (size_t i = from; i < cover.size(); ++i)
        if (kept == from || !mergeAbove(cover[kept - 1], cover[i]))
            cover[kept++] = cover[i];
    cover.resize(kept);
}

// Whether everything the piece would draw lies inside one rectangle of the cover.
bool coveredWhole(const Piece& p, const PieceDamage& d, const std::vector<Rect>& cover, const Rect& visible)
{
    if (cover.empty() || d.mask)
        return false;
    const auto inside = [&](const Rect& r) {
        for (const Rect& c : cover)
            if (intersectRects(r, c) == r)
                return true;
        return false;
    };
    if (d.whole)
        return inside(intersectRects(p.bounds, visible));
    bool any = false;
    for (int32_t i = 0; i < std::min(d.count, damageCapacity(d)); ++i) {
        const Rect& r = damageRects(d)[i];
        if (rectIsEmpty(r))
            continue;
        if (!inside(r))
            return false;
        any = true;
    }
    return any;
}

void effectStep(BoardView& view)
{
    const Rect vr = viewRect(view);
    if (view.effectKind == EffectKind::pauseRelief) {
        for (int32_t i = 0; i < std::min(view.effectRectCount, BoardView::effectRectCapacity); ++i) {
            const Rect r = offsetRect(intersectRects(view.effectRects[static_cast<size_t>(i)], vr), -view.scrollX, -view.scrollY);
            if (rectIsEmpty(r))
                continue;
            if (view.effectRedraw[static_cast<size_t>(i)])
                emboss(view.effectSource, view.back, r);
            crossFade(view.effect, view.effectSource, view.back, r, 255 - view.effectLevel);
        }
    } else if (view.effectKind == EffectKind::victoryText && view.effectRectCount > 0) {
        // The lens depends on nothing but the back buffer and the level, so
        // one pass serves every recorded rectangle.
        if (view.effectRectCount > 1)
            copyRect(view.effect, 0, 0, view.back, surfaceRect(view.back));
        lensOverlay(view.overlay, view.effect, view.back, (view.back.width - view.overlay.width) >> 1,
                    (view.back.height - view.overlay.height) >> 1, view.effectLevel / 255.0);
    }
}

} // namespace

void invalidate(BoardView& view, const Rect& rect, bool redraw)
{
    if (view.effectActive)
        recordEffectRect(view, rect, redraw);
    if (!redraw) {
        invalidateWindowRect(view, offsetRect(rect, -view.scrollX, -view.scrollY));
        return;
    }
    const Rect r = intersectRects(rect, visibleBoardRect(view));
    if (view.puzzle && !rectIsEmpty(r)) {
        // A piece whose bounds miss r takes nothing (one to be redrawn whole
        // is listed already), so the packed bounds pick the pieces to ask.
        Puzzle& puzzle = *view.puzzle;
        const bool packed = view.pieceBounds.size() == puzzle.pieces.size();
        for (size_t i = 0; i < puzzle.pieces.size(); ++i)
            if (!packed || rectsOverlap(view.pieceBounds[i], r))
                addDamage(view, puzzle.pieces[i], r);
    }
    paintBackground(view, rect);
}

void paintBackground(BoardView& view, const Rect& rect)
{
    if (rectIsEmpty(rect))
        return;
    const Rect v = visibleBoardRect(view);
    const Rect c = intersectRects(rect, v);
    if (c != rect) {
        forgetBoardFilled(view);
        const Rect outside = offsetRect(rect, -view.scrollX, -view.scrollY);
        fillBuffer(view.back, outside, view.facePixel);
        invalidateWindowRect(view, outside);
        if (!rectIsEmpty(v))
            drawBoardFrame(view, offsetRect(v, -view.scrollX, -view.scrollY));
    }
    fillBackground(view, c);
}

void fillBackground(BoardView& view, const Rect& rect)
{
    if (rectIsEmpty(rect))
        return;
    const Rect b = offsetRect(rect, -view.scrollX, -view.scrollY);
    fillBuffer(view.back, b, view.boardPixel);
    drawGuide(view, b);
    invalidateWindowRect(view, b);
}

void fillBackgroundDeferred(BoardView& view, const Rect& rect)
{
    if (rectIsEmpty(rect))
        return;
    const Rect b = offsetRect(rect, -view.scrollX, -view.scrollY);
    fillBuffer(view.back, b, view.boardPixel);
    drawGuide(view, b);
    addToRectSet(view.pending, b);
}

void flushPending(BoardView& view)
{
    for (int i = 0; i < view.pending.count; ++i)
        invalidateWindowRect(view, view.pending.rects[static_cast<size_t>(i)]);
    clearRectSet(view.pending);
}

void compose(BoardView& view)
{
    if (!view.puzzle)
        return;
    Puzzle& puzzle = *view.puzzle;
    DamageTable& table = view.damage;
    ComposeScratch& scratch = view.composeScratch;
    const size_t count = puzzle.pieces.size();
    // The flags of the last compose go first: a piece this one leaves out
    // must not pass its flag on to its right neighbour.
    for (const int32_t index : scratch.spanMarked)
        if (index >= 0 && static_cast<size_t>(index) < scratch.spanDrawn.size())
            scratch.spanDrawn[static_cast<size_t>(index)] = 0;
    scratch.spanMarked.clear();
    bool first = true;
    int32_t group = 0;
    // Back to front, so that pieces in front cover those behind; spans are
    // copied before another group draws over them.
    const auto draw = [&](Piece& p) {
        if (first || p.group != group) {
            flushSpans(view, scratch);
            first = false;
            group = p.group;
        }
        drawPiece(view, scratch, p);
    };
    // Just the listed pieces, in the order a walk from the back would meet
    // them: a piece left out has nothing pending, and draws nothing between
    // two that are drawn. Sorting the list costs less than a walk, which
    // follows one link at a time through the whole piece array.
    std::vector<int32_t>& damaged = table.listed;
    const size_t recorded = std::min(count, table.pieces.size());
    rankZOrder(puzzle);
    std::vector<ComposeScratch::RankedPiece>& order = scratch.order;
    order.clear();
    for (const int32_t index : damaged)
        if (index >= 0 && static_cast<size_t>(index) < recorded) {
            Piece& p = puzzle.pieces[static_cast<size_t>(index)];
            order.push_back({p.zRank, &p});
        }
    if (!orderByPlaces(order, scratch.places, count))
        std::sort(order.begin(), order.end(),
                  [](const ComposeScratch::RankedPiece& a, const ComposeScratch::RankedPiece& b) { return a.rank > b.rank; });
    const auto damageAt = [&](const Piece& p) -> PieceDamage& {
        return table.pieces[static_cast<size_t>(pieceIndex(puzzle, p))];
    };
    // From the front: a piece whose damage lies wholly under the picture
    // that whole pieces in front of it copy is left out, as a group dragged
    // over others hides them.
    const Rect visible = visibleBoardRect(view);
    std::vector<Rect>& cover = scratch.cover;
    cover.clear();
    size_t groupFrom = 0;
    constexpr size_t lookAhead = 8;
    for (size_t i = order.size(); i-- > 0;) {
        // Records a few places ahead are fetched while these are judged:
        // the order jumps about both the piece array and the damage table.
        if (i >= lookAhead) {
            const Piece& ahead = *order[i - lookAhead].piece;
            __builtin_prefetch(&ahead.group);
            __builtin_prefetch(&ahead.bounds);
            __builtin_prefetch(&damageAt(ahead));
        }
        ComposeScratch::RankedPiece& r = order[i];
        if (i + 1 < order.size() && r.piece->group != order[i + 1].piece->group) {
            mergeRows(cover, groupFrom);
            groupFrom = cover.size();
        }
        const PieceDamage& d = damageAt(*r.piece);
        r.hidden = coveredWhole(*r.piece, d, cover, visible);
        if (!r.hidden)
            addCover(cover, pictureCover(view, *r.piece, d, visible));
    }
    for (size_t i = 0; i < order.size(); ++i) {
        // The next piece's record is fetched while this one draws: the
        // list jumps about the piece array.
        if (i + 1 < order.size())
            prefetchPiece(*order[i + 1].piece, &damageAt(*order[i + 1].piece));
        Piece& p = *order[i].piece;
        if (!order[i].hidden) {
            draw(p);
            continue;
        }
        // Its damage is consumed as drawing would consume it.
        const auto index = static_cast<size_t>(pieceIndex(puzzle, p));
        if (index < scratch.spanDrawn.size())
            scratch.spanDrawn[index] = 0;
        PieceDamage& d = damageAt(p);
        d.count = 0;
        dropMask(d);
        d.unionRect = {};
        d.whole = 0;
    }
    flushSpans(view, scratch);
    forgetBoardFilled(view);
    view.backStale = false;
    for (const int32_t index : damaged)
        if (index >= 0 && static_cast<size_t>(index) < table.pieces.size())
            unlistDamaged(table, table.pieces[static_cast<size_t>(index)]);
    damaged.clear();
    if (view.effectActive) {
        effectStep(view);
        view.effectRectCount = 0;
    }
}

void paint(BoardView& view, const Rect& rect)
{
    compose(view);
    if (view.window == noWindow)
        return;
    const Surface& shown = view.effectActive && view.effect.pixels ? view.effect : view.back;
    if (shown.pixels)
        presentSurface(view.window, shown, rect, {rect.left, rect.top});
}

void invalidateWindowRect(BoardView& view, std::optional<Rect> rect)
{
    if (view.window == noWindow)
        return;
    invalidateRect(view.window, rect, false);
    if (view.toolbar == noWindow)
        return;
    // The toolbar shows the board through itself: the same screen area of it.
    const Rect r = rect ? *rect : clientRect(view.window);
    if (rectIsEmpty(r))
        return;
    const Point corner = screenToClient(view.toolbar, clientToScreen(view.window, {r.left, r.top}));
    const Rect t = intersectRects({corner.x, corner.y, corner.x + r.width(), corner.y + r.height()}, clientRect(view.toolbar));
    if (!rectIsEmpty(t))
        invalidateRect(view.toolbar, t, true);
}

bool addDamage(BoardView& view, Piece& piece, const Rect& rect)
{
    PieceDamage* found = damageOf(view, piece);
    if (!found)
        return false;
    PieceDamage& d = *found;
    const auto index = static_cast<int32_t>(found - view.damage.pieces.data());
    if (d.whole) {
        listDamaged(view.damage, d, index);
        return true;
    }
    const Rect r = intersectRects(rect, piece.bounds);
    if (rectIsEmpty(r))
        return false;
    listDamaged(view.damage, d, index);
    // A piece that holds a mask keeps collecting into it until it is drawn,
    // even after the selection ended: its listed rectangle is its bounds.
    if (view.selectionActive || d.mask)
        return markDamageMask(view, piece, d, r);

    Rect a = r;
    int32_t count = std::clamp(d.count, 0, damageCapacity(d));
    if (count > 0) {
        // Only rectangles that touch or overlap merge: a gap between them
        // was not painted, and redrawing a piece there would blend its rim
        // over itself or draw it over a piece in front.
        const Rect& last = damageRects(d)[count - 1];
        if (last.left == a.left && last.right == a.right && a.top <= last.bottom && last.top <= a.bottom) {
            a.top = std::min(a.top, last.top);
            a.bottom = std::max(a.bottom, last.bottom);
            --count;
        }
    }
    // A second rectangle needs the room of a slot; without one the whole
    // piece is redrawn, as when the list is full.
    int added = -1;
    if (count == 0 || growDamageList(view.damage, d)) {
        Rect* list = damageRects(d);
        added = rectSubtractBounded(a, list, count, list + count, damageCapacity(d) - count);
    }
    if (added < 0) {
        // The list is full: the whole visible piece is redrawn instead.
        d.whole = 1;
        damageRects(d)[0] = intersectRects(piece.bounds, visibleBoardRect(view));
        d.count = 1;
        return true;
    }
    d.count = count + added;
    return true;
}

void repaintGroup(BoardView& view, Piece& piece)
{
    if (!view.puzzle)
        return;
    Puzzle& puzzle = *view.puzzle;
    const int32_t group = piece.group;
    const Rect v = visibleBoardRect(view);
    const auto rowOf = [&](const Piece& p) {
        const int32_t cell = p.candidates ? p.candidates[0] : pieceIndex(puzzle, p);
        return puzzle.columns > 0 ? cell / puzzle.columns : 0;
    };

    // From the back-most member towards the front, in runs of pieces of one
    // row joined to their left neighbours.
    Piece* first = nullptr;
    Piece* last = nullptr;
    int32_t length = 0;
    Rect filled;
    view.groupShift.refilled.clear();
    size_t steps = 0;
    for (Piece* p = backOfGroup(piece); p && p->group == group && steps < puzzle.pieces.size(); p = p->zPrev, ++steps) {
        if (last && rowOf(*p) == rowOf(*last) && p->neighbours[3]) {
            last = p;
            ++length;
        } else {
            if (first)
                repaintRun(view, *first, *last, length, group, v, filled);
            first = last = p;
            length = 1;
        }
    }
    if (first)
        repaintRun(view, *first, *last, length, group, v, filled);

    steps = 0;
    const bool shifting = view.groupShift.group == group;
    for (Piece* p = backOfGroup(piece); p && p->group == group && steps < puzzle.pieces.size(); p = p->zPrev, ++steps) {
        // A member joined all round draws only over what was refilled, so
        // that it blends over what it blended over before. One with rims is
        // drawn whole, its knobs in one piece each: within its cell it draws
        // over its own picture alone, the same again.
        if (shifting && p->neighbours[0] && p->neighbours[1] && p->neighbours[2] && p->neighbours[3]) {
            for (const Rect& part : view.groupShift.refilled)
                if (rectsOverlap(part, p->bounds))
                    addDamage(view, *p, part);
            continue;
        }
        PieceDamage* d = listedDamage(view, *p);
        if (!d)
            continue;
        damageRects(*d)[0] = intersectRects(p->bounds, v);
        d->count = 1;
        d->whole = 1;
    }
}

void subtractRects(const Rect& r, const std::vector<Rect>& holes, std::vector<Rect>& out)
{
    if (rectIsEmpty(r))
        return;
    // Bands between the holes' edges; in each, the columns that no hole
    // spanning the band covers. A piece lining up with one of the band
    // above lengthens that one instead.
    const size_t start = out.size();
    // Room kept from one call to the next: a drag cuts hundreds a motion.
    static thread_local std::vector<int32_t> edges;
    static thread_local std::vector<std::pair<int32_t, int32_t>> spans;
    edges.assign({r.top, r.bottom});
    for (const Rect& h : holes) {
        const Rect c = intersectRects(h, r);
        if (rectIsEmpty(c))
            continue;
        edges.push_back(c.top);
        edges.push_back(c.bottom);
    }
    if (edges.size() == 2) {
        out.push_back(r);
        return;
    }
    std::sort(edges.begin(), edges.end());
    edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
    for (size_t b = 0; b + 1 < edges.size(); ++b) {
        const int32_t top = edges[b], bottom = edges[b + 1];
        spans.clear();
        for (const Rect& h : holes)
            if (!rectIsEmpty(h) && h.top <= top && h.bottom >= bottom && h.left < r.right && h.right > r.left)
                spans.emplace_back(std::max(h.left, r.left), std::min(h.right, r.right));
        std::sort(spans.begin(), spans.end());
        const auto emit = [&](int32_t from, int32_t to) {
            if (from >= to)
                return;
            for (size_t k = start; k < out.size(); ++k) {
                Rect& a = out[k];
                if (a.left == from && a.right == to && a.bottom == top) {
                    a.bottom = bottom;
                    return;
                }
            }
            out.push_back({from, top, to, bottom});
        };
        int32_t x = r.left;
        for (const auto& [from, to] : spans) {
            emit(x, from);
            x = std::max(x, to);
        }
        emit(x, r.right);
    }
}

namespace {

// Moves the pixels of the rectangles to (buffer space) from where they lie
// (dx, dy) back, row by row in the order that reads every row before it is
// overwritten: the rectangles are disjoint, and so are their sources, but a
// source may lie under another's destination.
void moveRects(Surface& s, std::vector<Rect>& to, int32_t dx, int32_t dy)
{
    if (to.empty() || (dx == 0 && dy == 0))
        return;
    const bool down = dy > 0;
    std::sort(to.begin(), to.end(), [down](const Rect& a, const Rect& b) { return down ? a.bottom > b.bottom : a.top < b.top; });
    int32_t first = down ? INT32_MIN : INT32_MAX, last = down ? INT32_MAX : INT32_MIN;
    for (const Rect& r : to) {
        first = down ? std::max(first, r.bottom - 1) : std::min(first, r.top);
        last = down ? std::min(last, r.top) : std::max(last, r.bottom - 1);
    }
    std::vector<std::pair<int32_t, int32_t>> row;
    size_t from = 0, until = 0;
    for (int32_t y = first; down ? y >= last : y <= last; y += down ? -1 : 1) {
        while (until < to.size() && (down ? to[until].bottom > y : to[until].top <= y))
            ++until;
        while (from < until && (down ? to[from].top > y : to[from].bottom <= y))
            ++from;
        row.clear();
        for (size_t k = from; k < until; ++k)
            if (to[k].top <= y && y < to[k].bottom)
                row.emplace_back(to[k].left, to[k].right);
        // Within one row a block moved right goes before the one to its left.
        if (dy == 0)
            std::sort(row.begin(), row.end(), [dx](const auto& a, const auto& b) { return dx > 0 ? a.first > b.first : a.first < b.first; });
        for (const auto& [left, right] : row)
            std::memmove(pixelAt(s, left, y), pixelAt(s, left - dx, y - dy), static_cast<size_t>(right - left) * 4);
    }
}

} // namespace

bool shiftGroupPixels(BoardView& view, Piece& piece, int32_t dx, int32_t dy)
{
    GroupShift& shift = view.groupShift;
    shift.group = -1;
    shift.kept.clear();
    // The buffer must show the group as compose left it: nothing of the
    // board pending, no effect or selection drawn over it.
    Puzzle* puzzle = view.puzzle;
    if (!puzzle || !view.back.pixels || view.back.bitsPerPixel != 32 || view.backStale || view.effectActive ||
        view.selectionActive || puzzle->selectionHead || !view.damage.listed.empty() || !view.scaled.pixels ||
        view.scaled.bitsPerPixel != 24 || puzzle->columns <= 0 || puzzle->rows <= 0)
        return false;
    const int32_t group = piece.group;
    const int32_t size = groupSize(piece);
    // A few pieces are drawn again faster than the pieces under them draw
    // around what a shift keeps, cut into strips as that leaves them.
    constexpr int32_t fewestShifted = 16;
    if (size < fewestShifted)
        return false;
    // Nothing may lie in front of it.
    int32_t inFront = 0;
    for (const Piece* p = puzzle->zFront; p && p->group == group && inFront <= size; p = p->zNext)
        ++inFront;
    if (inFront != size)
        return false;

    // Every member on the lattice of piece, and every side a member faces
    // joined: then what a member draws inside its cell depends on itself
    // alone, and no other member draws there.
    const CellMetrics& m = view.masks.metrics;
    const int32_t w = m.cellPixelWidth, h = m.cellPixelHeight;
    const size_t cells = static_cast<size_t>(puzzle->columns) * static_cast<size_t>(puzzle->rows);
    if (shift.cellStamps.size() != cells || ++shift.stamp == 0) {
        shift.cellStamps.assign(cells, 0);
        shift.stamp = 1;
    }
    const auto cellOf = [&](const Piece& p) { return p.candidates ? p.candidates[0] : pieceIndex(*puzzle, p); };
    const int32_t home = cellOf(piece);
    if (home < 0 || static_cast<size_t>(home) >= cells)
        return false;
    Piece* p = &piece;
    do {
        const int32_t cell = cellOf(*p);
        if (cell < 0 || static_cast<size_t>(cell) >= cells ||
            p->cellLeft - piece.cellLeft != (cell % puzzle->columns - home % puzzle->columns) * w ||
            p->cellTop - piece.cellTop != (cell / puzzle->columns - home / puzzle->columns) * h)
            return false;
        shift.cellStamps[static_cast<size_t>(cell)] = shift.stamp;
        p = p->groupNext;
    } while (p && p != &piece);
    if (!p)
        return false;
    constexpr std::array<std::array<int32_t, 2>, 4> step = {{{0, -1}, {1, 0}, {0, 1}, {-1, 0}}};
    do {
        const int32_t cell = cellOf(*p);
        const int32_t column = cell % puzzle->columns, row = cell / puzzle->columns;
        for (size_t s = 0; s < 4; ++s) {
            const int32_t c = column + step[s][0], r = row + step[s][1];
            if (sideIsInner(p->edges, static_cast<int>(s)) && !p->neighbours[s] && c >= 0 && c < puzzle->columns && r >= 0 &&
                r < puzzle->rows && shift.cellStamps[static_cast<size_t>(r * puzzle->columns + c)] == shift.stamp)
                return false;
        }
        p = p->groupNext;
    } while (p != &piece);

    // What each member copies from the picture and nothing else touches
    // first: its cell less the room of its sockets. From the back, so that
    // the cells of a row follow one another and join.
    const Rect v = visibleBoardRect(view);
    const Surface& scaled = view.scaled;
    size_t steps = 0;
    for (Piece* q = backOfGroup(piece); q && q->group == group && steps < static_cast<size_t>(size); q = q->zPrev, ++steps) {
        if (q->sourceLeft < 0 || q->sourceTop < 0 || q->sourceLeft + w > scaled.width || q->sourceTop + h > scaled.height)
            continue;
        const auto socket = [&](int s) {
            return sideIsInner(q->edges, s) && !sideHasTab(q->edges, s) && !q->neighbours[static_cast<size_t>(s)];
        };
        const Rect core{q->cellLeft + (socket(3) ? m.tabPixelWidth : 0), q->cellTop + (socket(0) ? m.tabPixelHeight : 0),
                        q->cellLeft + w - (socket(1) ? m.tabPixelWidth : 0), q->cellTop + h - (socket(2) ? m.tabPixelHeight : 0)};
        const Rect to = intersectRects(offsetRect(intersectRects(core, v), dx, dy), v);
        if (rectIsEmpty(to))
            continue;
        Rect* before = shift.kept.empty() ? nullptr : &shift.kept.back();
        if (before && before->top == to.top && before->bottom == to.bottom && before->right == to.left)
            before->right = to.right;
        else
            shift.kept.push_back(to);
    }
    std::vector<Rect>& moved = shift.parts;
    moved.clear();
    for (const Rect& k : shift.kept)
        moved.push_back(offsetRect(k, -view.scrollX, -view.scrollY));
    moveRects(view.back, moved, dx, dy);
    forgetBoardFilled(view);
    shift.group = group;
    return true;
}

void endGroupShift(BoardView& view)
{
    view.groupShift.group = -1;
    view.groupShift.kept.clear();
}

void markWholeDamage(BoardView& view, Piece& piece)
{
    if (PieceDamage* d = listedDamage(view, piece))
        d->whole = 1;
}

void clipDamage(PieceDamage& d, const Rect& rect)
{
    if (d.mask || d.whole) {
        d.unionRect = intersectRects(d.unionRect, rect);
        return;
    }
    Rect* list = damageRects(d);
    for (int32_t i = 0; i < std::min(d.count, damageCapacity(d)); ++i)
        list[i] = intersectRects(list[i], rect);
}

void clipDamage(BoardView& view, const Piece& piece, const Rect& rect)
{
    if (PieceDamage* d = damageOf(view, piece))
        clipDamage(*d, rect);
}
