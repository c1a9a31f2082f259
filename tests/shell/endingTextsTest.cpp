// endingTextsTest.cpp: the victory word's box and height map, the congratulation texts and the saved picture's name.
#include "shell/finishDialog.h"
#include "shell/glyphText.h"
#include "shell/sequences.h"
#include "tests/shell/shellSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

constexpr LanguageId german = 1031;
constexpr LanguageId french = 1036;

TEST(VictoryText, BoxFollowsTheView)
{
    struct Case {
        Point view;
        Point box;
    };
    // A view of 300 pixels or more gets a box 250 high, lower views their own height.
    constexpr Case cases[] = {
        {{800, 600}, {450, 250}}, {{800, 299}, {450, 299}}, {{800, 300}, {450, 250}},
        {{400, 280}, {400, 280}}, {{450, 1000}, {450, 250}}, {{449, 100}, {449, 100}},
    };
    installResources(builtArchive(), englishLanguage);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.view.x) + " x " + std::to_string(c.view.y));
        EXPECT_EQ(victoryTextBox(c.view.x, c.view.y), c.box);
        const VictoryTextLayout l = layOutVictoryText(c.view.x, c.view.y, "YOU");
        EXPECT_EQ(l.boxWidth, c.box.x);
        EXPECT_EQ(l.boxHeight, c.box.y);
        // The text fills the box less 32 pixels a side along one axis and
        // stays inside it along the other; the image adds 30 a side.
        const int32_t spareX = (c.box.x - 64) - (l.imageWidth - 60);
        const int32_t spareY = (c.box.y - 64) - (l.imageHeight - 60);
        EXPECT_GE(spareX, 0);
        EXPECT_GE(spareY, 0);
        EXPECT_TRUE(spareX == 0 || spareY == 0) << spareX << " " << spareY;
    }
}

TEST(VictoryText, WideWordsFillTheWidthAndTallBoxesTheHeight)
{
    installResources(builtArchive(), englishLanguage);
    // "YOU" is much wider than high: in 450 × 250 its width sets the scale.
    const VictoryTextLayout wide = layOutVictoryText(800, 600, "YOU");
    EXPECT_EQ(wide.imageWidth, 450 - 64 + 60);
    EXPECT_LT(wide.imageHeight, 250 - 64 + 60);
    EXPECT_DOUBLE_EQ(wide.scale, 386.0 / static_cast<double>(wide.textWidth));
    // A narrow box turns it round.
    const VictoryTextLayout narrow = layOutVictoryText(120, 600, "U");
    EXPECT_EQ(narrow.imageWidth, 120 - 64 + 60);
    const VictoryTextLayout low = layOutVictoryText(800, 100, "YOU");
    EXPECT_EQ(low.imageHeight, 100 - 64 + 60);
    EXPECT_LT(low.imageWidth, 450 - 64 + 60);
}

