// keyboardPlayTest.cpp: the puzzle played with the keys alone: the cursor, carrying, dropping, putting back, the view following.
#include "tests/shell/invariants.h"
#include "tests/shell/programHarness.h"

#include "model/keyboardStops.h"
#include "model/puzzleSpec.h"
#include "play/boardInput.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using playing::piece;
using playing::Place;
using playing::places;

void press(Key key, uint32_t modifiers = 0) { headless::keyDown(key, modifiers); }

// The carried picture cut into columns × rows pieces.
void cutInto(ProgramHarness& program, uint16_t columns, uint16_t rows)
{
    program.editSpec([columns, rows](PuzzleSpec& spec) {
        spec.columns = columns;
        spec.rows = rows;
    });
}

size_t savesWritten()
{
    size_t n = 0;
    for (const headless::WriteRecord& w : headless::writeLog())
        n += w.ok && w.path.ends_with(".sav");
    return n;
}

// A tall window zoomed out until the whole board is in view; the board has the keys.
void wholeBoardInView(ProgramHarness& program)
{
    headless::setScreenSize({2560, 1600});
    moveWindow(program.main(), {0, 0, 1100, 1300}, true);
    headless::runUntilIdle();
    setFocus(program.board());
    for (int i = 0; i < 3; ++i)
        press(Key::numpadSubtract);
}

int32_t cursorGroup(Game& game) { return piece(game, game.input.cursorPiece).group; }

// Tab until the cursor stands on the piece's group.
void tabTo(Game& game, int32_t index)
{
    for (int32_t i = 0; i <= game.puzzle.pieceCount && cursorGroup(game) != piece(game, index).group; ++i)
        press(Key::tab);
    ASSERT_EQ(cursorGroup(game), piece(game, index).group) << "piece " << index;
}

// Carries the cursor's piece towards (x, y): whole cells first, then view
// pixels with Shift until it lies within a quarter of the snap tolerance.
void carryTo(Game& game, int32_t index, double x, double y)
{
    const Piece& p = piece(game, index);
    const double cw = game.puzzle.cellWidth, ch = game.puzzle.cellHeight;
    const auto cells = [](double d, double cell) { return static_cast<int>(std::lround(d / cell)); };
    const int across = cells(x - p.x, cw), down = cells(y - p.y, ch);
    for (int i = 0; i < std::abs(across); ++i)
        press(across > 0 ? Key::right : Key::left);
    for (int i = 0; i < std::abs(down); ++i)
        press(down > 0 ? Key::down : Key::up);
    const double close = game.puzzle.snapTolerance / 4;
    for (int i = 0; i < 400 && std::abs(x - p.x) > close; ++i)
        press(x > p.x ? Key::right : Key::left, KeyModifiers::shift);
    for (int i = 0; i < 400 && std::abs(y - p.y) > close; ++i)
        press(y > p.y ? Key::down : Key::up, KeyModifiers::shift);
    ASSERT_LE(std::abs(x - p.x), close);
    ASSERT_LE(std::abs(y - p.y), close);
}

} // namespace

TEST(KeyboardPlay, ASmallPuzzleSolvedWithTheKeysAlone)
{
    ProgramHarness program;
    cutInto(program, 3, 2);
    ASSERT_TRUE(program.start());
    Game& game = program.game();
    ASSERT_EQ(game.puzzle.pieceCount, 6);
    setFocus(program.board());
    // Small enough that a pixel step is a few board pixels: the zoom keys.
    for (int i = 0; i < 6; ++i)
        press(Key::numpadSubtract);
    ASSERT_LT(game.requestedZoom, 0.1);
    press(Key::tab);
    ASSERT_GE(game.input.cursorPiece, 0);

    // The picture put together a little way in from the board's corner.
    const double cw = game.puzzle.cellWidth, ch = game.puzzle.cellHeight;
    const size_t soundsBefore = headless::soundLog().size();
    for (int32_t i = 0; i < game.puzzle.pieceCount; ++i) {
        SCOPED_TRACE(i);
        tabTo(game, i);
        const size_t saves = savesWritten();
        press(Key::enter);
        ASSERT_EQ(game.input.dragState, DragState::carrying);
        // Lifted as a mouse press lifts it: in front of everything.
        EXPECT_EQ(game.puzzle.zFront, &piece(game, i));
        carryTo(game, i, cw * (0.5 + i % 3) + 40, ch * (0.5 + i / 3) + 40);
        press(Key::enter);
        ASSERT_EQ(game.input.dragState, DragState::idle);
        if (i == 0)
            continue;
        ASSERT_EQ(piece(game, i).group, piece(game, 0).group) << "piece " << i << " did not join";
        EXPECT_GT(savesWritten(), saves);
        expectInvariants(game);
    }
    ASSERT_TRUE(puzzleComplete(game.puzzle));
    // Every join was heard, and the completion after the last.
    EXPECT_EQ(headless::soundLog().size(), soundsBefore + 6);
    EXPECT_EQ(game.shell.clockTimer, 0);
    EXPECT_EQ(game.view.cursorGroup, -1); // the finished picture shows no cursor
    headless::expectDialog(DialogId::finish, {headless::clickAfter(100, FinishControl::ok)});
    headless::advance(15000);
    size_t dialogs = 0;
    for (const headless::PopupRecord& r : headless::popupLog())
        dialogs += r.kind == headless::PopupKind::dialog && r.dialogId == DialogId::finish;
    EXPECT_EQ(dialogs, 1u);
}

