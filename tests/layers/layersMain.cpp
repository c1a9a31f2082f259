// layersMain.cpp: tilvern-layers ROOT names the includes of the source tree at ROOT that break its layers.
#include "tests/layers/includeGraph.h"

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: tilvern-layers SOURCE_ROOT\n");
        return 2;
    }
    const std::vector<std::string> problems = layerProblems(argv[1]);
    for (const std::string& p : problems)
        std::printf("%s\n", p.c_str());
    return problems.empty() ? 0 : 1;
}
