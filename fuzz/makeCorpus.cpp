// makeCorpus.cpp: writes the fuzz targets' seed corpora from the real resources and small valid files.
#include "model/bmpFile.h"
#include "model/cut.h"
#include "model/pictureConversion.h"
#include "model/puzzleFile.h"
#include "model/puzzleSpec.h"
#include "model/savedGame.h"
#include "model/scatter.h"
#include "raster/bytes.h"
#include "render/pngFile.h"
#include "resources/resourceIds.h"
#include "resources/script.h"
#include "tests/model/jpegFixture.h"
#include "tests/support/carried.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Writes the seed inputs for the fuzz targets, with one subfolder for each kind of input. It draws
// on the compiled resource archive, on the resource files on disk and on small files built in
// code. main compiles the script once and decodes the carried picture once, then hands both to one
// function per format, and their results reach the disk through writeSeed. jpegs has to run before
// pictures, which converts two of the JPEGs just written. Many seeds are well formed, while others
// break one chosen rule so that a fuzzer starts close to a refusal. A missing archive entry or a
// failed conversion ends the run with status 1, and seeds written by then stay.
void writeSeed(const fs::path& folder, const std::string& name, std::span<const std::byte> bytes)
{
    fs::create_directories(folder);
    // Truncating makes a second run replace seeds of the same name. Files under other names are
    // left alone, so a renamed seed leaves its old file in the corpus until someone deletes it.
    std::ofstream out(folder / name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    std::printf("%6zu  %s\n", bytes.size(), (folder / name).c_str());
}

// Overload for the makers that return uint8_t vectors, such as makeJpeg and encodePng. It only
// views the bytes and forwards them, so there is one place that writes.
void writeSeed(const fs::path& folder, const std::string& name, const std::vector<uint8_t>& bytes)
{
    writeSeed(folder, name, std::as_bytes(std::span(bytes)));
}

// Reads through char, the stream's own character type, and then copies into std::byte, which the
// archive and saved-game code work with. A file that cannot be opened reads as no bytes.
std::vector<std::byte> readBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::vector<char> chars{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::vector<std::byte> bytes(chars.size());
    std::memcpy(bytes.data(), chars.data(), chars.size());
    return bytes;
}

// ---------------------------------------------------------------- saved games

// Joins piece b behind piece a: one group and ring, adjacent in the z-order,
// one cell to the right or below.
void joinBehind(Puzzle& puzzle, int32_t a, int32_t b)
{
    // Piece b must still be alone in its group: only b is moved, and its old ring links are
    // overwritten without closing the ring it came from. Piece a may already have partners, so a
    // group grows by repeated calls.
    Piece& pa = puzzle.pieces[static_cast<size_t>(a)];
    Piece& pb = puzzle.pieces[static_cast<size_t>(b)];
    (pb.zPrev ? pb.zPrev->zNext : puzzle.zFront) = pb.zNext;
    (pb.zNext ? pb.zNext->zPrev : puzzle.zBack) = pb.zPrev;
    // b has left the chain before a's links are read. If b already lay right behind a, a.zNext now
    // names b's former successor, so b cannot end up linked to itself.
    pb.zNext = pa.zNext;
    pb.zPrev = &pa;
    (pa.zNext ? pa.zNext->zPrev : puzzle.zBack) = &pb;
    pa.zNext = &pb;
    // b joins a's ring right after a.
    pb.group = pa.group;
    // Both neighbours are read from a before a.groupNext changes. A lone a is its own ring, so
    // a.groupNext->groupPrev is a's own field: the four assignments then leave a and b pointing at
    // each other in both directions.
    pb.groupNext = pa.groupNext;
    pb.groupPrev = &pa;
    pa.groupNext->groupPrev = &pb;
    pa.groupNext = &pb;
    // Pieces are numbered row by row, so the next index means the cell to the right and any other
    // b is taken as the cell below; callers pass a plus the column count for that. In a 4 × 3
    // grid, 5 to 6 goes right and 6 to 10 goes down.
    const bool right = b == a + 1;
    pb.x = pa.x + (right ? puzzle.cellWidth : 0);
    pb.y = pa.y + (right ? 0 : puzzle.cellHeight);
}

// Takes the carried description and replaces only grid, seed and scatter mode. The cut comes
// before the scatter, which places the pieces that the cut has made.
Puzzle newGame(uint16_t columns, uint16_t rows, uint32_t seed, uint32_t randomScatter)
{
    PuzzleSpec spec = carriedSpec();
    spec.columns = columns;
    spec.rows = rows;
    spec.randomScatter = randomScatter;
    spec.seed = seed;
    Puzzle puzzle;
    cutFor(puzzle, spec);
    scatterPieces(puzzle);
    return puzzle;
}

// Fields not set here keep their defaults. edgesOnly is one of them, so a saved game gets the
// extension only where the caller switches it on.
SavedGameState stateOf(const std::string& folder, uint32_t elapsedMs, double zoom)
{
    SavedGameState s;
    s.exeFolder = folder;
    s.elapsedMs = elapsedMs;
    s.requestedZoom = zoom;
    s.placement[0] = std::byte{44};
    s.placement[8] = std::byte{1}; // shown normally
    s.scrollX = 40;
    s.scrollY = 12;
    return s;
}

// Each block cuts its own puzzle, because joins and link edits change it in place. The pieces of a
// seed are joined first and serialised last; the broken ones are made by editing either the links
// before that step or the bytes after it.
void savedGames(const fs::path& folder)
{
    {
        Puzzle p = newGame(2, 2, 7, 0);
        writeSeed(folder, "loose-2x2.sav", serialiseSavedGame(p, stateOf("/home/ann/games", 0, 1.0)));
    }
    {
        Puzzle p = newGame(4, 3, 0x4FCF3D22, 0);
        joinBehind(p, 5, 6);
        joinBehind(p, 6, 10);
        // Two thirds has no exact binary form, so this zoom shows whether a factor survives
        // writing and reading bit for bit.
        writeSeed(folder, "three-joined-4x3.sav", serialiseSavedGame(p, stateOf("/opt/tilvern", 65000, 2.0 / 3)));
    }
    {
        // Only edge pieces shown: the extension behind the check word.
        Puzzle p = newGame(4, 3, 0x4FCF3D22, 0);
        joinBehind(p, 5, 6);
        SavedGameState s = stateOf("/opt/tilvern", 65000, 1.0);
        s.edgesOnly = true;
        writeSeed(folder, "edges-only-4x3.sav", serialiseSavedGame(p, s));
    }
    {
        Puzzle p = newGame(6, 5, 1234, 1);
        // Five joins make one group of the whole top row, pieces 0 to 5. The next two are separate
        // pairs: 13 and 14 side by side in the third row, and 20 with 26, six further on and so
        // right below it.
        for (int32_t i = 0; i + 1 < 6; ++i)
            joinBehind(p, i, i + 1);
        joinBehind(p, 13, 14);
        joinBehind(p, 20, 26);
        writeSeed(folder, "rows-6x5.sav", serialiseSavedGame(p, stateOf("/usr/local/games/tilvern", 1799000, 0.25)));
    }
    {
        // Every piece in one group: a finished board.
        Puzzle p = newGame(3, 2, 99, 0);
        for (int32_t i : {1, 2})
            joinBehind(p, i - 1, i);
        // Piece 3 lies below 0 and is inserted directly behind it, ahead of 1 and 2. The chain
        // ends as 0, 3, 4, 5, 1, 2, still one unbroken run, as a loadable group needs.
        joinBehind(p, 0, 3);
        joinBehind(p, 3, 4);
        joinBehind(p, 4, 5);
        writeSeed(folder, "complete-3x2.sav", serialiseSavedGame(p, stateOf("/srv/x", 123456, 1.5)));
    }
    {
        // A group whose members lie apart in the z-order, which the loader
        // refuses: piece 1 leaves the run of 0 for the front of the chain.
        Puzzle p = newGame(3, 3, 31, 0);
        joinBehind(p, 0, 1);
        // The join has just put 1 right behind 0, so moved.zPrev is set here. The two end up apart
        // only if another piece lay in front of 0; with 0 at the front, the order 0, 1 would
        // merely become 1, 0. Whoever changes the seed or the grid has to check that.
        Piece& moved = p.pieces[1];
        if (&moved != p.zFront) {
            moved.zPrev->zNext = moved.zNext;
            (moved.zNext ? moved.zNext->zPrev : p.zBack) = moved.zPrev;
            moved.zPrev = nullptr;
            moved.zNext = p.zFront;
            // The old front needs its back link before zFront is overwritten, since zFront is the
            // only name for it here.
            p.zFront->zPrev = &moved;
            p.zFront = &moved;
        }
        writeSeed(folder, "split-group-3x3.sav", serialiseSavedGame(p, stateOf("/home/bo", 5, 1.0)));
    }
    {
        // A record with three candidate cells, laid out by its count.
        Puzzle p = newGame(3, 3, 5, 0);
        std::vector<std::byte> file = serialiseSavedGame(p, stateOf("", 17, 1.0));
        // The sum is 116, so the count takes bytes 116 to 119 and its cells start at 120. The zero
        // is the length of the folder name: with another folder in stateOf the offset has to grow
        // by that length.
        const size_t at = 4 + 0 + 96 + 16; // the first record's count
        file[at] = std::byte{3};
        // Two more cells, 4 and 8, as little-endian 16-bit values; both are below the nine cells
        // of the grid. Inserting them moves the rest of the file back by four bytes, so a reader
        // must find each later record from the counts before it.
        const std::byte extra[4] = {std::byte{4}, std::byte{0}, std::byte{8}, std::byte{0}};
        file.insert(file.begin() + static_cast<ptrdiff_t>(at + 4), extra, extra + 4);
        writeSeed(folder, "three-candidates-3x3.sav", file);
    }
    {
        // The largest grid a saved game holds, from a folder deeper than 259 bytes.
        Puzzle p = newGame(181, 181, 77, 0);
        // 181 × 181 is 32 761 pieces, within the limit of 32 767, while 182 × 182 would be 33 124.
        joinBehind(p, 0, 1);
        std::string deep = "/opt";
        // Each round adds 20 characters to the first 4, so the loop stops after 15 rounds with
        // 304.
        while (deep.size() < 300)
            deep += "/games-of-the-family";
        writeSeed(folder, "largest-181x181.sav", serialiseSavedGame(p, stateOf(deep, 42, 1.0)));
    }
    {
        // A description of 65535 × 65535 pieces in 117 bytes.
        std::vector<std::byte> file(117);
        // The folder length in the first four bytes stays zero, so the description begins at byte
        // 4.
        file[4] = std::byte{32};
        // These four bytes are the two 16-bit grid fields. Their product, 4 294 836 225, does not
        // fit a signed 32-bit integer, so a reader must bound the grid before it multiplies or
        // allocates.
        for (size_t k = 8; k < 12; ++k)
            file[k] = std::byte{0xFF};
        writeSeed(folder, "huge-grid-117-bytes.sav", file);
    }
}

// ---------------------------------------------------------------- archives

ResourceArchive pick(const ResourceArchive& all, std::initializer_list<std::pair<ResourceType, uint32_t>> keys,
                     std::initializer_list<LanguageId> languages)
{
    // The result keeps the order of the source archive, not that of the keys. A key or language
    // that is absent is passed over in silence, unlike in entry.
    ResourceArchive a;
    for (const ResourceEntry& e : all.entries)
        for (const auto& [type, id] : keys)
            if (e.type == static_cast<uint32_t>(type) && e.id == id)
                for (LanguageId l : languages)
                    if (e.language == l)
                        a.entries.push_back(e);
    return a;
}

// For resources the corpus cannot do without: a missing one ends the program. The reference points
// into the archive passed in and is valid only as long as that archive lives unchanged.
const ResourceEntry& entry(const ResourceArchive& all, ResourceType type, uint32_t id, LanguageId language)
{
    const ResourceEntry* e = findResource(all, type, id, language);
    if (!e) {
        std::fprintf(stderr, "makeCorpus: resource %u %u missing\n", static_cast<unsigned>(type), id);
        std::exit(1);
    }
    return *e;
}

void archives(const fs::path& folder, const ResourceArchive& all)
{
    const ResourceArchive small = pick(all,
                                       {{ResourceType::puzzleSpec, PuzzleSpecId::carried},
                                        {ResourceType::toolbar, ToolbarId::buttons},
                                        {ResourceType::accelerator, AcceleratorId::keyboard}},
                                       {neutralLanguage});
    writeSeed(folder, "puzzle-toolbar-keys.tlva", serialiseArchive(small));
    const ResourceArchive dialogs = pick(all, {{ResourceType::dialog, DialogId::finish}}, {englishLanguage, 1031, 1049});
    writeSeed(folder, "dialogs.tlva", serialiseArchive(dialogs));
    ResourceArchive strings;
    for (const ResourceEntry& e : all.entries)
        if (e.type == static_cast<uint32_t>(ResourceType::string) &&
            (e.id == StringId::displayName || (e.id >= StringId::timeLeft && e.id <= StringId::minutesPart)) &&
            (e.language == englishLanguage || e.language == 1036))
            strings.entries.push_back(e);
    writeSeed(folder, "strings.tlva", serialiseArchive(strings));
    writeSeed(folder, "empty.tlva", serialiseArchive({}));

    // Behind a made-up executable image, as the build attaches it.
    std::vector<std::byte> image(96);
    // The cast keeps the low eight bits: byte 36 is 253 and byte 37 is 260 − 256 = 4. No value
    // repeats within the 96 bytes.
    for (size_t i = 0; i < image.size(); ++i)
        image[i] = static_cast<std::byte>(i * 7 + 1);
    const ResourceArchive cursors = pick(
        all, {{ResourceType::cursorGroup, CursorGroupId::piece}, {ResourceType::puzzleSpec, PuzzleSpecId::carried}},
        {neutralLanguage});
    writeSeed(folder, "image-with-archive", attachArchive(image, serialiseArchive(cursors)));
    writeSeed(folder, "image-with-empty-archive", attachArchive(image, serialiseArchive({})));

    // Carried puzzles as a copy of the program can hold them: playable, with
    // a description or picture no puzzle has, and copies stripped of the
    // archive, cut short or with bytes appended. The picture is small; only
    // its header is read.
    JpegMaking making;
    making.width = 64;
    making.height = 48;
    const std::vector<uint8_t> jpeg = makeJpeg(making);
    // The low half of grid holds the columns and the high half the rows, so 0x00030004 is 4
    // columns by 3 rows. Each call attaches a new archive, with one description and one picture,
    // to the same made-up image.
    const auto carried = [&](uint32_t grid, const std::vector<uint8_t>& picture) {
        PuzzleSpec spec = *parsePuzzleSpec(entry(all, ResourceType::puzzleSpec, PuzzleSpecId::carried, neutralLanguage).data);
        spec.columns = static_cast<uint16_t>(grid & 0xFFFF);
        spec.rows = static_cast<uint16_t>(grid >> 16);
        const std::array<std::byte, puzzleSpecBytes> specBytes = puzzleSpecToBytes(spec);
        ResourceArchive a;
        a.entries.push_back({static_cast<uint32_t>(ResourceType::puzzleSpec), PuzzleSpecId::carried, neutralLanguage,
                             {specBytes.begin(), specBytes.end()}});
        std::vector<std::byte> pictureBytes(picture.size());
        std::memcpy(pictureBytes.data(), picture.data(), picture.size());
        a.entries.push_back(
            {static_cast<uint32_t>(ResourceType::picture), PictureId::carried, neutralLanguage, std::move(pictureBytes)});
        return attachArchive(image, serialiseArchive(a));
    };
    const std::vector<std::byte> playable = carried(0x00030004, jpeg);
    writeSeed(folder, "carried-4x3", playable);
    writeSeed(folder, "carried-65535x65535", carried(0xFFFFFFFF, jpeg));
    writeSeed(folder, "carried-0x5", carried(0x00050000, jpeg));
    // Nine columns on 64 pixels give cells about 7.1 wide, while six rows on 48 pixels give
    // exactly 8. Only the width falls below the limit.
    writeSeed(folder, "carried-cells-under-8", carried(0x00060009, jpeg));
    // Only the size in the frame header changes, to 12 000 × 9000. The 4 × 3 grid would get cells
    // of 3000 pixels a side, so it is the picture's size alone that is out of range.
    writeSeed(folder, "carried-108-megapixels", carried(0x00030004, withFrameSize(jpeg, 12000, 9000)));
    // Puzzle files: playable, and with a picture or grid no puzzle has.
    const auto puzzleFile = [&](uint16_t columns, uint16_t rows, const std::vector<uint8_t>& picture) {
        PuzzleSpec spec = *parsePuzzleSpec(entry(all, ResourceType::puzzleSpec, PuzzleSpecId::carried, neutralLanguage).data);
        spec.columns = columns;
        spec.rows = rows;
        const auto b = std::as_bytes(std::span(picture));
        return puzzleFileBytes("Evening glow", spec, std::vector<std::byte>(b.begin(), b.end()));
    };
    writeSeed(folder, "puzzle-file-4x3.tilvern", puzzleFile(4, 3, jpeg));
    // 40 000 pieces are more than a saved game can hold, and on a 64 × 48 picture the cells would
    // be smaller than one pixel.
    writeSeed(folder, "puzzle-file-200x200.tilvern", puzzleFile(200, 200, jpeg));
    writeSeed(folder, "puzzle-file-108-megapixels.tilvern", puzzleFile(4, 3, withFrameSize(jpeg, 12000, 9000)));
    writeSeed(folder, "stripped-image", image);
    // The view drops the last five bytes without copying. The subtraction cannot wrap, since the
    // image alone is 96 bytes long.
    writeSeed(folder, "cut-image", std::span<const std::byte>(playable).first(playable.size() - 5));
    std::vector<std::byte> appended = playable;
    for (const char c : std::string("appended"))
        appended.push_back(static_cast<std::byte>(c));
    writeSeed(folder, "appended-image", appended);
}

// ---------------------------------------------------------------- resource formats

void formatSeed(const fs::path& folder, const std::string& name, uint8_t reader, std::span<const std::byte> bytes)
{
    // The braces make a vector of one element holding the reader number, not a vector of that many
    // elements. The resource follows unchanged, so the target has to strip exactly one byte.
    std::vector<std::byte> seed{static_cast<std::byte>(reader)};
    seed.insert(seed.end(), bytes.begin(), bytes.end());
    writeSeed(folder, name, seed);
}

void formats(const fs::path& folder, const ResourceArchive& all, const fs::path& resources)
{
    // The first byte picks the reader, in the order of formatsFuzz.cpp.
    formatSeed(folder, "dialog-en", 0, entry(all, ResourceType::dialog, DialogId::finish, englishLanguage).data);
    formatSeed(folder, "dialog-ru", 0, entry(all, ResourceType::dialog, DialogId::finish, 1049).data);
    formatSeed(folder, "accelerators", 1, entry(all, ResourceType::accelerator, AcceleratorId::keyboard, neutralLanguage).data);
    formatSeed(folder, "toolbar", 2, entry(all, ResourceType::toolbar, ToolbarId::buttons, neutralLanguage).data);
    // Readers 0 to 2 get the data of compiled archive entries; from here on, readers 3 to 6 get
    // the resource files as they lie on disk.
    formatSeed(folder, "bitmap-buttons", 3, readBytes(resources / "bitmaps/buttons.bmp"));
    formatSeed(folder, "bitmap-grey", 3, readBytes(resources / "bitmaps/buttons-grey.bmp"));
    formatSeed(folder, "bitmap-checked", 3, readBytes(resources / "bitmaps/checked.bmp"));
    formatSeed(folder, "icon-16", 4, readBytes(resources / "icons/tilvern-16.ico"));
    formatSeed(folder, "icon-32", 4, readBytes(resources / "icons/tilvern-32.ico"));
    formatSeed(folder, "cursor-hand", 5, readBytes(resources / "cursors/hand.cur"));
    formatSeed(folder, "cursor-grab", 5, readBytes(resources / "cursors/grab.cur"));
    formatSeed(folder, "wave-join", 6, readBytes(resources / "sounds/join.wav"));
}

// ---------------------------------------------------------------- glyphs

void glyphs(const fs::path& folder, const fs::path& resources)
{
    for (const char* language : {"en", "ru", "it"})
        writeSeed(folder, std::string("glyphs-") + language + ".bin", readBytes(resources / "glyphs" / (std::string(language) + ".bin")));
    // Single outlines of the English records (code, length n, 20 bytes of
    // metrics, n bytes of outline): one with curves, one with straight lines.
    const std::vector<std::byte> en = readBytes(resources / "glyphs/en.bin");
    size_t at = 0;
    // 25 is the fixed part of a record: 1 byte of code, 4 of length and 20 of metrics. Each round
    // advances by at least that much, so the walk ends even when lengths are zero.
    while (at + 25 <= en.size()) {
        const size_t n = readLe32(en.data() + at + 1);
        const char code = static_cast<char>(en[at]);
        if ((code == 'O' || code == 'W') && at + 25 + n <= en.size())
            writeSeed(folder, std::string("outline-") + code, std::span(en).subspan(at + 25, n));
        // A length that runs past the end writes no seed, and this step then carries the position
        // beyond the file, which ends the loop.
        at += 25 + n;
    }
}

// ---------------------------------------------------------------- pictures

// The carried picture decoded at one eighth (240 × 150), for seeds that look
// like the real one.
struct SmallPicture {
    // The order of the members matters: decodeEighth fills them by position.
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb;
    uint32_t at(int x, int y) const
    {
        // Rows follow each other without padding, three bytes per pixel. At width 240, pixel (2,
        // 1) starts at 3 × (240 + 2) = 726. Nothing is checked, so callers must keep x and y
        // inside the picture.
        const size_t i = 3 * (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x));
        // Read with the first byte highest, the pixel becomes 0xRRGGBB, the form that the colour
        // functions below return and writeLe24 takes.
        return readBe24(rgb.data() + i);
    }
};

