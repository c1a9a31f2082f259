// victoryTest.cpp: the victory words over the board, the finish dialog over the last one, the sounds of the last join.
#include "tests/shell/finishedGame.h"

#include "render/pngFile.h"
#include "resources/formats.h"
#include "shell/finishDialog.h"
#include "shell/sequences.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr LanguageId german = 1031;
constexpr LanguageId french = 1036;

// What a look at the program found at one moment.
struct Moment {
    // The -1 defaults match no real reading, so a look that was never taken fails the checks for
    // level 0 or 255 and for a stopped timer.
    int32_t level = -1;
    int32_t fadeTimer = -1;
    std::string word;
    bool paused = false;
    bool mainEnabled = false;
    bool maximiseBox = false;
    uint64_t at = 0; // virtual time
};

// Copies the state by value, so looks gathered during a run can be compared after the game has
// moved on. The time is stored with it because a look's index stops matching the clock once a
// dialog has passed inside one step.
Moment lookAt(const Game& game)
{
    Moment m;
    m.level = game.view.effectLevel;
    m.fadeTimer = game.shell.fadeTimer;
    m.word = game.view.overlayText;
    m.paused = game.shell.isPaused != 0;
    m.mainEnabled = isWindowEnabled(game.shell.mainWindow);
    m.maximiseBox = (windowStyle(game.shell.mainWindow) & WindowStyle::maximiseBox) != 0;
    m.at = headless::now();
    return m;
}

// Pixels of the shown board, inside the word's image, that differ from the
// plain board underneath.
size_t glassPixels(const Game& game)
{
    // The composed image covers the whole window while the view's back surface covers its client
    // area, so the shown pixel is offset by the client's corner. The top byte is masked off on
    // both sides, leaving just the colour to compare. Without an image or a word the count is 0,
    // which fails the callers' lower bounds.
    const BoardView& view = game.view;
    const Surface shown = headless::composedImage(game.shell.boardWindow);
    const Rect client = headless::clientAreaInWindow(game.shell.boardWindow);
    if (!shown.pixels || !view.overlay.pixels)
        return 0;
    // The word's image is centred in the board; these are its left and top edges in client
    // coordinates.
    const int32_t left = (view.back.width - view.overlay.width) / 2;
    const int32_t top = (view.back.height - view.overlay.height) / 2;
    size_t n = 0;
    for (int32_t y = top; y < top + view.overlay.height; ++y)
        for (int32_t x = left; x < left + view.overlay.width; ++x)
            n += (*pixelAt(shown, client.left + x, client.top + y) & 0xFFFFFF) != (*pixelAt(view.back, x, y) & 0xFFFFFF);
    return n;
}

// Runs a finished game's sequence with the dialog closed by OK after
// openMs, looking at the program every 50 ms; returns the looks, the first
// at the sequence's start, and fills the look taken as the dialog opened.
// The dialog's own time passes inside one step.
std::vector<Moment> playSequence(ProgramHarness& program, uint32_t openMs, uint32_t totalMs, Moment& atDialog,
                                 size_t& glassAtDialog)
{
    Game& game = program.game();
    // The script has to be in place before time advances, since the dialog opens within one of the
    // steps below. Its first action runs with no delay, so the look is taken before OK is clicked.
    // The lambda writes through the caller's references while the loop runs.
    headless::expectDialog(DialogId::finish, {headless::callAfter(0,
                                                                  [&](WindowId) {
                                                                      atDialog = lookAt(game);
                                                                      glassAtDialog = glassPixels(game);
                                                                  }),
                                              headless::clickAfter(openMs, FinishControl::ok)});
    std::vector<Moment> looks{lookAt(game)};
    const uint64_t start = headless::now();
    // The limit is virtual time, not a number of looks. A step in which the dialog stays open for
    // 400 ms moves the clock by more than its 50, so fewer looks are returned than totalMs / 50
    // suggests.
    while (headless::now() - start < totalMs) {
        headless::advance(50);
        looks.push_back(lookAt(game));
    }
    return looks;
}

