// playTest.cpp: the carried puzzle played with the mouse on the headless backend: drags, joins, bands, saves.
#include "tests/shell/invariants.h"
#include "tests/shell/programHarness.h"

#include "play/boardInput.h"
#include "play/joining.h"
#include "model/savedGame.h"
#include "raster/numeric.h"
#include "resources/formats.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace {

using playing::command;
using playing::piece;

int finishedPosts = 0;
void countFinished(Game&) { ++finishedPosts; }

Point centreInClient(const Game& game, const Piece& p)
{
    const CellMetrics& m = game.view.masks.metrics;
    return {p.cellLeft + m.cellPixelWidth / 2 - game.view.scrollX, p.cellTop + m.cellPixelHeight / 2 - game.view.scrollY};
}

// Presses on the piece's centre, moves the mouse so the piece lands at
// (x, y) in board pixels as closely as whole view pixels allow, releases.
void dragTo(Game& game, int32_t index, double x, double y)
{
    const Piece& p = piece(game, index);
    const Point from = centreInClient(game, p);
    const Point to{from.x + roundNearest((x - p.x) * game.view.zoomX), from.y + roundNearest((y - p.y) * game.view.zoomY)};
    const WindowId board = game.shell.boardWindow;
    headless::mouseDown(board, from);
    headless::mouseMove(board, {(from.x + to.x) / 2, (from.y + to.y) / 2}, MouseKeys::left);
    headless::mouseMove(board, to, MouseKeys::left);
    headless::mouseUp(board, to);
}

size_t savesWritten()
{
    size_t n = 0;
    for (const headless::WriteRecord& w : headless::writeLog())
        n += w.ok && w.path.ends_with(".sav");
    return n;
}

// Makes the whole zoomed-out board visible without scrolling.
void showWholeBoard(ProgramHarness& program)
{
    headless::setScreenSize({2560, 1600});
    moveWindow(program.main(), {0, 0, 1100, 1300}, true);
    headless::runUntilIdle();
    for (int i = 0; i < 3; ++i)
        command(program.board(), CommandId::zoomOut);
}

// Pixels whose colour differs between two images of one window; −1 when their sizes differ.
int64_t differingPixels(const Surface& a, const Surface& b)
{
    if (a.width != b.width || a.height != b.height)
        return -1;
    int64_t differing = 0;
    for (int32_t y = 0; y < a.height; ++y)
        for (int32_t x = 0; x < a.width; ++x)
            differing += (*pixelAt(a, x, y) & 0x00FFFFFF) != (*pixelAt(b, x, y) & 0x00FFFFFF);
    return differing;
}

} // namespace

