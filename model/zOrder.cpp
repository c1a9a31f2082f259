// zOrder.cpp: run surgery on the doubly linked z-order list, keeping its two ends right.
#include "model/zOrder.h"

void unlinkRun(Puzzle& puzzle, Piece& first, Piece& last)
{
    if (first.zPrev)
        first.zPrev->zNext = last.zNext;
    else
        puzzle.zFront = last.zNext;
    if (last.zNext)
        last.zNext->zPrev = first.zPrev;
    else
        puzzle.zBack = first.zPrev;
    first.zPrev = nullptr;
    last.zNext = nullptr;
}

void insertRunBefore(Puzzle& puzzle, Piece& first, Piece& last, Piece* before)
{
    if (!before) {
        first.zPrev = puzzle.zBack;
        last.zNext = nullptr;
        if (puzzle.zBack)
            puzzle.zBack->zNext = &first;
        else
            puzzle.zFront = &first;
        puzzle.zBack = &last;
        return;
    }
    first.zPrev = before->zPrev;
    last.zNext = before;
    if (before->zPrev)
        before->zPrev->zNext = &first;
    else
        puzzle.zFront = &first;
    before->zPrev = &last;
}

void insertRunAfter(Puzzle& puzzle, Piece& first, Piece& last, Piece& after)
{
    insertRunBefore(puzzle, first, last, after.zNext);
}