const headless::PopupRecord* finishDialogRecord()
{
    // Returns the first finish dialog in the log, or null if none was opened. The pointer refers
    // into the log itself, so callers check it for null before reading the times.
    for (const headless::PopupRecord& p : headless::popupLog())
        if (p.kind == headless::PopupKind::dialog && p.dialogId == DialogId::finish)
            return &p;
    return nullptr;
}

TEST(Victory, EnglishYouThenWonWithTheDialogOverWon)
{
    ProgramHarness program;
    ASSERT_TRUE(startFinished(program));
    Game& game = program.game();
    const uint64_t t0 = headless::now();
    // The restored complete game starts at once: no clock, "YOU" on its way in.
    EXPECT_EQ(game.shell.clockTimer, 0);
    const Moment first = lookAt(game);
    // The timer number tells the phase: an even one fades a word in and the next odd one fades it
    // out, with 10 and 11 for the last word. Two English words therefore start at 8, three French
    // ones at 6 and the single German one at 10.
    EXPECT_EQ(first.fadeTimer, 8);
    EXPECT_EQ(first.word, "YOU");
    EXPECT_TRUE(first.paused);
    EXPECT_FALSE(first.maximiseBox);

    Moment atDialog;
    size_t glass = 0;
    // 3800 ms is the exact length: 1700 for "YOU", 850 for "WON" to come in, 400 with the dialog
    // open and 850 for "WON" to go. The final look thus falls on the tick that ends the sequence.
    const std::vector<Moment> looks = playSequence(program, 400, 3800, atDialog, glass);
    // Every 50 ms one step of 15: "YOU" in over 850 ms, out over 850 ms.
    EXPECT_EQ(looks[1].level, 15);
    EXPECT_EQ(looks[16].level, 240);
    // Until the dialog opens, look i is taken i × 50 ms after the start, so look 17 shows 17 × 15
    // = 255. Look 34 is another 17 steps on, back at 0.
    EXPECT_EQ(looks[17].level, 255);
    EXPECT_EQ(looks[17].word, "YOU");
    EXPECT_EQ(looks[18].level, 240);
    EXPECT_EQ(looks[33].level, 15);
    EXPECT_EQ(looks[34].level, 0);
    // The tick that brings "YOU" down to 0 already puts the next word and its timer in place, so
    // no tick is lost between words: look 35 is at 15 again.
    EXPECT_EQ(looks[34].word, "WON");
    EXPECT_EQ(looks[34].fadeTimer, 10);
    EXPECT_EQ(looks[35].level, 15);

    // The dialog opens over the fully shown "WON", with the main window disabled.
    const headless::PopupRecord* dialog = finishDialogRecord();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->scripted);
    // Three fades of 850 ms come before the dialog: "YOU" in, "YOU" out, "WON" in. It closes 400
    // ms later, the openMs passed above.
    EXPECT_EQ(dialog->openedAt - t0, 2550u);
    EXPECT_EQ(dialog->closedAt - t0, 2950u);
    EXPECT_EQ(dialog->owner, program.main());
    EXPECT_EQ(atDialog.level, 255);
    EXPECT_EQ(atDialog.word, "WON");
    EXPECT_FALSE(atDialog.mainEnabled);
    EXPECT_GT(glass, 5000u);

    // After it closes "WON" fades out and everything comes back.
    Moment closing;
    // Finds the first look of the last fade-out. If no look had timer 11, closing would keep its
    // level of -1 and the next check would fail.
    for (const Moment& m : looks)
        if (m.fadeTimer == 11) {
            closing = m;
            break;
        }
    EXPECT_EQ(closing.level, 255);
    const Moment last = looks.back();
    EXPECT_EQ(last.level, 0);
    EXPECT_EQ(last.fadeTimer, 0);
    EXPECT_FALSE(last.paused);
    EXPECT_TRUE(last.mainEnabled);
    EXPECT_TRUE(last.maximiseBox);
    EXPECT_FALSE(game.view.effectActive);
    // Both images are released at the end, so an idle board holds no memory for the effect.
    EXPECT_EQ(game.view.effect.pixels, nullptr);
    EXPECT_EQ(game.view.overlay.pixels, nullptr);
    // The fade-out ends 850 ms after the dialog closed.
    int checked = 0;
    for (const Moment& m : looks) {
        // The times are compared for equality, which works because the dialog was open for a
        // multiple of 50 ms and the looks stay on the same grid. The counter proves that both
        // moments were really met; without it a missed look would pass unnoticed.
        if (m.at == dialog->closedAt + 800) {
            EXPECT_EQ(m.level, 15);
            ++checked;
        }
        if (m.at == dialog->closedAt + 850) {
            EXPECT_EQ(m.level, 0);
            ++checked;
        }
    }
    EXPECT_EQ(checked, 2);
}

