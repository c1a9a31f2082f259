// startAgainTest.cpp: a new game of the same puzzle from the running program: the question, the new layout, its save.
#include "tests/shell/programHarness.h"

#include "play/joining.h"
#include "model/savedGame.h"
#include "tests/support/files.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

using playing::command;
using playing::piece;

// Plays a program to a known state, sends it the start-again command and compares the state before
// and after. layoutOf copies cut, positions and stacking order out of the game, because the
// command changes that same game object; the save file is compared beside it as raw bytes. The
// answer to the question is queued before the command is sent, since the box takes it from that
// script while the command runs. One test follows the yes path through to a restart, one the cases
// in which nothing may change, and one a puzzle that is already solved.
struct Layout {
    std::vector<uint8_t> edges; // the cut
    std::vector<std::pair<double, double>> at;
    std::vector<int32_t> zOrder; // front to back
};

// Edges and positions follow the piece array, so entry i means the same piece in two snapshots.
// The stacking order is kept as indices, which can be compared after a restart where pointers
// could not.
Layout layoutOf(const Game& game)
{
    Layout l;
    for (const Piece& p : game.puzzle.pieces) {
        l.edges.push_back(p.edges);
        l.at.emplace_back(p.x, p.y);
    }
    for (const Piece* p = game.puzzle.zFront; p; p = p->zNext)
        l.zOrder.push_back(pieceIndex(game.puzzle, *p));
    return l;
}

// Searches from the newest record backwards, so other popups logged after the box do not hide it.
// Null if there was no box; the pointer goes into the log, so use it before more is logged.
const headless::PopupRecord* lastMessageBox()
{
    const auto& log = headless::popupLog();
    for (auto it = log.rbegin(); it != log.rend(); ++it)
        if (it->kind == headless::PopupKind::messageBox)
            return &*it;
    return nullptr;
}

} // namespace

TEST(StartAgain, AskedAndAnsweredYesANewShuffleOfTheSameCutIsPlayedAndSaved)
{
    ProgramHarness program;
    ASSERT_TRUE(program.start());
    Game& game = program.game();
    setFocus(program.board());
    headless::keyDown(Key::numpadAdd);
    const double zoom = game.requestedZoom;
    headless::advance(5000);
    playing::join(game, 0); // pieces 0 and 1 join
    // The joined group and the five seconds give the restart something to undo.
    ASSERT_EQ(piece(game, 0).group, piece(game, 1).group);
    ASSERT_GE(game.shell.elapsedMs, 5000u);
    const Layout before = layoutOf(game);
    const std::string savePath = game.save.savePath;
    const std::vector<uint8_t> savedBefore = readBytes(savePath);
    ASSERT_FALSE(savedBefore.empty());

    headless::expectMessageBox(DialogResult::yes, "Start this puzzle again?");
    command(program.board(), CommandId::startAgain);
    // An empty script shows that the question was really asked: an unused yes would still be
    // waiting here.
    EXPECT_EQ(headless::scriptEntriesLeft(), 0u);
    const headless::PopupRecord* asked = lastMessageBox();
    ASSERT_TRUE(asked);
    EXPECT_EQ(asked->buttons, MessageBoxButtons::yesNo);

    const Layout after = layoutOf(game);
    EXPECT_EQ(after.edges, before.edges);   // the same cut
    EXPECT_NE(after.at, before.at);         // another layout
    EXPECT_NE(after.zOrder, before.zOrder); // and another shuffle
    for (int32_t i = 0; i < game.puzzle.pieceCount; ++i)
        ASSERT_EQ(groupSize(piece(game, i)), 1) << "piece " << i;
    EXPECT_EQ(game.shell.elapsedMs, 0u);
    // An elapsed time of 0 could also come from a stopped clock, so the timer is checked too.
    EXPECT_EQ(game.shell.clockTimer, clockTimerId);
    EXPECT_EQ(game.requestedZoom, zoom);
    // The old game is gone: the file under the same name holds the new one.
    EXPECT_EQ(game.save.savePath, savePath);
    const std::vector<uint8_t> savedAfter = readBytes(savePath);
    ASSERT_FALSE(savedAfter.empty());
    EXPECT_NE(savedAfter, savedBefore);
    LoadedGame saved;
    const std::vector<std::byte> bytes(reinterpret_cast<const std::byte*>(savedAfter.data()),
                                       reinterpret_cast<const std::byte*>(savedAfter.data()) + savedAfter.size());
    // Different bytes alone could be a damaged file; this shows a readable game for this number of
    // pieces.
    ASSERT_EQ(parseSavedGame(bytes, game.puzzle.pieceCount, saved), LoadError::none);
    EXPECT_EQ(saved.state.elapsedMs, 0u);
    // The clock runs again from 0.
    headless::advance(1000);
    // A range, as the count may lag behind the 1000 ms; the old game's 5000 ms or more would break
    // the upper bound.
    EXPECT_GE(game.shell.elapsedMs, 500u);
    EXPECT_LE(game.shell.elapsedMs, 1000u);

    // A restart resumes the new shuffle, positions as the file keeps them.
    const Layout played = layoutOf(game);
    ASSERT_TRUE(program.restart());
    const Layout resumed = layoutOf(program.game());
    EXPECT_EQ(resumed.edges, before.edges);
    EXPECT_EQ(resumed.zOrder, played.zOrder);
    for (size_t i = 0; i < played.at.size(); ++i) {
        // The file keeps floats and the game doubles, so the expected value is narrowed first. A
        // position such as 0.1 would otherwise differ after the round trip.
        ASSERT_EQ(resumed.at[i].first, static_cast<float>(played.at[i].first)) << i;
        ASSERT_EQ(resumed.at[i].second, static_cast<float>(played.at[i].second)) << i;
    }
}

