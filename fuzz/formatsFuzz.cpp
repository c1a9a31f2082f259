// formatsFuzz.cpp: libFuzzer target of the resource format readers; the first byte picks the reader.
#include "fuzz/fuzzSupport.h"
#include "resources/formats.h"

namespace {

// Feeds arbitrary bytes to the resource parsers and aborts when one accepts input but returns a
// result outside its limits. The first byte modulo count picks the parser and the rest is its
// input; rejected input ends the run quietly. count must stay last, and reordering the values
// changes which parser a saved input reaches.
enum class Reader : uint8_t { dialog, accelerators, toolbar, bitmap, icon, cursor, wave, count };

// A surface a reader made: inside the image limits, and every row readable
// (AddressSanitizer sees a row that its storage does not hold).
uint32_t checkSurface(const Surface& s)
{
    // The area is multiplied in 64 bits, so large sides cannot overflow before the comparison.
    fuzzCheck(s.pixels && s.width >= 1 && s.height >= 1 && s.width <= maxImageSide && s.height <= maxImageSide &&
                  int64_t{s.width} * s.height <= maxImagePixels,
              "a surface beyond the image limits");
    fuzzCheck(s.bitsPerPixel == 32 && s.rowBytes >= 4 * s.width, "a surface of the wrong layout");
    // Reading every pixel exercises the storage, and the OR lets a caller test a byte of all
    // pixels at once.
    uint32_t all = 0;
    for (int32_t y = 0; y < s.height; ++y)
        for (int32_t x = 0; x < s.width; ++x)
            all |= *pixelAt(s, x, y);
    return all;
}

void readDialog(std::span<const std::byte> b)
{
    const std::optional<DialogTemplate> d = parseDialog(b);
    if (!d)
        return;
    const auto boxOk = [](const Rect& r) { return r.left >= 0 && r.top >= 0 && r.right >= r.left && r.bottom >= r.top; };
    fuzzCheck(boxOk(d->rect), "a dialog frame with a negative size");
    // Title and control texts are summed, so text counted twice or read past the end shows up as a
    // total above the input size.
    size_t text = d->title.size();
    for (const DialogControl& c : d->controls) {
        fuzzCheck(boxOk(c.rect), "a control with a negative size");
        text += c.text.size();
    }
    fuzzCheck(text <= b.size(), "texts longer than the resource");
}

void readAccelerators(std::span<const std::byte> b)
{
    const std::optional<std::vector<Accelerator>> table = parseAccelerators(b);
    if (!table)
        return;
    // Each entry takes 8 bytes with nothing left over: 3 accelerators mean exactly 24 bytes.
    fuzzCheck(table->size() * 8 == b.size(), "an accelerator table of another length");
    for (const Accelerator& a : *table)
        fuzzCheck(a.key != Key::none && a.command >= 0 && a.command <= 0xFFFF, "an accelerator out of range");
}

void readToolbar(std::span<const std::byte> b)
{
    const std::optional<Toolbar> t = parseToolbar(b);
    if (!t)
        return;
    // An 8-byte header and 2 bytes per command: 5 commands make 18 bytes.
    fuzzCheck(8 + 2 * t->commands.size() == b.size(), "a toolbar of another length");
    fuzzCheck(t->imageWidth >= 1 && t->imageHeight >= 1 && t->imageWidth <= maxImageSide && t->imageHeight <= maxImageSide,
              "a toolbar image size out of range");
}

void readBitmap(std::span<const std::byte> b)
{
    const std::optional<DecodedBitmap> d = parseBitmap(b);
    if (!d)
        return;
    // One pixel with a nonzero top byte is enough to leave it set in the OR.
    fuzzCheck((checkSurface(d->surface) >> 24) == 0, "a bitmap pixel with a fourth byte");
    const bool indexed = d->bitsPerPixel <= 8;
    // A 4-bit image needs 1 to 16 palette entries; above 8 bits there must be none.
    fuzzCheck(indexed ? !d->palette.empty() && d->palette.size() <= (size_t{1} << d->bitsPerPixel) : d->palette.empty(),
              "a palette that does not fit the depth");
}

void readIcon(std::span<const std::byte> b)
{
    const std::optional<DecodedIcon> d = parseIcon(b);
    if (!d)
        return;
    checkSurface(d->surface);
    for (int32_t y = 0; y < d->surface.height; ++y)
        for (int32_t x = 0; x < d->surface.width; ++x) {
            const uint32_t p = *pixelAt(d->surface, x, y);
            // With a zero top byte the colour must be zero too: 0x00FF0000 fails, 0x80FF0000
            // passes.
            fuzzCheck((p >> 24) != 0 || p == 0, "a transparent icon pixel that is not 0");
        }
}

void readCursor(std::span<const std::byte> b)
{
    const std::optional<CursorImage> c = parseCursor(b);
    if (!c)
        return;
    fuzzCheck(c->width >= 1 && c->height >= 1 && c->width <= maxImageSide && c->height <= maxImageSide,
              "a cursor size out of range");
    fuzzCheck(c->hotSpot.x >= 0 && c->hotSpot.x < c->width && c->hotSpot.y >= 0 && c->hotSpot.y < c->height,
              "a hot spot outside the cursor");
    // One bit per pixel, rows padded to 32 bits: a width of 32 gives 4 bytes, 33 gives 8.
    const size_t rowBytes = ((static_cast<size_t>(c->width) + 31) / 32) * 4;
    fuzzCheck(c->andMask.size() == rowBytes * static_cast<size_t>(c->height) && c->xorMask.size() == c->andMask.size(),
              "cursor masks of the wrong size");
}

void readWave(std::span<const std::byte> b)
{
    const std::optional<WaveFormat> w = parseWave(b);
    if (!w)
        return;
    // The offset is checked first, so the subtraction cannot wrap, as adding offset and length
    // might.
    fuzzCheck(w->dataOffset <= b.size() && w->dataBytes <= b.size() - w->dataOffset, "samples outside the file");
    fuzzCheck((w->channels == 1 || w->channels == 2) && (w->bitsPerSample == 8 || w->bitsPerSample == 16) &&
                  w->sampleRate >= 1 && w->sampleRate <= 192000,
              "a wave format out of range");
    // Only whole frames count: 100 frames of 16-bit stereo are exactly 400 bytes.
    fuzzCheck(uint64_t{w->sampleFrames} * w->channels * (w->bitsPerSample / 8u) == w->dataBytes,
              "sample frames that do not fill the data");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Without a first byte there is no parser to pick, and size - 1 would wrap.
    if (size == 0)
        return 0;
    const std::span<const std::byte> b = asBytes(data + 1, size - 1);
    switch (static_cast<Reader>(data[0] % static_cast<uint8_t>(Reader::count))) {
    case Reader::dialog: readDialog(b); break;
    case Reader::accelerators: readAccelerators(b); break;
    case Reader::toolbar: readToolbar(b); break;
    case Reader::bitmap: readBitmap(b); break;
    case Reader::icon: readIcon(b); break;
    case Reader::cursor: readCursor(b); break;
    case Reader::wave: readWave(b); break;
    // The modulo never yields count; the case just completes the switch.
    case Reader::count: break;
    }
    return 0;
}
