// main.cpp: the puzzle on the Qt backend, with the resources it carries in its own file.
#include "platform/platform.h"
#include "resources/archive.h"
#include "shell/shell.h"

#include <projectVersion.h>

#include <cstdio>
#include <string_view>

namespace {

constexpr const char* usage =
    "usage: tilvern [--help | --version]\n"
    "The jigsaw puzzle of the picture this program carries; it reads no other command line.\n"
    "  -h, --help  print this text and exit\n"
    "  --version   print the version and exit\n"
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
    if (std::optional<ResourceArchive> own = readAppendedArchive(executablePath()))
        installResources(std::move(*own), languageFromEnvironment());
    return runProgram();
}
