// programHarness.h: runs the whole program on the headless backend, the way main() starts it.
#pragma once

#include "model/puzzleSpec.h"
#include "play/game.h"
#include "platform/headless/headless.h"
#include "resources/archive.h"
#include "shell/shell.h"

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

// A fresh program: the test archive installed, documents in a scratch
// folder, and everything runProgram does before its message loop.
class ProgramHarness {
public:
    explicit ProgramHarness(LanguageId language = englishLanguage);
    ~ProgramHarness();
    // Creates the windows and runs the start-up; false when it failed,
    // with the exit code the program ended with in exitCode.
    bool start();
    // Closes the main window and runs the loop to its end; the exit code.
    int32_t closeAndWait();
    // As if the program were started again on the same documents folder.
    bool restart();

    Game& game() { return theGame(); }
    WindowId board() const { return theGame().shell.boardWindow; }
    WindowId main() const { return theGame().shell.mainWindow; }
    // Changes the archive before it is installed (a damaged picture, say).
    std::function<void(ResourceArchive&)> editArchive;
    // Changes the carried puzzle's description, through editArchive.
    void editSpec(std::function<void(PuzzleSpec&)> edit);
    // The puzzle file named on the command line; empty: none.
    std::string puzzleFile;
    std::optional<int> exitCode;
    std::filesystem::path documents;
    std::filesystem::path temporary;

private:
    LanguageId language_;
};

// Helpers of the tests that play the program a few joins far.
namespace playing {
inline Piece& piece(Game& game, int32_t i) { return game.puzzle.pieces[static_cast<size_t>(i)]; }
// Sends a command to a window and lets what it starts run.
inline void command(WindowId window, int32_t id)
{
    Message m;
    m.kind = MessageKind::command;
    m.id = id;
    sendMessage(window, m);
    headless::runUntilIdle();
}
// Joins piece index + 1 to piece index from the right, as a drop would.
void join(Game& game, int32_t index);

// Every piece's position, to tell what a command moved.
struct Place {
    double x, y;
    friend bool operator==(const Place&, const Place&) = default;
};
inline std::vector<Place> places(const Game& game)
{
    std::vector<Place> out;
    for (const Piece& p : game.puzzle.pieces)
        out.push_back({p.x, p.y});
    return out;
}
} // namespace playing
