// puzzleFileTest.cpp: puzzle files written and read back, refused when damaged, and the library folder built on them.
#include "tests/model/jpegFixture.h"
#include "tests/support/carried.h"

#include "model/library.h"
#include "model/puzzleFile.h"
#include "model/savedGame.h"
#include "model/scatter.h"
#include "platform/headless/headless.h"
#include "resources/archive.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

std::vector<std::byte> asBytes(const std::vector<uint8_t>& v)
{
    // The span only views v, so its bytes are copied into a new vector before returning; a
    // temporary passed as v is then no problem.
    const auto b = std::as_bytes(std::span(v));
    return {b.begin(), b.end()};
}

// 4 × 3 gives the 12 pieces that the library tests count on. Adding a puzzle and saving its game
// both use this description, so the two match.
PuzzleSpec smallSpec()
{
    PuzzleSpec s;
    s.columns = 4;
    s.rows = 3;
    s.timeLimitSeconds = 1800;
    s.seed = 42;
    return s;
}

const std::vector<std::byte>& smallPicture()
{
    // Compressed once on first use and then shared, so every test compares with the same bytes.
    static const std::vector<std::byte> jpeg = [] {
        JpegMaking m;
        m.width = 64;
        m.height = 48;
        return asBytes(makeJpeg(m));
    }();
    return jpeg;
}

// Builds an archive from whatever entries a test chooses, so that it can leave out, double or
// spoil one that puzzleFileBytes would write properly.
std::vector<std::byte> archiveOf(std::vector<ResourceEntry> entries) { return serialiseArchive(ResourceArchive{std::move(entries)}); }

ResourceEntry entry(ResourceType type, std::vector<std::byte> data, LanguageId language = neutralLanguage)
{
    return {static_cast<uint32_t>(type), 1, language, std::move(data)};
}

// Takes the characters alone, without a terminating zero, so the entry is exactly as long as the
// text.
std::vector<std::byte> text(std::string_view s)
{
    const auto b = std::as_bytes(std::span(s.data(), s.size()));
    return {b.begin(), b.end()};
}

std::vector<std::byte> specBytes(const PuzzleSpec& s)
{
    const auto b = puzzleSpecToBytes(s);
    return {b.begin(), b.end()};
}

} // namespace

TEST(PuzzleFile, ReadsBackWhatWasWritten)
{
    const std::vector<std::byte> bytes = puzzleFileBytes("Evening glow", smallSpec(), smallPicture());
    const PuzzleFile f = readPuzzleFile(bytes);
    ASSERT_EQ(f.error, PuzzleFileError::none);
    EXPECT_EQ(f.name, "Evening glow");
    EXPECT_EQ(f.carried.spec, smallSpec());
    // No width was passed to puzzleFileBytes apart from the picture, so 64 has to come from the
    // JPEG.
    EXPECT_EQ(f.carried.picture.width, 64);
    EXPECT_EQ(f.picture, smallPicture());
}

