// invariants.h: what every state of the board keeps, checked with gtest assertions.
#pragma once

#include "play/game.h"

// The z-order is one chain through all pieces; every group's members form one
// run, joined runs in descending home-cell order from the front; rings close
// with one group id; neighbour links are mutual, between adjacent cells of
// one group, one cell apart; every piece sits in the bucket its position names;
// ranks, unless stale, grow from front to back; every piece with pending
// damage is in the damaged list, and that list names each piece once.
void expectInvariants(Game& game);

// What the board window shows equals the back buffer, and the back buffer,
// repainted piece by piece as the gestures went, equals a redraw of the
// whole view from the same state, byte for byte. Leaves the back buffer
// redrawn whole. Not while a board effect runs: the window shows the
// effect image then.
void expectScreenMatchesFullRedraw(Game& game);
