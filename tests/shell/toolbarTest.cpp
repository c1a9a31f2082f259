// toolbarTest.cpp: the toolbar strip drawn over a made-up board: backdrop, round buttons, glyphs, golden images.
#include "platform/headless/headless.h"
#include "raster/bytes.h"
#include "raster/rasteriser.h"
#include "resources/formats.h"
#include "shell/shell.h"
#include "shell/toolbar.h"
#include "tests/shell/shellSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>

namespace {

constexpr uint32_t teal = 0x00008080;  // pixel values
constexpr uint32_t brown = 0x00A05030;
constexpr uint32_t lightGrey = 0x00C0C0C0;

Surface strip(uint32_t id)
{
    std::optional<DecodedBitmap> b = parseBitmap(loadResource(ResourceType::bitmap, id));
    EXPECT_TRUE(b) << "bitmap " << id;
    return b ? std::move(b->surface) : Surface{};
}

// The shell's main window with a toolbar and a board window under it, but
// no game: the board's back buffer is a checkerboard the test paints.
class Strip : public ::testing::Test {
protected:
    void SetUp() override
    {
        headless::reset();
        resetProgramState();
        installResources(builtArchive(), englishLanguage);
    }
    void TearDown() override
    {
        if (windowExists(main))
            destroyWindow(main);
        headless::reset();
        resetProgramState();
    }

    void open(bool allowOriginalPicture = true, bool withBackBuffer = true)
    {
        Game& game = theGame();
        game.puzzle.spec.allowOriginalPicture = allowOriginalPicture ? 1 : 0;
        initialiseBoardView(game.view, game.puzzle);
        game.view.puzzle = nullptr; // nothing to compose: the back buffer is ours
        WindowSpec spec;
        spec.title = "Strip";
        spec.style = WindowStyle::overlapped | WindowStyle::visible;
        spec.rect = {100, 100, 700, 500};
        spec.proc = mainWindowProc;
        main = createWindow(spec);
        ASSERT_NE(main, noWindow);
        game.shell.mainWindow = main;
        ASSERT_TRUE(createMainToolbar(game, theShell().toolbar));
        toolbar = game.shell.toolbarWindow;
        WindowSpec board;
        board.parent = main;
        board.style = WindowStyle::child | WindowStyle::visible | WindowStyle::clipSiblings | WindowStyle::clientEdge;
        game.shell.boardWindow = createWindow(board);
        game.view.window = game.shell.boardWindow;
        layOutChildren(game);
        if (withBackBuffer)
            makeBackBuffer();
        repaint();
    }

    static void makeBackBuffer()
    {
        Game& game = theGame();
        const Rect c = clientRect(game.shell.boardWindow);
        ASSERT_TRUE(createSurface(game.view.back, c.width(), c.height(), 32));
        for (int32_t y = 0; y < c.height(); ++y)
            for (int32_t x = 0; x < c.width(); ++x)
                *pixelAt(game.view.back, x, y) = ((x / 6 + y / 6) % 2) ? brown : teal;
    }

    void repaint()
    {
        invalidateRect(toolbar, std::nullopt, true);
        headless::runUntilIdle();
    }

    const Surface& shown() const
    {
        const Surface* s = shownImage(toolbar);
        EXPECT_TRUE(s && s->pixels);
        return *s;
    }
    uint32_t at(int32_t x, int32_t y) const { return *pixelAt(shown(), x, y) & 0x00FFFFFF; }

    // Every glyph pixel of button index (where the strip is not light grey)
    // shows in the toolbar at the glyph's place, taken from strip id.
    void expectGlyph(int32_t index, uint32_t id, int32_t shift)
    {
        const Surface images = strip(BitmapId::buttonImages);
        const Surface source = strip(id);
        ASSERT_TRUE(images.pixels && source.pixels);
        const int32_t o = (25 - 16) / 2 + shift;
        int32_t glyphPixels = 0;
        for (int32_t y = 0; y < 15; ++y)
            for (int32_t x = 0; x < 16; ++x) {
                if ((*pixelAt(images, index * 16 + x, y) & 0x00FFFFFF) == lightGrey)
                    continue;
                ++glyphPixels;
                ASSERT_EQ(at(index * 25 + o + x, o + y), *pixelAt(source, index * 16 + x, y) & 0x00FFFFFF)
                    << "glyph pixel " << x << ", " << y;
            }
        EXPECT_GT(glyphPixels, 30);
    }

