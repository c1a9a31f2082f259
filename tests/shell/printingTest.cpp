// printingTest.cpp: printing the picture from a whole program: the dialog, the fit question, the page and its blocks.
#include "tests/shell/programHarness.h"

#include "raster/bytes.h"
#include "shell/printing.h"

#include <gtest/gtest.h>

namespace {

using playing::command;

using headless::PopupKind;

constexpr PrinterPage page600{4800, 6600, 600, 600};
// Both sides divide by five, so this picture gives 384 columns of 240 whole blocks with no
// remainder.
constexpr Point picture{1920, 1200};

// The print dialog answered with OK after steps, a printer, and (when
// asked) the fit question answered.
void scriptPrint(std::vector<headless::DialogStep> steps, std::optional<PrinterPage> page = page600)
{
    // OK goes last, after the caller's steps, because it closes the dialog. The dialog is queued
    // before the printer, and a test that expects the fit question queues its answer after this
    // call, which is the order the popups come in. With nullopt for the page no printer is chosen.
    steps.push_back(headless::clickAfter(10, PrintControl::ok));
    headless::expectDialog(DialogId::print, std::move(steps));
    headless::expectPrint(page);
}

// The text is only a fragment of the question. The Yes test below compares the whole message.
void answerFitQuestion(DialogResult answer) { headless::expectMessageBox(answer, "larger than page"); }

// The union of the blocks' page rectangles.
Rect printedArea(const headless::PrintedDocument& doc)
{
    // The union starts from an empty rectangle, which rectUnion must pass over: a picture centred
    // down starts at 1800, and counting the empty start would pull the top to 0.
    Rect area{};
    for (const headless::PrintedBlock& b : doc.blocks)
        rectUnion(area, area, b.pageRect);
    return area;
}

uint32_t picturePixel(const Surface& s, int32_t x, int32_t y)
{
    // Picture rows hold three bytes a pixel, so x is scaled by 3 before the low-byte-first read.
    const uint8_t* p = surfaceRow(s, y) + 3 * static_cast<ptrdiff_t>(x);
    return readLe24(p);
}

uint32_t pagePixel(const headless::PrintedDocument& doc, int32_t x, int32_t y)
{
    // Page pixels are 32 bits wide. Dropping the top byte leaves a 24-bit value that compares
    // directly with picturePixel.
    return *pixelAt(doc.image, x, y) & 0x00FFFFFFu;
}

// The blocks go column by column, 5 × 5 picture pixels each, edge to edge;
// the middle of every block on paper shows the block's middle pixel.
void expectBlocksShowThePicture(const headless::PrintedDocument& doc, const Picture& full, int stride)
{
    // These are fatal checks because the loop indexes the blocks and reads the page image. A
    // document printed with rendering switched off can't be used here.
    ASSERT_EQ(doc.blocks.size(), 384u * 240u);
    ASSERT_TRUE(doc.image.pixels);
    const Surface source = pictureSurface(full);
    for (size_t i = 0; i < doc.blocks.size(); ++i) {
        const headless::PrintedBlock& b = doc.blocks[i];
        // Block 241 is column 1, row 1, and must come from picture pixels 5 to 10 both ways.
        const int32_t column = static_cast<int32_t>(i / 240);
        const int32_t row = static_cast<int32_t>(i % 240);
        ASSERT_EQ(b.srcRect, (Rect{5 * column, 5 * row, 5 * column + 5, 5 * row + 5})) << i;
        // In row 0 the block before belongs to the foot of the previous column, so there is no
        // upper neighbour to meet.
        if (row > 0) {
            ASSERT_EQ(b.pageRect.top, doc.blocks[i - 1].pageRect.bottom) << i;
        }
        // The left neighbour lies a whole column of 240 blocks earlier in the list.
        if (column > 0) {
            ASSERT_EQ(b.pageRect.left, doc.blocks[i - 240].pageRect.right) << i;
        }
        // The rectangles are checked for every block, the pixels only for every stride-th. The
        // strides used (37, 11 and 97) don't divide 240, so the sampled rows shift from column to
        // column.
        if (i % static_cast<size_t>(stride) != 0)
            continue;
        const int32_t x = b.pageRect.left + b.pageRect.width() / 2;
        const int32_t y = b.pageRect.top + b.pageRect.height() / 2;
        // At natural size the blocks run on past the paper, where the page image has no pixel to
        // read. On paper the middles agree: at 2.5 page pixels per picture pixel, block 0 is 12
        // wide, its middle is 6, and 6 / 2.5 falls in picture pixel 2.
        if (x < doc.image.width && y < doc.image.height) {
            ASSERT_EQ(pagePixel(doc, x, y), picturePixel(source, b.srcRect.left + 2, b.srcRect.top + 2)) << i;
        }
    }
}

// Looks at every 7th row from top up to but not including bottom, and at every 11th column, so a
// very small mark can slip through. An empty range counts as white.
bool whiteRows(const headless::PrintedDocument& doc, int32_t top, int32_t bottom)
{
    // Without a rendered page there is nothing to judge, and the answer must not pass for blank
    // paper.
    if (!doc.image.pixels)
        return false;
    for (int32_t y = top; y < bottom; y += 7)
        for (int32_t x = 0; x < doc.image.width; x += 11)
            if (pagePixel(doc, x, y) != 0x00FFFFFFu)
                return false;
    return true;
}

// Starts a program for each test and loads the same picture file a second time, so that printed
// pixels are compared with the file's contents and not with the game's own copy.
class Printing : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The program has to start first, since the picture's path is read from its game. A fatal
        // failure here keeps the test body from running.
        ASSERT_TRUE(program.start());
        full.pictureFilePath = program.game().view.picture.pictureFilePath;
        ASSERT_TRUE(loadPicture(full));
    }

    ProgramHarness program;
    Picture full;
};

} // namespace

