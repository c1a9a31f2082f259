// clock.cpp: play time without pauses and the countdown of the time limit.
#include "shell/clock.h"

#include "model/puzzle.h"
#include "play/game.h"
#include "play/savedGameFile.h"
#include "resources/archive.h"
#include "resources/resourceIds.h"
#include "shell/centring.h"
#include "shell/textFormat.h"

#include <algorithm>

std::string countdownText(int32_t r)
{
    return formatText(loadString(StringId::timeLeft),
                      {static_cast<long long>(r / 3600), static_cast<long long>((r % 3600) / 60),
                       static_cast<long long>(r % 60)});
}

std::string progressText(double progress)
{
    // Whole percents rounded down: 100 % only once the puzzle is solved.
    const auto percent = static_cast<long long>(std::clamp(progress, 0.0, 1.0) * 100 + 1e-9);
    return formatText(loadString(StringId::progressPart), {percent});
}

std::string timePlayedText(uint32_t elapsedMs)
{
    const uint32_t seconds = elapsedMs / 1000;
    return formatText(loadString(StringId::timePlayedPart),
                      {static_cast<long long>(seconds / 3600), static_cast<long long>((seconds % 3600) / 60),
                       static_cast<long long>(seconds % 60)});
}

void layOutStatusBar(Game& game)
{
    const WindowId bar = game.shell.statusBar;
    if (bar == noWindow)
        return;
    // The widest each field gets: every percent, and a clock past 100 hours.
    int32_t progressWidth = 0;
    for (int percent = 0; percent <= 100; percent += 1)
        progressWidth = std::max(progressWidth, statusPartWidth(bar, progressText(percent / 100.0)));
    const int32_t playedWidth = statusPartWidth(bar, timePlayedText(static_cast<uint32_t>(188 * 3600 + 58 * 60 + 58) * 1000));
    const int32_t widths[] = {progressWidth, playedWidth};
    setStatusParts(bar, widths);
}

void updateStatusFields(Game& game)
{
    const WindowId bar = game.shell.statusBar;
    if (bar == noWindow)
        return;
    setStatusPartText(bar, progressPart, progressText(puzzleProgress(game.puzzle)));
    setStatusPartText(bar, timePlayedPart, timePlayedText(game.shell.elapsedMs));
}

void updateCountdown(Game& game)
{
    ShellState& s = game.shell;
    // Only a puzzle whose description shows the status bar has a time
    // limit: a bar the player shows only adds the other fields.
    if (!game.puzzle.spec.showStatusBar)
        return;
    if (s.statusBar == noWindow || !isVisible(s.statusBar) || s.remainingSeconds == 0)
        return;
    const int64_t left = static_cast<int64_t>(game.puzzle.spec.timeLimitSeconds) - s.elapsedMs / 1000;
    s.remainingSeconds = static_cast<int32_t>(std::clamp<int64_t>(left, 0, INT32_MAX));
    setStatusText(s.statusBar, countdownText(s.remainingSeconds));
    if (s.remainingSeconds == 0) {
        messageBoxCentred(s.mainWindow, loadString(StringId::timeUp), MessageBoxButtons::ok);
        deleteSavedGame(game);
        Message close;
        close.kind = MessageKind::close;
        postMessage(s.mainWindow, close);
    }
}

void clockTick(Game& game)
{
    ShellState& s = game.shell;
    // During a print job the tick waits for the next one after it: the time
    // is measured from the tick count, so none is lost, and the time-up
    // cannot close the window while the page is sent.
    if (s.isPaused || s.clockTimer == 0 || s.isPrinting)
        return;
    s.elapsedMs = tickCount() + s.clockStart.elapsed - s.clockStart.tick;
    updateStatusFields(game);
    updateCountdown(game);
}
