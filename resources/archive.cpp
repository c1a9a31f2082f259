// archive.cpp: archive bytes, the trailer behind the executable, and the language fallback.
#include "resources/archive.h"

#include "raster/bytes.h"
#include "resources/programImage.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

namespace {

// Packs resources into one flat byte archive, finds that archive again behind a program's own
// code, and answers lookups from the installed copy. At start-up the bytes go from the file
// through readAppendedArchive and parseArchive into installResources, which fills the single state
// behind installed(). loadResource and loadString then search that state with the language stored
// beside it, so before an install they find nothing. serialiseArchive and archiveTrailer write the
// layouts that parseArchive and the trailer readers expect, so both sides must change together.
constexpr char archiveMagic[4] = {'T', 'L', 'V', 'A'};
constexpr char trailerMagic[8] = {'T', 'L', 'V', 'R', 'R', 'E', 'S', '1'};
constexpr uint32_t archiveVersion = 1;
// Magic, version and entry count take 4 bytes each; an entry takes 4 + 4 + 2 + 4 + 4 = 18.
// parseArchive reads its fields at offsets that follow from this order.
constexpr size_t headerBytes = 12;
constexpr size_t entryBytes = 18;

void put32(std::vector<std::byte>& out, uint32_t v)
{
    // The write position is taken after the resize, because growing the vector may move its
    // storage.
    out.resize(out.size() + 4);
    writeLe32(out.data() + out.size() - 4, v);
}
void put16(std::vector<std::byte>& out, uint16_t v)
{
    out.resize(out.size() + 2);
    writeLe16(out.data() + out.size() - 2, v);
}

// The flag is worked out once in installResources, so that loadString need not scan the archive to
// choose its rule.
struct Installed {
    ResourceArchive archive;
    LanguageId language = englishLanguage;
    bool languageHasStrings = false;
};
Installed& installed()
{
    // Built on the first call, so it is ready even for a caller that runs during static
    // initialisation.
    static Installed state;
    return state;
}

} // namespace

std::vector<std::byte> serialiseArchive(const ResourceArchive& archive)
{
    std::vector<std::byte> out;
    for (char c : archiveMagic)
        out.push_back(static_cast<std::byte>(c));
    put32(out, archiveVersion);
    put32(out, static_cast<uint32_t>(archive.entries.size()));
    // Offsets count from the archive's first byte, not from the file's. Two entries of 5 and 3
    // bytes get offsets 12 + 36 = 48 and 53, and the archive ends at 56.
    uint64_t offset = headerBytes + entryBytes * archive.entries.size();
    for (const ResourceEntry& e : archive.entries) {
        put32(out, e.type);
        put32(out, e.id);
        put16(out, e.language);
        put32(out, static_cast<uint32_t>(offset));
        put32(out, static_cast<uint32_t>(e.data.size()));
        offset += e.data.size();
    }
    // The data must follow in the same order as the table, since the offsets were summed in that
    // order.
    for (const ResourceEntry& e : archive.entries)
        out.insert(out.end(), e.data.begin(), e.data.end());
    return out;
}

std::optional<ResourceArchive> parseArchive(std::span<const std::byte> bytes)
{
    if (bytes.size() < headerBytes || std::memcmp(bytes.data(), archiveMagic, 4) != 0)
        return std::nullopt;
    if (readLe32(bytes.data() + 4) != archiveVersion)
        return std::nullopt;
    const uint64_t count = readLe32(bytes.data() + 8);
    // Dividing the room left bounds the count before reserve uses it: 48 bytes leave 36 behind the
    // header, so a count of 3 is refused. The size test above keeps the subtraction from wrapping.
    if (count > (bytes.size() - headerBytes) / entryBytes)
        return std::nullopt;
    ResourceArchive archive;
    archive.entries.reserve(static_cast<size_t>(count));
    for (uint64_t i = 0; i < count; ++i) {
        const size_t at = headerBytes + static_cast<size_t>(i) * entryBytes;
        ResourceEntry e;
        e.type = readLe32(bytes.data() + at);
        e.id = readLe32(bytes.data() + at + 4);
        e.language = static_cast<LanguageId>(readLe16(bytes.data() + at + 8));
        const uint64_t offset = readLe32(bytes.data() + at + 10);
        const uint64_t size = readLe32(bytes.data() + at + 14);
        // The offset is tested first so that the subtraction cannot wrap. A single bad entry
        // rejects the whole archive.
        if (offset > bytes.size() || size > bytes.size() - offset)
            return std::nullopt;
        e.data.assign(bytes.begin() + static_cast<ptrdiff_t>(offset), bytes.begin() + static_cast<ptrdiff_t>(offset + size));
        archive.entries.push_back(std::move(e));
    }
    return archive;
}

std::vector<std::byte> archiveTrailer(uint64_t archiveOffset)
{
    std::vector<std::byte> out;
    for (char c : trailerMagic)
        out.push_back(static_cast<std::byte>(c));
    out.resize(out.size() + 8);
    writeLe64(out.data() + out.size() - 8, archiveOffset);
    return out;
}

