// newPuzzleTest.cpp: a puzzle of the player's own picture made through the dialogs, played, left and resumed.
#include "tests/shell/programHarness.h"

#include "model/library.h"
#include "model/puzzleFile.h"
#include "play/joining.h"
#include "resources/resourceIds.h"
#include "shell/switching.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;
using namespace headless;

// Built from the source folder the build passes in, so the tests find their pictures from whatever
// folder they are run. The closing slash lets a file name be appended directly.
const std::string pictures = std::string(TILVERN_SOURCE_DIR) + "/tests/platform_qt/pictures/";

using playing::join;
using playing::piece;

// Posts the command and runs the loop until idle, so the dialogs it opens have been through their
// scripts on return. Every expected dialog, file choice and message box must therefore be set up
// before this call.
void sendCommand(WindowId window, int32_t id)
{
    Message m;
    m.kind = MessageKind::command;
    m.id = id;
    postMessage(window, m);
    runUntilIdle();
}

// Gives the test an empty data folder of its own and removes it at the end. The process number in
// the name keeps test processes that run side by side apart, and the constructor clears what an
// earlier process with the same number may have left. The tests make it after program.start(), so
// it does not govern the start itself.
struct Library {
    fs::path data = fs::temp_directory_path() / ("tilvern-data-" + std::to_string(::getpid()));
    Library()
    {
        fs::remove_all(data);
        fs::create_directories(data);
        setDataFolder(data.string());
    }
    ~Library() { fs::remove_all(data); }
    // A library folder that does not exist yet counts as 0 files: the error code stops the loop
    // before its first step instead of throwing.
    size_t files() const
    {
        std::error_code ec;
        size_t n = 0;
        for (fs::directory_iterator i(libraryFolder(), ec), end; !ec && i != end; i.increment(ec))
            ++n;
        return n;
    }
};

} // namespace

// Makes a puzzle through the dialog, joins a pair, switches to the carried puzzle and back, and
// finds the pair still joined. The save paths noted on the way show that each puzzle keeps its own
// game.
TEST(NewPuzzle, APngMadeIntoAPuzzleIsPlayedLeftAndResumed)
{
    ProgramHarness program;
    ASSERT_TRUE(program.start());
    const Library library;
    Game& game = program.game();
    const std::string carriedSave = game.save.savePath;
    // Filled by the dialog steps, which hold them by reference while sendCommand runs, and checked
    // after the dialog has closed.
    std::string gridLine, problemLine;
    expectOpenFile(pictures + "picture.png");
    // The steps run in order. The first finds the name suggested from picture.png; the last comes
    // after the OK click and fails the test with the problem text, so the test passes only if OK
    // closes the dialog before that step.
    expectDialog(DialogId::newPuzzle,
                 {callAfter(0, [&](WindowId d) { EXPECT_EQ(dialogItemText(d, NewPuzzleControl::name), "picture"); }),
                  typeAfter(100, NewPuzzleControl::name, "Blue and red"),
                  typeAfter(100, NewPuzzleControl::pieces, "15"),
                  callAfter(0,
                            [&](WindowId d) {
                                gridLine = dialogItemText(d, NewPuzzleControl::grid);
                                problemLine = dialogItemText(d, NewPuzzleControl::problem);
                            }),
                  clickAfter(100, NewPuzzleControl::ok),
                  callAfter(0, [](WindowId d) { ADD_FAILURE() << dialogItemText(d, NewPuzzleControl::problem); })});
    sendCommand(program.board(), CommandId::newPuzzle);
    // Checked first: a dialog that never opened would leave its script unused and the lines above
    // empty.
    EXPECT_EQ(scriptEntriesLeft(), 0u);
    // 15 pieces become 5 columns and 3 rows; at 8 pixels each way they cover 40 × 24 pixels. 8 is
    // also the smallest side a piece may have, so this grid is just allowed.
    EXPECT_EQ(gridLine, "5 × 3 = 15 pieces of 8 × 8 pixels");
    EXPECT_EQ(problemLine, "");

    // The new puzzle plays in the same window, under its own name and saved game.
    const std::string file = libraryFolder() + "/Blue and red.tilvern";
    ASSERT_TRUE(fs::exists(file));
    EXPECT_TRUE(fs::exists(carriedSave));
    EXPECT_EQ(game.save.puzzleFilePath, file);
    EXPECT_EQ(game.puzzle.pieceCount, 15);
    // rfind with position 0 tests for a prefix, so what follows the dash in the title is left
    // open.
    EXPECT_EQ(windowTitle(program.main()).rfind("Blue and red \u2013 ", 0), 0u);
    // The joined pair is the mark by which the game is known again after the two switches.
    join(game, 0);
    const std::string made = game.save.savePath;

    // An empty path stands for the puzzle the program carries, whose save path must be the one
    // noted at the start.
    ASSERT_TRUE(switchPuzzle(game, theShell(), ""));
    EXPECT_EQ(game.save.savePath, carriedSave);
    ASSERT_TRUE(switchPuzzle(game, theShell(), file));
    EXPECT_EQ(game.save.savePath, made);
    // Two pieces in the group show that the game was saved on leaving and loaded on return; a new
    // game would have piece 0 alone.
    EXPECT_EQ(groupSize(piece(game, 0)), 2);
    EXPECT_EQ(program.closeAndWait(), 0);
}

