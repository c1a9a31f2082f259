// sequences.cpp: pausing into the grey relief and back, and the victory words swelling over the board.
#include "shell/sequences.h"

#include "play/game.h"
#include "raster/blend.h"
#include "raster/numeric.h"
#include "raster/rasteriser.h"
#include "resources/archive.h"
#include "resources/resourceIds.h"
#include "shell/finishDialog.h"
#include "shell/glyphText.h"
#include "shell/shell.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

namespace {

constexpr int32_t fullLevel = 255;
// The word buffer holds 71 bytes and its terminating zero.
constexpr size_t wordLimit = 71;
constexpr int32_t boxWidthLimit = 450;
constexpr int32_t tallViewHeight = 300;
constexpr int32_t boxHeightOfTallView = 250;
// The text keeps this far from the box's edges, and the image has this
// margin round the text for the blur to spread into.
constexpr int32_t boxBorder = 32;
constexpr int32_t imageMargin = 30;
// The font's spacing, widened so that the glass letters do not merge.
constexpr double letterSpread = 1.4;
constexpr double blurSigma = 4.0;

// The victory words: the string and the fade-in timer of each; the fade-out
// timer is the next one. A language leaves out the words it does not need.
struct VictoryWord {
    uint32_t string;
    int32_t inTimer;
};
constexpr std::array<VictoryWord, 3> victoryWords{{{StringId::firstVictoryWord, wordInTimers[0]},
                                                   {StringId::secondVictoryWord, wordInTimers[1]},
                                                   {StringId::lastVictoryWord, wordInTimers[2]}}};
constexpr int32_t lastFadeOutTimer = lastWordOutTimer;

struct WordGlyph {
    int32_t count = -1; // −1: not in the glyph resource
    GlyphMetrics metrics;
    std::vector<PathElement> path;
};

std::vector<WordGlyph> loadWord(std::string_view word)
{
    std::vector<WordGlyph> glyphs(word.size());
    for (size_t i = 0; i < word.size(); ++i)
        glyphs[i].count = loadGlyphPath(noFont, static_cast<uint8_t>(word[i]), glyphs[i].metrics, glyphs[i].path);
    return glyphs;
}

int32_t spreadAdvance(const GlyphMetrics& m) { return roundNearest(m.cellIncX * letterSpread); }

VictoryTextLayout layOut(int32_t viewWidth, int32_t viewHeight, const std::vector<WordGlyph>& glyphs)
{
    VictoryTextLayout l;
    const Point box = victoryTextBox(viewWidth, viewHeight);
    l.boxWidth = box.x;
    l.boxHeight = box.y;
    bool found = false;
    int64_t top = 0;
    int64_t bottom = 0;
    for (const WordGlyph& g : glyphs) {
        if (g.count < 0)
            continue;
        const int64_t gTop = g.metrics.originY;
        const int64_t gBottom = gTop - int64_t{g.metrics.blackBoxY};
        top = found ? std::max(top, gTop) : gTop;
        bottom = found ? std::min(bottom, gBottom) : gBottom;
        found = true;
    }
    if (!found)
        return l;
    // Missing glyphs have zero metrics, so they take no room.
    int64_t advance = 0;
    for (size_t i = 0; i + 1 < glyphs.size(); ++i)
        advance += spreadAdvance(glyphs[i].metrics);
    const GlyphMetrics& first = glyphs.front().metrics;
    const GlyphMetrics& last = glyphs.back().metrics;
    l.top = top;
    l.firstOriginX = first.originX;
    l.textWidth = advance + last.originX + int64_t{last.blackBoxX} - first.originX;
    l.textHeight = top - bottom;
    const int64_t w = int64_t{l.boxWidth} - 2 * boxBorder;
    const int64_t h = int64_t{l.boxHeight} - 2 * boxBorder;
    if (l.textWidth <= 0 || l.textHeight <= 0 || w <= 0 || h <= 0)
        return l;
    // The side that fills first sets the scale.
    l.scale = h * l.textWidth > w * l.textHeight ? static_cast<double>(w) / static_cast<double>(l.textWidth)
                                                 : static_cast<double>(h) / static_cast<double>(l.textHeight);
    l.imageWidth = roundNearest(static_cast<double>(l.textWidth) * l.scale) + 2 * imageMargin;
    l.imageHeight = roundNearest(static_cast<double>(l.textHeight) * l.scale) + 2 * imageMargin;
    return l;
}

std::string victoryWord(size_t index)
{
    std::string word = toCodePage(loadString(victoryWords[index].string), languageCodePage());
    if (word.size() > wordLimit)
        word.resize(wordLimit);
    return word;
}

// The first word from index on that can be shown, and its place in the
// sequence; victoryWords.size() when none is left. A word none of whose
// letters the glyph resource has (or an empty one) has no size.
size_t nextShownWord(int32_t viewWidth, int32_t viewHeight, size_t index, std::string& word)
{
    for (size_t i = index; i < victoryWords.size(); ++i) {
        word = victoryWord(i);
        if (!word.empty() && layOutVictoryText(viewWidth, viewHeight, word).imageWidth > 0)
            return i;
    }
    word.clear();
    return victoryWords.size();
}

bool fadesIn(int32_t timer)
{
    return timer == pauseInTimer || std::find(wordInTimers.begin(), wordInTimers.end(), timer) != wordInTimers.end();
}

void refreshToolbarButtons(Game& game)
{
    if (game.hooks.updateToolbarButtons)
        game.hooks.updateToolbarButtons(game);
}

// The toolbar may not exist (a start-up that failed half-way, or tests).
void enableButton(Game& game, int32_t command, bool enable)
{
    if (game.shell.toolbarWindow != noWindow)
        enableToolbarButton(game.shell.toolbarWindow, command, enable);
}

void checkButton(Game& game, int32_t command, bool checked)
{
    if (game.shell.toolbarWindow != noWindow)
        checkToolbarButton(game.shell.toolbarWindow, command, checked);
}

// The pending paint of both runs now, so that every tick shows its frame.
void updateToolbarAndBoard(Game& game)
{
    if (game.shell.toolbarWindow != noWindow)
        updateWindow(game.shell.toolbarWindow);
    updateWindow(game.shell.boardWindow);
}

// While an effect runs the window keeps its size: the sizing lock of the
// main window holds it to lockedRect, and without the maximise box it cannot
// be maximised either (a maximised window stays as it is).
void lockWindowSize(Game& game)
{
    const WindowId main = game.shell.mainWindow;
    game.shell.lockedRect = windowPlacement(main).normalPosition;
    if (!isMaximised(main)) {
        setWindowStyle(main, windowStyle(main) & ~WindowStyle::maximiseBox);
        redrawFrame(main);
    }
}

void unlockWindowSize(Game& game)
{
    const WindowId main = game.shell.mainWindow;
    setWindowStyle(main, windowStyle(main) | WindowStyle::maximiseBox);
    redrawFrame(main);
}

void stopFade(Game& game)
{
    if (game.shell.fadeTimer != 0)
        killTimer(game.shell.boardWindow, game.shell.fadeTimer);
    game.shell.fadeTimer = 0;
}

void startFade(Game& game, int32_t timer)
{
    stopFade(game);
    setTimer(game.shell.boardWindow, timer, fadePeriodMs);
    game.shell.fadeTimer = timer;
}

// The end of the victory sequence: the completed board, every command back.
void endVictory(Game& game)
{
    stopFade(game);
    game.shell.isPaused = 0;
    refreshToolbarButtons(game);
    enableButton(game, CommandId::originalPicture, true);
    enableButton(game, CommandId::pause, true);
    unlockWindowSize(game);
}

// Starts the first word from index on that can be shown; when no word is
// left, the finish dialog still opens.
void startWord(Game& game, size_t index)
{
    std::string word;
    const size_t i = nextShownWord(game.view.back.width, game.view.back.height, index, word);
    if (i < victoryWords.size()) {
        setEffectText(game.view, word);
        startFade(game, victoryWords[i].inTimer);
        return;
    }
    stopFade(game);
    showFinishDialog(game, theShell().imageFileName);
    endVictory(game);
}

void fadeOutPause(Game& game)
{
    startFade(game, pauseOutTimer);
    checkButton(game, CommandId::pause, false);
}

// What happens when a fade reaches its target.
void fadeArrived(Game& game, int32_t timer)
{
    ShellState& s = game.shell;
    switch (timer) {
    case pauseInTimer:
        // The relief stays until the player continues, unless the puzzle
        // was completed meanwhile: then its victory is waiting.
        if (s.victoryHeld)
            fadeOutPause(game);
        break;
    case pauseOutTimer:
        s.isPaused = 0;
        refreshToolbarButtons(game);
        enableButton(game, CommandId::originalPicture, true);
        unlockWindowSize(game);
        // The paused time is not counted: the clock starts again from here.
        s.clockStart = {s.elapsedMs, tickCount()};
        if (s.victoryHeld) {
            s.victoryHeld = 0;
            victoryCommand(game);
        }
        break;
    case 6: startFade(game, 7); break;
    case 7: startWord(game, 1); break;
    case 8: startFade(game, 9); break;
    case 9: startWord(game, 2); break;
    case 10:
        // Modal: the sequence waits over the fully shown word.
        showFinishDialog(game, theShell().imageFileName);
        startFade(game, lastFadeOutTimer);
        break;
    case lastFadeOutTimer: endVictory(game); break;
    default: break;
    }
}

bool victoryRunning(const Game& game) { return game.shell.isPaused && game.view.effectKind == EffectKind::victoryText; }

} // namespace