TEST(PuzzleFile, RefusesWhatNoPuzzleFileHolds)
{
    const std::vector<std::byte> good = puzzleFileBytes("Glow", smallSpec(), smallPicture());
    // 200 × 200 asks for 40000 pieces; the other fields stay as in smallSpec, so the count alone
    // is at fault.
    PuzzleSpec tooMany = smallSpec();
    tooMany.columns = 200;
    tooMany.rows = 200;
    // Three sound entries from which the cases are put together, each case spoiling one thing so
    // that the error can be traced to it.
    const auto name = entry(ResourceType::puzzleName, text("Glow"));
    const auto spec = entry(ResourceType::puzzleSpec, specBytes(smallSpec()));
    const auto picture = entry(ResourceType::picture, smallPicture());
    struct Case {
        const char* name;
        std::vector<std::byte> bytes;
        PuzzleFileError error;
        CarriedError carried;
    };
    // The expected errors come in two kinds. A file without the right set of entries or with a bad
    // name is notPuzzleFile, and carried stays none. One with the right entries but unusable
    // contents is unplayable, and carried says why.
    const Case cases[] = {
        {"nothing", {}, PuzzleFileError::notPuzzleFile, CarriedError::none},
        {"a picture instead", smallPicture(), PuzzleFileError::notPuzzleFile, CarriedError::none},
        {"cut short", {good.begin(), good.end() - 10}, PuzzleFileError::notPuzzleFile, CarriedError::none},
        {"no name", archiveOf({spec, picture}), PuzzleFileError::notPuzzleFile, CarriedError::none},
        {"no picture", archiveOf({name, spec}), PuzzleFileError::notPuzzleFile, CarriedError::none},
        {"two pictures", archiveOf({name, spec, picture, picture}), PuzzleFileError::notPuzzleFile, CarriedError::none},
        {"a picture of one language", archiveOf({name, spec, entry(ResourceType::picture, smallPicture(), 1033)}),
         PuzzleFileError::notPuzzleFile, CarriedError::none},
        {"a name that is a path", archiveOf({entry(ResourceType::puzzleName, text("../x")), spec, picture}),
         PuzzleFileError::notPuzzleFile, CarriedError::none},
        {"a short description", archiveOf({name, entry(ResourceType::puzzleSpec, text("short")), picture}),
         PuzzleFileError::unplayable, CarriedError::noDescription},
        {"too many pieces", archiveOf({name, entry(ResourceType::puzzleSpec, specBytes(tooMany)), picture}),
         PuzzleFileError::unplayable, CarriedError::tooManyPieces},
        {"a picture without a frame header", archiveOf({name, spec, entry(ResourceType::picture, text("JFIF"))}),
         PuzzleFileError::unplayable, CarriedError::badPicture},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PuzzleFile f = readPuzzleFile(c.bytes);
        EXPECT_EQ(f.error, c.error);
        EXPECT_EQ(f.carried.error, c.carried);
        // A refused file hands out no picture, even where the picture entry itself was sound, as
        // with too many pieces.
        EXPECT_TRUE(f.picture.empty());
    }
}

