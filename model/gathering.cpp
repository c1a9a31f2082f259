// gathering.cpp: the free slots near the view, and which pieces a gathering moves into them.
#include "model/gathering.h"

#include <algorithm>
#include <cassert>
#include <cmath>

namespace {

// Pieces are kept this far inside the board, as the scatter keeps them.
constexpr double boardMargin = 2;

bool overlaps(const PieceExtent& a, const PieceExtent& b)
{
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

PieceExtent unite(const PieceExtent& a, const PieceExtent& b)
{
    return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right), std::max(a.bottom, b.bottom)};
}

struct Lattice {
    double stepX = 0, stepY = 0; // slot pitch
    double gapX = 0, gapY = 0;   // between the boxes of neighbouring slots
    int32_t columns = 0, rows = 0;
};

// The box a piece may take in slot (column, row).
PieceExtent slotBox(const Lattice& l, int32_t column, int32_t row)
{
    const double left = boardMargin + column * l.stepX + l.gapX * 0.5;
    const double top = boardMargin + row * l.stepY + l.gapY * 0.5;
    return {left, top, left + l.stepX - l.gapX, top + l.stepY - l.gapY};
}

// Marks the slots whose box the obstacle meets. Boxes lie inside their
// lattice cells, so only the cells the obstacle spans need a look.
void block(const Lattice& l, std::vector<uint8_t>& blocked, const PieceExtent& o)
{
    const auto cell = [](double v, double step, int32_t count) {
        return static_cast<int32_t>(std::clamp(std::floor((v - boardMargin) / step), -1.0, static_cast<double>(count)));
    };
    const int32_t c0 = std::max(cell(o.left, l.stepX, l.columns), 0);
    const int32_t c1 = std::min(cell(o.right, l.stepX, l.columns), l.columns - 1);
    const int32_t r0 = std::max(cell(o.top, l.stepY, l.rows), 0);
    const int32_t r1 = std::min(cell(o.bottom, l.stepY, l.rows), l.rows - 1);
    for (int32_t r = r0; r <= r1; ++r)
        for (int32_t c = c0; c <= c1; ++c)
            if (overlaps(slotBox(l, c, r), o))
                blocked[static_cast<size_t>(r) * static_cast<size_t>(l.columns) + static_cast<size_t>(c)] = 1;
}

} // namespace

std::vector<std::optional<BoardPoint>> gatherLayout(const GatherRequest& request)
{
    const size_t n = request.items.size();
    std::vector<std::optional<BoardPoint>> out(n);
    if (n == 0)
        return out;
    double itemW = 0, itemH = 0;
    for (const GatherItem& item : request.items) {
        itemW = std::max(itemW, item.extent.right - item.extent.left);
        itemH = std::max(itemH, item.extent.bottom - item.extent.top);
    }
    Lattice l;
    // A fifth of a piece between neighbours keeps the grid loose, so that
    // the player sees each piece apart, and no less than a pixel and a bit.
    l.gapX = std::max(itemW * 0.2, 1.5);
    l.gapY = std::max(itemH * 0.2, 1.5);
    l.stepX = itemW + l.gapX;
    l.stepY = itemH + l.gapY;
    const double usableW = request.boardWidth - 2 * boardMargin;
    const double usableH = request.boardHeight - 2 * boardMargin;
    if (!(l.stepX > 0) || !(l.stepY > 0) || !(usableW > 0) || !(usableH > 0))
        return out;
    // Far more slots than the board can have pieces would only come from
    // nonsense sizes; the lattice is bounded so that such a request stays cheap.
    constexpr double slotLimit = 1 << 22;
    const double columns = std::floor(usableW / l.stepX);
    const double rows = std::floor(usableH / l.stepY);
    if (columns < 1 || rows < 1 || columns * rows > slotLimit)
        return out;
    l.columns = static_cast<int32_t>(columns);
    l.rows = static_cast<int32_t>(rows);
    const size_t slots = static_cast<size_t>(l.columns) * static_cast<size_t>(l.rows);

    std::vector<uint8_t> obstacleBlocked(slots, 0);
    for (const PieceExtent& o : request.obstacles)
        block(l, obstacleBlocked, o);

    const PieceExtent& v = request.view;
    const double centreX = (v.left + v.right) * 0.5, centreY = (v.top + v.bottom) * 0.5;
    struct Free {
        double fromView;
        double fromCentre;
        int32_t slot;
    };
    std::vector<Free> free;
    std::vector<uint8_t> blocked;
    size_t placing = n; // the first placing items move; the rest stay
    for (;;) {
        blocked = obstacleBlocked;
        for (size_t k = placing; k < n; ++k)
            block(l, blocked, request.items[k].extent);
        free.clear();
        for (size_t s = 0; s < slots; ++s) {
            if (blocked[s])
                continue;
            const auto slot = static_cast<int32_t>(s);
            const PieceExtent b = slotBox(l, slot % l.columns, slot / l.columns);
            const double dx = std::max({0.0, v.left - b.right, b.left - v.right});
            const double dy = std::max({0.0, v.top - b.bottom, b.top - v.bottom});
            const double cx = (b.left + b.right) * 0.5 - centreX, cy = (b.top + b.bottom) * 0.5 - centreY;
            free.push_back({std::hypot(dx, dy), std::hypot(cx, cy), slot});
        }
        if (free.size() >= placing)
            break;
        // The items left without a slot stay, and may cover free slots
        // themselves: look again with them as obstacles.
        placing = free.size();
    }
    if (placing == 0)
        return out;
    const auto nearer = [](const Free& a, const Free& b) {
        if (a.fromView != b.fromView)
            return a.fromView < b.fromView;
        if (a.fromCentre != b.fromCentre)
            return a.fromCentre < b.fromCentre;
        return a.slot < b.slot;
    };
    std::nth_element(free.begin(), free.begin() + static_cast<ptrdiff_t>(placing - 1), free.end(), nearer);
    free.resize(placing);
    // Slot numbers run in reading order.
    std::sort(free.begin(), free.end(), [](const Free& a, const Free& b) { return a.slot < b.slot; });
    for (size_t k = 0; k < placing; ++k) {
        const GatherItem& item = request.items[k];
        const PieceExtent b = slotBox(l, free[k].slot % l.columns, free[k].slot / l.columns);
        // Centred in the slot: the extent's middle goes to the box's middle.
        const double offsetX = (item.extent.left + item.extent.right) * 0.5 - item.at.x;
        const double offsetY = (item.extent.top + item.extent.bottom) * 0.5 - item.at.y;
        out[k] = BoardPoint{(b.left + b.right) * 0.5 - offsetX, (b.top + b.bottom) * 0.5 - offsetY};
    }
    return out;
}

