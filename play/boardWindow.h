// boardWindow.h: the board window's procedure: its messages and the commands it runs.
#pragma once

#include "platform/platform.h"

struct Game;
struct ShellHooks;

intptr_t boardWindowProc(WindowId window, const Message& message);
// What the board's destruction does to the game: the last save, the saved
// game's lock released, the cursors and the decoded-picture file gone.
void endBoardGame(Game& game);

// The factors the zoom commands multiply the requested zoom by. 2/3 is the
// double written out: zooming in and back out returns to the old factor up
// to the rounding of doubles.
inline constexpr double zoomInFactor = 1.5;
inline constexpr double zoomOutFactor = 0.6666666666666666;

// The zoom commands, as the toolbar and the keys give them.
void zoomIn(Game& game);
void zoomOut(Game& game);
void zoomOne(Game& game);
// The same steps and limits, keeping the board point under the client point
// where it is (as far as the scroll range allows).
void zoomInAbout(Game& game, Point client);
void zoomOutAbout(Game& game, Point client);
// The wheel with Ctrl: a zoom step a notch about the point under the mouse;
// false when the message is not a zoom (no Ctrl, or Shift with it).
bool onZoomWheel(Game& game, const Message& message);
inline constexpr int32_t wheelNotch = 120;
// The handler of one of the program's own commands (newPuzzle … about);
// null when none is installed or id is no such command.
using ProgramCommand = void (*)(Game&);
ProgramCommand programCommandHook(const ShellHooks& hooks, int32_t id);
// Runs a command id; false when the id is not one of the board's.
bool runBoardCommand(Game& game, int32_t id);

// Scrolls the board as little as brings want (view pixels of the board)
// into the window with margin pixels around it, where it fits: a group the
// keyboard carries, pieces just gathered.
void scrollToShow(Game& game, const Rect& want, int32_t margin);
