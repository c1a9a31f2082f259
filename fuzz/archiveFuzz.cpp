// archiveFuzz.cpp: libFuzzer target of the resource archive reader, bare and behind an executable image.
#include "fuzz/fuzzSupport.h"
#include "model/carriedPuzzle.h"
#include "model/puzzleFile.h"
#include "model/puzzleLimits.h"
#include "resources/archive.h"
#include "resources/resourceIds.h"

#include <optional>

namespace {

constexpr ResourceType types[] = {
    ResourceType::cursor,    ResourceType::bitmap,    ResourceType::icon,    ResourceType::dialog,
    ResourceType::string,    ResourceType::accelerator, ResourceType::cursorGroup, ResourceType::iconGroup,
    ResourceType::toolbar,   ResourceType::sound,     ResourceType::glyphs,  ResourceType::picture,
    ResourceType::puzzleSpec, ResourceType::puzzleName,
};
constexpr LanguageId languages[] = {neutralLanguage, 1031, englishLanguage, 1036, 1040, 1043, 1046, 1049, 3082};

bool sameArchive(const ResourceArchive& a, const ResourceArchive& b)
{
    if (a.entries.size() != b.entries.size())
        return false;
    for (size_t i = 0; i < a.entries.size(); ++i) {
        const ResourceEntry& x = a.entries[i];
        const ResourceEntry& y = b.entries[i];
        if (x.type != y.type || x.id != y.id || x.language != y.language || x.data != y.data)
            return false;
    }
    return true;
}

void lookUpEverything(const ResourceArchive& archive)
{
    // Every entry is found by its own key, and a found entry always has the
    // type and id asked for, in the language asked for or a fallback.
    for (const ResourceEntry& e : archive.entries) {
        const ResourceEntry* found = findResource(archive, static_cast<ResourceType>(e.type), e.id, e.language);
        fuzzCheck(found && found->type == e.type && found->id == e.id && found->language == e.language,
                  "an entry is not found by its own key");
    }
    for (ResourceType type : types) {
        for (LanguageId language : languages) {
            for (uint32_t id : {0u, 1u, 107u, 129u, 146u}) {
                const ResourceEntry* found = findResource(archive, type, id, language);
                if (!found)
                    continue;
                fuzzCheck(found->type == static_cast<uint32_t>(type) && found->id == id, "found the wrong resource");
                fuzzCheck(found->language == language || found->language == neutralLanguage ||
                              found->language == englishLanguage,
                          "found a language that is no fallback");
            }
        }
    }
}

// What start-up would make of the carried puzzle: a description and picture
// that pass are within every limit, so nothing built from them can overflow.
void checkCarried(const ResourceArchive& archive)
{
    const auto data = [&](ResourceType type, uint32_t id) -> std::span<const std::byte> {
        const ResourceEntry* e = findResource(archive, type, id, englishLanguage);
        return e ? std::span<const std::byte>(e->data) : std::span<const std::byte>();
    };
    const CarriedPuzzle c = checkCarriedPuzzle(data(ResourceType::puzzleSpec, PuzzleSpecId::carried),
                                              data(ResourceType::picture, PictureId::carried));
    if (c.error != CarriedError::none)
        return;
    const int64_t pieces = int64_t{c.spec.columns} * c.spec.rows;
    fuzzCheck(pieces >= 1 && pieces <= maxPieces, "a passed grid has no pieces or too many");
    fuzzCheck(c.picture.width <= maxPictureSide && c.picture.height <= maxPictureSide &&
                  int64_t{c.picture.width} * c.picture.height <= maxPicturePixels,
              "a passed picture is too large");
    fuzzCheck(c.picture.width >= 8 * c.spec.columns && c.picture.height >= 8 * c.spec.rows, "passed cells are too small");
}

// The input as a puzzle file: one that passes is a playable puzzle with a
// valid name, and written again it reads back the same.
void checkPuzzleFile(std::span<const std::byte> bytes)
{
    const PuzzleFile f = readPuzzleFile(bytes);
    fuzzCheck((f.error == PuzzleFileError::unplayable) == (f.carried.error != CarriedError::none),
              "a puzzle file's verdict and its checks disagree");
    if (f.error != PuzzleFileError::none)
        return;
    fuzzCheck(validPuzzleName(f.name) && !f.picture.empty(), "a passed puzzle file has no name or picture");
    const int64_t pieces = int64_t{f.carried.spec.columns} * f.carried.spec.rows;
    fuzzCheck(pieces >= 1 && pieces <= maxPieces, "a passed puzzle file has no pieces or too many");
    const PuzzleFile again = readPuzzleFile(puzzleFileBytes(f.name, f.carried.spec, f.picture));
    fuzzCheck(again.error == PuzzleFileError::none && again.name == f.name && again.carried.spec == f.carried.spec &&
                  again.picture == f.picture,
              "a puzzle file written again reads differently");
}

// A parsed archive written again reads back the same.
void checkRoundTrip(const ResourceArchive& archive)
{
    const std::optional<ResourceArchive> again = parseArchive(serialiseArchive(archive));
    fuzzCheck(again && sameArchive(*again, archive), "an archive written again reads differently");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::span<const std::byte> bytes = asBytes(data, size);

    // The input as an archive of its own.
    if (const std::optional<ResourceArchive> archive = parseArchive(bytes)) {
        lookUpEverything(*archive);
        checkRoundTrip(*archive);
    }
    checkPuzzleFile(bytes);

    // The input as an executable image with an archive behind it; the file
    // reader must find exactly what the in-memory reader finds.
    std::optional<ResourceArchive> appended;
    if (const std::optional<uint64_t> offset = findArchiveOffset(bytes)) {
        fuzzCheck(*offset <= size - archiveTrailerBytes, "an archive offset past the trailer");
        appended = parseArchive(bytes.subspan(static_cast<size_t>(*offset), size - archiveTrailerBytes - static_cast<size_t>(*offset)));
        if (appended) {
            lookUpEverything(*appended);
            checkRoundTrip(*appended);
            checkCarried(*appended);
        }
    }
    const std::string path = scratchPath("image");
    fuzzCheck(writeScratchFile(path, {data, size}), "the scratch folder refuses a file");
    const std::optional<ResourceArchive> fromFile = readAppendedArchive(path);
    fuzzCheck(fromFile.has_value() == appended.has_value() && (!fromFile || sameArchive(*fromFile, *appended)),
              "the file reader and the image reader disagree");
    return 0;
}