TEST(Play, TheWholePuzzleSolvedByMouse)
{
    ProgramHarness program;
    ASSERT_TRUE(program.start());
    Game& game = program.game();
    game.hooks.finished = countFinished;
    finishedPosts = 0;
    showWholeBoard(program);
    ASSERT_EQ(game.view.masks.metrics.cellPixelWidth, 12);
    ASSERT_LE(game.view.scrollX, 0);
    ASSERT_LE(game.view.scrollY, 0);

    // The picture is put together in the empty strip of the extended board.
    const double cw = game.puzzle.cellWidth;
    const double ch = game.puzzle.cellHeight;
    dragTo(game, 0, cw / 2 + 30, 1800 + ch / 2 + 30);
    const int32_t columns = game.puzzle.columns;
    size_t saves = savesWritten();
    for (int32_t i = 1; i < game.puzzle.pieceCount; ++i) {
        const int32_t anchor = i % columns ? i - 1 : i - columns;
        const Piece& a = piece(game, anchor);
        const double x = i % columns ? a.x + cw : a.x;
        const double y = i % columns ? a.y : a.y + ch;
        dragTo(game, i, x, y);
        ASSERT_EQ(piece(game, i).group, piece(game, 0).group) << "piece " << i << " did not join";
        // Every join saved the game.
        ASSERT_GT(savesWritten(), saves) << "piece " << i;
        saves = savesWritten();
        if (i % 97 == 0 || i + 1 == game.puzzle.pieceCount)
            expectInvariants(game);
    }
    EXPECT_TRUE(puzzleComplete(game.puzzle));
    EXPECT_EQ(finishedPosts, 1);
    EXPECT_EQ(game.shell.clockTimer, 0);
    // Sounds: a join sound after every join, the completion sound last.
    const auto& sounds = headless::soundLog();
    ASSERT_GE(sounds.size(), 2u);
    EXPECT_NE(sounds.back().samples, sounds[sounds.size() - 2].samples);

    // A restart resumes the finished board, without starting the clock.
    std::vector<std::pair<float, float>> places;
    for (const Piece& p : game.puzzle.pieces)
        places.emplace_back(static_cast<float>(p.x), static_cast<float>(p.y));
    ASSERT_EQ(program.closeAndWait(), 0);
    ASSERT_TRUE(program.start());
    Game& again = program.game();
    EXPECT_TRUE(puzzleComplete(again.puzzle));
    EXPECT_EQ(again.shell.clockTimer, 0);
    for (size_t i = 0; i < places.size(); ++i) {
        ASSERT_EQ(again.puzzle.pieces[i].x, places[i].first);
        ASSERT_EQ(again.puzzle.pieces[i].y, places[i].second);
    }
    expectInvariants(again);
}

TEST(Play, AJoinIsHeardSavedAndShownWhereTheGroupsNowLie)
{
    ProgramHarness program;
    ASSERT_TRUE(program.start());
    Game& game = program.game();
    game.hooks.finished = countFinished;
    finishedPosts = 0;
    // Drawn on the window as the board draws after every gesture.
    const auto show = [&] {
        flushPending(game.view);
        updateWindow(program.board());
    };
    // Moved as a drag moves a piece, repainted where it was and where it is.
    const auto moveTo = [&](int32_t i, double x, double y) {
        Piece& p = piece(game, i);
        repaintGroup(game.view, p);
        p.x = x;
        p.y = y;
        refreshPiece(game.view, p, true, pieceScale(game.view));
        repaintGroup(game.view, p);
        show();
    };
    const size_t sounds = headless::soundLog().size();
    const size_t saves = savesWritten();
    // Piece 48 near the top of the board, a drop that joins nothing: silent, unsaved.
    moveTo(48, 295, 58);
    dropGroup(game, piece(game, 48));
    show();
    ASSERT_EQ(groupSize(piece(game, 48)), 1);
    EXPECT_EQ(headless::soundLog().size(), sounds);
    EXPECT_EQ(savesWritten(), saves);

    // Piece 0 dropped against the top edge just above it: aligned there it
    // would leave the board, so piece 48 is pulled to it instead.
    moveTo(0, 302, 21);
    dropGroup(game, piece(game, 0));
    show();
    ASSERT_EQ(piece(game, 0).group, piece(game, 48).group);
    EXPECT_EQ(piece(game, 0).x, 302);
    EXPECT_EQ(piece(game, 48).x, 302);
    EXPECT_EQ(piece(game, 48).y, 61);
    const std::vector<headless::SoundRecord>& log = headless::soundLog();
    ASSERT_EQ(log.size(), sounds + 1);
    const std::span<const std::byte> join = loadResource(ResourceType::sound, SoundId::join);
    const std::optional<WaveFormat> format = parseWave(join);
    ASSERT_TRUE(format);
    const std::span<const std::byte> samples = join.subspan(format->dataOffset, format->dataBytes);
    EXPECT_TRUE(std::equal(log.back().samples.begin(), log.back().samples.end(), samples.begin(), samples.end()));
    EXPECT_EQ(savesWritten(), saves + 1);
    headless::runUntilIdle();
    EXPECT_EQ(finishedPosts, 0);
    expectInvariants(game);

    // The joined group was repainted where it now lies: the board looks as
    // the saved game looks when the program starts again.
    const Surface joined = headless::composedImage(program.board());
    ASSERT_EQ(program.closeAndWait(), 0);
    ASSERT_TRUE(program.start());
    const Surface fresh = headless::composedImage(program.board());
    EXPECT_EQ(differingPixels(fresh, joined), 0);
}

