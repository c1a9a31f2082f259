// gathering.h: where gathered pieces go: free slots of the board near the view, in a loose grid.
#pragma once

#include "model/puzzle.h"

#include <cstdint>
#include <optional>
#include <vector>

// A piece with a flat side. Whether it is loose is asked apart.
inline constexpr bool isEdgePiece(uint8_t edges) { return (edges & 0x0F) != 0x0F; }
// Two flat sides that meet: a flat top or bottom with a flat left or right.
// A piece of a one-row puzzle, flat above and below only, is no corner.
inline constexpr bool isCornerPiece(uint8_t edges)
{
    return (!sideIsInner(edges, 0) || !sideIsInner(edges, 2)) && (!sideIsInner(edges, 1) || !sideIsInner(edges, 3));
}
inline bool isLoosePiece(const Piece& piece) { return piece.groupNext == &piece; }

struct BoardPoint {
    double x = 0; // board pixels
    double y = 0;
};

// One piece to place: its extent where it lies now and its position then,
// so that the layout knows both its size about the position and where it
// stays when no room is left for it.
struct GatherItem {
    PieceExtent extent;
    BoardPoint at;
};

// Everything in board pixels. Boxes overlap when their open interiors meet:
// two boxes that only touch do not.
struct GatherRequest {
    double boardWidth = 0;
    double boardHeight = 0;
    PieceExtent view;                   // the part of the board the window shows
    std::vector<PieceExtent> obstacles; // what stays where it is: pieces and whole groups
    std::vector<GatherItem> items;      // in the order they take the slots
};

// Slots on a lattice over the board, each as large as the largest item and
// a fifth of it again as a gap, are free when no obstacle meets them; the
// free slots nearest the view (inside it first, then by their distance
// from it, then from its centre) are taken, and the items fill them in
// reading order (rows from the top, each from the left), centred in their
// slot. When fewer slots are free than items, the last items stay where they
// are and count as obstacles too. One result per item: its new position,
// or none when it stays. Every box placed lies 2 pixels inside the board.
std::vector<std::optional<BoardPoint>> gatherLayout(const GatherRequest& request);

// The loose edge pieces, corners first, each kind in index order.
std::vector<int32_t> looseEdgePieces(const Puzzle& puzzle);
// The loose pieces not wholly inside view (board pixels), in index order.
std::vector<int32_t> loosePiecesOutside(const Puzzle& puzzle, const PieceExtent& view);

struct GatherMove {
    int32_t piece = 0;
    BoardPoint to;
};
// Lays the listed loose pieces out near view: every other loose piece and
// the bounds of every joined group are obstacles. Only the pieces that get a
// slot are in the result, in the order listed.
std::vector<GatherMove> planGather(const Puzzle& puzzle, const std::vector<int32_t>& pieces, const PieceExtent& view);