SmallPicture decodeEighth(std::span<const std::byte> jpeg)
{
    const auto* first = reinterpret_cast<const uint8_t*>(jpeg.data());
    ReferenceDecoding d = decodeReference(std::vector<uint8_t>(first, first + jpeg.size()), 0, 8);
    return {d.width, d.height, std::move(d.samples)};
}

void jpegs(const fs::path& folder, const SmallPicture& real)
{
    // Every sixth pixel of the carried picture: 40 × 25, its colours and edges.
    const auto sampled = [&](int x, int y) { return real.at(x * 6, y * 6); };
    // Densities of 38 in whatever unit a seed names.
    const auto jpeg = [](int width, int height, JpegMaking making, std::function<uint32_t(int, int)> colour) {
        // The making arrives by value with the seed's own settings. Size, densities and colour
        // function are filled in here and override whatever it held.
        making.width = width;
        making.height = height;
        making.xDensity = making.yDensity = 38;
        making.colour = std::move(colour);
        return makeJpeg(making);
    };
    writeSeed(folder, "evening-glow-40x25.jpg", jpeg(40, 25, {.quality = 85}, sampled));
    writeSeed(folder, "evening-glow-progressive-40x25.jpg", jpeg(40, 25, {.quality = 60, .progressive = true}, sampled));
    writeSeed(folder, "evening-glow-grey-24x15.jpg", jpeg(24, 15, {.grey = true, .quality = 70}, [&](int x, int y) {
                  const uint32_t p = real.at(x * 10, y * 10);
                  // The weights add up to 100, so white gives 255 × 100 / 100 = 255 and the grey
                  // value always fits one byte.
                  return ((p >> 16 & 0xFF) * 30 + (p >> 8 & 0xFF) * 59 + (p & 0xFF) * 11) / 100;
              }));
    // One pixel more than 16 and than 8, so with full chroma the last 8 × 8 block in each
    // direction is only partly covered. The colours stay within a byte each: at most 16 × 15 =
    // 240, 8 × 28 = 224 and 24 × 9 = 216.
    writeSeed(folder, "restarts-444-17x9.jpg",
              jpeg(17, 9, {.quality = 90, .restartRows = 1, .fullChroma = true, .densityUnit = 2},
                   [](int x, int y) { return static_cast<uint32_t>((x * 15) << 16 | (y * 28) << 8 | ((x ^ y) * 9)); }));
    writeSeed(folder, "one-pixel.jpg", jpeg(1, 1, {.quality = 50}, [](int, int) { return 0x336699u; }));
}

