// makePuzzle.cpp: checks a picture as the puzzle will load it, and swaps it into a copy of the program.
#include "tools/make/makePuzzle.h"

#include "model/pictureConversion.h"
#include "model/puzzleFile.h"
#include "platform/common/common.h"
#include "raster/bmp.h"
#include "resources/archive.h"
#include "resources/resourceIds.h"
#include "resources/script.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <sys/stat.h>

namespace {

// A file in the temporary folder that goes when this does.
struct TemporaryFile {
    // Empty means that no file is held, and the destructor then leaves the disk alone.
    std::string path;
    TemporaryFile() = default;
    // With a copy, two objects would remove the same path, and the second removal could hit a file
    // created there in the meantime.
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    ~TemporaryFile()
    {
        if (!path.empty())
            common::removeFile(path);
    }
};

std::string sizeText(int32_t width, int32_t height) { return std::to_string(width) + " x " + std::to_string(height); }

// A grid need not divide the picture evenly, so cells are given to a tenth of a pixel: 1000 pixels
// over 48 columns read as 20.8.
std::string cellText(double w, double h)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.1f x %.1f", w, h);
    return text;
}

// Rounds up, so 1 byte counts as 1 MiB and 1,048,577 bytes as 2, while 0 stays 0. The sum needs
// bytes to stay clear of the top of the 64-bit range by almost 1 MiB.
uint64_t mebibytes(uint64_t bytes) { return (bytes + (1u << 20) - 1) >> 20; }

// The picture as the puzzle will meet it: the same conversion that start-up
// runs, into a temporary file. A picture is refused unless it decodes
// completely into the 24-bit form the picture surface reads.
std::optional<Refusal> checkDecoding(const std::string& name, std::span<const std::byte> jpeg, JpegSize size)
{
    const std::string folder = common::temporaryFolder();
    // Both guards stand before either file is created, so each return below, refusal or success,
    // removes whatever exists by then.
    TemporaryFile jpegCopy, bmp;
    const std::optional<std::string> jpegPath = common::createTemporaryFile(folder, "tilvern-make-");
    // The path goes to its guard before anything is checked: if the second file cannot be created,
    // the first is still removed.
    if (jpegPath)
        jpegCopy.path = *jpegPath;
    const std::optional<std::string> bmpPath = common::createTemporaryFile(folder, "tilvern-make-");
    if (bmpPath)
        bmp.path = *bmpPath;
    // The order of the tests matters: the JPEG bytes are written only once both files are known to
    // exist.
    if (!jpegPath || !bmpPath || !common::writeFile(jpegCopy.path, jpeg))
        return Refusal{MakeError::cannotWrite, "cannot write a temporary file in " + folder + " to decode " + name};
    if (!convertPicture(jpegCopy.path, 0, false, bmp.path))
        return Refusal{MakeError::damagedJpeg, name + " is damaged or incomplete: it does not decode as a whole JPEG picture"};

    // Room for the headers and a full palette of 4-byte entries; the pixels themselves are not
    // read back.
    std::array<std::byte, bmpHeaderBytes + 4 * bmpPaletteEntries> head{};
    const std::optional<FilePart> read = common::readFilePart(bmp.path, 0, head);
    // Only the bytes that were really read go to the header parser, so a short file is not judged
    // by the zeros that fill the rest of the buffer.
    const std::optional<DibLayout> layout = read ? readBmpHeaders(std::span(head).first(read->bytesRead), DibLimits{}) : std::nullopt;
    if (!layout)
        return Refusal{MakeError::cannotWrite, "cannot read back the decoded picture in " + folder};
    // Three bytes a pixel is also what makePuzzle assumes when it works out the memory the picture
    // needs.
    if (layout->bitsPerPixel != 24)
        return Refusal{MakeError::notColour, name + " does not decode to colour; the puzzle needs a colour picture"};
    // The grid, the cell sizes and the memory estimate in makePuzzle all rest on the size from the
    // JPEG header, so the decoded picture has to agree with it. A bitmap stored top row first is
    // refused here as well.
    if (layout->width != size.width || layout->height != size.height || layout->topDown)
        return Refusal{MakeError::damagedJpeg, name + " decodes to another size than its header states"};
    return std::nullopt;
}