Point victoryTextBox(int32_t viewWidth, int32_t viewHeight)
{
    // A view 300 pixels high or more gets a box of 250, lower ones their own
    // height: the words stay clear of the toolbar on a normal window.
    return {viewWidth >= boxWidthLimit ? boxWidthLimit : viewWidth,
            viewHeight < tallViewHeight ? viewHeight : boxHeightOfTallView};
}

VictoryTextLayout layOutVictoryText(int32_t viewWidth, int32_t viewHeight, std::string_view word)
{
    if (word.empty()) {
        VictoryTextLayout l;
        const Point box = victoryTextBox(viewWidth, viewHeight);
        l.boxWidth = box.x;
        l.boxHeight = box.y;
        return l;
    }
    return layOut(viewWidth, viewHeight, loadWord(word));
}

Surface victoryTextImage(int32_t viewWidth, int32_t viewHeight, std::string_view word)
{
    if (word.empty())
        return {};
    const std::vector<WordGlyph> glyphs = loadWord(word);
    const VictoryTextLayout l = layOut(viewWidth, viewHeight, glyphs);
    Surface text;
    Surface white;
    if (l.imageWidth <= 0 || l.imageHeight <= 0 || !createSurface(text, l.imageWidth, l.imageHeight, 32) ||
        !createSurface(white, l.imageWidth, l.imageHeight, 24))
        return {};
    std::fill_n(white.pixels, static_cast<size_t>(white.rowBytes) * static_cast<size_t>(white.height), uint8_t{0xFF});

    const double s = l.scale;
    const double top = static_cast<double>(l.top);
    double pen = -static_cast<double>(l.firstOriginX);
    std::vector<PathElement> mapped;
    const auto map = [&](PathPoint p) { return PathPoint{(pen + p.x) * s, (top - p.y) * s}; };
    for (const WordGlyph& g : glyphs) {
        if (!g.path.empty()) {
            mapped.clear();
            for (const PathElement& e : g.path)
                mapped.push_back({e.kind, map(e.p0), map(e.p1), map(e.p2)});
            if (mapped.size() <= static_cast<size_t>(INT32_MAX) &&
                rasterisePath(mapped.data(), static_cast<int>(mapped.size()), 0, 0, false) != 0)
                drawSpanList(text, &white, imageMargin, imageMargin, imageMargin, imageMargin, rasterisedList(),
                             surfaceRect(text));
        }
        pen += spreadAdvance(g.metrics);
    }
    freeSurface(white);
    blurToHeightMap(text, blurSigma);
    return text;
}

