// jpegFixture.h: small JPEG files made at test time and their reference decoding.
#pragma once

#include "tests/support/files.h"

#include <cstdint>
#include <functional>
#include <vector>

struct JpegMaking {
    int width = 8;
    int height = 8;
    bool grey = false;
    bool cmyk = false; // four components: 255 − red, green and blue, and no black
    int quality = 95;
    bool progressive = false;
    int restartRows = 0;
    bool fullChroma = false; // 4:4:4 instead of 4:2:0
    int densityUnit = 0;     // 0 none, 1 dots per inch, 2 dots per centimetre
    int xDensity = 1;
    int yDensity = 1;
    // Colour of pixel (x, y), y from the top: 0x00RRGGBB (grey uses the low byte).
    std::function<uint32_t(int, int)> colour = [](int x, int y) {
        return static_cast<uint32_t>(((x * 37) & 0xFF) << 16 | ((y * 53) & 0xFF) << 8 | ((x + y) * 11 & 0xFF));
    };
};

std::vector<uint8_t> makeJpeg(const JpegMaking& making);
// The same file with another size in its frame header: what a reader of the
// header sees, while the data still holds the picture it was made from.
std::vector<uint8_t> withFrameSize(std::vector<uint8_t> jpeg, int width, int height);

// What libjpeg itself decodes: rows from the top, RGB or grey bytes, or
// palette indices with their colour map when quantised; at 1 / scaleDenominator
// of the size (1, 2, 4 or 8) when asked.
struct ReferenceDecoding {
    int width = 0;
    int height = 0;
    int components = 0;
    std::vector<uint8_t> samples;
    std::vector<uint32_t> colourMap; // 0x00RRGGBB
};
ReferenceDecoding decodeReference(const std::vector<uint8_t>& jpeg, int quantiseColours = 0, int scaleDenominator = 1);

uint32_t littleEndian32(const std::vector<uint8_t>& bytes, size_t at);
uint32_t littleEndian16(const std::vector<uint8_t>& bytes, size_t at);
