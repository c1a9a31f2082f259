// printToPdfTest.cpp: the whole program on the Qt backend prints the picture under its caption into a PDF file.
#include "tests/shellQt/qtProgram.h"

#include "play/game.h"
#include "platform/qt/testing.h"
#include "resources/archive.h"
#include "shell/printing.h"
#include "shell/shell.h"
#include "tests/support/builtArchive.h"
#include "tests/support/files.h"
#include "tests/support/pdfPage.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

bool isPaper(uint32_t pixel) { return ((pixel >> 16) & 0xFF) > 240 && ((pixel >> 8) & 0xFF) > 240 && (pixel & 0xFF) > 240; }

// The mean colour of an area, as 0x00RRGGBB.
uint32_t meanOf(const std::function<uint32_t(int, int)>& pixel, int left, int top, int w, int h)
{
    uint64_t r = 0, g = 0, b = 0;
    for (int y = top; y < top + h; ++y)
        for (int x = left; x < left + w; ++x) {
            const uint32_t p = pixel(x, y);
            r += (p >> 16) & 0xFF;
            g += (p >> 8) & 0xFF;
            b += p & 0xFF;
        }
    const uint64_t n = static_cast<uint64_t>(w) * static_cast<uint64_t>(h);
    return static_cast<uint32_t>(((r / n) << 16) | ((g / n) << 8) | (b / n));
}

bool near(uint32_t a, uint32_t b, int tolerance)
{
    for (int shift = 0; shift < 24; shift += 8) {
        const int d = int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF);
        if (d < -tolerance || d > tolerance)
            return false;
    }
    return true;
}

// Plays the user's part in the popups of a print job from a timer, since
// each popup runs its own modal loop: the caption and OK in the print
// dialog, Yes to the fit question.
struct Driver {
    std::string caption;
    WindowId handled = noWindow;
    int dialogs = 0;
    int questions = 0;
};
Driver driver;
constexpr int32_t driverTimer = 77;

intptr_t driverProc(WindowId window, const Message& m)
{
    if (m.kind != MessageKind::timer || m.id != driverTimer)
        return defaultWindowProc(window, m);
    const WindowId popup = qtTesting::activeModalPopup();
    if (popup == noWindow || popup == driver.handled)
        return 0;
    if (dialogItem(popup, PrintControl::captionEdit) != noWindow) {
        driver.handled = popup;
        ++driver.dialogs;
        qtTesting::typeIntoDialogItem(popup, PrintControl::captionEdit, driver.caption);
        qtTesting::clickDialogItem(popup, static_cast<int32_t>(DialogResult::ok));
    } else if (qtTesting::clickMessageBoxButton(popup, DialogResult::yes)) {
        driver.handled = popup;
        ++driver.questions;
    }
    return 0;
}

} // namespace

TEST(PrintToPdf, TheRealProgramPrintsThePictureUnderTheCaption)
{
    QtProgram program;
    const std::filesystem::path scratch = program.scratch;
    ASSERT_FALSE(scratch.empty());
    const std::string pdf = (scratch / "page.pdf").string();
    setenv("TILVERN_PRINT_TO_PDF", pdf.c_str(), 1);
    setenv("TILVERN_PRINT_DPI", "150", 1);

    ASSERT_TRUE(program.start());
    Game& game = program.game();
    Picture full;
    full.pictureFilePath = game.view.picture.pictureFilePath;
    ASSERT_TRUE(loadPicture(full));

    WindowSpec spec;
    spec.style = WindowStyle::popup;
    spec.rect = {0, 0, 10, 10};
    spec.proc = driverProc;
    const WindowId helper = createWindow(spec);
    ASSERT_NE(helper, noWindow);
    driver = Driver{};
    driver.caption = "Evening Glow";
    setTimer(helper, driverTimer, 50);
    Message print;
    print.kind = MessageKind::command;
    print.id = CommandId::print;
    sendMessage(game.shell.boardWindow, print);
    killTimer(helper, driverTimer);
    destroyWindow(helper);
    EXPECT_EQ(driver.dialogs, 1);
    EXPECT_EQ(driver.questions, 1); // 1920 pixels are 20 inches: more than A4
    EXPECT_TRUE(theShell().printSettings.stretchToPage);
    EXPECT_EQ(game.shell.isPrinting, 0);
    program.stop();
    ASSERT_TRUE(std::filesystem::exists(pdf));

    const std::optional<Ppm> image = firstPdfPage(pdf, 150);
    ASSERT_TRUE(image) << "pdftoppm cannot read " << pdf;
    // A4 at 150 dpi: 1240 × 1754, give or take the renderer's rounding.
    ASSERT_LE(std::abs(image->width - 1240), 1);
    ASSERT_LE(std::abs(image->height - 1754), 1);

    // The picture, stretched to 1240 × 775, is centred in what the caption
    // leaves: its top lies half the caption's height below 489.
    int top = -1;
    for (int y = 0; y < image->height && top < 0; ++y) {
        int inked = 0;
        for (int x = 0; x < 1240; x += 4)
            inked += !isPaper(image->at(x, y));
        if (inked > 250)
            top = y;
    }
    ASSERT_GE(top, 489 + 20);
    ASSERT_LE(top, 489 + 40);
    const int captionHeight = 2 * (top - 489);
    for (int y = top; y < top + 775; y += 25)
        for (int x = 0; x < 1240; x += 31)
            EXPECT_FALSE(isPaper(image->at(x, y)) && isPaper(image->at(x, y + 1))) << x << ", " << y;
    EXPECT_TRUE(isPaper(image->at(620, top + 780)));
    EXPECT_TRUE(isPaper(image->at(620, 1750)));

    // Areas of the page show the picture's colours where they should.
    const Surface source = pictureSurface(full);
    const auto picturePixel = [&](int x, int y) {
        const uint8_t* p = surfaceRow(source, y) + 3 * x;
        return (uint32_t{p[2]} << 16) | (uint32_t{p[1]} << 8) | uint32_t{p[0]};
    };
    const auto pagePixel = [&](int x, int y) { return image->at(x, y); };
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i) {
            SCOPED_TRACE(::testing::Message() << i << ", " << j);
            const uint32_t onPage = meanOf(pagePixel, i * 310 + 20, top + j * 193 + 20, 270, 150);
            const uint32_t inPicture = meanOf(picturePixel, i * 480 + 31, j * 300 + 31, 418, 232);
            EXPECT_TRUE(near(onPage, inPicture, 12)) << std::hex << onPage << " " << inPicture;
        }

    // The caption: ink in its line at the top, about the middle of the page,
    // paper between it and the picture.
    int ink = 0;
    long sumX = 0;
    for (int y = 0; y < captionHeight; ++y)
        for (int x = 0; x < 1240; ++x)
            if ((image->at(x, y) & 0xFF) < 128) {
                ++ink;
                sumX += x;
            }
    ASSERT_GT(ink, 100);
    EXPECT_NEAR(static_cast<double>(sumX) / ink, 620.0, 20.0);
    for (int y = captionHeight + 4; y < top - 1; y += 3)
        for (int x = 0; x < 1240; x += 5)
            ASSERT_TRUE(isPaper(image->at(x, y))) << x << ", " << y;

    unsetenv("TILVERN_PRINT_TO_PDF");
    unsetenv("TILVERN_PRINT_DPI");
}
