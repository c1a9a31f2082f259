// process.cpp: signals and a second start's request, watched by the event loop through the self-pipe.
#include "platform/qt/backend.h"
#include "platform/common/common.h"

#include <QApplication>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>

using namespace qtBackend;

namespace {

WindowId routed = noWindow;
bool closePending = false;
QSocketNotifier* notifier = nullptr;
QTimer* retry = nullptr;
QPointer<QWidget> askedToClose; // the popup closed for a pending request, once

void raiseRouted()
{
    Window* w = findWindow(routed);
    if (!w || !w->top)
        return;
    QWidget* top = w->top;
    if (top->isMinimized())
        top->showNormal();
    top->raise();
    top->activateWindow();
    // A modal popup over the window comes up with it.
    if (QWidget* modal = QApplication::activeModalWidget()) {
        modal->raise();
        modal->activateWindow();
    }
}

// While a modal popup runs over the window, the popup is closed first, as
// by its close box, and the request waits until the window takes input.
void deliverClose()
{
    if (!closePending)
        return;
    if (!findWindow(routed) || !acceptsInput(routed)) {
        if (!findWindow(routed))
            return;
        if (QWidget* modal = QApplication::activeModalWidget(); modal && modal != askedToClose) {
            askedToClose = modal;
            modal->close();
        }
        if (retry && !retry->isActive())
            retry->start();
        return;
    }
    askedToClose = nullptr;
    closePending = false;
    Message m;
    m.kind = MessageKind::close;
    postMessage(routed, m);
}

void takeRequests()
{
    const common::ProcessRequests r = common::takeProcessRequests();
    if (r.activate)
        raiseRouted();
    closePending = closePending || r.close;
    deliverClose();
}

} // namespace

void routeProcessRequests(WindowId window)
{
    routed = window;
    closePending = false;
    delete notifier;
    notifier = nullptr;
    delete retry;
    retry = nullptr;
    if (window == noWindow || !QCoreApplication::instance()) {
        common::restoreRequestHandlers();
        return;
    }
    common::installRequestHandlers();
    if (common::requestPipe() < 0)
        return;
    notifier = new QSocketNotifier(common::requestPipe(), QSocketNotifier::Read);
    QObject::connect(notifier, &QSocketNotifier::activated, [] { takeRequests(); });
    retry = new QTimer;
    retry->setInterval(100);
    retry->setSingleShot(true);
    QObject::connect(retry, &QTimer::timeout, [] { deliverClose(); });
    // A signal that came before the notifier existed is in the pipe already.
    if (common::requestsPending())
        QTimer::singleShot(0, [] { takeRequests(); });
}
