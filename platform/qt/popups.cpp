// popups.cpp: the popup hook, message boxes and the save-file dialog.
#include "platform/qt/popups.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>

namespace qtBackend {

namespace {

// Empty when no hook is set. A set hook may still leave created or destroyed unset, so each caller
// tests both the hook and the callback it needs.
std::optional<PopupHook> hook;

// Only the second margin includes the caption: a frame 4 wide and 4 high with a caption of 20
// gives {4, 24, 4, 4}.
Margins popupMargins()
{
    const int32_t fw = systemMetric(SystemMetric::frameWidth);
    const int32_t fh = systemMetric(SystemMetric::frameHeight);
    return {fw, fh + systemMetric(SystemMetric::captionHeight), fw, fh};
}

// The length is passed along, so the view need not end in a zero byte.
QString utf8(std::string_view s)
{
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

} // namespace

// The hook edits a copy of the popup's rectangle, and the window is moved only if the copy comes
// back changed.
void offerPopupToHook(Window& popup)
{
    if (!hook || !hook->created)
        return;
    const WindowId id = popup.id;
    const Rect proposed = windowRect(id);
    Rect rect = proposed;
    hook->created(id, rect);
    // The callback may have closed the popup, so it is looked up again by id; the reference passed
    // in is not used after the call.
    if (findWindow(id) && rect != proposed)
        moveWindow(id, rect, true);
}

void popupGone(WindowId popup)
{
    if (hook && hook->destroyed)
        hook->destroyed(popup);
}

// The popup has one widget for both top and client. An owner that no longer exists is recorded as
// noWindow. The id returned is what finishPopup needs once the dialog has run.
WindowId registerPopup(QWidget* widget, WindowId owner)
{
    Window& w = addWindow(WindowKind::popup);
    w.parent = findWindow(owner) ? owner : noWindow;
    w.style = WindowStyle::popup | WindowStyle::caption | WindowStyle::systemMenu;
    w.nc = popupMargins();
    w.virtualFrame = true;
    w.top = widget;
    w.client = widget;
    tagWidget(widget, w.id);
    return w.id;
}

void activateOwnerAgain(WindowId owner, const QWidget* popup)
{
    // A window manager hands the activation back to the window under a
    // closed popup; without one nobody does, and the owner's caption would
    // stay inactive with the keyboard going nowhere.
    Window* w = topLevelOf(owner);
    if (!w || !w->top || !w->top->isVisible() || w->top->isMinimized())
        return;
    // Another visible window that is already active keeps the activation. The closing popup may
    // still be reported as active, so it does not count.
    const QWidget* active = QApplication::activeWindow();
    if (active && active != popup && active->isVisible())
        return;
    w->top->activateWindow();
}

// Blocks until the dialog finishes or the loop is ended. Returns the dialog's result, or -1 if a
// quit was requested before or during the run or the dialog was still open when the loop ended.
int runQtPopup(QDialog& dialog, WindowId owner)
{
    if (quitRequested())
        return -1;
    sendCancelMode();
    // Remembered so that an owner that was already disabled, for instance by an outer popup, stays
    // disabled afterwards.
    const bool ownerWasEnabled = isWindowEnabled(owner);
    if (findWindow(owner))
        enableWindow(owner, false);
    dialog.setWindowModality(Qt::ApplicationModal);
    QEventLoop loop;
    QObject::connect(&dialog, &QDialog::finished, &loop, &QEventLoop::quit);
    registerLoop(&loop);
    enterModal();
    dialog.show();
    // Quitting a loop that is not yet running has no effect, so if the dialog closed during
    // show(), exec() would wait for a signal that has already passed.
    if (!quitRequested() && dialog.isVisible())
        loop.exec();
    leaveModal();
    // The registered pointer is to a local, so it must be withdrawn before this function returns.
    unregisterLoop(&loop);
    // Must be read before hide(), after which every dialog would look finished.
    const bool finished = !dialog.isVisible();
    dialog.hide();
    // The owner may have been destroyed while the loop ran, so it is looked up again.
    if (findWindow(owner) && ownerWasEnabled)
        enableWindow(owner, true);
    activateOwnerAgain(owner, &dialog);
    return finished && !quitRequested() ? dialog.result() : -1;
}

// Tells the hook first, while the id still names a window, then destroys it. A popup already gone
// is left alone, so the hook is not called for it here.
void finishPopup(WindowId popup)
{
    if (!findWindow(popup))
        return;
    popupGone(popup);
    destroyWindowTree(popup);
}

} // namespace qtBackend

using namespace qtBackend;

// The hook is copied, so the caller's object need not outlive the call; null removes the current
// one.
void setPopupHook(const PopupHook* h)
{
    if (h)
        hook = *h;
    else
        hook.reset();
}

DialogResult messageBox(WindowId owner, std::string_view text, std::string_view caption, MessageBoxButtons buttons)
{
    // Escape and the close box answer Cancel where there is one, No where
    // that is the only way out but Yes, else OK.
    const DialogResult escape = buttons == MessageBoxButtons::ok      ? DialogResult::ok
                                : buttons == MessageBoxButtons::yesNo ? DialogResult::no
                                                                      : DialogResult::cancel;
    if (!QApplication::instance())
        return escape;
    Hooked<QMessageBox> box(ownerWidget(owner));
    box.setWindowTitle(utf8(caption));
    box.setTextFormat(Qt::PlainText);
    box.setText(utf8(text));
    box.setIcon(QMessageBox::NoIcon);
    QPushButton* ok = nullptr;
    QPushButton* yes = nullptr;
    QPushButton* no = nullptr;
    QPushButton* cancel = nullptr;
    if (buttons == MessageBoxButtons::ok) {
        ok = box.addButton(QMessageBox::Ok);
        box.setDefaultButton(ok);
        box.setEscapeButton(ok);
    } else {
        yes = box.addButton(QMessageBox::Yes);
        no = box.addButton(QMessageBox::No);
        if (buttons == MessageBoxButtons::yesNoCancel)
            cancel = box.addButton(QMessageBox::Cancel);
        box.setDefaultButton(yes);
        // Matches the escape answer chosen above: Cancel for yesNoCancel, No for yesNo.
        box.setEscapeButton(cancel ? cancel : no);
    }
    const WindowId popup = registerPopup(&box, owner);
    box.popup = popup;
    runQtPopup(box, owner);
    const QAbstractButton* clicked = box.clickedButton();
    finishPopup(popup);
    // Buttons not offered stay null, and so does clicked when no button was pressed. Without the
    // null test, a yesNo box ended by a quit would match the null ok and answer OK instead of No.
    if (clicked && clicked == ok)
        return DialogResult::ok;
    if (clicked && clicked == yes)
        return DialogResult::yes;
    if (clicked && clicked == no)
        return DialogResult::no;
    return escape;
}

namespace {

// Runs a file dialog set up by the caller as our popup; the one file chosen.
std::optional<std::string> chosenFile(Hooked<QFileDialog>& dialog, WindowId owner)
{
    const WindowId popup = registerPopup(&dialog, owner);
    dialog.popup = popup;
    const int result = runQtPopup(dialog, owner);
    const QStringList files = dialog.selectedFiles();
    finishPopup(popup);
    // The -1 of an interrupted run also ends here, so a quit counts as a cancelled choice.
    if (result != QDialog::Accepted || files.isEmpty() || files.front().isEmpty())
        return std::nullopt;
    return files.front().toStdString();
}

} // namespace

std::optional<std::string> saveFileDialog(WindowId owner, const SaveFileOptions& options)
{
    if (!QApplication::instance())
        return std::nullopt;
    Hooked<QFileDialog> dialog(ownerWidget(owner), utf8(options.title));
    // Qt's own dialog behaves the same on every desktop, which tests rely on.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    if (!options.confirmOverwrite)
        dialog.setOption(QFileDialog::DontConfirmOverwrite);
    QString filter = utf8(options.filterName);
    const QString pattern = utf8(options.filterPattern);
    // The name "Text" with the pattern "*.txt" becomes "Text (*.txt)"; a name that already
    // contains the pattern is kept as it is.
    if (!pattern.isEmpty() && !filter.contains(pattern))
        filter = (filter.isEmpty() ? pattern : filter + " (" + pattern + ")");
    if (!filter.isEmpty())
        dialog.setNameFilter(filter);
    QString suffix = utf8(options.defaultExtension);
    // Both "txt" and ".txt" give "txt"; a string of dots alone ends up empty and sets no suffix.
    while (suffix.startsWith('.'))
        suffix.remove(0, 1);
    if (!suffix.isEmpty())
        dialog.setDefaultSuffix(suffix);
    const QString initial = utf8(options.initialName);
    // A slash marks a path: its folder is used only if it exists, but its file name is proposed
    // either way. A bare name goes with the documents folder, if there is one.
    if (initial.contains('/')) {
        const QFileInfo info(initial);
        if (info.absoluteDir().exists())
            dialog.setDirectory(info.absolutePath());
        dialog.selectFile(info.fileName());
    } else {
        if (const std::optional<std::string> documents = documentsFolder())
            dialog.setDirectory(QString::fromStdString(*documents));
        if (!initial.isEmpty())
            dialog.selectFile(initial);
    }
    return chosenFile(dialog, owner);
}

std::optional<std::string> openFileDialog(WindowId owner, const OpenFileOptions& options)
{
    if (!QApplication::instance())
        return std::nullopt;
    Hooked<QFileDialog> dialog(ownerWidget(owner), utf8(options.title));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    if (!options.filterPatterns.empty()) {
        QStringList patterns;
        for (const std::string& p : options.filterPatterns)
            patterns << utf8(p);
        const QString name = utf8(options.filterName);
        // The name "Images" with "*.png" and "*.jpg" gives "Images (*.png *.jpg)"; without a name
        // only the bracketed patterns remain.
        dialog.setNameFilter((name.isEmpty() ? QString() : name + " ") + "(" + patterns.join(' ') + ")");
    }
    if (!options.folder.empty())
        dialog.setDirectory(QString::fromStdString(options.folder));
    else if (const std::optional<std::string> documents = documentsFolder())
        dialog.setDirectory(QString::fromStdString(*documents));
    return chosenFile(dialog, owner);
}
