// lifecycleTest.cpp: one program per saved game, ends by signal, what killed runs leave, refused games and saves that fail.
#include "tests/shell/programHarness.h"

#include "play/joining.h"
#include "model/savedGame.h"
#include "platform/common/common.h"
#include "resources/archive.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

using playing::join;
using playing::piece;

// Sorted because directory_iterator gives entries in no fixed order. Hidden files count too, so an
// empty result means the folder holds nothing at all. A missing folder throws, since no error_code
// is passed.
std::vector<std::string> namesIn(const fs::path& folder)
{
    std::vector<std::string> out;
    for (const fs::directory_entry& e : fs::directory_iterator(folder))
        out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
}

std::vector<std::byte> bytesOf(const std::string& text)
{
    std::vector<std::byte> out;
    for (const char c : text)
        out.push_back(static_cast<std::byte>(c));
    return out;
}

// Counts over the entire popup log, not since the last call, so a count that is still 1 after
// another join means no second box came up.
size_t messageBoxes()
{
    size_t n = 0;
    for (const headless::PopupRecord& p : headless::popupLog())
        n += p.kind == headless::PopupKind::messageBox;
    return n;
}

// The save path of this puzzle in program's documents: a first run finds it.
std::string firstSavePath(ProgramHarness& program)
{
    if (!program.start())
        return {};
    const std::string path = program.game().save.savePath;
    program.closeAndWait();
    return path;
}

// An unreadable file and one the loader refuses both give 0, so a caller that asks for at least
// some time fails in either case instead of needing a check of its own.
uint32_t elapsedIn(const std::string& path, int32_t pieceCount)
{
    const std::optional<std::vector<std::byte>> file = readFile(path);
    LoadedGame loaded;
    if (!file || parseSavedGame(*file, pieceCount, loaded) != LoadError::none)
        return 0;
    return loaded.state.elapsedMs;
}

} // namespace

// Each signal ends its program, so each gets a fresh harness. The test raises the signal in its
// own process, then runs the message loop, which must return 0 with the window gone, the time
// saved and the temporary folder empty.
TEST(Lifecycle, AnEndingSignalSavesTheTimePlayedAndLeavesNoScratchFile)
{
    for (const int s : {SIGTERM, SIGHUP, SIGINT}) {
        SCOPED_TRACE(s);
        ProgramHarness program;
        ASSERT_TRUE(program.start());
        headless::advance(3000);
        const std::string path = program.game().save.savePath;
        ASSERT_EQ(std::raise(s), 0);
        EXPECT_EQ(runMessageLoop(theShell().accelerators), 0);
        EXPECT_FALSE(windowExists(program.main()));
        // The headless clock was moved on by 3000 ms before the signal, so a save left over from
        // the start would hold less. More is allowed, as the start may use time too.
        EXPECT_GE(elapsedIn(path, program.game().puzzle.pieceCount), 3000u);
        EXPECT_TRUE(namesIn(program.temporary).empty());
    }
}

// The child process plays the running program and the test's own process makes the second start. A
// pipe tells the parent when the lock is held, and the child's exit status tells whether it was
// asked to show itself.
TEST(Lifecycle, ASecondStartShowsTheRunningProgramAndLeavesItsGameAlone)
{
    ProgramHarness program;
    ASSERT_TRUE(program.start());
    join(program.game(), 0);
    const std::string path = program.game().save.savePath;
    ASSERT_EQ(program.closeAndWait(), 0);
    // Read after the program has closed, so a difference found at the end can come only from the
    // second start.
    const std::optional<std::vector<std::byte>> before = readFile(path);
    ASSERT_TRUE(before);

    // The running program: another process that holds the game's lock and
    // waits to be asked to show itself.
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t running = fork();
    if (running == 0) {
        sigset_t set;
        sigemptyset(&set);
        sigaddset(&set, SIGUSR1);
        // Blocked before the parent hears that the child is ready. A SIGUSR1 that arrives before
        // sigwait then stays pending; unblocked, its default action would kill the child.
        sigprocmask(SIG_BLOCK, &set, nullptr);
        // Ends the child if no request comes within 20 seconds. Without it both processes would
        // wait for ever, the parent in waitpid. A child killed this way fails the WIFEXITED check.
        alarm(20);
        const char c = common::takeLock(pathBeside(path, ".", ".lock")) == LockResult::held ? 'r' : 'x';
        // The child leaves by _exit, never by returning, because it is a copy of the test process
        // and must not run the parent's clean-up or the remaining tests. Status 2 means no lock or
        // no pipe, 3 a wrong signal.
        if (write(ready[1], &c, 1) != 1 || c != 'r')
            _exit(2);
        int signal = 0;
        sigwait(&set, &signal);
        _exit(signal == SIGUSR1 ? 0 : 3);
    }
    ASSERT_GT(running, 0);
    // With the parent's copy of the write end closed, a child that dies before writing makes the
    // read below return 0 instead of blocking.
    close(ready[1]);
    char c = 0;
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    close(ready[0]);
    ASSERT_EQ(c, 'r');

    // Giving way to the running program is no error: the start reports that there is nothing to
    // run, but the exit code is 0.
    EXPECT_FALSE(program.start());
    EXPECT_EQ(program.exitCode, std::optional<int>(0));
    int status = 0;
    ASSERT_EQ(waitpid(running, &status, 0), running);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the running program was not asked to show itself";
    EXPECT_FALSE(windowExists(program.main()));
    EXPECT_EQ(readFile(path), before);
    EXPECT_TRUE(namesIn(program.temporary).empty());
}

