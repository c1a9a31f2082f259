// dialogsTest.cpp: dialogs from templates, message boxes centred by the popup hook, and the save-file dialog.
#include "tests/platform_qt/helpers.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

using namespace qtTest;

namespace {

// The print dialog's template, as the resources give it.
DialogTemplate printTemplate()
{
    DialogTemplate t;
    t.title = "Print Picture";
    t.rect = {0, 0, 186, 79};
    // Each rectangle gives left, top, right and bottom in dialog units, not pixels or sizes: the
    // edit field {37, 7, 179, 21} is 142 units wide and 14 high. The ids tie the controls to the
    // tests, which look up 1007, 1008, 1009 and 2 by number.
    t.controls = {
        {-1, ControlKind::label, {7, 9, 34, 17}, "&Caption:", ControlStyle::group},
        {1007, ControlKind::edit, {37, 7, 179, 21}, "", ControlStyle::border | ControlStyle::tabStop | ControlStyle::autoScroll},
        {1009, ControlKind::checkBox, {37, 27, 92, 37}, "&Print caption", ControlStyle::tabStop},
        {1008, ControlKind::checkBox, {37, 41, 128, 51}, "&Stretch pictures to page", ControlStyle::tabStop},
        {1, ControlKind::pushButton, {74, 58, 124, 72}, "OK", ControlStyle::tabStop},
        {2, ControlKind::pushButton, {129, 58, 179, 72}, "Cancel", ControlStyle::tabStop},
    };
    return t;
}

// The record of one dialog run and the script that drives it. A test sets react before
// runModalDialog and reads the other fields afterwards. The caption and the check state are copied
// at destroy, because the controls can no longer be asked once the dialog has gone.
struct DialogRun {
    std::vector<Message> messages;
    std::function<intptr_t(WindowId, const Message&)> react;
    std::string captionAtDestroy;
    bool stretchAtDestroy = false;
    void* parameter = nullptr;
};

// dialogProc is a plain function and finds its record through this pointer, which it follows
// without a check. It is set only between the fixture's SetUp and TearDown, so dialogs must run
// within a test body.
DialogRun* run = nullptr;

// Records the message first, so that even one whose reaction ends the dialog is in the list, and
// then passes it to the test's react. A result of 0, also given when react is empty, leaves the
// message to the default handling; the close cases below depend on that.
intptr_t dialogProc(WindowId dialog, const Message& m)
{
    run->messages.push_back(m);
    if (m.kind == MessageKind::initDialog)
        run->parameter = m.data;
    if (m.kind == MessageKind::destroy) {
        // The controls still answer while the dialog goes.
        run->captionAtDestroy = dialogItemText(dialog, 1007);
        run->stretchAtDestroy = isDialogButtonChecked(dialog, 1008);
    }
    return run->react ? run->react(dialog, m) : 0;
}

class Dialogs : public QtTest {
protected:
    void SetUp() override
    {
        // The base class empties the message log, so it has to run before the owner is made; the
        // owner's first activation messages then stay in the log for the activation test.
        QtTest::SetUp();
        owner = makeTopLevel({100, 80, 600, 480});
        state = DialogRun{};
        // Tests assign a fresh DialogRun to state between runs. That replaces the contents and not
        // the object, so this pointer stays valid.
        run = &state;
    }
    void TearDown() override
    {
        run = nullptr;
        QtTest::TearDown();
    }

