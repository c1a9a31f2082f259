// hiDpiTest.cpp: the program on a scaled screen (run again with QT_SCALE_FACTOR 1.5 and 2): the board at device pixels, as the unscaled board would look larger.
#include "tests/shellQt/qtProgram.h"

#include "platform/common/common.h"
#include "platform/qt/testing.h"
#include "play/boardInput.h"
#include "render/damage.h"
#include "shell/aboutBox.h"
#include "shell/finishDialog.h"
#include "shell/originalPicture.h"
#include "shell/shell.h"
#include "tests/platform_qt/helpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace {

uint8_t channel(uint32_t pixel, int c) { return static_cast<uint8_t>(pixel >> (8 * c)); }

// What the board would show at ratio 1 in a window of the same layout size:
// a second view of the game's puzzle, scrolled as the saved game would keep it.
struct LayoutView {
    BoardView view;
    explicit LayoutView(Game& game)
    {
        BoardView& shown = game.view;
        initialiseBoardView(view, game.puzzle);
        view.pixelRatio = 1;
        view.picture.pictureFilePath = shown.picture.pictureFilePath;
        setZoom(view, game.requestedZoom);
        freePicture(view);
        resizeView(view, roundLayout(shown.back.width, shown.pixelRatio), roundLayout(shown.back.height, shown.pixelRatio));
        scrollTo(view, layoutScroll(shown, shown.scrollX), layoutScroll(shown, shown.scrollY));
        compose(view);
    }
    static int32_t roundLayout(int32_t device, double ratio) { return static_cast<int32_t>(std::lround(device / ratio)); }
};

// The average of the device pixels each layout pixel covers, by area.
Surface shrunk(const Surface& device, int32_t width, int32_t height)
{
    Surface out;
    createSurface(out, width, height, 32);
    const double sx = static_cast<double>(device.width) / width, sy = static_cast<double>(device.height) / height;
    const auto cover = [](int32_t i, double from, double to) {
        return std::max(0.0, std::min(to, i + 1.0) - std::max(from, static_cast<double>(i)));
    };
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            double sum[3] = {0, 0, 0}, area = 0;
            const double x0 = x * sx, x1 = x0 + sx, y0 = y * sy, y1 = y0 + sy;
            for (auto j = static_cast<int32_t>(y0); j < std::min(device.height, static_cast<int32_t>(std::ceil(y1))); ++j)
                for (auto i = static_cast<int32_t>(x0); i < std::min(device.width, static_cast<int32_t>(std::ceil(x1))); ++i) {
                    const double w = cover(i, x0, x1) * cover(j, y0, y1);
                    for (int c = 0; c < 3; ++c)
                        sum[c] += channel(*pixelAt(device, i, j), c) * w;
                    area += w;
                }
            uint32_t p = 0;
            for (int c = 0; c < 3; ++c)
                p |= static_cast<uint32_t>(std::lround(sum[c] / area)) << (8 * c);
            *pixelAt(out, x, y) = p;
        }
    return out;
}

double meanDifference(const Surface& a, const Surface& b)
{
    double sum = 0;
    const int32_t w = std::min(a.width, b.width), h = std::min(a.height, b.height);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            for (int c = 0; c < 3; ++c)
                sum += std::abs(channel(*pixelAt(a, x, y), c) - channel(*pixelAt(b, x, y), c));
    return sum / (3.0 * w * h);
}

class HiDpiQt : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(program.start());
        qtTesting::processEvents();
        ratio = qtTesting::devicePixelRatio(program.game().shell.boardWindow);
        RecordProperty("devicePixelRatio", std::to_string(ratio));
    }
    QtProgram program;
    double ratio = 1;
};

