// shellState.h: the program-wide state that the shell and the board window share.
#pragma once

#include "platform/platform.h"

#include <cstdint>

// The clock runs from clockStart: elapsedMs = tick − tick at start + elapsed at start.
struct ClockStart {
    uint32_t elapsed = 0;
    uint32_t tick = 0;
};

struct ShellState {
    WindowId mainWindow = noWindow;
    WindowId toolbarWindow = noWindow;
    WindowId statusBar = noWindow;
    WindowId boardWindow = noWindow;
    uint32_t elapsedMs = 0; // play time in milliseconds
    ClockStart clockStart;
    int32_t clockTimer = 0; // 2 while the clock runs; 0 once stopped for good
    int32_t remainingSeconds = 180; // positive: time left; 0: the time is up
    int32_t isPaused = 0;   // paused, in the victory sequence, or minimised
    int32_t isOriginalShown = 0;
    int32_t isPrinting = 0;
    int32_t wasMinimised = 0;
    int32_t pausedBeforeMinimise = 0;
    Rect lockedRect; // the window's normal rectangle while paused
    int32_t captionActive = 0;
    int32_t fadeTimer = 0;
    int32_t fadeStep = 15;
    int32_t victoryHeld = 0; // the puzzle was completed during a pause: the victory follows its fade-out
    uint32_t showCommand = 1; // for the first showing of the main window
    int32_t soundOn = 1;      // the player's setting: the join and completion sounds play
    int32_t guidePercent = 20; // the player's setting: how strongly the guide picture shows when on
};
