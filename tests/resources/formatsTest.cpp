// formatsTest.cpp: the resource readers on small hand-made inputs, good and damaged.
#include "resources/formats.h"
#include "resources/script.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

namespace {

using Bytes = std::vector<std::byte>;

// Keeps just the low eight bits, which lets the wider writers pass a shifted value without masking
// it first.
void put8(Bytes& b, uint32_t v) { b.push_back(static_cast<std::byte>(v & 0xFF)); }
// Appends in little-endian order: 0x1234 becomes the bytes 34 12.
void put16(Bytes& b, uint32_t v)
{
    put8(b, v);
    put8(b, v >> 8);
}
// Writes the low half first, so the four bytes come out little-endian as well.
void put32(Bytes& b, uint32_t v)
{
    put16(b, v & 0xFFFF);
    put16(b, v >> 16);
}
// Appends the characters without the terminating zero, as the four-letter tags of the file formats
// require.
void putText(Bytes& b, const char* s)
{
    for (; *s; ++s)
        put8(b, static_cast<unsigned char>(*s));
}
// Overwrites two bytes in place, little-endian, for damaging a finished file. It never grows the
// buffer, so at + 1 must lie inside it.
void set16(Bytes& b, size_t at, uint32_t v)
{
    b[at] = static_cast<std::byte>(v & 0xFF);
    b[at + 1] = static_cast<std::byte>((v >> 8) & 0xFF);
}
// The in-place counterpart of put32; all four bytes from at onwards must exist.
void set32(Bytes& b, size_t at, uint32_t v)
{
    set16(b, at, v & 0xFFFF);
    set16(b, at + 2, v >> 16);
}

// Every strictly shorter prefix of a valid resource must be refused.
template <typename Parser>
void expectEveryPrefixRefused(const Bytes& good, Parser parse)
{
    // Starts at the empty prefix and stops one byte short of the whole, so the full input is not
    // tried. Callers assert separately that it parses; otherwise a parser that refused everything
    // would pass.
    for (size_t n = 0; n < good.size(); ++n) {
        SCOPED_TRACE("prefix of " + std::to_string(n) + " bytes");
        EXPECT_FALSE(parse(std::span<const std::byte>(good.data(), n)));
    }
}

// ---------------------------------------------------------------- dialogs

Bytes compileDialog(const std::string& statement)
{
    // The last argument is the source name that the compiler puts before its messages, as in the
    // "s:1:" of the error cases below.
    const ScriptResult r = compileScriptText(statement, ".", "s");
    EXPECT_EQ(r.error, "");
    // Returns empty bytes unless exactly one resource came out, so the caller's parse fails
    // instead of this line indexing a missing entry.
    if (r.archive.entries.size() != 1)
        return {};
    return r.archive.entries[0].data;
}

// The damage test depends on this text: the title takes 8 bytes in UTF-8, there are seven
// controls, and the last one's text is the two bytes "OK". Changing any of these means adjusting
// the offsets there.
const char* const sampleDialog = R"(dialog 7 fr dialog "Résumé" 22 17 322 126
    control 1002 image 6 3 126 117 "" centreImage
    control 1001 image 135 5 180 76 "" centreImage sunken
    control -1 label 7 9 30 8 "&Légende :" group
    control 1007 edit 40 7 139 14 "" border autoScroll tabStop
    control 1005 checkBox 211 88 104 10 "&Supprimer" tabStop
    control 1004 pushButton 211 106 50 14 "&Save" tabStop
    control 2 defaultPushButton 265 106 50 14 "OK" tabStop
)";

} // namespace

TEST(DialogForm, CompilesAndParsesBack)
{
    const Bytes bytes = compileDialog(sampleDialog);
    const std::optional<DialogTemplate> d = parseDialog(bytes);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->title, "R\xC3\xA9sum\xC3\xA9");
    // The script gives position and size, while the parsed Rect holds edges: 22 + 322 = 344 and 17
    // + 126 = 143.
    EXPECT_EQ(d->rect, (Rect{22, 17, 344, 143}));
    struct Expected {
        int32_t id;
        ControlKind kind;
        Rect rect;
        const char* text;
        uint32_t style;
    };
    using namespace ControlStyle;
    // Control rectangles are converted in the same way, so 6 3 126 117 becomes {6, 3, 132, 120}.
    // Controls must come back in script order.
    const Expected expected[] = {
        {1002, ControlKind::image, {6, 3, 132, 120}, "", centreImage},
        {1001, ControlKind::image, {135, 5, 315, 81}, "", centreImage | sunken},
        {-1, ControlKind::label, {7, 9, 37, 17}, "&L\xC3\xA9gende :", group},
        {1007, ControlKind::edit, {40, 7, 179, 21}, "", border | autoScroll | tabStop},
        {1005, ControlKind::checkBox, {211, 88, 315, 98}, "&Supprimer", tabStop},
        {1004, ControlKind::pushButton, {211, 106, 261, 120}, "&Save", tabStop},
        {2, ControlKind::defaultPushButton, {265, 106, 315, 120}, "OK", tabStop},
    };
    ASSERT_EQ(d->controls.size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(i);
        // Every control has 18 fixed bytes followed by its text, with no terminator or padding.
        // The four texts that are not empty take 11, 10, 5 and 2 bytes, which makes 180 bytes in
        // all with the header and title.
        const DialogControl& c = d->controls[i];
        EXPECT_EQ(c.id, expected[i].id);
        EXPECT_EQ(c.kind, expected[i].kind);
        EXPECT_EQ(c.rect, expected[i].rect);
        EXPECT_EQ(c.text, expected[i].text);
        EXPECT_EQ(c.style, expected[i].style);
    }
    // The layout is compact: header, title, then each control's fixed part and text.
    EXPECT_EQ(bytes.size(), 18u + 8u + 7u * 18u + 11u + 10u + 5u + 2u);
}

