// startupTest.cpp: the whole program started on the headless backend: windows, first image, zoom, closing.
#include "tests/shell/programHarness.h"

#include "model/puzzleFile.h"
#include "play/boardWindow.h"
#include "raster/bytes.h"
#include "tests/support/builtArchive.h"
#include "tests/support/files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>

namespace {

using playing::command;

// Starts the whole program on the headless backend and checks the first image, the zoom limits,
// the closing and the refusals to start. The refusal tests change the carried archive through
// editArchive or name a puzzle file, both before start is called, because start reads them. The
// helpers here find, remove or overwrite entries of that archive; entryOf gives the first entry of
// a type, or null if there is none. A refusal is then looked for where it shows: in the popup, on
// standard error, in the exit code, in the missing main window and in the temporary folder.
ResourceEntry* entryOf(ResourceArchive& archive, ResourceType type)
{
    for (ResourceEntry& e : archive.entries)
        if (e.type == static_cast<uint32_t>(type))
            return &e;
    return nullptr;
}

// Takes out every entry of the type, whatever its id or language, so none is left for a lookup to
// find.
void removeAll(ResourceArchive& archive, ResourceType type)
{
    std::erase_if(archive.entries, [&](const ResourceEntry& e) { return e.type == static_cast<uint32_t>(type); });
}

// The grid word of the description: columns in the low half, rows in the high.
void setGrid(ResourceArchive& archive, uint32_t columns, uint32_t rows)
{
    ResourceEntry* spec = entryOf(archive, ResourceType::puzzleSpec);
    // The word lies at offset 4 and ends at byte 8, hence the least size. A failed assertion
    // leaves this helper but not the test that called it.
    ASSERT_TRUE(spec && spec->data.size() >= 8);
    // 241 columns and 30 rows give 0x001E00F1. Columns must fit in 16 bits, or they would spill
    // into the rows.
    writeLe32(spec->data.data() + 4, columns | rows << 16);
}

// Another size in the carried JPEG's frame header; the data stays the same.
void setPictureSize(ResourceArchive& archive, uint16_t width, uint16_t height)
{
    // The picture must still be in the archive here, as entryOf gives null for a type that was
    // removed.
    std::vector<std::byte>& jpeg = entryOf(archive, ResourceType::picture)->data;
    // Starts behind the two-byte start marker and looks for FF C0 or FF C2, the baseline and the
    // progressive frame header. The bound keeps i + 8, the last byte written below, inside the
    // data.
    for (size_t i = 2; i + 8 < jpeg.size(); ++i)
        if (jpeg[i] == std::byte{0xFF} && (jpeg[i + 1] == std::byte{0xC0} || jpeg[i + 1] == std::byte{0xC2})) {
            // Behind the marker come two bytes of length and one of precision, so the height is at
            // 5 and the width at 7, both with the high byte first.
            writeBe16(jpeg.data() + i + 5, height);
            writeBe16(jpeg.data() + i + 7, width);
            return;
        }
    // Without this a case would go on with the picture's old size and fail for a reason hard to
    // see.
    FAIL() << "no frame header";
}

// Counts the entries directly in the folder; a subfolder counts as one and is not entered. The
// folder must exist, or the iterator throws.
size_t filesIn(const std::filesystem::path& folder)
{
    size_t n = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        (void)entry;
        ++n;
    }
    return n;
}

} // namespace

TEST(Startup, FirstImageShowsTheScatteredPuzzle)
{
    ProgramHarness program;
    ASSERT_TRUE(program.start());
    Game& game = program.game();
    // The picture of 1920 × 1200 pixels in cells of 40 gives 48 columns and 30 rows, 1440 pieces.
    EXPECT_EQ(game.puzzle.pieceCount, 1440);
    EXPECT_TRUE(isVisible(program.main()));
    EXPECT_EQ(windowTitle(program.main()), "Tilvern Solver");
    // The decoded picture stays on disk for the run; the JPEG copy is gone.
    EXPECT_EQ(filesIn(program.temporary), 1u);
    EXPECT_FALSE(game.view.picture.pictureFilePath.empty());
    // The clock runs.
    EXPECT_EQ(game.shell.clockTimer, clockTimerId);
    const Surface image = headless::composedImage(program.board());
    ASSERT_TRUE(image.pixels);
    // Somewhere the teal board shows between the pieces.
    int teal = 0;
    // Every seventh pixel both ways, about one in 49, is sample enough.
    for (int32_t y = 0; y < image.height; y += 7)
        for (int32_t x = 0; x < image.width; x += 7)
            teal += *pixelAt(image, x, y) == 0x008080u;
    // A loose bound, since the exact number depends on where the pieces lie.
    EXPECT_GT(teal, 100);
}

