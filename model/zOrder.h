// zOrder.h: moving runs of pieces within the z-order list, and the ranks that order it.
#pragma once

#include "model/puzzle.h"

#include <vector>

// Cuts the run first … last (first in front) out of the list.
void unlinkRun(Puzzle& puzzle, Piece& first, Piece& last);
// Inserts a run directly in front of before, or at the back when before is null.
// Both inserts give the run ranks between those of its new neighbours while
// there is room, so a raise or a drop costs no walk over the whole list.
void insertRunBefore(Puzzle& puzzle, Piece& first, Piece& last, Piece* before);
// Inserts a run directly behind after.
void insertRunAfter(Puzzle& puzzle, Piece& first, Piece& last, Piece& after);

// Puts the piece's group run in front of every other piece.
void raiseGroup(Puzzle& puzzle, Piece& piece);
// Puts a joined group's run behind every loose piece and in front of the
// joined groups already at the back, unless it stands among those already.
// A loose piece stays where it is.
void lowerGroup(Puzzle& puzzle, Piece& piece);

// Every other change of the z-order links (the cut, the scatter, a loaded
// game, a test's own relinking) must call this: the ranks no longer follow it.
void markZOrderChanged(Puzzle& puzzle);
// Links every piece into the z-order of order (piece indices, front first;
// each piece exactly once) and ranks them, as rankZOrder would.
void linkZOrder(Puzzle& puzzle, const std::vector<int32_t>& order);
// The z-order from the front, read from the ranks instead of the links, when
// the ranks are not stale and are exactly those of a fresh ranking (as the
// scatter leaves them): one pass in index order, where following the links
// waits on each record in turn. False, with order empty, otherwise.
bool zOrderFromRanks(const Puzzle& puzzle, std::vector<Piece*>& order);
// A piece's place from the front when its rank is one a fresh ranking of
// count pieces gives, or −1.
int64_t freshRankPlace(int64_t rank, size_t count);
// Ranks every piece from the front to the back if the ranks are stale.
void rankZOrder(Puzzle& puzzle);