TEST(Play, ABandSelectsWholeGroupsOnly)
{
    ProgramHarness program;
    ASSERT_TRUE(program.start());
    Game& game = program.game();
    // Gather pieces 0 and 1 (one group) in an empty corner of the extension.
    Piece& a = piece(game, 0);
    Piece& b = piece(game, 1);
    a.x = 200;
    a.y = 2000;
    b.x = a.x + game.puzzle.cellWidth + 2;
    b.y = a.y;
    dropGroup(game, b);
    ASSERT_EQ(a.group, b.group);
    scrollTo(game.view, 0, 1900);
    setScrollPosition(program.board(), ScrollBar::vertical, game.view.scrollY, true);
    headless::runUntilIdle();
    const auto band = [&](Point from, Point to) {
        headless::mouseDown(program.board(), from);
        headless::mouseMove(program.board(), to, MouseKeys::left);
        headless::mouseUp(program.board(), to);
    };
    const Point topLeft{a.bounds.left - game.view.scrollX - 5, a.bounds.top - game.view.scrollY - 5};
    // Cutting through the group (only piece 0 inside) selects nothing.
    band(topLeft, {a.bounds.right - game.view.scrollX + 2, a.bounds.bottom - game.view.scrollY + 5});
    EXPECT_EQ(game.puzzle.selectionHead, nullptr);
    // Holding the whole group selects both pieces.
    band(topLeft, {b.bounds.right - game.view.scrollX + 5, b.bounds.bottom - game.view.scrollY + 5});
    ASSERT_NE(game.puzzle.selectionHead, nullptr);
    std::set<const Piece*> selected;
    for (const Piece* p = game.puzzle.selectionHead; p; p = p->selectNext)
        selected.insert(p);
    EXPECT_EQ(selected, (std::set<const Piece*>{&a, &b}));
    EXPECT_TRUE(game.view.selectionActive);
    // A press outside the selection (away from the toolbar) drops it again.
    const Rect client = clientRect(program.board());
    headless::click(program.board(), {client.width() - 30, client.height() - 30});
    EXPECT_EQ(game.puzzle.selectionHead, nullptr);
    expectInvariants(game);
}

TEST(Play, TheWheelScrollsUnlessCtrlOrShiftIsHeld)
{
    ProgramHarness program;
    ASSERT_TRUE(program.start());
    Game& game = program.game();
    setFocus(program.board());
    ASSERT_EQ(game.view.scrollY, 0);
    headless::mouseWheel(-120, MouseKeys::control);
    headless::mouseWheel(-120, MouseKeys::shift);
    EXPECT_EQ(game.view.scrollY, 0);
    headless::mouseWheel(-120);
    const ScrollInfo v = scrollInfo(program.board(), ScrollBar::vertical);
    EXPECT_EQ(game.view.scrollY, static_cast<int16_t>(v.page / 10));
}

TEST(Play, ScrollRequestsForHiddenBarsKeepTheBoardCentred)
{
    ProgramHarness program;
    ASSERT_TRUE(program.start());
    showWholeBoard(program);
    Game& game = program.game();
    ASSERT_EQ(game.view.hScrollShown + game.view.vScrollShown, 0);
    const Point centred{game.view.scrollX, game.view.scrollY};
    ASSERT_LT(centred.x, 0);
    ASSERT_LT(centred.y, 0);
    for (const MessageKind kind : {MessageKind::hScroll, MessageKind::vScroll})
        for (int32_t request = 0; request <= static_cast<int32_t>(ScrollRequest::bottom); ++request) {
            SCOPED_TRACE(testing::Message() << (kind == MessageKind::hScroll ? "horizontal" : "vertical") << " request " << request);
            Message m;
            m.kind = kind;
            m.id = request;
            sendMessage(program.board(), m);
            headless::runUntilIdle();
            EXPECT_EQ(game.view.scrollX, centred.x);
            EXPECT_EQ(game.view.scrollY, centred.y);
        }
}

