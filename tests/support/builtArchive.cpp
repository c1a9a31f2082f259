// builtArchive.cpp: reads the built archive once through the platform's file reader and the archive parser.
#include "tests/support/builtArchive.h"

#include "platform/common/common.h"

#include <stdexcept>
#include <string>

const ResourceArchive& builtArchive()
{
    // An exception leaves the static unset: the next call tries again and fails again.
    static const ResourceArchive archive = [] {
        const std::optional<std::vector<std::byte>> bytes = common::readFile(TILVERN_TEST_ARCHIVE);
        if (!bytes)
            throw std::runtime_error(std::string("cannot read ") + TILVERN_TEST_ARCHIVE);
        std::optional<ResourceArchive> parsed = parseArchive(*bytes);
        if (!parsed)
            throw std::runtime_error(std::string(TILVERN_TEST_ARCHIVE) + " is not an archive");
        return std::move(*parsed);
    }();
    return archive;
}
