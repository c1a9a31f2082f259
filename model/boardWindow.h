// boardWindow.h: the board window's procedure: its messages and the commands it runs.
#pragma once

#include "platform/platform.h"

struct Game;

intptr_t boardWindowProc(WindowId window, const Message& message);

// The zoom commands, as the toolbar and the keys give them.
void zoomIn(Game& game);
void zoomOut(Game& game);
void zoomOne(Game& game);
// Runs a command id; false when the id is not one of the board's.
bool runBoardCommand(Game& game, int32_t id);
