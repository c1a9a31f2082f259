// dialogsTest.cpp: modal dialogs, message boxes and the file and print dialogs answered from the script, and their log.
#include "tests/platform/testSupport.h"

#include <algorithm>

namespace {

using headless::PopupKind;

// A dialog like the finish dialog: a check box, a button that ends it with
// the box's state, a ripple timer.
DialogTemplate finishTemplate()
{
    DialogTemplate t;
    t.resourceId = 101;
    t.title = "Tilvern Solver";
    // Rectangles are left, top, right, bottom, hence the "start + size" sums. They are in dialog
    // units: with a base of (6, 13), x scales by 6/4 and y by 13/8, so 322 × 126 becomes 483 × 205
    // pixels after rounding.
    t.rect = {22, 17, 22 + 322, 17 + 126};
    t.controls = {
        {1002, ControlKind::image, {6, 3, 6 + 126, 3 + 117}, "", ControlStyle::centreImage},
        {1005, ControlKind::checkBox, {211, 88, 211 + 77, 88 + 10}, "&Delete saved game", ControlStyle::tabStop},
        {1004, ControlKind::pushButton, {211, 106, 211 + 50, 106 + 14}, "&Save Image", ControlStyle::tabStop},
        {2, ControlKind::defaultPushButton, {265, 106, 265 + 50, 106 + 14}, "OK", ControlStyle::tabStop},
    };
    return t;
}

// What finishProc saw, for the tests to check afterwards. It lives outside the procedure because
// that is a plain function with no state of its own.
struct DialogLog {
    std::vector<MessageKind> kinds;
    std::vector<int32_t> commands;
    int timers = 0;
    void* parameter = nullptr;
};
// The one log outlives a test, so SetUp clears it, and a test that runs several dialogs clears it
// again between them where it needs a fresh count.
DialogLog& dialogLog()
{
    static DialogLog log;
    return log;
}

// The kind is logged before the switch, so messages the procedure doesn't handle, such as destroy,
// show up too. It returns 1 for what it handled and 0 to leave the rest to the default handling.
intptr_t finishProc(WindowId dialog, const Message& m)
{
    DialogLog& log = dialogLog();
    log.kinds.push_back(m.kind);
    switch (m.kind) {
    case MessageKind::initDialog:
        log.parameter = m.data;
        // Checking the box from code is expected to send no command: the first test logs 1005
        // once, for the scripted change, and not for this call.
        checkDialogButton(dialog, 1005, true);
        setTimer(dialog, 1, 50);
        return 1;
    case MessageKind::timer:
        ++log.timers;
        return 1;
    case MessageKind::command:
        log.commands.push_back(m.id);
        // OK doesn't end the dialog itself but posts a close request, so the button and a plain
        // close share one exit that computes the result. Being posted, the request is handled
        // after this command has returned.
        if (m.id == 2) {
            Message close;
            close.kind = MessageKind::close;
            postMessage(dialog, close);
        }
        return 1;
    case MessageKind::close:
        killTimer(dialog, 1);
        // The box is read while the dialog still exists, and its state becomes the result of
        // runModalDialog: 1 for checked, 0 for unchecked.
        endDialog(dialog, isDialogButtonChecked(dialog, 1005) ? 1 : 0);
        return 1;
    default:
        return 0;
    }
}

class Dialogs : public HeadlessTest {
protected:
    void SetUp() override
    {
        HeadlessTest::SetUp();
        // The log is static, so without this reset the counts and the commands of the previous
        // test would leak into this one.
        dialogLog() = {};
        owner = makeWindow(WindowStyle::overlapped | WindowStyle::visible, {0, 0, 800, 600});
        // Lets the messages from creating the owner run out before a test starts its own.
        headless::runUntilIdle();
    }
    WindowId owner = noWindow;
};

TEST_F(Dialogs, AScriptedClickEndsTheDialogWhileItsTimerRuns)
{
    bool ownerDisabledMeanwhile = false;
    Rect checkBoxRect;
    // The delays add up, each counting from the step before: uncheck at 100 ms, look around at 100
    // ms, click OK at 500 ms. The callback may capture locals by reference because it runs inside
    // runModalDialog, while they are still alive.
    headless::expectDialog(101, {
                                    headless::setCheckAfter(100, 1005, false),
                                    headless::callAfter(0, [&](WindowId dialog) {
                                        ownerDisabledMeanwhile = !isWindowEnabled(owner);
                                        checkBoxRect = windowRect(dialogItem(dialog, 1005));
                                    }),
                                    headless::clickAfter(400, 2),
                                });
    int parameter = 0;
    const uint64_t start = headless::now();
    const int32_t result = runModalDialog(owner, finishTemplate(), finishProc, &parameter);
    EXPECT_EQ(result, 0); // the box was unchecked before OK
    EXPECT_EQ(headless::now() - start, 500u);
    // The 50 ms timer fires at 50, 100 and so on up to 500. The tenth tick falls on the same
    // millisecond as the click on OK and is still expected to arrive before the timer is killed.
    EXPECT_EQ(dialogLog().timers, 10);
    EXPECT_EQ(dialogLog().parameter, &parameter);
    EXPECT_EQ(dialogLog().commands, (std::vector<int32_t>{1005, 2}));
    EXPECT_EQ(dialogLog().kinds.front(), MessageKind::initDialog);
    // The procedure must still be called after endDialog, since destroy is the last message it
    // gets.
    EXPECT_EQ(dialogLog().kinds.back(), MessageKind::destroy);
    EXPECT_TRUE(ownerDisabledMeanwhile);
    EXPECT_TRUE(isWindowEnabled(owner));
    EXPECT_EQ(headless::activeWindow(), owner);
    EXPECT_EQ(headless::scriptEntriesLeft(), 0u);

    // Laid out in dialog units of (6, 13): the client is 483 × 205, centred on the screen.
    const std::vector<headless::PopupRecord>& log = headless::popupLog();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].kind, PopupKind::dialog);
    EXPECT_EQ(log[0].dialogId, 101);
    EXPECT_EQ(log[0].text, "Tilvern Solver");
    EXPECT_TRUE(log[0].scripted);
    EXPECT_EQ(log[0].result, 0);
    // The frame adds 4 pixels on either side, and 23 above and 4 below the client, which makes 491
    // × 232. Centred on 1920 × 1080, that puts the left edge at 714 and the top at 424.
    const int32_t width = 483 + 8;
    const int32_t height = 205 + 27;
    EXPECT_EQ(log[0].rect, (Rect{(1920 - width) / 2, (1080 - height) / 2, (1920 + width) / 2, (1080 - height) / 2 + height}));
    const Point client{log[0].rect.left + 4, log[0].rect.top + 23};
    // Position and size are converted separately and then added: left 211 gives 316.5, rounded to
    // 317, and width 77 gives 115.5, rounded to 116, so the right edge is 433. Converting the
    // right edge of 288 units directly would give 432.
    EXPECT_EQ(checkBoxRect, (Rect{client.x + 317, client.y + 143, client.x + 433, client.y + 159}));
}

