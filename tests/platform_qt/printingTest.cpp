// printingTest.cpp: the page raster of stretched blocks, and a whole print job into a PDF file read back.
#include "platform/qt/printRaster.h"
#include "tests/platform_qt/helpers.h"
#include "tests/support/pdfPage.h"

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <unistd.h>

using namespace qtTest;

namespace {

Surface fourColours()
{
    // 2 × 2 pixels: red, green / blue, white.
    Surface s;
    createSurface(s, 2, 2, 32);
    *pixelAt(s, 0, 0) = 0x00FF0000;
    *pixelAt(s, 1, 0) = 0x0000FF00;
    *pixelAt(s, 0, 1) = 0x000000FF;
    *pixelAt(s, 1, 1) = 0x00FFFFFF;
    return s;
}

struct Taken {
    int32_t width = 0;
    std::vector<uint32_t> pixels;
    uint32_t at(int32_t x, int32_t y) const { return pixels[static_cast<size_t>(y * width + x)] & 0x00FFFFFF; }
};

Taken take(qtBackend::PrintRaster& raster)
{
    // bounds() has to be read before take(), which leaves the raster empty. The buffer has the
    // size of the bounds, with rows of width * 4 bytes and no padding, so index 0 stands for the
    // top left corner of the bounds, not of the page.
    const Rect b = raster.bounds();
    Taken t;
    t.width = b.width();
    t.pixels.assign(static_cast<size_t>(b.width()) * static_cast<size_t>(std::max(0, b.height())), 0);
    raster.take(reinterpret_cast<uint8_t*>(t.pixels.data()), b.width() * 4);
    return t;
}

TEST(PrintRaster, StretchesNearestAndClipsToThePage)
{
    qtBackend::PrintRaster raster;
    raster.reset(1000, 800);
    EXPECT_TRUE(raster.empty());
    const Surface s = fourColours();
    raster.stretch(s, {0, 0, 2, 2}, {254, 254, 258, 258}); // each pixel becomes 2 × 2, across tile edges
    raster.stretch(s, {1, 0, 2, 1}, {-10, -10, 3, 3});      // green, cut at the page's corner
    // One rectangle spans both stretches after clipping, so the untouched gap between them is part
    // of the image and must come out white, as the two paper cases check.
    EXPECT_EQ(raster.bounds(), (Rect{0, 0, 258, 258}));
    const Taken image = take(raster);
    ASSERT_EQ(image.pixels.size(), 258u * 258u);
    struct Case {
        const char* name;
        int x, y;
        uint32_t pixel;
    };
    // The edges matter here: 255 and 256 lie on either side of the step from source column 0 to 1,
    // and (3, 3) is the first pixel past the clipped green.
    const Case cases[] = {
        {"red", 254, 254, 0x00FF0000}, {"red", 255, 255, 0x00FF0000}, {"green", 256, 254, 0x0000FF00},
        {"green", 257, 255, 0x0000FF00}, {"blue", 254, 256, 0x000000FF}, {"blue", 255, 257, 0x000000FF},
        {"white", 257, 257, 0x00FFFFFF}, {"clipped green", 0, 0, 0x0000FF00},
        {"clipped green", 2, 2, 0x0000FF00}, {"paper", 3, 3, 0x00FFFFFF}, {"paper", 150, 100, 0x00FFFFFF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(image.at(c.x, c.y), c.pixel);
    }
    EXPECT_TRUE(raster.empty());
}

TEST(PrintRaster, IgnoresWhatCannotBeDrawn)
{
    qtBackend::PrintRaster raster;
    raster.reset(100, 100);
    const Surface s = fourColours();
    Surface none;
    // In turn: a surface without pixels, a source of no width, a target of no width, and a target
    // off the 100 × 100 page. Each must leave the raster empty.
    raster.stretch(none, {0, 0, 2, 2}, {0, 0, 10, 10});
    raster.stretch(s, {0, 0, 0, 2}, {0, 0, 10, 10});
    raster.stretch(s, {0, 0, 2, 2}, {10, 10, 10, 20});
    raster.stretch(s, {0, 0, 2, 2}, {200, 200, 210, 210});
    EXPECT_TRUE(raster.empty());
    // A source rectangle past the surface repeats its edge.
    raster.stretch(s, {0, 0, 4, 4}, {0, 0, 4, 4});
    ASSERT_EQ(raster.bounds(), (Rect{0, 0, 4, 4}));
    const Taken image = take(raster);
    EXPECT_EQ(image.at(0, 0), 0x00FF0000u);
    // Column 3 of the source is past the 2 pixel surface and reads column 1 instead, which is
    // green in row 0.
    EXPECT_EQ(image.at(3, 0), 0x0000FF00u);
    EXPECT_EQ(image.at(0, 3), 0x000000FFu);
    EXPECT_EQ(image.at(3, 3), 0x00FFFFFFu);
}

bool near(uint32_t a, uint32_t b)
{
    for (int shift = 0; shift < 24; shift += 8) {
        const int d = int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF);
        // A channel may be off by 24 either way, so 0xC0 accepts 0xA8 to 0xD8.
        if (d < -24 || d > 24)
            return false;
    }
    return true;
}

class Printing : public QtTest {
protected:
    void TearDown() override
    {
        // The environment belongs to the whole process: a variable left set could turn the next
        // test's printing to the PDF hook.
        unsetenv("TILVERN_PRINT_TO_PDF");
        unsetenv("TILVERN_PRINT_DPI");
        QtTest::TearDown();
    }
};

TEST_F(Printing, ThePdfHookPrintsAPageWithoutADialog)
{
    const std::string base = temporaryFolder() + "/tilvern-print-" + std::to_string(getpid());
    const std::string pdf = base + ".pdf";
    setenv("TILVERN_PRINT_TO_PDF", pdf.c_str(), 1);
    setenv("TILVERN_PRINT_DPI", "150", 1);
    const WindowId owner = makeTopLevel({0, 0, 300, 200});
    EXPECT_EQ(printTextExtent(FontSpec{-20, 400, false, "Times New Roman"}, "x"), (Point{0, 0})); // no job yet

    const std::optional<PrinterPage> page = printDialog(owner);
    ASSERT_TRUE(page);
    EXPECT_EQ(page->dpiX, 150);
    EXPECT_EQ(page->dpiY, 150);
    // 210 mm / 25.4 * 150 is 1240.2 and 297 mm gives 1753.9, each rounded to a whole pixel.
    EXPECT_EQ(page->width, 1240); // A4 at 150 dots per inch
    EXPECT_EQ(page->height, 1754);

    // A 40 × 30 picture of two halves, printed in 5 × 5 blocks at 10 page pixels a picture pixel.
    Surface picture;
    createSurface(picture, 40, 30, 24);
    fillRect(picture, {0, 0, 20, 30}, 0x00C00000);
    fillRect(picture, {20, 0, 40, 30}, 0x000000C0);
    const FontSpec caption{static_cast<int32_t>(page->dpiY * 0.2708333333333333), 400, false, "Times New Roman"};
    const Point extent = printTextExtent(caption, "Evening Glow");
    EXPECT_GT(extent.x, extent.y);
    EXPECT_GE(extent.y, caption.height);
    ASSERT_TRUE(startPrintDocument("Tilvern Solver"));
    // The picture starts right below the caption's line, which keeps its pixels out of the ink
    // count at the end.
    const Point origin{200, 100 + extent.y};
    // Forty-eight blocks, 8 across and 6 down, fill 400 × 300 page pixels. Each target ends where
    // its neighbour begins, so the blocks join without gaps.
    for (int32_t x = 0; x < 40; x += 5)
        for (int32_t y = 0; y < 30; y += 5)
            printStretched(picture, {x, y, x + 5, y + 5}, {origin.x + x * 10, origin.y + y * 10, origin.x + x * 10 + 50, origin.y + y * 10 + 50});
    printText(caption, "Evening Glow", {0, 100, page->width, 100 + extent.y});
    endPrintDocument();
    ASSERT_TRUE(fileExists(pdf));

    // Rendering at the job's own 150 dots per inch makes a page pixel an image pixel, so the
    // positions used for printing serve for the checks.
    const std::optional<Ppm> image = firstPdfPage(pdf, 150);
    ASSERT_TRUE(image) << "pdftoppm cannot read " << pdf;
    // The renderer rounds the page's size in points up to whole pixels.
    EXPECT_LE(std::abs(image->width - page->width), 1);
    EXPECT_LE(std::abs(image->height - page->height), 1);
    // At 10 page pixels a picture pixel, +100 is column 10 in the red half and +300 is column 30
    // in the blue one.
    EXPECT_TRUE(near(image->at(origin.x + 100, origin.y + 150), 0x00C00000)) << std::hex << image->at(origin.x + 100, origin.y + 150);
    EXPECT_TRUE(near(image->at(origin.x + 300, origin.y + 150), 0x000000C0)) << std::hex << image->at(origin.x + 300, origin.y + 150);
    EXPECT_TRUE(near(image->at(origin.x - 20, origin.y + 150), 0x00FFFFFF));
    EXPECT_TRUE(near(image->at(origin.x + 100, origin.y + 320), 0x00FFFFFF));
    // The caption left some ink in its line, centred across the page.
    int ink = 0;
    int left = page->width, right = 0;
    for (int y = 100; y < 100 + extent.y; ++y)
        for (int x = 0; x < page->width; ++x)
            if ((image->at(x, y) & 0xFF) < 128) {
                ++ink;
                left = std::min(left, x);
                right = std::max(right, x);
            }
    EXPECT_GT(ink, 50);
    EXPECT_LE(std::abs((left + right) / 2 - page->width / 2), 8);
    removeFile(pdf);
}

TEST_F(Printing, NothingToPrintWithoutAPrinter)
{
    Surface s = fourColours();
    // No dialog has supplied a printer, so the start is refused. The calls after it have to cope
    // with there being no job; the test checks merely that they return.
    EXPECT_FALSE(startPrintDocument("nothing"));
    printStretched(s, {0, 0, 2, 2}, {0, 0, 10, 10});
    FontSpec font;
    font.height = -20;
    printText(font, "nothing", {0, 0, 100, 20});
    endPrintDocument();
}

} // namespace