TEST(KeyboardPlay, EscapePutsTheCarriedGroupBackThenClosesTheWindow)
{
    ProgramHarness program;
    ASSERT_TRUE(program.start());
    Game& game = program.game();
    playing::join(game, 0); // pieces 0 and 1: one group, one stop
    setFocus(program.board());
    const std::vector<Place> before = places(game);
    press(Key::tab);
    tabTo(game, 0);
    press(Key::enter);
    press(Key::right);
    press(Key::down, KeyModifiers::shift);
    press(Key::left, KeyModifiers::shift);
    ASSERT_NE(places(game), before);
    press(Key::escape);
    EXPECT_EQ(places(game), before);
    EXPECT_EQ(game.input.dragState, DragState::idle);
    EXPECT_EQ(game.view.draggedGroup, -1);
    EXPECT_EQ(cursorGroup(game), piece(game, 0).group);
    expectInvariants(game);
    ASSERT_TRUE(windowExists(program.main()));
    // With nothing carried Escape closes the window, as it always did.
    press(Key::escape);
    EXPECT_EQ(runMessageLoop(theShell().accelerators), 0);
    EXPECT_FALSE(windowExists(program.main()));
}

TEST(KeyboardPlay, ArrowsCarryByACellShiftByAPixelAndTheViewFollows)
{
    ProgramHarness program;
    ASSERT_TRUE(program.start());
    Game& game = program.game();
    ASSERT_EQ(game.view.zoomX, 1.0);
    setFocus(program.board());
    press(Key::tab);
    press(Key::enter);
    Piece& p = *game.input.grabbedPiece;
    const double cw = game.puzzle.cellWidth;
    struct Step {
        Key key;
        uint32_t modifiers;
        double dx, dy;
    };
    const Step steps[] = {
        {Key::right, KeyModifiers::shift, 1, 0}, {Key::down, KeyModifiers::shift, 0, 1},
        {Key::right, 0, cw, 0},                  {Key::down, 0, 0, game.puzzle.cellHeight},
        {Key::left, KeyModifiers::shift, -1, 0}, {Key::up, KeyModifiers::shift, 0, -1},
    };
    for (const Step& s : steps) {
        const double x = p.x, y = p.y;
        const int32_t left = p.cellLeft;
        press(s.key, s.modifiers);
        EXPECT_EQ(p.x, x + s.dx);
        EXPECT_EQ(p.y, y + s.dy);
        EXPECT_EQ(p.cellLeft, left + static_cast<int32_t>(s.dx));
    }
    // Carried across the board and back, the piece stays in view and never leaves the board.
    const Rect client = clientRect(program.board());
    const auto inView = [&] {
        return p.bounds.left >= game.view.scrollX && p.bounds.right <= game.view.scrollX + client.width() &&
               p.bounds.top >= game.view.scrollY && p.bounds.bottom <= game.view.scrollY + client.height();
    };
    int32_t scrolled = 0;
    for (const Key key : {Key::right, Key::down, Key::left, Key::up}) {
        for (int i = 0; i < 80; ++i) {
            const int32_t sx = game.view.scrollX, sy = game.view.scrollY;
            press(key);
            scrolled += sx != game.view.scrollX || sy != game.view.scrollY;
            ASSERT_TRUE(inView()) << "step " << i;
            const PieceExtent e = pieceExtent(game.puzzle, p);
            ASSERT_GE(e.left, 0);
            ASSERT_LE(e.right, game.puzzle.board.boardWidth);
            ASSERT_GE(e.top, 0);
            ASSERT_LE(e.bottom, game.puzzle.board.boardHeight);
        }
    }
    EXPECT_GT(scrolled, 10);
    // The scroll bars show where the view went.
    EXPECT_EQ(scrollInfo(program.board(), ScrollBar::horizontal).position, game.view.scrollX);
    EXPECT_EQ(scrollInfo(program.board(), ScrollBar::vertical).position, game.view.scrollY);
}

