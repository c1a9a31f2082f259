// dialogs.cpp: modal popups answered from the test's script: message boxes, template dialogs, the file and print dialogs.
#include "platform/headless/state.h"

#include <algorithm>
#include <functional>

namespace headless::detail {

namespace {

// A dialog still open this long after its script ran out (and Escape did
// not close it) is ended with −1, so that a test cannot hang on it.
constexpr uint64_t forcedEndDelay = 10'000;
// Pixels for 4 dialog units across and 8 down: a template of 200 by 100 units becomes 300 by 163
// pixels, the height rounded up from 162.5.
constexpr Point dialogBase{6, 13};
// Both sizes are client areas; createPopup adds the frame.
constexpr Point saveDialogSize{560, 380};
constexpr Point printDialogSize{420, 320};

constexpr uint32_t popupStyle = WindowStyle::popup | WindowStyle::caption | WindowStyle::systemMenu;

// a × b ÷ c rounded to nearest, halves away from zero, as the other
// platform's dialog-unit conversion does.
int32_t mulDivRound(int32_t a, int32_t b, int32_t c)
{
    // The product is formed in 64 bits, since two 32-bit factors can overflow before the division
    // brings the value down.
    const int64_t p = static_cast<int64_t>(a) * b;
    // Integer division cuts towards zero, so half the divisor is added first and negative products
    // are mirrored: 3 × 6 ÷ 4 gives (18 + 2) / 4 = 5, and −3 gives −5. The divisor must be
    // positive.
    const int64_t q = p >= 0 ? (p + c / 2) / c : -((-p + c / 2) / c);
    return static_cast<int32_t>(q);
}

// Position and size convert separately, as templates store them.
Rect dialogUnitsToPixels(const Rect& r)
{
    // Converting the right edge directly could differ by a pixel: left 1 and width 1 give 2 + 2 =
    // 4 here, while the edge at 2 units would convert to 3.
    const int32_t left = mulDivRound(r.left, dialogBase.x, 4);
    const int32_t top = mulDivRound(r.top, dialogBase.y, 8);
    return {left, top, left + mulDivRound(r.width(), dialogBase.x, 4), top + mulDivRound(r.height(), dialogBase.y, 8)};
}

// Only the front entry is considered. If it does not fit, it stays where it is and the popup runs
// unscripted, so later entries wait until the front one has been used. A dialogId of 0 and an
// empty textContains each fit anything.
std::optional<ScriptEntry> takeScript(PopupKind kind, int32_t dialogId, std::string_view text)
{
    Backend& b = backend();
    if (b.script.empty())
        return std::nullopt;
    const ScriptEntry& e = b.script.front();
    if (e.kind != kind || (e.dialogId != 0 && e.dialogId != dialogId) ||
        (!e.textContains.empty() && text.find(e.textContains) == std::string_view::npos))
        return std::nullopt;
    // Moved out before pop_front, which destroys the element that e refers to.
    ScriptEntry taken = std::move(b.script.front());
    b.script.pop_front();
    return taken;
}

// Ending only marks the window; runModal sees the mark, leaves its loop and destroys the popup.
// The first result stands, so a later close or a forced end cannot replace it.
void endPopup(WindowId popup, int32_t result)
{
    Window* w = findWindow(popup);
    if (w && w->kind == WindowKind::dialog && !w->dialogEnded) {
        w->dialogEnded = true;
        w->dialogResult = result;
    }
}

// Message boxes and the file and print dialogs: a plain face; closing them
// gives the answer stored as the popup's result beforehand.
intptr_t popupProc(WindowId window, const Message& message)
{
    Window* w = findWindow(window);
    if (!w)
        return 0;
    switch (message.kind) {
    case MessageKind::paint: {
        const Rect r = beginPaint(window);
        fillFace(*w, r);
        endPaint(window);
        return 0;
    }
    case MessageKind::close:
        // Whoever created the popup has already put its closing answer in dialogResult, so the
        // same value is handed back and only the ended mark is new.
        endPopup(window, w->dialogResult);
        return 0;
    default:
        return defaultWindowProc(window, message);
    }
}

// The dialog's own procedure sees each message first and a nonzero answer settles it. With 0,
// close and paint get the dialog defaults and the rest goes to defaultWindowProc.
intptr_t dialogWindowProc(WindowId window, const Message& message)
{
    Window* w = findWindow(window);
    if (!w)
        return 0;
    if (w->dialogProc && message.kind != MessageKind::create) {
        const intptr_t handled = w->dialogProc(window, message);
        if (handled != 0)
            return handled;
        // The dialog procedure may have destroyed the window, which would leave the old pointer
        // dangling, so it is looked up again.
        w = findWindow(window);
        if (!w)
            return 0;
    }
    switch (message.kind) {
    case MessageKind::close:
        // An unhandled close ends the dialog as Cancel would.
        endPopup(window, static_cast<int32_t>(DialogResult::cancel));
        return 0;
    case MessageKind::paint: {
        const Rect r = beginPaint(window);
        fillFace(*w, r);
        endPaint(window);
        return 0;
    }
    default:
        return defaultWindowProc(window, message);
    }
}

WindowId createPopup(WindowId owner, const std::string& title, Point clientSize, WindowProc proc)
{
    const Backend& b = backend();
    // The frame's thickness is needed before the window exists, so it is worked out from a
    // stand-alone Window that carries just the popup's style.
    Window probe;
    probe.style = popupStyle;
    const Insets in = frameInsets(probe);
    const int32_t width = clientSize.x + in.left + in.right;
    const int32_t height = clientSize.y + in.top + in.bottom;
    WindowSpec spec;
    // An owner inside another window is replaced by its top-level window, and one that no longer
    // exists by none.
    spec.parent = owner != noWindow && findWindow(owner) ? topLevelOf(owner) : noWindow;
    spec.title = title;
    spec.style = popupStyle;
    // Proposed centred on the screen; the popup hook may move it.
    const int32_t left = (b.screen.x - width) / 2;
    const int32_t top = (b.screen.y - height) / 2;
    spec.rect = {left, top, left + width, top + height};
    spec.proc = proc;
    // Callers must check for noWindow before they touch the popup.
    return createWindowOfKind(spec, WindowKind::dialog);
}

// Returns an index rather than a reference, because a popup opened while this one is running adds
// to the same vector and may move its elements.
size_t logPopup(PopupRecord record)
{
    Backend& b = backend();
    record.openedAt = b.now;
    // Read from the window rather than from the proposed rectangle, so the log has the place the
    // popup really got.
    if (const Window* w = findWindow(record.window))
        record.rect = windowScreenRect(*w);
    b.popups.push_back(std::move(record));
    return b.popups.size() - 1;
}

void closeLog(size_t index, int32_t result)
{
    Backend& b = backend();
    b.popups[index].result = result;
    b.popups[index].closedAt = b.now;
}

// Runs popup modally over owner and returns its result; fallback when the
// loop ended without the popup ending (a quit, or nothing left to happen).
int32_t runModal(WindowId owner, WindowId popup, int32_t fallback)
{
    Backend& b = backend();
    const WindowId ownerTop = owner != noWindow ? topLevelOf(owner) : noWindow;
    // Remembered so that an owner already disabled, for instance by an outer modal popup, is not
    // enabled when this one finishes.
    const bool ownerWasEnabled = ownerTop != noWindow && isWindowEnabled(ownerTop);
    const auto ended = [popup] {
        const Window* w = findWindow(popup);
        // A popup destroyed from within its own handling counts as ended too, otherwise the loop
        // would wait for a window that is gone.
        return !w || w->dialogEnded;
    };
    // A dialog can end itself while handling initDialog. It is then never shown and its owner
    // never disabled, but the clean-up below still runs.
    if (!ended()) {
        // A drag or capture begun in the owner must stop before the owner is disabled, or it would
        // continue beneath the popup.
        cancelModes();
        if (ownerWasEnabled)
            enableWindow(ownerTop, false);
        showWindow(popup, ShowCommand::normal);
        ++b.modalDepth;
        runLoop(ended, true);
        --b.modalDepth;
    }
    const Window* w = findWindow(popup);
    // The result is stored in the window, so it has to be read before destroyWindow.
    const int32_t result = w && w->dialogEnded ? w->dialogResult : fallback;
    // The owner comes back before the popup goes, so it is the one activated.
    if (ownerWasEnabled && findWindow(ownerTop))
        enableWindow(ownerTop, true);
    // Steps and the forced end may still be waiting when a dialog ends early; they are dropped so
    // that they do not fire for a window that is gone.
    dropScheduledFor(popup);
    destroyWindow(popup);
    if (ownerTop != noWindow && findWindow(ownerTop) && isVisible(ownerTop))
        activateWindow(ownerTop);
    return result;
}

// Cuts UTF-8 text after limit characters (0: no limit).
std::string cutToLimit(const std::string& text, int32_t limit)
{
    if (limit <= 0)
        return text;
    int32_t count = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        // Bytes of the form 10xxxxxx continue a character and are not counted, so the cut falls on
        // a character's first byte. With a limit of 2, "aéb" is cut at byte 3, where b starts, and
        // keeps both bytes of é.
        if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80)
            continue;
        if (count == limit)
            return text.substr(0, i);
        ++count;
    }
    return text;
}