TEST(DialogForm, ScriptErrorsAreReported)
{
    struct Case {
        const char* name;
        const char* script;
        const char* error;
    };
    constexpr Case cases[] = {
        {"no title", "dialog 1 en dialog 0 0 10 10\n", "s:1: dialog takes a quoted title"},
        {"short frame", "dialog 1 en dialog \"T\" 0 0 10\n", "s:1: expected X Y WIDTH HEIGHT"},
        {"negative size", "dialog 1 en dialog \"T\" 0 0 -1 10\n", "s:1: bad dialog coordinate -1"},
        {"too large", "dialog 1 en dialog \"T\" 0 0 40000 10\n", "s:1: bad dialog coordinate 40000"},
        {"unknown kind", "dialog 1 en dialog \"T\" 0 0 9 9\n  control 1 slider 0 0 1 1 \"\"\n",
         "s:1: unknown control kind slider"},
        {"unknown style", "dialog 1 en dialog \"T\" 0 0 9 9\n  control 1 label 0 0 1 1 \"\" bold\n",
         "s:1: unknown control style bold"},
        {"unquoted text", "dialog 1 en dialog \"T\" 0 0 9 9\n  control 1 label 0 0 1 1 OK\n",
         "s:1: control text must be quoted"},
        {"duplicate id", "dialog 1 en dialog \"T\" 0 0 9 9\n  control 4 label 0 0 1 1 \"\"\n  control 4 edit 0 0 1 1 \"\"\n",
         "s:1: duplicate control id 4"},
        {"stray word", "dialog 1 en dialog \"T\" 0 0 9 9 knob\n",
         "s:1: expected control ID KIND X Y WIDTH HEIGHT \"TEXT\" STYLE..."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Compares the whole message, so a change to its wording or to the reported line also
        // fails here.
        EXPECT_EQ(compileScriptText(c.script, ".", "s").error, c.error);
    }
    // Several labels may share the id −1.
    EXPECT_EQ(compileScriptText("dialog 1 en dialog \"T\" 0 0 9 9\n control -1 label 0 0 1 1 \"a\"\n"
                                " control -1 label 0 2 1 1 \"b\"\n",
                                ".", "s")
                  .error,
              "");
}

TEST(DialogForm, DamagedBytesAreRefused)
{
    const Bytes good = compileDialog(sampleDialog);
    ASSERT_TRUE(parseDialog(good));
    // Covers truncation at every byte; the table below then keeps the length, apart from the
    // trailing byte case, and spoils one thing at a time.
    expectEveryPrefixRefused(good, parseDialog);

    struct Case {
        const char* name;
        std::function<void(Bytes&)> damage;
    };
    // Comes to 26. Within a control, the kind is at +4, a reserved byte at +5, the style at +6,
    // the height at +14 and the text length at +16.
    const size_t firstControl = 18 + 8; // after the header and "Résumé"
    // In the header, the version is at 4, the control count at 6, the width at 12 and the title
    // length at 16. Coordinates are signed 16-bit values, so 0xFFFF reads as −1. The last text,
    // "OK", has its length four bytes before the end; raising it to 3 asks for one byte too many.
    const Case cases[] = {
        {"wrong magic", [](Bytes& b) { b[0] = std::byte{'X'}; }},
        {"wrong version", [](Bytes& b) { set16(b, 4, 2); }},
        {"one control more than there are", [](Bytes& b) { set16(b, 6, 8); }},
        {"huge control count", [](Bytes& b) { set16(b, 6, 0xFFFF); }},
        {"title longer than the data", [](Bytes& b) { set16(b, 16, 0xFFFF); }},
        {"negative dialog width", [](Bytes& b) { set16(b, 12, 0xFFFF); }},
        {"unknown kind", [&](Bytes& b) { b[firstControl + 4] = std::byte{6}; }},
        {"reserved byte set", [&](Bytes& b) { b[firstControl + 5] = std::byte{1}; }},
        {"unknown style bit", [&](Bytes& b) { set16(b, firstControl + 6, 0x40); }},
        {"negative control height", [&](Bytes& b) { set16(b, firstControl + 14, 0x8000); }},
        {"text runs past the end", [&](Bytes& b) { set16(b, b.size() - 2 - 2, 3); }},
        {"trailing byte", [](Bytes& b) { b.push_back(std::byte{0}); }},
        {"broken UTF-8 in the title", [](Bytes& b) { b[18 + 2] = std::byte{'x'}; }},
        {"overlong UTF-8 in the title", [](Bytes& b) {
             // Bytes 1 and 2 of the title are its first "é". C0 80 has the shape of a two-byte
             // sequence but encodes zero, which UTF-8 allows only as a single byte.
             b[18 + 1] = std::byte{0xC0};
             b[18 + 2] = std::byte{0x80};
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh copy for each case, so that no damage carries over to the next.
        Bytes b = good;
        c.damage(b);
        EXPECT_FALSE(parseDialog(b));
    }
}

// ---------------------------------------------------------------- accelerators and toolbar

namespace {

// Writes each entry as four 16-bit words, eight bytes in all: flags, key code, command and
// padding.
Bytes accelerators(std::initializer_list<std::array<uint32_t, 4>> entries)
{
    Bytes b;
    for (const auto& e : entries)
        for (uint32_t v : e)
            put16(b, v);
    return b;
}

} // namespace

TEST(Accelerators, ParseKeysModifiersAndCommands)
{
    // In the flags, 0x01 marks a virtual key, 0x04 is Shift, 0x08 Control, 0x10 Alt and 0x80 the
    // last entry. So 0x0B holds Control, 0x07 holds Shift, and 0x93 holds Alt and the last mark.
    // Bit 0x02 is set in all three and must not show up among the modifiers.
    const std::optional<std::vector<Accelerator>> t =
        parseAccelerators(accelerators({{0x0B, 'P', 32796, 0}, {0x07, 0x6B, 32771, 0}, {0x93, 0x70, 32779, 0}}));
    ASSERT_TRUE(t);
    ASSERT_EQ(t->size(), 3u);
    EXPECT_EQ((*t)[0].key, Key::keyP);
    EXPECT_EQ((*t)[0].modifiers, KeyModifiers::control);
    EXPECT_EQ((*t)[0].command, 32796);
    EXPECT_EQ((*t)[1].key, Key::numpadAdd);
    EXPECT_EQ((*t)[1].modifiers, KeyModifiers::shift);
    EXPECT_EQ((*t)[2].key, Key::f1);
    EXPECT_EQ((*t)[2].modifiers, KeyModifiers::alt);
    EXPECT_EQ((*t)[2].command, 32779);
}

TEST(Accelerators, MalformedTablesAreRefused)
{
    struct Case {
        const char* name;
        Bytes bytes;
    };
    // Apart from the first two, each case is made of whole entries with one rule broken. The flags
    // 0xA1, for example, are the valid 0x81 plus the unknown bit 0x20, and key 0x71 is the
    // neighbour of the accepted 0x70.
    const Case cases[] = {
        {"empty", {}},
        {"not whole entries", [] {
             Bytes b = accelerators({{0x83, 0x70, 1, 0}});
             b.pop_back();
             return b;
         }()},
        {"no last mark", accelerators({{0x03, 0x70, 1, 0}})},
        {"last mark too early", accelerators({{0x83, 0x70, 1, 0}, {0x83, 0x20, 2, 0}})},
        {"character, not virtual key", accelerators({{0x80, 'P', 1, 0}})},
        {"unknown flag", accelerators({{0xA1, 0x70, 1, 0}})},
        {"key the program does not know", accelerators({{0x81, 0x71, 1, 0}})},
        {"padding not zero", accelerators({{0x81, 0x70, 1, 5}})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(parseAccelerators(c.bytes));
    }
}

TEST(Toolbar, ParsesAndRefusesDamage)
{
    Bytes good;
    // The words are version, image width, image height, command count and then the commands, 14
    // bytes together. The zero between the two commands has to survive as an element of its own.
    for (uint32_t v : {1u, 16u, 15u, 3u, 32771u, 0u, 32779u})
        put16(good, v);
    const std::optional<Toolbar> t = parseToolbar(good);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->imageWidth, 16);
    EXPECT_EQ(t->imageHeight, 15);
    EXPECT_EQ(t->commands, (std::vector<int32_t>{32771, 0, 32779}));
    expectEveryPrefixRefused(good, parseToolbar);

    Bytes longer = good;
    // Now four commands follow a count of 3, so the length no longer agrees with the count.
    put16(longer, 7);
    EXPECT_FALSE(parseToolbar(longer));
    Bytes version = good;
    set16(version, 0, 2);
    EXPECT_FALSE(parseToolbar(version));
    Bytes noWidth = good;
    set16(noWidth, 2, 0);
    EXPECT_FALSE(parseToolbar(noWidth));
    Bytes countTooLarge = good;
    set16(countTooLarge, 6, 0xFFFF);
    EXPECT_FALSE(parseToolbar(countTooLarge));
}

// ---------------------------------------------------------------- BMP files

namespace {

// The information header of a BMP-style image (40 bytes).
void putInfoHeader(Bytes& b, int32_t width, int32_t height, uint32_t bits, uint32_t compression, uint32_t colours)
{
    // The header begins with its own size. A maintainer adding damage cases can count from here:
    // width at 4, height at 8, planes at 12, bits at 14, compression at 16 and colours at 32.
    put32(b, 40);
    put32(b, static_cast<uint32_t>(width));
    // The cast keeps a negative height as two's complement, so −2 is stored as 0xFFFFFFFE, the BMP
    // sign for rows running from the top down.
    put32(b, static_cast<uint32_t>(height));
    put16(b, 1);
    put16(b, bits);
    put32(b, compression);
    put32(b, 0);
    // Pixels per metre, across and down; 3780 is about 96 dots per inch.
    put32(b, 3780);
    put32(b, 3780);
    put32(b, colours);
    put32(b, 0);
}

// A 3 × 2 image: pixel (x, y) from the top has palette index or colour
// value(x, y). Rows are written bottom-up unless topDown.
struct TestImage {
    uint32_t bits;
    bool topDown;
};

// Gives all six pixels different colours, with no carry between channels and a zero top byte.
// Pixel (0, 0) is 0x102030 and pixel (2, 1) is 0x706090, so swapped rows, columns or channels show
// up.
uint32_t testColour(int x, int y) { return 0x00102030u * static_cast<uint32_t>(x + 1) + 0x00400000u * static_cast<uint32_t>(y); }

// Stops at 16 entries even for 8 bits, so that depth is tested with a palette shorter than its
// possible 256. Entry 0 is 0x800000 rather than black, which tells it apart from a pixel never
// written.
std::vector<uint32_t> testPalette(uint32_t bits)
{
    std::vector<uint32_t> p;
    for (uint32_t i = 0; i < (1u << bits) && i < 16; ++i)
        p.push_back(0x00010203u * i + 0x00800000u);
    return p;
}

// One bit allows only a checkerboard. The deeper formats number the pixels 0 to 5 in reading
// order, which stays inside the 16 palette entries.
uint32_t testIndex(uint32_t bits, int x, int y) { return bits == 1 ? static_cast<uint32_t>((x + y) & 1) : static_cast<uint32_t>(x + 3 * y); }

void putRows(Bytes& b, const TestImage& t)
{
    const int width = 3, height = 2;
    for (int k = 0; k < height; ++k) {
        // In a bottom-up image the first row written is y = 1, the lowest one.
        const int y = t.topDown ? k : height - 1 - k;
        Bytes row;
        if (t.bits >= 24) {
            for (int x = 0; x < width; ++x) {
                const uint32_t c = testColour(x, y);
                // BMP stores blue, then green, then red, which is the value's low byte first.
                put8(row, c);
                put8(row, c >> 8);
                put8(row, c >> 16);
                if (t.bits == 32)
                    put8(row, 0x7F); // not alpha for a plain bitmap
            }
        } else {
            uint32_t acc = 0;
            int used = 0;
            for (int x = 0; x < width; ++x) {
                // Packs indices from the high bits down, so the leftmost pixel is the most
                // significant. A 4-bit top row with indices 0, 1, 2 gives 0x01 and then 0x20.
                acc = (acc << t.bits) | testIndex(t.bits, x, y);
                used += static_cast<int>(t.bits);
                if (used == 8) {
                    put8(row, acc);
                    acc = 0;
                    used = 0;
                }
            }
            // Moves a partly filled byte up against its high end. The 1-bit top row 0, 1, 0 uses
            // three bits and is written as 2 << 5 = 0x40.
            if (used > 0)
                put8(row, acc << (8 - used));
        }
        // BMP rows are padded to a multiple of four bytes: nine bytes of 24-bit pixels become
        // twelve.
        while (row.size() % 4 != 0)
            put8(row, 0);
        b.insert(b.end(), row.begin(), row.end());
    }
}

Bytes bmpFile(const TestImage& t)
{
    const std::vector<uint32_t> palette = t.bits <= 8 ? testPalette(t.bits) : std::vector<uint32_t>{};
    Bytes info;
    putInfoHeader(info, 3, t.topDown ? -2 : 2, t.bits, 0, static_cast<uint32_t>(palette.size()));
    for (uint32_t c : palette)
        put32(info, c);
    Bytes pixels;
    putRows(pixels, t);
    Bytes b;
    putText(b, "BM");
    // The total file size. For the 4-bit image that is 14 + 40 + 64 + 8 = 126 bytes, with the
    // pixels starting at 118.
    put32(b, static_cast<uint32_t>(14 + info.size() + pixels.size()));
    put32(b, 0);
    put32(b, static_cast<uint32_t>(14 + info.size()));
    b.insert(b.end(), info.begin(), info.end());
    b.insert(b.end(), pixels.begin(), pixels.end());
    return b;
}

// Works from the same formulas as the writer but knows nothing of row order, so both orders must
// decode to the same picture. The top byte is zero even at 32 bits, so the filler 0x7F has to be
// dropped.
uint32_t expectedPixel(const TestImage& t, int x, int y)
{
    if (t.bits >= 24)
        return testColour(x, y);
    return testPalette(t.bits)[testIndex(t.bits, x, y)];
}

} // namespace

TEST(Bitmap, EveryDepthBothRowOrders)
{
    for (uint32_t bits : {1u, 4u, 8u, 24u, 32u})
        for (bool topDown : {false, true}) {
            SCOPED_TRACE(std::to_string(bits) + (topDown ? " bits, top-down" : " bits, bottom-up"));
            const TestImage t{bits, topDown};
            const std::optional<DecodedBitmap> d = parseBitmap(bmpFile(t));
            ASSERT_TRUE(d);
            EXPECT_EQ(d->bitsPerPixel, bits);
            // The palette must have the length the file states, which is 16 for the 8-bit image
            // and not 256.
            EXPECT_EQ(d->palette.size(), bits <= 8 ? testPalette(bits).size() : 0u);
            ASSERT_EQ(d->surface.width, 3);
            ASSERT_EQ(d->surface.height, 2);
            EXPECT_EQ(d->surface.bitsPerPixel, 32);
            for (int y = 0; y < 2; ++y)
                for (int x = 0; x < 3; ++x)
                    EXPECT_EQ(*pixelAt(d->surface, x, y), expectedPixel(t, x, y)) << x << "," << y;
        }
}

TEST(Bitmap, DamagedFilesAreRefused)
{
    const Bytes good = bmpFile({4, false});
    ASSERT_TRUE(parseBitmap(good));
    expectEveryPrefixRefused(good, parseBitmap);
    struct Case {
        const char* name;
        std::function<void(Bytes&)> damage;
    };
    // The file header's pixel offset is at 10 and the information header starts at 14, which puts
    // width at 18, height at 22, planes at 26, bits at 28, compression at 30 and the colour count
    // at 46. The last case declares two colours while the pixels use indices up to 5.
    const Case cases[] = {
        {"wrong magic", [](Bytes& b) { b[1] = std::byte{'A'}; }},
        {"pixels beyond the end", [](Bytes& b) { set32(b, 10, static_cast<uint32_t>(b.size())); }},
        {"pixels inside the palette", [](Bytes& b) { set32(b, 10, 20); }},
        {"unknown header size", [](Bytes& b) { set32(b, 14, 52); }},
        {"zero width", [](Bytes& b) { set32(b, 18, 0); }},
        {"negative width", [](Bytes& b) { set32(b, 18, 0xFFFFFFFD); }},
        {"huge width", [](Bytes& b) { set32(b, 18, 1u << 30); }},
        {"huge height", [](Bytes& b) { set32(b, 22, 20000); }},
        {"too many pixels, each side allowed", [](Bytes& b) {
             // Guards the product as well as each side: 16000 × 16000 is 256 million pixels.
             set32(b, 18, 16000);
             set32(b, 22, 16000);
         }},
        {"height of INT32_MIN", [](Bytes& b) { set32(b, 22, 0x80000000u); }},
        {"two planes", [](Bytes& b) { set16(b, 26, 2); }},
        {"16 bits", [](Bytes& b) { set16(b, 28, 16); }},
        {"run-length compressed", [](Bytes& b) { set32(b, 30, 2); }},
        {"more colours than 4 bits hold", [](Bytes& b) { set32(b, 46, 17); }},
        {"index beyond a short palette", [](Bytes& b) { set32(b, 46, 2); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes b = good;
        c.damage(b);
        EXPECT_FALSE(parseBitmap(b));
    }
}

TEST(Bitmap, BitFieldsOnlyInTheUsualLayout)
{
    // A 1 × 1 32-bit image with masks after the short header.
    const auto file = [](uint32_t red) {
        Bytes b;
        putText(b, "BM");
        put32(b, 14 + 40 + 12 + 4);
        put32(b, 0);
        put32(b, 14 + 40 + 12);
        // Compression 3 means that three colour masks follow the header, which is why the pixels
        // start 12 bytes later than usual.
        putInfoHeader(b, 1, 1, 32, 3, 0);
        put32(b, red);
        put32(b, 0x0000FF00);
        put32(b, 0x000000FF);
        // The top byte is set on purpose. No mask covers it, so the decoded pixel must be
        // 0x00112233.
        put32(b, 0xFF112233);
        return b;
    };
    const std::optional<DecodedBitmap> d = parseBitmap(file(0x00FF0000));
    ASSERT_TRUE(d);
    EXPECT_EQ(*pixelAt(d->surface, 0, 0), 0x00112233u);
    // This red mask also overlaps the green one, 0x0000FF00; any red mask but the usual one is to
    // be refused.
    EXPECT_FALSE(parseBitmap(file(0x0000F800)));
}

// ---------------------------------------------------------------- icons and cursors

namespace {

struct IconImage {
    int32_t size;
    uint32_t bits;      // 4 or 32 here, 1 for cursors
    uint32_t fieldA;    // planes, or the hot spot's x for a cursor
    uint32_t fieldB;    // bit count, or the hot spot's y
};

// An icon-style image of size × size: pixel (x, y) is opaque exactly when
// x ≥ y (upper-right triangle); 32-bit images also carry alpha 0x80 there.
Bytes iconImage(const IconImage& i, bool alphaOnly)
{
    Bytes b;
    const uint32_t colours = i.bits <= 8 ? (1u << i.bits) : 0;
    // An icon's header states twice the real height, because the colour rows and the AND mask are
    // stacked in one image.
    putInfoHeader(b, i.size, 2 * i.size, i.bits, 0, colours);
    // Index 1 is white and index 0 black; the other entries are shades of red that no pixel uses.
    for (uint32_t k = 0; k < colours; ++k)
        put32(b, k == 1 ? 0x00FFFFFF : 0x00000000 + k * 0x00110000);
    const auto opaque = [](int x, int y) { return x >= y; };
    for (int y = i.size - 1; y >= 0; --y) {
        Bytes row;
        if (i.bits == 32) {
            // With alphaOnly false the opaque pixels carry no alpha either, which leaves the AND
            // mask as the one source of opacity.
            for (int x = 0; x < i.size; ++x)
                put32(row, opaque(x, y) ? (alphaOnly ? 0x80FF0000u : 0x00FF0000u) : 0u);
        } else if (i.bits == 4) {
            // Two pixels share a byte, the left one in the high half, so the size has to be even.
            for (int x = 0; x < i.size; x += 2)
                put8(row, (opaque(x, y) ? 0x10u : 0u) | (opaque(x + 1, y) ? 0x01u : 0u));
        } else {
            for (int x = 0; x < i.size; x += 8) {
                uint32_t v = 0;
                for (int k = 0; k < 8; ++k)
                    v |= (x + k < i.size && opaque(x + k, y) && (x + k) % 2 == 0 ? 0x80u : 0u) >> k;
                put8(row, v);
            }
        }
        while (row.size() % 4 != 0)
            put8(row, 0);
        b.insert(b.end(), row.begin(), row.end());
    }
    // The AND mask follows the colour rows, also from the bottom up, with a set bit for each
    // transparent pixel. At 16 pixels a row is two bytes padded to four, so the mask takes 64
    // bytes.
    for (int y = i.size - 1; y >= 0; --y) {
        Bytes row;
        for (int x = 0; x < i.size; x += 8) {
            uint32_t v = 0;
            for (int k = 0; k < 8; ++k)
                v |= (x + k < i.size && !opaque(x + k, y) ? 0x80u : 0u) >> k;
            put8(row, v);
        }
        while (row.size() % 4 != 0)
            put8(row, 0);
        b.insert(b.end(), row.begin(), row.end());
    }
    return b;
}

Bytes iconFile(uint32_t type, const std::vector<IconImage>& images, bool alphaOnly = true)
{
    Bytes directory;
    put16(directory, 0);
    put16(directory, type);
    put16(directory, static_cast<uint32_t>(images.size()));
    Bytes data;
    // Image data begins after the 6-byte header and one 16-byte entry per image; with a single
    // image that is offset 22.
    size_t offset = 6 + 16 * images.size();
    for (const IconImage& i : images) {
        const Bytes image = iconImage(i, alphaOnly);
        // The directory has just one byte for each side, and the icon format writes 256 as 0.
        put8(directory, static_cast<uint32_t>(i.size % 256));
        put8(directory, static_cast<uint32_t>(i.size % 256));
        put8(directory, i.bits == 4 ? 16 : 0);
        put8(directory, 0);
        // These two words mean planes and bit count in an icon but the hot spot in a cursor, so
        // the caller chooses them to suit the type.
        put16(directory, i.fieldA);
        put16(directory, i.fieldB);
        put32(directory, static_cast<uint32_t>(image.size()));
        put32(directory, static_cast<uint32_t>(offset));
        offset += image.size();
        data.insert(data.end(), image.begin(), image.end());
    }
    directory.insert(directory.end(), data.begin(), data.end());
    return directory;
}

} // namespace

TEST(Icon, LargestImageWithItsAlpha)
{
    struct Case {
        const char* name;
        std::vector<IconImage> images;
        bool alphaOnly;
        int32_t size;
        uint32_t bits;
        uint32_t opaquePixel;
    };
    // The second and fourth cases show that size decides, not position or depth: the 32-pixel
    // image wins although it comes first and has 4 bits against 32. In the third, alpha is zero
    // everywhere, so the AND mask supplies 255.
    const Case cases[] = {
        {"4 bits, AND mask", {{16, 4, 1, 4}}, true, 16, 4, 0xFFFFFFFFu},
        {"32 bits with alpha", {{8, 4, 1, 4}, {16, 32, 1, 32}}, true, 16, 32, 0x80FF0000u},
        {"32 bits, alpha all zero: the AND mask", {{16, 32, 1, 32}}, false, 16, 32, 0xFFFF0000u},
        {"largest first or not", {{32, 4, 1, 4}, {16, 32, 1, 32}}, true, 32, 4, 0xFFFFFFFFu},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<DecodedIcon> icon = parseIcon(iconFile(1, c.images, c.alphaOnly));
        ASSERT_TRUE(icon);
        EXPECT_EQ(icon->bitsPerPixel, c.bits);
        ASSERT_EQ(icon->surface.width, c.size);
        ASSERT_EQ(icon->surface.height, c.size);
        // The upper right corner lies inside the opaque triangle and the lower left corner outside
        // it, so a picture decoded upside down fails both checks.
        EXPECT_EQ(*pixelAt(icon->surface, c.size - 1, 0), c.opaquePixel);
        EXPECT_EQ(*pixelAt(icon->surface, 0, c.size - 1), 0u); // transparent
    }
}

TEST(Icon, DamagedFilesAreRefused)
{
    const Bytes good = iconFile(1, {{16, 4, 1, 4}});
    ASSERT_TRUE(parseIcon(good));
    expectEveryPrefixRefused(good, parseIcon);
    struct Case {
        const char* name;
        std::function<void(Bytes&)> damage;
    };
    // The single entry starts at 6, with its image size at 14 and offset at 18; the image header
    // starts at 22, with its height at 30. An odd height cannot be halved into picture and mask.
    // The size 0xFFFFFFF0 added to offset 22 would wrap to 6 in 32 bits, so a plain end check
    // could miss it.
    const Case cases[] = {
        {"a cursor file", [](Bytes& b) { set16(b, 2, 2); }},
        {"no images", [](Bytes& b) { set16(b, 4, 0); }},
        {"more entries than bytes", [](Bytes& b) { set16(b, 4, 0x4000); }},
        {"image beyond the end", [](Bytes& b) { set32(b, 6 + 12, static_cast<uint32_t>(b.size())); }},
        {"image longer than the file", [](Bytes& b) { set32(b, 6 + 8, 0xFFFFFFF0u); }},
        {"image cut short inside its entry", [](Bytes& b) { set32(b, 6 + 8, 40 + 64 + 8); }},
        {"odd height", [](Bytes& b) { set32(b, 22 + 8, 31); }},
        {"top-down", [](Bytes& b) { set32(b, 22 + 8, static_cast<uint32_t>(-32)); }},
        {"PNG image", [](Bytes& b) {
             b[22] = std::byte{0x89};
             b[23] = std::byte{'P'};
             b[24] = std::byte{'N'};
             b[25] = std::byte{'G'};
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes b = good;
        c.damage(b);
        EXPECT_FALSE(parseIcon(b));
    }
}

TEST(Cursor, MasksTopDownAndHotSpot)
{
    // The hot spot's coordinates differ, so reading them in the wrong order is noticed.
    const std::optional<CursorImage> c = parseCursor(iconFile(2, {{32, 1, 15, 14}}));
    ASSERT_TRUE(c);
    EXPECT_EQ(c->width, 32);
    EXPECT_EQ(c->height, 32);
    EXPECT_EQ(c->hotSpot, (Point{15, 14}));
    ASSERT_EQ(c->andMask.size(), 128u);
    ASSERT_EQ(c->xorMask.size(), 128u);
    // Row 8 from the top: pixels 0-7 are transparent, 8-15 opaque with the
    // even ones white.
    EXPECT_EQ(c->andMask[8 * 4], 0xFF);
    EXPECT_EQ(c->xorMask[8 * 4], 0x00);
    EXPECT_EQ(c->andMask[8 * 4 + 1], 0x00);
    // 0xAA is 10101010 in binary: the even pixels, counted from the left, are white.
    EXPECT_EQ(c->xorMask[8 * 4 + 1], 0xAA);
    // The last row: everything transparent but the last pixel, which is odd, so black.
    EXPECT_EQ(c->andMask[31 * 4 + 3], 0xFE);
    EXPECT_EQ(c->xorMask[31 * 4 + 3], 0x00);
}

TEST(Cursor, DamagedOrUnsuitableFilesAreRefused)
{
    const Bytes good = iconFile(2, {{32, 1, 15, 15}});
    ASSERT_TRUE(parseCursor(good));
    expectEveryPrefixRefused(good, parseCursor);
    EXPECT_FALSE(parseCursor(iconFile(1, {{32, 1, 15, 15}})));  // an icon file
    EXPECT_FALSE(parseCursor(iconFile(2, {{32, 1, 32, 15}})));  // hot spot outside
    EXPECT_FALSE(parseCursor(iconFile(2, {{32, 1, 15, 40}})));  // hot spot outside
    EXPECT_FALSE(parseCursor(iconFile(2, {{32, 4, 15, 15}})));  // not monochrome
    Bytes beyond = good;
    set32(beyond, 6 + 12, 0x7FFFFFF0u); // the image's offset
    EXPECT_FALSE(parseCursor(beyond));
    Bytes huge = good;
    // Only the header changes here; the file keeps its few hundred bytes, far too few for rows of
    // over a million pixels.
    set32(huge, 22 + 4, 1u << 20); // the image's width
    EXPECT_FALSE(parseCursor(huge));
}

// ---------------------------------------------------------------- WAVE files

namespace {

// The defaults describe the smallest valid file used here, 49 bytes long. samples counts frames,
// so each one holds a value for every channel.
struct WaveShape {
    uint32_t format = 1;
    uint32_t channels = 1;
    uint32_t rate = 11025;
    uint32_t bits = 8;
    uint32_t samples = 5;
    bool listFirst = false;
};

Bytes waveFile(const WaveShape& w)
{
    Bytes body;
    putText(body, "WAVE");
    if (w.listFirst) {
        putText(body, "LIST");
        // The chunk states 3 bytes, but RIFF aligns chunks to even offsets. A reader that skipped
        // just the stated size would miss the format chunk by one byte.
        put32(body, 3);
        putText(body, "abc");
        put8(body, 0); // pad byte of the odd chunk
    }
    // The bytes in one frame: two channels of 16 bits make 4. The byte rate and the data size are
    // both derived from it.
    const uint32_t block = w.channels * w.bits / 8;
    putText(body, "fmt ");
    put32(body, 16);
    put16(body, w.format);
    put16(body, w.channels);
    put32(body, w.rate);
    put32(body, w.rate * block);
    put16(body, block);
    put16(body, w.bits);
    putText(body, "data");
    put32(body, w.samples * block);
    for (uint32_t i = 0; i < w.samples * block; ++i)
        put8(body, 128);
    Bytes b;
    putText(b, "RIFF");
    // The RIFF size leaves out its own tag and size field, so it is the file's length less 8.
    put32(b, static_cast<uint32_t>(body.size()));
    b.insert(b.end(), body.begin(), body.end());
    return b;
}

} // namespace

TEST(Wave, ReadsTheFormatAndTheSampleSpan)
{
    struct Case {
        const char* name;
        WaveShape shape;
        size_t dataOffset;
    };
    // Normally the samples start at 12 + 24 + 8 = 44: the RIFF header, the format chunk and the
    // data chunk's header. The LIST chunk adds 8 + 3 + 1 = 12 bytes, hence 56.
    const Case cases[] = {
        {"mono 8-bit", {}, 44},
        {"stereo 16-bit", {1, 2, 22050, 16, 7, false}, 44},
        {"a chunk before the format", {1, 1, 8000, 8, 3, true}, 56},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<WaveFormat> w = parseWave(waveFile(c.shape));
        ASSERT_TRUE(w);
        EXPECT_EQ(w->channels, c.shape.channels);
        EXPECT_EQ(w->sampleRate, c.shape.rate);
        EXPECT_EQ(w->bitsPerSample, c.shape.bits);
        EXPECT_EQ(w->sampleFrames, c.shape.samples);
        EXPECT_EQ(w->dataOffset, c.dataOffset);
        EXPECT_EQ(w->dataBytes, c.shape.samples * c.shape.channels * c.shape.bits / 8);
    }
}

TEST(Wave, DamagedOrUnplayableFilesAreRefused)
{
    const Bytes good = waveFile({});
    ASSERT_TRUE(parseWave(good));
    expectEveryPrefixRefused(good, parseWave);
    struct Case {
        const char* name;
        std::function<void(Bytes&)> damage;
    };
    // The format chunk's size is at 16 and its fields run from 20 to 35; the data tag is at 36 and
    // its size at 40. Five data bytes are present, so a size of 6 runs one past the end. A RIFF
    // size of 0xFFFFFFFF plus 8 would wrap to 7 in 32 bits.
    const Case cases[] = {
        {"not RIFF", [](Bytes& b) { b[0] = std::byte{'X'}; }},
        {"not WAVE", [](Bytes& b) { b[8] = std::byte{'X'}; }},
        {"RIFF longer than the file", [](Bytes& b) { set32(b, 4, static_cast<uint32_t>(b.size())); }},
        {"RIFF size huge", [](Bytes& b) { set32(b, 4, 0xFFFFFFFFu); }},
        {"compressed", [](Bytes& b) { set16(b, 20, 2); }},
        {"no channels", [](Bytes& b) { set16(b, 22, 0); }},
        {"no sample rate", [](Bytes& b) { set32(b, 24, 0); }},
        {"byte rate wrong", [](Bytes& b) { set32(b, 28, 1); }},
        {"block size wrong", [](Bytes& b) { set16(b, 32, 2); }},
        {"12 bits", [](Bytes& b) { set16(b, 34, 12); }},
        {"format chunk too short", [](Bytes& b) { set32(b, 16, 14); }},
        {"data longer than the file", [](Bytes& b) { set32(b, 40, 6); }},
        {"no data chunk", [](Bytes& b) { b[36] = std::byte{'x'}; }},
        {"data before the format", [](Bytes& b) {
             // Swap the two chunk names: the first chunk now claims to be data.
             std::memcpy(b.data() + 12, "data", 4);
             // The sizes stay where they were, so both chunks still fit the file and only their
             // order is wrong.
             std::memcpy(b.data() + 36, "fmt ", 4);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes b = good;
        c.damage(b);
        EXPECT_FALSE(parseWave(b));
    }
    WaveShape stereo8;
    stereo8.channels = 2;
    Bytes oddData = waveFile(stereo8);
    // Five stereo frames take 10 bytes. A size of 9 leaves four whole frames and one byte, while
    // the tenth byte can pass as the odd chunk's padding.
    set32(oddData, 40, 9); // half a frame at the end
    // Keeps the RIFF size at 54 − 8 = 46, matching the file, so the broken frame is the fault
    // under test.
    set32(oddData, 4, static_cast<uint32_t>(oddData.size() - 8));
    EXPECT_FALSE(parseWave(oddData));
}
