// finishDialogTest.cpp: the finish dialog in the running program: its images, the ripple, Save Image and the saved game.
#include "tests/shell/finishedGame.h"

#include "shell/centring.h"
#include "shell/finishDialog.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

namespace fs = std::filesystem;

// Reads in binary mode so that comparisons are byte for byte. A file that cannot be opened gives
// an empty string, not an error.
std::string readAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void writeAll(const fs::path& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

// Filters the log in its own order, so index 0 is the first popup of that kind. The pointers lead
// into the log itself, so the tests call this after the clock has been advanced.
std::vector<const headless::PopupRecord*> popupsOf(headless::PopupKind kind)
{
    std::vector<const headless::PopupRecord*> found;
    for (const headless::PopupRecord& p : headless::popupLog())
        if (p.kind == kind)
            found.push_back(&p);
    return found;
}

// The control's image as last painted (its window, frame included).
Surface controlImage(WindowId dialog, int32_t id)
{
    // The update comes before the image is fetched, so that a repaint still pending is in it. The
    // pixels are then copied, because the tests compare images taken at different moments. If
    // nothing is shown, the returned surface has no pixels.
    const WindowId control = dialogItem(dialog, id);
    updateWindow(control);
    const Surface* shown = shownImage(control);
    Surface copy;
    if (shown && shown->pixels && createSurface(copy, shown->width, shown->height, 32))
        copyRect(copy, 0, 0, *shown, surfaceRect(*shown));
    return copy;
}

// A surface without pixels equals nothing, not even another empty one, so a failed capture cannot
// pass as a match. The comparison covers whole rows, including the top byte of each 32-bit pixel.
bool sameImage(const Surface& a, const Surface& b)
{
    return a.pixels && b.pixels && a.width == b.width && a.height == b.height &&
           std::memcmp(a.pixels, b.pixels, static_cast<size_t>(a.rowBytes) * static_cast<size_t>(a.height)) == 0;
}

TEST(FinishDialog, OpensCentredWithItsImagesAndARippleOfOneSecond)
{
    ProgramHarness program;
    ASSERT_TRUE(startFinished(program));
    Game& game = program.game();
    // The steps below run inside advance() while the dialog is open. They store what they see in
    // these locals, which are checked once it has closed.
    bool checkedAtStart = false;
    Surface text, first, next, oneSecondLater;
    Point pictureSize;
    // Each delay counts from the step before. The first picture is taken at 200 ms, the next at
    // 250 and the last at 1200, which is 50 + 950 = 1000 ms after the first. That is one full
    // round of the ripple.
    headless::expectDialog(DialogId::finish,
                           {headless::callAfter(0,
                                                [&](WindowId d) {
                                                    checkedAtStart = isDialogButtonChecked(d, FinishControl::deleteSavedGame);
                                                    text = controlImage(d, FinishControl::text);
                                                    const Rect r = clientRect(dialogItem(d, FinishControl::picture));
                                                    pictureSize = {r.width(), r.height()};
                                                }),
                            headless::callAfter(200, [&](WindowId d) { first = controlImage(d, FinishControl::picture); }),
                            headless::callAfter(50, [&](WindowId d) { next = controlImage(d, FinishControl::picture); }),
                            headless::callAfter(950, [&](WindowId d) { oneSecondLater = controlImage(d, FinishControl::picture); }),
                            headless::clickAfter(100, FinishControl::ok)});
    // The 4000 ms must cover what runs before the dialog opens as well as its 1300 ms of steps.
    headless::advance(4000);
    const std::vector<const headless::PopupRecord*> dialogs = popupsOf(headless::PopupKind::dialog);
    ASSERT_EQ(dialogs.size(), 1u);
    // Centred on the 1920 × 1080 screen.
    const Rect r = dialogs[0]->rect;
    EXPECT_EQ(r.left, (1920 - r.width()) / 2);
    EXPECT_EQ(r.top, (1080 - r.height()) / 2);
    EXPECT_EQ(dialogs[0]->text, "Tilvern Solver");
    EXPECT_TRUE(checkedAtStart);
    EXPECT_EQ(dialogs[0]->result, 1);

    // The text control shows the glowing text: yellow halo, black letters.
    ASSERT_NE(text.pixels, nullptr);
    size_t yellow = 0, black = 0;
    for (int32_t y = 0; y < text.height; ++y)
        for (int32_t x = 0; x < text.width; ++x) {
            // The mask drops the top byte, leaving red in bits 16 to 23, green in 8 to 15 and blue
            // in 0 to 7.
            const uint32_t p = *pixelAt(text, x, y) & 0xFFFFFF;
            yellow += (p >> 16) > 200 && ((p >> 8) & 0xFF) > 200 && (p & 0xFF) < 150;
            // The comparison with 0x202020 really bounds only red: 0x1FFFFF would pass it with
            // full green and blue. Those two are therefore tested on their own.
            black += p < 0x202020 && ((p >> 8) & 0xFF) < 0x20 && (p & 0xFF) < 0x20;
        }
    EXPECT_GT(yellow, 500u);
    EXPECT_GT(black, 200u);

    // The picture ripples: each tick differs, and twenty ticks come round again.
    ASSERT_NE(first.pixels, nullptr);
    EXPECT_FALSE(sameImage(first, next));
    EXPECT_TRUE(sameImage(first, oneSecondLater));
    // The board colour shows round the fitted picture, lit or shaded by the rings.
    EXPECT_GT(pictureSize.x, 100);
    // The board colour 0x008080 has no red and equal green and blue. The rings change its
    // brightness, so only these relations are tested, not the exact value.
    const uint32_t edge = *pixelAt(first, first.width / 2, 1) & 0xFFFFFF;
    EXPECT_EQ((edge >> 8) & 0xFF, edge & 0xFF);
    EXPECT_LT(edge >> 16, (edge >> 8) & 0xFF);
    EXPECT_EQ(game.view.boardPixel, 0x008080u);
}

TEST(FinishDialog, SaveImageWritesTheCarriedJpegWhereverTheNameSays)
{
    ProgramHarness program;
    ASSERT_TRUE(startFinished(program));
    const std::string jpeg = carriedJpeg();
    // Since readAll gives an empty string for a missing file, an empty picture would match a file
    // that was never written.
    ASSERT_GT(jpeg.size(), 1000u);
    // A folder with a dot, and an older, larger file to be replaced.
    const fs::path dotted = program.documents / "my.photos";
    fs::create_directories(dotted);
    const fs::path larger = program.documents / "old.picture";
    // With 5000 bytes more than the picture, a write that did not cut the old file short would
    // leave a tail, which the size check below catches.
    writeAll(larger, std::string(jpeg.size() + 5000, 'x'));

    // The three Save Image clicks use up the three answers queued below in order. The answers must
    // be queued before advance(), which is where the clicks happen.
    headless::expectDialog(DialogId::finish, {headless::clickAfter(100, FinishControl::saveImage),
                                              headless::clickAfter(100, FinishControl::saveImage),
                                              headless::clickAfter(100, FinishControl::saveImage),
                                              headless::clickAfter(100, FinishControl::ok)});
    headless::expectSaveFile((dotted / "sunset").string());
    headless::expectSaveFile(larger.string());
    headless::expectSaveFile(std::nullopt); // cancelled
    headless::advance(4000);

    // ".jpg" only where the file name itself had no extension.
    EXPECT_EQ(readAll(dotted / "sunset.jpg"), jpeg);
    EXPECT_FALSE(fs::exists(dotted / "sunset"));
    EXPECT_EQ(fs::file_size(larger), jpeg.size());
    EXPECT_EQ(readAll(larger), jpeg);
    EXPECT_EQ(program.documents, fs::path(larger).parent_path());
    // Counts only regular files directly in the folder, so "my.photos" and the sunset.jpg inside
    // it are left out and old.picture is the one expected.
    size_t files = 0;
    for (const auto& entry : fs::directory_iterator(program.documents))
        files += entry.is_regular_file();
    EXPECT_EQ(files, 1u); // no temporary file left beside it

    const std::vector<const headless::PopupRecord*> saves = popupsOf(headless::PopupKind::saveFile);
    ASSERT_EQ(saves.size(), 3u);
    const SaveFileOptions& o = saves[0]->saveOptions;
    EXPECT_EQ(o.filterName, "JPEG files (*.jpg)");
    EXPECT_EQ(o.filterPattern, "*.jpg");
    EXPECT_EQ(o.title, "Save Image");
    EXPECT_EQ(o.defaultExtension, "jpg");
    EXPECT_TRUE(o.confirmOverwrite);
    EXPECT_EQ(o.initialName, "");
    // Each save offers the name last written.
    EXPECT_EQ(saves[1]->saveOptions.initialName, (dotted / "sunset.jpg").string());
    EXPECT_EQ(saves[2]->saveOptions.initialName, larger.string());
    // The third save was cancelled, so the remembered name is still that of the second.
    EXPECT_EQ(theShell().imageFileName, larger.string());
    // Opened over the finish dialog, and owned by it.
    const headless::PopupRecord* dialog = popupsOf(headless::PopupKind::dialog).at(0);
    for (const headless::PopupRecord* s : saves) {
        EXPECT_EQ(s->owner, dialog->window);
        const Rect size{0, 0, s->rect.width(), s->rect.height()};
        EXPECT_EQ(s->rect, centredOver(dialog->rect, size, screenSize()));
    }
    EXPECT_TRUE(popupsOf(headless::PopupKind::messageBox).empty());
}

TEST(FinishDialog, AFailedWriteLeavesTheOldFileAndSaysNothing)
{
    ProgramHarness program;
    ASSERT_TRUE(startFinished(program));
    const fs::path target = program.documents / "kept.jpg";
    writeAll(target, "the user's own file");
    // The failure is armed from within the dialog, directly before the click. Armed earlier, it
    // could be used up by another write of the program.
    headless::expectDialog(DialogId::finish,
                           {headless::callAfter(100, [](WindowId) { headless::failNextWrites(1); }),
                            headless::clickAfter(0, FinishControl::saveImage), headless::clickAfter(100, FinishControl::ok)});
    headless::expectSaveFile(target.string());
    headless::advance(4000);
    // Shows that a save was really attempted; otherwise the unchanged file would prove nothing.
    ASSERT_EQ(popupsOf(headless::PopupKind::saveFile).size(), 1u);
    EXPECT_EQ(readAll(target), "the user's own file");
    EXPECT_TRUE(popupsOf(headless::PopupKind::messageBox).empty());
    // The dialog went on and ended normally.
    EXPECT_EQ(popupsOf(headless::PopupKind::dialog).at(0)->result, 1);
    EXPECT_FALSE(program.game().shell.isPaused);
}

TEST(FinishDialog, EscapeEndsItWithTheBoxAsItIs)
{
    ProgramHarness program;
    ASSERT_TRUE(startFinished(program));
    // The box starts checked, as the first test shows, so it is cleared before Escape. The result
    // is then 0 instead of the 1 that OK gives, and the saved game must still exist.
    headless::expectDialog(DialogId::finish, {headless::setCheckAfter(100, FinishControl::deleteSavedGame, false),
                                              headless::escapeAfter(100)});
    headless::advance(4000);
    EXPECT_EQ(popupsOf(headless::PopupKind::dialog).at(0)->result, 0);
    EXPECT_TRUE(savedGameExists(program.game()));
    EXPECT_FALSE(program.game().shell.isPaused);
}

} // namespace
