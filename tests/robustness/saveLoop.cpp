// saveLoop.cpp: the killed-save test's helper: saves the game of iteration after iteration to one file until killed.
#include "tests/robustness/savedGames.h"

#include "platform/common/common.h"

#include <cstdlib>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

// tilvern-save-loop PATH BASE: writes iterations BASE, BASE + 1, … to PATH
// through the atomic file write, after telling its parent on standard output
// that it is about to start.
int main(int argc, char** argv)
{
    if (argc != 3)
        return 2;
    // A helper whose test is gone stops too.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    const std::string path = argv[1];
    const auto base = static_cast<uint32_t>(std::strtoul(argv[2], nullptr, 10));
    Puzzle puzzle;
    newCarriedGame(puzzle);
    const char ready = 'r';
    if (::write(STDOUT_FILENO, &ready, 1) != 1)
        return 1;
    for (uint32_t k = base; k < base + iterationsPerSaver; ++k)
        common::writeFileAtomically(path, gameAt(puzzle, k));
    return 0;
}