// Performs one scripted step when its time comes. A step for an ended dialog, or one naming a
// control the dialog does not have, passes without effect.
void runStep(WindowId dialog, const DialogStep& step)
{
    const Window* d = findWindow(dialog);
    if (!d || d->dialogEnded)
        return;
    const WindowId control = dialogItem(dialog, step.control);
    switch (step.kind) {
    case DialogStep::Kind::click:
        if (control != noWindow)
            clickControl(control);
        break;
    case DialogStep::Kind::setCheck:
        // The user clicks the box only when it shows the other state.
        if (control != noWindow && isDialogButtonChecked(dialog, step.control) != step.checked)
            clickControl(control);
        break;
    case DialogStep::Kind::setText:
        // A disabled control takes no typing. The step replaces the whole text rather than adding
        // to it, cut to the control's limit.
        if (Window* c = findWindow(control); c && effectivelyEnabled(control)) {
            c->title = cutToLimit(step.text, c->editLimit);
            invalidateRect(control, std::nullopt, false);
            Message m;
            m.kind = MessageKind::command;
            m.id = step.control;
            m.value = editChangedNotification;
            m.from = control;
            // The dialog is told as it would be after an edit by the user, so its procedure can
            // react. The handler may destroy the control, so c must not be used after this.
            dispatch(dialog, m);
        }
        break;
    case DialogStep::Kind::escape: {
        Message m;
        // Escape arrives as a close request, which the dialog procedure may answer itself and so
        // keep the dialog open.
        m.kind = MessageKind::close;
        dispatch(dialog, m);
        break;
    }
    case DialogStep::Kind::call:
        if (step.call)
            step.call(dialog);
        break;
    }
}

