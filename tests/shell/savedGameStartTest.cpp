// savedGameStartTest.cpp: the whole program started on saved games of other grids, deep folders and damaged files.
#include "tests/model/damagedSaves.h"
#include "tests/shell/invariants.h"
#include "tests/shell/programHarness.h"
#include "tests/testSeed.h"

#include "play/joining.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sys/stat.h>

namespace {

using playing::piece;

namespace fs = std::filesystem;

// Drops piece b beside piece a, to the right: one group, and a save.
void joinBeside(Game& game, int32_t a, int32_t b)
{
    // One unit off in both directions, so the join relies on the drop's tolerance. Only b itself
    // is moved here, so b should not yet belong to a larger group.
    piece(game, b).x = piece(game, a).x + game.puzzle.cellWidth + 1;
    piece(game, b).y = piece(game, a).y + 1;
    dropGroup(game, piece(game, b));
}

bool joined(Game& game, int32_t a, int32_t b) { return piece(game, a).group == piece(game, b).group; }

// Looks only at the top level of the folder. A missing folder makes the iterator throw, which
// fails the test.
size_t savedGamesIn(const fs::path& documents)
{
    size_t n = 0;
    for (const auto& e : fs::directory_iterator(documents / "Tilvern"))
        n += e.path().extension() == ".sav";
    return n;
}

void writeBytes(const fs::path& path, const std::vector<std::byte>& bytes)
{
    // A FIFO or link at the path has to go first: opening a FIFO for writing waits for a reader,
    // and a link would send the bytes to its target.
    fs::remove(path);
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A file that cannot be opened gives an empty vector, so callers check for that.
std::vector<std::byte> readBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::vector<std::byte> out;
    for (char c; in.get(c);)
        out.push_back(static_cast<std::byte>(c));
    return out;
}

} // namespace

TEST(SavedGameStart, OtherGridsAndDeepFoldersResumeTheirGames)
{
    // A folder deeper than 259 bytes, as the program's own.
    std::string deep = "/opt";
    // Starts at 4 bytes and grows by 20 a turn: 284 is still too short, so it ends at 304. No
    // single folder name is longer than 19 bytes.
    while (deep.size() < 300)
        deep += "/games-of-the-family";
    struct Case {
        const char* name;
        uint16_t columns, rows; // 0: the carried grid
        std::string executable; // empty: the test program's own
    };
    const Case cases[] = {
        // 480 × 400 picture pixels a cell: beyond what zooming in reaches.
        {"4 × 3 pieces of the carried picture", 4, 3, ""},
        {"a program in a deep folder", 0, 0, deep + "/tilvern"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProgramHarness program;
        // Has to come before start, which applies the edit. The restarts below apply it again, so
        // the saved game meets the grid it was made with.
        if (c.columns)
            program.editSpec([&c](PuzzleSpec& spec) {
                spec.columns = c.columns;
                spec.rows = c.rows;
            });
        // Set after the harness is constructed, since its constructor resets the backend.
        if (!c.executable.empty())
            headless::setExecutablePath(c.executable);
        ASSERT_TRUE(program.start());
        joinBeside(program.game(), 0, 1);
        ASSERT_TRUE(joined(program.game(), 0, 1));
        // The second restart resumes a game left by a run that was itself resumed, so saving after
        // a resume is tested too.
        for (int run = 0; run < 2; ++run) {
            ASSERT_TRUE(program.restart());
            EXPECT_TRUE(joined(program.game(), 0, 1)) << "run " << run;
        }
        // Three runs and still one file: a resumed game must go on in its own save instead of
        // adding another.
        EXPECT_EQ(savedGamesIn(program.documents), 1u);
    }
}

TEST(SavedGameStart, DamagedSavesEndInANewGameOrTheirOwnQuickly)
{
    const uint32_t seed = testSeed();
    SCOPED_TRACE("seed " + std::to_string(seed));
    ProgramHarness program;
    ASSERT_TRUE(program.start());
    joinBeside(program.game(), 10, 11);
    // Set after the join, so this time has to reach the file on closing. It is compared again
    // below whenever a game resumes.
    const uint32_t elapsed = program.game().shell.elapsedMs = 65000;
    // A copy, because the game's state is reset at the next start while the path is needed for
    // every case.
    const fs::path path = program.game().save.savePath;
    ASSERT_EQ(program.closeAndWait(), 0);
    const std::vector<std::byte> good = readBytes(path);
    ASSERT_FALSE(good.empty());

    // One of each kind: every start decodes the picture, which the
    // sanitizer build takes its time over; the tool's tests take them all.
    const std::set<std::string> kinds = {"whole", "no check word", "folder length of 1", "huge grid in a tiny file",
                                         "zoom not a number", "scroll at the largest int", "wrapped window placement",
                                         "bytes flipped, copy 0"};
    std::vector<DamagedSave> saves;
    for (DamagedSave& s : damagedSaves(good, seed))
        if (kinds.contains(s.name))
            saves.push_back(std::move(s));
    // A name in the set that no damaged save carries would otherwise drop its case unnoticed.
    ASSERT_EQ(saves.size(), kinds.size());
    // What sits at the path need not be a file at all.
    saves.push_back({"a FIFO", {}, false});
    // These two have no bytes; the loop picks them out by name and puts something else at the
    // path. Neither may resume a game.
    saves.push_back({"an endless device", {}, false});
    for (const DamagedSave& s : saves) {
        SCOPED_TRACE(s.name);
        if (s.name == "a FIFO") {
            // mkfifo fails when something already exists at the path. With no writer, a plain
            // blocking open of the FIFO would never return, so the start must not wait on it.
            fs::remove(path);
            ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
        } else if (s.name == "an endless device") {
            fs::remove(path);
            // Reading this to its end would never finish, so a start that returns shows that the
            // reading is bounded.
            fs::create_symlink("/dev/zero", path);
        } else {
            writeBytes(path, s.bytes);
        }
        // The same harness each time, so the program looks in the same documents folder and meets
        // what was just put there.
        ASSERT_TRUE(program.start());
        Game& game = program.game();
        const bool resumed = joined(game, 10, 11);
        // Where loads is empty either outcome will do, and only the checks below apply.
        if (s.loads) {
            EXPECT_EQ(resumed, *s.loads);
        }
        if (resumed) {
            EXPECT_EQ(game.shell.elapsedMs, elapsed);
        }
        // Written as two comparisons that must hold: with a zoom that is not a number both are
        // false, so it fails here too.
        EXPECT_TRUE(game.requestedZoom >= 0.2 && game.requestedZoom <= 6.25) << game.requestedZoom;
        // The furthest scroll is what the window leaves uncovered: a board 1000 wide in a view of
        // 800 allows 200, and a board smaller than the view allows 0.
        EXPECT_TRUE(game.view.scrollX <= std::max(0, game.view.zoomedBoardWidth - game.view.back.width) &&
                    game.view.scrollY <= std::max(0, game.view.zoomedBoardHeight - game.view.back.height))
            << game.view.scrollX << ", " << game.view.scrollY;
        const Rect window = windowRect(program.main());
        EXPECT_TRUE(window.left > -65536 && window.right < 65536 && window.width() > 0) << window.left << ", " << window.right;
        expectInvariants(game);
        // Ends this run before the next case replaces the file, and shows that the program still
        // closes normally after a damaged save.
        ASSERT_EQ(program.closeAndWait(), 0);
    }
}
