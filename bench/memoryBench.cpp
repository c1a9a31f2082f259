// memoryBench.cpp: the puzzle's peak memory with a 1920 × 1080 board, less that of an empty Qt window.
#include "bench/benchRatio.h"

#include "model/cut.h"
#include "model/jpegInfo.h"
#include "model/savedGame.h"
#include "model/scatter.h"
#include "raster/bytes.h"
#include "resources/archive.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <signal.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// The window both programs are measured in: a board of at least 1920 × 1080.
constexpr int windowWidth = 1960;
constexpr int windowHeight = 1140;

// Peak resident memory (VmHWM) of a process, in bytes; 0 when unknown.
uint64_t peakMemory(pid_t pid)
{
    // The kernel writes one "Key: value" line per field; a process that has gone gives no file, so
    // the loop ends at once and 0 is returned.
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string key;
    while (in >> key) {
        if (key == "VmHWM:") {
            uint64_t kb = 0;
            in >> kb;
            return kb * 1024;
        }
        // The first token was not the wanted key, so the rest of its line is dropped and the next
        // read starts at a key again.
        std::string rest;
        std::getline(in, rest);
    }
    return 0;
}

// Runs a program under a virtual X server, waits for it to settle, and returns its peak memory.
uint64_t measure(const std::string& program, const std::vector<std::string>& arguments, const std::string& home)
{
    const fs::path pidFile = fs::path(home) / "pid";
    // The inner shell puts the program in the background, so $! is the pid of the program itself
    // and not of xvfb-run or the X server. Its wait keeps the shell, and with it the virtual
    // server, alive until the program ends. The last & makes std::system return at once, so its
    // status tells nothing about the program's own success. Arguments are joined unquoted and must
    // hold no spaces or shell characters.
    std::string command = "HOME='" + home + "' XDG_RUNTIME_DIR='" + home + "/run' QT_QPA_PLATFORM=xcb xvfb-run -a -s '-screen 0 2560x1600x24' sh -c '\"" +
                          program + "\"";
    for (const std::string& a : arguments)
        command += " " + a;
    command += " & echo $! > " + pidFile.string() + "; wait' >/dev/null 2>&1 &";
    fs::create_directories(fs::path(home) / "run");
    fs::permissions(fs::path(home) / "run", fs::perms::owner_all);
    if (std::system(command.c_str()) != 0)
        return 0;
    pid_t pid = 0;
    // Polls for up to ten seconds, 100 tries of 100 ms. A file that is absent or still empty
    // leaves pid at 0 and the loop goes on.
    for (int i = 0; i < 100 && !pid; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        std::ifstream in(pidFile);
        in >> pid;
    }
    if (!pid)
        return 0;
    // Start-up, the first frames and whatever settles after them.
    std::this_thread::sleep_for(std::chrono::seconds(5));
    // The peak has to be read while the process lives, as its entry under /proc goes with it.
    const uint64_t peak = peakMemory(pid);
    kill(pid, SIGTERM);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    return peak;
}

// A saved game of a new game whose main window has the measured size, so
// the puzzle opens at that size without any option of its own.
bool prepareSavedGame(const std::string& home)
{
    std::optional<ResourceArchive> archive = readAppendedArchive(TILVERN_PROGRAM);
    if (!archive)
        return false;
    // The resources must be installed before the loadResource calls below can find the puzzle's
    // specification and picture.
    installResources(std::move(*archive), englishLanguage);
    const std::optional<PuzzleSpec> spec = parsePuzzleSpec(loadResource(ResourceType::puzzleSpec, 1));
    const std::optional<JpegSize> size = jpegSize(loadResource(ResourceType::picture, 1));
    if (!spec || !size)
        return false;
    Puzzle puzzle;
    puzzle.board = boardSizeForPicture(size->width, size->height, spec->extendBoard != 0);
    cutPuzzle(puzzle, *spec, size->width, size->height);
    scatterPieces(puzzle);
    SavedGameState state;
    const fs::path program = fs::canonical(TILVERN_PROGRAM);
    state.exeFolder = program.parent_path().string();
    // The last two of the eleven values carry the window size. Value i starts at byte 4i, so 1960
    // lands in bytes 36 to 39 and 1140 in bytes 40 to 43, little-endian.
    const int32_t placement[11] = {44, 0, 1, -1, -1, -1, -1, 0, 0, windowWidth, windowHeight};
    for (size_t i = 0; i < 11; ++i)
        writeLe32(state.placement.data() + i * 4, static_cast<uint32_t>(placement[i]));
    const fs::path folder = fs::path(home) / "Documents" / "Tilvern";
    fs::create_directories(folder);
    // The file name depends on the program's name and a hash of its folder. Both come from the
    // canonical path, so a symbolic link or relative path gives the name of the real location.
    const std::string name = program.filename().string() + savedGameSuffix(savedGameHash(state.exeFolder)) + ".sav";
    const std::vector<std::byte> bytes = serialiseSavedGame(puzzle, state);
    std::ofstream out(folder / name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

void peakMemoryOverEmptyWindow(benchmark::State& state)
{
    if (std::system("command -v xvfb-run >/dev/null 2>&1") != 0) {
        state.SkipWithError("xvfb-run is not installed");
        return;
    }
    // mkdtemp replaces the X's in this array and returns a pointer to it, so the array must be
    // writable and outlive made.
    char pattern[] = "/tmp/tilvern-memory-XXXXXX";
    const char* made = mkdtemp(pattern);
    if (!made || !prepareSavedGame(made)) {
        state.SkipWithError("cannot prepare the run");
        return;
    }
    const std::string home = made;
    uint64_t puzzle = 0;
    uint64_t empty = 0;
    for (auto _ : state) {
        puzzle = measure(TILVERN_PROGRAM, {}, home);
        empty = measure(TILVERN_EMPTY_WINDOW, {std::to_string(windowWidth), std::to_string(windowHeight)}, home);
    }
    // The folder goes before the results are checked, so a failed run leaves none behind; with an
    // error code, a failed removal does not throw.
    std::error_code ec;
    fs::remove_all(home, ec);
    if (!puzzle || !empty) {
        state.SkipWithError("a program did not run");
        return;
    }
    // Both are converted before subtracting: the unsigned difference would wrap to a huge number
    // if the puzzle used less than the empty window.
    const double mb = (static_cast<double>(puzzle) - static_cast<double>(empty)) / (1024.0 * 1024.0);
    state.counters["puzzle_mb"] = static_cast<double>(puzzle) / (1024.0 * 1024.0);
    state.counters["empty_window_mb"] = static_cast<double>(empty) / (1024.0 * 1024.0);
    reportValue("peak_memory_mb_over_empty_qt_window", mb, "<=", 40);
}
// One pass sleeps for over eleven seconds but uses little processor time here, so a count chosen
// by the library could repeat it many times.
BENCHMARK(peakMemoryOverEmptyWindow)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char** argv) { return runWithRatios(argc, argv, {}); }
