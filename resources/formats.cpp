// formats.cpp: strict readers of the dialog, accelerator, toolbar, image, cursor and sound resources.
#include "resources/formats.h"

#include "raster/bmp.h"
#include "raster/bytes.h"
#include "resources/dialogFormat.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <utility>

namespace {

// Every read goes through these, so a length taken from the data is always
// compared with what is really there before it is used.
bool inside(std::span<const std::byte> b, size_t at, size_t n) { return at <= b.size() && n <= b.size() - at; }

// These readers do not check bounds themselves: the caller must first have shown with inside that
// the bytes are there. The signed ones reinterpret the bits, so 0xFFFF read by i16 is −1.
uint32_t u8(std::span<const std::byte> b, size_t at) { return static_cast<uint32_t>(b[at]); }
uint32_t u16(std::span<const std::byte> b, size_t at) { return readLe16(&b[at]); }
uint32_t u32(std::span<const std::byte> b, size_t at) { return readLe32(&b[at]); }
int32_t i16(std::span<const std::byte> b, size_t at) { return static_cast<int16_t>(static_cast<uint16_t>(u16(b, at))); }
int32_t i32(std::span<const std::byte> b, size_t at) { return static_cast<int32_t>(u32(b, at)); }

// The array reference takes a four-letter literal with its terminator, of which only the letters
// are compared. Data too short for a tag gives false.
bool hasTag(std::span<const std::byte> b, size_t at, const char (&tag)[5])
{
    return inside(b, at, 4) && std::memcmp(b.data() + at, tag, 4) == 0;
}

// Accepts well-formed UTF-8 only: no overlong forms, surrogates or values
// beyond U+10FFFF, so a damaged text never reaches a widget.
bool validUtf8(std::span<const std::byte> b)
{
    size_t i = 0;
    while (i < b.size()) {
        const uint32_t c = u8(b, i);
        size_t extra = 0;
        uint32_t value = 0;
        // The smallest value that needs this many bytes. C0 80 decodes to 0, below 0x80, and so is
        // refused as overlong.
        uint32_t least = 0;
        if (c < 0x80) {
            ++i;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            extra = 1, value = c & 0x1F, least = 0x80;
        } else if ((c & 0xF0) == 0xE0) {
            extra = 2, value = c & 0x0F, least = 0x800;
        } else if ((c & 0xF8) == 0xF0) {
            extra = 3, value = c & 0x07, least = 0x10000;
        } else {
            return false;
        }
        // The sequence must be complete before its continuation bytes are read; a text cut off in
        // mid-character fails here.
        if (!inside(b, i + 1, extra))
            return false;
        for (size_t k = 1; k <= extra; ++k) {
            const uint32_t d = u8(b, i + k);
            if ((d & 0xC0) != 0x80)
                return false;
            // Each continuation byte adds six bits: C3 A9 starts with 3 and becomes 3 × 64 + 0x29
            // = 0xE9.
            value = (value << 6) | (d & 0x3F);
        }
        if (value < least || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
            return false;
        i += extra + 1;
    }
    return true;
}

// A length of zero gives an empty string, which callers must keep apart from the empty optional
// that means failure.
std::optional<std::string> readText(std::span<const std::byte> b, size_t at, size_t length)
{
    if (!inside(b, at, length) || !validUtf8(b.subspan(at, length)))
        return std::nullopt;
    return std::string(reinterpret_cast<const char*>(b.data() + at), length);
}

// ---------------------------------------------------------------- dialogs

constexpr std::array<ControlKind, 6> controlKinds = {
    ControlKind::image, ControlKind::label, ControlKind::checkBox,
    ControlKind::pushButton, ControlKind::defaultPushButton, ControlKind::edit,
};
// A kind code from the data indexes controlKinds directly. The assertion compares only the
// lengths, so the order has to be kept in step by hand.
static_assert(controlKinds.size() == dialogFormat::dialogKinds.size());

// The binary style bits, in dialogFormat's order, as the platform's bits.
constexpr std::array<uint32_t, 6> controlStyles = {
    ControlStyle::tabStop, ControlStyle::sunken, ControlStyle::centreImage,
    ControlStyle::border, ControlStyle::autoScroll, ControlStyle::group,
};
static_assert(controlStyles.size() == dialogFormat::dialogStyles.size());

// x, y, width, height at `at`, none negative, as left, top, right, bottom.
std::optional<Rect> readBox(std::span<const std::byte> b, size_t at)
{
    // The caller must have checked that all eight bytes are there. The sums below cannot overflow,
    // as two int16 values reach 65534 at most.
    const int32_t x = i16(b, at), y = i16(b, at + 2), w = i16(b, at + 4), h = i16(b, at + 6);
    if (x < 0 || y < 0 || w < 0 || h < 0)
        return std::nullopt;
    return Rect{x, y, x + w, y + h};
}

// ---------------------------------------------------------------- images

constexpr DibLimits resourceLimits = {maxImageSide, maxImagePixels};

// A directory entry of an icon or cursor file.
struct IconEntry {
    // The directory's size serves parseIcon only for choosing an entry; decoding goes by the
    // image's own header.
    int32_t width = 0;
    int32_t height = 0;
    // This field and the next depend on the file's type: an icon holds colour planes and bits per
    // pixel here, a cursor the x and y of its hot spot.
    uint32_t planesOrHotX = 0;
    uint32_t bitsOrHotY = 0;
    size_t offset = 0;
    size_t bytes = 0;
};

// Reads the 6-byte header (zero, type, count) and then 16 bytes per entry. Every entry's byte
// range is checked here, so callers may take a subspan from it without another test; one bad range
// refuses the whole file.
std::optional<std::vector<IconEntry>> readIconDirectory(std::span<const std::byte> b, uint32_t type)
{
    if (!inside(b, 0, 6) || u16(b, 0) != 0 || u16(b, 2) != type)
        return std::nullopt;
    const size_t count = u16(b, 4);
    if (count == 0 || !inside(b, 6, count * 16))
        return std::nullopt;
    std::vector<IconEntry> entries(count);
    for (size_t i = 0; i < count; ++i) {
        const size_t at = 6 + 16 * i;
        IconEntry& e = entries[i];
        // The size is stored in one byte, where 0 stands for 256.
        e.width = u8(b, at) == 0 ? 256 : static_cast<int32_t>(u8(b, at));
        e.height = u8(b, at + 1) == 0 ? 256 : static_cast<int32_t>(u8(b, at + 1));
        e.planesOrHotX = u16(b, at + 4);
        e.bitsOrHotY = u16(b, at + 6);
        e.bytes = u32(b, at + 8);
        e.offset = u32(b, at + 12);
        if (!inside(b, e.offset, e.bytes))
            return std::nullopt;
    }
    return entries;
}

// The image of one entry, read only inside the entry's own bytes. Returns
// the colour layout and the AND mask's offset within image.
std::optional<std::pair<DibLayout, size_t>> readEntryImage(std::span<const std::byte> image)
{
    static constexpr unsigned char pngSignature[4] = {0x89, 'P', 'N', 'G'};
    // An entry may hold a whole PNG instead of a bitmap; such entries are refused before the
    // header is read as a DIB's.
    if (inside(image, 0, 4) && std::memcmp(image.data(), pngSignature, 4) == 0)
        return std::nullopt;
    std::optional<DibLayout> d = readDibHeader(image, 0, 2, resourceLimits);
    if (!d)
        return std::nullopt;
    // The colour rows come first and the one-bit mask follows directly, with as many rows. At 32 ×
    // 32 and 4 bits the colours take 16 × 32 = 512 bytes and the mask 4 × 32 = 128. Both ranges
    // must lie inside the entry.
    const size_t colourBytes = d->rowBytes * static_cast<size_t>(d->height);
    const size_t maskAt = d->pixelsAt + colourBytes;
    const size_t maskBytes = dibRowBytes(d->width, 1) * static_cast<size_t>(d->height);
    if (!inside(image, d->pixelsAt, colourBytes) || !inside(image, maskAt, maskBytes))
        return std::nullopt;
    return std::make_pair(std::move(*d), maskAt);
}

bool maskBit(std::span<const std::byte> row, int32_t x)
{
    // The leftmost pixel is the highest bit: x = 10 looks at byte 1 and shifts it right by 5.
    const size_t ux = static_cast<size_t>(x);
    return ((static_cast<uint32_t>(row[ux / 8]) >> (7 - ux % 8)) & 1) != 0;
}

// Perceived lightness of 0x00RRGGBB, 0 … 25 500.
constexpr uint32_t lightness(uint32_t rgb) { return ((rgb >> 16) & 0xFF) * 30 + ((rgb >> 8) & 0xFF) * 59 + (rgb & 0xFF) * 11; }
// Half of 25 500. Grey 0x808080 reaches 12 800 and counts as light, 0x7F7F7F with 12 700 as dark.
constexpr uint32_t halfLightness = 12750;

} // namespace

// Walks the bytes once with a running position: fixed header, title, then each control's fixed
// part and text. Any field out of range refuses the whole dialog, so a caller never gets part of
// one.
std::optional<DialogTemplate> parseDialog(std::span<const std::byte> bytes)
{
    if (!inside(bytes, 0, dialogFormat::headerBytes) ||
        std::memcmp(bytes.data(), dialogFormat::magic.data(), dialogFormat::magic.size()) != 0 ||
        u16(bytes, 4) != dialogFormat::version)
        return std::nullopt;
    const size_t count = u16(bytes, 6);
    const std::optional<Rect> frame = readBox(bytes, 8);
    std::optional<std::string> title = readText(bytes, dialogFormat::headerBytes, u16(bytes, 16));
    if (!frame || !title)
        return std::nullopt;
    // readText keeps the bytes as they are, so the title's size is its stored length and the
    // position cannot pass the end. It is taken here because the title is moved away below.
    size_t at = dialogFormat::headerBytes + title->size();
    // Each control takes at least its fixed part, so a count that cannot fit
    // is refused before anything is reserved for it.
    if ((bytes.size() - at) / dialogFormat::controlBytes < count)
        return std::nullopt;
    DialogTemplate dialog;
    dialog.title = std::move(*title);
    dialog.rect = *frame;
    dialog.controls.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        // The count test above covered the fixed parts alone; the texts read so far may have used
        // up that room.
        if (!inside(bytes, at, dialogFormat::controlBytes))
            return std::nullopt;
        const uint32_t kind = u8(bytes, at + 4);
        const uint32_t style = u16(bytes, at + 6);
        // An unknown kind would index past controlKinds. The zero byte and the unknown style bits
        // are refused too, rather than ignored.
        if (kind >= controlKinds.size() || u8(bytes, at + 5) != 0 || (style & ~dialogFormat::knownStyleBits) != 0)
            return std::nullopt;
        const std::optional<Rect> box = readBox(bytes, at + 8);
        std::optional<std::string> text = readText(bytes, at + dialogFormat::controlBytes, u16(bytes, at + 16));
        if (!box || !text)
            return std::nullopt;
        DialogControl c;
        c.id = i32(bytes, at);
        c.kind = controlKinds[kind];
        c.rect = *box;
        // Translates bit by bit, since the stored bits and the platform's need not have the same
        // values. A stored 0x21 becomes tabStop and group.
        for (size_t bit = 0; bit < controlStyles.size(); ++bit)
            if ((style & dialogFormat::dialogStyles[bit].code) != 0)
                c.style |= controlStyles[bit];
        // Must come before the move on the next line, which may leave text empty and the position
        // short.
        at += dialogFormat::controlBytes + text->size();
        c.text = std::move(*text);
        dialog.controls.push_back(std::move(c));
    }
    // Bytes left over mean that the count or a length was wrong, so the dialog is refused.
    if (at != bytes.size())
        return std::nullopt;
    return dialog;
}