    WindowId owner = noWindow;
    DialogRun state;
};

// Multiplies before dividing and rounds to the nearest integer, halves away from zero: 6 * 7 / 4
// is 10.5 and gives 11, while 179 * 7 / 4 is 313.25 and gives 313.
int32_t mulDiv(int32_t a, int32_t b, int32_t c)
{
    return static_cast<int32_t>(std::lround(static_cast<double>(a) * b / c));
}

TEST_F(Dialogs, ATemplateDialogRunsUntilEndDialog)
{
    int parameter = 0;
    bool ownerDisabled = false;
    Rect editRect{};
    // runModalDialog blocks until the dialog ends, so the test can act only from inside the
    // procedure. initDialog prepares the controls and starts a timer; the first tick, when the
    // modal loop is running, does the checks and the input.
    state.react = [&](WindowId dialog, const Message& m) -> intptr_t {
        if (m.kind == MessageKind::initDialog) {
            // Box 1009 is set here and 1008 is left alone, so 1008 starts unchecked and the later
            // click has to turn it on for stretchAtDestroy to be true.
            checkDialogButton(dialog, 1009, true);
            setEditLimit(dialog, 1007, 6);
            setTimer(dialog, 1, 10);
            return 1;
        }
        if (m.kind == MessageKind::timer) {
            // Stopped before anything else, so that the script runs once even if a later step lets
            // more messages in.
            killTimer(dialog, 1);
            ownerDisabled = !isWindowEnabled(owner);
            // Measured now because the control is gone when runModalDialog returns; the size is
            // compared after the run.
            editRect = windowRect(dialogItem(dialog, 1007));
            qtTesting::typeIntoDialogItem(dialog, 1007, "Evening Glow");
            qtTesting::clickDialogItem(dialog, 1008); // an automatic check box toggles itself
            endDialog(dialog, 42);
            return 1;
        }
        return 0;
    };
    const int32_t result = runModalDialog(owner, printTemplate(), dialogProc, &parameter);
    EXPECT_EQ(result, 42);
    EXPECT_EQ(state.parameter, &parameter);
    EXPECT_TRUE(ownerDisabled);
    EXPECT_TRUE(isWindowEnabled(owner));
    EXPECT_EQ(state.captionAtDestroy, "Evenin"); // the limit keeps six characters
    EXPECT_TRUE(state.stretchAtDestroy);
    ASSERT_FALSE(state.messages.empty());
    EXPECT_EQ(state.messages.front().kind, MessageKind::initDialog);
    EXPECT_EQ(state.messages.back().kind, MessageKind::destroy);
    bool clicked = false;
    // Clicking the check box must do both things: toggle it and tell the procedure with a command
    // that carries its id.
    for (const Message& m : state.messages)
        clicked = clicked || (m.kind == MessageKind::command && m.id == 1008);
    EXPECT_TRUE(clicked);
    // Laid out in dialog units of the UI font.
    const Point base = dialogBaseUnits();
    // Left and right edges are scaled and rounded separately, then subtracted. With a base width
    // of 7 that is 313 - 65 = 248, whereas scaling the width of 142 units at once would give 248.5
    // and round to 249.
    EXPECT_EQ(editRect.width(), mulDiv(179, base.x, 4) - mulDiv(37, base.x, 4));
    EXPECT_EQ(editRect.height(), mulDiv(21, base.y, 8) - mulDiv(7, base.y, 8));
}

TEST_F(Dialogs, EscapeAndTheCloseBoxAreCloseRequests)
{
    struct Case {
        const char* name;
        bool useEscape;
        bool procHandlesClose;
        int32_t result;
    };
    // The default result 2 is the id of the template's Cancel button. The last case uses 77, which
    // no button has, so that result can come only from the procedure's own endDialog.
    const Case cases[] = {
        {"Escape, left to the default", true, false, 2},
        {"the close box, left to the default", false, false, 2},
        {"Escape, handled by the procedure", true, true, 77},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the messages of the case before, which would otherwise add to the count of close
        // requests, and has to come before react is set because react lives in state too.
        state = DialogRun{};
        state.react = [&](WindowId dialog, const Message& m) -> intptr_t {
            if (m.kind == MessageKind::initDialog)
                setTimer(dialog, 1, 10);
            if (m.kind == MessageKind::timer) {
                killTimer(dialog, 1);
                const WindowId popup = qtTesting::activeModalPopup();
                EXPECT_EQ(popup, dialog);
                if (c.useEscape)
                    qtTesting::pressKeyInPopup(popup, Key::escape);
                else
                    qtTesting::closePopupWithCloseBox(popup);
            }
            // Returning 1 marks the request as handled, so the default does not end the dialog
            // with 2 after endDialog has already given it 77.
            if (m.kind == MessageKind::close && c.procHandlesClose) {
                endDialog(dialog, 77);
                return 1;
            }
            return 0;
        };
        EXPECT_EQ(runModalDialog(owner, printTemplate(), dialogProc, nullptr), c.result);
        size_t closes = 0;
        for (const Message& m : state.messages)
            closes += m.kind == MessageKind::close ? 1 : 0;
        // One request whichever way it was made: Escape and the close box both reach the procedure
        // as a single close message, also when it handles the request itself.
        EXPECT_EQ(closes, 1u);
    }
}

TEST_F(Dialogs, ButtonsSendCommandsAndEndingDuringInitSkipsTheLoop)
{
    state.react = [](WindowId dialog, const Message& m) -> intptr_t {
        if (m.kind == MessageKind::initDialog)
            setTimer(dialog, 1, 10);
        if (m.kind == MessageKind::timer) {
            killTimer(dialog, 1);
            qtTesting::clickDialogItem(dialog, 2);
        }
        // The dialog ends only because the procedure answers the command with endDialog; the
        // button's id becomes the result, so the click on button 2 makes runModalDialog return 2.
        if (m.kind == MessageKind::command && (m.id == 1 || m.id == 2)) {
            EXPECT_EQ(m.from, dialogItem(dialog, m.id));
            endDialog(dialog, m.id);
        }
        return 0;
    };
    EXPECT_EQ(runModalDialog(owner, printTemplate(), dialogProc, nullptr), 2);

    state = DialogRun{};
    // No timer is started in this run, so endDialog during initDialog is the only thing that ends
    // it. If the loop were entered all the same, the test would hang instead of failing.
    state.react = [](WindowId dialog, const Message& m) -> intptr_t {
        if (m.kind == MessageKind::initDialog)
            endDialog(dialog, 5);
        return 0;
    };
    EXPECT_EQ(runModalDialog(owner, printTemplate(), dialogProc, nullptr), 5);
}

TEST_F(Dialogs, AnImageControlShowsItsSurface)
{
    DialogTemplate t;
    t.title = "Tilvern Solver";
    t.rect = {0, 0, 200, 120};
    t.controls = {
        {1002, ControlKind::image, {6, 3, 132, 100}, "", ControlStyle::centreImage | ControlStyle::sunken},
        {2, ControlKind::defaultPushButton, {140, 100, 190, 114}, "OK", ControlStyle::tabStop},
    };
    Surface picture;
    // Much smaller than the control, so that centring shows. Even at 4 pixels of base width the
    // control is 126 pixels wide, 124 inside the border; a 20 by 10 picture in its middle covers
    // the centre and leaves the point {1, 1} free.
    createSurface(picture, 20, 10, 32);
    fillRect(picture, surfaceRect(picture), 0x00FF0000);
    Rect client{};
    uint32_t centre = 0, corner = 0, after = 0;
    state.react = [&](WindowId dialog, const Message& m) -> intptr_t {
        if (m.kind == MessageKind::initDialog) {
            // The control is given the address of the test's surface, and the test later expects
            // changed pixels to appear without a second call. The picture therefore has to outlive
            // the dialog.
            setDialogItemImage(dialog, 1002, &picture);
            setTimer(dialog, 1, 10);
        }
        if (m.kind == MessageKind::timer) {
            killTimer(dialog, 1);
            const WindowId item = dialogItem(dialog, 1002);
            client = clientRect(item);
            centre = qtTesting::renderedPixel(item, centreOf(client));
            corner = qtTesting::renderedPixel(item, {1, 1});
            // The procedure rewrites the pixels and invalidates the control.
            fillRect(picture, surfaceRect(picture), 0x0000FF00);
            invalidateRect(item, std::nullopt, false);
            after = qtTesting::renderedPixel(item, centreOf(client));
            endDialog(dialog, 1);
        }
        return 0;
    };
    EXPECT_EQ(runModalDialog(owner, t, dialogProc, nullptr), 1);
    // With a base width of 7, the edges 132 and 6 become 231 and 11, which makes 220 pixels, and
    // the border leaves 218 for the client area.
    const Point base = dialogBaseUnits();
    // The sunken border takes a pixel on each side.
    EXPECT_EQ(client.width(), mulDiv(132, base.x, 4) - mulDiv(6, base.x, 4) - 2);
    EXPECT_EQ(centre, 0x00FF0000u);
    EXPECT_NE(corner, 0x00FF0000u);
    EXPECT_EQ(after, 0x0000FF00u);
}

TEST_F(Dialogs, QuittingEndsAModalDialog)
{
    state.react = [](WindowId dialog, const Message& m) -> intptr_t {
        if (m.kind == MessageKind::initDialog)
            setTimer(dialog, 1, 10);
        if (m.kind == MessageKind::timer) {
            killTimer(dialog, 1);
            postQuit(9);
        }
        return 0;
    };
    // The modal loop gives -1 when a quit ends it, a value that none of the endDialog calls in
    // these tests uses. The code 9 is not lost: the next runMessageLoop returns it at once, and
    // nothing else here would end that loop.
    EXPECT_EQ(runModalDialog(owner, printTemplate(), dialogProc, nullptr), -1);
    // The quit is still on its way to the program's own loop.
    EXPECT_EQ(runMessageLoop({}), 9);
    EXPECT_TRUE(isWindowEnabled(owner));
}

// What the two hook functions saw. created, proposed and placed grow together, so the same index
// means the same popup in all three; destroyed is filled in the order the popups go. A test has to
// set reference before it opens a popup, since the centring reads it.
struct HookLog {
    std::vector<WindowId> created;
    std::vector<Rect> proposed;
    std::vector<Rect> placed;
    std::vector<WindowId> destroyed;
    Rect reference;
};
HookLog hookLog;

// rect comes in as the proposed place and goes out as the wanted one, with the size unchanged. For
// a reference of {100, 80, 600, 480} and a popup of 300 by 120, x is 100 + (500 - 300) / 2 = 200
// and y is 80 + (400 - 120) / 2 = 220.
void centreOverReference(WindowId popup, Rect& rect)
{
    // The program's centring rule: over the reference, pushed back onto the screen.
    hookLog.created.push_back(popup);
    hookLog.proposed.push_back(rect);
    const Point screen = screenSize();
    const int32_t w = rect.width();
    const int32_t h = rect.height();
    int32_t x = std::max(0, hookLog.reference.left + (hookLog.reference.width() - w) / 2);
    int32_t y = std::max(0, hookLog.reference.top + (hookLog.reference.height() - h) / 2);
    // A popup of width 300 over a reference that starts at 700 and is 200 wide gets x = 650; on a
    // screen 800 wide it would end at 950, so it moves back to 500.
    if (x + w > screen.x)
        x = screen.x - w;
    if (y + h > screen.y)
        y = screen.y - h;
    rect = {x, y, x + w, y + h};
    hookLog.placed.push_back(rect);
}

void popupDestroyed(WindowId popup)
{
    hookLog.destroyed.push_back(popup);
}

TEST_F(Dialogs, AMessageBoxIsCentredByTheHook)
{
    hookLog = HookLog{};
    hookLog.reference = windowRect(owner);
    const PopupHook hook{centreOverReference, popupDestroyed};
    // The hook is registered by address and applies to popups in general, not just to this
    // owner's. QtTest::TearDown takes it out again, so the next test starts without it.
    setPopupHook(&hook);
    Rect seen{};
    std::string text;
    // The first function acts on the popup while the second is blocked inside messageBox; the
    // value that messageBox returns comes back as r.
    const DialogResult r = whileModal<DialogResult>(
        owner,
        [&](WindowId popup) {
            seen = windowRect(popup);
            text = qtTesting::messageBoxText(popup);
            qtTesting::clickMessageBoxButton(popup, DialogResult::no);
        },
        [this] {
            return messageBox(owner, "The picture is larger than page.\nDo you want to scale the picture in order to fit to page?",
                              "Tilvern Solver", MessageBoxButtons::yesNoCancel);
        });
    EXPECT_EQ(r, DialogResult::no);
    ASSERT_EQ(hookLog.created.size(), 1u);
    // The size must already be real when the hook is called, because the centring computes from
    // it; an empty rectangle would put the popup's corner on the centre.
    EXPECT_GT(hookLog.proposed[0].width(), 0);
    EXPECT_GT(hookLog.proposed[0].height(), 0);
    EXPECT_EQ(seen, hookLog.placed[0]);
    const Point centre = centreOf(seen);
    const Point ownerCentre = centreOf(hookLog.reference);
    // Integer halves allow one pixel of difference. A popup 301 wide over a reference from 100 to
    // 600 starts at 100 + 99 = 199 and ends at 500; its centre is 349, against 350 for the
    // reference.
    EXPECT_LE(std::abs(centre.x - ownerCentre.x), 1);
    EXPECT_LE(std::abs(centre.y - ownerCentre.y), 1);
    EXPECT_EQ(hookLog.destroyed, hookLog.created);
    EXPECT_NE(text.find("page.\nDo you"), std::string::npos);
}

TEST_F(Dialogs, MessageBoxAnswers)
{
    struct Case {
        const char* name;
        MessageBoxButtons buttons;
        std::function<void(WindowId)> answer;
        DialogResult result;
    };
    // Escape and the close box give the mildest answer the box offers: Cancel where there is one,
    // No for a box with just Yes and No, and OK where OK is the sole button.
    const Case cases[] = {
        {"OK", MessageBoxButtons::ok, [](WindowId p) { qtTesting::clickMessageBoxButton(p, DialogResult::ok); }, DialogResult::ok},
        {"Escape without Cancel", MessageBoxButtons::ok, [](WindowId p) { qtTesting::pressKeyInPopup(p, Key::escape); }, DialogResult::ok},
        {"Yes", MessageBoxButtons::yesNoCancel, [](WindowId p) { qtTesting::clickMessageBoxButton(p, DialogResult::yes); }, DialogResult::yes},
        {"Escape", MessageBoxButtons::yesNoCancel, [](WindowId p) { qtTesting::pressKeyInPopup(p, Key::escape); }, DialogResult::cancel},
        {"the close box", MessageBoxButtons::yesNoCancel, [](WindowId p) { qtTesting::closePopupWithCloseBox(p); }, DialogResult::cancel},
        {"Yes of two", MessageBoxButtons::yesNo, [](WindowId p) { qtTesting::clickMessageBoxButton(p, DialogResult::yes); }, DialogResult::yes},
        {"Escape of two", MessageBoxButtons::yesNo, [](WindowId p) { qtTesting::pressKeyInPopup(p, Key::escape); }, DialogResult::no},
        {"the close box of two", MessageBoxButtons::yesNo, [](WindowId p) { qtTesting::closePopupWithCloseBox(p); }, DialogResult::no},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const DialogResult r = whileModal<DialogResult>(owner, c.answer, [&] {
            return messageBox(owner, "Question", "Tilvern Solver", c.buttons);
        });
        EXPECT_EQ(r, c.result);
        EXPECT_TRUE(isWindowEnabled(owner));
    }
}

TEST_F(Dialogs, PopupsEndWithTheirOwner)
{
    const WindowId doomed = makeTopLevel({50, 50, 250, 250});
    // The box belongs to doomed, but whileModal is given the fixture's owner, which survives.
    // Destroying doomed has to end the box as if it had been cancelled, so that the caller blocked
    // in messageBox gets an answer.
    const DialogResult r = whileModal<DialogResult>(
        owner, [doomed](WindowId) { destroyWindow(doomed); },
        [doomed] { return messageBox(doomed, "Question", "Tilvern Solver", MessageBoxButtons::yesNoCancel); });
    EXPECT_EQ(r, DialogResult::cancel);
    EXPECT_FALSE(windowExists(doomed));

    const WindowId doomedToo = makeTopLevel({50, 50, 250, 250});
    state.react = [doomedToo](WindowId dialog, const Message& m) -> intptr_t {
        if (m.kind == MessageKind::initDialog)
            setTimer(dialog, 1, 10);
        if (m.kind == MessageKind::timer) {
            killTimer(dialog, 1);
            // The dialog's owner goes while the dialog's own procedure is still running. No
            // endDialog is called, so the result is -1, and the procedure must still receive
            // destroy as its last message.
            destroyWindow(doomedToo);
        }
        return 0;
    };
    EXPECT_EQ(runModalDialog(doomedToo, printTemplate(), dialogProc, nullptr), -1);
    EXPECT_EQ(state.messages.back().kind, MessageKind::destroy);
}

TEST_F(Dialogs, TheOwnerIsActiveAgainWhenAPopupCloses)
{
    // Nothing but the program gives the activation back: there is no window
    // manager here.
    const auto lastActivation = [this] {
        const std::vector<Message> nc = messagesOf(owner, MessageKind::ncActivate);
        return nc.empty() ? -1 : nc.back().value;
    };
    struct Case {
        const char* name;
        std::function<void()> run;
    };
    const Case cases[] = {
        {"a dialog from a template",
         [this] {
             state.react = [](WindowId dialog, const Message& m) -> intptr_t {
                 if (m.kind == MessageKind::initDialog)
                     setTimer(dialog, 1, 10);
                 if (m.kind == MessageKind::timer) {
                     killTimer(dialog, 1);
                     qtTesting::pressKeyInPopup(dialog, Key::escape);
                 }
                 return 0;
             };
             runModalDialog(owner, printTemplate(), dialogProc, nullptr);
         }},
        {"a message box",
         [this] {
             whileModal<DialogResult>(
                 owner, [](WindowId p) { qtTesting::clickMessageBoxButton(p, DialogResult::ok); },
                 [this] { return messageBox(owner, "Time is up", "Tilvern Solver", MessageBoxButtons::ok); });
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Delivers activation messages still waiting, so that the check below sees the settled
        // state; without an active owner at the start the case would prove nothing.
        qtTesting::processEvents();
        ASSERT_EQ(lastActivation(), 1);
        c.run();
        qtTesting::processEvents();
        EXPECT_EQ(lastActivation(), 1);
        EXPECT_EQ(messagesOf(owner, MessageKind::activate).back().value, 1);
    }
}

TEST_F(Dialogs, TheSaveDialogReturnsTheChosenName)
{
    const std::string folder = temporaryFolder();
    SaveFileOptions options;
    options.filterName = "JPEG files (*.jpg)";
    options.filterPattern = "*.jpg";
    options.title = "Save Image";
    // The folder reaches the dialog only through this name. The test then types a bare name, and
    // the result has to gain both the folder and the default extension: tilvern-save-test becomes
    // tilvern-save-test.jpg in that folder.
    options.initialName = folder + "/first.jpg";
    options.defaultExtension = "jpg";
    const std::optional<std::string> chosen = whileModal<std::optional<std::string>>(
        owner, [](WindowId popup) { qtTesting::acceptFileDialog(popup, "tilvern-save-test"); },
        [&] { return saveFileDialog(owner, options); });
    // Stops the test here if nothing was chosen, because the next line reads the value of the
    // optional.
    ASSERT_TRUE(chosen);
    EXPECT_EQ(*chosen, folder + "/tilvern-save-test.jpg");

    const std::optional<std::string> cancelled = whileModal<std::optional<std::string>>(
        owner, [](WindowId popup) { qtTesting::pressKeyInPopup(popup, Key::escape); },
        [&] { return saveFileDialog(owner, options); });
    EXPECT_FALSE(cancelled);
}

TEST_F(Dialogs, TheOpenDialogReturnsAnExistingFileAndNoOther)
{
    const std::string folder = temporaryFolder();
    const std::string path = folder + "/tilvern-open-test.png";
    // The file has to exist for the dialog to accept its name. Four zero bytes are no PNG picture,
    // so the choice cannot depend on the contents.
    ASSERT_TRUE(writeFile(path, std::vector<std::byte>(4)));
    OpenFileOptions options;
    options.title = "Open picture";
    options.filterName = "Pictures";
    options.filterPatterns = {"*.png", "*.jpg"};
    options.folder = folder;
    const std::optional<std::string> chosen = whileModal<std::optional<std::string>>(
        owner, [](WindowId popup) { qtTesting::acceptFileDialog(popup, "tilvern-open-test.png"); },
        [&] { return openFileDialog(owner, options); });
    // Compares optionals, so an empty result fails without being read, and with EXPECT the test
    // goes on to remove the file even when the comparison fails.
    EXPECT_EQ(chosen, std::optional<std::string>(path));
    removeFile(path);

    const std::optional<std::string> cancelled = whileModal<std::optional<std::string>>(
        owner, [](WindowId popup) { qtTesting::pressKeyInPopup(popup, Key::escape); },
        [&] { return openFileDialog(owner, options); });
    EXPECT_FALSE(cancelled);
}

TEST_F(Dialogs, QtsOwnTextsFollowTheInterfaceLanguage)
{
    struct Case {
        int32_t language;
        std::vector<std::string> box; // Yes, No, Cancel
        std::string save;             // the file dialog's accepting button
    };
    const Case cases[] = {
        {1031, {"&Ja", "&Nein", "Abbrechen"}, "S&peichern"},
        {1036, {"&Oui", "&Non", "Annuler"}, "&Enregistrer"},
        {1040, {"&Sì", "&No", "Annulla"}, "&Salva"},
        {1043, {"&Ja", "&Nee", "Annuleren"}, "Op&slaan"},
        {1046, {"&Sim", "&Não", "Cancelar"}, "&Salvar"},
        {1049, {"&Да", "&Нет", "Отмена"}, "&Сохранить"},
        {3082, {"&Sí", "&No", "Cancelar"}, "&Guardar"},
        {1033, {"&Yes", "&No", "Cancel"}, "&Save"}, // last: English again, as the other tests expect
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        setInterfaceLanguage(c.language);
        std::vector<std::string> box;
        whileModal<DialogResult>(
            owner,
            [&](WindowId popup) {
                box = qtTesting::popupButtonTexts(popup);
                qtTesting::pressKeyInPopup(popup, Key::escape);
            },
            [this] { return messageBox(owner, "?", "Tilvern Solver", MessageBoxButtons::yesNoCancel); });
        // The comparison includes the order Yes, No, Cancel and the mnemonic marks. EXPECT lets
        // the loop go on after a mismatch, so the last case still brings the language back for the
        // tests that follow.
        EXPECT_EQ(box, c.box);
        std::vector<std::string> files;
        whileModal<std::optional<std::string>>(
            owner,
            [&](WindowId popup) {
                files = qtTesting::popupButtonTexts(popup);
                qtTesting::pressKeyInPopup(popup, Key::escape);
            },
            [this] { return saveFileDialog(owner, SaveFileOptions{}); });
        // The file dialog may have more buttons than these two, so the texts are searched for and
        // not compared as a whole list. Its Cancel must read the same as the message box's.
        EXPECT_NE(std::find(files.begin(), files.end(), c.save), files.end());
        EXPECT_NE(std::find(files.begin(), files.end(), c.box[2]), files.end());
    }
}

TEST_F(Dialogs, BaseUnitsComeFromTheUiFont)
{
    const Point base = dialogBaseUnits();
    // Dialog units are quarters of the base width and eighths of the base height, so 4 and 8 are
    // the values at which one unit is one pixel; anything lower would make units vanish in
    // rounding.
    EXPECT_GE(base.x, 4);
    EXPECT_LE(base.x, 20);
    EXPECT_GE(base.y, 8);
    EXPECT_LE(base.y, 40);
}

} // namespace
