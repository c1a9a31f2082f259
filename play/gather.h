// gather.h: the commands that help find pieces: edge pieces gathered or shown alone, pieces gathered into view.
#pragma once

#include "model/gathering.h"

#include <cstdint>
#include <vector>

struct Game;

// What the last gathering into view moved, so that the same command right
// after puts it back: the pieces, where they lay, and the z-order from the
// front as it was. groups is the puzzle's group count then; a join since
// would change it, and the old z-order would no longer keep groups together.
struct GatherUndo {
    std::vector<int32_t> pieces;
    std::vector<BoardPoint> from;
    std::vector<int32_t> zOrder;
    int32_t groups = 0;
};

// The loose edge pieces gathered near the view, corners first.
void gatherEdgePieces(Game& game);
// The loose pieces outside the view gathered into it (or as near as there
// is room); run again with nothing done in between, it puts them back.
void gatherIntoView(Game& game);
// Shows only the edge pieces, or every piece again.
void toggleEdgePiecesOnly(Game& game);
// Anything else that moves pieces makes the last gathering final.
void forgetGatherUndo(Game& game);
