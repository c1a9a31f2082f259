// carried.h: the puzzle the program carries, for the tests and benchmarks of the model.
#pragma once

#include "model/cut.h"
#include "model/puzzleSpec.h"

#include <vector>

inline PuzzleSpec carriedSpec()
{
    PuzzleSpec s;
    s.columns = 48;
    s.rows = 30;
    s.timeLimitSeconds = 1800;
    s.extendBoard = 1;
    s.allowOriginalPicture = 1;
    s.seed = 0x4FCF3D22;
    return s;
}

inline void cutFor(Puzzle& puzzle, const PuzzleSpec& spec, int32_t width = 1920, int32_t height = 1200)
{
    puzzle.board = boardSizeForPicture(width, height, spec.extendBoard != 0);
    cutPuzzle(puzzle, spec, width, height);
}

// The pieces' indices from the front of the stacking order to its back.
inline std::vector<int32_t> zOrder(const Puzzle& puzzle)
{
    std::vector<int32_t> order;
    for (const Piece* p = puzzle.zFront; p; p = p->zNext)
        order.push_back(pieceIndex(puzzle, *p));
    return order;
}
