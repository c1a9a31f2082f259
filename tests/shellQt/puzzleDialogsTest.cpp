// puzzleDialogsTest.cpp: the New Puzzle dialog and the Puzzles window on Qt: every text fits in eight languages, OK and Cancel work.
#include "tests/shellQt/qtProgram.h"

#include "model/library.h"
#include "platform/qt/testing.h"
#include "resources/resourceIds.h"
#include "shell/newPuzzleDialog.h"
#include "shell/puzzlesWindow.h"
#include "shell/textFormat.h"
#include "tests/platform_qt/helpers.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace {

// Opens the two dialogs on a running program, once per language, and works them as a user would.
// While a dialog runs its modal loop, qtTest::whileModal calls the first lambda with the dialog's
// window; that lambda clicks a button, which ends the loop and lets the call in the second lambda
// return its result. The first visit to each dialog measures texts with expectFits and leaves by
// Cancel or Close, the second takes the accepting button. Each language gets a program and scratch
// folder of its own, so no puzzle carries over.
const std::string picture = std::string(TILVERN_SOURCE_DIR) + "/tests/platform_qt/pictures/picture.png";
constexpr LanguageId languages[] = {1031, 1033, 1036, 1040, 1043, 1046, 1049, 3082};

// Every control's own text, then each text the program puts into label id, must fit.
void expectFits(WindowId dialog, std::initializer_list<int32_t> ids, int32_t label, const std::vector<std::string>& texts)
{
    // EXPECT rather than ASSERT lets one run report every control that is too narrow, each with
    // its text.
    for (int32_t id : ids)
        EXPECT_TRUE(qtTesting::dialogItemTextFits(dialog, id)) << "control " << id << ": " << dialogItemText(dialog, id);
    // The label keeps the last text tried, so a caller must not read the program's own text from
    // it afterwards. An empty ids list tests the label alone.
    for (const std::string& t : texts) {
        setDialogItemText(dialog, label, t);
        EXPECT_TRUE(qtTesting::dialogItemTextFits(dialog, label)) << "control " << label << ": " << t;
    }
}

// Makes the int literals long long in the braced arguments of formatText, which also take a
// std::string_view.
long long n(long long v) { return v; }

// Declared after the QtProgram, so it is destroyed first: the variable is unset before the scratch
// folder it points into is removed.
struct DataFolder {
    explicit DataFolder(const std::filesystem::path& scratch)
    {
        std::filesystem::create_directories(scratch / "data");
        setenv("XDG_DATA_HOME", (scratch / "data").c_str(), 1);
    }
    ~DataFolder() { unsetenv("XDG_DATA_HOME"); }
};

} // namespace