TEST(Victory, GermanHasOneWord)
{
    ProgramHarness program(german);
    ASSERT_TRUE(startFinished(program));
    Game& game = program.game();
    const uint64_t t0 = headless::now();
    EXPECT_EQ(game.shell.fadeTimer, 10);
    EXPECT_EQ(game.view.overlayText, "Sieg!");
    Moment atDialog;
    size_t glass = 0;
    // The sequence takes 850 + 100 + 850 = 1800 ms, so the looks go on a little past its end.
    const std::vector<Moment> looks = playSequence(program, 100, 2000, atDialog, glass);
    const headless::PopupRecord* dialog = finishDialogRecord();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->openedAt - t0, 850u);
    EXPECT_EQ(atDialog.level, 255);
    EXPECT_EQ(atDialog.word, "Sieg!");
    EXPECT_GT(glass, 3000u);
    // This includes the looks after the end: the text stays set when the sequence is over,
    // although the image is gone.
    for (const Moment& m : looks)
        EXPECT_EQ(m.word, "Sieg!");
    EXPECT_EQ(looks.back().level, 0);
    EXPECT_FALSE(looks.back().paused);
}

TEST(Victory, FrenchHasThreeWords)
{
    ProgramHarness program(french);
    ASSERT_TRUE(startFinished(program));
    Game& game = program.game();
    const uint64_t t0 = headless::now();
    Moment atDialog;
    size_t glass = 0;
    // The dialog opens at 4250 ms, closes 100 ms later and the last word needs 850 ms to go: 5200
    // in all, within the 5500 given.
    const std::vector<Moment> looks = playSequence(program, 100, 5500, atDialog, glass);
    struct Case {
        size_t look;
        int32_t timer;
        const char* word;
        int32_t level;
    };
    // In the code page of the glyphs: "GAGNÉ" ends in 0xC9.
    constexpr Case cases[] = {
        {0, 6, "VOUS", 0},     {17, 7, "VOUS", 255}, {34, 8, "AVEZ", 0},
        {51, 9, "AVEZ", 255},  {68, 10, "GAGN\xC9", 0},
    };
    // The looks are multiples of 17, the ticks at which one fade hands over to the next. The timer
    // is already that of the new phase while the level is still the end value of the old one, such
    // as timer 7 at level 255.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.look);
        EXPECT_EQ(looks[c.look].fadeTimer, c.timer);
        EXPECT_EQ(looks[c.look].word, c.word);
        EXPECT_EQ(looks[c.look].level, c.level);
    }
    const headless::PopupRecord* dialog = finishDialogRecord();
    ASSERT_NE(dialog, nullptr);
    // Three words fade in and two fade out before the dialog: 5 × 850 = 4250 ms.
    EXPECT_EQ(dialog->openedAt - t0, 3 * 850u + 2 * 850u);
    EXPECT_EQ(atDialog.word, "GAGN\xC9");
    EXPECT_GT(glass, 5000u);
    EXPECT_EQ(looks.back().level, 0);
    EXPECT_FALSE(game.shell.isPaused);
}