TEST(PrintLayout, NaturalSizeOrStretchedAndCentred)
{
    struct Case {
        const char* name;
        Point picture;
        PrinterPage page;
        int32_t caption;
        bool stretch;
        PageLayout expected;
    };
    // Stretching keeps the proportions and can enlarge as well as shrink: 600 × 1000 grows by 6.6
    // to 3960 × 6600, leaving (4800 - 3960) / 2 = 420 at each side. A caption of 162 leaves 6438,
    // so the picture starts at (6438 - 3000) / 2 + 162. A picture too large at natural size starts
    // at 0 and not at a negative place, and a layout with no room or no picture is all zeros.
    const Case cases[] = {
        {"stretched across, centred down", picture, page600, 0, true, {4800, 3000, 0, 1800}},
        {"natural size cut by the page", picture, page600, 0, false, {12000, 7500, 0, 0}},
        {"natural size at 96 dpi, centred both ways", picture, {2400, 1600, 96, 96}, 0, false, {1920, 1200, 240, 200}},
        {"a caption moves the picture down", picture, page600, 162, true, {4800, 3000, 0, 1719 + 162}},
        {"taller than wide: stretched down", {600, 1000}, page600, 0, true, {3960, 6600, 420, 0}},
        {"wide picture on a short page: the height limits", picture, {4800, 2000, 600, 600}, 0, true,
         {3200, 2000, 800, 0}},
        {"caption taller than the page", picture, page600, 7000, true, {0, 0, 0, 0}},
        {"no picture", {0, 0}, page600, 0, true, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PageLayout l = pageLayout(c.picture, c.page, c.caption, c.stretch);
        // The size may be fractional and is compared as doubles, the position as whole page
        // pixels.
        EXPECT_DOUBLE_EQ(l.f, c.expected.f);
        EXPECT_DOUBLE_EQ(l.e, c.expected.e);
        EXPECT_EQ(l.x, c.expected.x);
        EXPECT_EQ(l.y, c.expected.y);
    }
}

TEST(PrintLayout, FitsOnlyWhenTheNaturalSizeFits)
{
    struct Case {
        const char* name;
        Point picture;
        PrinterPage page;
        int32_t caption;
        bool fits;
    };
    // A picture that exactly fills the page still fits, and a caption one pixel high is enough to
    // spoil that. Width and height are each tried one pixel short: 100 picture pixels need 100 ×
    // 600 / 96 = 625 page pixels.
    const Case cases[] = {
        {"12 000 pixels on 4800", picture, page600, 0, false},
        {"exactly the page", picture, {1920, 1200, 96, 96}, 0, true},
        {"the caption takes the room", picture, {1920, 1200, 96, 96}, 1, false},
        // 1000 pixels are 10 5/12 inches: 6250 pixels at 600 dpi, not 6000.
        {"a pixel too narrow", {1000, 100}, {6249, 6600, 600, 600}, 0, false},
        {"a pixel too short", {1000, 100}, {6250, 624, 600, 600}, 0, false},
        {"just enough", {1000, 100}, {6250, 625, 600, 600}, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(pictureFitsPage(c.picture, c.page, c.caption), c.fits);
    }
}

TEST(PrintLayout, BlocksOfFivePixelsEdgeToEdgeWithTheRemainderLast)
{
    // 7 × 8 pixels at twice the size: a last column of 2 and a last row of 3.
    const std::vector<PrintBlock> blocks = pictureBlocks({7, 8}, {14, 16, 100, 50});
    // The order is down each column and then across. Picture edges are doubled and moved by (100,
    // 50): the last column, 5 to 7, lands on 110 to 114, and the last row, 5 to 8, on 60 to 66.
    const std::vector<PrintBlock> expected = {
        {{0, 0, 5, 5}, {100, 50, 110, 60}},
        {{0, 5, 5, 8}, {100, 60, 110, 66}},
        {{5, 0, 7, 5}, {110, 50, 114, 60}},
        {{5, 5, 7, 8}, {110, 60, 114, 66}},
    };
    ASSERT_EQ(blocks.size(), expected.size());
    for (size_t i = 0; i < blocks.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(blocks[i].picture, expected[i].picture);
        EXPECT_EQ(blocks[i].page, expected[i].page);
    }
    // 12.5 page pixels a block: 12 and 13 alternate, and the blocks add up to
    // the whole stretched width.
    const std::vector<PrintBlock> row = pictureBlocks({1920, 5}, {4800, 12.5, 0, 0});
    ASSERT_EQ(row.size(), 384u);
    // The edges lie at 12.5, 25, 37.5 and so on, and it is the edges that are made whole, not the
    // widths. The first block ends at 12 and the second at 25. Cutting every width to 12 would end
    // the row at 4608 and leave 192 page pixels bare.
    EXPECT_EQ(row[0].page.width(), 12);
    EXPECT_EQ(row[1].page.width(), 13);
    EXPECT_EQ(row.back().page.right, 4800);
    EXPECT_EQ(row[0].page.height(), 12);
    // No width means no blocks, even though the height is not zero.
    EXPECT_TRUE(pictureBlocks({0, 5}, {10, 10, 0, 0}).empty());
}

TEST_F(Printing, YesStretchesALargePictureAcrossThePageCentredDown)
{
    scriptPrint({});
    answerFitQuestion(DialogResult::yes);
    command(program.board(), CommandId::print);
    // Nothing left over means that the dialog, the printer and the question all really came up.
    EXPECT_EQ(headless::scriptEntriesLeft(), 0u);
    EXPECT_EQ(program.game().shell.isPrinting, 0);

    const std::vector<headless::PopupRecord>& popups = headless::popupLog();
    ASSERT_EQ(popups.size(), 3u);
    EXPECT_EQ(popups[0].kind, PopupKind::dialog);
    EXPECT_EQ(popups[0].dialogId, DialogId::print);
    // The command goes to the board, but the main window owns the popups.
    EXPECT_EQ(popups[0].owner, program.main());
    EXPECT_EQ(popups[1].kind, PopupKind::print);
    EXPECT_EQ(popups[2].kind, PopupKind::messageBox);
    EXPECT_EQ(popups[2].text, "The picture is larger than page.\nDo you want to scale the picture in order to fit to page?");
    EXPECT_EQ(popups[2].caption, "Tilvern Solver");
    EXPECT_EQ(popups[2].buttons, MessageBoxButtons::yesNoCancel);
    EXPECT_EQ(popups[2].owner, program.main());

    ASSERT_EQ(headless::printLog().size(), 1u);
    const headless::PrintedDocument& doc = headless::printLog()[0];
    EXPECT_EQ(doc.name, "Tilvern Solver");
    EXPECT_TRUE(doc.ended);
    // The caption box starts checked, but an empty caption prints nothing and
    // the picture has the whole page height to be centred in.
    EXPECT_TRUE(doc.texts.empty());
    // The picture is 3000 high on a page of 6600, so 1800 stays free above and below it.
    EXPECT_EQ(printedArea(doc), (Rect{0, 1800, 4800, 4800}));
    expectBlocksShowThePicture(doc, full, 37);
    EXPECT_TRUE(whiteRows(doc, 0, 1800));
    EXPECT_TRUE(whiteRows(doc, 4800, 6600));
    // The answer is kept in the settings as if the stretch box had been ticked; No stores the
    // opposite.
    EXPECT_TRUE(theShell().printSettings.stretchToPage);
    // The cursor must be the plain arrow again once printing is over.
    EXPECT_EQ(headless::currentCursor(), standardCursor(StandardCursor::arrow));
}

TEST_F(Printing, NoPrintsTheNaturalSizeCutByThePage)
{
    scriptPrint({});
    answerFitQuestion(DialogResult::no);
    command(program.board(), CommandId::print);
    ASSERT_EQ(headless::printLog().size(), 1u);
    const headless::PrintedDocument& doc = headless::printLog()[0];
    // 1920 pixels at 600 dpi are 12 000 page pixels; the page shows the top-left part.
    EXPECT_EQ(printedArea(doc), (Rect{0, 0, 12000, 7500}));
    // Only about 154 of the 384 columns and 212 of the 240 rows touch the paper. The smaller
    // stride still leaves many blocks there to compare.
    expectBlocksShowThePicture(doc, full, 11);
    // The picture covers the page to all four corners, so none of them may be bare paper.
    for (const Point p : {Point{0, 0}, Point{4799, 0}, Point{0, 6599}, Point{4799, 6599}})
        EXPECT_NE(pagePixel(doc, p.x, p.y), 0x00FFFFFFu);
    EXPECT_FALSE(theShell().printSettings.stretchToPage);
}

TEST_F(Printing, ACaptionPrintsCentredAboveThePicture)
{
    scriptPrint({headless::typeAfter(10, PrintControl::captionEdit, "Evening Glow")});
    answerFitQuestion(DialogResult::yes);
    command(program.board(), CommandId::print);
    ASSERT_EQ(headless::printLog().size(), 1u);
    const headless::PrintedDocument& doc = headless::printLog()[0];
    ASSERT_EQ(doc.texts.size(), 1u);
    const headless::PrintedText& text = doc.texts[0];
    EXPECT_EQ(text.text, "Evening Glow");
    EXPECT_EQ(text.font.face, "Times New Roman");
    EXPECT_EQ(text.font.height, 162); // trunc(600 × 26 / 96)
    EXPECT_EQ(text.font.weight, 400);
    // The line's height is read back from the print record, as it need not equal the font height
    // of 162. The bounds below keep it plausible before the picture's place is worked out from it.
    const int32_t h = text.pageRect.bottom;
    EXPECT_EQ(text.pageRect, (Rect{0, 0, 4800, h}));
    EXPECT_GE(h, 162);
    EXPECT_LT(h, 400);
    // The picture is centred in what the caption leaves.
    const int32_t top = h + (6600 - h - 3000) / 2;
    // If h were 180, 6420 would remain, and the picture would start at 180 + (6420 - 3000) / 2 =
    // 1890.
    EXPECT_EQ(printedArea(doc), (Rect{0, top, 4800, top + 3000}));
    expectBlocksShowThePicture(doc, full, 97);

    // Ink in the caption's line, about the page's middle; paper below it.
    int64_t ink = 0, sumX = 0;
    // Dark pixels are counted in every second column, and their mean x tells where the text
    // stands.
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < 4800; x += 2)
            if ((pagePixel(doc, x, y) & 0xFF) < 128) {
                ++ink;
                sumX += x;
            }
    // This also guards the division by ink in the next check.
    ASSERT_GT(ink, 500);
    EXPECT_NEAR(static_cast<double>(sumX) / static_cast<double>(ink), 2400.0, 150.0);
    EXPECT_TRUE(whiteRows(doc, h, top));
}

TEST_F(Printing, TheStretchBoxPrintsWithoutAsking)
{
    scriptPrint({headless::setCheckAfter(10, PrintControl::stretchBox, true)});
    // Block rectangles are recorded without rendering too, and they are all this test needs.
    headless::setRenderPrintedPages(false);
    command(program.board(), CommandId::print);
    EXPECT_EQ(headless::popupLog().size(), 2u); // the dialog and the printer, no question
    ASSERT_EQ(headless::printLog().size(), 1u);
    EXPECT_EQ(printedArea(headless::printLog()[0]), (Rect{0, 1800, 4800, 4800}));
}

TEST_F(Printing, CancelAnywhereSendsNothing)
{
    struct Case {
        const char* name;
        std::function<void()> script;
        size_t popups;
    };
    // The popup count shows how far each case gets: the dialog alone, the dialog and the printer,
    // or all three.
    const Case cases[] = {
        {"Cancel in the dialog", [] { headless::expectDialog(DialogId::print, {headless::clickAfter(10, PrintControl::cancel)}); }, 1},
        {"Escape in the dialog", [] { headless::expectDialog(DialogId::print, {headless::escapeAfter(10)}); }, 1},
        {"the printer not chosen", [] { scriptPrint({}, std::nullopt); }, 2},
        {"Cancel in the fit question",
         [] {
             scriptPrint({});
             answerFitQuestion(DialogResult::cancel);
         },
         3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // All cases share one program and the log keeps growing, so each case counts only what it
        // added. Every way out must also leave the program able to take the next print command.
        const size_t before = headless::popupLog().size();
        c.script();
        command(program.board(), CommandId::print);
        EXPECT_EQ(headless::scriptEntriesLeft(), 0u);
        EXPECT_EQ(headless::popupLog().size() - before, c.popups);
        EXPECT_TRUE(headless::printLog().empty());
        EXPECT_EQ(program.game().shell.isPrinting, 0);
    }
}

TEST_F(Printing, TheDialogStartsTheSameEveryTimeAndIsReadBackWhenItCloses)
{
    // The first time: no caption box, the stretch box, some text typed before.
    headless::expectDialog(DialogId::print, {headless::typeAfter(10, PrintControl::captionEdit, "abc"),
                                             headless::setCheckAfter(10, PrintControl::captionBox, false),
                                             headless::setCheckAfter(10, PrintControl::stretchBox, true),
                                             headless::clickAfter(10, PrintControl::ok)});
    // The dialog closes with OK, but no printer is chosen, so the settings are read back and
    // nothing is printed.
    headless::expectPrint(std::nullopt);
    command(program.board(), CommandId::print);
    // A reference, so the checks at the end see what the second dialog stored.
    const PrintSettings& settings = theShell().printSettings;
    EXPECT_FALSE(settings.printCaption);
    EXPECT_TRUE(settings.stretchToPage);
    // The text is kept even though the caption box was switched off.
    EXPECT_EQ(settings.captionText, "abc");

    // The next time it starts afresh, centred on the screen; typing stops at
    // 60 characters, and the edit takes nothing while the caption box is off.
    bool looked = false;
    headless::expectDialog(DialogId::print,
                           {headless::callAfter(10,
                                                [&](WindowId dialog) {
                                                    // The checks in this callback count only if it runs,
                                                    // which looked proves after the command returns.
                                                    looked = true;
                                                    EXPECT_EQ(dialogItemText(dialog, PrintControl::captionEdit), "");
                                                    EXPECT_TRUE(isDialogButtonChecked(dialog, PrintControl::captionBox));
                                                    EXPECT_FALSE(isDialogButtonChecked(dialog, PrintControl::stretchBox));
                                                    EXPECT_TRUE(isWindowEnabled(dialogItem(dialog, PrintControl::captionEdit)));
                                                    const Rect r = windowRect(dialog);
                                                    EXPECT_EQ(r.left, (1920 - r.width()) / 2);
                                                    EXPECT_EQ(r.top, (1080 - r.height()) / 2);
                                                }),
                            headless::typeAfter(10, PrintControl::captionEdit, std::string(80, 'x')),
                            headless::setCheckAfter(10, PrintControl::captionBox, false),
                            headless::callAfter(10,
                                                [](WindowId dialog) {
                                                    EXPECT_FALSE(isWindowEnabled(dialogItem(dialog, PrintControl::captionEdit)));
                                                }),
                            headless::typeAfter(10, PrintControl::captionEdit, "ignored"),
                            headless::setCheckAfter(10, PrintControl::captionBox, true),
                            headless::callAfter(10,
                                                [](WindowId dialog) {
                                                    EXPECT_TRUE(isWindowEnabled(dialogItem(dialog, PrintControl::captionEdit)));
                                                }),
                            headless::clickAfter(10, PrintControl::cancel)});
    command(program.board(), CommandId::print);
    EXPECT_TRUE(looked);
    // Cancel reads the settings back too.
    EXPECT_TRUE(settings.printCaption);
    // The second dialog never touched this box. It opened unticked, and reading it back replaced
    // the true left by the first.
    EXPECT_FALSE(settings.stretchToPage);
    EXPECT_EQ(settings.captionText, std::string(60, 'x'));
    EXPECT_TRUE(headless::printLog().empty());
}

TEST_F(Printing, ClosingTheMainWindowOrCommandsWhilePrintingDoNothing)
{
    headless::expectDialog(DialogId::print, {headless::clickAfter(10, PrintControl::ok)});
    headless::expect({PopupKind::print, 0, {}, 200, DialogResult::ok, {}, {}, page600});
    answerFitQuestion(DialogResult::yes);
    headless::setRenderPrintedPages(false);
    // While the printer is being chosen, the user closes the main window and
    // presses Escape on the board.
    headless::schedule(100, [this] {
        Message close;
        close.kind = MessageKind::close;
        // The close request comes both ways: posted, to be handled from the queue, and sent, to be
        // handled at once. Neither may destroy the window during printing.
        postMessage(program.main(), close);
        EXPECT_EQ(sendMessage(program.main(), close), 0);
        Message escape;
        escape.kind = MessageKind::keyDown;
        escape.id = static_cast<int32_t>(Key::escape);
        sendMessage(program.board(), escape);
        // Keys still reach the board, but no command runs meanwhile.
        Message zoom;
        // Both commands would leave a trace if they ran: the first in requestedZoom, the second in
        // isOriginalShown, which are checked after printing.
        zoom.kind = MessageKind::command;
        zoom.id = CommandId::zoomIn;
        sendMessage(program.board(), zoom);
        zoom.id = CommandId::originalPicture;
        sendMessage(program.board(), zoom);
    });
    command(program.board(), CommandId::print);
    // Handles whatever is still queued before the checks, so that a close carried out late would
    // show as a missing window.
    headless::runUntilIdle();
    EXPECT_TRUE(windowExists(program.main()));
    EXPECT_EQ(program.game().requestedZoom, 1.0);
    EXPECT_EQ(program.game().shell.isOriginalShown, 0);
    ASSERT_EQ(headless::printLog().size(), 1u);
    EXPECT_TRUE(headless::printLog()[0].ended);
    // Afterwards closing works again.
    EXPECT_EQ(program.closeAndWait(), 0);
    EXPECT_FALSE(windowExists(program.main()));
}

TEST_F(Printing, NothingWhilePaused)
{
    // Nothing is scripted here, because the command must return before it opens even the dialog.
    program.game().shell.isPaused = 1;
    command(program.board(), CommandId::print);
    EXPECT_TRUE(headless::popupLog().empty());
    EXPECT_EQ(program.game().shell.isPrinting, 0);
}

TEST(PrintingLanguages, RussianUsesTheEnglishDialog)
{
    // 1049 is the Windows language number for Russian. The fixture starts its program without
    // naming a language, so this test makes its own.
    ProgramHarness program(1049);
    ASSERT_TRUE(program.start());
    headless::expectDialog(DialogId::print, {headless::clickAfter(10, PrintControl::cancel)});
    command(program.board(), CommandId::print);
    ASSERT_EQ(headless::popupLog().size(), 1u);
    EXPECT_EQ(headless::popupLog()[0].dialogId, DialogId::print);
    // The English title shows which dialog came up, as the id alone does not tell the language.
    EXPECT_EQ(headless::popupLog()[0].text, "Print Picture");
    EXPECT_TRUE(headless::popupLog()[0].scripted);
}