TEST(Lifecycle, AStartRemovesWhatKilledRunsLeftBehind)
{
    ProgramHarness program;
    const std::string path = firstSavePath(program);
    ASSERT_FALSE(path.empty());
    // A child that ends at once supplies a process number that really existed and is no longer in
    // use.
    const pid_t ended = fork();
    if (ended == 0)
        _exit(0);
    // The child must be reaped here: until then it is a zombie and its number still counts as an
    // existing process.
    ASSERT_EQ(waitpid(ended, nullptr, 0), ended);
    const std::string dead = std::to_string(ended);
    const fs::path saved(path);
    const fs::path folder = saved.parent_path();
    // Builds the name of a half-written save: the saved game's file name with a dot before it and
    // a suffix after it, so x.sav gives .x.sav.g7H8i9.
    std::string killedSave = saved.filename().string() + ".g7H8i9";
    killedSave.insert(killedSave.begin(), '.');
    struct Case {
        fs::path file;
        bool removed;
    };
    // The temporary files differ in the process number in their names: those of the ended child
    // go, that of process 1, which runs on every Unix system, stays. Beside the saved game, only
    // the leftover named after this game goes; another game's stays.
    const Case cases[] = {
        {program.temporary / ("jss" + dead + "-a1B2c3"), true},
        {program.temporary / ("jss" + dead + "-a1B2c3.partial-" + dead + "-0"), true},
        {program.temporary / "jss1-d4E5f6", false}, // a program that runs
        {folder / killedSave, true},
        {folder / ".another.sav.g7H8i9", false},
    };
    // Written between two runs, so the start below is the one that has to remove them.
    for (const Case& c : cases)
        ASSERT_TRUE(writeFile(c.file.string(), bytesOf("left")));
    ASSERT_TRUE(program.start());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file.string());
        EXPECT_EQ(fs::exists(c.file), !c.removed);
    }
}

TEST(Lifecycle, ARefusedSavedGameIsKeptBesideItAndAGoodOneLoads)
{
    ProgramHarness program;
    ASSERT_TRUE(program.start());
    join(program.game(), 0);
    const std::string path = program.game().save.savePath;
    ASSERT_EQ(program.closeAndWait(), 0);
    std::optional<std::vector<std::byte>> damaged = readFile(path);
    ASSERT_TRUE(damaged);
    damaged->back() = std::byte{0}; // the check word: the loader refuses the file
    ASSERT_TRUE(writeFile(path, *damaged));
    // An older refused file is already there, so the test also covers replacing it: afterwards it
    // must hold the damaged bytes.
    const std::string refused = path + ".refused";
    ASSERT_TRUE(writeFile(refused, bytesOf("an older refused game")));

    ASSERT_TRUE(program.start());
    // Pieces 0 and 1 were joined before the save was damaged, so different groups show that
    // nothing of it was loaded.
    EXPECT_NE(piece(program.game(), 0).group, piece(program.game(), 1).group) << "a new game";
    EXPECT_EQ(readFile(refused), damaged);
    ASSERT_EQ(headless::reportedLines().size(), 1u);
    EXPECT_NE(headless::reportedLines()[0].find(refused), std::string::npos);
    // A different pair from the first join, so that finding 4 and 5 together after the next start
    // proves the new game was saved and loaded.
    join(program.game(), 4);
    ASSERT_EQ(program.closeAndWait(), 0);

    // The new game's file is a good one: it loads, and nothing is refused.
    ASSERT_TRUE(program.start());
    EXPECT_EQ(piece(program.game(), 4).group, piece(program.game(), 5).group);
    EXPECT_EQ(headless::reportedLines().size(), 1u);
    EXPECT_EQ(readFile(refused), damaged);
    EXPECT_EQ(messageBoxes(), 0u);
}