TEST(VictoryText, MissingLettersTakeNoRoomAndWordsWithoutAnyAreSkipped)
{
    installResources(builtArchive(), englishLanguage);
    // The English glyphs are N, O, U, W and Y only.
    const VictoryTextLayout with = layOutVictoryText(800, 600, "Y?U");
    const VictoryTextLayout without = layOutVictoryText(800, 600, "YU");
    EXPECT_EQ(with.textWidth, without.textWidth);
    EXPECT_EQ(with.textHeight, without.textHeight);
    EXPECT_EQ(with.imageWidth, without.imageWidth);
    struct Case {
        const char* name;
        const char* word;
        Point view;
    };
    const Case cases[] = {
        {"no glyph at all", "abc", {800, 600}}, {"empty word", "", {800, 600}},
        {"view lower than the border", "YOU", {800, 64}}, {"view narrower than the border", "YOU", {64, 600}},
        {"no view", "YOU", {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(layOutVictoryText(c.view.x, c.view.y, c.word).imageWidth, 0);
        EXPECT_EQ(victoryTextImage(c.view.x, c.view.y, c.word).pixels, nullptr);
    }
}

TEST(VictoryText, HeightMapIsSoftLettersInsideTheMargin)
{
    installResources(builtArchive(), englishLanguage);
    const VictoryTextLayout l = layOutVictoryText(800, 600, "WON");
    const Surface map = victoryTextImage(800, 600, "WON");
    ASSERT_NE(map.pixels, nullptr);
    EXPECT_EQ(map.bitsPerPixel, 8);
    EXPECT_EQ(map.width, l.imageWidth);
    EXPECT_EQ(map.height, l.imageHeight);
    EXPECT_EQ(map.rowBytes, map.width);
    int32_t highest = 0;
    int32_t edge = 0;
    size_t raised = 0;
    for (int32_t y = 0; y < map.height; ++y)
        for (int32_t x = 0; x < map.width; ++x) {
            const uint8_t h = surfaceRow(map, y)[x];
            highest = std::max<int32_t>(highest, h);
            raised += h != 0;
            if (x < 5 || y < 5 || x >= map.width - 5 || y >= map.height - 5)
                edge = std::max<int32_t>(edge, h);
        }
    // Inside the strokes the blur keeps nearly the full height; the margin
    // leaves the image's edge flat.
    EXPECT_GE(highest, 240);
    EXPECT_EQ(edge, 0);
    EXPECT_GT(raised, static_cast<size_t>(map.width * map.height / 8));
    // The letters stand upright: "W" is wider at its top than at its foot.
    const auto rowWidth = [&](int32_t y) {
        int32_t n = 0;
        for (int32_t x = 0; x < map.width / 3; ++x)
            n += surfaceRow(map, y)[x] > 128;
        return n;
    };
    EXPECT_GT(rowWidth(40), rowWidth(map.height - 40));
}

TEST(VictoryText, FrenchAccentsHaveTheirGlyphs)
{
    installResources(builtArchive(), french);
    const std::string word = toCodePage("GAGNÉ", languageCodePage());
    EXPECT_EQ(word, "GAGN\xC9");
    const VictoryTextLayout full = layOutVictoryText(800, 600, word);
    const VictoryTextLayout bare = layOutVictoryText(800, 600, "GAGN");
    EXPECT_GT(full.textWidth, bare.textWidth);
}

TEST(VictoryText, EveryLanguageLaysOutItsOwnWords)
{
    for (const Language& language : languages) {
        SCOPED_TRACE(language.name);
        installResources(builtArchive(), language.id);
        size_t words = 0;
        for (const uint32_t id : {32789u, 32790u, 32792u}) {
            const std::string word = toCodePage(loadString(id), languageCodePage());
            if (word.empty())
                continue;
            ++words;
            const VictoryTextLayout l = layOutVictoryText(800, 600, word);
            EXPECT_GT(l.imageWidth, 0) << word;
            EXPECT_GT(l.imageHeight, 0) << word;
        }
        // Every language ends with StringId::lastVictoryWord, the word the dialog opens over.
        EXPECT_GE(words, 1u);
        EXPECT_FALSE(loadString(StringId::lastVictoryWord).empty());
    }
}

TEST(FinishText, TimesInEnglish)
{
    installResources(builtArchive(), englishLanguage);
    struct Case {
        const char* name;
        uint32_t ms;
        const char* ending;
    };
    const Case cases[] = {
        {"65 seconds", 65'000, "And it took 1 minute and \n5 seconds."},
        {"65.999 seconds", 65'999, "And it took 1 minute and \n5 seconds."},
        {"3 seconds", 3'000, "And it took 3 seconds."},
        {"1 second", 1'000, "And it took 1 second."},
        {"nothing", 0, "And it took 0 seconds."},
        {"1 hour 5 seconds", 3'605'000, "And it took 1 hour, 0 minutes and \n5 seconds."},
        {"2 hours 2 minutes 1 second", 7'321'000, "And it took 2 hours, 2 minutes and \n1 second."},
        {"the largest time", 0xFFFFFFFFu, "And it took 1193 hours, 2 minutes and \n47 seconds."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(congratulationText(c.ms), std::string("Congratulations!\nYou've managed to solve the puzzle.\n") + c.ending);
    }
}

TEST(FinishText, LanguagesWithoutPluralEndingsIgnoreThem)
{
    installResources(builtArchive(), german);
    EXPECT_EQ(congratulationText(65'000),
              "Herzlichen Glückwunsch!\nSie haben das Puzzle gelöst.\nSie haben 1 Minuten und \n5 Sekunden gebraucht.");
    EXPECT_EQ(congratulationText(3'605'000), "Herzlichen Glückwunsch!\nSie haben das Puzzle gelöst.\nSie haben 1 Stunden, "
                                             "0 Minuten und \n5 Sekunden gebraucht.");
}

TEST(FinishText, TextImageHasGlowingLettersOnTheButtonFace)
{
    installResources(builtArchive(), englishLanguage);
    const Surface image = finishTextImage(congratulationText(65'000), 270, 124);
    ASSERT_NE(image.pixels, nullptr);
    EXPECT_EQ(image.width, 270);
    EXPECT_EQ(image.height, 124);
    const uint32_t face = pixelFromRgb(systemColour(SystemColour::buttonFace));
    size_t dark = 0;
    size_t yellow = 0;
    for (int32_t y = 0; y < image.height; ++y)
        for (int32_t x = 0; x < image.width; ++x) {
            const uint32_t p = *pixelAt(image, x, y) & 0xFFFFFF;
            const uint32_t r = p >> 16, g = (p >> 8) & 0xFF, b = p & 0xFF;
            dark += r < 64 && g < 64 && b < 64;
            yellow += r > 200 && g > 200 && b < 150;
        }
    // Black letters with a yellow halo, the face everywhere else.
    EXPECT_GT(dark, 500u);
    EXPECT_GT(yellow, 500u);
    EXPECT_EQ(*pixelAt(image, 0, 0) & 0xFFFFFF, face);
    EXPECT_EQ(*pixelAt(image, 269, 123) & 0xFFFFFF, face);
    // The first line starts 15 pixels down: nothing dark above it.
    for (int32_t y = 0; y < 12; ++y)
        for (int32_t x = 0; x < image.width; ++x)
            ASSERT_GT(*pixelAt(image, x, y) & 0xFF00, 0x8000u) << x << ", " << y;
}

TEST(SavedPictureName, JpgIsAppendedOnlyWithoutAnExtension)
{
    struct Case {
        const char* chosen;
        const char* written;
    };
    constexpr Case cases[] = {
        {"sunset", "sunset.jpg"},
        {"/home/ann/sunset", "/home/ann/sunset.jpg"},
        {"/home/ann/sunset.jpg", "/home/ann/sunset.jpg"},
        {"/home/ann/sunset.png", "/home/ann/sunset.png"},
        {"/home/ann/sunset.tar.gz", "/home/ann/sunset.tar.gz"},
        // A dot in a folder's name is not the file's extension.
        {"/home/ann/my.photos/sunset", "/home/ann/my.photos/sunset.jpg"},
        {"my.photos/sunset", "my.photos/sunset.jpg"},
        // A leading dot makes a hidden name, not an extension.
        {"/home/ann/.sunset", "/home/ann/.sunset.jpg"},
        {".sunset", ".sunset.jpg"},
        {"/home/ann/.sunset.jpeg", "/home/ann/.sunset.jpeg"},
        {"/home/ann/sunset.", "/home/ann/sunset."},
        // No file name at all: nothing to add to.
        {"/home/ann/", "/home/ann/"},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chosen);
        EXPECT_EQ(withJpegExtension(c.chosen), c.written);
    }
}

TEST(FinishPicture, FittedCentredOnTheBoardColour)
{
    // A 24-bit "zoomed picture" of 400 × 200, all one grey.
    Surface zoomed;
    ASSERT_TRUE(createSurface(zoomed, 400, 200, 24));
    std::fill_n(zoomed.pixels, static_cast<size_t>(zoomed.rowBytes) * 200, uint8_t{0x80});
    constexpr uint32_t board = 0x008080;
    const Surface frame = fittedPicture(zoomed, 189, 190, board);
    ASSERT_EQ(frame.width, 189);
    ASSERT_EQ(frame.height, 190);
    // Width sets the scale: f = 183 / 400, output 183 × 92 (91.5, halves
    // to even), placed at (189 − 183) / 2 − 1 = 2 and (190 − 92) / 2 − 1 = 48.
    EXPECT_EQ(*pixelAt(frame, 1, 100) & 0xFFFFFF, board);
    EXPECT_EQ(*pixelAt(frame, 2, 100) & 0xFFFFFF, 0x808080u);
    EXPECT_EQ(*pixelAt(frame, 184, 100) & 0xFFFFFF, 0x808080u);
    EXPECT_EQ(*pixelAt(frame, 185, 100) & 0xFFFFFF, board);
    EXPECT_EQ(*pixelAt(frame, 90, 47) & 0xFFFFFF, board);
    EXPECT_EQ(*pixelAt(frame, 90, 48) & 0xFFFFFF, 0x808080u);
    EXPECT_EQ(*pixelAt(frame, 90, 139) & 0xFFFFFF, 0x808080u);
    EXPECT_EQ(*pixelAt(frame, 90, 140) & 0xFFFFFF, board);
    // Without a picture only the board colour is left.
    const Surface empty = fittedPicture(Surface{}, 50, 40, board);
    ASSERT_NE(empty.pixels, nullptr);
    EXPECT_EQ(*pixelAt(empty, 25, 20) & 0xFFFFFF, board);
}

TEST(FinishPicture, RippleRepeatsAfterTwentyPhases)
{
    Surface frame;
    ASSERT_TRUE(createSurface(frame, 120, 100, 32));
    for (int32_t y = 0; y < 100; ++y)
        for (int32_t x = 0; x < 120; ++x)
            *pixelAt(frame, x, y) = static_cast<uint32_t>((x * 2) << 16 | (y * 2) << 8 | ((x + y) & 0xFF));
    Surface a, b;
    ASSERT_TRUE(createSurface(a, 120, 100, 32));
    ASSERT_TRUE(createSurface(b, 120, 100, 32));
    drawRipple(frame, a, 1.0);
    drawRipple(frame, b, 0.95);
    const size_t bytes = static_cast<size_t>(a.rowBytes) * 100;
    EXPECT_NE(std::memcmp(a.pixels, b.pixels, bytes), 0);
    // A phase of a whole period gives the same rings.
    drawRipple(frame, b, 0.0);
    EXPECT_EQ(std::memcmp(a.pixels, b.pixels, bytes), 0);
    // The lens changes the picture, but never its outermost pixels.
    EXPECT_NE(std::memcmp(a.pixels, frame.pixels, bytes), 0);
}

} // namespace
