// shell.h: the program's entry, its main window, and the state the shell keeps for itself.
#pragma once

#include "model/settingsFile.h"
#include "play/game.h"
#include "platform/platform.h"
#include "raster/surface.h"
#include "shell/shellRecords.h"
#include "shell/toolbar.h"

#include <array>
#include <optional>
#include <string>
#include <vector>

// The caption's title: yellow ink with the title's coverage and halo in its
// alpha bytes, blended over the shaded caption at each paint.
struct CaptionTitle {
    Surface ink;
    Surface work;
};

struct Shell {
    std::string windowTitle; // StringId::displayName, after the name of a puzzle file
    // The puzzle file the program was started with; empty: the carried puzzle.
    std::string puzzleFilePath;
    CaptionTitle title;
    Surface smallIcon;  // IconGroupId::small, 32-bit with alpha, at the screen's scale: the caption's
    Surface largeIcon;  // IconGroupId::large
    // The frame around the client area in four strips (top with the caption,
    // bottom, left, right), reused between paints while their sizes stay.
    std::array<Surface, 4> frameStrips;
    std::vector<Accelerator> accelerators;
    ToolbarImages toolbar; // freed when the message loop ends
    // The finish dialog's last saved picture name, offered again for the rest of the run.
    std::string imageFileName;
    OriginalPictureState original;
    PrintSettings printSettings;
    Settings settings;       // the player's, as the settings file keeps them
    FontId menuFont = noFont; // the frame menu's text, made when it first opens
};

Shell& theShell();

// The entry point: returns the exit code.
int runProgram();
// Everything the entry point does before its message loop: nothing when the
// loop is to run, else the exit code to end with.
std::optional<int> startProgram();
// Takes the puzzle file at puzzleFilePath (empty: the carried puzzle) into
// a game not yet started: its description, its picture and where it is
// saved; title becomes its caption's. False when it is refused: the player
// has been told why.
bool takePuzzle(Game& game, std::string& title, const std::string& puzzleFilePath);
// The one game and shell back to their first state (for tests that start
// the program more than once in one process).
void resetProgramState();

intptr_t mainWindowProc(WindowId window, const Message& message);
// What the saved game reports: a line on standard error, and the message
// box of a game that cannot be saved, shown by the main window.
void tellSaveProblem(Game& game, SaveProblem problem);

// Fills game.hooks with the shell's handlers of the board window's commands and timers.
void installShellHooks(Game& game);

// Moves the toolbar, board and status bar to the main window's client size.
void layOutChildren(Game& game);
// The painted frame and caption of the main window.
void paintFrame(Game& game, Shell& shell);
// The caption's look on any surface: pixel lit by elliptic rings about the
// middle (the caption, its menu's highlight, the About box's title).
void shadeCaption(Surface& s, uint32_t pixel);
void paintCaption(Game& game, Shell& shell);
// Builds the caption title image once, before the main window exists.
void buildCaptionTitle(Shell& shell);
