// makePuzzle.cpp: checks a picture as the puzzle will load it, and swaps it into a copy of the program.
#include "tools/make/makePuzzle.h"

#include "model/pictureConversion.h"
#include "platform/common/common.h"
#include "resources/archive.h"
#include "resources/programImage.h"
#include "resources/script.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <sys/stat.h>

namespace {

// A file in the temporary folder that goes when this does.
struct TemporaryFile {
    std::string path;
    TemporaryFile() = default;
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    ~TemporaryFile()
    {
        if (!path.empty())
            common::removeFile(path);
    }
};

bool writeWhole(const std::string& path, std::span<const std::byte> bytes)
{
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && written;
}

std::string sizeText(int32_t width, int32_t height) { return std::to_string(width) + " x " + std::to_string(height); }

std::string cellText(double w, double h)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.1f x %.1f", w, h);
    return text;
}

uint64_t mebibytes(uint64_t bytes) { return (bytes + (1u << 20) - 1) >> 20; }

// The picture as the puzzle will meet it: the same conversion that start-up
// runs, into a temporary file. A picture is refused unless it decodes
// completely into the 24-bit form the picture surface reads.
std::optional<Refusal> checkDecoding(const std::string& name, std::span<const std::byte> jpeg, JpegSize size)
{
    const std::string folder = common::temporaryFolder();
    TemporaryFile jpegCopy, bmp;
    const std::optional<std::string> jpegPath = common::createTemporaryFile(folder, "tilvern-make-");
    if (jpegPath)
        jpegCopy.path = *jpegPath;
    const std::optional<std::string> bmpPath = common::createTemporaryFile(folder, "tilvern-make-");
    if (bmpPath)
        bmp.path = *bmpPath;
    if (!jpegPath || !bmpPath || !writeWhole(jpegCopy.path, jpeg))
        return Refusal{MakeError::cannotWrite, "cannot write a temporary file in " + folder + " to decode " + name};
    if (!convertPicture(jpegCopy.path, 0, false, bmp.path))
        return Refusal{MakeError::damagedJpeg, name + " is damaged or incomplete: it does not decode as a whole JPEG picture"};

    uint8_t header[30] = {};
    std::FILE* f = std::fopen(bmp.path.c_str(), "rb");
    const bool read = f && std::fread(header, 1, sizeof header, f) == sizeof header;
    if (f)
        std::fclose(f);
    const auto le = [&](size_t at, size_t n) {
        uint32_t v = 0;
        for (size_t i = 0; i < n; ++i)
            v |= static_cast<uint32_t>(header[at + i]) << (8 * i);
        return v;
    };
    if (!read)
        return Refusal{MakeError::cannotWrite, "cannot read back the decoded picture in " + folder};
    if (le(28, 2) != 24)
        return Refusal{MakeError::notColour, name + " does not decode to colour; the puzzle needs a colour picture"};
    if (le(18, 4) != static_cast<uint32_t>(size.width) || le(22, 4) != static_cast<uint32_t>(size.height))
        return Refusal{MakeError::damagedJpeg, name + " decodes to another size than its header states"};
    return std::nullopt;
}

// Puts data in as the one resource of this type and id: entries of other
// languages go too, since the loader would prefer them to a neutral one.
void replaceResource(ResourceArchive& archive, ResourceType type, uint32_t id, std::vector<std::byte> data)
{
    const auto matches = [&](const ResourceEntry& e) { return e.type == static_cast<uint32_t>(type) && e.id == id; };
    ResourceEntry entry{static_cast<uint32_t>(type), id, neutralLanguage, std::move(data)};
    const auto first = std::find_if(archive.entries.begin(), archive.entries.end(), matches);
    if (first == archive.entries.end()) {
        archive.entries.push_back(std::move(entry));
        return;
    }
    *first = std::move(entry);
    archive.entries.erase(std::remove_if(first + 1, archive.entries.end(), matches), archive.entries.end());
}

