// invariants.h: what every state of the board keeps, checked with gtest assertions.
#pragma once

#include "model/game.h"

// The z-order is one chain through all pieces; every group's members form one
// run, joined runs in descending home-cell order from the front; rings close
// with one group id; neighbour links are mutual, between adjacent cells of
// one group, one cell apart; every piece sits in the bucket its position names;
// ranks, unless stale, grow from front to back; every piece with pending
// damage is in the damaged list, and that list names each piece once.
void expectInvariants(Game& game);