TEST(Startup, ZoomCommandsStopAtTheirLimits)
{
    ProgramHarness program;
    ASSERT_TRUE(program.start());
    Game& game = program.game();
    // More steps than fit, so the surplus ones must be ignored: after four, a fifth would give
    // cells of 303.75 pixels.
    for (int i = 0; i < 8; ++i)
        command(program.board(), CommandId::zoomIn);
    // 40 × 1.5^4 = 202.5 is the last cell size within 250 pixels.
    EXPECT_DOUBLE_EQ(game.requestedZoom, 1.5 * 1.5 * 1.5 * 1.5);
    EXPECT_EQ(game.view.masks.metrics.cellPixelWidth, 202); // 202.5, halves to even
    command(program.board(), CommandId::zoomOne);
    EXPECT_EQ(game.requestedZoom, 1.0);
    // Again more steps than fit: a fourth would give 7.9 pixels. A factor of 2/3 has no exact
    // binary form, unlike 1.5, so the result is compared with a small tolerance.
    for (int i = 0; i < 8; ++i)
        command(program.board(), CommandId::zoomOut);
    // 40 × (2/3)^3 ≈ 11.9; one more would be under 8 pixels.
    EXPECT_NEAR(game.requestedZoom, 8.0 / 27, 1e-12);
    EXPECT_EQ(game.view.masks.metrics.cellPixelWidth, 12);
}

TEST(Startup, EscapeClosesAndLeavesNoTemporaryFile)
{
    ProgramHarness program;
    ASSERT_TRUE(program.start());
    // Keys go to the window with the focus, so the board must have it before Escape is pressed.
    setFocus(program.board());
    headless::keyDown(Key::escape);
    // The loop must run before the checks: it carries the closing through and returns the exit
    // code.
    EXPECT_EQ(runMessageLoop(theShell().accelerators), 0);
    EXPECT_FALSE(windowExists(program.board()));
    EXPECT_EQ(filesIn(program.temporary), 0u);
}

TEST(Startup, ABadPictureEndsInAnOrderlyWay)
{
    ProgramHarness program;
    program.editArchive = [](ResourceArchive& archive) {
        // Keeps the first third of the data, so the picture begins as it should and breaks off
        // later.
        for (ResourceEntry& e : archive.entries)
            if (e.type == static_cast<uint32_t>(ResourceType::picture))
                e.data.resize(e.data.size() / 3);
    };
    headless::expectMessageBox(DialogResult::ok, "Bad picture");
    EXPECT_FALSE(program.start());
    ASSERT_FALSE(headless::popupLog().empty());
    EXPECT_EQ(headless::popupLog().back().text, "Bad picture");
    EXPECT_EQ(headless::popupLog().back().caption, "TilvernSolver");
    EXPECT_EQ(filesIn(program.temporary), 0u);
}