std::vector<int32_t> looseEdgePieces(const Puzzle& puzzle)
{
    std::vector<int32_t> corners, sides;
    for (const Piece& p : puzzle.pieces) {
        if (!isLoosePiece(p) || !isEdgePiece(p.edges))
            continue;
        (isCornerPiece(p.edges) ? corners : sides).push_back(pieceIndex(puzzle, p));
    }
    corners.insert(corners.end(), sides.begin(), sides.end());
    return corners;
}

std::vector<int32_t> loosePiecesOutside(const Puzzle& puzzle, const PieceExtent& view)
{
    std::vector<int32_t> out;
    for (const Piece& p : puzzle.pieces) {
        if (!isLoosePiece(p))
            continue;
        const PieceExtent e = pieceExtent(puzzle, p);
        if (e.left < view.left || e.top < view.top || e.right > view.right || e.bottom > view.bottom)
            out.push_back(pieceIndex(puzzle, p));
    }
    return out;
}

std::vector<GatherMove> planGather(const Puzzle& puzzle, const std::vector<int32_t>& pieces, const PieceExtent& view)
{
    GatherRequest request;
    request.boardWidth = puzzle.board.boardWidth;
    request.boardHeight = puzzle.board.boardHeight;
    request.view = view;
    std::vector<uint8_t> moving(puzzle.pieces.size(), 0);
    for (const int32_t i : pieces) {
        const Piece& p = puzzle.pieces[static_cast<size_t>(i)];
        assert(isLoosePiece(p));
        moving[static_cast<size_t>(i)] = 1;
        request.items.push_back({pieceExtent(puzzle, p), {p.x, p.y}});
    }
    // A joined group is one obstacle as large as its bounds: nothing is put
    // between its arms, where it would seem to belong to the group.
    std::vector<uint8_t> seen(puzzle.pieces.size(), 0);
    for (const Piece& p : puzzle.pieces) {
        const auto i = static_cast<size_t>(pieceIndex(puzzle, p));
        if (moving[i] || seen[i])
            continue;
        PieceExtent box = pieceExtent(puzzle, p);
        for (const Piece* q = p.groupNext; q != &p; q = q->groupNext) {
            box = unite(box, pieceExtent(puzzle, *q));
            seen[static_cast<size_t>(pieceIndex(puzzle, *q))] = 1;
        }
        request.obstacles.push_back(box);
    }
    const std::vector<std::optional<BoardPoint>> places = gatherLayout(request);
    std::vector<GatherMove> moves;
    for (size_t k = 0; k < pieces.size(); ++k)
        if (places[k])
            moves.push_back({pieces[k], *places[k]});
    return moves;
}
