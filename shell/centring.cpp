// centring.cpp: the hook that centres popups over a window, and the message boxes it centres.
#include "shell/centring.h"

#include "resources/archive.h"
#include "resources/resourceIds.h"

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
