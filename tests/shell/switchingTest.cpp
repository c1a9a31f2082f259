// switchingTest.cpp: another puzzle in the same window: the game left is saved and resumed, nothing is left behind.
#include "tests/shell/programHarness.h"

#include "model/carriedPuzzle.h"
#include "model/library.h"
#include "play/joining.h"
#include "resources/resourceIds.h"
#include "shell/switching.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

namespace fs = std::filesystem;

using playing::join;
using playing::piece;

// Moves a running program from its carried puzzle to a puzzle file, back, and to the file again.
// Save paths, piece counts and group sizes are noted on the way, to show that each puzzle finds
// its own progress again. The second test offers a file that is no puzzle and checks that the
// running game goes on untouched. The number of files in the temporary folder tells whether a game
// that was left has cleaned up behind it.
size_t filesIn(const fs::path& folder)
{
    size_t n = 0;
    for ([[maybe_unused]] const fs::directory_entry& e : fs::directory_iterator(folder))
        ++n;
    return n;
}

// A puzzle file of the carried picture cut another way, in a library under documents.
std::string carriedPictureAsFile(const fs::path& documents, const char* name)
{
    const CarriedPuzzle carried = checkCarriedPuzzle(loadResource(ResourceType::puzzleSpec, PuzzleSpecId::carried),
                                                     loadResource(ResourceType::picture, PictureId::carried));
    // Starts from the carried description, so the file's puzzle differs from the carried one in
    // its grid.
    PuzzleSpec spec = carried.spec;
    spec.columns = 4;
    spec.rows = 3;
    const AddedPuzzle added = addPuzzle((documents / "library").string(), name, spec,
                                        loadResource(ResourceType::picture, PictureId::carried));
    return added.error == LibraryError::none ? added.path : std::string();
}

} // namespace

TEST(Switching, TheGameLeftIsSavedAndResumedAndEachPuzzleKeepsItsOwn)
{
    ProgramHarness program;
    ASSERT_TRUE(program.start());
    Game& game = program.game();
    const int32_t carriedPieces = game.puzzle.pieceCount;
    const std::string carriedSave = game.save.savePath;
    const std::string file = carriedPictureAsFile(program.documents, "Harbour");
    // An empty path means that the library did not take the puzzle.
    ASSERT_FALSE(file.empty());

    // The original picture of the game left goes with it.
    ASSERT_TRUE(game.puzzle.spec.allowOriginalPicture);
    game.hooks.originalPicture(game);
    headless::runUntilIdle();
    ASSERT_TRUE(game.shell.isOriginalShown);
    // The id is noted before the switch, as it is needed afterwards to show that this very window
    // is gone.
    const WindowId original = theShell().original.originalWindow;

    ASSERT_TRUE(switchPuzzle(game, theShell(), file));
    headless::runUntilIdle();
    EXPECT_FALSE(game.shell.isOriginalShown);
    EXPECT_FALSE(windowExists(original));
    EXPECT_EQ(game.puzzle.pieceCount, 12);
    EXPECT_NE(game.save.savePath, carriedSave);
    EXPECT_EQ(windowTitle(program.main()).rfind("Harbour \u2013 ", 0), 0u);
    EXPECT_TRUE(fs::exists(carriedSave)); // the carried game was saved on the way out
    // The join and the two seconds mark this game: both must be back after the third switch.
    join(game, 0);
    headless::advance(2000);
    const std::string fileSave = game.save.savePath;

    ASSERT_TRUE(switchPuzzle(game, theShell(), ""));
    headless::runUntilIdle();
    EXPECT_EQ(game.puzzle.pieceCount, carriedPieces);
    EXPECT_EQ(game.save.savePath, carriedSave);
    EXPECT_EQ(windowTitle(program.main()), theShell().windowTitle);
    // The join made in the file's puzzle has not reached the carried one.
    EXPECT_EQ(groupSize(piece(game, 0)), 1);
    // Only the game being played has its decoded picture; no lock is left of the other.
    EXPECT_EQ(filesIn(program.temporary), 1u);
    // The lock is named like the save, with the last three characters replaced by "lock"; this
    // relies on a three-letter extension.
    EXPECT_FALSE(fs::exists(fileSave.substr(0, fileSave.size() - 3) + "lock"));

    ASSERT_TRUE(switchPuzzle(game, theShell(), file));
    headless::runUntilIdle();
    EXPECT_EQ(game.save.savePath, fileSave);
    EXPECT_EQ(groupSize(piece(game, 0)), 2);
    EXPECT_GE(game.shell.elapsedMs, 2000u);
    EXPECT_NE(game.shell.clockTimer, 0);

    EXPECT_EQ(program.closeAndWait(), 0);
    // While a game was played one file was here; closing removes that too.
    EXPECT_EQ(filesIn(program.temporary), 0u);
}

TEST(Switching, ARefusedPuzzleLeavesTheGameInProgressPlaying)
{
    ProgramHarness program;
    ASSERT_TRUE(program.start());
    Game& game = program.game();
    join(game, 0);
    const std::string save = game.save.savePath;
    const fs::path bad = program.documents / "bad.tilvern";
    { std::FILE* f = std::fopen(bad.c_str(), "wb"); std::fputs("not a puzzle", f); std::fclose(f); }
    // The box is expected to name the file that was refused.
    headless::expectMessageBox(DialogResult::ok, "bad.tilvern");
    EXPECT_FALSE(switchPuzzle(game, theShell(), bad.string()));
    EXPECT_EQ(headless::scriptEntriesLeft(), 0u);
    EXPECT_EQ(game.save.savePath, save);
    // The lock must still be held: a switch that gave up the old game before checking the new file
    // would have lost it.
    EXPECT_TRUE(game.save.locked);
    EXPECT_EQ(groupSize(piece(game, 0)), 2);
    EXPECT_EQ(program.closeAndWait(), 0);
}
