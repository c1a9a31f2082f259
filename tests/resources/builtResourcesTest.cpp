// builtResourcesTest.cpp: the neutral resources of the built archive parse to what the program expects.
#include "resources/formats.h"
#include "tests/resources/builtArchive.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>

namespace {

// Looks up the entry filed under the neutral language exactly, so a translated one cannot stand
// in. A missing resource records a failure without ending the test. The returned span points into
// the archive's own data and is not a copy.
std::span<const std::byte> neutral(ResourceType type, uint32_t id)
{
    const ResourceEntry* e = exactResource(type, id, neutralLanguage);
    EXPECT_TRUE(e) << "type " << static_cast<uint32_t>(type) << " id " << id;
    // Every parser used here refuses empty input, so a missing resource also stops its test at the
    // ASSERT after parsing, before anything is dereferenced.
    return e ? std::span<const std::byte>(e->data) : std::span<const std::byte>();
}

// The standard 16 VGA colours in their usual order, as 0x00RRGGBB.
constexpr std::array<uint32_t, 16> vgaColours = {
    0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0xC0C0C0,
    0x808080, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF,
};
// The same value as vgaColours[7]. It is compared with whole pixels, so a match also needs a top
// byte of zero.
constexpr uint32_t lightGrey = 0xC0C0C0;

// Masks off the top byte, so that it serves both bitmap pixels, where that byte is zero, and
// opaque icon pixels, where it is 255.
bool isVga(uint32_t pixel) { return std::find(vgaColours.begin(), vgaColours.end(), pixel & 0xFFFFFF) != vgaColours.end(); }

} // namespace

TEST(BuiltResources, ToolbarButtons)
{
    const std::optional<Toolbar> t = parseToolbar(neutral(ResourceType::toolbar, ToolbarId::buttons));
    ASSERT_TRUE(t);
    EXPECT_EQ(t->imageWidth, 16);
    EXPECT_EQ(t->imageHeight, 15);
    // The comparison fixes both count and order. There are six commands, as many as the 16-pixel
    // images in the button strips: 6 × 16 = 96.
    EXPECT_EQ(t->commands, (std::vector<int32_t>{CommandId::zoomIn, CommandId::zoomOut, CommandId::zoomOne,
                                                 CommandId::pause, CommandId::print, CommandId::originalPicture}));
}

TEST(BuiltResources, Accelerators)
{
    const std::optional<std::vector<Accelerator>> table = parseAccelerators(neutral(ResourceType::accelerator, AcceleratorId::keyboard));
    ASSERT_TRUE(table);
    struct Expected {
        Key key;
        uint32_t modifiers;
        int32_t command;
    };
    // The table is compared row by row, so order counts as well as content. A key may appear more
    // than once with different modifiers: key0 zooms with Control, and again in the last row with
    // Control and Shift.
    constexpr Expected expected[] = {
        {Key::keyP, KeyModifiers::control, CommandId::print},
        {Key::numpadAdd, 0, CommandId::zoomIn},
        {Key::numpadSubtract, 0, CommandId::zoomOut},
        {Key::numpadMultiply, 0, CommandId::zoomOne},
        {Key::space, 0, CommandId::pause},
        {Key::keyN, KeyModifiers::control, CommandId::newPuzzle},
        {Key::keyO, KeyModifiers::control, CommandId::puzzles},
        {Key::f1, 0, CommandId::originalPicture},
        {Key::keyI, 0, CommandId::guide},
        {Key::keyI, KeyModifiers::shift, CommandId::guideLevel},
        // The main keyboard's keys beside the keypad's, with and without the
        // Shift that some layouts need for + and the digits.
        {Key::plus, KeyModifiers::control, CommandId::zoomIn},
        {Key::plus, KeyModifiers::control | KeyModifiers::shift, CommandId::zoomIn},
        {Key::minus, KeyModifiers::control, CommandId::zoomOut},
        {Key::key0, KeyModifiers::control, CommandId::zoomOne},
        // The keyboard cursor forwards and back.
        {Key::tab, 0, CommandId::keyboardPlay},
        {Key::tab, KeyModifiers::shift, CommandId::previousPiece},
        {Key::keyE, 0, CommandId::gatherEdgePieces},
        {Key::keyE, KeyModifiers::shift, CommandId::edgePiecesOnly},
        {Key::keyG, 0, CommandId::gatherIntoView},
        {Key::key0, KeyModifiers::control | KeyModifiers::shift, CommandId::zoomOne},
    };
    // Must stop the test on a mismatch, because the loop indexes the parsed table by the expected
    // length.
    ASSERT_EQ(table->size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ((*table)[i].key, expected[i].key);
        EXPECT_EQ((*table)[i].modifiers, expected[i].modifiers);
        EXPECT_EQ((*table)[i].command, expected[i].command);
    }
}

