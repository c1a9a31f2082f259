// game.h: the program's single game, as the window procedures reach it.
#pragma once

#include "model/boardInput.h"
#include "model/puzzle.h"
#include "model/savedGameFile.h"
#include "model/shellState.h"
#include "render/boardView.h"

#include <cstdint>

// What the board window asks of the shell above it. Null entries do nothing.
struct ShellHooks {
    void (*updateToolbarButtons)(Game&) = nullptr;
    void (*originalPicture)(Game&) = nullptr;  // command 32779
    void (*print)(Game&) = nullptr;            // command 32796
    void (*pause)(Game&) = nullptr;            // command 32777
    void (*finished)(Game&) = nullptr;         // command 32783
    void (*clockTick)(Game&) = nullptr;        // timer 2
    void (*fadeTick)(Game&, int32_t) = nullptr; // timers 3, 4, 6–11
    void (*saveProblem)(Game&, SaveProblem) = nullptr;
};

struct Game {
    Puzzle puzzle;
    BoardView view;
    BoardInput input;
    SaveFile save;
    ShellState shell;
    ShellHooks hooks;
    double requestedZoom = 1.0; // the zoom the user asked for; the view quantises it
};

// The one game of the program. Only window procedures reach for it; every
// operation takes the game it works on as its first parameter.
Game& theGame();

// Commands and timers of the board window.
namespace CommandId {
inline constexpr int32_t zoomIn = 32771;
inline constexpr int32_t zoomOut = 32772;
inline constexpr int32_t zoomOne = 32773;
inline constexpr int32_t pause = 32777;
inline constexpr int32_t originalPicture = 32779;
inline constexpr int32_t finished = 32783;
inline constexpr int32_t print = 32796;
} // namespace CommandId

inline constexpr int32_t clockTimerId = 2;
inline constexpr int32_t pauseInTimer = 3;
inline constexpr int32_t pauseOutTimer = 4;

// Sounds of the resources, played from memory.
inline constexpr uint32_t joinSound = 146;
inline constexpr uint32_t completionSound = 147;
void playSoundResource(uint32_t id);
