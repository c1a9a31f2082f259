// common.h: the parts of the platform that do not depend on a window system, shared by both backends.
#pragma once

#include "platform/platform.h"

// Each backend defines the functions of platform.h; those that are the same
// everywhere (files, paths, memory, the clock, fonts) call these. The
// headless backend wraps some of them to fail on purpose or to use a virtual
// clock.
namespace common {

std::string executablePath();
std::optional<std::string> documentsFolder();
std::string temporaryFolder();
std::optional<std::string> createTemporaryFile(std::string_view folder, std::string_view prefix);
std::optional<std::vector<std::byte>> readFile(std::string_view path);
std::optional<FilePart> readFilePart(std::string_view path, uint64_t offset, std::span<std::byte> into);
bool writeFileAtomically(std::string_view path, std::span<const std::byte> bytes);
bool writeFile(std::string_view path, std::span<const std::byte> bytes);
bool removeFile(std::string_view path);
bool createDirectory(std::string_view path);
bool fileExists(std::string_view path);

MemoryStatus memoryStatus();
uint32_t monotonicMilliseconds();

FontId createFont(const FontSpec& spec);
void destroyFont(FontId font);
int32_t fontEmSquare(FontId font);
std::optional<GlyphOutline> glyphOutline(FontId font, uint8_t code);

// The Unicode character of an 8-bit code in code page 1252 (Western) or 1251
// (Cyrillic); other code pages are read as 1252. Empty for the codes the code
// page leaves undefined.
std::optional<char32_t> unicodeFromCodePage(int32_t codePage, uint8_t code);

// A line of UTF-8 text in a font at its pixel size, for printing without a
// window system: the extent is (advance width, cell height), and drawing
// centres the line in rect and blends pixel (0x00RRGGBB) by coverage into a
// 32- or 24-bit surface, clipped to it.
Point textExtent(FontId font, std::string_view text);
void drawTextLine(FontId font, std::string_view text, Surface& target, const Rect& rect, uint32_t pixel);

} // namespace common