// Each record is four 16-bit numbers: flags, key, command and a zero. One record that breaks the
// rules refuses the whole table.
std::optional<std::vector<Accelerator>> parseAccelerators(std::span<const std::byte> bytes)
{
    constexpr uint32_t virtualKey = 0x01, noInvert = 0x02, shift = 0x04, control = 0x08, alt = 0x10, last = 0x80;
    // The stored modifier bits are copied unchanged into the table, which is right only while
    // KeyModifiers uses these same values.
    static_assert(shift == KeyModifiers::shift && control == KeyModifiers::control && alt == KeyModifiers::alt);
    constexpr Key knownKeys[] = {Key::escape,         Key::space, Key::key0, Key::keyI, Key::keyN, Key::keyO, Key::keyP,
                                 Key::numpadMultiply, Key::numpadAdd, Key::numpadSubtract, Key::f1, Key::plus,
                                 Key::minus,          Key::tab,   Key::keyE,  Key::keyG};
    if (bytes.empty() || bytes.size() % 8 != 0)
        return std::nullopt;
    const size_t count = bytes.size() / 8;
    std::vector<Accelerator> table;
    table.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        const size_t at = 8 * i;
        const uint32_t flags = u16(bytes, at);
        const uint32_t key = u16(bytes, at + 2);
        const bool isLast = i + 1 == count;
        // Each record must name a virtual key, and the end flag must stand on the final record and
        // on no other, so a table cut short or joined to another is refused.
        if ((flags & ~(virtualKey | noInvert | shift | control | alt | last)) != 0 || (flags & virtualKey) == 0 ||
            ((flags & last) != 0) != isLast || u16(bytes, at + 6) != 0)
            return std::nullopt;
        // Only a number equal to a listed Key is accepted, so an accelerator for a new key needs
        // that key added to knownKeys.
        const Key* found = std::find_if(std::begin(knownKeys), std::end(knownKeys),
                                        [&](Key k) { return static_cast<uint32_t>(k) == key; });
        if (found == std::end(knownKeys))
            return std::nullopt;
        // Of the flags only the modifiers are kept: 0x89 on the final record is stored as 0x08,
        // control. noInvert is accepted but dropped.
        table.push_back({*found, flags & (shift | control | alt), static_cast<int32_t>(u16(bytes, at + 4))});
    }
    return table;
}

