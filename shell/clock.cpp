// clock.cpp: play time without pauses, the countdown of the time limit, and the centring hook.
#include "shell/clock.h"

#include "model/game.h"
#include "model/savedGameFile.h"
#include "resources/archive.h"
#include "resources/resourceIds.h"
#include "shell/textFormat.h"

#include <algorithm>

namespace {

struct CentringHook {
    WindowId reference = noWindow;
    bool firstWindow = false;
    bool installed = false;
};
CentringHook& hookState()
{
    static CentringHook state;
    return state;
}

void popupCreated(WindowId popup, Rect& rect);
void popupDestroyed(WindowId popup);
const PopupHook centringHook{popupCreated, popupDestroyed};

void popupCreated(WindowId popup, Rect& rect)
{
    CentringHook& h = hookState();
    if (h.reference != noWindow && windowExists(h.reference))
        rect = centredOver(windowRect(h.reference), rect, screenSize());
    if (h.firstWindow) {
        // The popup becomes the reference, so what it opens centres over it.
        h.firstWindow = false;
        h.reference = popup;
    }
}

void popupDestroyed(WindowId popup)
{
    CentringHook& h = hookState();
    if (popup == h.reference) {
        setPopupHook(nullptr);
        h = {};
    }
}

void install(WindowId reference)
{
    CentringHook& h = hookState();
    h.reference = reference;
    h.firstWindow = true;
    h.installed = true;
    setPopupHook(&centringHook);
}

} // namespace

Rect centredOver(const Rect& reference, const Rect& popup, Point screen)
{
    const int32_t w = popup.width();
    const int32_t h = popup.height();
    int32_t x = std::max(reference.left + (reference.width() - w) / 2, 0);
    if (x + w > screen.x)
        x = screen.x - w;
    int32_t y = std::max(reference.top + (reference.height() - h) / 2, 0);
    if (y + h > screen.y)
        y = screen.y - h;
    return {x, y, x + w, y + h};
}

void centreNextPopup(WindowId reference) { install(reference); }

DialogResult messageBoxCentred(WindowId owner, std::string_view text, MessageBoxButtons buttons)
{
    install(owner);
    const DialogResult result = messageBox(owner, text, loadString(StringId::displayName), buttons);
    // A box that never became the reference (no popup was made) leaves the hook behind.
    if (hookState().installed && hookState().firstWindow) {
        setPopupHook(nullptr);
        hookState() = {};
    }
    return result;
}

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