    WindowId main = noWindow;
    WindowId toolbar = noWindow;
};

// The board under the strip through a light-grey veil of weight 45.
constexpr uint32_t veiled(uint32_t pixel)
{
    uint32_t out = 0;
    for (int shift = 0; shift < 24; shift += 8)
        out |= ((((pixel >> shift) & 0xFF) * 45 + 192 * 211) >> 8) << shift;
    return out;
}

TEST(ToolbarShape, ButtonSizeAndEllipse)
{
    EXPECT_EQ(buttonExtent(16), 25);
    EXPECT_EQ(buttonExtent(15), 23);
    const std::array<PathElement, 5> path = buttonShapePath(25, 23);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(path[static_cast<size_t>(i)].kind, PathKind::curve);
    EXPECT_EQ(path[4].kind, PathKind::close);
    // From the left-most point up through the top, round to the bottom and back.
    EXPECT_EQ(path[0].p0, (PathPoint{0.5, 11.5}));
    EXPECT_EQ(path[1].p0, (PathPoint{12.5, 0.5}));
    EXPECT_EQ(path[2].p0, (PathPoint{24.5, 11.5}));
    EXPECT_EQ(path[3].p0, (PathPoint{12.5, 22.5}));
    EXPECT_EQ(path[4].p0, path[0].p0);
    EXPECT_DOUBLE_EQ(path[0].p1.y, 11.5 - 0.2761423749153967 * 22);
    EXPECT_DOUBLE_EQ(path[0].p2.x, 12.5 - 0.2761423749153967 * 24);

    // Its coverage is the ellipse's area, 12 × 11 × π pixels.
    ASSERT_NE(rasterisePath(path.data(), 5, 0xFFFFFF, 0x808080, false), 0u);
    const SpanListView list = rasterisedList();
    uint32_t offset = 0;
    SpanBlock block;
    ASSERT_TRUE(nextSpanBlock(list, offset, block));
    double covered = 0;
    for (int32_t k = 0; k < block.count; ++k) {
        const SpanEntry e = spanEntryAt(block, k);
        covered += (e.value & spanRunBit) ? (e.value & 0x7FFF) : e.value / 255.0;
    }
    EXPECT_NEAR(covered, 12 * 11 * 3.141592653589793, 1.0);
}

// The built archive with its toolbar resource replaced (empty: removed).
void installToolbarResource(std::vector<uint16_t> words)
{
    ResourceArchive archive = builtArchive();
    std::erase_if(archive.entries, [](const ResourceEntry& e) { return e.type == static_cast<uint32_t>(ResourceType::toolbar); });
    if (!words.empty()) {
        ResourceEntry e;
        e.type = static_cast<uint32_t>(ResourceType::toolbar);
        e.id = ToolbarId::buttons;
        e.data.resize(2 * words.size());
        for (size_t k = 0; k < words.size(); ++k)
            writeLe16(e.data.data() + 2 * k, words[k]);
        archive.entries.push_back(std::move(e));
    }
    installResources(std::move(archive), englishLanguage);
}

TEST_F(Strip, WithoutItsResourceThereIsNoToolbar)
{
    installToolbarResource({});
    Game& game = theGame();
    WindowSpec spec;
    spec.style = WindowStyle::overlapped;
    spec.proc = mainWindowProc;
    main = game.shell.mainWindow = createWindow(spec);
    EXPECT_FALSE(createMainToolbar(game, theShell().toolbar));
    EXPECT_EQ(game.shell.toolbarWindow, noWindow);
    EXPECT_EQ(game.view.toolbar, noWindow);
    EXPECT_TRUE(headless::childWindows(main).empty());
    // The button states have nothing to change.
    updateToolbarButtons(game);
}

TEST_F(Strip, SeparatorsTakeNeitherAPlaceNorAnImage)
{
    installToolbarResource({1, 16, 15, 4, CommandId::zoomIn, 0, CommandId::zoomOut, CommandId::originalPicture});
    open(false);
    ASSERT_EQ(toolbarButtonCount(toolbar), 2);
    EXPECT_EQ(toolbarButton(toolbar, 1)->command, CommandId::zoomOut);
    EXPECT_EQ(toolbarButton(toolbar, 1)->image, 1);
    EXPECT_EQ(windowRect(toolbar).width(), 2 * 25 + 4);
    expectGlyph(1, BitmapId::buttonImages, 0);
}

TEST_F(Strip, SixButtonsOverTheBoardsCorner)
{
    open();
    EXPECT_EQ(toolbarButtonCount(toolbar), 6);
    const Rect r = windowRect(toolbar);
    EXPECT_EQ(r.width(), 6 * 25 + 4);
    EXPECT_EQ(r.height(), 26);
    // Just inside the board's two-pixel edge.
    EXPECT_EQ(screenToClient(main, {r.left, r.top}), (Point{2, 2}));
    EXPECT_EQ(theGame().view.toolbar, toolbar);
    for (int32_t i = 0; i < 6; ++i)
        EXPECT_EQ(toolbarButton(toolbar, i)->image, i);
}

TEST_F(Strip, WithoutTheOriginalPictureFiveButtons)
{
    open(false);
    EXPECT_EQ(toolbarButtonCount(toolbar), 5);
    EXPECT_EQ(windowRect(toolbar).width(), 129);
    EXPECT_EQ(windowRect(toolbar).height(), 26);
    EXPECT_EQ(toolbarButton(toolbar, 4)->command, CommandId::print);
}

TEST_F(Strip, NothingIsPaintedBeforeTheBoardHasAnImage)
{
    open(true, false);
    const Surface& before = shown();
    const std::vector<uint8_t> pixels(before.pixels, before.pixels + before.rowBytes * before.height);
    EraseRequest request{toolbar};
    Message erase;
    erase.kind = MessageKind::eraseBackground;
    erase.from = toolbar;
    erase.data = &request;
    EXPECT_EQ(sendMessage(main, erase), 0);
    repaint();
    const Surface& after = shown();
    EXPECT_EQ(std::vector<uint8_t>(after.pixels, after.pixels + after.rowBytes * after.height), pixels);
    // With the image the same request paints.
    makeBackBuffer();
    EXPECT_EQ(sendMessage(main, erase), 1);
    EXPECT_EQ(at(150, 0), veiled(*pixelAt(theGame().view.back, 150, 0)));
}

TEST_F(Strip, TheBoardShowsThroughAVeilAndTheEdgeLiesOutside)
{
    open();
    const BoardView& view = theGame().view;
    // Column 150 is free of buttons; the strip starts at the board's (0, 0).
    for (int32_t y = 0; y < 23; ++y)
        ASSERT_EQ(at(150, y), veiled(*pixelAt(view.back, 150, y))) << y;
    // The bottom and right edge: highlight, face, dark shadow from inside out.
    EXPECT_EQ(at(40, 23), view.highlightPixel);
    EXPECT_EQ(at(40, 24), view.facePenPixel);
    EXPECT_EQ(at(40, 25), view.darkShadowPixel);
    EXPECT_EQ(at(151, 10), view.highlightPixel);
    EXPECT_EQ(at(152, 10), view.facePenPixel);
    EXPECT_EQ(at(153, 10), view.darkShadowPixel);
    EXPECT_EQ(at(153, 25), view.darkShadowPixel);
    EXPECT_EQ(at(151, 0), view.highlightPixel);
}

TEST_F(Strip, DuringABoardEffectTheEffectImageShowsThrough)
{
    open();
    BoardView& view = theGame().view;
    ASSERT_TRUE(createSurface(view.effect, view.back.width, view.back.height, 32));
    fillRect(view.effect, surfaceRect(view.effect), 0);
    view.effectActive = 1;
    repaint();
    // Over black the veil is RGB(158, 158, 158): 192 × 211 ÷ 256, truncated.
    EXPECT_EQ(at(150, 10), 0x009E9E9Eu);
    view.effectActive = 0;
    repaint();
    EXPECT_EQ(at(150, 10), veiled(*pixelAt(view.back, 150, 10)));
}

TEST_F(Strip, GlyphsInColourAndDisabledInGrey)
{
    open();
    for (int32_t i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        expectGlyph(i, BitmapId::buttonImages, 0);
    }
    enableToolbarButton(toolbar, CommandId::zoomOut, false);
    headless::runUntilIdle();
    expectGlyph(1, BitmapId::buttonGreys, 0);
    expectGlyph(0, BitmapId::buttonImages, 0);
}

TEST_F(Strip, APressedButtonSinksByAPixel)
{
    open();
    headless::mouseDown(toolbar, {25 * 2 + 12, 11});
    ASSERT_TRUE(toolbarButton(toolbar, 2)->pressed);
    expectGlyph(2, BitmapId::buttonImages, 1);
    expectGlyph(1, BitmapId::buttonImages, 0);
    // Released away from it: the button comes back up and runs nothing.
    headless::mouseUp(toolbar, {25 * 5 + 12, 40});
    EXPECT_FALSE(toolbarButton(toolbar, 2)->pressed);
    expectGlyph(2, BitmapId::buttonImages, 0);
}

TEST_F(Strip, ACheckedButtonLiesOnTheTexture)
{
    open();
    checkToolbarButton(toolbar, CommandId::pause, true);
    headless::runUntilIdle();
    expectGlyph(3, BitmapId::buttonImages, 1);
    const Surface texture = strip(BitmapId::buttonTexture);
    ASSERT_TRUE(texture.pixels);
    // Inside the ellipse, clear of the rim and the glyph.
    for (const Point p : {Point{3, 11}, Point{21, 11}, Point{12, 20}, Point{8, 3}})
        EXPECT_EQ(at(3 * 25 + p.x, p.y), *pixelAt(texture, p.x, p.y) & 0x00FFFFFF) << p.x << ", " << p.y;
    // The button beside it shows the veiled board there.
    EXPECT_EQ(at(2 * 25 + 3, 11), veiled(*pixelAt(theGame().view.back, 2 * 25 + 3, 11)));
}

TEST_F(Strip, MatchesItsGoldenImages)
{
    open();
    expectMatchesGolden(pngFromSurface(shown()), "toolbar-rest.png");
    // Paused: the pause button checked, zoom and print grey.
    checkToolbarButton(toolbar, CommandId::pause, true);
    for (const int32_t id : {CommandId::zoomIn, CommandId::zoomOut, CommandId::zoomOne, CommandId::print})
        enableToolbarButton(toolbar, id, false);
    headless::runUntilIdle();
    expectMatchesGolden(pngFromSurface(shown()), "toolbar-paused.png");
}

TEST_F(Strip, ImagesAreFreedWithTheLoop)
{
    open();
    ToolbarImages& images = theShell().toolbar;
    EXPECT_TRUE(images.toolbarImage.pixels && images.buttonMask.pixels && images.buttonTexture.pixels);
    EXPECT_FALSE(images.shapeNormal.bytes.empty());
    freeToolbarImages(images);
    EXPECT_FALSE(images.toolbarImage.pixels || images.buttonMask.pixels || images.buttonTexture.pixels);
    EXPECT_TRUE(images.shapeNormal.bytes.empty());
    // A paint after that draws nothing, and nothing breaks.
    repaint();
}

} // namespace