// A program whose carried description or picture no puzzle of tilvern-make
// has, or that carries nothing at all, says so once and ends with 1, before
// it writes a file or takes memory for the grid.
TEST(Startup, WhatTheProgramCarriesIsCheckedBeforeItIsUsed)
{
    // text and caption are compared word for word, in the language the case sets.
    struct Case {
        const char* name;
        LanguageId language;
        std::function<void(ResourceArchive&)> edit;
        std::string text;
        std::string caption;
    };
    const std::string english = "Tilvern Solver";
    // The sizes lie close to the limits. 1920 pixels over 241 columns are 7.97 each, where 240
    // columns would give exactly 8. 12000 × 9000 keeps both sides under 16383, so it is refused
    // for its total of 108 megapixels alone.
    const Case cases[] = {
        {"65535 x 65535 pieces", englishLanguage, [](ResourceArchive& a) { setGrid(a, 65535, 65535); },
         "This puzzle cannot start: it asks for 65535 × 65535 pieces, more than the 32767 a puzzle can hold.", english},
        {"0 x 5 pieces", englishLanguage, [](ResourceArchive& a) { setGrid(a, 0, 5); },
         "This puzzle cannot start: it asks for 0 × 5 pieces, and a puzzle needs at least one column and one row.", english},
        {"0 x 5 pieces, in German", 1031, [](ResourceArchive& a) { setGrid(a, 0, 5); },
         "Dieses Puzzle kann nicht gestartet werden: Es verlangt 0 × 5 Teile, ein Puzzle braucht aber mindestens eine "
         "Spalte und eine Zeile.",
         "Tilvern-Löser"},
        {"cells under 8 pixels", englishLanguage, [](ResourceArchive& a) { setGrid(a, 241, 30); },
         "This puzzle cannot start: its picture of 1920 × 1200 pixels is too small for 241 × 30 pieces; every piece "
         "needs at least 8 × 8 pixels.",
         english},
        {"a picture of 108 megapixels", englishLanguage, [](ResourceArchive& a) { setPictureSize(a, 12000, 9000); },
         "This puzzle cannot start: its picture of 12000 × 9000 pixels is larger than a puzzle can take (at most 16383 "
         "pixels a side and 100 megapixels in all).",
         english},
        {"a short description", englishLanguage,
         [](ResourceArchive& a) { entryOf(a, ResourceType::puzzleSpec)->data.resize(16); },
         "This puzzle cannot start: the description of its pieces is missing or damaged.", english},
        {"no description", englishLanguage, [](ResourceArchive& a) { removeAll(a, ResourceType::puzzleSpec); },
         "This puzzle cannot start: the description of its pieces is missing or damaged.", english},
        {"no picture", 1049, [](ResourceArchive& a) { removeAll(a, ResourceType::picture); },
         "Не удаётся запустить пазл: его картинка отсутствует.", "Решатель Tilvern"},
        {"no frame header", englishLanguage,
         [](ResourceArchive& a) { entryOf(a, ResourceType::picture)->data.resize(4); }, "Bad picture", "TilvernSolver"},
        // The texts cannot come from a table that is not there.
        {"65535 x 65535 pieces and no string table", 1031,
         [](ResourceArchive& a) {
             // The case asks for language 1031 but expects English, the language left when no
             // table can be read.
             setGrid(a, 65535, 65535);
             removeAll(a, ResourceType::string);
         },
         "This puzzle cannot start: it asks for 65535 × 65535 pieces, more than the 32767 a puzzle can hold.", english},
        {"nothing carried", englishLanguage, [](ResourceArchive& a) { a.entries.clear(); },
         "This program carries no puzzle: the data appended to it is missing or damaged.", english},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Built anew for each case, as each must end with exactly one popup in the log.
        ProgramHarness program(c.language);
        program.editArchive = c.edit;
        // Captured around start alone, so that messages of failing checks still reach the console.
        testing::internal::CaptureStderr();
        EXPECT_FALSE(program.start());
        const std::string errors = testing::internal::GetCapturedStderr();
        EXPECT_EQ(program.exitCode, 1);
        ASSERT_EQ(headless::popupLog().size(), 1u);
        EXPECT_EQ(headless::popupLog()[0].text, c.text);
        EXPECT_EQ(headless::popupLog()[0].caption, c.caption);
        EXPECT_EQ(errors, "tilvern: " + c.text + "\n");
        EXPECT_EQ(program.main(), noWindow);
        EXPECT_EQ(filesIn(program.temporary), 0u);
        // No memory was taken for pieces; 65535 × 65535 would have been more than four thousand
        // million of them.
        EXPECT_TRUE(program.game().puzzle.pieces.empty());
    }
}

namespace {

// Twelve pieces, with the default for each field not set here. The seed is fixed, so two calls
// give equal descriptions, which the comparison after loading relies on.
PuzzleSpec smallSpec()
{
    PuzzleSpec s;
    s.columns = 4;
    s.rows = 3;
    s.timeLimitSeconds = 1800;
    s.seed = 7;
    return s;
}

std::vector<uint8_t> plainBytes(const std::vector<std::byte>& b)
{
    return {reinterpret_cast<const uint8_t*>(b.data()), reinterpret_cast<const uint8_t*>(b.data()) + b.size()};
}

// Returns a copy, because the archive ends with this function. The picture must be there under id
// 1 and the neutral language.
std::vector<std::byte> carriedPicture()
{
    const ResourceArchive archive = builtArchive();
    return findResource(archive, ResourceType::picture, 1, neutralLanguage)->data;
}

} // namespace