TEST_F(Dialogs, AnUnscriptedDialogIsClosedAsByEscape)
{
    const int32_t result = runModalDialog(owner, finishTemplate(), finishProc, nullptr);
    EXPECT_EQ(result, 1); // closed with the box still checked
    ASSERT_EQ(headless::popupLog().size(), 1u);
    EXPECT_FALSE(headless::popupLog()[0].scripted);
    // Without a script the dialog is closed before any time passes, so even the first 50 ms tick
    // never comes.
    EXPECT_EQ(dialogLog().timers, 0);

    // A procedure that ignores the close request still gets its dialog ended.
    const DialogProc ignoring = [](WindowId, const Message&) -> intptr_t { return 0; };
    // Returning 0 to the close request leaves it to the default handling, which ends the dialog as
    // cancelled.
    EXPECT_EQ(runModalDialog(owner, finishTemplate(), ignoring, nullptr), static_cast<int32_t>(DialogResult::cancel));
    const DialogProc stubborn = [](WindowId, const Message& m) -> intptr_t { return m.kind == MessageKind::close ? 1 : 0; };
    // This procedure claims to have handled the close but never calls endDialog. The run must not
    // hang on it, and reports -1 instead of a button's result.
    EXPECT_EQ(runModalDialog(owner, finishTemplate(), stubborn, nullptr), -1);
}

TEST_F(Dialogs, KeysInADialogCloseItOrPressTheDefaultButton)
{
    // Key 13 is Enter. It must press the default button, which is why command 2 is logged, and the
    // box is still checked, so the result is 1.
    headless::expectDialog(101, {headless::callAfter(10, [](WindowId) { headless::keyDown(static_cast<Key>(13)); })});
    EXPECT_EQ(runModalDialog(owner, finishTemplate(), finishProc, nullptr), 1);
    EXPECT_EQ(dialogLog().commands, std::vector<int32_t>{2});
    dialogLog() = {};
    // The box is unchecked first so that the result of 0 shows that Escape went through
    // finishProc's close branch and its reading of the box.
    headless::expectDialog(101, {headless::setCheckAfter(0, 1005, false), headless::callAfter(10, [](WindowId) {
                                     headless::keyDown(Key::escape);
                                 })});
    EXPECT_EQ(runModalDialog(owner, finishTemplate(), finishProc, nullptr), 0);
}