TEST(Play, AFailedSaveKeepsTheGameThePlayerHad)
{
    ProgramHarness program;
    ASSERT_TRUE(program.start());
    Game& game = program.game();
    Piece& a = piece(game, 0);
    Piece& b = piece(game, 1);
    b.x = a.x + game.puzzle.cellWidth + 1;
    b.y = a.y + 1;
    dropGroup(game, b);
    ASSERT_EQ(a.group, b.group);
    const std::string path = game.save.savePath;
    const std::optional<std::vector<std::byte>> before = readFile(path);
    ASSERT_TRUE(before);
    // The next save fails: the file on disk stays the complete old game.
    Piece& c = piece(game, 2);
    c.x = b.x + game.puzzle.cellWidth;
    c.y = b.y;
    headless::failNextWrites(1);
    dropGroup(game, c);
    ASSERT_EQ(c.group, a.group);
    EXPECT_EQ(readFile(path), before);
    LoadedGame loaded;
    EXPECT_EQ(parseSavedGame(*before, game.puzzle.pieceCount, loaded), LoadError::none);
}

TEST(Play, ARestartResumesZoomScrollTimeAndGroups)
{
    ProgramHarness program;
    ASSERT_TRUE(program.start());
    Game& game = program.game();
    command(program.board(), CommandId::zoomIn);
    scrollTo(game.view, 300, 200);
    setScrollPosition(program.board(), ScrollBar::horizontal, game.view.scrollX, true);
    setScrollPosition(program.board(), ScrollBar::vertical, game.view.scrollY, true);
    headless::advance(4000); // four seconds of play
    const uint32_t elapsed = game.shell.elapsedMs;
    EXPECT_GE(elapsed, 3500u);
    Piece& a = piece(game, 10);
    Piece& b = piece(game, 11);
    b.x = a.x + game.puzzle.cellWidth + 2;
    b.y = a.y;
    dropGroup(game, b);
    ASSERT_EQ(program.closeAndWait(), 0);

    ASSERT_TRUE(program.start());
    Game& again = program.game();
    EXPECT_EQ(again.requestedZoom, 1.5);
    EXPECT_EQ(again.view.zoomX, 1.5);
    EXPECT_EQ(again.view.scrollX, 300);
    EXPECT_EQ(again.view.scrollY, 200);
    EXPECT_EQ(again.shell.elapsedMs, elapsed);
    EXPECT_EQ(piece(again, 10).group, piece(again, 11).group);
    EXPECT_EQ(piece(again, 11).neighbours[3], &piece(again, 10));
    expectInvariants(again);
}