// On a scaled screen the strip keeps its size on screen: every size grows
// by the ratio, the glyphs pixel for pixel, and the buttons and the edge
// bands meet without a gap.
TEST_F(Strip, OnAScaledScreenEverythingGrowsByTheRatio)
{
    struct Case {
        double ratio;
        int32_t button, width, height; // button width, strip size
        std::array<int32_t, 3> bands;  // dark shadow, face, highlight from the outer edge
    };
    const Case cases[] = {
        {2, 50, 6 * 50 + 8, 46 + 6, {2, 2, 2}},
        {1.5, 38, 6 * 38 + 6, 34 + 4, {2, 1, 1}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.ratio);
        TearDown();
        SetUp();
        headless::setPixelRatio(k.ratio);
        open();
        const Rect r = windowRect(toolbar);
        EXPECT_EQ(theShell().toolbar.buttonWidth, k.button);
        EXPECT_EQ(r.width(), k.width);
        EXPECT_EQ(r.height(), k.height);
        // A press in the middle of the third button's place presses it.
        headless::mouseDown(toolbar, {k.button * 2 + k.button / 2, r.height() / 2});
        EXPECT_TRUE(toolbarButton(toolbar, 2)->pressed);
        headless::mouseUp(toolbar, {k.button * 2 + k.button / 2, r.height() / 2});
        headless::runUntilIdle();
        const BoardView& view = theGame().view;
        const uint32_t pens[] = {view.darkShadowPixel, view.facePenPixel, view.highlightPixel};
        int32_t d = 0;
        for (size_t band = 0; band < 3; ++band)
            for (int32_t i = 0; i < k.bands[band]; ++i, ++d) {
                EXPECT_EQ(at(r.width() / 2, r.height() - 1 - d), pens[band]) << "row " << d;
                EXPECT_EQ(at(r.width() - 1 - d, r.height() / 2), pens[band]) << "column " << d;
            }
        EXPECT_NE(at(r.width() / 2, r.height() - 1 - d), view.highlightPixel);
    }
    // At twice the pixels a glyph pixel is a square of two by two.
    const Surface images = strip(BitmapId::buttonImages);
    ASSERT_TRUE(images.pixels);
    const int32_t o = (50 - 32) / 2;
    int32_t glyphPixels = 0;
    TearDown();
    SetUp();
    headless::setPixelRatio(2);
    open();
    for (int32_t y = 0; y < 15; ++y)
        for (int32_t x = 0; x < 16; ++x) {
            const uint32_t pixel = *pixelAt(images, 16 + x, y) & 0x00FFFFFF;
            if (pixel == lightGrey)
                continue;
            ++glyphPixels;
            for (const Point d : {Point{0, 0}, Point{1, 0}, Point{0, 1}, Point{1, 1}})
                ASSERT_EQ(at(50 + o + 2 * x + d.x, o + 2 * y + d.y), pixel) << x << ", " << y;
        }
    EXPECT_GT(glyphPixels, 30);
}

