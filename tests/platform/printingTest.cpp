// printingTest.cpp: the print log and its rendered page, and the sound log.
#include "tests/platform/testSupport.h"

namespace {

// Checks what the headless platform keeps of printing and sound. A print test sets the page and
// opens a document, prints pictures and text while it is open, ends it, and then reads the blocks,
// texts and rendered image back from headless::printLog. The sound test does the same with
// headless::soundLog. Rendering the page can be switched off, and the log entry is still made.
class Printing : public HeadlessTest {};

TEST_F(Printing, ThePageRecordsAndShowsWhatWasPrinted)
{
    // Gives the print dialog its answer in advance, so printDialog succeeds and the document takes
    // this page.
    headless::expectPrint(PrinterPage{480, 660, 60, 60});
    ASSERT_TRUE(printDialog(noWindow));
    ASSERT_TRUE(startPrintDocument("Tilvern Solver"));
    EXPECT_FALSE(startPrintDocument("a second one")); // one document at a time

    // A 4 × 2 picture, left half red and right half blue, stretched 20 times.
    Surface picture;
    ASSERT_TRUE(createSurface(picture, 4, 2, 24));
    fillRect(picture, {0, 0, 2, 2}, 0x00FF0000);
    fillRect(picture, {2, 0, 4, 2}, 0x000000FF);
    // 4 × 2 pixels fill 80 × 40 on the page, so the seam between red and blue falls at x = 40 + 2
    // × 20 = 80.
    printStretched(picture, {0, 0, 4, 2}, {40, 100, 120, 140});
    FontSpec font;
    font.face = "Times New Roman";
    font.height = 16;
    const Point extent = printTextExtent(font, "Evening glow");
    EXPECT_EQ(extent.y, 16);
    EXPECT_GT(extent.x, 40);
    printText(font, "Evening glow", {0, 0, 480, extent.y});
    endPrintDocument();

    const std::vector<headless::PrintedDocument>& log = headless::printLog();
    ASSERT_EQ(log.size(), 1u);
    const headless::PrintedDocument& doc = log[0];
    EXPECT_EQ(doc.name, "Tilvern Solver");
    EXPECT_EQ(doc.page.width, 480);
    EXPECT_TRUE(doc.ended);
    ASSERT_EQ(doc.blocks.size(), 1u);
    EXPECT_EQ(doc.blocks[0].pageRect, (Rect{40, 100, 120, 140}));
    ASSERT_EQ(doc.texts.size(), 1u);
    EXPECT_EQ(doc.texts[0].text, "Evening glow");
    EXPECT_EQ(doc.texts[0].font.face, "Times New Roman");

    ASSERT_EQ(doc.image.width, 480);
    ASSERT_EQ(doc.image.height, 660);
    const auto at = [&](int32_t x, int32_t y) { return *pixelAt(doc.image, x, y) & 0xFFFFFFu; };
    EXPECT_EQ(at(40, 100), 0x00FF0000u);
    // The last red pixel; blue starts one column further on and ends at 119, after which the paper
    // is white.
    EXPECT_EQ(at(79, 139), 0x00FF0000u);
    EXPECT_EQ(at(80, 100), 0x000000FFu);
    EXPECT_EQ(at(119, 139), 0x000000FFu);
    EXPECT_EQ(at(120, 100), 0x00FFFFFFu); // the paper
    EXPECT_EQ(at(39, 120), 0x00FFFFFFu);
    // The caption is drawn in black somewhere in its line.
    bool ink = false;
    for (int32_t y = 0; y < extent.y && !ink; ++y)
        for (int32_t x = 0; x < 480 && !ink; ++x)
            ink = at(x, y) < 0x00404040u;
    EXPECT_TRUE(ink);
    // Without a document nothing is recorded.
    printStretched(picture, {0, 0, 4, 2}, {0, 0, 10, 10});
    EXPECT_EQ(headless::printLog()[0].blocks.size(), 1u);
}

TEST_F(Printing, WithoutRenderingOnlyTheLogIsKept)
{
    headless::setRenderPrintedPages(false);
    ASSERT_TRUE(startPrintDocument("x"));
    endPrintDocument();
    // No page was announced with expectPrint, so the default one is logged.
    EXPECT_EQ(headless::printLog()[0].page.width, headless::defaultPrinterPage.width);
    EXPECT_EQ(headless::printLog()[0].image.pixels, nullptr);
}

TEST(Sound, EveryPlayIsLoggedAndNoSamplesStop)
{
    // Without the fixture, the test must clear the logs and the clock itself, or the count of 2
    // and the time 30 would depend on earlier tests.
    headless::reset();
    const std::byte samples[] = {std::byte{0x80}, std::byte{0x81}, std::byte{0x7F}, std::byte{0x80}};
    const SoundFormat mono{1, 11025, 8};
    headless::advance(30);
    playSound(mono, samples);
    playSound(mono, {});
    const std::vector<headless::SoundRecord>& log = headless::soundLog();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].format, mono);
    EXPECT_EQ(log[0].samples.size(), 4u);
    EXPECT_EQ(log[0].at, 30u);
    EXPECT_TRUE(log[1].samples.empty());
    // A play without samples is logged with an empty format, not the one passed in.
    EXPECT_EQ(log[1].format, SoundFormat{});
    headless::reset();
}

} // namespace
