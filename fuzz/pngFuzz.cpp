// pngFuzz.cpp: libFuzzer target of the PNG reader that golden images and rendered boards are read back with.
#include "fuzz/fuzzSupport.h"
#include "raster/bytes.h"
#include "render/pngFile.h"

#include <vector>

namespace {

// The input with every chunk's check value made right, so that mutations
// reach the chunks and the compressed data instead of stopping at the CRC.
std::vector<uint8_t> withChunkChecks(const uint8_t* data, size_t size)
{
    std::vector<uint8_t> b(data, data + size);
    size_t at = 8;
    while (at + 12 <= b.size()) {
        const size_t length = readBe32(b.data() + at);
        if (length > b.size() - at - 12)
            break;
        const uint32_t crc = pngCrc32(b.data() + at + 4, length + 4);
        writeBe32(b.data() + at + 8 + length, crc);
        at += 12 + length;
    }
    return b;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Inputs of odd length stay as they are, so the check itself is fuzzed
    // too.
    const std::vector<uint8_t> bytes = size % 2 == 1 ? std::vector<uint8_t>(data, data + size) : withChunkChecks(data, size);
    const std::optional<Surface> image = decodePng(bytes);
    if (!image)
        return 0;
    fuzzCheck(image->pixels && image->width >= 1 && image->height >= 1 && image->bitsPerPixel == 32 &&
                  int64_t{image->width} * image->height <= int64_t{1} << 26,
              "a decoded image of no size or beyond the limit");
    // Every pixel is readable and has no fourth byte; the image written again
    // reads back the same.
    for (int32_t y = 0; y < image->height; ++y)
        for (int32_t x = 0; x < image->width; ++x)
            fuzzCheck((*pixelAt(*image, x, y) >> 24) == 0, "a pixel with a fourth byte");
    const std::vector<uint8_t> again = encodePng(*image);
    const std::optional<Surface> back = decodePng(again);
    fuzzCheck(back && back->width == image->width && back->height == image->height, "a written image does not read back");
    for (int32_t y = 0; y < image->height; ++y)
        for (int32_t x = 0; x < image->width; ++x)
            fuzzCheck(*pixelAt(*back, x, y) == *pixelAt(*image, x, y), "a written image reads back other pixels");
    return 0;
}
