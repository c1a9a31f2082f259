// systemMenuTest.cpp: the menu of the main window's frame, end to end: how it opens, what it offers, what its commands do, and the settings they keep.
#include "tests/shell/programHarness.h"

#include "play/joining.h"
#include "model/keyboardStops.h"
#include "model/puzzleSpec.h"
#include "shell/playerSettings.h"
#include "shell/systemMenu.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

// Opens the menu of the main window the ways a player can, chooses items by keys and looks for the
// effect in windows, settings and logs. openByKeys leaves the menu open and chooseByKeys then
// walks its highlight to a command, so they are called in that order. After most choices the queue
// is run until idle before anything is checked. Tests of the settings use MenuProgram and restart
// it to see what was kept. calls is shared by the tests through countCall, which stands in for the
// game's handlers, and is set to 0 before counting.
int calls = 0;
void countCall(Game&) { ++calls; }

// A program whose settings live in a scratch folder of its own.
struct MenuProgram : ProgramHarness {
    MenuProgram()
    {
        // documents belongs to the base, which is built first. The folder is set here so that it
        // is in place before start reads the settings.
        config = documents / "config";
        headless::setConfigFolder(config.string());
    }
    std::filesystem::path config;
    std::filesystem::path settingsFile() const { return config / "tilvern" / "settings"; }
};

// Binary mode leaves the line ends as written, so the tests can compare exact contents. A file
// that is not there gives an empty text.
std::string readText(const std::filesystem::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Null if the menu has no such item. The pointer goes into the state passed in, which must
// therefore outlive it; a separator has command 0.
const MenuItem* itemOf(const PopupMenuState& s, int32_t command)
{
    for (const MenuItem& m : s.items)
        if (m.command == command)
            return &m;
    return nullptr;
}

// Opens the menu by Alt+Space and returns what it offers.
PopupMenuState openByKeys(const ProgramHarness& program)
{
    setFocus(program.board());
    headless::keyDown(Key::space, KeyModifiers::alt);
    const std::optional<PopupMenuState> s = popupMenuState(popupMenuWindow());
    // If no menu opened, the result has no items instead of being an error here.
    return s.value_or(PopupMenuState{});
}

// Chooses an item of the open menu with the keys, as the player would.
void chooseByKeys(int32_t command)
{
    const std::optional<PopupMenuState> s = popupMenuState(popupMenuWindow());
    ASSERT_TRUE(s);
    ASSERT_NE(itemOf(*s, command), nullptr);
    // A greyed item cannot be chosen, so this fails at once with a clear reason instead of after
    // all the key presses.
    ASSERT_TRUE(itemOf(*s, command)->enabled);
    // The state is a copy and is read again after each press. The limit turns a highlight that
    // does not reach the item into a failure instead of an endless loop.
    for (int32_t guard = 0; guard < 20; ++guard) {
        headless::keyDown(Key::down);
        const std::optional<PopupMenuState> now = popupMenuState(popupMenuWindow());
        ASSERT_TRUE(now);
        if (now->items[static_cast<size_t>(now->highlighted)].command == command) {
            headless::keyDown(Key::enter);
            return;
        }
    }
    FAIL() << "no way to " << command;
}

} // namespace

