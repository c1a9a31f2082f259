// savedGames.h: the saved games that the killed-save test and its saving helper both make, iteration by iteration.
#pragma once

#include "tests/support/carried.h"

#include "model/savedGame.h"
#include "model/scatter.h"

#include <cstdint>
#include <vector>

// The carried puzzle as a new game lays it out.
inline void newCarriedGame(Puzzle& puzzle)
{
    cutFor(puzzle, carriedSpec());
    scatterPieces(puzzle);
}

// The game as it stands after iteration k: the clock and one piece's place
// count up, so every iteration's file differs from every other's.
inline std::vector<std::byte> gameAt(Puzzle& puzzle, uint32_t k)
{
    SavedGameState state;
    state.exeFolder = "/home/ann/games";
    state.elapsedMs = k;
    state.placement[0] = std::byte{44};
    puzzle.pieces[7].x = 100 + static_cast<double>(k % 2000);
    puzzle.pieces[7].y = 100 + static_cast<double>(k / 2000 % 3000);
    return serialiseSavedGame(puzzle, state);
}

// Iterations one helper may write before it stops by itself; each helper
// counts from its own base, so a file tells which one wrote it.
inline constexpr uint32_t iterationsPerSaver = 100000;
