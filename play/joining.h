// joining.h: what a drop's join does beyond the records: the repaint, the sounds, the save, the finish.
#pragma once

#include "model/joinDecision.h"

struct Game;

// The release of a single-group drag: at most one join, then the sounds,
// the save and the completion check.
void dropGroup(Game& game, Piece& grabbed);
