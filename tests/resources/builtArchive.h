// builtArchive.h: the archive the build made, read back as the program reads it, for the tests.
#pragma once

#include "resources/archive.h"
#include "resources/resourceIds.h"
#include "tests/support/builtArchive.h"

#include <array>
#include <optional>
#include <string>

// The eight user-interface languages in a fixed order.
struct Language {
    const char* name;
    LanguageId id;
};
inline constexpr std::array<Language, 8> languages = {{
    {"de", 1031}, {"en", 1033}, {"fr", 1036}, {"it", 1040},
    {"nl", 1043}, {"pt", 1046}, {"ru", 1049}, {"es", 3082},
}};

// Exactly this language's resource, without the loader's fallback.
const ResourceEntry* exactResource(ResourceType type, uint32_t id, LanguageId language);
std::optional<std::string> exactString(uint32_t id, LanguageId language);