TEST(BuiltResources, ButtonStrips)
{
    const std::optional<DecodedBitmap> colours = parseBitmap(neutral(ResourceType::bitmap, BitmapId::buttonImages));
    const std::optional<DecodedBitmap> greys = parseBitmap(neutral(ResourceType::bitmap, BitmapId::buttonGreys));
    ASSERT_TRUE(colours);
    ASSERT_TRUE(greys);
    EXPECT_EQ(colours->bitsPerPixel, 4);
    EXPECT_EQ(greys->bitsPerPixel, 8);
    // std::equal below reads 16 entries from the palette's start without knowing its length, so
    // this has to be fatal.
    ASSERT_EQ(colours->palette.size(), 16u);
    EXPECT_TRUE(std::equal(vgaColours.begin(), vgaColours.end(), colours->palette.begin()));
    ASSERT_EQ(greys->palette.size(), 256u);
    // Entry i must be the grey whose three channels all equal i; entry 192, for example, is
    // 0xC0C0C0, which is lightGrey.
    for (uint32_t i = 0; i < 256; ++i)
        EXPECT_EQ(greys->palette[i], i * 0x010101u);
    for (const DecodedBitmap* b : {&*colours, &*greys}) {
        EXPECT_EQ(b->surface.width, 96);
        EXPECT_EQ(b->surface.height, 15);
    }
    // Both strips are read at the same (x, y) below, so differing sizes end the test here.
    ASSERT_EQ(greys->surface.width, colours->surface.width);
    ASSERT_EQ(greys->surface.height, colours->surface.height);

    // Light grey is the see-through background; the disabled strip keeps the
    // same value there, so one mask from the colour strip serves both.
    for (int button = 0; button < 6; ++button) {
        SCOPED_TRACE(button);
        int visible = 0;
        // Each button owns a column range 16 pixels wide; button 2 covers x from 32 to 47.
        for (int y = 0; y < 15; ++y)
            for (int x = button * 16; x < button * 16 + 16; ++x) {
                const uint32_t c = *pixelAt(colours->surface, x, y);
                const uint32_t g = *pixelAt(greys->surface, x, y);
                EXPECT_TRUE(isVga(c));
                // Together with the next line this demands equal blue, green and red, so the
                // disabled strip holds pure greys only.
                EXPECT_EQ(g & 0xFF, (g >> 8) & 0xFF);
                EXPECT_EQ(g & 0xFF, (g >> 16) & 0xFF);
                if (c == lightGrey)
                    EXPECT_EQ(g, lightGrey) << x << "," << y;
                else
                    ++visible;
            }
        // Each image draws something, and leaves a background around it.
        EXPECT_GT(visible, 40);
        // With the check above, 41 to 219 of the 240 pixels may be visible, which leaves at least
        // 21 for the background.
        EXPECT_LT(visible, 16 * 15 - 20);
        EXPECT_EQ(*pixelAt(colours->surface, button * 16, 0), lightGrey);
    }
}

TEST(BuiltResources, CheckedTexture)
{
    // At 24 bits each pixel carries its own colour, hence the empty palette expected below.
    const std::optional<DecodedBitmap> t = parseBitmap(neutral(ResourceType::bitmap, BitmapId::buttonTexture));
    ASSERT_TRUE(t);
    EXPECT_EQ(t->bitsPerPixel, 24);
    EXPECT_EQ(t->surface.width, 32);
    EXPECT_EQ(t->surface.height, 32);
    EXPECT_TRUE(t->palette.empty());
}