// The header is four 16-bit numbers: version, image width, image height and command count,
// followed by the commands.
std::optional<Toolbar> parseToolbar(std::span<const std::byte> bytes)
{
    if (!inside(bytes, 0, 8) || u16(bytes, 0) != 1)
        return std::nullopt;
    Toolbar t;
    t.imageWidth = static_cast<int32_t>(u16(bytes, 2));
    t.imageHeight = static_cast<int32_t>(u16(bytes, 4));
    const size_t count = u16(bytes, 6);
    // The length must match exactly: three commands make 8 + 6 = 14 bytes. A count of zero passes
    // and gives a toolbar without commands.
    if (t.imageWidth == 0 || t.imageHeight == 0 || t.imageWidth > maxImageSide || t.imageHeight > maxImageSide ||
        bytes.size() != 8 + 2 * count)
        return std::nullopt;
    for (size_t i = 0; i < count; ++i)
        t.commands.push_back(static_cast<int32_t>(u16(bytes, 8 + 2 * i)));
    return t;
}

std::optional<DecodedBitmap> parseBitmap(std::span<const std::byte> bytes)
{
    std::optional<DibLayout> d = readBmpHeaders(bytes, resourceLimits);
    DecodedBitmap out;
    if (!d || !decodeDibColours(bytes, *d, out.surface))
        return std::nullopt;
    // A file's fourth byte is not alpha to the program: surfaces hold 0x00RRGGBB.
    for (int32_t y = 0; y < out.surface.height; ++y)
        for (int32_t x = 0; x < out.surface.width; ++x)
            *pixelAt(out.surface, x, y) &= 0x00FFFFFF;
    out.bitsPerPixel = d->bitsPerPixel;
    // Moved out only after decodeDibColours has used the layout.
    out.palette = std::move(d->palette);
    return out;
}