TEST(KeyboardPlay, UntilTabTheKeysDoWhatTheyDidAndTheMouseHidesTheCursor)
{
    ProgramHarness program;
    ASSERT_TRUE(program.start());
    Game& game = program.game();
    wholeBoardInView(program); // nothing scrolls below
    const std::vector<Place> before = places(game);
    const Surface shown = headless::composedImage(program.board());
    const auto sameImage = [&] {
        const Surface now = headless::composedImage(program.board());
        return now.height == shown.height && now.rowBytes == shown.rowBytes &&
               std::equal(now.pixels, now.pixels + static_cast<size_t>(now.rowBytes) * static_cast<size_t>(now.height), shown.pixels);
    };
    for (const Key key : {Key::right, Key::down, Key::left, Key::up, Key::enter})
        for (const uint32_t modifiers : {0u, KeyModifiers::shift}) {
            press(key, modifiers);
            ASSERT_TRUE(windowExists(program.main()));
        }
    EXPECT_EQ(places(game), before);
    EXPECT_EQ(game.input.cursorPiece, -1);
    EXPECT_EQ(game.input.dragState, DragState::idle);
    EXPECT_TRUE(sameImage());

    // Tab shows the cursor as the rim of a selection; the arrows move it.
    press(Key::tab);
    ASSERT_GE(game.input.cursorPiece, 0);
    EXPECT_EQ(game.view.cursorGroup, cursorGroup(game));
    EXPECT_FALSE(sameImage());
    const std::vector<CursorStop> stops = cursorStops(game.puzzle);
    EXPECT_EQ(game.input.cursorPiece, stops.front().piece);
    const int32_t right = nearestStop(stops, 0, CursorDirection::right);
    ASSERT_GE(right, 0);
    press(Key::right);
    EXPECT_EQ(game.input.cursorPiece, stops[static_cast<size_t>(right)].piece);
    press(Key::tab, KeyModifiers::shift);
    press(Key::tab, KeyModifiers::shift);
    EXPECT_EQ(game.input.cursorPiece, stops.back().piece);

    // A carried piece goes back when the mouse is pressed, and the cursor hides.
    press(Key::enter);
    press(Key::down);
    // Bottom right, away from the toolbar that floats over the board's top.
    const Rect client = clientRect(program.board());
    const Point empty{client.width() - 3, client.height() - 3};
    ASSERT_EQ(hitPiece(game, {empty.x + game.view.scrollX, empty.y + game.view.scrollY}), nullptr);
    headless::click(program.board(), empty);
    EXPECT_EQ(places(game), before);
    EXPECT_EQ(game.input.cursorPiece, -1);
    EXPECT_EQ(game.view.cursorGroup, -1);
    EXPECT_TRUE(sameImage());
    press(Key::right);
    EXPECT_EQ(places(game), before);
}

TEST(KeyboardPlay, TheCursorEndsABandsSelection)
{
    ProgramHarness program;
    ASSERT_TRUE(program.start());
    Game& game = program.game();
    wholeBoardInView(program);
    // A band over the whole window selects every loose piece.
    const Rect client = clientRect(program.board());
    headless::mouseDown(program.board(), {client.width() - 3, client.height() - 3});
    headless::mouseMove(program.board(), {1, 1}, MouseKeys::left);
    headless::mouseUp(program.board(), {1, 1});
    ASSERT_NE(game.puzzle.selectionHead, nullptr);
    press(Key::tab);
    EXPECT_EQ(game.puzzle.selectionHead, nullptr);
    EXPECT_EQ(game.view.selectionActive, 0);
    const std::vector<Place> before = places(game);
    press(Key::enter);
    press(Key::right);
    press(Key::enter);
    // Only the cursor's piece moved.
    const std::vector<Place> after = places(game);
    size_t moved = 0;
    for (size_t i = 0; i < before.size(); ++i)
        moved += !(after[i] == before[i]);
    EXPECT_EQ(moved, 1u);
    expectInvariants(game);
}