// Puts data in as the one resource of this type and id: entries of other
// languages go too, since the loader would prefer them to a neutral one.
void replaceResource(ResourceArchive& archive, ResourceType type, uint32_t id, std::vector<std::byte> data)
{
    // The language is left out of the comparison on purpose, so that one test finds the entry to
    // overwrite and the ones to drop.
    const auto matches = [&](const ResourceEntry& e) { return e.type == static_cast<uint32_t>(type) && e.id == id; };
    ResourceEntry entry{static_cast<uint32_t>(type), id, neutralLanguage, std::move(data)};
    const auto first = std::find_if(archive.entries.begin(), archive.entries.end(), matches);
    // With no entry to take over, the resource goes to the end and there is nothing to erase.
    if (first == archive.entries.end()) {
        archive.entries.push_back(std::move(entry));
        return;
    }
    *first = std::move(entry);
    // The search starts one past the entry just written, which matches too and would otherwise be
    // erased. Other resources keep their order: A, picture (language 1), B, picture (language 2)
    // becomes A, picture (neutral), B.
    archive.entries.erase(std::remove_if(first + 1, archive.entries.end(), matches), archive.entries.end());
}

std::vector<std::byte> bytesOf(std::span<const std::byte> s) { return {s.begin(), s.end()}; }

} // namespace

std::vector<std::string> programCandidates(const std::string& selfPath)
{
    // For /opt/t/libexec/tilvern-make this gives /opt/t/libexec, so the candidates are
    // /opt/t/libexec/tilvern and then /opt/t/bin/tilvern. The paths are worked out as text,
    // without looking at the disk.
    const std::filesystem::path folder = std::filesystem::path(selfPath).parent_path();
    const std::filesystem::path beside = folder / "tilvern";
    const std::filesystem::path prefixBin = (folder.parent_path() / "bin" / "tilvern").lexically_normal();
    std::vector<std::string> out = {beside.string()};
    // When tilvern-make itself lies in bin, both paths are the same; listing it once keeps the
    // refusal in makePuzzle from naming it twice.
    if (prefixBin != beside.lexically_normal())
        out.push_back(prefixBin.string());
    return out;
}

bool pictureFitsMemory(uint64_t pictureBytes, uint64_t availablePhysical, uint64_t availablePageFile)
{
    // 2 × bytes < 0.8 × available, in integers: 5 × bytes < 2 × available,
    // with both held below 2^60 so that neither product overflows.
    constexpr uint64_t beyondAnyMemory = uint64_t{1} << 60;
    // The larger figure counts, so one unknown value (zero) does not hide a known one.
    const uint64_t available = std::min(std::max(availablePhysical, availablePageFile), beyondAnyMemory);
    if (available == 0)
        return true;
    // The bound on pictureBytes is tested first, because the product is only known not to overflow
    // below it: 5 × 2^60 is less than 2^64. The comparison is strict: with 1000 bytes available,
    // 399 fit (1995 < 2000) and 400 do not.
    return pictureBytes < beyondAnyMemory && 5 * pictureBytes < 2 * available;
}