TEST(Victory, KeptSavedGamePlaysAgainAtTheNextStart)
{
    ProgramHarness program;
    ASSERT_TRUE(startFinished(program));
    Game& game = program.game();
    // The player unchecks the delete box: the completed game stays.
    headless::expectDialog(DialogId::finish, {headless::setCheckAfter(100, FinishControl::deleteSavedGame, false),
                                              headless::clickAfter(100, FinishControl::ok)});
    // Long enough for the dialog at 2550 ms, its scripted clicks and the closing fade of 850 ms,
    // so the game is idle again before the restart.
    headless::advance(4000);
    ASSERT_NE(finishDialogRecord(), nullptr);
    // The result carries the state of the delete box: 0 when it was unchecked, 1 when it was left
    // checked.
    EXPECT_EQ(finishDialogRecord()->result, 0);
    EXPECT_TRUE(savedGameExists(game));
    ASSERT_TRUE(program.restart());
    // The kept game is complete when it is loaded, so the start enters the sequence at "YOU"
    // again, with its saved time of 65 seconds.
    EXPECT_EQ(program.game().shell.fadeTimer, 8);
    EXPECT_EQ(program.game().shell.elapsedMs, 65'000u);

    // Left checked, the box deletes it, and the next start is a new game.
    headless::expectDialog(DialogId::finish, {headless::clickAfter(100, FinishControl::ok)});
    headless::advance(4000);
    EXPECT_FALSE(savedGameExists(program.game()));
    ASSERT_TRUE(program.restart());
    EXPECT_EQ(program.game().shell.fadeTimer, 0);
    // An unfinished puzzle has its clock running and no fade timer, the reverse of a completed
    // one.
    EXPECT_EQ(program.game().shell.clockTimer, clockTimerId);
    EXPECT_FALSE(puzzleComplete(program.game().puzzle));
}

TEST(Victory, LastJoinPlaysBothSoundsAndStartsTheSequence)
{
    ProgramHarness program;
    ASSERT_TRUE(program.start());
    // One piece near the middle of the view lies 3 and 2 pixels off its place.
    const int32_t loose = pieceAtViewCentre(program.game());
    // The almost solved board is saved and loaded again, so the join happens in a game restored in
    // the usual way. The game is still incomplete at this point and its clock runs.
    arrangeSolved(program.game(), loose, 3, 2);
    saveGame(program.game());
    ASSERT_TRUE(program.restart());
    Game& game = program.game();
    ASSERT_FALSE(puzzleComplete(game.puzzle));
    EXPECT_EQ(game.shell.clockTimer, clockTimerId);
    headless::advance(1000);
    // The log is counted before the click, so the checks below concern just the sounds this join
    // adds.
    const size_t soundsBefore = headless::soundLog().size();

    const Point at = clientPointOf(game, loose);
    // Press and release at the same point: the piece is not dragged, and letting it go 3 and 2
    // pixels off its place is enough to join it. The puzzle is complete once the release returns,
    // with no time advanced.
    headless::mouseDown(program.board(), at);
    headless::mouseUp(program.board(), at);
    ASSERT_TRUE(puzzleComplete(game.puzzle));
    const std::vector<headless::SoundRecord>& sounds = headless::soundLog();
    // Exactly two records are added, the join first and the completion after it. The loop below
    // relies on that order and on the completion being the last record.
    ASSERT_EQ(sounds.size(), soundsBefore + 2);
    // The player gets each resource's samples as the WAVE parser finds them.
    for (const auto& [record, id] : {std::pair{&sounds[soundsBefore], SoundId::join}, std::pair{&sounds.back(), SoundId::completion}}) {
        SCOPED_TRACE(id);
        const std::span<const std::byte> wave = loadResource(ResourceType::sound, id);
        const std::optional<WaveFormat> format = parseWave(wave);
        ASSERT_TRUE(format);
        // The cast compares just the sound format part, leaving out the data offset and length
        // that the parser adds to it.
        EXPECT_EQ(record->format, static_cast<const SoundFormat&>(*format));
        const std::span<const std::byte> samples = wave.subspan(format->dataOffset, format->dataBytes);
        EXPECT_TRUE(std::equal(record->samples.begin(), record->samples.end(), samples.begin(), samples.end()));
    }
    // The clock stopped for good and the victory command came once.
    EXPECT_EQ(game.shell.clockTimer, 0);
    EXPECT_EQ(game.shell.fadeTimer, 8);
    EXPECT_EQ(game.view.overlayText, "YOU");
    headless::expectDialog(DialogId::finish, {headless::clickAfter(100, FinishControl::ok)});
    headless::advance(5000);
    size_t dialogs = 0;
    // Dialogs of all kinds are counted, so a second finish dialog or an unexpected other one would
    // both show up here.
    for (const headless::PopupRecord& p : headless::popupLog())
        dialogs += p.kind == headless::PopupKind::dialog;
    EXPECT_EQ(dialogs, 1u);
    EXPECT_FALSE(game.shell.isPaused);
    // The sound count is unchanged after 5000 ms: the sequence itself plays nothing.
    EXPECT_EQ(headless::soundLog().size(), soundsBefore + 2);
}

TEST(Victory, MissingSoundsAreNoError)
{
    ProgramHarness program;
    // The hook is set before the start so that the program loads an archive with its sound entries
    // already removed.
    program.editArchive = [](ResourceArchive& archive) {
        std::erase_if(archive.entries, [](const ResourceEntry& e) { return e.type == static_cast<uint32_t>(ResourceType::sound); });
    };
    ASSERT_TRUE(program.start());
    const int32_t loose = pieceAtViewCentre(program.game());
    arrangeSolved(program.game(), loose, -2, 4);
    saveGame(program.game());
    ASSERT_TRUE(program.restart());
    Game& game = program.game();
    const Point at = clientPointOf(game, loose);
    headless::mouseDown(program.board(), at);
    headless::mouseUp(program.board(), at);
    ASSERT_TRUE(puzzleComplete(game.puzzle));
    // Nothing to play: the player only stops what was playing.
    for (const headless::SoundRecord& s : headless::soundLog())
        EXPECT_TRUE(s.samples.empty());
    EXPECT_EQ(game.shell.fadeTimer, 8);
}

// Replaces an English string of the archive.
std::function<void(ResourceArchive&)> withEnglishString(uint32_t id, std::string text)
{
    // The id and text are captured by value because the returned function runs later, when the
    // archive is edited. An id that the archive lacks leaves it unchanged.
    return [id, text](ResourceArchive& archive) {
        for (ResourceEntry& e : archive.entries)
            if (e.type == static_cast<uint32_t>(ResourceType::string) && e.id == id && e.language == englishLanguage) {
                // The bytes are stored without a terminator, and an empty text leaves the entry in
                // place with no data.
                const auto* b = reinterpret_cast<const std::byte*>(text.data());
                e.data.assign(b, b + text.size());
            }
    };
}

TEST(Victory, AWordWithoutGlyphsIsLeftOut)
{
    ProgramHarness program;
    // The English glyphs have no "?": the first word has nothing to show.
    program.editArchive = withEnglishString(StringId::secondVictoryWord, "???");
    ASSERT_TRUE(startFinished(program));
    Game& game = program.game();
    const uint64_t t0 = headless::now();
    // Skipping "YOU" also skips both of its fades, so the sequence starts at timer 10 and the
    // dialog comes after 850 ms instead of 2550.
    EXPECT_EQ(game.shell.fadeTimer, 10);
    EXPECT_EQ(game.view.overlayText, "WON");
    headless::expectDialog(DialogId::finish, {headless::clickAfter(100, FinishControl::ok)});
    headless::advance(2000);
    ASSERT_NE(finishDialogRecord(), nullptr);
    EXPECT_EQ(finishDialogRecord()->openedAt - t0, 850u);
    EXPECT_FALSE(game.shell.isPaused);
}

TEST(Victory, WithNoWordToShowTheDialogStillOpens)
{
    ProgramHarness program;
    program.editArchive = [](ResourceArchive& archive) {
        withEnglishString(StringId::secondVictoryWord, "")(archive);
        withEnglishString(StringId::lastVictoryWord, "!")(archive);
    };
    ASSERT_TRUE(program.start());
    arrangeSolved(program.game());
    saveGame(program.game());
    // The script is set before the restart, not after it as in the tests above: with no word to
    // fade, the dialog opens while restart is still running and has to find its answer there.
    headless::expectDialog(DialogId::finish, {headless::clickAfter(100, FinishControl::ok)});
    ASSERT_TRUE(program.restart());
    Game& game = program.game();
    // The dialog came and went during the start-up's first messages.
    ASSERT_NE(finishDialogRecord(), nullptr);
    EXPECT_EQ(finishDialogRecord()->result, 1);
    // With nothing on the board there is no closing fade either: the timer is off, the pause is
    // lifted and the maximise box is back as soon as the dialog has gone.
    EXPECT_EQ(game.shell.fadeTimer, 0);
    EXPECT_FALSE(game.shell.isPaused);
    EXPECT_EQ(game.view.effectLevel, 0);
    EXPECT_NE(windowStyle(program.main()) & WindowStyle::maximiseBox, 0u);
}

TEST(Victory, NothingOnceTheTimeIsUp)
{
    ProgramHarness program;
    ASSERT_TRUE(program.start());
    Game& game = program.game();
    // With no seconds remaining, the command is sent straight to the board and must be ignored.
    game.shell.remainingSeconds = 0;
    Message m;
    m.kind = MessageKind::command;
    m.id = CommandId::finished;
    sendMessage(program.board(), m);
    EXPECT_EQ(game.shell.isPaused, 0);
    EXPECT_EQ(game.shell.fadeTimer, 0);
    // 3000 ms goes past the 2550 at which an English sequence would open its dialog, so an empty
    // log means that none was started.
    headless::advance(3000);
    EXPECT_EQ(game.view.effectLevel, 0);
    EXPECT_TRUE(headless::popupLog().empty());
}

TEST(Victory, SpaceBetweenTheWordsIsIgnored)
{
    ProgramHarness program;
    ASSERT_TRUE(startFinished(program));
    Game& game = program.game();
    // 850 ms brings "YOU" to full level, where its fade-out timer 9 has just taken over.
    headless::advance(850);
    ASSERT_EQ(game.view.effectLevel, 255);
    ASSERT_EQ(game.shell.fadeTimer, 9);
    setFocus(program.board());
    // Space would normally start a pause with its own relief effect. Here the timer and the effect
    // kind must stay as they are, and the next tick goes on from 255 to 240.
    headless::keyDown(Key::space);
    EXPECT_EQ(game.shell.fadeTimer, 9);
    EXPECT_EQ(game.view.effectKind, EffectKind::victoryText);
    headless::advance(50);
    EXPECT_EQ(game.view.effectLevel, 240);
    // A second victory command changes nothing either.
    Message m;
    m.kind = MessageKind::command;
    m.id = CommandId::finished;
    sendMessage(program.board(), m);
    // Starting over would have set the timer back to 8.
    EXPECT_EQ(game.shell.fadeTimer, 9);
    EXPECT_EQ(game.view.overlayText, "YOU");
}

TEST(Victory, ACommandDuringAPauseWaitsForTheReliefToGo)
{
    // The pause's relief fades out first (by itself, once fully shown), then
    // the words come: a completed puzzle always shows its victory.
    struct Case {
        const char* name;
        uint32_t pausedMs;   // from Space to the command
        bool continueFirst;  // Space again at full relief, before the command
        uint32_t dialogAfter; // from the command to the finish dialog, virtual ms
    };
    // The first figure in each sum is what is left of the relief's current fade. After 100 ms of
    // fading in, 750 remain, then 850 to fade out, 1700 for "YOU" and 850 for "WON": 4150 ms. At
    // full relief the sum is 3400, and 100 ms into the fade-out it is 3300.
    constexpr Case cases[] = {
        {"while the relief fades in", 100, false, 750 + 850 + 1700 + 850},
        {"at full relief", 1000, false, 850 + 1700 + 850},
        {"while the relief fades out", 1000, true, 750 + 1700 + 850},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProgramHarness program;
        ASSERT_TRUE(program.start());
        Game& game = program.game();
        // The pieces are put in place directly, so the puzzle is complete but no victory starts
        // until the command is sent below.
        arrangeSolved(game);
        setFocus(program.board());
        headless::keyDown(Key::space);
        if (c.continueFirst) {
            // 900 ms is past the 850 of the fade-in, so the second Space finds the relief fully
            // shown and starts its fade-out. The rest of pausedMs, 100 ms, runs into that fade.
            headless::advance(900);
            headless::keyDown(Key::space);
            ASSERT_EQ(game.shell.fadeTimer, pauseOutTimer);
            headless::advance(c.pausedMs - 900);
        } else {
            headless::advance(c.pausedMs);
        }
        ASSERT_EQ(game.view.effectKind, EffectKind::pauseRelief);
        Message m;
        m.kind = MessageKind::command;
        m.id = CommandId::finished;
        const uint64_t sent = headless::now();
        sendMessage(program.board(), m);
        headless::expectDialog(DialogId::finish, {headless::clickAfter(100, FinishControl::ok)});
        // The extra 1500 ms covers the 100 until OK is clicked and the 850 of the last fade-out.
        headless::advance(c.dialogAfter + 1500);
        const headless::PopupRecord* dialog = finishDialogRecord();
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->openedAt - sent, c.dialogAfter);
        EXPECT_EQ(game.view.effectLevel, 0);
        EXPECT_EQ(game.shell.fadeTimer, 0);
        EXPECT_FALSE(game.shell.isPaused);
        const std::optional<ToolbarButton> pause = toolbarButton(game.shell.toolbarWindow, 3);
        ASSERT_TRUE(pause);
        // The toolbar's pause button must follow the game out of the pause: released, and usable
        // again.
        EXPECT_FALSE(pause->checked);
        EXPECT_TRUE(pause->enabled);
    }
}

} // namespace

