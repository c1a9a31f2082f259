// toolbarProgramTest.cpp: the toolbar and the keys in the running program: button states, tooltips, accelerators, status bar.
#include "tests/shell/programHarness.h"

#include "play/boardWindow.h"
#include "play/joining.h"
#include "raster/bytes.h"
#include "shell/clock.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Button size in pixels: hover() aims with it, and the strip test takes the height as its number
// of rows.
constexpr int32_t buttonWidth = 25;
constexpr int32_t buttonHeight = 23;

// The states of the six buttons in one value, so that a test compares them at once. The
// initialisers in the cases are positional: a field moved here silently changes what they mean.
struct Enabled {
    bool zoomIn, zoomOut, zoomOne, pause, print, original;
    friend bool operator==(const Enabled&, const Enabled&) = default;
};

// Searches the buttons by command rather than by place. A missing button is reported as a test
// failure and then counts as grey, so a toolbar with fewer buttons has to be read by index
// instead.
bool isEnabled(WindowId toolbar, int32_t command)
{
    for (int32_t i = 0; i < toolbarButtonCount(toolbar); ++i)
        if (toolbarButton(toolbar, i)->command == command)
            return toolbarButton(toolbar, i)->enabled;
    ADD_FAILURE() << "no button " << command;
    return false;
}

// Looks up all six commands in the field order of Enabled, so it needs a toolbar that has the
// original picture button.
Enabled enabledButtons(WindowId toolbar)
{
    return {isEnabled(toolbar, CommandId::zoomIn), isEnabled(toolbar, CommandId::zoomOut),
            isEnabled(toolbar, CommandId::zoomOne), isEnabled(toolbar, CommandId::pause),
            isEnabled(toolbar, CommandId::print), isEnabled(toolbar, CommandId::originalPicture)};
}

// Lets a failed EXPECT_EQ name the states, which print as 0 or 1.
std::ostream& operator<<(std::ostream& out, const Enabled& e)
{
    return out << "zoom in " << e.zoomIn << ", zoom out " << e.zoomOut << ", zoom one " << e.zoomOne << ", pause "
               << e.pause << ", print " << e.print << ", original " << e.original;
}

// Writes the flags straight into the game and then runs the hook that brings the buttons into line
// with them; the flags alone don't touch the buttons here. A missing hook ends this function but
// not the calling test.
void setState(Game& game, bool paused, bool printing, bool shown)
{
    game.shell.isPaused = paused;
    game.shell.isPrinting = printing;
    game.shell.isOriginalShown = shown;
    ASSERT_TRUE(game.hooks.updateToolbarButtons);
    game.hooks.updateToolbarButtons(game);
}

// What the commands of the keys asked of the shell, recorded by test hooks.
struct Calls {
    int print = 0;
    int pause = 0;
    int original = 0;
    // The game's printing flag and the button states as they were inside the print hook.
    // Afterwards the flag is 0 again, so they can't be read later.
    int32_t printingDuringPrint = 0;
    Enabled buttonsDuringPrint{};
};
// Global because the hooks below capture nothing and need somewhere to write.
Calls calls;

// Clears the record and puts counters in place of the three commands' hooks. The replaced hooks no
// longer run, so a Space that is counted doesn't pause the game for the cases after it.
void recordCalls(Game& game)
{
    calls = {};
    game.hooks.print = [](Game& g) {
        ++calls.print;
        calls.printingDuringPrint = g.shell.isPrinting;
        calls.buttonsDuringPrint = enabledButtons(g.shell.toolbarWindow);
    };
    game.hooks.pause = [](Game&) { ++calls.pause; };
    game.hooks.originalPicture = [](Game&) { ++calls.original; };
}

// The puzzle description with one of its words changed.
std::function<void(ResourceArchive&)> withSpecWord(size_t word, uint32_t value)
{
    return [word, value](ResourceArchive& archive) {
        // An entry too short to hold the word stays as it is. Word 6 takes bytes 24 to 27, so the
        // entry must have at least 28.
        for (ResourceEntry& e : archive.entries)
            if (e.type == static_cast<uint32_t>(ResourceType::puzzleSpec) && e.data.size() >= 4 * (word + 1))
                writeLe32(e.data.data() + 4 * word, value);
    };
}
constexpr size_t showStatusBarWord = 2;
constexpr size_t allowOriginalPictureWord = 6;