namespace {

// A drawn seed that differs from the one of the puzzle being written over.
uint32_t chooseSeed(const MakeOptions& options, const std::optional<PuzzleSpec>& oldSpec, const std::function<uint32_t()>& drawSeed)
{
    // A seed the user names is taken as it is, even when it equals the old one; the callers
    // therefore still compare the whole descriptions afterwards.
    if (options.seed)
        return *options.seed;
    const uint32_t seed = drawSeed();
    // If the old seed is 7 and 7 is drawn, the result is 8. The addition is unsigned, so the
    // highest seed wraps to 0, which still differs.
    return oldSpec && seed == oldSpec->seed ? oldSpec->seed + 1 : seed;
}

// The puzzle as a file of its own: no program to find or copy.
MakeResult writePuzzleFile(MakeResult& result, const MakeOptions& options, const std::string& puzzleName,
                           const std::vector<std::byte>& jpeg, JpegSize size, const std::function<uint32_t()>& drawSeed)
{
    // A reference into result, so that whatever is filled in here is part of what gets returned.
    MadePuzzle& made = result.made;
    // Decoding is checked before the output is looked at or replaced, so a bad picture leaves an
    // existing puzzle file untouched.
    if (std::optional<Refusal> r = checkDecoding(options.picture, jpeg, size)) {
        result.refusal = std::move(r);
        return result;
    }
    // As for a program: the puzzle file written over keeps its saved-game name.
    std::optional<PuzzleSpec> oldSpec;
    // Stays empty when there is no old puzzle to read.
    std::vector<std::byte> oldPicture;
    std::error_code ec;
    // With the error code, a missing output simply counts as no regular file instead of throwing.
    if (std::filesystem::is_regular_file(options.output, ec))
        if (const std::optional<std::vector<std::byte>> old = common::readFile(options.output, maxPuzzleFileBytes)) {
            PuzzleFile f = readPuzzleFile(*old);
            // Any error but notPuzzleFile still lets the old description count, so a drawn seed
            // also avoids that of a puzzle file with something else wrong.
            if (f.error != PuzzleFileError::notPuzzleFile)
                oldSpec = f.carried.spec;
            oldPicture = std::move(f.picture);
        }
    // The old description has to be read before this, since chooseSeed compares with it and the
    // write below replaces its file.
    made.spec = specForOptions(options, made.grid, chooseSeed(options, oldSpec, drawSeed));
    // This concerns a seed named in the options, as chooseSeed moves a drawn one off the old seed.
    // Writing the same picture again changes nothing for a saved game and gets no note.
    if (oldSpec && *oldSpec == made.spec && oldPicture != jpeg)
        made.notes.push_back(options.output + " held the same puzzle description with another picture: a saved game of it "
                                              "will resume with the new picture (another --seed starts afresh)");
    if (!common::writeFileAtomically(options.output, puzzleFileBytes(puzzleName, made.spec, jpeg)))
        result.refusal = Refusal{MakeError::cannotWrite, "cannot write " + options.output};
    else if (::chmod(options.output.c_str(), 0644) != 0)
        result.refusal = Refusal{MakeError::cannotWrite, "wrote " + options.output + " but cannot make it readable"};
    return result;
}

} // namespace

