// damage.h: pending repaint: what each piece still has to redraw, and the repaints that hand it out.
#pragma once

#include "raster/rect.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <optional>
#include <utility>
#include <vector>

struct BoardView;
struct Piece;

inline constexpr int pieceDamageRects = 20;

// Room for the damage lists longer than one rectangle: slots of
// pieceDamageRects rectangles in blocks that never move, so a slot stays
// where it is until the pool is reset. A piece holds one only while it is
// listed as damaged, and only when one rectangle does not describe its
// damage, so the per-piece records stay small however large the puzzle.
struct DamagePool {
    using Slot = std::array<Rect, pieceDamageRects>;
    static constexpr size_t blockSlots = 256;
    std::vector<std::unique_ptr<Slot[]>> blocks;
    size_t lastBlockUsed = 0;    // slots of the last block handed out so far
    std::vector<Rect*> released; // slots given back, ready to be taken again
};

// A free slot; null when no memory is left.
Rect* takeDamageSlot(DamagePool& pool);
void releaseDamageSlot(DamagePool& pool, Rect* slot);
// Forgets every slot, for when the pieces holding them are thrown away.
void resetDamagePool(DamagePool& pool);

// One piece's pending repaint, in zoomed-board space. All zero bytes is the
// empty state, so that the table of every piece can start as zeroed memory
// that is only touched where pieces take damage.
struct PieceDamage {
    // count rectangles, the first of them here and a longer list in slot
    // (see damageRects).
    Rect first;
    Rect* slot = nullptr; // pieceDamageRects rectangles of the damage pool, or null
    Rect unionRect;       // the union of the damage, in mask mode and with whole
    int32_t count = 0;
    uint8_t whole = 0;  // the whole visible part of the bounds is to be redrawn
    uint8_t listed = 0; // the piece is in DamageTable::listed
    int32_t maskStride = 0; // bytes per mask row
    // One bit per pixel over the piece's bounds, or null; owned here and
    // freed by dropMask (a plain pointer keeps the record all-zero when empty).
    uint32_t* mask = nullptr;
};

// The piece's damage list, count rectangles long, with room for
// damageCapacity of them.
inline Rect* damageRects(PieceDamage& d) { return d.slot ? d.slot : &d.first; }
inline const Rect* damageRects(const PieceDamage& d) { return d.slot ? d.slot : &d.first; }
inline int32_t damageCapacity(const PieceDamage& d) { return d.slot ? pieceDamageRects : 1; }
inline void dropMask(PieceDamage& d)
{
    std::free(d.mask);
    d.mask = nullptr;
}

// Zeroed memory for the damage table: what it never touches stays untouched.
template <typename T>
struct ZeroedAllocator {
    using value_type = T;
    ZeroedAllocator() = default;
    template <typename U>
    ZeroedAllocator(const ZeroedAllocator<U>&) noexcept
    {
    }
    T* allocate(size_t n)
    {
        void* p = std::calloc(n, sizeof(T));
        if (!p)
            throw std::bad_alloc();
        return static_cast<T*>(p);
    }
    void deallocate(T* p, size_t) noexcept { std::free(p); }
    // A new element is left as calloc made it, which is its empty state.
    template <typename U>
    void construct(U*) noexcept
    {
    }
    template <typename U, typename... Args>
    void construct(U* p, Args&&... args)
    {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
    friend bool operator==(const ZeroedAllocator&, const ZeroedAllocator&) { return true; }
};

// A dragged group in front of everything moved by shifting its pixels in
// the back buffer (shiftGroupPixels) rather than drawing it again: while
// group is set, kept holds the rectangles (zoomed-board space) whose pixels
// are the group's final ones already, and the group's repaints fill and
// damage everything but them. The rest is room kept between drags.
struct GroupShift {
    int32_t group = -1;
    std::vector<Rect> kept;
    std::vector<Rect> refilled; // what the repaint under way filled for the group
    std::vector<Rect> parts;
    std::vector<Rect> holes;
    std::vector<uint32_t> cellStamps; // by cell: the stamp of the shift that found a member there
    uint32_t stamp = 0;
};

// The board view's pending repaint of every piece, by piece index.
struct DamageTable {
    std::vector<PieceDamage, ZeroedAllocator<PieceDamage>> pieces;
    // Indices of the pieces that may hold pending damage, each listed once
    // (listed), so that compose can redraw a few pieces without walking them
    // all. Whoever gives a piece damage lists it.
    std::vector<int32_t> listed;
    DamagePool pool;
    // The masks are owned here: a table moves, and frees them when it goes.
    DamageTable() = default;
    DamageTable(DamageTable&& other) noexcept;
    DamageTable& operator=(DamageTable&& other) noexcept;
    ~DamageTable();
};

// Empties the table and sizes it for count pieces, none of them damaged.
void resetDamageTable(DamageTable& table, size_t count);
// Drops the pending damage of every listed piece, keeping the list.
void dropListedDamage(DamageTable& table);

// The damage record of a piece of the view's puzzle; null for any other.
PieceDamage* damageOf(BoardView& view, const Piece& piece);
const PieceDamage* damageOf(const BoardView& view, const Piece& piece);
// Adds a piece that was just given pending damage to the listed pieces.
void listDamaged(DamageTable& table, PieceDamage& d, int32_t index);
// Gives a listed piece room for pieceDamageRects rectangles, its list
// kept; false when it is not listed or no memory is left.
bool growDamageList(DamageTable& table, PieceDamage& d);
// Clears the listed flag and gives the damage slot back; the caller
// empties the list itself, with the piece's damage drawn or dropped.
void unlistDamaged(DamageTable& table, PieceDamage& d);
// Marks the piece for a whole redraw and lists it; its rectangle is set
// when it is repainted or drawn.
void markWholeDamage(BoardView& view, Piece& piece);

// Rectangles in zoomed-board space unless said otherwise.
// With redraw the rectangle's content changed: background repainted, pieces
// damaged, window invalidated. Without, only the window is invalidated.
void invalidate(BoardView& view, const Rect& rect, bool redraw);
void paintBackground(BoardView& view, const Rect& rect);
void fillBackground(BoardView& view, const Rect& rect);
void fillBackgroundDeferred(BoardView& view, const Rect& rect);
void flushPending(BoardView& view);
// Redraws all pending damage into the back buffer, back to front.
void compose(BoardView& view);
// Brings the back buffer up to date and shows rect (buffer space) in the window.
void paint(BoardView& view, const Rect& rect);
void invalidateWindowRect(BoardView& view, std::optional<Rect> rect);
// Whether the piece accepted anything.
bool addDamage(BoardView& view, Piece& piece, const Rect& rect);
void repaintGroup(BoardView& view, Piece& piece);
// Before the group of piece moves by (dx, dy) view pixels between its two
// repaints: when the back buffer shows it as composed and it lies in front
// of every other piece, the part of it that is nothing but picture is moved
// in the buffer at once, and the repaints leave it alone until
// endGroupShift. False, with nothing changed, otherwise.
bool shiftGroupPixels(BoardView& view, Piece& piece, int32_t dx, int32_t dy);
void endGroupShift(BoardView& view);
// The parts of r outside every rectangle of holes, as disjoint rectangles
// appended to out.
void subtractRects(const Rect& r, const std::vector<Rect>& holes, std::vector<Rect>& out);
// Drops pending damage outside rect.
void clipDamage(BoardView& view, const Piece& piece, const Rect& rect);
void clipDamage(PieceDamage& d, const Rect& rect);
