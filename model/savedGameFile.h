// savedGameFile.h: where the saved game lives, and when it is read, written and deleted.
#pragma once

#include <cstdint>
#include <string>

struct Game;

struct SaveFile {
    std::string savePath;  // empty: the game is neither looked for nor saved
    std::string exeFolder; // the folder of the running executable
    bool saveExists = false;
    bool saveDisabled = false; // set once deleted: nothing is written again this run
    static constexpr int32_t noScroll = 1000000;
    int32_t savedScrollX = noScroll;
    int32_t savedScrollY = noScroll;
};

// Builds savePath and looks for this puzzle's file; sets saveExists.
bool findSavedGame(Game& game);
// Reads savePath into the game: everything is checked before anything is
// changed, so a false result leaves the pieces as cut and the zoom, time and
// window as they were.
bool loadSavedGame(Game& game);
void saveGame(Game& game);
void deleteSavedGame(Game& game);