// A puzzle file brings its picture, description and name; its game is saved
// under the file's own name and resumed from there.
TEST(Startup, APuzzleFilePlaysUnderItsNameWithItsOwnSavedGame)
{
    ProgramHarness program;
    const std::string path = (program.documents / "Glow.tilvern").string();
    writeBytes(path, plainBytes(puzzleFileBytes("Evening glow", smallSpec(), carriedPicture())));
    // Must be set before start, which then opens this file instead of the carried puzzle.
    program.puzzleFile = path;
    ASSERT_TRUE(program.start());
    EXPECT_EQ(program.game().puzzle.spec, smallSpec());
    EXPECT_EQ(program.game().puzzle.pieces.size(), 12u);
    EXPECT_EQ(theShell().windowTitle, "Evening glow \u2013 Tilvern Solver");
    const std::string savePath = program.game().save.savePath;
    // rfind from position 0 can match at the very beginning only, so this tests a prefix and
    // leaves the rest of the name open.
    EXPECT_EQ(std::filesystem::path(savePath).filename().string().rfind("Glow", 0), 0u) << savePath;
    // The game is closed before its file is looked for, and the restart then has to find that same
    // file.
    EXPECT_EQ(program.closeAndWait(), 0);
    ASSERT_TRUE(std::filesystem::exists(savePath));
    ASSERT_TRUE(program.restart());
    EXPECT_TRUE(program.game().save.saveExists);
    EXPECT_EQ(program.game().save.savePath, savePath);
}

TEST(Startup, ADamagedOrForeignPuzzleFileIsRefusedInTheUsersLanguage)
{
    PuzzleSpec tooMany = smallSpec();
    // 200 × 200 is 40000 pieces. The rest of the description is good, so the file is refused for
    // its count and not as damaged.
    tooMany.columns = 200;
    tooMany.rows = 200;
    struct Case {
        const char* name;
        LanguageId language;
        std::optional<std::vector<std::byte>> bytes; // empty: no file
        std::string text;                            // %s: the path
    };
    const Case cases[] = {
        {"no such file", englishLanguage, std::nullopt, "The puzzle file\n%s\ncannot be read."},
        {"a picture instead", 1031, carriedPicture(), "Die Datei\n%s\nist keine Puzzledatei oder ist beschädigt."},
        {"cut short", englishLanguage,
         [] {
             std::vector<std::byte> b = puzzleFileBytes("Glow", smallSpec(), carriedPicture());
             b.resize(b.size() / 2);
             return b;
         }(),
         "The file\n%s\nis not a puzzle file, or it is damaged."},
        {"too many pieces", englishLanguage, puzzleFileBytes("Glow", tooMany, carriedPicture()),
         "This puzzle cannot start: it asks for 200 × 200 pieces, more than the 32767 a puzzle can hold."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProgramHarness program(c.language);
        program.puzzleFile = (program.documents / "Glow.tilvern").string();
        if (c.bytes)
            writeBytes(program.puzzleFile, plainBytes(*c.bytes));
        std::string text = c.text;
        // The path differs from program to program and is put in here; the text about too many
        // pieces has no place for it and stays as it is.
        if (const size_t at = text.find("%s"); at != std::string::npos)
            text.replace(at, 2, program.puzzleFile);
        testing::internal::CaptureStderr();
        EXPECT_FALSE(program.start());
        std::string line = text;
        // The popup breaks its text into lines, while standard error gets it as a single line with
        // spaces instead.
        std::replace(line.begin(), line.end(), '\n', ' ');
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "tilvern: " + line + "\n");
        EXPECT_EQ(program.exitCode, 1);
        ASSERT_EQ(headless::popupLog().size(), 1u);
        EXPECT_EQ(headless::popupLog()[0].text, text);
        EXPECT_EQ(program.main(), noWindow);
        EXPECT_EQ(filesIn(program.temporary), 0u);
    }
}