std::vector<std::byte> bytesOf(std::span<const std::byte> s) { return {s.begin(), s.end()}; }

} // namespace

std::vector<std::string> programCandidates(const std::string& selfPath)
{
    const std::filesystem::path folder = std::filesystem::path(selfPath).parent_path();
    const std::filesystem::path beside = folder / "tilvern";
    const std::filesystem::path prefixBin = (folder.parent_path() / "bin" / "tilvern").lexically_normal();
    std::vector<std::string> out = {beside.string()};
    if (prefixBin != beside.lexically_normal())
        out.push_back(prefixBin.string());
    return out;
}

bool pictureFitsMemory(uint64_t pictureBytes, uint64_t availablePhysical, uint64_t availablePageFile)
{
    // 2 × bytes < 0.8 × available, in integers: 5 × bytes < 2 × available,
    // with both held below 2^60 so that neither product overflows.
    constexpr uint64_t beyondAnyMemory = uint64_t{1} << 60;
    const uint64_t available = std::min(std::max(availablePhysical, availablePageFile), beyondAnyMemory);
    if (available == 0)
        return true;
    return pictureBytes < beyondAnyMemory && 5 * pictureBytes < 2 * available;
}

MakeResult makePuzzle(const MakeOptions& options, const std::string& selfPath, const std::function<uint32_t()>& drawSeed)
{
    MakeResult result;
    MadePuzzle& made = result.made;
    const auto refuse = [&](MakeError error, std::string line) {
        result.refusal = Refusal{error, std::move(line)};
        return result;
    };
    const std::string& name = options.picture;

    // The picture: a regular file (a pipe could block), read once; every
    // later check looks at these bytes.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(name, ec))
        return refuse(MakeError::unreadablePicture,
                      std::filesystem::exists(name, ec) ? name + " is not a file" : "no picture " + name);
    const std::optional<std::vector<std::byte>> jpeg = common::readFile(name);
    if (!jpeg)
        return refuse(MakeError::unreadablePicture, "cannot read " + name);
    if (std::filesystem::equivalent(name, options.output, ec))
        return refuse(MakeError::cannotWrite, "the output " + options.output + " is the picture itself; choose another name");

    const std::optional<JpegSize> size = jpegSize(*jpeg);
    if (!size)
        return refuse(MakeError::notJpeg, name + " is not a JPEG picture");
    made.picture = *size;
    // The picture surface reads 24-bit colour only, and the decoder makes
    // that out of three components; a grey picture would become an 8-bit
    // file and a CMYK one none at all.
    if (size->components == 1)
        return refuse(MakeError::notColour, name + " is a greyscale JPEG; the puzzle needs a colour picture");
    if (size->components == 4)
        return refuse(MakeError::notColour, name + " is a CMYK JPEG; the puzzle needs an RGB colour picture");
    if (size->components != 3)
        return refuse(MakeError::notColour, name + " has " + std::to_string(size->components) +
                                                  " colour components; the puzzle needs a colour picture of three");
    if (size->width > maxPictureSide || size->height > maxPictureSide)
        return refuse(MakeError::pictureTooLarge, name + " is " + sizeText(size->width, size->height) +
                                                      " pixels, more than the " + std::to_string(maxPictureSide) +
                                                      " a side may have");
    // Rows as the decoded-picture file holds them, padded to 4 bytes.
    const uint64_t rowBytes = (3 * static_cast<uint64_t>(size->width) + 3) & ~uint64_t{3};
    const uint64_t pictureBytes = rowBytes * static_cast<uint64_t>(size->height);
    const MemoryStatus memory = common::memoryStatus();
    if (!pictureFitsMemory(pictureBytes, memory.availablePhysical, memory.availablePageFile))
        return refuse(MakeError::pictureTooLarge,
                      name + " is " + sizeText(size->width, size->height) + " pixels, too large for this computer's memory (" +
                          std::to_string(mebibytes(2 * pictureBytes)) + " MiB needed, " +
                          std::to_string(mebibytes(std::max(memory.availablePhysical, memory.availablePageFile))) +
                          " MiB free)");

    made.grid = options.grid ? *options.grid
                             : gridForPieces(size->width, size->height, options.pieces.value_or(defaultPieces));
    const double cellWidth = static_cast<double>(size->width) / made.grid.columns;
    const double cellHeight = static_cast<double>(size->height) / made.grid.rows;
    if (cellWidth < minCellPixels || cellHeight < minCellPixels)
        return refuse(MakeError::pictureTooSmall,
                      name + " (" + sizeText(size->width, size->height) + " pixels) is too small for " +
                          sizeText(made.grid.columns, made.grid.rows) + " pieces: cells of " +
                          cellText(cellWidth, cellHeight) + " pixels, at least 8 x 8 are needed");

    // The program: named, or found beside tilvern-make.
    if (options.program) {
        made.program = *options.program;
        if (!std::filesystem::exists(made.program, ec))
            return refuse(MakeError::noProgram, "no program " + made.program);
    } else {
        const std::vector<std::string> candidates = programCandidates(selfPath);
        for (const std::string& c : candidates)
            if (std::filesystem::is_regular_file(c, ec)) {
                made.program = c;
                break;
            }
        if (made.program.empty()) {
            std::string looked;
            for (const std::string& c : candidates)
                looked += (looked.empty() ? "" : " or ") + c;
            return refuse(MakeError::noProgram, "found no tilvern program (looked for " + looked + "); name one with --program PATH");
        }
    }
    std::optional<std::vector<std::byte>> image;
    if (std::filesystem::is_regular_file(made.program, ec))
        image = common::readFile(made.program);
    if (!image)
        return refuse(MakeError::noProgram, "cannot read the program " + made.program);
    std::optional<ResourceArchive> archive;
    if (const std::optional<std::span<const std::byte>> carried = carriedArchiveBytes(*image))
        archive = parseArchive(*carried);
    if (!archive)
        return refuse(MakeError::notAProgram, made.program + " is not a tilvern program: it carries no resources");

    if (std::optional<Refusal> r = checkDecoding(name, *jpeg, *size))
        return refuse(r->error, std::move(r->line));

    // A puzzle written over another keeps the saved-game name of the old one
    // (name and folder are the same), so only a different description keeps
    // the old game from being resumed with the new picture.
    std::optional<PuzzleSpec> oldSpec;
    std::vector<std::byte> oldPicture;
    if (std::filesystem::is_regular_file(options.output, ec))
        if (std::optional<ResourceArchive> old = readAppendedArchive(options.output)) {
            if (const ResourceEntry* e = findResource(*old, ResourceType::puzzleSpec, 1, neutralLanguage))
                oldSpec = parsePuzzleSpec(e->data);
            if (const ResourceEntry* e = findResource(*old, ResourceType::picture, 1, neutralLanguage))
                oldPicture = e->data;
        }
    uint32_t seed = 0;
    if (options.seed) {
        seed = *options.seed;
    } else {
        seed = drawSeed();
        if (oldSpec && seed == oldSpec->seed)
            seed = oldSpec->seed + 1;
    }
    made.spec = specForOptions(options, made.grid, seed);
    if (oldSpec && *oldSpec == made.spec && oldPicture != *jpeg)
        made.notes.push_back(options.output + " held the same puzzle description with another picture: a saved game of it "
                                              "will resume with the new picture (another --seed starts afresh)");

    replaceResource(*archive, ResourceType::picture, 1, *jpeg);
    replaceResource(*archive, ResourceType::puzzleSpec, 1, bytesOf(puzzleSpecToBytes(made.spec)));
    const std::vector<std::byte> program = attachArchive(*image, serialiseArchive(*archive));
    if (!common::writeFileAtomically(options.output, program))
        return refuse(MakeError::cannotWrite, "cannot write " + options.output);
    if (::chmod(options.output.c_str(), 0755) != 0)
        return refuse(MakeError::cannotWrite, "wrote " + options.output + " but cannot make it executable");
    return result;
}
