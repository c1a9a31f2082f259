// qtProgram.h: the whole program started on the Qt backend, with a scratch home of its own.
#pragma once

#include "play/game.h"
#include "resources/archive.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

// The archive the build made for the tests (empty when it cannot be read).
ResourceArchive testArchive();

// HOME, TMPDIR and the documents folder in a fresh scratch folder, removed
// again at the end; start() runs everything the entry point does before its
// loop, stop() closes the program the way the window's close box does.
class QtProgram {
public:
    QtProgram();
    ~QtProgram();
    bool start(LanguageId language = englishLanguage);
    void stop();
    Game& game() { return theGame(); }
    std::filesystem::path scratch;

private:
    std::optional<std::string> home_, temporary_;
};

// Runs steps inside the program's own loop, where the accelerators act (from
// a timer there), then closes the program, which ends the loop.
void runInProgramLoop(std::function<void()> steps);