MakeResult makePuzzle(const MakeOptions& options, const std::string& selfPath, const std::function<uint32_t()>& drawSeed)
{
    MakeResult result;
    MadePuzzle& made = result.made;
    // Returns a copy of result, so the picture, grid and notes gathered up to that point travel
    // with the refusal.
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
    // Compares the files on disk and not the spelling of the paths, so a link to the picture is
    // caught too. An output that does not exist yet gives false.
    if (std::filesystem::equivalent(name, options.output, ec))
        return refuse(MakeError::cannotWrite, "the output " + options.output + " is the picture itself; choose another name");
    // The name of the output alone decides between a puzzle file and a copy of the program.
    const bool puzzleFile = isPuzzleFilePath(options.output);
    const std::string puzzleName = puzzleNameOfPath(options.output);
    // Only a puzzle file carries this name inside it, so a program copy is not held to the rule.
    if (puzzleFile && !validPuzzleName(puzzleName))
        return refuse(MakeError::badOptions, "the name of " + options.output + " cannot be a puzzle's name");

    // Any picture the toolkit reads, upright, as the colour JPEG the puzzle
    // carries; its header is checked before anything is decoded.
    const PreparedPicture prepared = preparePictureFile(name);
    switch (prepared.error) {
    case PictureError::none: break;
    case PictureError::unreadable:
        return refuse(MakeError::notJpeg, name + " is not a picture tilvern-make reads (JPEG, PNG, WebP, BMP, TIFF, GIF)");
    case PictureError::tooLarge:
        // One error covers two limits. The side is tested first, so that the megapixel message
        // appears only when both sides are within bounds.
        if (prepared.width > maxPictureSide || prepared.height > maxPictureSide)
            return refuse(MakeError::pictureTooLarge, name + " is " + sizeText(prepared.width, prepared.height) +
                                                          " pixels, more than the " + std::to_string(maxPictureSide) +
                                                          " a side may have");
        return refuse(MakeError::pictureTooLarge, name + " is " + sizeText(prepared.width, prepared.height) +
                                                      " pixels, more than the " +
                                                      std::to_string(maxPicturePixels / 1'000'000) +
                                                      " megapixels a picture may have");
    case PictureError::truncated:
    // The enumerator count is refused like a truncated picture, so it cannot fall through as a
    // usable one.
    case PictureError::count:
        return refuse(MakeError::damagedJpeg, name + " is damaged or incomplete: it does not decode as a whole picture");
    }
    // Refers into prepared, which has to live as long as these bytes are used, down to the final
    // write.
    const std::vector<std::byte>& jpeg = prepared.jpeg;
    const std::optional<JpegSize> size = jpegSize(jpeg);
    // Measured on the prepared JPEG, the very bytes that get stored, and not on the user's file.
    // Grey has one component and CMYK four.
    if (!size || size->components != 3)
        return refuse(MakeError::notColour, name + " does not make a colour JPEG picture");
    made.picture = *size;
    if (prepared.converted)
        made.notes.push_back(name + " is stored as a JPEG picture of quality " + std::to_string(pictureJpegQuality));
    // The grid first: the rule of a playable puzzle weighs it with the picture.
    made.grid = options.grid ? *options.grid
                             : gridForPieces(size->width, size->height, options.pieces.value_or(defaultPieces));
    // Divided as real numbers for the refusal text only; checkPuzzleShape decides from the whole
    // numbers.
    const double cellWidth = static_cast<double>(size->width) / made.grid.columns;
    const double cellHeight = static_cast<double>(size->height) / made.grid.rows;
    switch (checkPuzzleShape(made.grid.columns, made.grid.rows, size->width, size->height)) {
    case PuzzleShapeError::pictureTooLarge:
        if (size->width > maxPictureSide || size->height > maxPictureSide)
            return refuse(MakeError::pictureTooLarge, name + " is " + sizeText(size->width, size->height) +
                                                          " pixels, more than the " + std::to_string(maxPictureSide) +
                                                          " a side may have");
        return refuse(MakeError::pictureTooLarge, name + " is " + sizeText(size->width, size->height) +
                                                      " pixels, more than the " +
                                                      std::to_string(maxPicturePixels / 1'000'000) +
                                                      " megapixels a picture may have");
    case PuzzleShapeError::cellsTooSmall:
        return refuse(MakeError::pictureTooSmall,
                      name + " (" + sizeText(size->width, size->height) + " pixels) is too small for " +
                          sizeText(made.grid.columns, made.grid.rows) + " pieces: cells of " +
                          cellText(cellWidth, cellHeight) + " pixels, at least 8 x 8 are needed");
    case PuzzleShapeError::noGrid:
    case PuzzleShapeError::tooManyPieces:
        // The options allow neither: a grid has 1 … maxPieces pieces.
        return refuse(MakeError::badOptions, "no playable grid for " + name);
    case PuzzleShapeError::none:
    case PuzzleShapeError::count: break;
    }
    // Rows as the decoded-picture file holds them, padded to 4 bytes.
    const uint64_t rowBytes = (3 * static_cast<uint64_t>(size->width) + 3) & ~uint64_t{3};
    // A width of 5 gives rows of 15 bytes padded to 16, so 4 rows take 64 bytes. The product is
    // formed in 64 bits.
    const uint64_t pictureBytes = rowBytes * static_cast<uint64_t>(size->height);
    const MemoryStatus memory = common::memoryStatus();
    // The message can name less memory needed than free, because only 80 % of the free amount may
    // be used: 900 MiB needed is refused with 1000 MiB free.
    if (!pictureFitsMemory(pictureBytes, memory.availablePhysical, memory.availablePageFile))
        return refuse(MakeError::pictureTooLarge,
                      name + " is " + sizeText(size->width, size->height) + " pixels, too large for this computer's memory (" +
                          std::to_string(mebibytes(2 * pictureBytes)) + " MiB needed, " +
                          std::to_string(mebibytes(std::max(memory.availablePhysical, memory.availablePageFile))) +
                          " MiB free)");

    // The picture, grid and memory checks above hold for both kinds of output; from here on the
    // code deals only with copying a program.
    if (puzzleFile)
        return writePuzzleFile(result, options, puzzleName, jpeg, *size, drawSeed);

    // The program: named, or found beside tilvern-make.
    if (options.program) {
        // A program named by the user is the only one tried: if it is missing, the search beside
        // tilvern-make does not step in.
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
    // A named program was only checked for existence, so a folder or a pipe is stopped here: image
    // stays empty and the refusal below follows.
    if (std::filesystem::is_regular_file(made.program, ec))
        image = common::readFile(made.program);
    if (!image)
        return refuse(MakeError::noProgram, "cannot read the program " + made.program);
    const std::optional<uint64_t> archiveAt = findArchiveOffset(*image);
    std::optional<ResourceArchive> archive;
    // The archive lies between its offset and the trailer that ends the image. The length is an
    // unsigned subtraction, so it counts on findArchiveOffset giving an offset that lies before
    // the trailer.
    if (archiveAt)
        archive = parseArchive(std::span<const std::byte>(*image).subspan(
            static_cast<size_t>(*archiveAt), image->size() - archiveTrailerBytes - static_cast<size_t>(*archiveAt)));
    // Covers both an image without an archive and one whose archive does not parse.
    if (!archive)
        return refuse(MakeError::notAProgram, made.program + " is not a tilvern program: it carries no resources");

    // Runs only after the program has been read and parsed, so a missing or unsuitable program is
    // refused without decoding the picture.
    if (std::optional<Refusal> r = checkDecoding(name, jpeg, *size))
        return refuse(r->error, std::move(r->line));

    // A puzzle written over another keeps the saved-game name of the old one
    // (name and folder are the same), so only a different description keeps
    // the old game from being resumed with the new picture.
    std::optional<PuzzleSpec> oldSpec;
    std::vector<std::byte> oldPicture;
    if (std::filesystem::is_regular_file(options.output, ec))
        if (std::optional<ResourceArchive> old = readAppendedArchive(options.output)) {
            // The neutral entries are the ones replaceResource writes, so these lookups find what
            // an earlier run put there.
            if (const ResourceEntry* e = findResource(*old, ResourceType::puzzleSpec, PuzzleSpecId::carried, neutralLanguage))
                oldSpec = parsePuzzleSpec(e->data);
            if (const ResourceEntry* e = findResource(*old, ResourceType::picture, PictureId::carried, neutralLanguage))
                oldPicture = e->data;
        }
    // As in writePuzzleFile, the old output has to be read before the seed is chosen and the file
    // replaced.
    made.spec = specForOptions(options, made.grid, chooseSeed(options, oldSpec, drawSeed));
    if (oldSpec && *oldSpec == made.spec && oldPicture != jpeg)
        made.notes.push_back(options.output + " held the same puzzle description with another picture: a saved game of it "
                                              "will resume with the new picture (another --seed starts afresh)");

    // Both replacements change only the parsed archive in memory; the program file that was read
    // stays as it is.
    replaceResource(*archive, ResourceType::picture, PictureId::carried, jpeg);
    replaceResource(*archive, ResourceType::puzzleSpec, PuzzleSpecId::carried, bytesOf(puzzleSpecToBytes(made.spec)));
    const std::vector<std::byte> program = attachArchive(*image, serialiseArchive(*archive));
    if (!common::writeFileAtomically(options.output, program))
        return refuse(MakeError::cannotWrite, "cannot write " + options.output);
    // The mode is set after the write, when the path names the new file.
    if (::chmod(options.output.c_str(), 0755) != 0)
        return refuse(MakeError::cannotWrite, "wrote " + options.output + " but cannot make it executable");
    return result;
}
