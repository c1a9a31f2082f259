// startupTest.cpp: the whole program started on the headless backend: windows, first image, zoom, closing.
#include "tests/shell/programHarness.h"

#include "model/boardWindow.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

void command(WindowId window, int32_t id)
{
    Message m;
    m.kind = MessageKind::command;
    m.id = id;
    sendMessage(window, m);
    headless::runUntilIdle();
}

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
    for (int32_t y = 0; y < image.height; y += 7)
        for (int32_t x = 0; x < image.width; x += 7)
            teal += *pixelAt(image, x, y) == 0x008080u;
    EXPECT_GT(teal, 100);
}

TEST(Startup, ZoomCommandsStopAtTheirLimits)
{
    ProgramHarness program;
    ASSERT_TRUE(program.start());
    Game& game = program.game();
    for (int i = 0; i < 8; ++i)
        command(program.board(), CommandId::zoomIn);
    // 40 × 1.5^4 = 202.5 is the last cell size within 250 pixels.
    EXPECT_DOUBLE_EQ(game.requestedZoom, 1.5 * 1.5 * 1.5 * 1.5);
    EXPECT_EQ(game.view.masks.metrics.cellPixelWidth, 202); // 202.5, halves to even
    command(program.board(), CommandId::zoomOne);
    EXPECT_EQ(game.requestedZoom, 1.0);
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
    setFocus(program.board());
    headless::keyDown(Key::escape);
    EXPECT_EQ(runMessageLoop(theShell().accelerators), 0);
    EXPECT_FALSE(windowExists(program.board()));
    EXPECT_EQ(filesIn(program.temporary), 0u);
}

TEST(Startup, ABadPictureEndsInAnOrderlyWay)
{
    ProgramHarness program;
    program.editArchive = [](ResourceArchive& archive) {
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