// The buttons' rim is a layout pixel wide: at twice the pixels the two
// columns at a button's left end are as light as the unscaled rim's one,
// where a rim of one device pixel left the second to the backdrop.
TEST_F(Strip, OnAScaledScreenTheButtonsRimIsALayoutPixelWide)
{
    const auto green = [](uint32_t p) { return static_cast<int32_t>((p >> 8) & 0xFF); };
    open();
    const int32_t unscaled = green(at(0, 11));
    const int32_t backdrop = green(at(3, 11));
    TearDown();
    SetUp();
    headless::setPixelRatio(2);
    open();
    for (int32_t x = 0; x < 2; ++x) {
        SCOPED_TRACE(x);
        EXPECT_NEAR(green(at(x, 23)), unscaled, 24);
        EXPECT_GT(green(at(x, 23)) - backdrop, (unscaled - backdrop) / 2);
    }
    EXPECT_NEAR(green(at(5, 23)), backdrop, 24);
}

TEST(ToolbarShape, WidenedImagesKeepEachBlockToItself)
{
    // Two blocks of 3 × 1 pixels, every pixel of its own colour.
    Surface source;
    ASSERT_TRUE(createSurface(source, 6, 1, 32));
    for (int32_t x = 0; x < 6; ++x)
        *pixelAt(source, x, 0) = static_cast<uint32_t>(x + 1);
    struct Case {
        double ratio;
        std::vector<uint32_t> row;
    };
    const Case cases[] = {
        {1, {1, 2, 3, 4, 5, 6}},
        {2, {1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6}},
        // 4.5 rounds to 4 pixels a block: the last source pixel of a block never shows in the next.
        {1.5, {1, 2, 2, 3, 4, 5, 5, 6}},
        {1.25, {1, 2, 2, 3, 4, 5, 5, 6}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.ratio);
        const Surface out = widenedImage(source, 3, 1, k.ratio);
        ASSERT_EQ(out.width, static_cast<int32_t>(k.row.size()));
        ASSERT_EQ(out.height, k.ratio == 1.25 || k.ratio == 1 ? 1 : 2);
        std::vector<uint32_t> row;
        for (int32_t x = 0; x < out.width; ++x)
            row.push_back(*pixelAt(out, x, out.height - 1));
        EXPECT_EQ(row, k.row);
    }
}
