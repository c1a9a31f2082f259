// toolkitLanguageTest.cpp: the program started in a language makes Qt's own dialog texts speak it too.
#include "tests/shellQt/qtProgram.h"

#include "tests/platform_qt/helpers.h"

#include <gtest/gtest.h>

// Starts the program in language 1031, opens a Yes/No/Cancel message box over its main window, and
// compares the button texts with the German ones.
TEST(ToolkitLanguageQt, AGermanStartGivesMessageBoxesGermanButtons)
{
    QtProgram program;
    ASSERT_TRUE(program.start(1031));
    const WindowId timers = qtTest::makeTopLevel({0, 0, 10, 10}, WindowStyle::popup, false);
    std::vector<std::string> buttons;
    const DialogResult r = qtTest::whileModal<DialogResult>(
        timers,
        [&](WindowId popup) {
            // The texts are copied before the click, because answering No ends the box; the
            // comparison waits until the modal call has returned.
            buttons = qtTesting::popupButtonTexts(popup);
            qtTesting::clickMessageBoxButton(popup, DialogResult::no);
        },
        [&] { return messageBox(program.game().shell.mainWindow, "?", "Tilvern", MessageBoxButtons::yesNoCancel); });
    EXPECT_EQ(r, DialogResult::no);
    EXPECT_EQ(buttons, (std::vector<std::string>{"&Ja", "&Nein", "Abbrechen"}));
    destroyWindow(timers);
}
