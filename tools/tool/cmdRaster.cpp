// cmdRaster.cpp: knob paths, the rasteriser's span lists, hit tests and a sheet of knob masks.
#include "tools/tool/args.h"
#include "tools/tool/commands.h"

#include "platform/platform.h"
#include "raster/blend.h"
#include "raster/bmp.h"
#include "raster/hitTest.h"
#include "raster/knobMasks.h"
#include "raster/knobOutline.h"
#include "raster/rasteriser.h"
#include "raster/surface.h"

#include <cstdio>
#include <cstring>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The words must match those readPath accepts, so that the output of runKnob can be fed to
// runRaster.
const char* kindName(PathKind k)
{
    return k == PathKind::curve ? "curve" : k == PathKind::line ? "line" : "close";
}

// One element per line, as runKnob prints them: kind and six numbers.
std::vector<PathElement> readPath(std::istream& in)
{
    std::vector<PathElement> path;
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        // Blank lines are counted too, so the number in an error message is the line's position in
        // the input.
        ++number;
        std::istringstream words(line);
        std::string kind;
        if (!(words >> kind))
            continue; // blank lines are allowed
        PathElement e;
        if (kind == "curve")
            e.kind = PathKind::curve;
        else if (kind == "line")
            e.kind = PathKind::line;
        else if (kind == "close")
            e.kind = PathKind::close;
        else
            throw UsageError{"line " + std::to_string(number) + ": unknown element " + kind};
        // All six numbers are needed for every kind, "line" and "close" included, so each input
        // line has the same shape.
        double v[6];
        for (double& x : v) {
            // Taken as a word first, so that parseReal judges the whole token. Reading a double
            // directly from "1.5;" would accept 1.5 and leave the rest in the stream.
            std::string word;
            if (!(words >> word))
                throw UsageError{"line " + std::to_string(number) + ": an element needs six numbers"};
            x = parseReal(word);
        }
        std::string extra;
        if (words >> extra)
            throw UsageError{"line " + std::to_string(number) + ": more than six numbers"};
        // The numbers are x, y pairs in the order p0, p1, p2, the same order in which runKnob
        // prints them.
        e.p0 = {v[0], v[1]};
        e.p1 = {v[2], v[3]};
        e.p2 = {v[4], v[5]};
        path.push_back(e);
    }
    return path;
}

// Red is in the low byte, so 255 is pure red and 0xFF0000 pure blue. The range is checked before
// narrowing, so a value such as 0x1000000 is refused instead of being passed on.
uint32_t colourref(long long v)
{
    if (v < 0 || v > 0xFFFFFF)
        throw UsageError{"a colour is 0 … 0xFFFFFF (0x00BBGGRR)"};
    return static_cast<uint32_t>(v);
}

CellMetrics cellOption(const Args& args)
{
    // Kept as long long until the range check has passed, so that oversized input is refused and
    // not cut down by a narrower type. Without --cell the size is 40 x 40.
    long long w = 40, h = 40;
    if (hasOption(args, "--cell")) {
        const std::vector<long long> cell = parseIntegers(args.options.at("--cell"), 2);
        w = cell[0];
        h = cell[1];
    }
    if (w < 1 || h < 1 || w > 4000 || h > 4000)
        throw UsageError{"--cell sizes must lie in 1 … 4000"};
    return cellMetricsFor(1, 1, static_cast<double>(w), static_cast<double>(h));
}

// A 32-bit bottom-up BMP: the surface's rows are already in file order.
bool writeBmp(const std::string& path, const Surface& s)
{
    // Both factors are widened before multiplying, because the byte count of a large sheet can
    // exceed an int. rowBytes is used rather than the width, as it is the distance between rows in
    // memory.
    const size_t imageBytes = static_cast<size_t>(s.rowBytes) * static_cast<size_t>(s.height);
    // BMP states resolution in pixels per metre: 72 / 0.0254 is about 2835.
    const BmpResolution seventyTwoDpi{2835, 2835};
    const std::array<uint8_t, bmpHeaderBytes> header = bmpHeader(s.width, s.height, 32, seventyTwoDpi, true);
    std::vector<std::byte> file(header.size() + imageBytes);
    std::memcpy(file.data(), header.data(), header.size());
    std::memcpy(file.data() + header.size(), s.pixels, imageBytes);
    return writeFile(path, file);
}

} // namespace