std::optional<DecodedIcon> parseIcon(std::span<const std::byte> bytes)
{
    const std::optional<std::vector<IconEntry>> entries = readIconDirectory(bytes, 1);
    if (!entries)
        return std::nullopt;
    // The largest image, and of equal sizes the deepest.
    const IconEntry* best = &entries->front();
    // The strict comparisons keep the earlier of two entries equal in both area and depth. A 32 ×
    // 32 entry with 8 bits beats one with 4, but loses to 48 × 48 at any depth.
    for (const IconEntry& e : *entries) {
        const int64_t area = int64_t{e.width} * e.height, bestArea = int64_t{best->width} * best->height;
        if (area > bestArea || (area == bestArea && e.bitsOrHotY > best->bitsOrHotY))
            best = &e;
    }
    // In range without a test, because readIconDirectory has checked every entry.
    const std::span<const std::byte> image = bytes.subspan(best->offset, best->bytes);
    std::optional<std::pair<DibLayout, size_t>> read = readEntryImage(image);
    if (!read)
        return std::nullopt;
    const DibLayout& d = read->first;
    DecodedIcon out;
    if (!decodeDibColours(image, d, out.surface))
        return std::nullopt;
    out.bitsPerPixel = d.bitsPerPixel;

    // A 32-bit image brings its own alpha unless every alpha byte is zero,
    // which marks an image drawn for the AND mask alone.
    bool ownAlpha = false;
    // One non-zero alpha byte settles the question, so both loops stop there. At other depths
    // ownAlpha stays false and the mask decides.
    if (d.bitsPerPixel == 32)
        for (int32_t y = 0; y < d.height && !ownAlpha; ++y)
            for (int32_t x = 0; x < d.width; ++x)
                if ((*pixelAt(out.surface, x, y) >> 24) != 0) {
                    ownAlpha = true;
                    break;
                }
    const size_t maskRowBytes = dibRowBytes(d.width, 1);
    for (int32_t y = 0; y < d.height; ++y) {
        // The mask is stored bottom row first, so row 0 of the picture takes the last stored row.
        const std::span<const std::byte> maskRow =
            image.subspan(read->second + static_cast<size_t>(d.height - 1 - y) * maskRowBytes, maskRowBytes);
        for (int32_t x = 0; x < d.width; ++x) {
            uint32_t& p = *pixelAt(out.surface, x, y);
            // With its own alpha the image ignores the mask; otherwise a set mask bit means
            // transparent and a clear one opaque.
            const uint32_t alpha = ownAlpha ? p >> 24 : (maskBit(maskRow, x) ? 0 : 255);
            // Transparent pixels become 0 altogether, so no colour remains under them. Colour
            // 0xFF0000 becomes 0xFFFF0000 with a clear mask bit and 0 with a set one.
            p = alpha == 0 ? 0 : (alpha << 24) | (p & 0x00FFFFFF);
        }
    }
    return out;
}

