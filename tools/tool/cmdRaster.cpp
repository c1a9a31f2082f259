// cmdRaster.cpp: knob paths and, later, the rasteriser's view of them.
#include "tools/tool/args.h"
#include "tools/tool/commands.h"

#include "raster/knobOutline.h"

#include <cstdio>

int runKnob(int argc, char** argv)
{
    const Args args = parseArgs(argc, argv, 0, {"--side", "--socket", "--origin", "--box"});
    if (!args.positional.empty() || !hasOption(args, "--side") || !hasOption(args, "--socket") ||
        !hasOption(args, "--origin") || !hasOption(args, "--box"))
        throw UsageError{"--side, --socket, --origin and --box are required"};
    const int side = static_cast<int>(*integerOption(args, "--side", 0, 3));
    const int socket = static_cast<int>(*integerOption(args, "--socket", 0, 1));
    const std::vector<double> origin = parseReals(args.options.at("--origin"), 2);
    const std::vector<double> box = parseReals(args.options.at("--box"), 2);
    const KnobPath path = buildKnobPath(origin[0], origin[1], box[0], box[1], side, socket);
    for (int i = 0; i < path.count; ++i) {
        const PathElement& e = path.elements[static_cast<size_t>(i)];
        const char* kind = e.kind == PathKind::curve ? "curve" : e.kind == PathKind::line ? "line" : "close";
        std::printf("%s %.6f %.6f %.6f %.6f %.6f %.6f\n", kind, e.p0.x, e.p0.y, e.p1.x, e.p1.y, e.p2.x, e.p2.y);
    }
    return 0;
}
