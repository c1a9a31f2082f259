// savedGameFixture.h: saved games of the carried puzzle with joined groups, made for the tool's tests.
#pragma once

#include "model/cut.h"
#include "model/savedGame.h"
#include "model/scatter.h"
#include "model/zOrder.h"

#include <algorithm>
#include <cstddef>
#include <vector>

struct JoinedBlock {
    int32_t column, row, columns, rows; // cells
    double left, top;                   // board point of the block's top-left cell corner
};

// A new game of the puzzle description with the given blocks of cells joined where they are
// placed, each block a group in ascending cell order at the back of the
// z-order, as joining leaves them.
inline std::vector<std::byte> savedGameWithGroups(const PuzzleSpec& spec, int32_t pictureWidth, int32_t pictureHeight,
                                                  const std::vector<JoinedBlock>& blocks, double zoom = 1.0)
{
    Puzzle puzzle;
    puzzle.board = boardSizeForPicture(pictureWidth, pictureHeight, spec.extendBoard != 0);
    cutPuzzle(puzzle, spec, pictureWidth, pictureHeight);
    scatterPieces(puzzle);
    std::vector<Piece*> order; // front to back
    for (Piece* p = puzzle.zFront; p; p = p->zNext)
        order.push_back(p);
    std::vector<Piece*> back;
    for (const JoinedBlock& b : blocks) {
        std::vector<Piece*> members;
        for (int32_t r = b.row; r < b.row + b.rows; ++r)
            for (int32_t c = b.column; c < b.column + b.columns; ++c)
                members.push_back(&puzzle.pieces[static_cast<size_t>(r * puzzle.columns + c)]);
        for (size_t k = 0; k < members.size(); ++k) {
            Piece& p = *members[k];
            const int32_t cell = pieceIndex(puzzle, p);
            p.group = pieceIndex(puzzle, *members.front());
            p.groupNext = members[(k + 1) % members.size()];
            p.x = b.left + (cell % puzzle.columns - b.column + 0.5) * puzzle.cellWidth;
            p.y = b.top + (cell / puzzle.columns - b.row + 0.5) * puzzle.cellHeight;
            order.erase(std::find(order.begin(), order.end(), &p));
        }
        // Back to front ascending: the block's largest cell lies nearest the front.
        back.insert(back.end(), members.rbegin(), members.rend());
    }
    order.insert(order.end(), back.begin(), back.end());
    for (size_t i = 0; i < order.size(); ++i) {
        order[i]->zPrev = i ? order[i - 1] : nullptr;
        order[i]->zNext = i + 1 < order.size() ? order[i + 1] : nullptr;
    }
    puzzle.zFront = order.front();
    puzzle.zBack = order.back();
    markZOrderChanged(puzzle);
    for (Piece& p : puzzle.pieces)
        p.groupNext->groupPrev = &p;
    SavedGameState state;
    state.requestedZoom = zoom;
    return serialiseSavedGame(puzzle, state);
}
