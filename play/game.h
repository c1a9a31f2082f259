// game.h: the program's single game, as the window procedures reach it.
#pragma once

#include "play/boardInput.h"
#include "play/gather.h"
#include "model/puzzle.h"
#include "play/savedGameFile.h"
#include "play/shellState.h"
#include "render/boardView.h"
#include "resources/resourceIds.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

// What the board window asks of the shell above it. Null entries do nothing.
struct ShellHooks {
    void (*updateToolbarButtons)(Game&) = nullptr;
    void (*originalPicture)(Game&) = nullptr;  // CommandId::originalPicture
    void (*print)(Game&) = nullptr;            // CommandId::print
    void (*pause)(Game&) = nullptr;            // CommandId::pause
    void (*finished)(Game&) = nullptr;         // CommandId::finished
    void (*joined)(Game&) = nullptr;           // after each join, before the completion check
    void (*clockTick)(Game&) = nullptr;        // timer 2
    void (*fadeTick)(Game&, int32_t) = nullptr; // timers 3, 4, 6–11
    void (*saveProblem)(Game&, SaveProblem) = nullptr;
    // The program's own commands. The shell installs what it has; an entry
    // left null ignores its command, and the menu offers it greyed.
    void (*newPuzzle)(Game&) = nullptr;     // CommandId::newPuzzle
    void (*puzzles)(Game&) = nullptr;       // CommandId::puzzles
    void (*startAgain)(Game&) = nullptr;    // CommandId::startAgain
    void (*showStatusBar)(Game&) = nullptr; // CommandId::showStatusBar: shows or hides it
    void (*sound)(Game&) = nullptr;         // CommandId::sound: on or off
    void (*about)(Game&) = nullptr;         // CommandId::about
    void (*guide)(Game&) = nullptr;         // CommandId::guide: the guide picture shown or hidden
    void (*guideLevel)(Game&) = nullptr;    // CommandId::guideLevel: the next strength, shown
};

struct Game {
    Puzzle puzzle;
    BoardView view;
    BoardInput input;
    SaveFile save;
    ShellState shell;
    ShellHooks hooks;
    double requestedZoom = 1.0; // the zoom the user asked for; the view quantises it
    int32_t zoomWheel = 0;      // wheel delta with Ctrl not yet a whole zoom step
    std::optional<GatherUndo> gatherUndo; // set by a gathering into view until anything else moves pieces
    // The picture of a puzzle file being played (save.puzzleFilePath); empty:
    // the picture the program carries.
    std::vector<std::byte> puzzlePicture;
};

// The one game of the program. Only window procedures reach for it; every
// operation takes the game it works on as its first parameter.
Game& theGame();

// Timers of the board window; its commands are CommandId's.
inline constexpr int32_t clockTimerId = 2;
inline constexpr int32_t pauseInTimer = 3;
inline constexpr int32_t pauseOutTimer = 4;
// Each victory word fades in on its timer and out on the next one, so the
// last word fades out on lastWordOutTimer.
inline constexpr std::array<int32_t, 3> wordInTimers = {6, 8, 10};
inline constexpr int32_t lastWordOutTimer = 11;

// A sound of the resources (SoundId), played from memory.
void playSoundResource(uint32_t id);
// The same, unless the player turned the sounds off.
void playGameSound(const Game& game, uint32_t id);