void pictures(const fs::path& folder, const fs::path& jpegFolder, const SmallPicture& real)
{
    // The process number keeps two runs at the same time out of each other's scratch files.
    const fs::path scratch = fs::temp_directory_path() / ("tilvern-corpus-" + std::to_string(::getpid()));
    fs::create_directories(scratch);
    // writeBmpFile writes to a path, so the bytes take a detour over the scratch folder. The same
    // out.bmp serves each call, which works because it is read back before the next one.
    const auto bmpOf = [&](int width, int height, const std::function<uint32_t(int, int)>& pixel) {
        Surface s;
        createSurface(s, width, height, 24);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                writeLe24(surfaceRow(s, y) + 3 * x, pixel(x, y));
        const fs::path out = scratch / "out.bmp";
        writeBmpFile(out.string(), s, nullptr, {});
        return readBytes(out);
    };
    // The steps of 8 and 7 reach at most pixel (232, 133), inside the 240 × 150 picture.
    writeSeed(folder, "evening-glow-30x20.bmp", bmpOf(30, 20, [&](int x, int y) { return real.at(x * 8, y * 7); }));
    // Five pixels take 15 bytes, so each row needs one byte of padding to reach a multiple of
    // four.
    writeSeed(folder, "padded-5x3.bmp", bmpOf(5, 3, [](int x, int y) { return static_cast<uint32_t>(x * 0x330000 + y * 0x55); }));
    writeSeed(folder, "one-pixel.bmp", bmpOf(1, 1, [](int, int) { return 0xFFFFFFu; }));
    // What the converter writes, 24 bits and 8 bits (which the reader refuses).
    for (const auto& [jpeg, quantise] : {std::pair{"evening-glow-40x25.jpg", false}, std::pair{"restarts-444-17x9.jpg", true}}) {
        // The JPEGs come from the corpus folder, so both names must match those written by jpegs.
        const fs::path out = scratch / "converted.bmp";
        if (!convertPicture((jpegFolder / jpeg).string(), 16, quantise, out.string())) {
            std::fprintf(stderr, "makeCorpus: %s does not convert\n", jpeg);
            std::exit(1);
        }
        writeSeed(folder, std::string("converted-") + fs::path(jpeg).stem().string() + (quantise ? "-8bit" : "") + ".bmp",
                  readBytes(out));
    }
    // By now the seeds hold their own copies of the bytes, so nothing refers to the scratch folder
    // any more.
    fs::remove_all(scratch);
}