TEST(StartAgain, NothingChangesWhenTheAnswerIsNoOrTheCommandMayNotRun)
{
    ProgramHarness program;
    ASSERT_TRUE(program.start());
    Game& game = program.game();
    playing::join(game, 0); // pieces 0 and 1 join
    headless::advance(2000);
    // asks tells a refused command, which shows no box, from a declined one. unset takes back what
    // set did, so all cases can share one program.
    struct Case {
        const char* name;
        std::function<void(Game&)> set, unset;
        bool asks;
    };
    const Case cases[] = {
        {"answered no", [](Game&) { headless::expectMessageBox(DialogResult::no, "Start this puzzle again?"); },
         [](Game&) {}, true},
        {"box closed", [](Game&) { headless::expectMessageBox(DialogResult::cancel, "Start this puzzle again?"); },
         [](Game&) {}, true},
        {"paused", [](Game& g) { g.shell.isPaused = 1; }, [](Game& g) { g.shell.isPaused = 0; }, false},
        {"printing", [](Game& g) { g.shell.isPrinting = 1; }, [](Game& g) { g.shell.isPrinting = 0; }, false},
        {"a dialog open", [](Game& g) { enableWindow(g.shell.mainWindow, false); },
         [](Game& g) { enableWindow(g.shell.mainWindow, true); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Layout before = layoutOf(game);
        const uint32_t elapsed = game.shell.elapsedMs;
        const std::vector<uint8_t> saved = readBytes(game.save.savePath);
        // The log grows from case to case, so it is compared with its size at the start of the
        // case: one more record when asked, none when refused.
        const size_t popups = headless::popupLog().size();
        c.set(game);
        command(program.board(), CommandId::startAgain);
        c.unset(game);
        EXPECT_EQ(headless::popupLog().size(), popups + (c.asks ? 1 : 0));
        EXPECT_EQ(headless::scriptEntriesLeft(), 0u);
        const Layout after = layoutOf(game);
        EXPECT_EQ(after.at, before.at);
        EXPECT_EQ(after.zOrder, before.zOrder);
        EXPECT_EQ(piece(game, 0).group, piece(game, 1).group);
        // The clock may move on meanwhile, so equality is not required; a new game would have put
        // it back to 0.
        EXPECT_GE(game.shell.elapsedMs, elapsed);
        EXPECT_EQ(readBytes(game.save.savePath), saved);
    }
}

TEST(StartAgain, ASolvedPuzzleStartsAgainWithItsClockRunning)
{
    ProgramHarness program;
    // Two pieces: one join solves it.
    program.editSpec([](PuzzleSpec& spec) {
        spec.columns = 2;
        spec.rows = 1;
    });
    ASSERT_TRUE(program.start());
    Game& game = program.game();
    // The description is edited before the start, which cuts the puzzle by it; the count shows
    // that the edit arrived.
    ASSERT_EQ(game.puzzle.pieceCount, 2);
    playing::join(game, 0); // pieces 0 and 1 join
    // The victory sequence and its finish dialog, closed as it opened.
    headless::advance(15000);
    ASSERT_TRUE(puzzleComplete(game.puzzle));
    ASSERT_EQ(game.shell.clockTimer, 0);
    // A game that counts as paused would refuse the command, as the test above shows.
    ASSERT_EQ(game.shell.isPaused, 0);

    headless::expectMessageBox(DialogResult::yes, "Start this puzzle again?");
    command(program.board(), CommandId::startAgain);
    EXPECT_FALSE(puzzleComplete(game.puzzle));
    // Saved although the finish may have deleted the old game for good.
    EXPECT_TRUE(game.save.saveExists);
    EXPECT_EQ(game.shell.clockTimer, clockTimerId);
    EXPECT_EQ(game.view.effectLevel, 0);
    EXPECT_FALSE(game.view.effectActive);
    // A timer that is set need not be counting, so time is advanced to see it count.
    headless::advance(1000);
    EXPECT_GT(game.shell.elapsedMs, 0u);
}