void setEffectKind(BoardView& view, EffectKind kind) { view.effectKind = kind; }

void setEffectText(BoardView& view, std::string_view text)
{
    view.overlayText.assign(text.substr(0, std::min(text.size(), wordLimit)));
}

void setEffectLevel(Game& game, int32_t level) { setViewEffectLevel(game.view, level); }

void setViewEffectLevel(BoardView& view, int32_t level)
{
    // The word's image is made for the view as it is when the word appears.
    if (level != 0 && !view.effectActive && view.effectKind == EffectKind::victoryText)
        view.overlay = victoryTextImage(view.back.width, view.back.height, view.overlayText);
    setEffectLevel(view, level);
}

std::string firstVictoryWord(int32_t viewWidth, int32_t viewHeight)
{
    std::string word;
    nextShownWord(viewWidth, viewHeight, 0, word);
    return word;
}

void pauseCommand(Game& game)
{
    ShellState& s = game.shell;
    if (s.isOriginalShown)
        return;
    // Space still arrives during the victory sequence (only the button is
    // disabled); at full strength between two words it would end the
    // sequence's pause, so the sequence ignores it.
    if (victoryRunning(game))
        return;
    if (!s.isPaused) {
        startFade(game, pauseInTimer);
        checkButton(game, CommandId::pause, true);
        s.isPaused = 1;
        lockWindowSize(game);
        refreshToolbarButtons(game);
        enableButton(game, CommandId::originalPicture, false);
        setEffectKind(game.view, EffectKind::pauseRelief);
        updateToolbarAndBoard(game);
        return;
    }
    // A pause ends only once its relief is fully shown.
    if (game.view.effectLevel == fullLevel)
        fadeOutPause(game);
}