int runKnob(int argc, char** argv)
{
    const Args args = parseArgs(argc, argv, 0, {"--side", "--socket", "--origin", "--box"});
    // Each option is dereferenced or looked up below without another check, so all four must be
    // present here.
    if (!args.positional.empty() || !hasOption(args, "--side") || !hasOption(args, "--socket") ||
        !hasOption(args, "--origin") || !hasOption(args, "--box"))
        throw UsageError{"--side, --socket, --origin and --box are required"};
    const int side = static_cast<int>(*integerOption(args, "--side", 0, 3));
    const int socket = static_cast<int>(*integerOption(args, "--socket", 0, 1));
    const std::vector<double> origin = parseReals(args.options.at("--origin"), 2);
    const std::vector<double> box = parseReals(args.options.at("--box"), 2);
    const KnobPath path = buildKnobPath(origin[0], origin[1], box[0], box[1], side, socket);
    // The path's length is count, so the loop goes by it and not by the size of elements.
    for (int i = 0; i < path.count; ++i) {
        const PathElement& e = path.elements[static_cast<size_t>(i)];
        std::printf("%s %.6f %.6f %.6f %.6f %.6f %.6f\n", kindName(e.kind), e.p0.x, e.p0.y, e.p1.x, e.p1.y, e.p2.x, e.p2.y);
    }
    return 0;
}

int runRaster(int argc, char** argv)
{
    const Args args = parseArgs(argc, argv, 0, {"--outline"});
    if (!args.positional.empty())
        throw UsageError{"the path is read from standard input"};
    bool withOutline = false;
    uint32_t colourA = 0, colourB = 0;
    if (hasOption(args, "--outline")) {
        const std::vector<long long> c = parseIntegers(args.options.at("--outline"), 2);
        colourA = colourref(c[0]);
        colourB = colourref(c[1]);
        withOutline = true;
    }
    const std::vector<PathElement> path = readPath(std::cin);
    const uint32_t size = rasterisePath(path.data(), static_cast<int>(path.size()), colourA, colourB, withOutline);
    // A zero size means there are no spans. That prints "empty" alone, without the closing "end",
    // and still counts as success.
    if (size == 0) {
        std::puts("empty");
        return 0;
    }
    // Takes no argument: it gives access to the result of the rasterisePath call above, so it has
    // to be read before another path is rasterised.
    const SpanListView list = rasterisedList();
    // nextSpanBlock keeps its place in offset between calls. It must start at 0 and be left alone
    // inside the loop.
    uint32_t offset = 0;
    SpanBlock block;
    while (nextSpanBlock(list, offset, block)) {
        // Outline entries get a fourth column, the dot's colour as six hex digits. Fill entries
        // have only position and value, so a reader of the output needs the block's heading to
        // know the columns.
        const bool outline = block.kind == SpanKind::outline;
        std::printf("%s %d\n", outline ? "outline" : "fill", block.count);
        for (int32_t k = 0; k < block.count; ++k) {
            const SpanEntry e = spanEntryAt(block, k);
            if (outline)
                std::printf("%d %d %u %06x\n", e.x, e.y, e.value, spanDotColour(block, k));
            else
                std::printf("%d %d %u\n", e.x, e.y, e.value);
        }
    }
    std::puts("end");
    return 0;
}

int runHit(int argc, char** argv)
{
    const Args args = parseArgs(argc, argv, 0, {"--edges", "--neighbours", "--cell"});
    if (!hasOption(args, "--edges") || args.positional.size() != 2)
        throw UsageError{"--edges and the point X Y are required"};
    PieceShape piece;
    piece.edges = static_cast<uint8_t>(*integerOption(args, "--edges", 0, 255));
    if (hasOption(args, "--neighbours")) {
        const std::vector<long long> joined = parseIntegers(args.options.at("--neighbours"), 4);
        // The flags come in side order, which the bounds below show to be top, right, bottom,
        // left.
        for (size_t s = 0; s < 4; ++s) {
            if (joined[s] != 0 && joined[s] != 1)
                throw UsageError{"--neighbours takes four 0/1 flags"};
            piece.joined[s] = joined[s] == 1;
        }
    }
    const CellMetrics m = cellOption(args);
    // The coordinates are relative to the cell, whose top left corner is 0,0. A point on a tab at
    // the top or left therefore has a negative coordinate.
    const long long x = parseInteger(args.positional[0]), y = parseInteger(args.positional[1]);
    if (x < -1000000 || x > 1000000 || y < -1000000 || y > 1000000)
        throw UsageError{"the point must lie within ±1000000"};
    // The bounds as the piece's view geometry has them: the cell, widened
    // by tab + 1 on each inner side with an outward tab.
    Rect b{0, 0, m.cellPixelWidth, m.cellPixelHeight};
    // A side has an outward tab only when both its bits are set, bit side and bit side + 4. Edges
    // 17 (0x11) sets bits 0 and 4, so only the top moves out; edges 1 sets bit 0 alone and leaves
    // the bounds at the plain cell.
    const auto tab = [&](int side) { return (piece.edges >> side & 1) && (piece.edges >> (side + 4) & 1); };
    if (tab(0))
        b.top -= m.tabPixelHeight + 1;
    if (tab(1))
        b.right += m.tabPixelWidth + 1;
    if (tab(2))
        b.bottom += m.tabPixelHeight + 1;
    if (tab(3))
        b.left -= m.tabPixelWidth + 1;
    piece.bounds = b;
    std::puts(hitTestPiece(piece, m, static_cast<int32_t>(x), static_cast<int32_t>(y)) ? "1" : "0");
    return 0;
}