// One program goes through all cases. Each opens the dialog with one thing wrong, reads the
// problem line and the state of OK, and then clicks OK all the same. The library must stay empty
// and the game in play must stay the same one.
TEST(NewPuzzle, APictureOrValueThatCannotBeAPuzzleIsToldInTheDialogAndNothingIsWritten)
{
    const std::string garbage = (fs::temp_directory_path() / "tilvern-not-a-picture.png").string();
    std::ofstream(garbage) << "no picture";
    struct Case {
        const char* name;
        std::string picture;
        // 0 means that nothing more is typed, because the picture or the memory is the trouble and
        // not a field.
        int32_t control;
        const char* typed;
        const char* problem;
        // 8 GiB unless a case says otherwise, so memory is the obstacle only in the last case,
        // which leaves 4096 bytes.
        uint64_t freeMemory = uint64_t{8} << 30;
    };
    // For the small grid: the 15 pieces of 8 × 8 in the test above cover 960 pixels, so 100 pieces
    // would get under 10 pixels each where 64 are needed. 1e3 must be refused whole, not read as 1
    // or as 1000.
    const Case cases[] = {
        {"unreadable", garbage, 0, "", "This picture cannot be read."},
        {"lies about its size", pictures + "lies-20000x20000.png", 0, "",
         "This picture of 20000 × 20000 pixels is larger than a puzzle can take."},
        {"too small for its grid", pictures + "picture.png", NewPuzzleControl::pieces, "100",
         "The picture is too small for so many pieces: each needs at least 8 × 8 pixels."},
        {"no pieces", pictures + "picture.png", NewPuzzleControl::pieces, "0", "Give a number of pieces from 1 to 32767."},
        {"not a number", pictures + "picture.png", NewPuzzleControl::pieces, "1e3", "Give a number of pieces from 1 to 32767."},
        {"a name with a slash", pictures + "picture.png", NewPuzzleControl::name, "a/b", "Give the puzzle a name without “/”."},
        {"no time limit", pictures + "picture.png", NewPuzzleControl::timeLimit, "0", "Give a time limit from 1 to 5999 minutes."},
        {"more memory than there is", pictures + "picture.png", 0, "",
         "There is not enough memory for a puzzle of this picture.", 4096},
    };
    ProgramHarness program;
    ASSERT_TRUE(program.start());
    const Library library;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setMemoryStatus({c.freeMemory, 0});
        const std::string save = program.game().save.savePath;
        std::string problem;
        // Starts as true, so the check below also fails if the step that reads it never runs.
        bool okEnabled = true;
        // A piece count that fits is typed first in every case, so the value typed later is the
        // one at fault; where that is the piece count itself, it replaces the 6.
        std::vector<DialogStep> steps = {typeAfter(0, NewPuzzleControl::pieces, "6")};
        // The time limit's box is ticked before its value is typed, so that the limit is in force
        // when the problem is read.
        if (c.control == NewPuzzleControl::timeLimit)
            steps.push_back(setCheckAfter(0, NewPuzzleControl::timeLimitBox, true));
        if (c.control)
            steps.push_back(typeAfter(50, c.control, c.typed));
        steps.push_back(callAfter(0, [&](WindowId d) {
            problem = dialogItemText(d, NewPuzzleControl::problem);
            okEnabled = isWindowEnabled(dialogItem(d, NewPuzzleControl::ok));
        }));
        steps.push_back(clickAfter(50, NewPuzzleControl::ok)); // greyed: nothing happens
        expectOpenFile(c.picture);
        expectDialog(DialogId::newPuzzle, steps);
        sendCommand(program.board(), CommandId::newPuzzle);
        EXPECT_EQ(scriptEntriesLeft(), 0u);
        EXPECT_EQ(problem, c.problem);
        EXPECT_FALSE(okEnabled);
        EXPECT_EQ(library.files(), 0u);
        EXPECT_EQ(program.game().save.savePath, save);
    }
    // Lies in the temporary folder itself, outside the one Library removes, so it has to be
    // deleted here.
    fs::remove(garbage);
}