TEST(BuiltResources, Icons)
{
    struct Case {
        uint32_t id;
        int32_t size;
    };
    constexpr Case cases[] = {{IconGroupId::large, 32}, {IconGroupId::small, 16}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        const std::optional<DecodedIcon> icon = parseIcon(neutral(ResourceType::iconGroup, c.id));
        ASSERT_TRUE(icon);
        EXPECT_EQ(icon->bitsPerPixel, 4);
        // Fatal, like the height check, since c.size bounds the pixel loops below.
        ASSERT_EQ(icon->surface.width, c.size);
        ASSERT_EQ(icon->surface.height, c.size);
        int opaque = 0;
        for (int y = 0; y < c.size; ++y)
            for (int x = 0; x < c.size; ++x) {
                const uint32_t p = *pixelAt(icon->surface, x, y);
                const uint32_t alpha = p >> 24;
                // A 4-bit icon has no alpha of its own; its opacity comes from the one-bit AND
                // mask, so nothing between the two extremes can occur.
                EXPECT_TRUE(alpha == 0 || alpha == 255);
                if (alpha == 255) {
                    ++opaque;
                    EXPECT_TRUE(isVga(p));
                } else {
                    // A transparent pixel must be zero in its colour channels too, not merely in
                    // its alpha.
                    EXPECT_EQ(p, 0u);
                }
            }
        // A piece with knobs and sockets: well filled, but not a square.
        EXPECT_GT(opaque, c.size * c.size / 2);
        // The integer limits work out as 513 to 920 opaque pixels for the 32-pixel icon and 129 to
        // 229 for the 16-pixel one.
        EXPECT_LT(opaque, c.size * c.size * 9 / 10);
        EXPECT_EQ(*pixelAt(icon->surface, c.size - 1, 0) >> 24, 0u);
    }
}

TEST(BuiltResources, Cursors)
{
    for (uint32_t id : {CursorGroupId::pan, CursorGroupId::piece}) {
        SCOPED_TRACE(id);
        const std::optional<CursorImage> c = parseCursor(neutral(ResourceType::cursorGroup, id));
        ASSERT_TRUE(c);
        EXPECT_EQ(c->width, 32);
        EXPECT_EQ(c->height, 32);
        EXPECT_EQ(c->hotSpot, (Point{15, 15}));
        // 32 rows of 32 one-bit pixels take 32 × 4 = 128 bytes. The lambda below indexes without a
        // check and relies on this.
        ASSERT_EQ(c->andMask.size(), 128u);
        ASSERT_EQ(c->xorMask.size(), 128u);
        // Rows are four bytes long and the leftmost pixel is a byte's highest bit. Pixel (15, 15)
        // is therefore byte 15 × 4 + 1 = 61, shifted right by 0.
        const auto bit = [](const std::vector<uint8_t>& mask, int x, int y) {
            return (mask[static_cast<size_t>(y * 4 + x / 8)] >> (7 - x % 8)) & 1;
        };
        int white = 0, black = 0;
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x) {
                const int a = bit(c->andMask, x, y), v = bit(c->xorMask, x, y);
                EXPECT_FALSE(a == 1 && v == 1) << "no pixel inverts the screen";
                // An AND bit of 0 makes the pixel opaque, and the XOR bit then picks white or
                // black. AND 1 with XOR 0 is transparent and counts as neither.
                white += a == 0 && v == 1;
                black += a == 0 && v == 0;
            }
        EXPECT_GT(white, 100);
        EXPECT_GT(black, 60);
        // The hot spot lies on the hand, not beside it.
        EXPECT_EQ(bit(c->andMask, 15, 15), 0);
    }
}

TEST(BuiltResources, Sounds)
{
    struct Case {
        uint32_t id;
        uint32_t rate;
        uint32_t samples;
    };
    // At these rates the join sound lasts about 0.16 seconds and the completion sound about 1.1
    // seconds.
    constexpr Case cases[] = {{SoundId::join, 11025, 1777}, {SoundId::completion, 22050, 24529}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        const std::span<const std::byte> bytes = neutral(ResourceType::sound, c.id);
        const std::optional<WaveFormat> w = parseWave(bytes);
        ASSERT_TRUE(w);
        EXPECT_EQ(w->channels, 1);
        EXPECT_EQ(w->bitsPerSample, 8);
        EXPECT_EQ(w->sampleRate, c.rate);
        EXPECT_EQ(w->sampleFrames, c.samples);
        // The format checks above expect mono 8-bit sound, where one byte is one sample. Such
        // samples are unsigned with silence at 128, so 0 and 255 are the clipping limits tested
        // below.
        const std::span<const std::byte> samples = bytes.subspan(w->dataOffset, w->dataBytes);
        // Unclipped, audible, and ending on silence so that nothing clicks.
        const auto [low, high] = std::minmax_element(samples.begin(), samples.end());
        EXPECT_GT(static_cast<int>(*low), 0);
        EXPECT_LT(static_cast<int>(*high), 255);
        EXPECT_GT(static_cast<int>(*high) - static_cast<int>(*low), 100);
        EXPECT_EQ(static_cast<int>(samples.back()), 128);
    }
}