int runMasks(int argc, char** argv)
{
    const Args args = parseArgs(argc, argv, 0, {"--cell"});
    if (args.positional.size() != 1)
        throw UsageError{"the output file OUT.bmp is required"};
    const CellMetrics cell = cellOption(args);
    KnobMasks masks;
    buildKnobMasks(masks, 1, 1, cell.cellPixelWidth, cell.cellPixelHeight);
    // The layout uses the metrics stored with the masks, so slots and masks agree on the tab size.
    const CellMetrics& m = masks.metrics;

    // Columns are the sides; rows set 0 tab, set 0 socket, set 1 tab, set 1 socket.
    const int32_t pad = 8;
    // Each slot has room for a tab, one extra pixel and the padding on both sides of the cell.
    // With a 40 pixel cell and a 10 pixel tab that is 40 + 2 * (10 + 1 + 8) = 78.
    const int32_t slotW = m.cellPixelWidth + 2 * (m.tabPixelWidth + 1 + pad);
    const int32_t slotH = m.cellPixelHeight + 2 * (m.tabPixelHeight + 1 + pad);
    Surface sheet, picture;
    // Both surfaces have the same size, which lets drawSpanList below use one position, cx and cy,
    // for the sheet and the picture alike.
    if (!createSurface(sheet, 4 * slotW, 4 * slotH, 32) || !createSurface(picture, 4 * slotW, 4 * slotH, 24)) {
        std::fputs("tilvern-tool masks: the sheet is too large\n", stderr);
        return 1;
    }
    fillRect(sheet, surfaceRect(sheet), 0x808080);
    // A picture of smooth colour bands, so that coverage shows as mixing.
    for (int32_t y = 0; y < picture.height; ++y) {
        uint8_t* row = surfaceRow(picture, y);
        for (int32_t x = 0; x < picture.width; ++x) {
            // The bytes of a pixel are blue, green, red. Their ranges are 96 … 255, 64 … 255 and
            // 81 … 200, so none of the casts wraps.
            row[3 * x] = static_cast<uint8_t>(96 + (x * 5) % 160);
            row[3 * x + 1] = static_cast<uint8_t>(64 + (y * 3) % 192);
            row[3 * x + 2] = static_cast<uint8_t>(200 - (x + y) % 120);
        }
    }
    for (int set = 0; set < 2; ++set)
        for (int form = 0; form < 2; ++form)
            for (int side = 0; side < 4; ++side) {
                // Sides run across and set and form run down: set 1 with form 1 is row 1 * 2 + 1 =
                // 3, the last one.
                const int32_t left = side * slotW, top = (set * 2 + form) * slotH;
                // The cell's corner lies inward by the padding and the tab's room, so a tab to the
                // left or top stays within its slot.
                const int32_t cx = left + pad + m.tabPixelWidth + 1, cy = top + pad + m.tabPixelHeight + 1;
                const Rect slot{left, top, left + slotW, top + slotH};
                // The cell's outline in a darker grey, for orientation.
                const uint32_t frame = 0x606060;
                drawAxisLine(sheet, cx, cy, cx + m.cellPixelWidth - 1, cy, frame, slot);
                drawAxisLine(sheet, cx, cy + m.cellPixelHeight - 1, cx + m.cellPixelWidth - 1, cy + m.cellPixelHeight - 1,
                             frame, slot);
                drawAxisLine(sheet, cx, cy, cx, cy + m.cellPixelHeight - 1, frame, slot);
                drawAxisLine(sheet, cx + m.cellPixelWidth - 1, cy, cx + m.cellPixelWidth - 1, cy + m.cellPixelHeight - 1,
                             frame, slot);
                // form is cast to KnobForm, so the row order given above holds only while 0 means
                // tab and 1 means socket.
                const SpanList& mask = masks.masks[static_cast<size_t>(knobMaskIndex(set, side, static_cast<KnobForm>(form)))];
                drawSpanList(sheet, &picture, cx, cy, cx, cy, viewOf(mask), slot);
            }
    if (!writeBmp(args.positional[0], sheet)) {
        std::fprintf(stderr, "tilvern-tool masks: cannot write %s\n", args.positional[0].c_str());
        return 1;
    }
    return 0;
}