Window* controlOf(WindowId dialog, int32_t id)
{
    return findWindow(dialogItem(dialog, id));
}

} // namespace

void cancelModes()
{
    Backend& b = backend();
    if (b.capture != noWindow) {
        // The holder is copied first because handling the message may release the capture and
        // change b.capture.
        const WindowId held = b.capture;
        Message m;
        m.kind = MessageKind::cancelMode;
        dispatch(held, m);
        // Cleared again here for a procedure that ignores cancelMode, so the capture is gone
        // whatever the holder did.
        b.capture = noWindow;
    }
    b.gesture = {};
}

} // namespace headless::detail

using namespace headless::detail;
using headless::PopupKind;
using headless::PopupRecord;

DialogResult messageBox(WindowId owner, std::string_view text, std::string_view caption, MessageBoxButtons buttons)
{
    Backend& b = backend();
    // Closing the box answers Cancel where there is one, No where only Yes
    // and No are offered, else OK.
    const DialogResult fallback = buttons == MessageBoxButtons::ok      ? DialogResult::ok
                                  : buttons == MessageBoxButtons::yesNo ? DialogResult::no
                                                                        : DialogResult::cancel;
    // The entry is used up before the window is created, so it is spent even if creation fails.
    const std::optional<headless::ScriptEntry> entry = takeScript(PopupKind::messageBox, 0, text);
    DialogResult answer = fallback;
    if (entry) {
        // An answer the box has no button for counts as closing it.
        const DialogResult a = entry->answer;
        // Cancel scripted for a Yes/No box is not valid, for example, and turns into No.
        const bool valid = buttons == MessageBoxButtons::ok
                               ? a == DialogResult::ok
                               : a == DialogResult::yes || a == DialogResult::no ||
                                     (a == DialogResult::cancel && buttons == MessageBoxButtons::yesNoCancel);
        answer = valid ? a : fallback;
    }

    // Size from the text: six pixels a character, thirteen a line, room for the buttons.
    int32_t lines = 1;
    int32_t longest = 0;
    int32_t current = 0;
    for (const char c : text) {
        if (c == '\n') {
            ++lines;
            current = 0;
        } else if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) {
            // Counts characters rather than bytes by skipping UTF-8 continuation bytes, as
            // cutToLimit does.
            longest = std::max(longest, ++current);
        }
    }
    const int32_t buttonCount = buttons == MessageBoxButtons::ok ? 1 : buttons == MessageBoxButtons::yesNo ? 2 : 3;
    // Gives 102, 183 or 264 pixels for one, two or three buttons.
    const int32_t buttonRow = buttonCount * 81 + 21;
    // A single line of 40 characters asks for 40 × 6 + 36 = 276 pixels, which exceeds even the row
    // of three buttons. The upper bound is itself kept at 180 or more, because std::clamp needs
    // its bounds in order on a very narrow screen.
    const int32_t width = std::clamp(std::max(longest * 6 + 36, buttonRow), 180, std::max(180, b.screen.x * 3 / 4));
    const int32_t height = lines * 13 + 65;

    const WindowId popup = createPopup(owner, std::string(caption), {width, height}, popupProc);
    if (popup == noWindow)
        return fallback;
    // popupProc gives this answer if the box is closed before the scheduled answer arrives.
    findWindow(popup)->dialogResult = static_cast<int32_t>(fallback);
    PopupRecord record;
    record.kind = PopupKind::messageBox;
    record.window = popup;
    record.owner = owner;
    record.text = std::string(text);
    record.caption = std::string(caption);
    record.buttons = buttons;
    record.scripted = entry.has_value();
    const size_t index = logPopup(std::move(record));
    const uint32_t delay = entry ? entry->delayMs : 0;
    // An answer is scheduled even without a script entry, with no delay, so an unexpected box
    // closes with the fallback instead of waiting for a user.
    scheduleFor(popup, b.now + delay, [popup, answer] { endPopup(popup, static_cast<int32_t>(answer)); });
    const int32_t result = runModal(owner, popup, static_cast<int32_t>(fallback));
    closeLog(index, result);
    return static_cast<DialogResult>(result);
}