TEST(PuzzleFile, NamesAreFileNamesOfValidText)
{
    struct Case {
        const char* name;
        std::string text;
        bool valid;
    };
    // The limit counts bytes, not characters. The last three are malformed UTF-8: 0xC3 opens a
    // two-byte character that never ends, 0xC0 0xAF is a slash written in two bytes, which a check
    // for the plain slash would miss, and 0xED 0xA0 0x80 encodes the surrogate U+D800.
    const Case cases[] = {
        {"plain", "Evening glow", true},
        {"accents and Cyrillic", "Éte – Закат", true},
        {"longest", std::string(maxPuzzleNameBytes, 'a'), true},
        {"too long", std::string(maxPuzzleNameBytes + 1, 'a'), false},
        {"empty", "", false},
        {"a slash", "a/b", false},
        {"dot dot", "..", false},
        {"a newline", "a\nb", false},
        {"leading space", " a", false},
        {"broken UTF-8", "a\xC3", false},
        {"overlong UTF-8", "\xC0\xAF", false},
        {"a surrogate", "\xED\xA0\x80", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(validPuzzleName(c.text), c.valid);
    }
    EXPECT_EQ(puzzleNameOfPath("/home/ann/Glow.tilvern"), "Glow");
    EXPECT_TRUE(isPuzzleFilePath("/a/Glow.tilvern"));
    // The extension alone is no puzzle file, as nothing is left for the name.
    EXPECT_FALSE(isPuzzleFilePath("/a/.tilvern"));
    EXPECT_FALSE(isPuzzleFilePath("/a/Glow.jpg"));
}

TEST(Library, ProgressIsJoinsDoneOverJoinsNeeded)
{
    EXPECT_DOUBLE_EQ(puzzleProgress(12, 12), 0.0);
    EXPECT_DOUBLE_EQ(puzzleProgress(12, 1), 1.0);
    // Twelve pieces need 11 joins, and 10 groups mean that 12 − 10 = 2 are done.
    EXPECT_DOUBLE_EQ(puzzleProgress(12, 10), 2.0 / 11);
    // A single piece needs no joins, so the plain division would be 0 by 0; it counts as solved.
    EXPECT_DOUBLE_EQ(puzzleProgress(1, 1), 1.0);
    EXPECT_DOUBLE_EQ(puzzleProgress(12, 0), 1.0); // clamped, never past solved
    // From saved games: three pieces joined into one group, and a solved puzzle.
    struct Case {
        const char* file;
        int32_t groups;
    };
    // Joining three pieces into one group takes two joins, so the 12 pieces of the first file are
    // left in 10 groups.
    const Case cases[] = {{"three-joined-4x3.sav", 10}, {"complete-3x2.sav", 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::vector<std::byte> file =
            asBytes(readBytes(std::string(TILVERN_SOURCE_DIR) + "/fuzz/corpus/savedGame/" + c.file));
        // The first four bytes are read through a raw pointer next, so the file must be known to
        // hold them.
        ASSERT_GT(file.size(), 40u);
        // The file opens with a 32-bit length, low byte first; the description is parsed from the
        // point that many bytes further on, at 4 + folder.
        const uint32_t folder = littleEndian32(std::vector<uint8_t>(reinterpret_cast<const uint8_t*>(file.data()),
                                                                     reinterpret_cast<const uint8_t*>(file.data()) + 4), 0);
        const std::optional<PuzzleSpec> spec = parsePuzzleSpec(std::span(file).subspan(4 + folder));
        ASSERT_TRUE(spec);
        const std::optional<SavedProgress> p = savedProgress(file, *spec);
        ASSERT_TRUE(p);
        EXPECT_EQ(p->groups, c.groups);
        EXPECT_DOUBLE_EQ(p->progress, puzzleProgress(p->pieces, c.groups));
        // Only the seed differs, so matching sizes are not enough for a saved game to count as
        // this puzzle's.
        PuzzleSpec other = *spec;
        other.seed += 1;
        EXPECT_FALSE(savedProgress(file, other)); // another puzzle's game tells nothing
    }
}

// Gives each test its own documents and data folders and points the headless platform at them.
// That platform's settings outlive a test, so they are reset both before and after; otherwise a
// planned write failure or a removed data folder would reach the next test.
class LibraryFolder : public ::testing::Test {
protected:
    void SetUp() override
    {
        headless::reset();
        headless::setDocumentsFolder(documents.path.string());
        headless::setDataFolder(data.path.string());
    }
    void TearDown() override { headless::reset(); }
    // Saves a new game of the puzzle at path where the game would save it.
    void saveNewGame(const std::string& path, uint32_t elapsedMs)
    {
        createDirectory(documents.file("Tilvern"));
        // The slot is worked out from the puzzle's path and description, so path must be the one
        // addPuzzle returned for the listing to find the game.
        const SavedGameSlot slot = savedGameSlot(documents.path.string(), path, smallSpec());
        // A fatal assertion in a helper ends only the helper; the calling test goes on and fails
        // later, when it finds no saved game.
        ASSERT_FALSE(slot.path.empty());
        Puzzle puzzle;
        // 64 × 48 is the size of smallPicture. The pieces are scattered and none are joined, which
        // is why the listing later shows a progress of 0.
        cutFor(puzzle, smallSpec(), 64, 48);
        scatterPieces(puzzle);
        SavedGameState state;
        state.exeFolder = slot.folder;
        state.elapsedMs = elapsedMs;
        ASSERT_TRUE(writeFileAtomically(slot.path, serialiseSavedGame(puzzle, state)));
    }
    ScratchFolder documents;
    ScratchFolder data;
};

TEST_F(LibraryFolder, AddsListsRenamesAndDeletes)
{
    const std::string folder = libraryFolder();
    EXPECT_EQ(folder, data.file("tilvern/puzzles"));
    EXPECT_TRUE(listLibrary(folder, documents.path.string()).puzzles.empty()); // a missing folder is an empty library

    const AddedPuzzle a = addPuzzle(folder, "Glow", smallSpec(), smallPicture());
    ASSERT_EQ(a.error, LibraryError::none);
    const AddedPuzzle b = addPuzzle(folder, "Glow", smallSpec(), smallPicture());
    ASSERT_EQ(b.error, LibraryError::none);
    EXPECT_EQ(a.path, folder + "/Glow.tilvern");
    EXPECT_EQ(b.path, folder + "/Glow (2).tilvern"); // never written over
    EXPECT_EQ(addPuzzle(folder, "a/b", smallSpec(), smallPicture()).error, LibraryError::badName);
    // Two files that are not puzzles: the one with the puzzle extension must be reported in
    // notPuzzles, the other must appear in neither list.
    writeBytes(folder + "/Foreign.tilvern", {'n', 'o'});
    writeBytes(folder + "/notes.txt", {'n', 'o'});
    saveNewGame(a.path, 65000);

    LibraryListing listing = listLibrary(folder, documents.path.string());
    ASSERT_EQ(listing.puzzles.size(), 2u);
    EXPECT_EQ(listing.notPuzzles, std::vector<std::string>{folder + "/Foreign.tilvern"});
    // The two entries are told apart by path, so no order is assumed here. Both references point
    // into listing and must not be used after it is assigned again below.
    const LibraryEntry& played = listing.puzzles[0].path == a.path ? listing.puzzles[0] : listing.puzzles[1];
    const LibraryEntry& fresh = listing.puzzles[0].path == a.path ? listing.puzzles[1] : listing.puzzles[0];
    EXPECT_EQ(played.name, "Glow");
    EXPECT_EQ(played.pieces, 12);
    ASSERT_TRUE(played.played);
    EXPECT_EQ(played.played->playedMs, 65000u);
    EXPECT_DOUBLE_EQ(played.played->progress, 0.0);
    EXPECT_TRUE(played.lastPlayed);
    EXPECT_FALSE(fresh.played); // the copy is another file, so its game is another one
    EXPECT_EQ(libraryPicture(played), smallPicture());

    // Renamed, the game follows to the name the new file is looked for under.
    const AddedPuzzle renamed = renamePuzzle(played, "Dusk", documents.path.string());
    ASSERT_EQ(renamed.error, LibraryError::none);
    EXPECT_EQ(renamed.path, folder + "/Dusk.tilvern");
    EXPECT_FALSE(fileExists(a.path));
    listing = listLibrary(folder, documents.path.string());
    ASSERT_EQ(listing.puzzles.size(), 2u);
    EXPECT_EQ(listing.puzzles[0].name, "Dusk");
    ASSERT_TRUE(listing.puzzles[0].played);
    // The same 65000 ms under the new name show that the old game was taken along and not started
    // afresh.
    EXPECT_EQ(listing.puzzles[0].played->playedMs, 65000u);

    // Noted before the deletion, so that the game's own file can be checked as well as the
    // puzzle's.
    const std::string savedGame = listing.puzzles[0].savedGamePath;
    ASSERT_TRUE(fileExists(savedGame));
    EXPECT_EQ(deletePuzzle(listing.puzzles[0]), LibraryError::none);
    EXPECT_FALSE(fileExists(savedGame));
    EXPECT_FALSE(fileExists(renamed.path));
    // What remains is the second copy, Glow (2); the foreign file is still in the folder but is
    // not counted as a puzzle.
    EXPECT_EQ(listLibrary(folder, documents.path.string()).puzzles.size(), 1u);
}

TEST_F(LibraryFolder, AHomeWithoutItsDataFoldersGetsThemMade)
{
    // A new account has no ~/.local/share yet: every folder on the way is made.
    headless::setDataFolder(data.file("home/.local/share"));
    // libraryFolder is called after the data folder has been changed, so it gives the path below
    // the new one.
    const AddedPuzzle a = addPuzzle(libraryFolder(), "Glow", smallSpec(), smallPicture());
    ASSERT_EQ(a.error, LibraryError::none);
    EXPECT_EQ(a.path, data.file("home/.local/share/tilvern/puzzles/Glow.tilvern"));
    EXPECT_TRUE(fileExists(a.path));
}

TEST_F(LibraryFolder, AFailedWriteLeavesNothingBehind)
{
    const std::string folder = libraryFolder();
    // A full disk: the write fails before the file is there.
    headless::failNextWrites(1);
    EXPECT_EQ(addPuzzle(folder, "Glow", smallSpec(), smallPicture()).error, LibraryError::cannotWrite);
    // The listing must be empty, which rules out a partial puzzle and a temporary file alike.
    EXPECT_EQ(filesInFolder(folder), std::vector<std::string>{});
    // A folder that takes no files (as a read-only disk; root ignores the mode).
    if (::geteuid() != 0) {
        ::chmod(folder.c_str(), 0500);
        // Mode 0500 lets the owner list and enter the folder but not create files in it.
        EXPECT_EQ(addPuzzle(folder, "Glow", smallSpec(), smallPicture()).error, LibraryError::cannotWrite);
        ::chmod(folder.c_str(), 0700);
        EXPECT_EQ(filesInFolder(folder), std::vector<std::string>{});
    }
    // No data folder at all.
    headless::setDataFolder(std::nullopt);
    // The path is asked for again because folder still holds the old one. Having nowhere to save
    // is reported as noFolder, apart from the cannotWrite of a folder that refuses the file.
    EXPECT_EQ(addPuzzle(libraryFolder(), "Glow", smallSpec(), smallPicture()).error, LibraryError::noFolder);
}