TEST_F(Dialogs, ItemsKeepTextChecksImagesAndLimits)
{
    DialogTemplate t;
    t.resourceId = 103;
    t.title = "Print Picture";
    t.rect = {0, 0, 186, 79};
    t.controls = {
        {1007, ControlKind::edit, {37, 7, 37 + 142, 7 + 14}, "", ControlStyle::border | ControlStyle::tabStop},
        {1009, ControlKind::checkBox, {37, 27, 37 + 55, 27 + 10}, "&Print caption", ControlStyle::tabStop},
        {1, ControlKind::pushButton, {74, 58, 74 + 50, 58 + 14}, "OK", ControlStyle::tabStop},
        {1002, ControlKind::image, {0, 0, 20, 20}, "", ControlStyle::sunken | ControlStyle::centreImage},
    };
    // These are static because the procedure below captures nothing, and a lambda without captures
    // can still use static locals.
    static std::string typed;
    static bool editEnabled = true;
    static Surface picture;
    createSurface(picture, 8, 8, 32);
    fillRect(picture, surfaceRect(picture), 0x00ABCDEF);
    const DialogProc proc = [](WindowId d, const Message& m) -> intptr_t {
        if (m.kind == MessageKind::initDialog) {
            setEditLimit(d, 1007, 5);
            checkDialogButton(d, 1009, true);
            setDialogItemImage(d, 1002, &picture);
            return 1;
        }
        // The click has already toggled the box when its command arrives. It starts checked, so
        // the one scripted click unchecks it and disables the edit field.
        if (m.kind == MessageKind::command && m.id == 1009)
            enableDialogItem(d, 1007, isDialogButtonChecked(d, 1009));
        if (m.kind == MessageKind::command && m.id == 1) {
            // The items are read before endDialog, while they still exist. Text typed earlier must
            // survive the disabling of its field.
            typed = dialogItemText(d, 1007);
            editEnabled = isWindowEnabled(dialogItem(d, 1007));
            endDialog(d, 1);
        }
        return 0;
    };
    uint32_t shownCentre = 0;
    headless::expectDialog(103, {
                                    headless::typeAfter(0, 1007, "Sunset über dem Meer"),
                                    headless::clickAfter(0, 1009),
                                    headless::callAfter(0, [&](WindowId d) {
                                        const WindowId image = dialogItem(d, 1002);
                                        // 20 × 20 units are 30 × 33 pixels, the height rounded up
                                        // from 32.5. The sunken edge takes one pixel from each
                                        // side, leaving 28 × 31.
                                        EXPECT_EQ(clientRect(image), (Rect{0, 0, 28, 31}));
                                        // Paints the image now, so that the pixel read next comes
                                        // from a finished drawing. The 8 × 8 picture sits in the
                                        // middle of the 28 × 31 client, and the point (15, 16)
                                        // lies well within it.
                                        updateWindow(image);
                                        shownCentre = headless::shownPixel(image, {15, 16});
                                        // Clicking the check box is expected to leave the focus on
                                        // the edit field.
                                        EXPECT_EQ(focusWindow(), dialogItem(d, 1007));
                                    }),
                                    headless::clickAfter(0, 1),
                                });
    EXPECT_EQ(runModalDialog(owner, t, proc, nullptr), 1);
    EXPECT_EQ(typed, "Sunse"); // cut at the limit of five characters
    EXPECT_FALSE(editEnabled);
    EXPECT_EQ(shownCentre, 0x00ABCDEFu);
    EXPECT_EQ(dialogBaseUnits(), (Point{6, 13}));
    // The dialog was handed a pointer to this surface, so it is freed after the modal run has
    // ended.
    freeSurface(picture);
}