// Builds the popup and its controls, lets the procedure initialise them, schedules the script's
// steps and then runs the modal loop. The −1 it returns may mean that creation failed, that the
// loop stopped early or that the dialog had to be forced to end.
int32_t runModalDialog(WindowId owner, const DialogTemplate& dialog, DialogProc proc, void* parameter)
{
    Backend& b = backend();
    const std::optional<headless::ScriptEntry> entry = takeScript(PopupKind::dialog, dialog.resourceId, dialog.title);
    const Rect size = dialogUnitsToPixels(dialog.rect);
    // A template with a negative width or height gets an empty client area.
    const WindowId popup = createPopup(owner, dialog.title, {std::max(size.width(), 0), std::max(size.height(), 0)}, dialogWindowProc);
    if (popup == noWindow)
        return -1;
    findWindow(popup)->dialogResourceId = dialog.resourceId;
    for (const DialogControl& c : dialog.controls) {
        WindowSpec spec;
        spec.parent = popup;
        spec.title = c.text;
        spec.style = WindowStyle::child | WindowStyle::visible;
        spec.rect = dialogUnitsToPixels(c.rect);
        spec.controlId = c.id;
        spec.proc = controlProc;
        createWindowOfKind(spec, WindowKind::control, [&](Window& w) {
            w.controlKind = c.kind;
            w.controlStyle = c.style;
        });
    }
    PopupRecord record;
    record.kind = PopupKind::dialog;
    record.window = popup;
    record.owner = owner;
    record.text = dialog.title;
    record.dialogId = dialog.resourceId;
    record.scripted = entry.has_value();
    const size_t index = logPopup(std::move(record));

    Window* w = findWindow(popup);
    // Installed after the controls exist, so the procedure can reach them by id from initDialog on
    // and sees none of the messages sent during creation.
    w->dialogProc = proc;
    w->dialogParameter = parameter;
    Message init;
    init.kind = MessageKind::initDialog;
    init.data = parameter;
    // A nonzero answer asks for the default focus; with 0 the focus stays where the procedure left
    // it.
    const intptr_t focusDefault = dispatch(popup, init);
    // Looked up again because the procedure may have destroyed the dialog while initialising.
    w = findWindow(popup);
    if (w && !w->dialogEnded && focusDefault != 0) {
        // The first control that takes the tab key gets the focus.
        WindowId first = noWindow;
        for (const WindowId c : headless::childWindows(popup)) {
            const Window* cw = findWindow(c);
            if (cw && (cw->controlStyle & ControlStyle::tabStop) && cw->enabled && (cw->style & WindowStyle::visible)) {
                first = c;
                break;
            }
        }
        setFocus(first != noWindow ? first : popup);
    }
    // Checked once more, since moving the focus can run procedures that end or destroy the dialog.
    if (w && findWindow(popup) && !findWindow(popup)->dialogEnded) {
        uint64_t at = b.now;
        if (entry)
            for (const headless::DialogStep& step : entry->steps) {
                // Delays add up, each counted from the step before: delays of 100 and 50 run at
                // 100 and 150 from now, the closing request is also due at 150 and the forced end
                // at 10,150.
                at += step.delayMs;
                scheduleFor(popup, at, [popup, step] { runStep(popup, step); });
            }
        scheduleFor(popup, at, [popup] {
            Message m;
            m.kind = MessageKind::close;
            // Steps often end the dialog themselves, so the close goes only to one that is still
            // open. Without a script entry this is the first thing scheduled and is due at once.
            if (const Window* d = findWindow(popup); d && !d->dialogEnded)
                dispatch(popup, m);
        });
        scheduleFor(popup, at + forcedEndDelay, [popup] { endPopup(popup, -1); });
    }
    const int32_t result = runModal(owner, popup, -1);
    closeLog(index, result);
    return result;
}