// A saved game keeps its zoom and scroll position in the screen's layout
// pixels: resumed on a screen of another scale, the same part of the board
// lies in the same place on screen.
TEST(Play, AGameResumesAtTheSamePlaceOnAScreenOfAnotherScale)
{
    struct Case {
        double saved, resumed;
    };
    for (const Case k : {Case{2, 1}, Case{1, 2}, Case{1.5, 1}}) {
        SCOPED_TRACE(std::to_string(k.saved) + " to " + std::to_string(k.resumed));
        ProgramHarness program;
        headless::setPixelRatio(k.saved);
        ASSERT_TRUE(program.start());
        Game& game = program.game();
        command(program.board(), CommandId::zoomIn);
        const Point layout{300, 200};
        scrollTo(game.view, roundNearest(layout.x * k.saved), roundNearest(layout.y * k.saved));
        setScrollPosition(program.board(), ScrollBar::horizontal, game.view.scrollX, true);
        setScrollPosition(program.board(), ScrollBar::vertical, game.view.scrollY, true);
        ASSERT_EQ(program.closeAndWait(), 0);
        const std::optional<std::vector<std::byte>> file = readFile(game.save.savePath);
        ASSERT_TRUE(file);
        LoadedGame saved;
        ASSERT_EQ(parseSavedGame(*file, game.puzzle.pieceCount, saved), LoadError::none);
        EXPECT_EQ(saved.state.scrollX, layout.x);
        EXPECT_EQ(saved.state.scrollY, layout.y);
        EXPECT_EQ(saved.state.requestedZoom, 1.5);

        headless::setPixelRatio(k.resumed);
        ASSERT_TRUE(program.start());
        Game& again = program.game();
        EXPECT_EQ(again.requestedZoom, 1.5);
        EXPECT_NEAR(again.view.zoomX, 1.5 * k.resumed, 0.05);
        EXPECT_EQ(again.view.scrollX, roundNearest(layout.x * k.resumed));
        EXPECT_EQ(again.view.scrollY, roundNearest(layout.y * k.resumed));
        expectInvariants(again);
    }
}

TEST(Play, ZoomingBackOnceTheBarsCameShowsWhatAFreshStartShows)
{
    // The whole board in view, then zoomed in and back: the bars come and
    // go, and the back buffer is made anew rather than copied.
    ProgramHarness program;
    ASSERT_TRUE(program.start());
    showWholeBoard(program);
    Game& game = program.game();
    ASSERT_EQ(game.view.hScrollShown + game.view.vScrollShown, 0);
    command(program.board(), CommandId::zoomIn);
    ASSERT_NE(game.view.hScrollShown + game.view.vScrollShown, 0);
    command(program.board(), CommandId::zoomOut);
    ASSERT_EQ(game.view.hScrollShown + game.view.vScrollShown, 0);
    const Surface zoomedBack = headless::composedImage(program.board());
    ASSERT_EQ(program.closeAndWait(), 0);

    ASSERT_TRUE(program.start());
    const Surface fresh = headless::composedImage(program.board());
    EXPECT_EQ(differingPixels(fresh, zoomedBack), 0);
}

TEST(Play, AGroupDraggedAgainstTheEdgesStaysOnTheBoard)
{
    ProgramHarness program;
    ASSERT_TRUE(program.start());
    Game& game = program.game();
    showWholeBoard(program);
    // Join two pieces, then throw the group far beyond each corner.
    Piece& a = piece(game, 0);
    Piece& b = piece(game, 1);
    b.x = a.x + game.puzzle.cellWidth + 1;
    b.y = a.y + 1;
    dropGroup(game, b);
    ASSERT_EQ(a.group, b.group);
    const BoardSize& board = game.puzzle.board;
    for (const Point far : {Point{-5000, -5000}, Point{9000, 9000}, Point{-5000, 9000}, Point{9000, -5000}}) {
        SCOPED_TRACE(testing::Message() << far.x << "," << far.y);
        dragTo(game, 0, far.x, far.y);
        for (const Piece* p : {&a, &b}) {
            const PieceExtent e = pieceExtent(game.puzzle, *p);
            // 1.9 board pixels inside, less what snapping to whole view pixels takes.
            EXPECT_GE(e.left, 1.9 - 1 / game.view.zoomX);
            EXPECT_GE(e.top, 1.9 - 1 / game.view.zoomY);
            EXPECT_LE(e.right, board.boardWidth - 1.9 + 1 / game.view.zoomX);
            EXPECT_LE(e.bottom, board.boardHeight - 1.9 + 1 / game.view.zoomY);
        }
        EXPECT_NEAR(b.x - a.x, game.puzzle.cellWidth, 1e-9);
    }
    expectInvariants(game);
}
