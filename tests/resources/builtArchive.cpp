// builtArchive.cpp: reads the built archive once through the platform's file reader and the archive parser.
#include "tests/resources/builtArchive.h"

#include "platform/common/common.h"

#include <gtest/gtest.h>

const ResourceArchive& builtArchive()
{
    static const ResourceArchive archive = [] {
        const std::optional<std::vector<std::byte>> bytes = common::readFile(TILVERN_TEST_ARCHIVE);
        if (!bytes) {
            ADD_FAILURE() << "cannot read " << TILVERN_TEST_ARCHIVE;
            return ResourceArchive{};
        }
        std::optional<ResourceArchive> parsed = parseArchive(*bytes);
        if (!parsed) {
            ADD_FAILURE() << TILVERN_TEST_ARCHIVE << " is not an archive";
            return ResourceArchive{};
        }
        return std::move(*parsed);
    }();
    return archive;
}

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