// The developer tool draws the frame the sequence shows at a level: the same
// word through the same lens over the same new game, pixel for pixel.
TEST(Victory, TheToolRendersTheFrameTheSequenceShows)
{
    ProgramHarness program;
    ASSERT_TRUE(program.start());
    Game& game = program.game();
    const BoardView& view = game.view;
    // The command is called directly on a new game, so the words appear over a board that the tool
    // can draw without a saved game.
    victoryCommand(game);
    ASSERT_EQ(view.overlayText, "YOU");
    int32_t ticks = 0;
    for (const int32_t level : {120, 255}) {
        SCOPED_TRACE(level);
        // The ticks carry over from one level to the next: 8 bring the level to 120, then 9 more
        // make the 17 needed for 255.
        for (; ticks < level / 15; ++ticks)
            headless::advance(fadePeriodMs);
        ASSERT_EQ(view.effectLevel, level);
        const Surface shown = headless::composedImage(program.board());
        const Rect client = headless::clientAreaInWindow(program.board());
        ASSERT_TRUE(shown.pixels);

        const std::string out = (program.temporary / "frame.png").string();
        // The tool is given the view's size and scroll position, so both sides show the same part
        // of the board. LC_ALL=C keeps the machine's locale out of its run.
        const std::string command = "LC_ALL=C " + std::string(TILVERN_BIN_DIR) + "/tilvern-tool render " + out +
                                    " --view " + std::to_string(view.back.width) + "," + std::to_string(view.back.height) +
                                    " --scroll " + std::to_string(view.scrollX) + "," + std::to_string(view.scrollY) +
                                    " --effect victory --level " + std::to_string(level);
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        const std::optional<Surface> drawn = readPngFile(out);
        // Removed before the result is checked, so the file does not stay behind when it cannot be
        // read.
        std::filesystem::remove(out);
        ASSERT_TRUE(drawn);
        ASSERT_EQ(drawn->width, view.back.width);
        ASSERT_EQ(drawn->height, view.back.height);
        size_t differ = 0, glass = 0;
        for (int32_t y = 0; y < drawn->height; ++y)
            for (int32_t x = 0; x < drawn->width; ++x) {
                const uint32_t want = *pixelAt(shown, client.left + x, client.top + y) & 0xFFFFFF;
                // Two counts against the shown pixel: differ for the tool's frame, which must
                // match exactly, and glass for the plain board, which must not. The second rules
                // out a match in which neither side drew the word.
                differ += (*pixelAt(*drawn, x, y) & 0xFFFFFF) != want;
                glass += (*pixelAt(view.back, x, y) & 0xFFFFFF) != want;
            }
        EXPECT_EQ(differ, 0u);
        // The frame is the lens, not the plain board.
        EXPECT_GT(glass, 3000u);
    }
}
