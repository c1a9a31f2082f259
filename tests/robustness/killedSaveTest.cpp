// killedSaveTest.cpp: a process killed at random moments while it saves always leaves a whole old or new saved game.
#include "tests/robustness/savedGames.h"
#include "tests/support/files.h"
#include "tests/testSeed.h"

#include "platform/common/common.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <signal.h>
#include <spawn.h>
#include <string>
#include <thread>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr int kills = 500;

// Starts the saving helper and waits until it is about to save; -1 when it
// cannot be started or ends before.
pid_t startSaver(const std::string& path, uint32_t base)
{
    int ready[2];
    if (::pipe(ready) != 0)
        return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, ready[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, ready[0]);
    posix_spawn_file_actions_addclose(&actions, ready[1]);
    const std::string baseText = std::to_string(base);
    char* const argv[] = {const_cast<char*>(TILVERN_SAVE_LOOP), const_cast<char*>(path.c_str()),
                          const_cast<char*>(baseText.c_str()), nullptr};
    pid_t child = -1;
    const int spawned = ::posix_spawn(&child, TILVERN_SAVE_LOOP, &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(ready[1]);
    char c = 0;
    const bool started = spawned == 0 && ::read(ready[0], &c, 1) == 1;
    ::close(ready[0]);
    if (spawned == 0 && !started) {
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
    }
    return started ? child : -1;
}

} // namespace

TEST(KilledSave, AlwaysLeavesAWholeOldOrNewGame)
{
    const uint32_t seed = testSeed();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);

    const ScratchFolder folder("tilvern-kill");
    const std::string path = (folder.path / "game.sav").string();
    Puzzle puzzle;
    newCarriedGame(puzzle);

    // The first whole save, timed: the kills fall anywhere in a few saves'
    // time after the helper is ready, so that some land before its first
    // write, many inside one, and some after a few completed ones.
    const auto started = std::chrono::steady_clock::now();
    ASSERT_TRUE(common::writeFileAtomically(path, gameAt(puzzle, 0)));
    const auto saveTime = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - started);
    const int64_t longestDelay = std::clamp<int64_t>(3 * saveTime.count(), 3000, 30000);
    std::uniform_int_distribution<int64_t> delay(0, longestDelay);

    uint32_t current = 0;
    int advanced = 0;
    int leftovers = 0;
    for (int n = 1; n <= kills; ++n) {
        const uint32_t base = static_cast<uint32_t>(n) * iterationsPerSaver;
        const pid_t saver = startSaver(path, base);
        ASSERT_GT(saver, 0) << "the saving helper " << TILVERN_SAVE_LOOP << " did not start";
        std::this_thread::sleep_for(std::chrono::microseconds(delay(random)));
        ASSERT_EQ(::kill(saver, SIGKILL), 0);
        int status = 0;
        ASSERT_EQ(::waitpid(saver, &status, 0), saver);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the helper ended by itself before kill " << n;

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
        // the kill that finished, or the one before the helper started.
        const std::optional<std::vector<std::byte>> file = common::readFile(path);
        ASSERT_TRUE(file.has_value()) << "no saved game after kill " << n;
        LoadedGame game;
        ASSERT_EQ(parseSavedGame(*file, puzzle.pieceCount, game), LoadError::none) << "kill " << n;
        const uint32_t k = game.state.elapsedMs;
        ASSERT_TRUE(k == current || (k >= base && k < base + iterationsPerSaver))
            << "kill " << n << ": a game of iteration " << k << ", neither " << current << " nor one of this helper's";
        ASSERT_EQ(*file, gameAt(puzzle, k)) << "kill " << n << ": the file differs from iteration " << k;
        advanced += k != current;
        current = k;
    }
    std::printf("%d kills within %lld us each: %d found a newer game, %d an older one; %d temporary files left behind\n",
                kills, static_cast<long long>(longestDelay), advanced, kills - advanced, leftovers);
    // The delays span several saves, so a run where no helper ever finished
    // one would test nothing.
    EXPECT_GT(advanced, 0);
}