void victoryCommand(Game& game)
{
    ShellState& s = game.shell;
    if (s.remainingSeconds <= 0)
        return;
    // Posted once per completion: a second one changes nothing.
    if (victoryRunning(game))
        return;
    // Arriving during a pause, it would take the relief's images over
    // half-way; dropped, the completed puzzle would never show its victory.
    // It waits for the relief to fade out, which a fully shown one does now.
    if (s.fadeTimer != 0 || game.view.effectActive) {
        s.victoryHeld = 1;
        if (s.fadeTimer == 0 && game.view.effectLevel == fullLevel)
            fadeOutPause(game);
        return;
    }
    s.isPaused = 1;
    enableButton(game, CommandId::originalPicture, false);
    enableButton(game, CommandId::pause, false);
    refreshToolbarButtons(game);
    lockWindowSize(game);
    setEffectKind(game.view, EffectKind::victoryText);
    startWord(game, 0);
}

void endEffects(Game& game)
{
    ShellState& s = game.shell;
    stopFade(game);
    s.victoryHeld = 0;
    setEffectLevel(game, 0);
    setEffectKind(game.view, EffectKind::none);
    if (s.isPaused) {
        s.isPaused = 0;
        checkButton(game, CommandId::pause, false);
        unlockWindowSize(game);
    }
    refreshToolbarButtons(game);
    enableButton(game, CommandId::originalPicture, true);
    enableButton(game, CommandId::pause, !s.isOriginalShown);
}

void fadeTick(Game& game, int32_t timer)
{
    ShellState& s = game.shell;
    if (timer != s.fadeTimer) {
        // Only one fade runs; a tick of another timer is a leftover.
        killTimer(s.boardWindow, timer);
        return;
    }
    BoardView& view = game.view;
    const int32_t target = fadesIn(timer) ? fullLevel : 0;
    const int32_t level = view.effectLevel;
    if (level == target)
        return;
    const int32_t step = std::max(s.fadeStep, 1);
    const int32_t next = target > level ? std::min(level + step, target) : std::max(level - step, target);
    setEffectLevel(game, next);
    // Without its images (no back buffer, no memory) the effect cannot be
    // shown; the sequence then goes on without it rather than stall.
    if (!view.effectActive && next != 0)
        view.effectLevel = target;
    updateToolbarAndBoard(game);
    if (view.effectLevel != target)
        return;
    stopFade(game);
    fadeArrived(game, timer);
}
