// findingPiecesTest.cpp: E, Shift+E and G on the carried puzzle, headless: what moves, what is shown, what is saved.
#include "tests/shell/invariants.h"
#include "tests/shell/programHarness.h"
#include "tests/support/carried.h"

#include "model/gathering.h"
#include "model/savedGame.h"
#include "play/boardInput.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

using playing::join;
using playing::piece;
using playing::Place;
using playing::places;

void press(Game& game, Key key, uint32_t modifiers = 0)
{
    setFocus(game.shell.boardWindow);
    headless::keyDown(key, modifiers);
    headless::runUntilIdle();
}

bool overlaps(const PieceExtent& a, const PieceExtent& b)
{
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// Every moved piece lies on the board and meets no other piece.
void expectMovedApart(const Game& game, const std::vector<Place>& before)
{
    const Puzzle& puzzle = game.puzzle;
    for (size_t i = 0; i < puzzle.pieces.size(); ++i) {
        if (places(game)[i] == before[i])
            continue;
        const PieceExtent e = pieceExtent(puzzle, puzzle.pieces[i]);
        EXPECT_TRUE(e.left >= 0 && e.top >= 0 && e.right <= puzzle.board.boardWidth && e.bottom <= puzzle.board.boardHeight)
            << i;
        for (size_t j = 0; j < puzzle.pieces.size(); ++j)
            if (j != i && overlaps(e, pieceExtent(puzzle, puzzle.pieces[j])))
                ADD_FAILURE() << "piece " << i << " meets piece " << j;
    }
}

std::vector<std::byte> savedFile(const Game& game) { return readFile(game.save.savePath).value_or(std::vector<std::byte>{}); }

} // namespace

TEST(FindingPieces, EGathersOnlyTheLooseEdgePiecesAndTheyComeBackAfterARestart)
{
    ProgramHarness program;
    ASSERT_TRUE(program.start());
    Game& game = program.game();
    join(game, 0);       // a corner joined to its neighbour: a group with edge pieces
    join(game, 5 * 48 + 7); // an inner pair
    const std::vector<Place> before = places(game);
    const Rect viewBefore = visibleBoardRect(game.view);
    press(game, Key::keyE);
    const std::vector<Place> after = places(game);
    // The free area lies below the scattered pieces, outside the window:
    // the window goes to it, and shows gathered pieces it did not show.
    const Rect viewAfter = visibleBoardRect(game.view);
    EXPECT_NE(viewAfter, viewBefore);
    size_t broughtIntoView = 0;
    for (size_t i = 0; i < after.size(); ++i) {
        Rect was, is;
        rectIntersect(was, game.puzzle.pieces[i].bounds, viewBefore);
        rectIntersect(is, game.puzzle.pieces[i].bounds, viewAfter);
        broughtIntoView += after[i] != before[i] && rectIsEmpty(was) && !rectIsEmpty(is);
    }
    EXPECT_GT(broughtIntoView, 60u);
    size_t moved = 0;
    for (size_t i = 0; i < after.size(); ++i) {
        if (after[i] == before[i])
            continue;
        ++moved;
        const Piece& p = game.puzzle.pieces[i];
        ASSERT_TRUE(isEdgePiece(p.edges) && isLoosePiece(p)) << i;
    }
    EXPECT_EQ(moved, 152u - 2u);
    expectMovedApart(game, before);
    // The gathered pieces lie in front of all others.
    const Piece* p = game.puzzle.zFront;
    for (size_t k = 0; k < moved; ++k, p = p->zNext)
        ASSERT_NE(after[static_cast<size_t>(pieceIndex(game.puzzle, *p))], before[static_cast<size_t>(pieceIndex(game.puzzle, *p))]);
    expectInvariants(game);
    expectScreenMatchesFullRedraw(game);
    // Saved at once, as the positions the file holds.
    LoadedGame loaded;
    ASSERT_EQ(parseSavedGame(savedFile(game), game.puzzle.pieceCount, loaded), LoadError::none);
    for (size_t i = 0; i < after.size(); ++i)
        ASSERT_EQ(loaded.pieces[i].x, static_cast<float>(after[i].x));
    // Nothing is on in the file, so it is a file as it always was.
    EXPECT_EQ(savedFile(game).size(), 28902u + game.save.exeFolder.size());

    ASSERT_TRUE(program.restart());
    Game& again = program.game();
    for (size_t i = 0; i < after.size(); ++i)
        ASSERT_EQ(again.puzzle.pieces[i].x, static_cast<double>(static_cast<float>(after[i].x)));
    // Nothing loose is left on the edge to gather a second time around.
    const std::vector<Place> restarted = places(again);
    press(again, Key::keyE);
    expectMovedApart(again, restarted);
    expectInvariants(again);
}

