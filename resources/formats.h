// formats.h: turns the bytes of the archive's resources into the records the program works with.
#pragma once

#include "platform/platform.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

// Every parser reads only inside the span it is given and returns nothing
// for a resource that is malformed in any way: a length or count that runs
// past the end, a wrong magic or version, an unknown code, a size beyond the
// limits below. Nothing is ever partly filled in.

// The largest image any parser accepts: each side, and all its pixels
// (64 Mi, a 256 MiB surface), so a small file cannot ask for a huge surface.
inline constexpr int32_t maxImageSide = 16384;
inline constexpr int64_t maxImagePixels = int64_t{1} << 26;

// A dialog resource in the layout of resources/dialogFormat.h. Rectangles
// come out as left, top, right, bottom in dialog units.
std::optional<DialogTemplate> parseDialog(std::span<const std::byte> bytes);

// An accelerator table: entries of four 16-bit words (flags, key, command,
// zero). Flags: 0x01 virtual key (required), 0x02 no menu flash (ignored),
// 0x04 Shift, 0x08 Ctrl, 0x10 Alt, 0x80 the last entry, which must be the
// final one. Keys are the virtual-key numbers of the Key enumeration; an
// entry with any other key refuses the table.
std::optional<std::vector<Accelerator>> parseAccelerators(std::span<const std::byte> bytes);

// A toolbar resource: 16-bit words version (1), image width, image height,
// button count, then one command id per button (0 is a separator).
struct Toolbar {
    int32_t imageWidth = 0;
    int32_t imageHeight = 0;
    std::vector<int32_t> commands;
};
std::optional<Toolbar> parseToolbar(std::span<const std::byte> bytes);

// A BMP file ("BM", a 40-, 108- or 124-byte information header, no
// compression) of 1, 4, 8, 24 or 32 bits per pixel, rows bottom-up or
// top-down, as a 32-bit surface of pixels 0x00RRGGBB. bitsPerPixel and
// palette tell what the file held (the palette is empty above 8 bits); a
// palette index beyond the palette refuses the file.
struct DecodedBitmap {
    Surface surface;
    uint16_t bitsPerPixel = 0;
    std::vector<uint32_t> palette; // 0x00RRGGBB
};
std::optional<DecodedBitmap> parseBitmap(std::span<const std::byte> bytes);

// An icon file (.ico: type 1) whose largest image is a BMP-style image
// (1, 4, 8, 24 or 32 bits, with its AND mask; PNG-compressed images are not
// read) as a 32-bit surface of pixels 0xAARRGGBB with straight alpha: the
// alpha of a 32-bit image when any pixel has one, else 0 where the AND mask
// is set and 255 elsewhere. Transparent pixels are 0.
struct DecodedIcon {
    Surface surface;
    uint16_t bitsPerPixel = 0; // of the image chosen
};
std::optional<DecodedIcon> parseIcon(std::span<const std::byte> bytes);

// A cursor file (.cur: type 2) of one monochrome (1-bit) image, with its hot
// spot, which must lie inside the image. The XOR bit is 1 where the image's
// colour is light (white) and 0 where it is dark.
std::optional<CursorImage> parseCursor(std::span<const std::byte> bytes);

// The header of a WAVE file as the player needs it: uncompressed PCM, one or
// two channels, 8 or 16 bits, a sample rate of 1 to 192 000, and the byte
// span of the samples inside the file. The chunks must lie inside the RIFF
// chunk, which must lie inside the bytes; "fmt " comes before "data".
struct WaveFormat : SoundFormat {
    size_t dataOffset = 0; // from the start of the file
    size_t dataBytes = 0;
    uint32_t sampleFrames = 0; // samples per channel
};
std::optional<WaveFormat> parseWave(std::span<const std::byte> bytes);
