// savedGameFile.h: where the saved game lives, and when it is read, written and deleted.
#pragma once

#include <cstdint>
#include <string>

struct Game;

// What the shell is told about the saved game (ShellHooks::saveProblem).
enum class SaveProblem { cannotSave, cannotSaveAtExit, refusedKept };

struct SaveFile {
    std::string savePath;  // empty: the game is neither looked for nor saved
    std::string puzzleFilePath; // the puzzle file played; empty: the puzzle the executable carries
    std::string exeFolder; // the folder of the running executable, or of the puzzle file
    bool saveExists = false;
    bool saveDisabled = false; // set once deleted: nothing is written again this run
    bool locked = false;       // this program holds the game's lock
    bool runningElsewhere = false; // another program has this game: this one ends untouched
    bool problemTold = false;  // the player has heard that the game cannot be saved
    std::string refusedPath;   // where a saved game the loader refused was kept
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
// Writes the game; a failure is told once (SaveProblem::cannotSave) and the
// next save tries again.
void saveGame(Game& game);
// The last save as the program ends; a failure not told yet is reported
// as SaveProblem::cannotSaveAtExit, since no window is left to show it.
void saveGameAtExit(Game& game);
void deleteSavedGame(Game& game);

// Takes the lock of the game at savePath, so that no second program writes
// it, and removes what killed saves of it left behind. False when another
// program holds it: that program has been asked to show itself, and this
// one must end without reading or writing the game.
bool holdSavedGame(Game& game);
void releaseSavedGame(Game& game);
// A found saved game that the loader refused is moved aside (refusedPath,
// replacing an older one) before a new game overwrites its name.
void keepRefusedGame(Game& game);
// Tells the player at once (SaveProblem::cannotSave) when the game could
// not be saved where it lives, rather than at the first join.
void checkSaving(Game& game);