TEST_F(HiDpiQt, TheBoardIsTheUnscaledBoardAtDevicePixels)
{
    Game& game = program.game();
    const WindowId board = game.shell.boardWindow;
    EXPECT_DOUBLE_EQ(game.view.pixelRatio, ratio);
    EXPECT_DOUBLE_EQ(game.requestedZoom, 1);
    const Rect client = clientRect(board);
    EXPECT_EQ(game.view.back.width, client.width());
    EXPECT_EQ(game.view.back.height, client.height());
    EXPECT_NEAR(game.view.zoomX, ratio, 0.05);

    const Surface* whole = shownImage(board);
    ASSERT_NE(whole, nullptr);
    // The client area of the window's image, without its edge and bars.
    const Point origin = clientToScreen(board, {0, 0});
    const Rect outer = windowRect(board);
    Surface clientImage;
    ASSERT_TRUE(createSurface(clientImage, client.width(), client.height(), 32));
    copyRect(clientImage, 0, 0, *whole, offsetRect(client, origin.x - outer.left, origin.y - outer.top));
    const Surface* shown = &clientImage;
    LayoutView layout(game);
    const Surface& reference = layout.view.back;
    const Surface small = shrunk(*shown, reference.width, reference.height);
    // The same pieces in the same places, only sharper: what differs is
    // the rims, drawn a device pixel wide, and rounding.
    const double difference = meanDifference(small, reference);
    RecordProperty("meanDifference", std::to_string(difference));
    EXPECT_LT(difference, ratio == 1 ? 0.01 : ratio == 2 ? 8.0 : 10.0);

    // Drawn at the device's resolution, not widened: where the board's
    // colour meets a piece at twice the pixels, 2 × 2 squares hold both.
    if (ratio == 2) {
        const uint32_t boardPixel = game.view.boardPixel;
        int mixed = 0;
        for (int32_t y = 0; y + 1 < shown->height; y += 2)
            for (int32_t x = 0; x + 1 < shown->width; x += 2) {
                int onBoard = 0;
                for (const Point d : {Point{0, 0}, Point{1, 0}, Point{0, 1}, Point{1, 1}})
                    onBoard += (*pixelAt(*shown, x + d.x, y + d.y) & 0x00FFFFFF) == boardPixel;
                mixed += onBoard > 0 && onBoard < 4;
            }
        EXPECT_GT(mixed, 1000);
    }
    // The game's pieces are refreshed at its own scale again.
    setZoom(game.view, game.requestedZoom);
}

TEST_F(HiDpiQt, APressAtALayoutPointTakesThePieceShownThereUnscaled)
{
    Game& game = program.game();
    const WindowId board = game.shell.boardWindow;
    std::vector<std::pair<Point, const Piece*>> targets;
    {
        LayoutView layout(game);
        // Piece centres inside the view, clear of the toolbar's corner.
        for (const Piece& p : game.puzzle.pieces) {
            const Point at{static_cast<int32_t>(std::lround(p.x * layout.view.zoomX)) - layout.view.scrollX,
                           static_cast<int32_t>(std::lround(p.y * layout.view.zoomY)) - layout.view.scrollY};
            if (at.x > 60 && at.y > 60 && at.x < layout.view.back.width - 10 && at.y < layout.view.back.height - 10)
                targets.emplace_back(at, &p);
            if (targets.size() == 5)
                break;
        }
    }
    setZoom(game.view, game.requestedZoom);
    ASSERT_EQ(targets.size(), 5u);
    for (const auto& [at, piece] : targets) {
        SCOPED_TRACE(std::to_string(at.x) + ", " + std::to_string(at.y));
        const Point device{static_cast<int32_t>(std::floor((at.x + 0.5) * ratio)),
                           static_cast<int32_t>(std::floor((at.y + 0.5) * ratio))};
        const Point screen = clientToScreen(board, device);
        qtTesting::mouse(board, qtTesting::Mouse::press, qtTesting::Button::left, screen);
        EXPECT_EQ(game.input.grabbedPiece, piece);
        qtTesting::mouse(board, qtTesting::Mouse::release, qtTesting::Button::left, screen);
        qtTesting::processEvents();
    }
}