// Uses the first entry alone and accepts only a one-bit image with two colours, since the result
// is a pair of one-bit masks.
std::optional<CursorImage> parseCursor(std::span<const std::byte> bytes)
{
    const std::optional<std::vector<IconEntry>> entries = readIconDirectory(bytes, 2);
    if (!entries)
        return std::nullopt;
    const IconEntry& e = entries->front();
    const std::span<const std::byte> image = bytes.subspan(e.offset, e.bytes);
    std::optional<std::pair<DibLayout, size_t>> read = readEntryImage(image);
    if (!read || read->first.bitsPerPixel != 1 || read->first.palette.size() != 2)
        return std::nullopt;
    const DibLayout& d = read->first;
    // The hot spot must lie on a pixel, measured against the decoded image's size and not the
    // directory's.
    if (e.planesOrHotX >= static_cast<uint32_t>(d.width) || e.bitsOrHotY >= static_cast<uint32_t>(d.height))
        return std::nullopt;
    CursorImage c;
    c.width = d.width;
    c.height = d.height;
    c.hotSpot = {static_cast<int32_t>(e.planesOrHotX), static_cast<int32_t>(e.bitsOrHotY)};
    const size_t rowBytes = dibRowBytes(d.width, 1);
    // Both masks keep the DIB's padded row length, so the loop below can work on whole bytes.
    c.andMask.resize(rowBytes * static_cast<size_t>(d.height));
    c.xorMask.resize(rowBytes * static_cast<size_t>(d.height));
    // The palette decides the XOR bit's sense: a pixel is drawn white (or
    // inverts the screen) where its colour is light.
    const uint8_t lightZero = lightness(d.palette[0]) >= halfLightness ? 0xFF : 0x00;
    const uint8_t lightOne = lightness(d.palette[1]) >= halfLightness ? 0xFF : 0x00;
    for (int32_t y = 0; y < d.height; ++y) {
        // Stored rows run from the bottom up, the masks from the top down.
        const size_t stored = static_cast<size_t>(d.height - 1 - y) * rowBytes;
        const size_t out = static_cast<size_t>(y) * rowBytes;
        for (size_t k = 0; k < rowBytes; ++k) {
            const uint8_t colour = static_cast<uint8_t>(image[d.pixelsAt + stored + k]);
            c.andMask[out + k] = static_cast<uint8_t>(image[read->second + stored + k]);
            // With black and white as colours 0 and 1 the byte passes unchanged; with the two
            // swapped it is inverted, so 0xF0 becomes 0x0F. Two light colours give all ones, two
            // dark ones all zeros.
            c.xorMask[out + k] = static_cast<uint8_t>((colour & lightOne) | (~colour & lightZero));
        }
    }
    return c;
}