TEST_F(Dialogs, MessageBoxesAnswerFromTheScriptOrSafely)
{
    // An empty scripted answer means that no entry is queued and the box must choose for itself.
    // usesEntry tells the two apart where the result is the same, as with a scripted and an
    // unscripted cancel.
    struct Case {
        const char* name;
        MessageBoxButtons buttons;
        std::optional<DialogResult> scripted;
        DialogResult expected;
        bool usesEntry;
    };
    // An answer the box has no button for still uses up its entry but falls back to the box's own
    // safe answer: yes on an OK box gives ok, and cancel on a yes-or-no box gives no.
    const Case cases[] = {
        {"yes", MessageBoxButtons::yesNoCancel, DialogResult::yes, DialogResult::yes, true},
        {"no", MessageBoxButtons::yesNoCancel, DialogResult::no, DialogResult::no, true},
        {"cancel", MessageBoxButtons::yesNoCancel, DialogResult::cancel, DialogResult::cancel, true},
        {"ok box", MessageBoxButtons::ok, DialogResult::ok, DialogResult::ok, true},
        {"unscripted question", MessageBoxButtons::yesNoCancel, std::nullopt, DialogResult::cancel, false},
        {"unscripted ok box", MessageBoxButtons::ok, std::nullopt, DialogResult::ok, false},
        {"an answer the box lacks", MessageBoxButtons::ok, DialogResult::yes, DialogResult::ok, true},
        {"yes of yes or no", MessageBoxButtons::yesNo, DialogResult::yes, DialogResult::yes, true},
        {"closing yes or no", MessageBoxButtons::yesNo, DialogResult::cancel, DialogResult::no, true},
        {"unscripted yes or no", MessageBoxButtons::yesNo, std::nullopt, DialogResult::no, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.scripted)
            headless::expectMessageBox(*c.scripted);
        // The log grows through the loop, so the check is for one more record than before, not for
        // a fixed number.
        const size_t before = headless::popupLog().size();
        EXPECT_EQ(messageBox(owner, "The picture is larger than page.", "Tilvern Solver", c.buttons), c.expected);
        EXPECT_EQ(headless::scriptEntriesLeft(), 0u);
        ASSERT_EQ(headless::popupLog().size(), before + 1);
        const headless::PopupRecord& r = headless::popupLog().back();
        EXPECT_EQ(r.kind, PopupKind::messageBox);
        EXPECT_EQ(r.text, "The picture is larger than page.");
        EXPECT_EQ(r.caption, "Tilvern Solver");
        EXPECT_EQ(r.scripted, c.usesEntry);
        EXPECT_EQ(r.result, static_cast<int32_t>(c.expected));
        EXPECT_FALSE(windowExists(r.window));
    }
    // An entry for another popup stays for the popup it was meant for.
    headless::expectMessageBox(DialogResult::yes, "time is up");
    // The entry's text is looked for inside the box's text. "Something else" lacks "time is up",
    // so this box is answered as unscripted and the entry waits for the next one, which contains
    // it.
    EXPECT_EQ(messageBox(owner, "Something else", "", MessageBoxButtons::yesNoCancel), DialogResult::cancel);
    EXPECT_EQ(headless::scriptEntriesLeft(), 1u);
    EXPECT_EQ(messageBox(owner, "Your time is up.", "", MessageBoxButtons::yesNoCancel), DialogResult::yes);
}

TEST_F(Dialogs, AMessageBoxLetsTheQueueRunAndEndsAGestureFirst)
{
    const WindowId child = makeWindow(WindowStyle::child | WindowStyle::visible, {0, 0, 100, 100}, owner);
    headless::runUntilIdle();
    // Stands for a drag in progress, which the message box has to break off.
    setCapture(child);
    Message user;
    user.kind = MessageKind::user;
    postMessage(child, user);
    setTimer(child, 1, 100);
    headless::ScriptEntry entry;
    entry.kind = PopupKind::messageBox;
    entry.answer = DialogResult::ok;
    entry.delayMs = 250;
    headless::expect(entry);
    // Clears what was recorded while setting up, so that the first message found below is the
    // first one the box caused.
    clearRecorded();
    messageBox(child, "Your time is up.", "Tilvern Solver", MessageBoxButtons::ok);
    // The capture has to be cancelled before the queue runs: the user message was posted earlier,
    // yet cancelMode must come first.
    EXPECT_EQ(kindsFor(child).front(), MessageKind::cancelMode);
    EXPECT_EQ(captureWindow(), noWindow);
    EXPECT_EQ(messagesOf(child, MessageKind::user).size(), 1u);
    // With a 100 ms timer and an answer after 250 ms, ticks fall at 100 and 200. The next would be
    // at 300, after the box has closed.
    EXPECT_EQ(messagesOf(child, MessageKind::timer).size(), 2u);
    EXPECT_EQ(headless::popupLog().back().closedAt - headless::popupLog().back().openedAt, 250u);
}