TEST_F(HiDpiQt, TheToolbarAndTheCaptionIconKeepTheirSizeOnScreen)
{
    Game& game = program.game();
    const Rect strip = windowRect(game.shell.toolbarWindow);
    const ToolbarImages& images = theShell().toolbar;
    const auto scaled = [&](int32_t size) { return static_cast<int32_t>(std::lround(size * ratio)); };
    EXPECT_NEAR(images.buttonWidth, 25 * ratio, 0.5);
    EXPECT_NEAR(strip.height(), 26 * ratio, 1);
    EXPECT_NEAR(strip.width(), (6 * 25 + 4) * ratio, 6);
    EXPECT_EQ(theShell().smallIcon.width, scaled(16));
    // Inside the board's client edge, over the board's image it shows through.
    const Point corner = clientToScreen(game.shell.boardWindow, {0, 0});
    EXPECT_EQ(strip.left, corner.x);
    EXPECT_EQ(strip.top, corner.y);
}

TEST_F(HiDpiQt, TheFramesMenuGrowsWithItsText)
{
    const WindowId main = program.game().shell.mainWindow;
    qtTesting::key(main, Key::space, KeyModifiers::alt);
    qtTesting::processEvents(20);
    const std::optional<PopupMenuState> s = popupMenuState(popupMenuWindow());
    ASSERT_TRUE(s);
    // Beside the gutter, which is as wide as a row is high, the rows are as
    // wide as their longest text and key: 244 layout pixels in English.
    const int32_t gutter = s->rows.front().height();
    EXPECT_NEAR((s->size.x - gutter) / ratio, 244, 8) << s->size.x << " " << gutter;
    qtTesting::key(main, Key::escape);
    qtTesting::processEvents(20);
}

TEST_F(HiDpiQt, TheFrameAndCaptionLinesAreLayoutPixelsWide)
{
    const WindowId main = program.game().shell.mainWindow;
    const Surface* shown = shownImage(main);
    ASSERT_NE(shown, nullptr);
    const auto at = [&](double layout) { return static_cast<int32_t>(std::lround(layout * ratio)); };
    const int32_t frame = systemMetric(SystemMetric::frameWidth);
    EXPECT_EQ(frame, at(4));
    const int32_t w = shown->width, h = shown->height;
    const int32_t captionMiddle = frame + systemMetric(SystemMetric::captionHeight) / 2;
    const int32_t x = w / 3; // clear of the caption's title and buttons
    struct Case {
        const char* name;
        Point at;
        SystemColour colour;
    };
    // The first and last device pixel of every band, where a one-pixel
    // line would leave the next band's colour.
    const Case cases[] = {
        {"outer left ring", {0, h / 2}, SystemColour::light3d},
        {"outer left ring, inside", {at(1) - 1, h / 2}, SystemColour::light3d},
        {"inner left ring", {at(1), h / 2}, SystemColour::buttonHighlight},
        {"inner left ring, inside", {at(2) - 1, h / 2}, SystemColour::buttonHighlight},
        {"left face", {at(2), h / 2}, SystemColour::buttonFace},
        {"outer bottom ring", {w / 2, h - at(1)}, SystemColour::darkShadow},
        {"inner bottom ring", {w / 2, h - at(1) - 1}, SystemColour::buttonShadow},
        {"inner bottom ring, inside", {w / 2, h - at(2)}, SystemColour::buttonShadow},
        {"outer right ring", {w - at(1), h / 2}, SystemColour::darkShadow},
        {"inner right ring", {w - at(2), h / 2}, SystemColour::buttonShadow},
        {"caption's outer ring, left", {frame + at(1) - 1, captionMiddle}, SystemColour::buttonShadow},
        {"caption's inner ring, left", {frame + at(1), captionMiddle}, SystemColour::darkShadow},
        {"caption's inner ring, left, inside", {frame + at(2) - 1, captionMiddle}, SystemColour::darkShadow},
        {"caption's outer ring, top", {x, frame + at(1) - 1}, SystemColour::buttonShadow},
        {"caption's inner ring, top", {x, frame + at(2) - 1}, SystemColour::darkShadow},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(*pixelAt(*shown, c.at.x, c.at.y) & 0x00FFFFFF, pixelFromRgb(systemColour(c.colour)))
            << c.at.x << ", " << c.at.y;
    }
    // Inside the rings the caption's shading begins.
    const uint32_t inside = *pixelAt(*shown, frame + at(2), captionMiddle) & 0x00FFFFFF;
    EXPECT_NE(inside, pixelFromRgb(systemColour(SystemColour::darkShadow)));
}