// Moves the mouse over button index (after leaving the buttons, so that the
// tooltip is asked for again) and returns the tooltip's text.
std::string hover(WindowId toolbar, int32_t index)
{
    // Buttons cover rows 0 to 22, so row 24 lies below them. Index 3 covers columns 75 to 99 and
    // is met at column 87, row 11.
    headless::mouseMove(toolbar, {index * buttonWidth + 12, buttonHeight + 1});
    headless::mouseMove(toolbar, {index * buttonWidth + 12, 11});
    return headless::lastToolTip();
}

// The colour the strip should show for a board pixel: 45 parts of the pixel and 211 parts of grey
// 192, out of 256. A byte of 0 gives 40512 >> 8 = 158 and 255 gives 51987 >> 8 = 203, so no
// channel spills into the next. The top byte comes out 0, which is why callers mask it off.
constexpr uint32_t veiled(uint32_t pixel)
{
    uint32_t out = 0;
    for (int shift = 0; shift < 24; shift += 8)
        out |= ((((pixel >> shift) & 0xFF) * 45 + 192 * 211) >> 8) << shift;
    return out;
}

} // namespace

TEST(ToolbarInProgram, ButtonStatesFollowTheGame)
{
    ProgramHarness program;
    ASSERT_TRUE(program.start());
    Game& game = program.game();
    const WindowId toolbar = game.shell.toolbarWindow;
    ASSERT_NE(toolbar, noWindow);
    EXPECT_EQ(enabledButtons(toolbar), (Enabled{true, true, true, true, true, true}));

    struct Case {
        const char* name;
        bool paused, printing, shown;
        Enabled expected;
    };
    // Printing outranks the other flags: with paused set as well, even the pause and original
    // picture buttons go grey, though a mere pause leaves them usable.
    const Case cases[] = {
        {"playing", false, false, false, {true, true, true, true, true, true}},
        {"paused: zoom and print grey", true, false, false, {false, false, false, true, false, true}},
        {"printing: everything grey", false, true, false, {false, false, false, false, false, false}},
        {"printing while paused", true, true, false, {false, false, false, false, false, false}},
        {"original picture shown: no pause", false, false, true, {true, true, true, false, true, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Back to playing first, so that each case is a change from the same state and nothing
        // grey is left over from the case before.
        setState(game, false, false, false);
        setState(game, c.paused, c.printing, c.shown);
        EXPECT_EQ(enabledButtons(toolbar), c.expected);
    }
    // Back to playing, every button comes back.
    setState(game, false, false, false);
    EXPECT_EQ(enabledButtons(toolbar), (Enabled{true, true, true, true, true, true}));
}

TEST(ToolbarInProgram, ZoomButtonsGreyAtTheZoomLimitsAndTheKeypadZooms)
{
    ProgramHarness program;
    ASSERT_TRUE(program.start());
    Game& game = program.game();
    const WindowId toolbar = game.shell.toolbarWindow;
    // The simulated keys are meant for the board, so it takes the focus before the first one.
    setFocus(program.board());
    for (int i = 0; i < 3; ++i)
        headless::keyDown(Key::numpadAdd);
    // 40 × 1.5^3 = 135 pixels a cell. The next step gives 202.5, still within 250, so zooming in
    // must stay enabled here.
    EXPECT_DOUBLE_EQ(game.requestedZoom, 1.5 * 1.5 * 1.5);
    EXPECT_TRUE(isEnabled(toolbar, CommandId::zoomIn));
    // 40 × 1.5^4 = 202.5 pixels a cell is the last step within 250.
    headless::keyDown(Key::numpadAdd);
    EXPECT_DOUBLE_EQ(game.requestedZoom, 1.5 * 1.5 * 1.5 * 1.5);
    // A fifth step would give 303.75 pixels, past the limit. The button goes grey as soon as the
    // next step is impossible, not when a step has failed.
    EXPECT_FALSE(isEnabled(toolbar, CommandId::zoomIn));
    EXPECT_TRUE(isEnabled(toolbar, CommandId::zoomOut));

    // One key press undoes all four steps and lands on exactly 1, so no rounding is left over from
    // the multiplications.
    headless::keyDown(Key::numpadMultiply);
    EXPECT_EQ(game.requestedZoom, 1.0);
    EXPECT_TRUE(isEnabled(toolbar, CommandId::zoomIn));
    for (int i = 0; i < 2; ++i)
        headless::keyDown(Key::numpadSubtract);
    // Two steps out give 40 × 4/9 ≈ 17.8 pixels, and a third still fits.
    EXPECT_TRUE(isEnabled(toolbar, CommandId::zoomOut));
    // 40 × (2/3)^3 ≈ 11.9 pixels; one step more would be under 8.
    headless::keyDown(Key::numpadSubtract);
    EXPECT_NEAR(game.requestedZoom, 8.0 / 27, 1e-12);
    EXPECT_FALSE(isEnabled(toolbar, CommandId::zoomOut));
    EXPECT_TRUE(isEnabled(toolbar, CommandId::zoomIn));
    // A zoom command the button would refuse changes nothing either.
    headless::keyDown(Key::numpadSubtract);
    EXPECT_NEAR(game.requestedZoom, 8.0 / 27, 1e-12);
}

TEST(ToolbarInProgram, ARestoredGameAtTheZoomLimitStartsWithZoomInGrey)
{
    ProgramHarness program;
    ASSERT_TRUE(program.start());
    setFocus(program.board());
    for (int i = 0; i < 4; ++i)
        headless::keyDown(Key::numpadAdd);
    // The zoom has to survive the restart, and the grey state has to be worked out at the start,
    // since no zoom command runs afterwards to set it.
    ASSERT_TRUE(program.restart());
    ASSERT_DOUBLE_EQ(program.game().requestedZoom, 1.5 * 1.5 * 1.5 * 1.5);
    EXPECT_FALSE(isEnabled(program.game().shell.toolbarWindow, CommandId::zoomIn));
    EXPECT_TRUE(isEnabled(program.game().shell.toolbarWindow, CommandId::zoomOut));
}

TEST(ToolbarInProgram, TheKeysReachTheirCommands)
{
    ProgramHarness program;
    ASSERT_TRUE(program.start());
    Game& game = program.game();
    recordCalls(game);
    setFocus(program.board());
    struct Case {
        const char* name;
        Key key;
        uint32_t modifiers;
        Calls expected;
    };
    // The modifiers must match as well as the key: P without Ctrl and Space with Shift reach none
    // of the three commands. The last two members of the expected Calls are not compared in the
    // loop.
    const Case cases[] = {
        {"Ctrl+P prints", Key::keyP, KeyModifiers::control, {1, 0, 0, 0, {}}},
        {"P alone does not", Key::keyP, 0, {0, 0, 0, 0, {}}},
        {"Space pauses", Key::space, 0, {0, 1, 0, 0, {}}},
        {"Shift+Space does not", Key::space, KeyModifiers::shift, {0, 0, 0, 0, {}}},
        {"F1 shows the original picture", Key::f1, 0, {0, 0, 1, 0, {}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Counts start from zero for each key; otherwise the case of P alone would still see the
        // print of the case before it.
        recordCalls(game);
        headless::keyDown(c.key, c.modifiers);
        EXPECT_EQ(calls.print, c.expected.print);
        EXPECT_EQ(calls.pause, c.expected.pause);
        EXPECT_EQ(calls.original, c.expected.original);
    }
    // The print command runs with every button grey and gives them back after.
    recordCalls(game);
    headless::keyDown(Key::keyP, KeyModifiers::control);
    // The flag is already up and the buttons already grey when the print hook is called. Both are
    // undone by the time keyDown returns, without the test asking for an update.
    EXPECT_EQ(calls.printingDuringPrint, 1);
    EXPECT_EQ(calls.buttonsDuringPrint, (Enabled{false, false, false, false, false, false}));
    EXPECT_EQ(game.shell.isPrinting, 0);
    EXPECT_EQ(enabledButtons(game.shell.toolbarWindow), (Enabled{true, true, true, true, true, true}));
}

TEST(ToolbarInProgram, WithoutTheOriginalPictureFiveButtonsAndF1DoesNothing)
{
    ProgramHarness program;
    // The archive is edited before start(), since the number of buttons follows from the
    // description the program starts with.
    program.editArchive = withSpecWord(allowOriginalPictureWord, 0);
    ASSERT_TRUE(program.start());
    Game& game = program.game();
    const WindowId toolbar = game.shell.toolbarWindow;
    EXPECT_EQ(toolbarButtonCount(toolbar), 5);
    EXPECT_EQ(windowRect(toolbar).width(), 5 * 25 + 4);
    EXPECT_EQ(windowRect(toolbar).height(), 26);
    recordCalls(game);
    setFocus(program.board());
    headless::keyDown(Key::f1);
    // The counting hook is in place, so zero means that the key was stopped before reaching the
    // command.
    EXPECT_EQ(calls.original, 0);
    // The button states leave out the missing button.
    setState(game, false, true, false);
    setState(game, false, false, false);
    // By index, because enabledButtons() would report the missing sixth button as a failure.
    for (int32_t i = 0; i < 5; ++i)
        EXPECT_TRUE(toolbarButton(toolbar, i)->enabled);
}

TEST(ToolbarInProgram, WithoutItsResourceTheProgramRunsWithoutAToolbar)
{
    ProgramHarness program;
    // Removes the toolbar's entries altogether, so that the program has to start without finding
    // one.
    program.editArchive = [](ResourceArchive& archive) {
        std::erase_if(archive.entries, [](const ResourceEntry& e) { return e.type == static_cast<uint32_t>(ResourceType::toolbar); });
    };
    ASSERT_TRUE(program.start());
    EXPECT_EQ(program.game().shell.toolbarWindow, noWindow);
    setFocus(program.board());
    // Zooming normally also changes button states, so this shows that the command works with no
    // toolbar window to update.
    headless::keyDown(Key::numpadAdd);
    EXPECT_DOUBLE_EQ(program.game().requestedZoom, 1.5);
}

TEST(ToolbarInProgram, TooltipsInTheUsersLanguage)
{
    struct Case {
        LanguageId language;
        int32_t button;
        bool paused, shown;
        const char* text;
    };
    // Buttons 3 and 5 change their text with the state: 3 with the paused flag, 5 with the
    // original picture flag. The other buttons appear here in one state.
    const Case cases[] = {
        {1033, 0, false, false, "Zoom In (Numpad +)"},
        {1033, 3, false, false, "Pause (Spacebar)"},
        {1033, 3, true, false, "Continue (Spacebar)"},
        {1033, 4, false, false, "Print Picture (Ctrl+P)"},
        {1033, 5, false, false, "Show the Original Picture (F1)"},
        {1033, 5, false, true, "Return to the Puzzle (F1)"},
        {1031, 0, false, false, "Vergrößern (Ziffernblock +)"},
        {1031, 3, false, false, "Pause (Leertaste)"},
        {1031, 3, true, false, "Weiter (Leertaste)"},
        {1031, 5, false, false, "Originalbild anzeigen (F1)"},
        {1031, 5, false, true, "Zurück zum Puzzle (F1)"},
        {1049, 3, false, false, "Пауза (пробел)"},
        {1049, 3, true, false, "Продолжить (пробел)"},
        {1049, 5, false, true, "Вернуться к пазлу (F1)"},
    };
    // The language is handed to the harness when it is built, so each language gets a program of
    // its own and skips the cases of the others.
    for (const LanguageId language : {LanguageId{1033}, LanguageId{1031}, LanguageId{1049}}) {
        ProgramHarness program(static_cast<LanguageId>(language));
        ASSERT_TRUE(program.start());
        Game& game = program.game();
        for (const Case& c : cases) {
            if (c.language != language)
                continue;
            SCOPED_TRACE(c.text);
            // The flags are set without the update hook, so the text has to be chosen from them
            // when the tooltip is asked for. Both are written in each case, so none is left from
            // the case before.
            game.shell.isPaused = c.paused;
            game.shell.isOriginalShown = c.shown;
            EXPECT_EQ(hover(game.shell.toolbarWindow, c.button), c.text);
        }
    }
}

TEST(ToolbarInProgram, TheStripShowsTheBoardAsItChanges)
{
    ProgramHarness program;
    ASSERT_TRUE(program.start());
    Game& game = program.game();
    const WindowId toolbar = game.shell.toolbarWindow;
    // Column 150 holds no button: there the strip is the board under a veil.
    auto expectVeiledBoard = [&] {
        const Surface* shown = shownImage(toolbar);
        ASSERT_TRUE(shown && shown->pixels);
        int32_t differing = 0;
        for (int32_t y = 0; y < buttonHeight; ++y)
            differing += (*pixelAt(*shown, 150, y) & 0x00FFFFFF) != veiled(*pixelAt(game.view.back, 150, y) & 0x00FFFFFF);
        EXPECT_EQ(differing, 0);
    };
    expectVeiledBoard();
    setFocus(program.board());
    // Zooming changes the board's picture underneath. The strip has to follow without the test
    // touching the toolbar.
    headless::keyDown(Key::numpadAdd);
    headless::keyDown(Key::numpadAdd);
    expectVeiledBoard();
    // The main window shows it over the board's corner.
    const Surface whole = headless::composedImage(program.main());
    // From the toolbar's own coordinates to the screen, then less the main window's top left
    // corner, which is the origin of the composed image.
    const Point corner = clientToScreen(toolbar, {150, 5});
    const Rect w = windowRect(program.main());
    EXPECT_EQ(*pixelAt(whole, corner.x - w.left, corner.y - w.top) & 0x00FFFFFF, *pixelAt(*shownImage(toolbar), 150, 5) & 0x00FFFFFF);
}

TEST(ToolbarInProgram, TheStatusBarCountsDown)
{
    ProgramHarness program;
    program.editArchive = withSpecWord(showStatusBarWord, 1);
    ASSERT_TRUE(program.start());
    const WindowId status = program.game().shell.statusBar;
    ASSERT_TRUE(isVisible(status));
    // One second off 1800 leaves 1799, shown as 29 minutes 59.
    headless::advance(1000);
    // The test archive's limit is half an hour.
    EXPECT_EQ(statusText(status), "00:29:59 left");
    // The board ends where the bar begins.
    const Rect board = windowRect(program.board());
    // Both rectangles come from windowRect(), so they can be compared directly: no gap and no
    // overlap.
    EXPECT_EQ(board.bottom, windowRect(status).top);
}

TEST(ToolbarInProgram, TheMainKeyboardZoomsAsTheKeypadDoes)
{
    ProgramHarness program;
    ASSERT_TRUE(program.start());
    Game& game = program.game();
    setFocus(program.board());
    struct Case {
        const char* name;
        Key key;
        uint32_t modifiers;
        double zoom; // from 1
    };
    constexpr uint32_t ctrl = KeyModifiers::control, shift = KeyModifiers::shift;
    const Case cases[] = {
        {"Ctrl+= zooms in", Key::plus, ctrl, 1.5},
        {"Ctrl+Shift+= (Ctrl++) zooms in", Key::plus, ctrl | shift, 1.5},
        {"Ctrl+- zooms out", Key::minus, ctrl, zoomOutFactor},
        {"= alone does nothing", Key::plus, 0, 1},
        {"Alt+Ctrl+- does nothing", Key::minus, ctrl | KeyModifiers::alt, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from zoom 1 again, so the expected values don't build on one another.
        headless::keyDown(Key::numpadMultiply);
        ASSERT_EQ(game.requestedZoom, 1.0);
        headless::keyDown(c.key, c.modifiers);
        EXPECT_DOUBLE_EQ(game.requestedZoom, c.zoom);
    }
    // Ctrl+0 goes back to 1:1, as the keypad's * and the toolbar's button do.
    for (const uint32_t modifiers : {ctrl, ctrl | shift}) {
        SCOPED_TRACE(modifiers);
        // Away from 1 first, or a Ctrl+0 that did nothing would pass as well.
        headless::keyDown(Key::numpadAdd);
        ASSERT_EQ(game.requestedZoom, 1.5);
        headless::keyDown(Key::key0, modifiers);
        EXPECT_EQ(game.requestedZoom, 1.0);
    }
    // The keys keep the commands' limits: 202.5 pixels a cell is the last step in.
    for (int i = 0; i < 6; ++i)
        headless::keyDown(Key::plus, ctrl);
    EXPECT_DOUBLE_EQ(game.requestedZoom, 1.5 * 1.5 * 1.5 * 1.5);
    EXPECT_FALSE(isEnabled(game.shell.toolbarWindow, CommandId::zoomIn));
    // And refuse while paused.
    game.shell.isPaused = 1;
    // Zooming out, because zooming in is refused at this limit anyway and would prove nothing
    // about the pause.
    headless::keyDown(Key::minus, ctrl);
    EXPECT_DOUBLE_EQ(game.requestedZoom, 1.5 * 1.5 * 1.5 * 1.5);
    game.shell.isPaused = 0;
}

TEST(ToolbarInProgram, CtrlWheelZoomsAboutThePointUnderTheMouse)
{
    ProgramHarness program;
    ASSERT_TRUE(program.start());
    Game& game = program.game();
    const WindowId board = program.board();
    setFocus(board);
    // Into the board first and away from its edges, so that both axes can
    // scroll either way.
    headless::keyDown(Key::numpadAdd);
    for (const MessageKind bar : {MessageKind::hScroll, MessageKind::vScroll}) {
        Message page;
        page.kind = bar;
        page.id = static_cast<int32_t>(ScrollRequest::pageDown);
        sendMessage(board, page);
    }
    ASSERT_GT(game.view.scrollX, 0);
    ASSERT_GT(game.view.scrollY, 0);
    const Rect client = clientRect(board);
    // Off centre on both axes, so that zooming about the middle or the corner of the view would
    // move the point measured below.
    const Point mouse{client.width() / 3, client.height() / 4};
    headless::mouseMove(board, mouse);
    // Turns the mouse position into a place on the board by undoing the scroll and then the zoom:
    // mouse x 100 with scroll 50 at zoom 1.5 is board x 100. It captures by reference, so each
    // call reads the view as it is at that moment.
    const auto boardPoint = [&] {
        return std::pair{(mouse.x + game.view.scrollX) / game.view.zoomX, (mouse.y + game.view.scrollY) / game.view.zoomY};
    };
    struct Step {
        const char* name;
        int32_t delta;
        uint32_t modifiers;
        double zoom;
    };
    const double z = 1.5;
    // The steps build on one another, so their order matters. The zoom goes 1.5, 2.25, 1.5, stays
    // at 1.5 for the half notch of 60, then 2.25 with the other half. The double notch back takes
    // two factors at once, to about 1, where the plain wheel must leave it.
    const Step steps[] = {
        {"a notch away zooms in", 120, MouseKeys::control, z * 1.5},
        {"a notch back zooms out", -120, MouseKeys::control, z},
        {"half notches count up to one", 60, MouseKeys::control, z},
        {"the other half", 60, MouseKeys::control, z * 1.5},
        {"two notches at once", -240, MouseKeys::control, z * 1.5 * zoomOutFactor * zoomOutFactor},
        {"the wheel alone scrolls", 120, 0, z * 1.5 * zoomOutFactor * zoomOutFactor},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        // Both the point and the scroll position are taken before the wheel turns, as they can't
        // be recovered afterwards.
        const auto before = boardPoint();
        const int32_t scrollY = game.view.scrollY;
        headless::mouseWheel(s.delta, s.modifiers);
        // The view's own zoom and scroll are compared below, so the program first finishes
        // whatever the wheel set off.
        headless::runUntilIdle();
        EXPECT_NEAR(game.requestedZoom, s.zoom, 1e-12);
        if (s.modifiers & MouseKeys::control) {
            // Within a view pixel of where it was.
            const auto after = boardPoint();
            // Scroll positions are whole pixels, so the point can't stay exactly in place; one
            // view pixel is 1 / zoom on the board.
            EXPECT_NEAR(after.first, before.first, 1 / game.view.zoomX);
            EXPECT_NEAR(after.second, before.second, 1 / game.view.zoomY);
        } else {
            EXPECT_NE(game.view.scrollY, scrollY);
        }
    }
    // At the limit the wheel, like the keys, stops.
    for (int i = 0; i < 8; ++i)
        headless::mouseWheel(120, MouseKeys::control);
    headless::runUntilIdle();
    EXPECT_DOUBLE_EQ(game.requestedZoom, 1.5 * 1.5 * 1.5 * 1.5);
}

TEST(ToolbarInProgram, TheStatusBarShowsProgressAndTimePlayed)
{
    ProgramHarness program;
    program.editArchive = withSpecWord(showStatusBarWord, 1);
    ASSERT_TRUE(program.start());
    Game& game = program.game();
    const WindowId status = game.shell.statusBar;
    // Part 0 is the countdown, part 1 the progress and part 2 the time played.
    ASSERT_EQ(statusPartCount(status), 3);
    EXPECT_EQ(statusPartText(status, 1), "0% done");
    EXPECT_EQ(statusPartText(status, 2), "Played: 0:00:00");
    // 61 seconds: 1800 − 61 = 1739 is 28:59 left, and the time played reads 1:01.
    headless::advance(61000);
    EXPECT_EQ(statusPartText(status, 0), "00:28:59 left");
    EXPECT_EQ(statusPartText(status, 2), "Played: 0:01:01");
    // 1439 joins of 1440 pieces make 100 %; 15 of them are 1 %.
    const double cw = game.puzzle.cellWidth;
    // Builds a chain: each piece goes one cell width to the right of the one before, is refreshed
    // there and then dropped, which joins it to its neighbour's group. The neighbour's position is
    // read anew each time, so a shift made by an earlier drop is carried along. The group check
    // stops the test at the first join that fails.
    for (int32_t i = 1; i <= 15; ++i) {
        Piece& p = game.puzzle.pieces[static_cast<size_t>(i)];
        const Piece& left = game.puzzle.pieces[static_cast<size_t>(i - 1)];
        p.x = left.x + cw;
        p.y = left.y;
        refreshPiece(game.puzzle, p, true, pieceScale(game.view));
        dropGroup(game, p);
        ASSERT_EQ(p.group, left.group) << i;
        if (i == 14) {
            // 14 of 1439 is 0.97 %, which still shows as 0: the figure is cut off, not rounded. 15
            // of 1439 is 1.04 % and shows as 1.
            EXPECT_EQ(statusPartText(status, 1), "0% done");
        }
    }
    EXPECT_EQ(statusPartText(status, 1), "1% done");
}

TEST(ToolbarInProgram, TheStatusFieldsFitTheirTextsInEveryLanguage)
{
    for (const int language : {1031, 1033, 1036, 1040, 1043, 1046, 1049, 3082}) {
        SCOPED_TRACE(language);
        ProgramHarness program(static_cast<LanguageId>(language));
        program.editArchive = withSpecWord(showStatusBarWord, 1);
        ASSERT_TRUE(program.start());
        const WindowId status = program.game().shell.statusBar;
        // The long texts to make room for: full progress, and 100 hours 59 minutes 59 seconds,
        // which is 363,599,000 milliseconds and fits in 32 bits. They are made after start(), with
        // the program running in the loop's language. The order is that of parts 1 and 2, hence
        // the part - 1 below.
        const std::string widest[] = {progressText(1.0), timePlayedText((100 * 3600 + 59 * 60 + 59) * 1000u)};
        for (int32_t part = 1; part <= 2; ++part) {
            SCOPED_TRACE(part);
            EXPECT_GE(headless::statusPartRect(status, part).width(), statusPartWidth(status, widest[part - 1]));
        }
        // Without a time limit's description the countdown field keeps the rest.
        EXPECT_GT(headless::statusPartRect(status, 0).width(), 0);
    }
}

TEST(ToolbarInProgram, AStatusBarShownWithoutATimeLimitCountsNothingDown)
{
    ProgramHarness program;
    ASSERT_TRUE(program.start());
    Game& game = program.game();
    // Without the description's word set, the bar exists but starts hidden.
    ASSERT_FALSE(isVisible(game.shell.statusBar));
    // Shown by the player, not by the description: no limit applies.
    showWindow(game.shell.statusBar, ShowCommand::normal);
    headless::advance(3000);
    // An empty countdown while the time played runs on: the two fields don't depend on each other.
    EXPECT_EQ(statusPartText(game.shell.statusBar, 0), "");
    EXPECT_EQ(statusPartText(game.shell.statusBar, 2), "Played: 0:00:03");
    // No limit applies, so time passing must neither use up the remaining seconds, nor close the
    // program, nor bring up a popup.
    EXPECT_GT(game.shell.remainingSeconds, 0);
    EXPECT_TRUE(windowExists(game.shell.mainWindow));
    EXPECT_EQ(headless::popupLog().size(), 0u);
}
