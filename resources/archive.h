// archive.h: the resource archive that the build appends to each executable, and its loader.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

enum class ResourceType : uint32_t {
    cursor = 1,
    bitmap = 2,
    icon = 3,
    dialog = 5,
    string = 6,
    accelerator = 9,
    cursorGroup = 12,
    iconGroup = 14,
    toolbar = 241,
    sound = 21200,
    glyphs = 21359,
    picture = 21360,
    puzzleSpec = 21361,
    puzzleName = 21362, // a puzzle file's name, UTF-8
};

// Language identifiers of the user-interface languages; 0 is the neutral
// language of resources that exist once.
using LanguageId = uint16_t;
inline constexpr LanguageId neutralLanguage = 0;
inline constexpr LanguageId englishLanguage = 1033;

struct ResourceEntry {
    uint32_t type = 0;
    uint32_t id = 0;
    LanguageId language = neutralLanguage;
    std::vector<std::byte> data;
};

struct ResourceArchive {
    std::vector<ResourceEntry> entries;
};

// Archive bytes: "TLVA", version, entry count, then per entry type, id,
// language, offset and size, then the data; all little-endian.
std::vector<std::byte> serialiseArchive(const ResourceArchive& archive);
// Empty for anything malformed: every offset and size is checked against the end.
std::optional<ResourceArchive> parseArchive(std::span<const std::byte> bytes);

// The executable's own archive sits behind its code, followed by a 16-byte
// trailer: the magic "TLVRRES1" and the archive's offset from the file start.
inline constexpr size_t archiveTrailerBytes = 16;
std::vector<std::byte> archiveTrailer(uint64_t archiveOffset);
// Where the archive of an executable image starts, or empty without a valid trailer.
std::optional<uint64_t> findArchiveOffset(std::span<const std::byte> image);
// Reads the archive appended to a file (an executable), or empty.
std::optional<ResourceArchive> readAppendedArchive(const std::string& path);

// The resource in the preferred language, else the neutral one, else English,
// else null.
const ResourceEntry* findResource(const ResourceArchive& archive, ResourceType type, uint32_t id, LanguageId preferred);

// The language named by LC_ALL, LC_MESSAGES or LANG (the first that is set
// and not empty), English when none names one of the eight languages.
LanguageId languageFromEnvironment();
LanguageId languageFromLocaleName(std::string_view locale);

// The program's resources: installed once at start-up and read-only after.
void installResources(ResourceArchive archive, LanguageId language);
LanguageId resourceLanguage();
// False when nothing was installed, or an archive without a single entry.
bool hasResources();
// Empty when the resource is missing.
std::span<const std::byte> loadResource(ResourceType type, uint32_t id);
// A string of the string table in UTF-8, empty when missing. A language
// that has strings of its own never borrows a missing one from another
// language; one without any falls back like every other resource.
std::string loadString(uint32_t id);
