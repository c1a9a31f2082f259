// keyboardPlay.h: the keyboard cursor from group to group, and groups carried and dropped with the keys.
#pragma once

#include "platform/platform.h"

struct Game;

// Tab and Shift+Tab: shows the cursor on the first (last) group in Tab
// order, or moves it to the next (previous) one. Nothing while paused, while
// a gesture runs or once the puzzle is complete.
void stepCursor(Game& game, bool forward);

// The keys of keyboard play; true when the key was taken. Once the cursor
// shows: the arrows move it to the nearest group that way, Enter picks its
// group up. While a group is carried: the arrows move it by a cell (with
// Shift by a view pixel), Enter drops it as a mouse release would, Escape
// puts it back. Before the first Tab, and while paused or printing, no key
// is taken.
bool onPlayKey(Game& game, const Message& m);

// A carried group goes back where it was picked up.
void putBackCarried(Game& game);

// The mouse took over: a carried group goes back and the cursor hides.
void endKeyboardPlay(Game& game);
