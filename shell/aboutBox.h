// aboutBox.h: the About box: the program's glowing name, its version, the picture's credit and the licence.
#pragma once

struct Game;

// Modal over the main window; known to test scripts by the id of its command.
void showAboutBox(Game& game);