// ---------------------------------------------------------------- PNG files

void pngs(const fs::path& folder, const fs::path& resources, const SmallPicture& real)
{
    // The icon pictures (RGBA) and what the encoder writes (RGB).
    for (const char* icon : {"tilvern-16.png", "tilvern-32.png", "tilvern-48.png"})
        writeSeed(folder, icon, readBytes(resources / "icons" / icon));
    Surface s;
    createSurface(s, 24, 15, 24);
    for (int y = 0; y < 15; ++y)
        for (int x = 0; x < 24; ++x)
            writeLe24(surfaceRow(s, y) + 3 * x, real.at(x * 10, y * 10));
    // A 24-bit surface gives the RGB form, beside the RGBA of the icons above.
    writeSeed(folder, "evening-glow-24x15.png", encodePng(s));
}

} // namespace

int main(int argc, char** argv)
{
    // Status 2 marks a wrong call; status 1 is left for resources that do not compile, are missing
    // or do not convert.
    if (argc != 3) {
        std::fputs("usage: tilvern-fuzz-corpus RESOURCE-FOLDER CORPUS-FOLDER\n", stderr);
        return 2;
    }
    const fs::path resources = argv[1];
    const fs::path corpus = argv[2];
    const ScriptResult script = compileScript(resources / "resources.txt");
    if (!script.error.empty()) {
        std::fprintf(stderr, "makeCorpus: %s\n", script.error.c_str());
        return 1;
    }
    // A reference into script, which therefore has to outlive the calls below.
    const ResourceArchive& all = script.archive;
    const SmallPicture real = decodeEighth(entry(all, ResourceType::picture, PictureId::carried, neutralLanguage).data);

    savedGames(corpus / "savedGame");
    archives(corpus / "archive", all);
    formats(corpus / "formats", all, resources);
    jpegs(corpus / "jpeg", real);
    pictures(corpus / "picture", corpus / "jpeg", real);
    glyphs(corpus / "glyphs", resources);
    pngs(corpus / "png", resources, real);
    return 0;
}