TEST_F(Dialogs, ThePopupHookPlacesEveryPopup)
{
    static WindowId reference = noWindow;
    static std::vector<WindowId> gone;
    // Static vectors keep their contents between runs in one process, so this one is emptied
    // before use.
    gone.clear();
    // The first function may change the rectangle a popup is about to take, and the second is told
    // when a popup has gone. Neither captures anything, hence the static reference and list.
    static const PopupHook hook{
        [](WindowId, Rect& rect) {
            // Centre over the reference window, kept on the screen.
            const Rect ref = windowRect(reference);
            const int32_t w = rect.width();
            const int32_t h = rect.height();
            // For example, a popup 300 wide over the 200 wide owner at 0 would start at (200 -
            // 300) / 2 = -50, and is moved to 0.
            int32_t x = std::max(ref.left + (ref.width() - w) / 2, 0);
            int32_t y = std::max(ref.top + (ref.height() - h) / 2, 0);
            x = std::min(x, screenSize().x - w);
            y = std::min(y, screenSize().y - h);
            rect = {x, y, x + w, y + h};
        },
        [](WindowId popup) { gone.push_back(popup); },
    };
    moveWindow(owner, {0, 0, 200, 100}, true);
    reference = owner;
    setPopupHook(&hook);
    messageBox(owner, "A text of some length that is wider than half the owner", "", MessageBoxButtons::ok);
    headless::expectSaveFile(std::string("/tmp/x/picture"));
    saveFileDialog(owner, {});
    // The hook is shared by all popups, so it is taken out again before other tests open theirs.
    setPopupHook(nullptr);
    const std::vector<headless::PopupRecord>& log = headless::popupLog();
    ASSERT_EQ(log.size(), 2u);
    // Wider than the space left of the owner's centre: pushed back to the left edge.
    EXPECT_EQ(log[0].rect.left, 0);
    EXPECT_EQ(log[0].rect.top, 0);
    EXPECT_EQ(log[1].rect.left, 0);
    // One call for each popup, in the order they closed, with the same window ids as in the log.
    EXPECT_EQ(gone, (std::vector<WindowId>{log[0].window, log[1].window}));
}

TEST_F(Dialogs, FileAndPrintDialogsAnswerFromTheScript)
{
    SaveFileOptions options;
    options.title = "Save Image";
    options.filterName = "JPEG files (*.jpg)";
    options.filterPattern = "*.jpg";
    options.defaultExtension = "jpg";
    headless::expectSaveFile(std::string("/tmp/x/picture"));
    // The scripted path comes back as it was given: the default extension "jpg" isn't appended.
    EXPECT_EQ(saveFileDialog(owner, options), std::optional<std::string>("/tmp/x/picture"));
    headless::expectSaveFile(std::nullopt);
    // A scripted cancel and a missing entry return the same empty result, so the scripted flags
    // checked below are what distinguishes them.
    EXPECT_EQ(saveFileDialog(owner, options), std::nullopt);
    EXPECT_EQ(saveFileDialog(owner, options), std::nullopt); // unscripted: cancelled
    // Held by reference, so it also shows popups opened later: log[3] below is the first open
    // dialog, added after this line.
    const std::vector<headless::PopupRecord>& log = headless::popupLog();
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[0].saveOptions.filterPattern, "*.jpg");
    EXPECT_EQ(log[0].text, "Save Image");
    EXPECT_EQ(log[0].path, std::optional<std::string>("/tmp/x/picture"));
    EXPECT_TRUE(log[1].scripted);
    EXPECT_FALSE(log[2].scripted);

    headless::expectOpenFile(std::string("/tmp/x/picture.png"));
    EXPECT_EQ(openFileDialog(owner, OpenFileOptions{}), std::optional<std::string>("/tmp/x/picture.png"));
    EXPECT_EQ(openFileDialog(owner, OpenFileOptions{}), std::nullopt); // unscripted: cancelled
    EXPECT_EQ(log[3].kind, PopupKind::openFile);

    headless::expectPrint(PrinterPage{4800, 6600, 600, 600});
    const std::optional<PrinterPage> page = printDialog(owner);
    ASSERT_TRUE(page);
    // At 600 dots per inch, 4800 × 6600 is a page area of 8 × 11 inches.
    EXPECT_EQ(page->width, 4800);
    EXPECT_EQ(page->dpiY, 600);
    headless::expectPrint(std::nullopt);
    EXPECT_FALSE(printDialog(owner));
    EXPECT_FALSE(printDialog(owner));
    EXPECT_EQ(headless::popupLog().back().kind, PopupKind::print);
}

} // namespace
