// clock.cpp: play time without pauses and the countdown of the time limit.
#include "shell/clock.h"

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

void updateCountdown(Game& game)
{
    ShellState& s = game.shell;
    // The limit is the puzzle's: a status bar the player chose to show
    // counts nothing down.
    if (game.puzzle.spec.showStatusBar == 0 || s.statusBar == noWindow || !isVisible(s.statusBar) ||
        s.remainingSeconds == 0)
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
    updateCountdown(game);
}
