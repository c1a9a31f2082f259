// systemMenu.h: the menu of the main window's frame: its items, how it looks, and the window's own commands.
#pragma once

#include "platform/platform.h"

#include <cstdint>
#include <vector>

struct Game;
struct Shell;

// What decides which items the menu offers.
struct MenuContext {
    uint32_t style = 0; // the main window's
    bool maximised = false;
    bool minimised = false;
    bool paused = false;
    bool printing = false;
    bool timeLimit = false; // the puzzle counts down: its status bar always shows
    bool statusBarShown = false;
    bool soundOn = true;
    bool edgePiecesOnly = false;
    // Which of the program's commands have a handler.
    bool newPuzzle = false;
    bool puzzles = false;
    bool startAgain = false;
    bool guide = false;        // the guide picture's commands
    bool guideOn = false;
    int32_t guidePercent = 20; // its strength, named in the menu
};
MenuContext menuContext(const Game& game);

// The items in order, enabled and checked as context allows; the texts come
// from the string tables, a tab parting an item's text from its key.
std::vector<MenuItem> systemMenuItems(const MenuContext& context);

// Opens the menu at a screen point (the main window's systemMenu message).
void openSystemMenu(Game& game, Shell& shell, Point screen);
// Paints the open menu into its window (the eraseBackground request); 1 when painted.
intptr_t paintSystemMenu(Game& game, Shell& shell, WindowId menu);
// Runs one of the window's own commands (restore … close) when the menu
// would offer it now; false for other ids.
bool runWindowCommand(Game& game, int32_t id);
