// main.cpp: the puzzle on the Qt backend, with the resources it carries in its own file.
#include "platform/platform.h"
#include "resources/archive.h"
#include "shell/shell.h"

#include <projectVersion.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

namespace {

constexpr const char* usage =
    "usage: tilvern [--help | --version | FILE.tilvern]\n"
    "The jigsaw puzzle of the picture this program carries, or of a puzzle file.\n"
    "  FILE.tilvern  play the puzzle this file holds (each file keeps its own saved game)\n"
    "  -h, --help    print this text and exit\n"
    "  --version     print the version and exit\n"
    "tilvern-make makes a puzzle of another picture (man tilvern-make).\n";

} // namespace

int main(int argc, char** argv)
{
    // Answered before the window system is started, so they work without a display.
    for (int i = 1; i < argc; ++i) {
        const std::string_view a = argv[i];
        if (a == "-h" || a == "--help") {
            std::fputs(usage, stdout);
            return 0;
        }
        if (a == "--version") {
            std::fputs(versionText("tilvern").c_str(), stdout);
            return 0;
        }
    }
    initialisePlatform(argc, argv);
    // What the toolkit left: at most one puzzle file.
    std::string puzzleFile;
    for (int i = 1; i < argc; ++i) {
        const std::string_view a = argv[i];
        if (a.starts_with('-'))
            continue;
        if (!puzzleFile.empty()) {
            std::fputs("tilvern: one puzzle file at a time\n", stderr);
            std::fputs(usage, stderr);
            return 2;
        }
        // The saved game is named after the file's folder: the same file
        // reached from another folder or through a link is the same puzzle.
        std::error_code ec;
        std::filesystem::path path = std::filesystem::weakly_canonical(std::filesystem::absolute(a, ec), ec);
        puzzleFile = ec ? std::string(a) : path.string();
    }
    if (std::optional<ResourceArchive> own = readAppendedArchive(executablePath()))
        installResources(std::move(*own), languageFromEnvironment());
    theShell().puzzleFilePath = puzzleFile;
    return runProgram();
}
