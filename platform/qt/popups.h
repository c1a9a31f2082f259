// popups.h: popups made by Qt (message box, file and print dialogs) registered as windows and offered to the hook.
#pragma once

#include "platform/qt/backend.h"

#include <QDialog>
#include <QShowEvent>

namespace qtBackend {

// A Qt popup that offers itself to the popup hook once it knows its size:
// after the base class's show handling (a message box lays itself out
// there) and before the window is mapped.
template <class Base>
class Hooked : public Base {
public:
    using Base::Base;
    WindowId popup = noWindow;

protected:
    void showEvent(QShowEvent* e) override
    {
        Base::showEvent(e);
        if (offered)
            return;
        offered = true;
        if (Window* w = findWindow(popup))
            offerPopupToHook(*w);
    }

private:
    bool offered = false;
};

// Gives the activation back to owner's window once popup has gone, unless
// another window has taken it meanwhile.
void activateOwnerAgain(WindowId owner, const QWidget* popup);
// Runs a Qt dialog modally over owner until it finishes (or the program
// quits): the owner is disabled meanwhile and a capture is cancelled first.
// Returns the dialog's result code, or −1 when quitting ended it.
int runQtPopup(QDialog& dialog, WindowId owner);
// Unregisters a popup window after it closed, telling the hook.
void finishPopup(WindowId popup);

} // namespace qtBackend