TEST_F(HiDpiQt, TheAboutBoxIsTheUnscaledBoxLarger)
{
    // The title image: 400 × 33 layout pixels, its margin grown with the rest.
    const Surface& ink = theShell().title.ink;
    EXPECT_NEAR(ink.width, 400 * ratio, 1);
    EXPECT_NEAR(ink.height, 33 * ratio, 1);
    const WindowId timers = qtTest::makeTopLevel({0, 0, 10, 10}, WindowStyle::popup, false);
    Rect box;
    qtTest::whileModal<int>(
        timers,
        [&](WindowId d) {
            box = clientRect(d);
            qtTesting::pressKeyInPopup(d, Key::escape);
        },
        [&] {
            showAboutBox(program.game());
            return 0;
        });
    // Laid out in the unscaled dialog units: the same layout pixels at
    // every ratio, where units rounded at device pixels made it some 8 %
    // wider at twice the ratio.
    EXPECT_NEAR(box.width() / ratio, 578, 1.5) << box.width();
    EXPECT_NEAR(box.height() / ratio, 196, 1.5) << box.height();
}

TEST_F(HiDpiQt, TheOriginalPictureOpensAtItsUnscaledSizeAndPlace)
{
    Game& game = program.game();
    toggleOriginalPicture(game);
    qtTesting::processEvents(20);
    const WindowId original = theShell().original.originalWindow;
    ASSERT_NE(original, noWindow);
    // Halved until it fits the screen's layout pixels, not its device pixels,
    // which would show it larger at one and a half times the pixels.
    const Point screen = screenSize();
    const Point frame = originalFrameSize();
    const auto layout = [&](int32_t device) { return static_cast<int32_t>(std::lround(device / ratio)); };
    const Point fitted = originalClientSize({game.view.picture.pictureInfo.width, game.view.picture.pictureInfo.height},
                                            {layout(screen.x), layout(screen.y)}, {layout(frame.x), layout(frame.y)});
    const Rect client = clientRect(original);
    EXPECT_NEAR(client.width() / ratio, fitted.x, 1);
    EXPECT_NEAR(client.height() / ratio, fitted.y, 1);
    const Rect main = windowRect(game.shell.mainWindow), shown = windowRect(original);
    EXPECT_NEAR((shown.left - main.left) / ratio, 30, 1);
    EXPECT_NEAR((shown.top - main.top) / ratio, 30, 1);
    toggleOriginalPicture(game);
    qtTesting::processEvents(20);
}

TEST_F(HiDpiQt, TheFinishDialogsTextGrowsWithTheRatio)
{
    // The lines' place, their glow and their letters, in layout pixels: the
    // rows and columns the ink reaches over the face colour.
    const auto at = [&](int32_t layout) { return static_cast<int32_t>(std::lround(layout * ratio)); };
    const Surface text = finishTextImage("Congratulations!\nYou've managed", at(220), at(80));
    ASSERT_NE(text.pixels, nullptr);
    const uint32_t face = pixelFromRgb(systemColour(SystemColour::buttonFace));
    Rect ink{text.width, text.height, 0, 0};
    for (int32_t y = 0; y < text.height; ++y)
        for (int32_t x = 0; x < text.width; ++x)
            if ((*pixelAt(text, x, y) & 0x00FFFFFF) != face)
                ink = {std::min(ink.left, x), std::min(ink.top, y), std::max(ink.right, x + 1), std::max(ink.bottom, y + 1)};
    RecordProperty("ink", std::to_string(ink.left) + " " + std::to_string(ink.top) + " " + std::to_string(ink.right) + " " +
                              std::to_string(ink.bottom));
    EXPECT_NEAR(ink.left / ratio, 47, 1.5) << ink.left;
    EXPECT_NEAR(ink.top / ratio, 3, 1.5) << ink.top;
    EXPECT_NEAR(ink.right / ratio, 174, 1.5) << ink.right;
    EXPECT_NEAR(ink.bottom / ratio, 65, 1.5) << ink.bottom;
}

} // namespace
