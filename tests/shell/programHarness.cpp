// programHarness.cpp: a whole program run on the headless backend, with its own documents folder.
#include "tests/shell/programHarness.h"

#include "play/joining.h"
#include "tests/support/builtArchive.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// Gives a new, empty folder with a unique name; an empty path means that neither base folder would
// take one.
std::filesystem::path scratchFolder(const char* name)
{
    // Memory-backed when the system has it: every join saves with an fsync.
    std::error_code ec;
    // The error-code overloads keep a system without one of these folders from throwing: that base
    // is just passed over.
    for (const std::filesystem::path& base : {std::filesystem::path("/dev/shm"), std::filesystem::temp_directory_path(ec)}) {
        if (!std::filesystem::is_directory(base, ec))
            continue;
        // mkdtemp writes the folder's final name over the six X's, so it needs a buffer of its own
        // that it may change.
        std::string pattern = (base / (std::string(name) + "-XXXXXX")).string();
        if (mkdtemp(pattern.data()))
            return pattern;
    }
    return {};
}

} // namespace

ProgramHarness::ProgramHarness(LanguageId language) : language_(language)
{
    headless::reset();
    documents = scratchFolder("tilvern-documents");
    temporary = scratchFolder("tilvern-temporary");
}

ProgramHarness::~ProgramHarness()
{
    // The window goes while the backend and the program state still exist. The folders go last,
    // and failures there are ignored because a destructor must not throw.
    if (windowExists(main()))
        destroyWindow(main());
    headless::reset();
    resetProgramState();
    std::error_code ignored;
    std::filesystem::remove_all(documents, ignored);
    std::filesystem::remove_all(temporary, ignored);
}

bool ProgramHarness::start()
{
    // May be called again on the same harness: the program state is reset and the archive built
    // anew, but the documents folder stays, so a later start finds the earlier saves.
    resetProgramState();
    ResourceArchive archive = builtArchive();
    if (editArchive)
        editArchive(archive);
    installResources(std::move(archive), language_);
    theShell().puzzleFilePath = puzzleFile;
    headless::setDocumentsFolder(documents.string());
    headless::setTemporaryFolder(temporary.string());
    // Empty means the program is running. Any value, 0 included, means it ended during start-up.
    exitCode = startProgram();
    if (exitCode)
        return false;
    headless::setAccelerators(theShell().accelerators);
    headless::runUntilIdle();
    return true;
}

int32_t ProgramHarness::closeAndWait()
{
    // Posted rather than sent, so that the message loop below takes the close up itself and
    // returns the exit code.
    Message close;
    close.kind = MessageKind::close;
    postMessage(main(), close);
    return runMessageLoop(theShell().accelerators);
}

bool ProgramHarness::restart()
{
    if (windowExists(main()))
        closeAndWait();
    return start();
}

void ProgramHarness::editSpec(std::function<void(PuzzleSpec&)> edit)
{
    // Takes the place of an editArchive set earlier. It runs at every start, on a fresh archive,
    // so a restart gets the same edited description.
    editArchive = [edit = std::move(edit)](ResourceArchive& archive) {
        for (ResourceEntry& e : archive.entries) {
            if (e.type != static_cast<uint32_t>(ResourceType::puzzleSpec))
                continue;
            std::optional<PuzzleSpec> spec = parsePuzzleSpec(e.data);
            ASSERT_TRUE(spec);
            edit(*spec);
            const auto bytes = puzzleSpecToBytes(*spec);
            e.data.assign(bytes.begin(), bytes.end());
        }
    };
}

void playing::join(Game& game, int32_t index)
{
    Piece& a = piece(game, index);
    Piece& b = piece(game, index + 1);
    // One unit more than a cell's width, so the pieces do not quite meet and the drop has to close
    // the gap.
    b.x = a.x + game.puzzle.cellWidth + 1;
    b.y = a.y;
    dropGroup(game, b);
    headless::runUntilIdle();
}