// Each case breaks saving in its own way between two runs, then mends it during the second. The
// first join is made while saving is still blocked, the second after it works again. The read-only
// case needs an ordinary user, since root may write despite the folder's mode.
TEST(Lifecycle, AGameThatCannotBeSavedSaysSoOnceAndTriesAgainAtEachJoin)
{
    struct Case {
        const char* name;
        std::function<void(const fs::path& folder, const fs::path& save)> block;
        std::function<void(const fs::path& folder, const fs::path& save)> unblock;
    };
    const Case cases[] = {
        {"a read-only folder", [](const fs::path& f, const fs::path&) { chmod(f.c_str(), 0555); },
         [](const fs::path& f, const fs::path&) { chmod(f.c_str(), 0755); }},
        {"a plain file for the folder",
         [](const fs::path& f, const fs::path&) {
             // The folder is removed with its contents, and a plain file takes its name, so no
             // path below it can be opened or created.
             fs::remove_all(f);
             std::ofstream(f) << "not a folder";
         },
         [](const fs::path& f, const fs::path&) {
             fs::remove(f);
             fs::create_directory(f);
         }},
        {"a folder at the save path", [](const fs::path&, const fs::path& s) { fs::create_directory(s); },
         [](const fs::path&, const fs::path& s) { fs::remove(s); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProgramHarness program;
        const fs::path save = firstSavePath(program);
        ASSERT_FALSE(save.empty());
        // The first run's save has to go: it would stand in the way of the folder made at that
        // path, and would let the regular-file check below pass without a new save.
        fs::remove(save);
        const fs::path folder = save.parent_path();
        c.block(folder, save);

        ASSERT_TRUE(program.start());
        ASSERT_EQ(messageBoxes(), 1u) << "told at the start";
        const headless::PopupRecord& told = headless::popupLog().back();
        EXPECT_NE(told.text.find("cannot be saved"), std::string::npos) << told.text;
        // The folder is looked for with a line break on both sides, so the message must give it on
        // a line of its own.
        std::string line = folder.string() + "\n";
        line.insert(line.begin(), '\n');
        EXPECT_NE(told.text.find(line), std::string::npos) << told.text;
        EXPECT_EQ(told.owner, program.main());
        ASSERT_EQ(headless::reportedLines().size(), 1u);
        join(program.game(), 0);
        EXPECT_EQ(messageBoxes(), 1u) << "and only once";
        // Once the folder takes the game again, the next join saves it.
        c.unblock(folder, save);
        join(program.game(), 2);
        EXPECT_EQ(messageBoxes(), 1u);
        EXPECT_TRUE(fs::is_regular_file(save));
        EXPECT_EQ(program.closeAndWait(), 0);
        EXPECT_EQ(headless::reportedLines().size(), 1u);
    }
}

TEST(Lifecycle, AFullDiskIsToldAtTheFirstJoinItStops)
{
    ProgramHarness program;
    ASSERT_TRUE(program.start());
    Game& game = program.game();
    headless::failNextWrites(1);
    join(game, 0);
    ASSERT_EQ(messageBoxes(), 1u);
    join(game, 2); // saved
    EXPECT_TRUE(readFile(game.save.savePath));
    // These failures come after a save that worked, yet neither the join nor the closing brings
    // another box or reported line: one telling lasts for the run.
    headless::failNextWrites(2);
    join(game, 4);
    EXPECT_EQ(program.closeAndWait(), 0);
    EXPECT_EQ(messageBoxes(), 1u);
    EXPECT_EQ(headless::reportedLines().size(), 1u);
}

// The box comes up inside start(), which does not return until it closes. The signal is therefore
// scheduled beforehand, at 1000 ms, long before the script would answer the box at 60000 ms.
TEST(Lifecycle, AnEndingSignalClosesAMessageBoxFirst)
{
    ProgramHarness program;
    const fs::path save = firstSavePath(program);
    ASSERT_FALSE(save.empty());
    chmod(save.parent_path().c_str(), 0555);
    headless::ScriptEntry box;
    box.kind = headless::PopupKind::messageBox;
    box.delayMs = 60000; // a player who has gone away
    headless::expect(box);
    headless::schedule(1000, [] { std::raise(SIGTERM); });
    program.start();
    // Made writable again before the first ASSERT, which returns from the test when it fails and
    // would leave the folder read-only.
    chmod(save.parent_path().c_str(), 0755);
    ASSERT_EQ(messageBoxes(), 1u);
    // Closing before 60000 ms shows that the signal closed the box and not its scripted answer.
    EXPECT_LT(headless::popupLog().back().closedAt, 60000u);
    EXPECT_EQ(runMessageLoop(theShell().accelerators), 0);
    EXPECT_FALSE(windowExists(program.main()));
    EXPECT_TRUE(namesIn(program.temporary).empty());
}
