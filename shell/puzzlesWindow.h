// puzzlesWindow.h: the carried puzzle and the library's, to open, rename, delete or add to.
#pragma once

#include "platform/platform.h"

#include <optional>
#include <string>

struct Game;

// The Puzzles window over owner; playing is the puzzle file in play (empty:
// the carried puzzle). The puzzle chosen with Open (empty string: the
// carried one); nothing when the window was closed.
std::optional<std::string> runPuzzlesWindow(WindowId owner, const std::string& playing);
// The command: the window, and the chosen puzzle started in the same window
// after the game in progress is saved.
void puzzlesCommand(Game& game);
