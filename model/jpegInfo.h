// jpegInfo.h: the size of a JPEG picture and its number of components, read from its frame header without decoding.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

struct JpegSize {
    int32_t width = 0;
    int32_t height = 0;
    int32_t components = 0; // 1 grey, 3 colour, 4 CMYK or YCCK
};

// Empty when the bytes do not start a JPEG stream or hold no frame header.
std::optional<JpegSize> jpegSize(std::span<const std::byte> jpeg);
