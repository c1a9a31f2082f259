// joinDecision.h: which groups a drop joins, decided from the records alone, and that join made in them.
#pragma once

#include "model/puzzle.h"

#include <optional>

// A join the records allow. The dropped group's piece `dropped` fits `fixed`,
// whose home cell is dropped's plus delta. One of the two groups moves by
// (dx, dy) into exact alignment: the dropped group, unless one of its pieces
// would then leave the board; then the fixed group, by the opposite shift,
// wherever that takes it.
struct Join {
    int32_t dropped = -1; // piece indices
    int32_t fixed = -1;
    int32_t delta = 0;
    bool droppedMoves = true;
    double dx = 0; // board pixels, for the group that moves
    double dy = 0;
    friend bool operator==(const Join&, const Join&) = default;
};

// The one join a drop of grabbed's group makes: the members are tried from
// grabbed along the ring, each side by side, and the first join found wins.
// None when nothing lies close enough. Nothing is changed.
std::optional<Join> findDropJoin(const Puzzle& puzzle, const Piece& grabbed);
// The join of the piece's group with one neighbouring group, the sides tried
// in the order top, right, bottom, left.
std::optional<Join> findJoin(const Puzzle& puzzle, const Piece& piece);
// Whether A's group and B's group may join, B's home cell being A's plus
// delta, and how they align.
std::optional<Join> planJoin(const Puzzle& puzzle, const Piece& a, const Piece& b, int32_t delta);
// Makes a join that planJoin allowed: the moving group takes its shift, the
// two groups become one ring with one group id and linked neighbours, and
// one run in the z-order at the place of the dropped group's run. Positions
// change, view geometry does not: the caller refreshes the merged group.
void joinGroups(Puzzle& puzzle, const Join& join);
// Whether the piece's cell and outward knobs would lie on the board with its centre at (px, py).
bool fitsOnBoard(const Puzzle& puzzle, const Piece& piece, double px, double py);