// Walks the RIFF chunks up to the first data chunk and returns where its samples lie, without
// copying them. A format chunk must come first; chunks of other kinds are skipped.
std::optional<WaveFormat> parseWave(std::span<const std::byte> bytes)
{
    if (!hasTag(bytes, 0, "RIFF") || !hasTag(bytes, 8, "WAVE"))
        return std::nullopt;
    const size_t riffBytes = u32(bytes, 4);
    // The RIFF size counts from byte 8 and includes the four letters of WAVE, hence at least 4.
    // Bytes behind that size are not looked at.
    if (riffBytes < 4 || !inside(bytes, 8, riffBytes))
        return std::nullopt;
    const size_t end = 8 + riffBytes;
    WaveFormat w;
    bool haveFormat = false;
    size_t at = 12;
    while (at < end) {
        // end is at least 12, so the subtraction cannot wrap. A rest too short for a chunk's tag
        // and size refuses the file.
        if (at > end - 8 || !inside(bytes, at, 8))
            return std::nullopt;
        const size_t size = u32(bytes, at + 4);
        const size_t body = at + 8;
        // Compared with the room left, not by adding to body, so a huge size cannot get past the
        // test.
        if (size > end - body)
            return std::nullopt;
        if (hasTag(bytes, at, "fmt ")) {
            // A second format chunk is refused; one longer than 16 bytes is accepted and its extra
            // bytes are ignored.
            if (haveFormat || size < 16)
                return std::nullopt;
            const uint32_t format = u16(bytes, body);
            w.channels = static_cast<uint16_t>(u16(bytes, body + 2));
            w.sampleRate = u32(bytes, body + 4);
            const uint32_t byteRate = u32(bytes, body + 8);
            const uint32_t blockAlign = u16(bytes, body + 12);
            w.bitsPerSample = static_cast<uint16_t>(u16(bytes, body + 14));
            // Only format 1, plain PCM, passes, and the derived fields must agree with the basic
            // ones: stereo at 16 bits and 44100 Hz needs a block of 4 bytes and a byte rate of
            // 176400.
            if (format != 1 || w.channels < 1 || w.channels > 2 || (w.bitsPerSample != 8 && w.bitsPerSample != 16) ||
                w.sampleRate < 1 || w.sampleRate > 192000 || blockAlign != w.channels * w.bitsPerSample / 8u ||
                byteRate != w.sampleRate * blockAlign)
                return std::nullopt;
            haveFormat = true;
        } else if (hasTag(bytes, at, "data")) {
            const size_t blockAlign = static_cast<size_t>(w.channels) * w.bitsPerSample / 8;
            // haveFormat must be tested first: without a format chunk blockAlign may be 0, and the
            // remainder would divide by it. The data must hold whole sample frames.
            if (!haveFormat || size % blockAlign != 0)
                return std::nullopt;
            // The offset counts from the start of the given bytes, so the caller needs those same
            // bytes to reach the samples.
            w.dataOffset = body;
            w.dataBytes = size;
            // A frame is one sample for each channel: 176400 bytes in blocks of 4 are 44100
            // frames. An empty data chunk is accepted with 0 frames.
            w.sampleFrames = static_cast<uint32_t>(size / blockAlign);
            return w;
        }
        // Chunks are padded to even lengths; a missing pad byte at the very
        // end is tolerated because nothing would be read from it.
        at = body + size + (size & 1);
    }
    // The chunks ended without a data chunk, so there is nothing to play even if the format was
    // valid.
    return std::nullopt;
}
