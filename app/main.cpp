// main.cpp: the puzzle on the Qt backend, with the resources it carries in its own file.
#include "platform/platform.h"
#include "resources/archive.h"
#include "shell/shell.h"

int main(int argc, char** argv)
{
    initialisePlatform(argc, argv);
    if (std::optional<ResourceArchive> own = readAppendedArchive(executablePath()))
        installResources(std::move(*own), languageFromEnvironment());
    return runProgram();
}
