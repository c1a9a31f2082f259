// puzzleFile.cpp: writes and checks the files that hold a puzzle without a program.
#include "model/puzzleFile.h"

#include "resources/archive.h"
#include "resources/resourceIds.h"

#include <algorithm>

namespace {

// Builds a puzzle file as an archive of three entries, name, description and picture, and takes
// one apart again. Reading goes from the archive parser through the lookup of each entry to the
// name check, then to the carried puzzle's checks on description and picture. Writing stores the
// same types and ids in the neutral language, which is what the lookup demands. Two path helpers
// recognise puzzle files and derive a name from a path.
constexpr uint32_t nameId = 1;

// The one entry of this type and id; null when there is none or more than
// one, since a second one would be read by one reader and not another.
const ResourceEntry* onlyEntry(const ResourceArchive& archive, ResourceType type, uint32_t id)
{
    const ResourceEntry* found = nullptr;
    for (const ResourceEntry& e : archive.entries) {
        if (e.type != static_cast<uint32_t>(type) || e.id != id)
            continue;
        // A matching entry in another language also gives null, even when it is the only one.
        if (found || e.language != neutralLanguage)
            return nullptr;
        found = &e;
    }
    return found;
}

// The length of the UTF-8 sequence at s[i], 0 when it is not a valid one
// (overlong forms, surrogates and code points past U+10FFFF included).
size_t utf8Length(std::string_view s, size_t i)
{
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char c = byte(i);
    if (c < 0x80)
        return 1;
    size_t n = 0;
    uint32_t cp = 0;
    if ((c & 0xE0) == 0xC0) {
        n = 2;
        cp = c & 0x1Fu;
    } else if ((c & 0xF0) == 0xE0) {
        n = 3;
        cp = c & 0x0Fu;
    } else if ((c & 0xF8) == 0xF0) {
        n = 4;
        cp = c & 0x07u;
    } else {
        return 0;
    }
    // Tested before the loop, so a sequence cut off at the end of the name is refused without
    // reading past it.
    if (i + n > s.size())
        return 0;
    for (size_t k = 1; k < n; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80)
            return 0;
        // Each continuation byte adds six bits: E2 82 AC starts as 0x2, becomes 0x82 and ends as
        // 0x20AC.
        cp = (cp << 6) | (byte(i + k) & 0x3Fu);
    }
    constexpr uint32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
    // C0 AF decodes to 0x2F, below the 0x80 that two bytes need, so a longer form of the slash
    // does not pass.
    if (cp < smallest[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    // C1 control characters.
    if (cp >= 0x80 && cp < 0xA0)
        return 0;
    return n;
}

} // namespace

bool validPuzzleName(std::string_view name)
{
    if (name.empty() || name.size() > maxPuzzleNameBytes || name == "." || name == "..")
        return false;
    if (name.front() == ' ' || name.back() == ' ')
        return false;
    for (size_t i = 0; i < name.size();) {
        const unsigned char c = static_cast<unsigned char>(name[i]);
        // Looking at lead bytes is enough: continuation bytes are 0x80 or above and cannot equal a
        // code tested here.
        if (c < 0x20 || c == 0x7F || c == '/')
            return false;
        const size_t n = utf8Length(name, i);
        if (n == 0)
            return false;
        i += n;
    }
    return true;
}

PuzzleFile readPuzzleFile(std::span<const std::byte> bytes)
{
    PuzzleFile f;
    // Set first, so that the early returns for a bad archive, entry or name report it.
    f.error = PuzzleFileError::notPuzzleFile;
    const std::optional<ResourceArchive> archive = parseArchive(bytes);
    if (!archive)
        return f;
    const ResourceEntry* picture = onlyEntry(*archive, ResourceType::picture, PictureId::carried);
    const ResourceEntry* spec = onlyEntry(*archive, ResourceType::puzzleSpec, PuzzleSpecId::carried);
    const ResourceEntry* name = onlyEntry(*archive, ResourceType::puzzleName, nameId);
    if (!picture || !spec || !name)
        return f;
    const std::string text(reinterpret_cast<const char*>(name->data.data()), name->data.size());
    if (!validPuzzleName(text))
        return f;
    // Stored before the playability checks, so an unplayable file still gives its name, while
    // picture stays empty.
    f.name = text;
    f.carried = checkCarriedPuzzle(spec->data, picture->data);
    if (f.carried.error != CarriedError::none) {
        f.error = PuzzleFileError::unplayable;
        return f;
    }
    f.picture = picture->data;
    f.error = PuzzleFileError::none;
    return f;
}

std::vector<std::byte> puzzleFileBytes(std::string_view name, const PuzzleSpec& spec, std::span<const std::byte> jpeg)
{
    ResourceArchive archive;
    const auto specBytes = puzzleSpecToBytes(spec);
    const auto nameBytes = std::as_bytes(std::span(name.data(), name.size()));
    archive.entries.push_back({static_cast<uint32_t>(ResourceType::puzzleName), nameId, neutralLanguage,
                               {nameBytes.begin(), nameBytes.end()}});
    archive.entries.push_back({static_cast<uint32_t>(ResourceType::puzzleSpec), PuzzleSpecId::carried, neutralLanguage,
                               {specBytes.begin(), specBytes.end()}});
    archive.entries.push_back({static_cast<uint32_t>(ResourceType::picture), PictureId::carried, neutralLanguage,
                               {jpeg.begin(), jpeg.end()}});
    return serialiseArchive(archive);
}

bool isPuzzleFilePath(std::string_view path)
{
    const size_t slash = path.rfind('/');
    const std::string_view file = slash == std::string_view::npos ? path : path.substr(slash + 1);
    // The file name must be longer than the extension: one called just .tilvern would leave an
    // empty puzzle name.
    return file.size() > puzzleFileExtension.size() && file.ends_with(puzzleFileExtension);
}

std::string puzzleNameOfPath(std::string_view path)
{
    const size_t slash = path.rfind('/');
    std::string_view file = slash == std::string_view::npos ? path : path.substr(slash + 1);
    // Only one extension comes off: a.tilvern.tilvern gives a.tilvern, and a bare .tilvern gives
    // an empty string, which validPuzzleName refuses.
    if (file.ends_with(puzzleFileExtension))
        file.remove_suffix(puzzleFileExtension.size());
    return std::string(file);
}