std::optional<uint64_t> findArchiveOffset(std::span<const std::byte> image)
{
    if (image.size() < archiveTrailerBytes)
        return std::nullopt;
    // The trailer is the last 16 bytes, so in an image of 1000 bytes it starts at 984 and the
    // archive may start no later than that.
    const size_t at = image.size() - archiveTrailerBytes;
    if (std::memcmp(image.data() + at, trailerMagic, 8) != 0)
        return std::nullopt;
    const uint64_t offset = readLe64(image.data() + at + 8);
    if (offset > at)
        return std::nullopt;
    return offset;
}

namespace {

// Does findArchiveOffset's work on a file, reading just the tail and the archive instead of
// loading the whole executable.
std::optional<ResourceArchive> readTrailerArchive(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    // A failed tellg gives −1, which this test refuses along with files too short for a trailer.
    if (size < static_cast<std::streamoff>(archiveTrailerBytes))
        return std::nullopt;
    std::byte tail[archiveTrailerBytes];
    in.seekg(size - static_cast<std::streamoff>(archiveTrailerBytes));
    in.read(reinterpret_cast<char*>(tail), archiveTrailerBytes);
    if (!in || std::memcmp(tail, trailerMagic, 8) != 0)
        return std::nullopt;
    const uint64_t offset = readLe64(tail + 8);
    const uint64_t end = static_cast<uint64_t>(size) - archiveTrailerBytes;
    if (offset > end)
        return std::nullopt;
    // The archive fills the space between its offset and the trailer. If that is nothing,
    // parseArchive refuses the empty bytes.
    std::vector<std::byte> bytes(static_cast<size_t>(end - offset));
    in.seekg(static_cast<std::streamoff>(offset));
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!in)
        return std::nullopt;
    return parseArchive(bytes);
}

} // namespace

std::optional<ResourceArchive> readAppendedArchive(const std::string& path)
{
    // Every failure of the trailer route, a malformed archive included, leads on to the section.
    if (std::optional<ResourceArchive> archive = readTrailerArchive(path))
        return archive;
    // A stripped program has lost the trailer but kept its archive section.
    return readSectionArchive(path);
}

// Searches the whole archive once per language, so a match in an earlier language wins wherever it
// stands; among duplicates the first entry wins. The pointer leads into the archive and lasts only
// while its entries stay unchanged.
const ResourceEntry* findResource(const ResourceArchive& archive, ResourceType type, uint32_t id, LanguageId preferred)
{
    const auto find = [&](LanguageId language) -> const ResourceEntry* {
        for (const ResourceEntry& e : archive.entries)
            if (e.type == static_cast<uint32_t>(type) && e.id == id && e.language == language)
                return &e;
        return nullptr;
    };
    for (LanguageId language : {preferred, neutralLanguage, englishLanguage})
        if (const ResourceEntry* e = find(language))
            return e;
    return nullptr;
}

LanguageId languageFromLocaleName(std::string_view locale)
{
    struct Name {
        std::string_view prefix;
        LanguageId id;
    };
    constexpr Name names[] = {{"de", 1031}, {"en", 1033}, {"fr", 1036}, {"it", 1040},
                              {"nl", 1043}, {"pt", 1046}, {"ru", 1049}, {"es", 3082}};
    // The prefix must not run on into another letter: "de" and "de_DE.UTF-8" give 1031, while
    // "deu" and "C" fall to English. The length test comes before locale[2] is read, and the cast
    // keeps isalpha from getting a negative value.
    for (const Name& n : names)
        if (locale.size() >= 2 && locale.substr(0, 2) == n.prefix && (locale.size() == 2 || !std::isalpha(static_cast<unsigned char>(locale[2]))))
            return n.id;
    return englishLanguage;
}

LanguageId languageFromEnvironment()
{
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        // The first variable with a value decides even if its language is unknown: LC_ALL=C beside
        // LANG=de_DE gives English.
        if (value && *value)
            return languageFromLocaleName(value);
    }
    return englishLanguage;
}

void installResources(ResourceArchive archive, LanguageId language)
{
    Installed& i = installed();
    i.archive = std::move(archive);
    i.language = language;
    // Reset first, since an earlier install may have left it true. Only strings in exactly this
    // language count, not neutral ones.
    i.languageHasStrings = false;
    for (const ResourceEntry& e : i.archive.entries)
        if (e.type == static_cast<uint32_t>(ResourceType::string) && e.language == language)
            i.languageHasStrings = true;
}

LanguageId resourceLanguage() { return installed().language; }

bool hasResources() { return !installed().archive.entries.empty(); }

std::span<const std::byte> loadResource(ResourceType type, uint32_t id)
{
    const ResourceEntry* e = findResource(installed().archive, type, id, installed().language);
    if (!e)
        return {};
    // The span views the installed archive's own bytes, so another installResources ends its
    // validity.
    return e->data;
}

std::string loadString(uint32_t id)
{
    // A language with a string table of its own answers for itself: a string
    // it leaves out is missing (the victory words rely on it), not borrowed
    // from another language. Only a language without texts falls back.
    const Installed& i = installed();
    const ResourceEntry* e = nullptr;
    if (i.languageHasStrings) {
        for (const ResourceEntry& candidate : i.archive.entries)
            if (candidate.type == static_cast<uint32_t>(ResourceType::string) && candidate.id == id &&
                candidate.language == i.language) {
                e = &candidate;
                break;
            }
    } else {
        e = findResource(i.archive, ResourceType::string, id, i.language);
    }
    if (!e)
        return {};
    return std::string(reinterpret_cast<const char*>(e->data.data()), e->data.size());
}
