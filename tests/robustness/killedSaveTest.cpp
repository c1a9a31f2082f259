// killedSaveTest.cpp: a process killed at random moments while it saves always leaves a whole old or new saved game.
#include "tests/model/carried.h"

#include "model/savedGame.h"
#include "model/scatter.h"
#include "platform/common/common.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <signal.h>
#include <string>
#include <thread>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr int kills = 500;
// Iterations a child may write before it stops by itself; each child counts
// from its own base, so a file tells which child wrote it.
constexpr uint32_t iterationsPerChild = 100000;

uint32_t testSeed()
{
    uint32_t seed;
    if (const char* s = std::getenv("TILVERN_TEST_SEED"))
        seed = static_cast<uint32_t>(std::strtoul(s, nullptr, 0));
    else
        seed = std::random_device{}();
    std::printf("seed %u (run again with TILVERN_TEST_SEED=%u)\n", seed, seed);
    return seed;
}

struct Folder {
    fs::path path;
    Folder()
    {
        std::string pattern = common::temporaryFolder() + "/tilvern-kill-XXXXXX";
        if (::mkdtemp(pattern.data()))
            path = pattern;
    }
    ~Folder()
    {
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
};

// The game as it stands after iteration k: the clock and one piece's place
// count up, so every iteration's file differs from every other's.
std::vector<std::byte> gameAt(Puzzle& puzzle, uint32_t k)
{
    SavedGameState state;
    state.exeFolder = "/home/ann/games";
    state.elapsedMs = k;
    state.placement[0] = std::byte{44};
    puzzle.pieces[7].x = 100 + static_cast<double>(k % 2000);
    puzzle.pieces[7].y = 100 + static_cast<double>(k / 2000 % 3000);
    return serialiseSavedGame(puzzle, state);
}

[[noreturn]] void saveForever(Puzzle& puzzle, const std::string& path, uint32_t base)
{
    // A child whose parent is gone stops too.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    for (uint32_t k = base; k < base + iterationsPerChild; ++k)
        common::writeFileAtomically(path, gameAt(puzzle, k));
    ::_exit(0);
}

} // namespace

TEST(KilledSave, AlwaysLeavesAWholeOldOrNewGame)
{
    const uint32_t seed = testSeed();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);

    Folder folder;
    ASSERT_FALSE(folder.path.empty());
    const std::string path = (folder.path / "game.sav").string();
    Puzzle puzzle;
    cutFor(puzzle, carriedSpec());
    scatterPieces(puzzle);

    // The first whole save, timed: the kills fall anywhere in a few saves'
    // time, so that some land before a child's first write, many inside one,
    // and some after a few completed ones.
    const auto started = std::chrono::steady_clock::now();
    ASSERT_TRUE(common::writeFileAtomically(path, gameAt(puzzle, 0)));
    const auto saveTime = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - started);
    const int64_t longestDelay = std::clamp<int64_t>(3 * saveTime.count(), 3000, 30000);
    std::uniform_int_distribution<int64_t> delay(0, longestDelay);

    uint32_t current = 0;
    int advanced = 0;
    int leftovers = 0;
    for (int n = 1; n <= kills; ++n) {
        const uint32_t base = static_cast<uint32_t>(n) * iterationsPerChild;
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0)
            saveForever(puzzle, path, base);
        std::this_thread::sleep_for(std::chrono::microseconds(delay(random)));
        ASSERT_EQ(::kill(child, SIGKILL), 0);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the child ended by itself before kill " << n;

        // Only the file being written when the kill came may be left over;
        // it goes, as a program starting afresh would leave it.
        int temporaries = 0;
        for (const fs::directory_entry& e : fs::directory_iterator(folder.path)) {
            if (e.path().filename() == "game.sav")
                continue;
            ASSERT_EQ(e.path().filename().string().rfind(".game.sav.", 0), 0u) << e.path();
            fs::remove(e.path());
            ++temporaries;
        }
        ASSERT_LE(temporaries, 1) << "kill " << n;
        leftovers += temporaries;

        // The file is whole, and it is the game of the last iteration before
        // the kill that finished, or the one before the child started.
        const std::optional<std::vector<std::byte>> file = common::readFile(path);
        ASSERT_TRUE(file.has_value()) << "no saved game after kill " << n;
        LoadedGame game;
        ASSERT_EQ(parseSavedGame(*file, puzzle.pieceCount, game), LoadError::none) << "kill " << n;
        const uint32_t k = game.state.elapsedMs;
        ASSERT_TRUE(k == current || (k >= base && k < base + iterationsPerChild))
            << "kill " << n << ": a game of iteration " << k << ", neither " << current << " nor one of this child's";
        ASSERT_EQ(*file, gameAt(puzzle, k)) << "kill " << n << ": the file differs from iteration " << k;
        advanced += k != current;
        current = k;
    }
    std::printf("%d kills within %lld us each: %d found a newer game, %d an older one; %d temporary files left behind\n",
                kills, static_cast<long long>(longestDelay), advanced, kills - advanced, leftovers);
    // The delays span several saves, so a run where no child ever finished
    // one would test nothing.
    EXPECT_GT(advanced, 0);
}