// Only marks the dialog as ended. The window still exists when this returns, so a procedure may go
// on using its controls until runModal destroys it.
void endDialog(WindowId dialog, int32_t result) { endPopup(dialog, result); }

WindowId dialogItem(WindowId dialog, int32_t id)
{
    // Looks only at direct children that are controls. If several share an id, the first in the
    // map's order is the one found.
    for (const auto& [cid, w] : backend().windows)
        if (w->parent == dialog && w->kind == WindowKind::control && w->controlId == id)
            return cid;
    return noWindow;
}

void checkDialogButton(WindowId dialog, int32_t id, bool checked)
{
    // Writes the state directly instead of going through clickControl, as a scripted setCheck
    // does, and leaves the control alone if nothing changes.
    if (Window* c = controlOf(dialog, id); c && c->checked != checked) {
        c->checked = checked;
        invalidateRect(c->id, std::nullopt, false);
    }
}

bool isDialogButtonChecked(WindowId dialog, int32_t id)
{
    const Window* c = controlOf(dialog, id);
    return c && c->checked;
}

void setDialogItemText(WindowId dialog, int32_t id, std::string_view text)
{
    if (const WindowId c = dialogItem(dialog, id); c != noWindow)
        setWindowTitle(c, text);
}

std::string dialogItemText(WindowId dialog, int32_t id) { return windowTitle(dialogItem(dialog, id)); }

void enableDialogItem(WindowId dialog, int32_t id, bool enable)
{
    if (const WindowId c = dialogItem(dialog, id); c != noWindow)
        enableWindow(c, enable);
}

void setEditLimit(WindowId dialog, int32_t id, int32_t characters)
{
    // Negative limits become 0, which cutToLimit takes as no limit. Text already in the control is
    // not shortened here; the limit applies to text typed by later steps.
    if (Window* c = controlOf(dialog, id))
        c->editLimit = std::max(characters, 0);
}

