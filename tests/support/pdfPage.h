// pdfPage.h: the first page of a printed PDF file as pixels, through pdftoppm.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

// An RGB image as pdftoppm writes it: "P6", width, height, 255, then RGB bytes.
struct Ppm {
    int width = 0;
    int height = 0;
    std::string pixels;
    // 0x00RRGGBB
    uint32_t at(int x, int y) const
    {
        const size_t i = (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 3;
        return (uint32_t(uint8_t(pixels[i])) << 16) | (uint32_t(uint8_t(pixels[i + 1])) << 8) | uint32_t(uint8_t(pixels[i + 2]));
    }
};

// The first page of pdf at dpi, rendered into a PPM file beside it that is
// removed once read; empty when pdftoppm fails or its file is not a PPM.
std::optional<Ppm> firstPdfPage(const std::string& pdf, int dpi);