TEST(SystemMenu, OpensByTheIconARightClickOnTheCaptionAndAltSpaceAndClosesByEscapeOrAPressOutside)
{
    ProgramHarness program;
    ASSERT_TRUE(program.start());
    const WindowId main = program.main();
    const Rect wr = windowRect(main);
    // Both points are on the screen. The press uses them as they are, while the right click takes
    // a point relative to the window and converts it.
    const Point icon = headless::windowPartPoint(main, HitTest::systemMenu);
    const Point caption = headless::windowPartPoint(main, HitTest::caption);
    struct Case {
        const char* name;
        std::function<void()> open;
        Point at; // the menu's top-left corner
    };
    const Case cases[] = {
        {"a press on the caption's icon", [&] { headless::mouseDownAt(icon); }, {}},
        {"a right click on the caption", [&] { headless::click(main, screenToClient(main, caption), headless::Button::right); },
         caption},
        {"Alt+Space", [&] { setFocus(program.board()); headless::keyDown(Key::space, KeyModifiers::alt); }, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.open();
        const WindowId menu = popupMenuWindow();
        ASSERT_NE(menu, noWindow);
        // The main window keeps the activation, and the keyboard goes to the menu.
        EXPECT_EQ(headless::activeWindow(), main);
        const Rect r = windowRect(menu);
        // An x of 0 means that the case gives no exact place. The menu must then start less than
        // 30 pixels right of the window's left edge and less than 40 below its top.
        if (c.at.x)
            EXPECT_EQ((Point{r.left, r.top}), c.at);
        else
            EXPECT_TRUE(r.left < wr.left + 30 && r.top > wr.top && r.top < wr.top + 40) << r.left << " " << r.top;
        // Painted by the main window in the caption's colours: the first item
        // highlighted is drawn on the active caption's blue.
        headless::keyDown(Key::down);
        const Surface shown = headless::composedImage(menu);
        ASSERT_TRUE(shown.pixels);
        // Restore is greyed while the window is neither maximised nor minimised: Move.
        ASSERT_EQ(popupMenuState(menu)->highlighted, 1);
        const Rect row = popupMenuState(menu)->rows[1];
        // A pixel just inside the row's corner. The balance of blue and red is compared, not the
        // shade itself, so the exact colour is left open.
        const uint32_t lit = headless::shownPixel(menu, {row.left + 3, row.top + 3});
        EXPECT_GT(lit & 0xFF, (lit >> 16) & 0xFF) << std::hex << lit; // more blue than red
        // Space belongs to the menu while it is open: no pause.
        headless::keyDown(Key::space);
        EXPECT_EQ(program.game().shell.isPaused, 0);
        headless::keyDown(Key::escape);
        EXPECT_EQ(popupMenuWindow(), noWindow);
        EXPECT_TRUE(windowExists(main)); // Escape went to the menu, not to the board
        // Ends the press that opened the menu in the first case, or the button would still be down
        // in the next one.
        headless::mouseUpAt(icon);
    }
    // A press outside closes it and does nothing else.
    setFocus(program.board());
    headless::keyDown(Key::space, KeyModifiers::alt);
    ASSERT_NE(popupMenuWindow(), noWindow);
    const Point boardMiddle{(wr.left + wr.right) / 2, (wr.top + wr.bottom) / 2};
    // A press passed on to the board could zoom or begin a drag, so both are compared afterwards.
    const double zoom = program.game().requestedZoom;
    headless::mouseDownAt(boardMiddle);
    headless::mouseUpAt(boardMiddle);
    EXPECT_EQ(popupMenuWindow(), noWindow);
    EXPECT_EQ(program.game().requestedZoom, zoom);
    EXPECT_EQ(program.game().input.dragState, DragState::idle);
}

TEST(SystemMenu, OffersWhatTheWindowsStateAllows)
{
    ProgramHarness program;
    ASSERT_TRUE(program.start());
    Game& game = program.game();
    // Counting handlers keep the commands from replacing the game under test.
    game.hooks.newPuzzle = countCall;
    game.hooks.startAgain = countCall;
    game.hooks.puzzles = nullptr; // an item without its handler is never offered
    const WindowId main = program.main();
    enum class State { normal, maximised, paused, printing };
    struct Case {
        const char* name;
        State state;
        // In the order of the menu, because the whole lists are compared below.
        std::vector<int32_t> enabled;
    };
    // While printing, neither closing nor About is offered; of the program's own commands the
    // sound alone is left.
    const Case cases[] = {
        {"normal", State::normal,
         {CommandId::moveWindow, CommandId::sizeWindow, CommandId::minimiseWindow, CommandId::maximiseWindow,
          CommandId::closeWindow, CommandId::newPuzzle, CommandId::startAgain, CommandId::showStatusBar, CommandId::sound,
          CommandId::gatherEdgePieces, CommandId::edgePiecesOnly, CommandId::gatherIntoView, CommandId::guide,
          CommandId::guideLevel, CommandId::keyboardPlay, CommandId::about}},
        {"maximised", State::maximised,
         {CommandId::restoreWindow, CommandId::minimiseWindow, CommandId::closeWindow, CommandId::newPuzzle,
          CommandId::startAgain, CommandId::showStatusBar, CommandId::sound, CommandId::gatherEdgePieces,
          CommandId::edgePiecesOnly, CommandId::gatherIntoView, CommandId::guide, CommandId::guideLevel,
          CommandId::keyboardPlay, CommandId::about}},
        // Pausing takes the maximise box away.
        {"paused", State::paused,
         {CommandId::moveWindow, CommandId::sizeWindow, CommandId::minimiseWindow, CommandId::closeWindow,
          CommandId::sound, CommandId::about}},
        {"printing", State::printing,
         {CommandId::moveWindow, CommandId::sizeWindow, CommandId::minimiseWindow, CommandId::maximiseWindow,
          CommandId::sound}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        switch (c.state) {
        case State::normal: break;
        // Maximised the window offers Restore, but neither Move nor Size.
        case State::maximised: showWindow(main, ShowCommand::maximised); break;
        case State::paused:
            setFocus(program.board());
            headless::keyDown(Key::space);
            // The pause sets in over time, so it gets a second to finish before the menu is
            // opened.
            headless::advance(1000);
            break;
        // The flag alone is enough for the menu, so nothing has to be printed.
        case State::printing: game.shell.isPrinting = 1; break;
        }
        const PopupMenuState s = openByKeys(program);
        // Greyed items and separators count too, so the number is the same in all four states. It
        // also guards the index below.
        ASSERT_EQ(s.items.size(), 21u);
        EXPECT_EQ(s.items[6].command, 0); // the separator between the window's commands and the program's
        std::vector<int32_t> enabled;
        // Separators have no command and are left out.
        for (const MenuItem& m : s.items)
            if (m.command && m.enabled)
                enabled.push_back(m.command);
        EXPECT_EQ(enabled, c.enabled);
        // From here on shortcuts, texts and check marks are compared, which do not depend on the
        // state.
        EXPECT_EQ(itemOf(s, CommandId::newPuzzle)->shortcut, "Ctrl+N");
        EXPECT_EQ(itemOf(s, CommandId::keyboardPlay)->shortcut, "Tab");
        EXPECT_EQ(itemOf(s, CommandId::puzzles)->text, "Puzzles…");
        EXPECT_TRUE(itemOf(s, CommandId::sound)->checked);
        EXPECT_FALSE(itemOf(s, CommandId::showStatusBar)->checked);
        EXPECT_EQ(itemOf(s, CommandId::edgePiecesOnly)->shortcut, "Shift+E");
        EXPECT_FALSE(itemOf(s, CommandId::edgePiecesOnly)->checked);
        // The menu must be closed before the state is taken back: Space would go to the open menu
        // and not end the pause.
        headless::keyDown(Key::escape);
        switch (c.state) {
        case State::normal: break;
        case State::maximised: showWindow(main, ShowCommand::restore); break;
        case State::paused:
            setFocus(program.board());
            headless::keyDown(Key::space);
            headless::advance(1000);
            break;
        case State::printing: game.shell.isPrinting = 0; break;
        }
    }
    // A command that arrives anyway (a key, a menu opened before) does nothing then.
    calls = 0;
    setFocus(program.board());
    headless::keyDown(Key::space);
    headless::advance(1000);
    // The shortcut does not pass through the menu, so its greyed item cannot stop it; the command
    // itself must refuse.
    headless::keyDown(Key::keyN, KeyModifiers::control);
    EXPECT_EQ(calls, 0);
    headless::keyDown(Key::space);
    headless::advance(1000);
    headless::keyDown(Key::keyN, KeyModifiers::control);
    EXPECT_EQ(calls, 1);
    headless::keyDown(Key::keyO, KeyModifiers::control); // no handler: ignored
    EXPECT_EQ(calls, 1);
}

TEST(SystemMenu, TheWindowsCommandsMinimiseMaximiseRestoreMoveAndClose)
{
    ProgramHarness program;
    ASSERT_TRUE(program.start());
    const WindowId main = program.main();
    openByKeys(program);
    chooseByKeys(CommandId::maximiseWindow);
    headless::runUntilIdle();
    EXPECT_TRUE(isMaximised(main));
    openByKeys(program);
    chooseByKeys(CommandId::restoreWindow);
    headless::runUntilIdle();
    EXPECT_FALSE(isMaximised(main));
    openByKeys(program);
    chooseByKeys(CommandId::minimiseWindow);
    headless::runUntilIdle();
    EXPECT_TRUE(isMinimised(main));
    // Back to the normal size first, since the moves below are measured from this rectangle.
    showWindow(main, ShowCommand::restore);

    // Move: the window follows the mouse until the button is released.
    const Rect before = windowRect(main);
    // Where the pointer stands when the move begins is its reference. From +100, +100 to +130, +90
    // the window must shift by 30 and -10.
    headless::mouseMoveTo({before.left + 100, before.top + 100});
    openByKeys(program);
    chooseByKeys(CommandId::moveWindow);
    headless::runUntilIdle();
    headless::mouseMoveTo({before.left + 130, before.top + 90});
    // The move was begun by keys with no button down, so a full press and release is made to end
    // it.
    headless::mouseDownAt({before.left + 130, before.top + 90});
    headless::mouseUpAt({before.left + 130, before.top + 90});
    EXPECT_EQ(windowRect(main), offsetRect(before, 30, -10));

    // Size: by the bottom-right corner, down to the window's minimum.
    headless::mouseMoveTo({before.left + 100, before.top + 100});
    openByKeys(program);
    chooseByKeys(CommandId::sizeWindow);
    headless::runUntilIdle();
    // Far beyond the opposite corner, so that the least size of 200 × 200 decides and not the
    // pointer.
    headless::mouseMoveTo({-5000, -5000});
    headless::mouseUpAt({-5000, -5000});
    EXPECT_EQ(windowRect(main).width(), 200);
    EXPECT_EQ(windowRect(main).height(), 200);

    openByKeys(program);
    chooseByKeys(CommandId::closeWindow);
    // Closing ends the program, so the message loop is run here, and it must return 0.
    EXPECT_EQ(runMessageLoop(theShell().accelerators), 0);
    EXPECT_FALSE(windowExists(main));
}

TEST(SystemMenu, StatusBarAndSoundAreKeptBetweenRuns)
{
    MenuProgram program;
    ASSERT_TRUE(program.start());
    Game& game = program.game();
    ASSERT_FALSE(isVisible(game.shell.statusBar));
    // Measured while the bar is hidden: showing it must take exactly its own height from the
    // board.
    const int32_t boardHeight = windowRect(program.board()).height();

    openByKeys(program);
    chooseByKeys(CommandId::showStatusBar);
    headless::runUntilIdle();
    EXPECT_TRUE(isVisible(game.shell.statusBar));
    EXPECT_EQ(windowRect(program.board()).height(), boardHeight - windowRect(game.shell.statusBar).height());
    // The whole file is compared: the sound is written too, although only the status bar was
    // changed.
    EXPECT_EQ(readText(program.settingsFile()), "showStatusBar=1\nsound=1\n");

    // The sounds off: a join is silent.
    openByKeys(program);
    chooseByKeys(CommandId::sound);
    headless::runUntilIdle();
    EXPECT_EQ(game.shell.soundOn, 0);
    EXPECT_EQ(readText(program.settingsFile()), "showStatusBar=1\nsound=0\n");
    const size_t sounds = headless::soundLog().size();
    Piece& first = game.puzzle.pieces[0];
    Piece& second = game.puzzle.pieces[1];
    // Places piece 1 exactly one cell to the right of piece 0, where the two fit, so that the drop
    // joins them.
    second.x = first.x + game.puzzle.cellWidth;
    second.y = first.y;
    // The position was written directly, so the piece is refreshed before it is dropped.
    refreshPiece(game.puzzle, second, true, pieceScale(game.view));
    dropGroup(game, second);
    // Without a join the silence below would prove nothing.
    ASSERT_EQ(second.group, first.group);
    // Silent does not mean that nothing is logged: entries may come, but they must hold no
    // samples.
    for (size_t i = sounds; i < headless::soundLog().size(); ++i)
        EXPECT_TRUE(headless::soundLog()[i].samples.empty());

    // Both choices come back with the next start, and an unknown line stays.
    ASSERT_TRUE(program.restart());
    EXPECT_TRUE(isVisible(program.game().shell.statusBar));
    EXPECT_EQ(program.game().shell.soundOn, 0);
    {
        // The block closes the stream, so the added line is on disk before the restart reads the
        // file.
        std::ofstream out(program.settingsFile(), std::ios::binary | std::ios::app);
        out << "zoom=2\n";
    }
    ASSERT_TRUE(program.restart());
    const PopupMenuState s = openByKeys(program);
    EXPECT_TRUE(itemOf(s, CommandId::showStatusBar)->checked);
    EXPECT_FALSE(itemOf(s, CommandId::sound)->checked);
    // Changing a setting writes the file again, and that is when a line the program does not know
    // could be lost.
    chooseByKeys(CommandId::sound);
    headless::runUntilIdle();
    EXPECT_EQ(readText(program.settingsFile()), "showStatusBar=1\nsound=1\nzoom=2\n");

    // A damaged file means the defaults, and nothing breaks.
    {
        std::ofstream out(program.settingsFile(), std::ios::binary | std::ios::trunc);
        // The length is given because the text begins with a zero byte, at which the string would
        // otherwise end and be empty.
        out << std::string("\0\xff\xfe garbage=\n\n=", 16);
    }
    ASSERT_TRUE(program.restart());
    // The defaults are a hidden status bar and sounds on, the opposite of at least one value saved
    // before.
    EXPECT_FALSE(isVisible(program.game().shell.statusBar));
    EXPECT_EQ(program.game().shell.soundOn, 1);
}

TEST(SystemMenu, TheGuidePictureAndItsStrengthAreKeptBetweenRunsAndWaitForAPausesEnd)
{
    MenuProgram program;
    ASSERT_TRUE(program.start());
    // Asks the program for its game at each call, since the test restarts it in between.
    const auto guideLevel = [&] { return program.game().view.guide.level; };
    const auto press = [&](uint32_t modifiers) {
        setFocus(program.board());
        headless::keyDown(Key::keyI, modifiers);
        headless::runUntilIdle();
    };
    EXPECT_EQ(guideLevel(), 0);
    press(0);
    // The level is the percentage taken of 255 and rounded: 20% gives 51, 35% gives 89.25 and so
    // 89, 50% gives 127.5 and so 128.
    EXPECT_EQ(guideLevel(), 51);
    EXPECT_EQ(readText(program.settingsFile()), "showStatusBar=0\nsound=1\nguide=1\n");
    // Shift+I: the next strength, after the strongest the weakest; the
    // default strength is not written.
    const std::pair<int32_t, const char*> steps[] = {
        {89, "guide=1\nguideLevel=35\n"}, {128, "guide=1\nguideLevel=50\n"},
        {26, "guide=1\nguideLevel=10\n"}, {51, "guide=1\n"}, {89, "guide=1\nguideLevel=35\n"}};
    // The five steps go once round the four strengths and one further, so the test goes on with
    // 35%, which is not the default and is therefore in the file.
    for (const auto& [level, lines] : steps) {
        SCOPED_TRACE(level);
        press(KeyModifiers::shift);
        EXPECT_EQ(guideLevel(), level);
        EXPECT_EQ(readText(program.settingsFile()), std::string("showStatusBar=0\nsound=1\n") + lines);
    }
    PopupMenuState s = openByKeys(program);
    EXPECT_TRUE(itemOf(s, CommandId::guide)->checked);
    EXPECT_EQ(itemOf(s, CommandId::guide)->shortcut, "I");
    EXPECT_EQ(itemOf(s, CommandId::guideLevel)->text, "Guide Strength: 35%");
    EXPECT_EQ(itemOf(s, CommandId::guideLevel)->shortcut, "Shift+I");
    headless::keyDown(Key::escape);

    // The next start shows it at once, at the strength chosen.
    ASSERT_TRUE(program.restart());
    EXPECT_EQ(guideLevel(), 89);
    // The shell keeps the chosen percentage and the view the level shown, which is 0 while the
    // guide is off. They are checked apart, as the strength must outlast switching off.
    EXPECT_EQ(program.game().shell.guidePercent, 35);
    // A level alone would not show a picture; it needs an area to be drawn in as well.
    EXPECT_FALSE(rectIsEmpty(program.game().view.guide.area));

    // The relief hides the board: nothing on it changes until it is gone.
    setFocus(program.board());
    headless::keyDown(Key::space);
    headless::advance(1000);
    ASSERT_TRUE(program.game().shell.isPaused);
    press(0);
    press(KeyModifiers::shift);
    EXPECT_EQ(guideLevel(), 89);
    // The earlier state was a copy taken before the pause, so the menu must be opened again to see
    // the items greyed.
    s = openByKeys(program);
    EXPECT_FALSE(itemOf(s, CommandId::guide)->enabled);
    EXPECT_FALSE(itemOf(s, CommandId::guideLevel)->enabled);
    headless::keyDown(Key::escape);
    setFocus(program.board());
    headless::keyDown(Key::space);
    headless::advance(1000);
    ASSERT_FALSE(program.game().shell.isPaused);
    // Switched off through the menu this time, where the key was used before, so both ways are
    // covered.
    openByKeys(program);
    chooseByKeys(CommandId::guide);
    headless::runUntilIdle();
    EXPECT_EQ(guideLevel(), 0);
    // The line for the guide goes, as off is the default, but the chosen strength stays for the
    // next time.
    EXPECT_EQ(readText(program.settingsFile()), "showStatusBar=0\nsound=1\nguideLevel=35\n");
    ASSERT_TRUE(program.restart());
    EXPECT_EQ(guideLevel(), 0);
    EXPECT_EQ(program.game().shell.guidePercent, 35);
}

TEST(SystemMenu, AShownStatusBarCountsNoTimeLimitThePuzzleDoesNotHave)
{
    // The carried puzzle holds a limit that it does not use (its status bar is off).
    MenuProgram program;
    ASSERT_TRUE(program.start());
    Game& game = program.game();
    ASSERT_EQ(game.puzzle.spec.showStatusBar, 0u);
    ASSERT_GT(game.puzzle.spec.timeLimitSeconds, 0u);
    openByKeys(program);
    chooseByKeys(CommandId::showStatusBar);
    headless::runUntilIdle();
    ASSERT_TRUE(isVisible(game.shell.statusBar));
    // Five seconds past the limit, in milliseconds.
    headless::advance((game.puzzle.spec.timeLimitSeconds + 5) * 1000);
    EXPECT_TRUE(windowExists(program.main()));
    // The bar is shown but stays empty, so no remaining time is being counted down.
    EXPECT_EQ(statusText(game.shell.statusBar), "");
    // The whole log is searched, since another popup could have come after such a message.
    for (const headless::PopupRecord& p : headless::popupLog())
        EXPECT_EQ(p.text.find("time is up"), std::string::npos);
}

TEST(SystemMenu, WithATimeLimitTheStatusBarIsAlwaysShown)
{
    MenuProgram program;
    // With this set in the puzzle itself the limit is in use, and the player may not hide the bar
    // that shows it.
    program.editSpec([](PuzzleSpec& spec) { spec.showStatusBar = 1; });
    ASSERT_TRUE(program.start());
    const PopupMenuState s = openByKeys(program);
    EXPECT_TRUE(itemOf(s, CommandId::showStatusBar)->checked);
    EXPECT_FALSE(itemOf(s, CommandId::showStatusBar)->enabled);
    headless::keyDown(Key::escape);
    // Its command, sent anyway, hides nothing.
    Message m;
    // Sent straight to the window, because chooseByKeys would stop at the greyed item.
    m.kind = MessageKind::command;
    m.id = CommandId::showStatusBar;
    sendMessage(program.main(), m);
    EXPECT_TRUE(isVisible(program.game().shell.statusBar));
}

TEST(SystemMenu, AboutShowsTheNameVersionPictureAndLicence)
{
    ProgramHarness program;
    ASSERT_TRUE(program.start());
    std::vector<std::string> lines;
    // The steps are prepared before the dialog opens. The texts are read first and the click on
    // item 1 comes last, as they can be read only while the dialog exists.
    headless::expectDialog(CommandId::about, {headless::callAfter(100, [&](WindowId dialog) {
                                                   // Items 101 to 103 hold the version, the picture and
                                                   // the licence, in this order.
                                                   for (int32_t id = 101; id <= 103; ++id)
                                                       lines.push_back(dialogItemText(dialog, id));
                                               }),
                                               headless::clickAfter(100, 1)});
    openByKeys(program);
    chooseByKeys(CommandId::about);
    headless::runUntilIdle();
    ASSERT_FALSE(headless::popupLog().empty());
    const headless::PopupRecord& box = headless::popupLog().back();
    EXPECT_EQ(box.dialogId, CommandId::about);
    // The dialog was answered by the prepared steps.
    EXPECT_TRUE(box.scripted);
    EXPECT_EQ(box.text, "About Tilvern");
    // Stops the test here if a text is missing, since the lines are indexed below.
    ASSERT_EQ(lines.size(), 3u);
    // Only the beginning is compared, so the test holds for any version number.
    EXPECT_EQ(lines[0].rfind("Version ", 0), 0u);
    EXPECT_EQ(lines[1], "Picture: “Evening Glow” by Ian Hex");
    EXPECT_NE(lines[2].find("GNU General Public License"), std::string::npos);
}

TEST(SystemMenu, TheKeyboardEntryShowsTheCursorAsTabDoes)
{
    ProgramHarness program;
    ASSERT_TRUE(program.start());
    Game& game = program.game();
    openByKeys(program);
    chooseByKeys(CommandId::keyboardPlay);
    headless::runUntilIdle();
    // The cursor starts at the first keyboard stop. This is an assertion because the value serves
    // as an index on the next line.
    ASSERT_EQ(game.input.cursorPiece, cursorStops(game.puzzle).front().piece);
    // The input keeps the piece and the view the group it belongs to; the two must agree.
    EXPECT_EQ(game.view.cursorGroup, game.puzzle.pieces[static_cast<size_t>(game.input.cursorPiece)].group);
}