void setDialogItemImage(WindowId dialog, int32_t id, const Surface* image)
{
    if (Window* c = controlOf(dialog, id)) {
        // Only the pointer is kept, so the caller must keep the surface alive for as long as the
        // control may draw it.
        c->controlImage = image;
        invalidateRect(c->id, std::nullopt, false);
    }
}

Point dialogBaseUnits() { return dialogBase; }

namespace {

// Both file dialogs: a popup answered from the script with its path (OK)
// or without one (Cancel); the record says which dialog it was and how.
std::optional<std::string> fileDialog(WindowId owner, PopupKind kind, const std::string& title, std::string_view fallbackTitle,
                                      const std::function<void(PopupRecord&)>& describe)
{
    Backend& b = backend();
    // Matched against the caller's own title, not the fallback: with an empty title, an entry that
    // asks for some text does not fit.
    const std::optional<headless::ScriptEntry> entry = takeScript(kind, 0, title);
    const WindowId popup = createPopup(owner, title.empty() ? std::string(fallbackTitle) : title, saveDialogSize, popupProc);
    if (popup == noWindow)
        return std::nullopt;
    findWindow(popup)->dialogResult = static_cast<int32_t>(DialogResult::cancel);
    PopupRecord record;
    record.kind = kind;
    record.window = popup;
    record.owner = owner;
    record.text = title;
    record.scripted = entry.has_value();
    // Adds the options of the particular dialog while the record is still local, since it is moved
    // into the log next.
    describe(record);
    const size_t index = logPopup(std::move(record));
    const std::optional<std::string> path = entry ? entry->path : std::nullopt;
    // No entry, or an entry without a path, is a cancelled dialog.
    const int32_t answer = static_cast<int32_t>(path ? DialogResult::ok : DialogResult::cancel);
    scheduleFor(popup, b.now + (entry ? entry->delayMs : 0), [popup, answer] { endPopup(popup, answer); });
    const int32_t result = runModal(owner, popup, static_cast<int32_t>(DialogResult::cancel));
    closeLog(index, result);
    if (result != static_cast<int32_t>(DialogResult::ok))
        return std::nullopt;
    // The path is logged only once the dialog has really ended with OK; had it been closed
    // earlier, the record would show Cancel and no path from here.
    b.popups[index].path = path;
    return path;
}

} // namespace

std::optional<std::string> saveFileDialog(WindowId owner, const SaveFileOptions& options)
{
    return fileDialog(owner, PopupKind::saveFile, options.title, "Save As",
                      [&](PopupRecord& record) { record.saveOptions = options; });
}

std::optional<std::string> openFileDialog(WindowId owner, const OpenFileOptions& options)
{
    return fileDialog(owner, PopupKind::openFile, options.title, "Open",
                      [&](PopupRecord& record) { record.openOptions = options; });
}

std::optional<PrinterPage> printDialog(WindowId owner)
{
    Backend& b = backend();
    const std::optional<headless::ScriptEntry> entry = takeScript(PopupKind::print, 0, "Print");
    const WindowId popup = createPopup(owner, "Print", printDialogSize, popupProc);
    if (popup == noWindow)
        return std::nullopt;
    // The answer for a dialog closed before its scheduled one, as in fileDialog.
    findWindow(popup)->dialogResult = static_cast<int32_t>(DialogResult::cancel);
    PopupRecord record;
    record.kind = PopupKind::print;
    record.window = popup;
    record.owner = owner;
    record.text = "Print";
    record.scripted = entry.has_value();
    const size_t index = logPopup(std::move(record));
    std::optional<PrinterPage> page = entry ? entry->page : std::nullopt;
    if (page && (page->width <= 0 || page->height <= 0 || page->dpiX <= 0 || page->dpiY <= 0))
        page.reset(); // a page that cannot exist is a cancelled dialog
    const int32_t answer = static_cast<int32_t>(page ? DialogResult::ok : DialogResult::cancel);
    scheduleFor(popup, b.now + (entry ? entry->delayMs : 0), [popup, answer] { endPopup(popup, answer); });
    const int32_t result = runModal(owner, popup, static_cast<int32_t>(DialogResult::cancel));
    closeLog(index, result);
    if (result != static_cast<int32_t>(DialogResult::ok))
        return std::nullopt;
    // The backend's printer page changes only on OK, so a cancelled dialog leaves the one from an
    // earlier print dialog in place.
    b.printer = page;
    b.popups[index].page = page;
    return page;
}

