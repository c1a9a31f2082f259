// builtArchive.cpp: one language's resources of the built archive, as the build made them.
#include "tests/resources/builtArchive.h"

const ResourceEntry* exactResource(ResourceType type, uint32_t id, LanguageId language)
{
    for (const ResourceEntry& e : builtArchive().entries)
        if (e.type == static_cast<uint32_t>(type) && e.id == id && e.language == language)
            return &e;
    return nullptr;
}

std::optional<std::string> exactString(uint32_t id, LanguageId language)
{
    const ResourceEntry* e = exactResource(ResourceType::string, id, language);
    if (!e)
        return std::nullopt;
    return std::string(reinterpret_cast<const char*>(e->data.data()), e->data.size());
}
