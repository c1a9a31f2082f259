// programImage.h: where a program file keeps its resource archive.
//
// The archive lives twice over in a built program: as an ELF section of its
// own, which strip and debug-symbol extraction keep, and behind the trailer
// after it, which needs no section table to find. Packaging tools rewrite an
// ELF file from its sections and drop whatever follows them, so a program
// that went through them has only the section left.
#pragma once

#include "resources/archive.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

inline constexpr std::string_view archiveSectionName = ".tilvern.resources";

// The contents of the named section of a 64-bit little-endian ELF image, or
// empty when the image is no such file, has no such section or the section
// lies outside it.
std::optional<std::span<const std::byte>> elfSection(std::span<const std::byte> image, std::string_view name);

struct ImageWithSection {
    std::vector<std::byte> image;
    uint64_t sectionOffset = 0;
};
// The image with the named section holding data: an existing section of
// that name is replaced, not repeated, and whatever followed the ELF file's
// own contents (an older trailer and archive) is dropped. Empty when the
// image is no 64-bit little-endian ELF file whose tables lie inside it.
std::optional<ImageWithSection> withElfSection(std::span<const std::byte> image, std::string_view name,
                                               std::span<const std::byte> data);

// The archive bytes a program image carries: behind a valid trailer, else
// in the archive section; empty when neither holds any.
std::optional<std::span<const std::byte>> carriedArchiveBytes(std::span<const std::byte> image);
// The archive in the archive section of a program file, or empty.
std::optional<ResourceArchive> readSectionArchive(const std::string& path);