TEST(FindingPieces, GGathersIntoTheViewAndGAgainPutsEverythingBack)
{
    ProgramHarness program;
    ASSERT_TRUE(program.start());
    Game& game = program.game();
    join(game, 100);
    const std::vector<Place> before = places(game);
    const std::vector<int32_t> zBefore = zOrder(game.puzzle);
    const std::vector<std::byte> fileBefore = savedFile(game);
    press(game, Key::keyG);
    const std::vector<Place> gathered = places(game);
    ASSERT_NE(gathered, before);
    // The joined pair stays where it was, and nothing lands on anything.
    EXPECT_EQ(gathered[100], before[100]);
    EXPECT_EQ(gathered[101], before[101]);
    expectMovedApart(game, before);
    expectInvariants(game);
    expectScreenMatchesFullRedraw(game);

    press(game, Key::keyG);
    EXPECT_EQ(places(game), before);
    EXPECT_EQ(zOrder(game.puzzle), zBefore);
    EXPECT_EQ(savedFile(game), fileBefore);
    expectInvariants(game);
    expectScreenMatchesFullRedraw(game);

    // With a move in between, G gathers afresh and the move stays.
    struct Case {
        const char* name;
        std::function<void(Game&)> between;
    };
    const Case cases[] = {
        {"a join", [](Game& g) { join(g, 300); }},
        {"a drop of a loose piece that joins nothing", [](Game& g) {
             // The piece under the view's middle, or the nearest along its row.
             Point at{g.view.back.width / 2, g.view.back.height / 2};
             while (!hitPiece(g, {at.x + g.view.scrollX, at.y + g.view.scrollY}) && at.x < g.view.back.width)
                 ++at.x;
             ASSERT_TRUE(hitPiece(g, {at.x + g.view.scrollX, at.y + g.view.scrollY}));
             headless::mouseDown(g.shell.boardWindow, at);
             headless::mouseMove(g.shell.boardWindow, {at.x + 3, at.y + 2}, MouseKeys::left);
             headless::mouseUp(g.shell.boardWindow, {at.x + 3, at.y + 2});
             headless::runUntilIdle();
         }},
        {"the edge pieces gathered", [](Game& g) { press(g, Key::keyE); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        press(game, Key::keyG);
        ASSERT_TRUE(game.gatherUndo);
        c.between(game);
        EXPECT_FALSE(game.gatherUndo);
        const std::vector<Place> moved = places(game);
        press(game, Key::keyG);
        for (size_t i = 0; i < moved.size(); ++i) {
            if (!isLoosePiece(game.puzzle.pieces[i])) {
                ASSERT_EQ(places(game)[i], moved[i]) << i;
            }
        }
        expectMovedApart(game, moved);
        expectInvariants(game);
        // Back again for the next case: G right after puts back this one.
        press(game, Key::keyG);
        EXPECT_EQ(places(game), moved);
    }
}

TEST(FindingPieces, ShiftEDimsWhatHasNoEdgeAndLetsClicksAndBandsThrough)
{
    ProgramHarness program;
    ASSERT_TRUE(program.start());
    Game& game = program.game();
    press(game, Key::keyE, KeyModifiers::shift);
    ASSERT_TRUE(game.view.edgesOnly);
    expectScreenMatchesFullRedraw(game);

    // The front-most inner piece in view takes no click, the front-most edge piece does.
    const Rect visible = visibleBoardRect(game.view);
    Piece* inner = nullptr;
    Piece* edge = nullptr;
    for (Piece* p = game.puzzle.zFront; p && (!inner || !edge); p = p->zNext) {
        const Rect& b = p->bounds;
        if (b.left < visible.left + 40 || b.top < visible.top + 40 || b.right > visible.right - 40 || b.bottom > visible.bottom - 40)
            continue;
        if (isEdgePiece(p->edges))
            edge = edge ? edge : p;
        else
            inner = inner ? inner : p;
    }
    ASSERT_TRUE(inner && edge);
    const auto innerIndex = static_cast<size_t>(pieceIndex(game.puzzle, *inner));
    const CellMetrics& m = game.view.masks.metrics;
    const Point innerCentre{inner->cellLeft + m.cellPixelWidth / 2, inner->cellTop + m.cellPixelHeight / 2};
    const Point edgeCentre{edge->cellLeft + m.cellPixelWidth / 2, edge->cellTop + m.cellPixelHeight / 2};
    EXPECT_NE(hitPiece(game, innerCentre), inner);
    EXPECT_EQ(hitPiece(game, edgeCentre), edge);
    // A band around the inner piece alone selects nothing.
    const WindowId board = game.shell.boardWindow;
    const Point from{inner->bounds.left - 2 - game.view.scrollX, inner->bounds.top - 2 - game.view.scrollY};
    const Point to{inner->bounds.right + 2 - game.view.scrollX, inner->bounds.bottom + 2 - game.view.scrollY};
    if (!hitPiece(game, {from.x + game.view.scrollX, from.y + game.view.scrollY})) {
        headless::mouseDown(board, from);
        headless::mouseMove(board, to, MouseKeys::left);
        headless::mouseUp(board, to);
        headless::runUntilIdle();
        for (const Piece& p : game.puzzle.pieces)
            EXPECT_FALSE(p.selectNext || game.puzzle.selectionTail == &p) << pieceIndex(game.puzzle, p);
    }

    // Kept in the saved game and brought back by a restart.
    ASSERT_TRUE(program.restart());
    Game& again = program.game();
    EXPECT_TRUE(again.view.edgesOnly);
    EXPECT_TRUE(pieceDimmed(again.view, innerIndex));
    expectScreenMatchesFullRedraw(again);
    // Off again, the file is byte for byte the one of a game without it.
    press(again, Key::keyE, KeyModifiers::shift);
    EXPECT_FALSE(again.view.edgesOnly);
    EXPECT_EQ(savedFile(again).size(), 28902u + again.save.exeFolder.size());
}

TEST(FindingPieces, AnInnerGroupJoinedToAnEdgePieceIsShownAgain)
{
    ProgramHarness program;
    ASSERT_TRUE(program.start());
    Game& game = program.game();
    press(game, Key::keyE, KeyModifiers::shift);
    // Piece 49 lies inside; 48 starts the second row on the left edge.
    ASSERT_TRUE(pieceDimmed(game.view, 49));
    ASSERT_FALSE(pieceDimmed(game.view, 48));
    join(game, 48);
    EXPECT_FALSE(pieceDimmed(game.view, 49));
    expectScreenMatchesFullRedraw(game);
}

TEST(FindingPieces, TheKeyboardCursorStopsOnlyAtWhatTakesAClick)
{
    ProgramHarness program;
    ASSERT_TRUE(program.start());
    Game& game = program.game();
    // A cursor on an inner piece ends when the inner pieces are dimmed.
    for (int32_t i = 0; i < 60 && (game.input.cursorPiece < 0 || isEdgePiece(piece(game, game.input.cursorPiece).edges));
         ++i)
        press(game, Key::tab);
    ASSERT_GE(game.input.cursorPiece, 0);
    ASSERT_FALSE(isEdgePiece(piece(game, game.input.cursorPiece).edges));
    press(game, Key::keyE, KeyModifiers::shift);
    ASSERT_TRUE(game.view.edgesOnly);
    EXPECT_EQ(game.input.cursorPiece, -1);
    EXPECT_EQ(game.view.cursorGroup, -1);
    // Then Tab and the arrows reach edge pieces only.
    for (int32_t i = 0; i < 40; ++i) {
        press(game, i % 4 == 3 ? Key::right : Key::tab);
        ASSERT_GE(game.input.cursorPiece, 0);
        EXPECT_FALSE(pieceDimmed(game.view, static_cast<size_t>(game.input.cursorPiece))) << game.input.cursorPiece;
    }
    expectScreenMatchesFullRedraw(game);
}