// Three visits to the puzzles window: the first opens Blue, the second returns to the carried
// puzzle, the third renames, adds and deletes. Each visit starts from the state the one before
// left, so the order matters.
TEST(Puzzles, TheWindowListsOpensRenamesDeletesAndAdds)
{
    ProgramHarness program;
    ASSERT_TRUE(program.start());
    const Library library;
    Game& game = program.game();
    const PreparedPicture picture = preparePictureFile(pictures + "picture.png");
    ASSERT_EQ(picture.error, PictureError::none);
    PuzzleSpec spec;
    spec.columns = 5;
    spec.rows = 3;
    spec.timeLimitSeconds = 1800;
    // Placed in the data folder but not in the library folder within it, so the first list shows 2
    // puzzles and this one appears only once it is added.
    const std::string outside = (library.data / "Outside.tilvern").string();
    {
        // The inner block closes the stream, so the whole file is on disk before the window is
        // asked to add it.
        std::ofstream f(outside, std::ios::binary);
        const std::vector<std::byte> bytes = puzzleFileBytes("Outside", spec, picture.jpeg);
        f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    ASSERT_EQ(addPuzzle(libraryFolder(), "Blue", spec, picture.jpeg).error, LibraryError::none);
    const auto text = [](WindowId d, int32_t id) { return dialogItemText(d, id); };
    using namespace PuzzlesControl;

    // Listed with the carried puzzle first; Open starts the chosen one.
    std::vector<std::string> seen;
    // With two puzzles the third row must be hidden. The texts are read before any click, and the
    // Open click comes last because it leaves the window.
    expectDialog(DialogId::puzzles, {callAfter(0,
                                               [&](WindowId d) {
                                                   seen = {text(d, row1), text(d, row2), text(d, details2), text(d, page)};
                                                   EXPECT_FALSE(isVisible(dialogItem(d, row3)));
                                               }),
                                     clickAfter(50, row2), clickAfter(50, PuzzlesControl::openButton)});
    sendCommand(program.board(), CommandId::puzzles);
    EXPECT_EQ(seen, (std::vector<std::string>{"The program's own puzzle", "Blue", "15 pieces · not played yet", "1–2 of 2"}));
    EXPECT_EQ(game.save.puzzleFilePath, libraryFolder() + "/Blue.tilvern");
    // This one join is the progress the list shows from here on as 7% done, and it must survive
    // the rename.
    join(game, 0);

    // Its progress shows; the one in play cannot be renamed or deleted; back to the carried one.
    bool renameEnabled = true;
    // The texts and the rename button are read before row 1 is clicked, while Blue is still in
    // play.
    expectDialog(DialogId::puzzles, {callAfter(0,
                                               [&](WindowId d) {
                                                   seen = {text(d, details2), text(d, played2)};
                                                   renameEnabled = isWindowEnabled(dialogItem(d, PuzzlesControl::renameButton));
                                               }),
                                     clickAfter(50, row1), clickAfter(50, PuzzlesControl::openButton)});
    sendCommand(program.board(), CommandId::puzzles);
    EXPECT_EQ(seen.at(0), "15 pieces · 7% done · 00:00:00 played");
    // The date depends on the day of the run, so the check stops after the first two digits of the
    // year.
    EXPECT_EQ(seen.at(1).rfind("Last played 20", 0), 0u);
    EXPECT_FALSE(renameEnabled);
    EXPECT_TRUE(game.save.puzzleFilePath.empty());

    // Renamed, its saved game with it; a file added; deleted after asking.
    expectDialog(DialogId::puzzles, {clickAfter(50, row2), typeAfter(50, PuzzlesControl::name, "Green"),
                                     clickAfter(50, PuzzlesControl::renameButton),
                                     callAfter(0, [&](WindowId d) { seen = {text(d, row2), text(d, details2)}; }),
                                     clickAfter(50, PuzzlesControl::addButton),
                                     callAfter(100, [&](WindowId d) { seen.push_back(text(d, page)); }),
                                     clickAfter(50, row2), clickAfter(50, PuzzlesControl::deleteButton),
                                     callAfter(100, [&](WindowId d) { seen.push_back(text(d, row2)); }),
                                     escapeAfter(50)});
    // These answer popups opened from inside the puzzles window: the file choice when Add is
    // clicked, the question when Delete is clicked. Both must be waiting before the command is
    // sent.
    expectOpenFile(outside);
    expectMessageBox(DialogResult::yes, "Green");
    sendCommand(program.board(), CommandId::puzzles);
    EXPECT_EQ(scriptEntriesLeft(), 0u);
    // The four texts come from three moments. After the rename, row 2 says Green with its progress
    // kept, so the saved game moved with it; after the addition there are 3 puzzles; after the
    // deletion Outside has moved up into row 2.
    EXPECT_EQ(seen, (std::vector<std::string>{"Green", "15 pieces · 7% done · 00:00:00 played", "1–3 of 3", "Outside"}));
    EXPECT_FALSE(fs::exists(libraryFolder() + "/Green.tilvern"));
    EXPECT_TRUE(fs::exists(libraryFolder() + "/Outside.tilvern"));
    EXPECT_EQ(program.closeAndWait(), 0);
}