// Only the pointer is stored, so the hook must outlive its use by later popups.
void setPopupHook(const PopupHook* hook) { backend().hook = hook; }

// For this and the helpers below, the delay counts from the preceding step, or from the scheduling
// of the script for the first one.
headless::DialogStep headless::clickAfter(uint32_t delayMs, int32_t control)
{
    DialogStep s;
    s.kind = DialogStep::Kind::click;
    s.delayMs = delayMs;
    s.control = control;
    return s;
}

// Names the wanted state, not a click: runStep leaves a box alone that already shows it.
headless::DialogStep headless::setCheckAfter(uint32_t delayMs, int32_t control, bool checked)
{
    DialogStep s;
    s.kind = DialogStep::Kind::setCheck;
    s.delayMs = delayMs;
    s.control = control;
    s.checked = checked;
    return s;
}

// The text replaces what the control holds and is subject to its edit limit.
headless::DialogStep headless::typeAfter(uint32_t delayMs, int32_t control, std::string text)
{
    DialogStep s;
    s.kind = DialogStep::Kind::setText;
    s.delayMs = delayMs;
    s.control = control;
    s.text = std::move(text);
    return s;
}

headless::DialogStep headless::escapeAfter(uint32_t delayMs)
{
    DialogStep s;
    s.kind = DialogStep::Kind::escape;
    s.delayMs = delayMs;
    return s;
}

// The function gets the dialog's id and may do anything a test needs, even end the dialog, after
// which the remaining steps have no effect.
headless::DialogStep headless::callAfter(uint32_t delayMs, std::function<void(WindowId)> call)
{
    DialogStep s;
    s.kind = DialogStep::Kind::call;
    s.delayMs = delayMs;
    s.call = std::move(call);
    return s;
}

// Entries join the back and are taken from the front, so popups must be expected in the order they
// will open.
void headless::expect(ScriptEntry entry) { backend().script.push_back(std::move(entry)); }

// An answer without a matching button counts as closing the box, and an empty textContains accepts
// any text.
void headless::expectMessageBox(DialogResult answer, std::string textContains)
{
    ScriptEntry e;
    e.kind = PopupKind::messageBox;
    e.answer = answer;
    e.textContains = std::move(textContains);
    expect(std::move(e));
}

// An id of 0 fits any template dialog. With no steps the dialog is simply asked to close as soon
// as its loop runs.
void headless::expectDialog(int32_t dialogId, std::vector<DialogStep> steps)
{
    ScriptEntry e;
    e.kind = PopupKind::dialog;
    e.dialogId = dialogId;
    e.steps = std::move(steps);
    expect(std::move(e));
}

// Passing no path makes the dialog end as cancelled; the same holds for expectOpenFile.
void headless::expectSaveFile(std::optional<std::string> path)
{
    ScriptEntry e;
    e.kind = PopupKind::saveFile;
    e.path = std::move(path);
    expect(std::move(e));
}

void headless::expectOpenFile(std::optional<std::string> path)
{
    ScriptEntry e;
    e.kind = PopupKind::openFile;
    e.path = std::move(path);
    expect(std::move(e));
}

// A page with a width, height or resolution of 0 or less is treated like no page, which is Cancel.
void headless::expectPrint(std::optional<PrinterPage> page)
{
    ScriptEntry e;
    e.kind = PopupKind::print;
    e.page = page;
    expect(std::move(e));
}

// Anything above 0 at the end of a test means that an expected popup never came, or that the front
// entry did not fit and held back those behind it.
size_t headless::scriptEntriesLeft() { return backend().script.size(); }

// Refers to the live log, in the order the popups opened. One that is still open has its record
// already, but its result and closing time are filled in only when it ends.
const std::vector<PopupRecord>& headless::popupLog() { return backend().popups; }
