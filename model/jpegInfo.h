// jpegInfo.h: the size of a JPEG picture, read from its frame header without decoding.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

struct JpegSize {
    int32_t width = 0;
    int32_t height = 0;
};

// Empty when the bytes do not start a JPEG stream or hold no frame header.
std::optional<JpegSize> jpegSize(std::span<const std::byte> jpeg);