TEST(PuzzleDialogsQt, TheNewPuzzleDialogShowsItsTextsWholeInEveryLanguageAndOkWritesThePuzzle)
{
    for (const LanguageId language : languages) {
        SCOPED_TRACE(language);
        QtProgram program;
        ASSERT_TRUE(program.start(language));
        const DataFolder data(program.scratch);
        const WindowId main = program.game().shell.mainWindow;
        // The timer that acts in the dialog runs on a window the dialog leaves enabled.
        const WindowId timers = qtTest::makeTopLevel({0, 0, 10, 10}, WindowStyle::popup, false);
        using namespace NewPuzzleControl;
        const std::string cancelled = qtTest::whileModal<std::string>(
            timers,
            [&](WindowId d) {
                // Long numbers stand in for the widest line: 181 × 181 is 32761, while 182 × 182
                // would be 33124, past the 32767 used in the piece count message below.
                expectFits(d, {-1, preset100, preset2000, randomLayout, timeLimitBox, ok, cancel, grid}, grid,
                           {formatText(loadString(StringId::newPuzzleGrid), {n(181), n(181), n(32761), n(16383), n(16383)})});
                // These nine messages share one label, so the longest in each language decides
                // whether it is wide enough.
                expectFits(d, {}, problem,
                           {formatText(loadString(StringId::pictureTooLargeLine), {n(2147483647), n(2147483647)}),
                            formatText(loadString(StringId::pictureTooSmallLine), {n(8), n(8)}),
                            loadString(StringId::pictureUnreadable), loadString(StringId::pictureTruncated),
                            loadString(StringId::pictureNeedsMemory), loadString(StringId::badPuzzleName),
                            formatText(loadString(StringId::badPieceCount), {n(32767)}),
                            formatText(loadString(StringId::badTimeLimit), {n(5999)}),
                            loadString(StringId::cannotWritePuzzle)});
                qtTesting::clickDialogItem(d, cancel);
            },
            [&] { return runNewPuzzleDialog(main, picture); });
        EXPECT_EQ(cancelled, "");
        // Cancel must leave the library as it was, and the check for exactly one puzzle further
        // down relies on that.
        EXPECT_TRUE(listLibrary(libraryFolder(), std::nullopt).puzzles.empty());

        std::string refusal;
        const std::string made = qtTest::whileModal<std::string>(
            timers,
            [&](WindowId d) {
                // Emptied first, so that the typed digits are the whole content of the field and
                // not an addition to what it held.
                setDialogItemText(d, pieces, "");
                qtTesting::typeIntoDialogItem(d, pieces, "15");
                // Read before the click, because the dialog and its label are gone once OK or
                // Cancel has ended it.
                refusal = dialogItemText(d, problem);
                // A refusal would leave the dialog open: it is cancelled, so that no test hangs on it.
                qtTesting::clickDialogItem(d, refusal.empty() ? ok : cancel);
            },
            [&] { return runNewPuzzleDialog(main, picture); });
        // The file takes its name from the picture, picture.png giving picture.tilvern. After a
        // refusal the path differs and the message read from the dialog is printed with the
        // failure.
        EXPECT_EQ(made, libraryFolder() + "/picture.tilvern") << refusal;
        const LibraryListing listing = listLibrary(libraryFolder(), std::nullopt);
        // ASSERT, since the next line indexes the first entry.
        ASSERT_EQ(listing.puzzles.size(), 1u);
        EXPECT_EQ(listing.puzzles[0].pieces, 15);
        destroyWindow(timers);
        program.stop();
    }
}

// The language is fixed when the program starts, hence a new program for each one. The window is
// run twice because the first visit overwrites its labels with test texts; Open is then tried in a
// newly opened one.
TEST(PuzzleDialogsQt, ThePuzzlesWindowShowsItsTextsWholeInEveryLanguageAndOpenAndCloseWork)
{
    for (const LanguageId language : languages) {
        SCOPED_TRACE(language);
        QtProgram program;
        ASSERT_TRUE(program.start(language));
        const WindowId main = program.game().shell.mainWindow;
        // The timer that acts in the dialog runs on a window the dialog leaves enabled.
        const WindowId timers = qtTest::makeTopLevel({0, 0, 10, 10}, WindowStyle::popup, false);
        using namespace PuzzlesControl;
        const std::optional<std::string> closed = qtTest::whileModal<std::optional<std::string>>(
            timers,
            [&](WindowId d) {
                // The summary of a started puzzle and the line for one not played go into the same
                // label, so both are measured there.
                expectFits(d, {-1, row1, previousPage, nextPage, renameButton, openButton, deleteButton, addButton, closeButton}, details1,
                           {formatText(loadString(StringId::puzzleSummary), {n(32767), n(100), n(99), n(59), n(59)}),
                            formatText(loadString(StringId::puzzleNotPlayed), {n(32767)})});
                expectFits(d, {}, played1,
                           {formatText(loadString(StringId::puzzleLastPlayed), {std::string_view("2026-12-31 23:59")})});
                expectFits(d, {}, page, {formatText(loadString(StringId::puzzlesPage), {n(32766), n(32767), n(32767)})});
                qtTesting::clickDialogItem(d, closeButton);
            },
            [&] { return runPuzzlesWindow(main, ""); });
        EXPECT_FALSE(closed);
        const std::optional<std::string> opened = qtTest::whileModal<std::optional<std::string>>(
            timers, [&](WindowId d) { qtTesting::clickDialogItem(d, openButton); }, [&] { return runPuzzlesWindow(main, ""); });
        // The optional tells the two ways out apart: Close gives nullopt, Open a value.
        EXPECT_EQ(opened, std::optional<std::string>(""));
        destroyWindow(timers);
        program.stop();
    }
}
