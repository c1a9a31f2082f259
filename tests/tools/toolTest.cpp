// toolTest.cpp: the developer tool's output formats and usage errors, run as a reviewer would.
#include "model/puzzleFile.h"
#include "model/puzzleSpec.h"
#include "raster/bytes.h"
#include "render/pngFile.h"
#include "tests/support/carried.h"
#include "tests/support/files.h"
#include "tests/model/damagedSaves.h"
#include "tests/tools/savedGameFixture.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <vector>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Runs the built command-line tool as a separate process and judges it by its exit status, its
// printed text and the files it writes. Most runs go through tool(), which collects one output
// stream; toolWithInput() adds standard input, and the thumbnail test also uses std::system() to
// give the tool its own TMPDIR. Status 0 means done, 2 a usage error, and 1 a file that could not
// be read, written or accepted. The save-info command differs: it answers 0 for a damaged save too
// and puts the verdict in its text.
struct ToolRun {
    // The tool's exit code, or -1 when it could not be run or did not exit normally, as after a
    // signal.
    int status;
    std::string out;
};

// Runs the tool and keeps its standard output, or its standard error instead.
ToolRun tool(const std::string& arguments, bool keepErrors = false)
{
    // The order of the redirections matters: 2>&1 first sends errors to the pipe, then >/dev/null
    // drops the normal output. The other way round both would be dropped.
    const std::string command =
        std::string(TILVERN_BIN_DIR) + "/tilvern-tool " + arguments + (keepErrors ? " 2>&1 >/dev/null" : " 2>/dev/null");
    FILE* pipe = popen(command.c_str(), "r");
    ToolRun r{-1, {}};
    if (!pipe)
        return r;
    char buffer[4096];
    size_t n;
    // Read to the end before pclose(): a tool with more output than the pipe holds would otherwise
    // be cut off in the middle of writing.
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        r.out.append(buffer, n);
    const int status = pclose(pipe);
    // pclose() returns a wait status, not the exit code; WEXITSTATUS is meaningful only after
    // WIFEXITED.
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

// The little-endian 32-bit number at a byte offset, as BMP headers store their sizes.
uint32_t le32(const std::vector<uint8_t>& b, size_t at)
{
    (void)b.at(at + 3); // throws for a file too short
    return readLe32(b.data() + at);
}

// Runs the tool with input on standard input (through a temporary file).
ToolRun toolWithInput(const std::string& arguments, const std::string& input)
{
    char name[] = "/tmp/tilvern-tool-input-XXXXXX";
    const int fd = mkstemp(name);
    if (fd < 0)
        return {-1, {}};
    FILE* f = fdopen(fd, "w");
    std::fputs(input.c_str(), f);
    std::fclose(f);
    // The input redirection travels as part of the arguments; the shell accepts it before the
    // output redirections that tool() appends. The file can go afterwards, since tool() returns
    // only when the process has ended.
    const ToolRun r = tool(arguments + " < " + name);
    std::remove(name);
    return r;
}

// The first n lines with their newlines, or the whole text when it has fewer. For "a\nb\nc\n" and
// n = 2 the newlines are found at 1 and 3, so four characters are returned: "a\nb\n".
std::string firstLines(const std::string& s, int n)
{
    size_t at = 0;
    for (int i = 0; i < n && at != std::string::npos; ++i)
        at = s.find('\n', at + 1);
    return s.substr(0, at == std::string::npos ? s.size() : at + 1);
}

} // namespace

TEST(Tool, Rand)
{
    // The same seed as in carriedSpec(). The whole output is compared, so the order of the numbers
    // counts as well as their values.
    const ToolRun r = tool("rand --seed 0x4FCF3D22 --count 4");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "21595\n15550\n29484\n19472\n");
}

TEST(Tool, CutOfTheEmbeddedPuzzle)
{
    const ToolRun r = tool("cut");
    EXPECT_EQ(r.status, 0);
    // Pieces are listed by index, row after row. With 48 columns and 30 rows, index 48 begins the
    // second row and 1439 is the last piece.
    EXPECT_EQ(firstLines(r.out, 6), "0 26\n1 2e\n2 4e\n3 ae\n4 0e\n5 ee\n");
    // The newline in front ties the match to the start of a line; without it "48 57" could also
    // match inside a line for piece 148.
    EXPECT_NE(r.out.find("\n48 57\n49 bf\n"), std::string::npos);
    EXPECT_NE(r.out.find("\n1439 "), std::string::npos);
}

TEST(Tool, ScatterOfTheEmbeddedPuzzle)
{
    const ToolRun r = tool("scatter");
    EXPECT_EQ(r.status, 0);
    // Unlike cut, scatter does not list by index: the first line is piece 1344, which is column 0
    // of row 28 (28 * 48).
    EXPECT_EQ(firstLines(r.out, 3), "1344 23.241765 23.746733\n1119 83.955372 34.585365\n883 151.833333 32.000000\n");
}

TEST(Tool, OtherGrids)
{
    const ToolRun row = tool("cut --columns 3 --rows 1 --seed 7 --width 90 --height 30");
    EXPECT_EQ(row.status, 0);
    // One line per piece: 3 * 1 here and 2 * 2 below.
    EXPECT_EQ(std::count(row.out.begin(), row.out.end(), '\n'), 3);
    const ToolRun random = tool("scatter --columns 2 --rows 2 --random-scatter 1 --extend-board 0 --seed 3");
    EXPECT_EQ(random.status, 0);
    EXPECT_EQ(std::count(random.out.begin(), random.out.end(), '\n'), 4);
}

TEST(Tool, Knob)
{
    const ToolRun r = tool("knob --side 0 --socket 0 --origin 15,0 --box 10,10");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(firstLines(r.out, 1), "curve 16.333333 0.000000 18.333333 0.000000 18.166667 -2.500000\n");
    // The closing line repeats the first two numbers of the opening curve, so the outline ends
    // where it began.
    EXPECT_NE(r.out.find("\nclose 16.333333 0.000000 0.000000 0.000000 0.000000 0.000000\n"), std::string::npos);
}

TEST(Tool, RasterPrintsTheList)
{
    // A rectangle whose sides run through the middle of pixels, which gives partly covered pixels
    // all round. The blank line among the segments must be skipped, not refused.
    const std::string rectangle = "line 0.5 0.5 3.5 0.5 0 0\n"
                                  "line 3.5 0.5 3.5 2.5 0 0\n"
                                  "line 3.5 2.5 0.5 2.5 0 0\n"
                                  "\n"
                                  "line 0.5 2.5 0.5 0.5 0 0\n"
                                  "close 0.5 0.5 0 0 0 0\n";
    const ToolRun r = toolWithInput("raster", rectangle);
    EXPECT_EQ(r.status, 0);
    // Corner pixels are covered by a quarter and give 64, side pixels by half and give 128. The
    // rows hold 4, 3 and 4 entries, 11 in all; the middle row has no entry for x = 2, as its
    // second entry is followed by x = 3.
    EXPECT_EQ(r.out, "fill 11\n0 0 64\n1 0 128\n2 0 128\n3 0 64\n0 1 128\n1 1 32770\n3 1 128\n"
                     "0 2 64\n1 2 128\n2 2 128\n3 2 64\nend\n");
    // A path without any extent prints a single word and no list.
    EXPECT_EQ(toolWithInput("raster", "line 1 1 1 1 0 0\nclose 1 1 0 0 0 0\n").out, "empty\n");
}

TEST(Tool, RasterWithOutlineDots)
{
    const ToolRun knob = tool("knob --side 0 --socket 0 --origin 15,0.5 --box 10,9.5");
    ASSERT_EQ(knob.status, 0);
    // The knob command prints the same path format that raster reads, so its output is passed on
    // unchanged.
    const ToolRun r = toolWithInput("raster --outline 0xFFFFFF,0x1E1E1E", knob.out);
    EXPECT_EQ(r.status, 0);
    const size_t outline = r.out.find("\noutline ");
    ASSERT_NE(outline, std::string::npos);
    EXPECT_EQ(r.out.substr(0, 5), "fill ");
    // Each dot entry carries its colour as rrggbb; the white-and-grey set gives grey levels.
    const size_t line = outline + 1 + r.out.substr(outline + 1).find('\n') + 1;
    // The first entry after the "outline" line: its start is found by stepping past the newline
    // before that word and then past the one that ends its line. The colour is the entry's last
    // word.
    const std::string first = r.out.substr(line, r.out.find('\n', line) - line);
    const std::string colour = first.substr(first.rfind(' ') + 1);
    ASSERT_EQ(colour.size(), 6u);
    EXPECT_EQ(colour.substr(0, 2), colour.substr(2, 2));
    EXPECT_EQ(r.out.substr(r.out.size() - 4), "end\n");
}

TEST(Tool, HitPoints)
{
    struct Case {
        const char* args;
        const char* out;
    };
    // Neighbouring rows mostly differ in one argument, to show which one decides. At y = -2, x =
    // 20 hits and x = 24 misses; the point 20, 2 misses until --neighbours 1,0,0,0 is given. In an
    // 80 wide cell x = 85 lies outside, yet hits at y = 30 and misses at y = 20.
    constexpr Case cases[] = {
        {"hit --edges 0x11 20 -2", "1\n"},
        {"hit --edges 0x11 24 -2", "0\n"},
        {"hit --edges 0x11 16 -5", "1\n"},
        {"hit --edges 0x11 20 -10", "0\n"},
        {"hit --edges 1 20 2", "0\n"},
        {"hit --edges 1 12 2", "1\n"},
        {"hit --edges 1 --neighbours 1,0,0,0 20 2", "1\n"},
        {"hit --edges 0 40 20", "0\n"},
        {"hit --edges 0x22 --cell 80,60 85 30", "1\n"},
        {"hit --edges 0x22 --cell 80,60 85 20", "0\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        const ToolRun r = tool(c.args);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, c.out);
    }
}

TEST(Tool, MasksWritesABitmap)
{
    char name[] = "/tmp/tilvern-masks-XXXXXX";
    const int fd = mkstemp(name);
    ASSERT_GE(fd, 0);
    // mkstemp() is used only for a free name; the tool opens the file by that name itself.
    close(fd);
    const ToolRun r = tool(std::string("masks --cell 30,40 ") + name);
    EXPECT_EQ(r.status, 0);
    std::ifstream in(name, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::remove(name);
    // A BMP begins with 14 bytes of file header and 40 of picture header, 54 together; the fixed
    // offsets below need them present.
    ASSERT_GT(bytes.size(), 54u);
    EXPECT_EQ(bytes.substr(0, 2), "BM");
    // Offsets in the header: 2 is the file's size, 18 the width, 22 the height, 34 the size of the
    // pixels and 38 the horizontal pixels per metre.
    const auto u32 = [&](size_t at) { return readLe32(bytes.data() + at); };
    EXPECT_EQ(u32(2), bytes.size());
    // Four bytes a pixel, so every row is a multiple of four already and needs no padding.
    EXPECT_EQ(54 + u32(18) * u32(22) * 4, bytes.size());
    EXPECT_EQ(u32(34), bytes.size() - 54) << "the image size is stated";
    // 72 dots per inch divided by 0.0254 metres per inch is 2834.6, rounded to 2835.
    EXPECT_EQ(u32(38), 2835u) << "72 dots per inch";
}

TEST(Tool, BadArgumentsExitTwo)
{
    // Each entry must be refused as a usage error: missing, unknown or misspelt words, values out
    // of range, too few or too many numbers. The picture names need not exist, since 2 instead of
    // 1 is expected even where the file would be missing.
    constexpr const char* bad[] = {
        "",
        "frobnicate",
        "rand --seed 1",
        "rand --seed x1 --count 2",
        "cut --columns 0",
        "cut --rows",
        "cut --colums 3",
        "knob --side 4 --socket 0 --origin 0,0 --box 1,1",
        "knob --side 0 --socket 0 --origin 0 --box 1,1",
        "scatter --random-scatter 2",
        "convert only-one.jpg",
        "convert a.jpg b.bmp --quantise 300",
        "convert a.jpg b.bmp --quantise 4",
        "resample a.bmp b.bmp",
        "resample a.bmp b.bmp --scale 0",
        "resample a.bmp b.bmp --scale 1,2,3",
        "resample a.bmp b.bmp --scale 1 --mode 3",
        "rings out.bmp --rect 0,0,10,10 --centre 5,5",
        "rings out.bmp --rect 0,0,0,10 --centre 5,5 --radii 3,3",
        "rings out.bmp --rect 0,0,10,10 --centre 5,5 --radii 3,3 --shape 2",
        "rings out.bmp --rect 0,0,10,10 --centre 5,5 --radii 3,3 --range 0,256",
        "rings out.bmp --rect 0,0,100000,100000 --centre 5,5 --radii 3,3",
        "raster extra",
        "raster --outline 1",
        "raster --outline 0x1000000,0",
        "hit --edges 1 20",
        "hit --edges 256 1 1",
        "hit --edges 1 --neighbours 2,0,0,0 1 1",
        "hit --edges 1 --cell 0,40 1 1",
        "masks",
        "masks --cell 40 out.bmp",
    };
    for (const char* args : bad) {
        SCOPED_TRACE(args);
        EXPECT_EQ(tool(args).status, 2);
    }
    // In turn: too few numbers, an unknown segment, a word where a number belongs, and one number
    // too many. A segment takes exactly six.
    constexpr const char* badPaths[] = {
        "curve 1 2 3\n",
        "loop 0 0 0 0 0 0\n",
        "line 0 0 1 1 0 x\n",
        "line 0 0 1 1 0 0 7\n",
    };
    for (const char* path : badPaths) {
        SCOPED_TRACE(path);
        EXPECT_EQ(toolWithInput("raster", path).status, 2);
    }
}

TEST(Tool, PictureFiles)
{
    ScratchFolder folder;
    const std::string picture = std::string(TILVERN_SOURCE_DIR) + "/resources/evening-glow-1920x1200.jpg";
    ASSERT_EQ(tool("convert " + picture + " " + folder.file("p.bmp")).status, 0);
    const std::vector<uint8_t> bmp = readBytes(folder.file("p.bmp"));
    // 54 bytes of headers and 1920 * 1200 pixels of three bytes: 54 + 6912000.
    EXPECT_EQ(bmp.size(), 6912054u);
    EXPECT_EQ(le32(bmp, 18), 1920u);

    ASSERT_EQ(tool("resample " + folder.file("p.bmp") + " " + folder.file("half.bmp") + " --scale 0.5").status, 0);
    const std::vector<uint8_t> half = readBytes(folder.file("half.bmp"));
    // Half of 1920 is 960 pixels, or 2880 bytes a row, which is a multiple of four and so needs no
    // padding.
    EXPECT_EQ(half.size(), 54u + 2880u * 600u);
    EXPECT_EQ(le32(half, 18), 960u);
    EXPECT_EQ(le32(half, 22), 600u);
    ASSERT_EQ(tool("resample " + folder.file("p.bmp") + " " + folder.file("wide.bmp") + " --scale 1.5,0.25 --mode 2").status, 0);
    const std::vector<uint8_t> wide = readBytes(folder.file("wide.bmp"));
    // One factor for each direction: 1920 * 1.5 = 2880 and 1200 * 0.25 = 300.
    EXPECT_EQ(le32(wide, 18), 2880u);
    EXPECT_EQ(le32(wide, 22), 300u);
    // Scale 1 in nearest mode gives the picture back, byte for byte.
    ASSERT_EQ(tool("resample " + folder.file("p.bmp") + " " + folder.file("same.bmp") + " --scale 1").status, 0);
    EXPECT_EQ(readBytes(folder.file("same.bmp")), bmp);

    ASSERT_EQ(tool("rings " + folder.file("r.bmp") + " --rect 0,0,41,30 --centre 20.5,15.5 --radii 20,20 --shape 0 --range 10,20").status, 0);
    const std::vector<uint8_t> rings = readBytes(folder.file("r.bmp"));
    // An 8-bit BMP has a palette of 256 * 4 = 1024 bytes after the headers, so pixels begin at
    // 1078. Rows of 41 bytes are padded to 44. A new rectangle needs all of these worked out
    // again.
    ASSERT_EQ(rings.size(), 54u + 1024u + 44u * 30u);
    EXPECT_EQ(rings[28], 8);
    // Palette entry 200 is the grey 200, 200, 200 with a zero fourth byte.
    EXPECT_EQ(le32(rings, 54 + 4 * 200), 200u * 0x010101u);
    // The centre pixel (20, 15) lies in row 14 of the file (bottom-up).
    EXPECT_EQ(rings[1078 + 14 * 44 + 20], 10);
}

TEST(Tool, PictureFailuresExitOneWithOneLine)
{
    ScratchFolder folder;
    const std::string picture = std::string(TILVERN_SOURCE_DIR) + "/resources/evening-glow-1920x1200.jpg";
    {
        // A truncated copy of the picture.
        const std::vector<uint8_t> whole = readBytes(picture);
        // The block closes the stream, so the half file is fully written before the tool reads it.
        std::ofstream out(folder.file("cut.jpg"), std::ios::binary);
        out.write(reinterpret_cast<const char*>(whole.data()), static_cast<std::streamsize>(whole.size() / 2));
    }
    // Three runs fail on their input, missing or cut short; the last has a good picture but an
    // output folder that does not exist.
    const std::string runs[] = {
        "convert " + folder.file("missing.jpg") + " " + folder.file("a.bmp"),
        "convert " + folder.file("cut.jpg") + " " + folder.file("b.bmp"),
        "resample " + folder.file("cut.jpg") + " " + folder.file("c.bmp") + " --scale 2",
        "convert " + picture + " " + folder.file("no/folder.bmp"),
    };
    for (const std::string& args : runs) {
        SCOPED_TRACE(args);
        const ToolRun r = tool(args, true);
        EXPECT_EQ(r.status, 1);
        // Standard error is kept here, and exactly one line is allowed in it: a second message
        // would fail the test just as silence would.
        EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1) << r.out;
    }
    // A failed run leaves no output file behind, not even an incomplete one.
    for (const char* name : {"a.bmp", "b.bmp", "c.bmp"})
        EXPECT_FALSE(std::filesystem::exists(folder.file(name))) << name;
}

TEST(Tool, ThumbnailOfAPuzzleFileOrAProgram)
{
    ScratchFolder folder;
    // A temporary folder for the thumbnail runs alone. It has to be empty at the end, which shows
    // that the tool removes its temporary files.
    std::filesystem::create_directories(folder.file("tmp"));
    const std::vector<uint8_t> jpeg = readBytes(std::string(TILVERN_SOURCE_DIR) + "/resources/evening-glow-1920x1200.jpg");
    const std::vector<std::byte> file =
        puzzleFileBytes("Glow", carriedSpec(), std::as_bytes(std::span<const uint8_t>(jpeg.data(), jpeg.size())));
    writeBytes(folder.file("Glow.tilvern"), std::vector<uint8_t>(reinterpret_cast<const uint8_t*>(file.data()),
                                                                  reinterpret_cast<const uint8_t*>(file.data()) + file.size()));
    writeBytes(folder.file("notes.tilvern"), {'n', 'o', 't', 'e', 's', '\n'});
    // An assignment in front of a shell command holds for that command only, so this process and
    // the runs through tool() keep their own TMPDIR.
    const std::string scratch = "TMPDIR=" + folder.file("tmp") + " ";
    const std::string program = std::string(TILVERN_BIN_DIR) + "/tilvern-tool";

    // Within the size asked for, its proportions kept, never enlarged.
    struct Case {
        std::string in;
        const char* size;
        int32_t width, height;
    };
    // The picture is 1920 by 1200, so a size of 128 gives 128 by 80 and 256 gives 256 by 160. A
    // size of 4096 is larger than the picture and leaves it as it is. The last case reads the
    // puzzle out of the tool's own executable.
    const Case cases[] = {
        {folder.file("Glow.tilvern"), "128", 128, 80},
        {folder.file("Glow.tilvern"), "4096", 1920, 1200},
        {program, "256", 256, 160},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in + " " + c.size);
        const std::string out = folder.file("thumb.png");
        // Otherwise the picture of the case before could pass for this one's.
        std::filesystem::remove(out);
        const int status = std::system((scratch + program + " thumbnail " + c.in + " " + out + " " + c.size).c_str());
        ASSERT_EQ(status, 0);
        const std::optional<Surface> png = readPngFile(out);
        ASSERT_TRUE(png);
        EXPECT_EQ(png->width, c.width);
        EXPECT_EQ(png->height, c.height);
    }
    // What holds no puzzle is refused in one line; a size that is none is a usage error.
    for (const std::string& in : {folder.file("notes.tilvern"), folder.file("missing.tilvern"), std::string("/dev/null")}) {
        SCOPED_TRACE(in);
        const ToolRun r = tool("thumbnail " + in + " " + folder.file("no.png") + " 128", true);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1) << r.out;
    }
    // Zero, trailing letters, a negative number and one beyond the accepted range; 4096 above is
    // still allowed.
    for (const char* size : {"0", "12x", "5000", "-3"})
        EXPECT_EQ(tool(std::string("thumbnail ") + folder.file("Glow.tilvern") + " " + folder.file("no.png") + " " + size).status, 2)
            << size;
    // None of the refused runs may have created the output.
    EXPECT_FALSE(std::filesystem::exists(folder.file("no.png")));
    EXPECT_TRUE(std::filesystem::is_empty(folder.file("tmp")));
}

TEST(Tool, SaveNameAndSaveInfo)
{
    const ToolRun name = tool("save-name --folder 'C:\\Games'");
    EXPECT_EQ(name.status, 0);
    EXPECT_EQ(name.out, "a2fd83a1 1u0sgiv\n");
    EXPECT_EQ(tool("save-name").status, 2);

    // A saved game of the carried puzzle, written by hand: a new game whose
    // pieces 0 and 1 form one group.
    ScratchFolder folder;
    const std::string path = folder.file("game.sav");
    {
        const std::string exeFolder = "/home/ann/games";
        std::vector<uint8_t> f;
        // Appends the low n bytes of v, lowest first: put(34, 4) adds 22 00 00 00 in hexadecimal.
        const auto put = [&](uint64_t v, int n) {
            uint8_t b[8];
            writeLe64(b, v);
            f.insert(f.end(), b, b + n);
        };
        // A string is stored as its length and then its characters, with no zero at the end.
        put(exeFolder.size(), 4);
        for (char c : exeFolder)
            f.push_back(static_cast<uint8_t>(c));
        // The second word packs the grid: 0x1E = 30 rows in the upper half and 0x30 = 48 columns
        // in the lower. This word, the 1800 seconds and the seed agree with carriedSpec().
        for (uint32_t w : {32u, 0x001E0030u, 0u, 1800u, 0u, 1u, 1u, 0x4FCF3D22u})
            put(w, 4);
        put(65000, 4);
        double zoom = 1.5;
        uint64_t zoomBits;
        // The zoom is stored as the bits of a double, so they are copied and not converted to an
        // integer.
        std::memcpy(&zoomBits, &zoom, 8);
        put(zoomBits, 8);
        for (int i = 0; i < 11; ++i)
            put(i == 0 ? 44 : 0, 4);
        put(12, 4);
        put(34, 4);
        // A record of 20 bytes for each of the 48 * 30 pieces: two floats and six 16-bit numbers.
        for (int i = 0; i < 1440; ++i) {
            float x = 100.0f + static_cast<float>(i);
            uint32_t bits;
            std::memcpy(&bits, &x, 4);
            put(bits, 4);
            put(bits, 4);
            // Groups are rings. Pieces 0 and 1 share group 0 and point to each other; any other
            // piece points to itself. That makes 1440 - 1 = 1439 groups, the largest of 2 pieces.
            const int group = i == 1 ? 0 : i;
            const int next = i == 0 ? 1 : i == 1 ? 0 : i;
            put(static_cast<uint16_t>(group), 2);
            put(static_cast<uint16_t>(next), 2);
            // A chain through all pieces in index order; -1 ends it and is stored as 0xFFFF.
            put(static_cast<uint16_t>(i == 1439 ? -1 : i + 1), 2);
            put(static_cast<uint16_t>(i), 2);
            put(1, 2);
            put(static_cast<uint16_t>(i), 2);
        }
        put(0xA87C, 2);
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(f.data()), static_cast<std::streamsize>(f.size()));
    }
    const ToolRun info = tool("save-info " + path);
    EXPECT_EQ(info.status, 0);
    EXPECT_EQ(info.out, "folder /home/ann/games\nelapsed 65000\nzoom 1.5\nscroll 12 34\npieces 1440\n"
                        "groups 1439\nlargest 2\nvalid yes\n");
    // Cut short: only what could be read, then the refusal.
    std::filesystem::resize_file(path, 5000);
    // The part before the pieces takes 115 bytes, so 5000 bytes end inside the 245th record. The
    // piece count comes from the grid and is still printed; groups need all records and are left
    // out.
    const ToolRun cut = tool("save-info " + path);
    EXPECT_EQ(cut.status, 0);
    EXPECT_NE(cut.out.find("pieces 1440\n"), std::string::npos);
    EXPECT_EQ(cut.out.find("groups"), std::string::npos);
    EXPECT_NE(cut.out.find("valid no truncated\n"), std::string::npos);
    // A damaged save is still an answer with status 0, but a file that cannot be opened is a
    // failure.
    EXPECT_EQ(tool("save-info " + folder.file("missing.sav")).status, 1);
}

namespace {

void writeFileBytes(const std::string& path, const std::vector<std::byte>& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Drops the top byte, so that colours compare as 0xRRGGBB whatever that byte holds.
uint32_t rgbAt(const Surface& s, int32_t x, int32_t y) { return *pixelAt(s, x, y) & 0xFFFFFF; }

} // namespace

TEST(Tool, RenderWritesTheBoardAsAPersonSeesIt)
{
    ScratchFolder folder;
    // The board's corner in view: the face colour beyond it, the sunken
    // frame, the board colour inside.
    ASSERT_EQ(tool("render " + folder.file("corner.png") + " --view 160,120 --scroll -30,-20").status, 0);
    // Scrolling to -30, -20 puts the board's corner at 30, 20 of the view. The two frame lines
    // therefore lie in columns 28 and 29 on the left, and the outer one in row 18 at the top.
    const std::optional<Surface> corner = readPngFile(folder.file("corner.png"));
    ASSERT_TRUE(corner);
    EXPECT_EQ(corner->width, 160);
    EXPECT_EQ(corner->height, 120);
    EXPECT_EQ(rgbAt(*corner, 5, 5), 0xD4D0C8u);      // button face
    EXPECT_EQ(rgbAt(*corner, 28, 60), 0x808080u);    // outer frame, left
    EXPECT_EQ(rgbAt(*corner, 29, 60), 0x404040u);    // inner frame, left
    EXPECT_EQ(rgbAt(*corner, 60, 18), 0x808080u);    // outer frame, top
    EXPECT_EQ(rgbAt(*corner, 31, 21), 0x008080u);    // the board
    // Top row first: the frame's top runs along row 18 as seen.
    for (int32_t x = 30; x < 160; ++x)
        ASSERT_EQ(rgbAt(*corner, x, 18), 0x808080u) << x;

    ASSERT_EQ(tool("render " + folder.file("small.bmp") + " --view 64,48 --zoom 0.5").status, 0);
    const std::vector<uint8_t> bmp = readBytes(folder.file("small.bmp"));
    ASSERT_GE(bmp.size(), 54u);
    EXPECT_EQ(le32(bmp, 18), 64u);
    EXPECT_EQ(le32(bmp, 22), 48u);
    // Offset 28 holds the bits per pixel: render writes 24-bit bitmaps.
    EXPECT_EQ(bmp[28], 24);
}

TEST(Tool, RenderEffectsAndHighlights)
{
    ScratchFolder folder;
    ASSERT_EQ(tool("render " + folder.file("plain.png") + " --view 120,90").status, 0);
    ASSERT_EQ(tool("render " + folder.file("pause.png") + " --view 120,90 --effect pause --level 255").status, 0);
    ASSERT_EQ(tool("render " + folder.file("lens.png") + " --view 120,90 --effect victory --level 255").status, 0);
    // Only the success of this run is tested; its picture is not looked at.
    ASSERT_EQ(tool("render " + folder.file("picked.png") + " --view 120,90 --selected 0,1 --dragged 2").status, 0);
    const std::optional<Surface> plain = readPngFile(folder.file("plain.png"));
    const std::optional<Surface> pause = readPngFile(folder.file("pause.png"));
    const std::optional<Surface> lens = readPngFile(folder.file("lens.png"));
    ASSERT_TRUE(plain && pause && lens);
    // The full relief is grey: blue, green and red alike everywhere.
    for (int32_t y = 0; y < 90; ++y)
        for (int32_t x = 0; x < 120; ++x) {
            const uint32_t p = rgbAt(*pause, x, y);
            ASSERT_EQ(p & 0xFF, (p >> 8) & 0xFF);
            ASSERT_EQ(p & 0xFF, p >> 16);
        }
    // Where the board shows plainly, the relief is flat: mid grey.
    int32_t flat = 0;
    // The outermost pixels are left out because the loops inside read all eight neighbours. A
    // pixel counts only when its whole 3 by 3 surroundings show the bare board, since a piece
    // beside it would show in the relief.
    for (int32_t y = 1; y < 89; ++y)
        for (int32_t x = 1; x < 119; ++x) {
            bool board = true;
            for (int32_t dy = -1; dy <= 1; ++dy)
                for (int32_t dx = -1; dx <= 1; ++dx)
                    board = board && rgbAt(*plain, x + dx, y + dy) == 0x008080u;
            if (board) {
                ++flat;
                ASSERT_EQ(rgbAt(*pause, x, y), 0x808080u) << x << ", " << y;
            }
        }
    // Without this the loop would also pass on a view in which no bare board was found.
    EXPECT_GT(flat, 100);
    // The lens changes the middle of the view, not its corners.
    EXPECT_EQ(rgbAt(*lens, 0, 0), rgbAt(*plain, 0, 0));
    bool changed = false;
    for (int32_t y = 30; y < 60; ++y)
        for (int32_t x = 40; x < 80; ++x)
            changed = changed || rgbAt(*lens, x, y) != rgbAt(*plain, x, y);
    EXPECT_TRUE(changed);
}

TEST(Tool, RenderLoadsASavedGameOrRefusesIt)
{
    ScratchFolder folder;
    // The group lies on the empty lower half of the extended board.
    writeFileBytes(folder.file("game.sav"), savedGameWithGroups(carriedSpec(), 1920, 1200, {{0, 0, 3, 2, 20, 2000}}));
    ASSERT_EQ(tool("render " + folder.file("game.png") + " --view 200,140 --scroll 0,1980 --save " + folder.file("game.sav")).status, 0);
    // Board point 20, 2000 appears at 20, 20 after scrolling by 1980. Cells are 1920 / 48 = 40
    // pixels wide and 1200 / 30 = 40 high, so the block of 3 by 2 has joints at x = 60 and 100 and
    // at y = 60.
    const std::optional<Surface> game = readPngFile(folder.file("game.png"));
    ASSERT_TRUE(game);
    // The joined corner of the picture lies at (20, 20): a rim along its outer
    // left side, none along the joints between its cells.
    const auto rim = [](uint32_t p) { return p == 0xBFBF00u || p == 0x313100u; };
    // The rows stay 10 pixels clear of the block's top and bottom, at 20 and 100. At each joint
    // the pixels on both sides are tested.
    for (int32_t y = 30; y < 90; ++y) {
        EXPECT_EQ(rgbAt(*game, 20, y), 0xBFBF00u) << y;
        for (const int32_t x : {59, 60, 99, 100})
            EXPECT_FALSE(rim(rgbAt(*game, x, y))) << x << ", " << y;
    }
    for (int32_t x = 30; x < 130; ++x)
        EXPECT_FALSE(rim(rgbAt(*game, x, 59)) || rim(rgbAt(*game, x, 60))) << x;

    struct Case {
        const char* name;
        std::string file;
    };
    writeFileBytes(folder.file("short.sav"), std::vector<std::byte>(40));
    std::vector<std::byte> other = savedGameWithGroups(carriedSpec(), 1920, 1200, {});
    // With an empty folder name the file starts with four bytes of length, and seven words later
    // comes the seed. Only its lowest byte changes, from 0x22 to 0x11, so the file stays well
    // formed.
    other[4 + 7 * 4] = std::byte{0x11}; // another seed: another puzzle
    writeFileBytes(folder.file("other.sav"), other);
    const Case cases[] = {{"missing", folder.file("none.sav")}, {"truncated", folder.file("short.sav")}, {"another puzzle", folder.file("other.sav")}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ToolRun r = tool("render " + folder.file("x.png") + " --save " + c.file, true);
        // Here render differs from save-info: a save it cannot use is a failure, with the same
        // kind of verdict on standard error.
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.out.find("valid no"), std::string::npos) << r.out;
    }
    // Usage errors again: an effect without its level, an empty view, a piece beyond 1439 and no
    // output name.
    EXPECT_EQ(tool("render " + folder.file("x.png") + " --effect pause").status, 2);
    EXPECT_EQ(tool("render " + folder.file("x.png") + " --view 0,10").status, 2);
    EXPECT_EQ(tool("render " + folder.file("x.png") + " --selected 99999").status, 2);
    EXPECT_EQ(tool("render").status, 2);
}

TEST(Tool, DamagedSavesGetTheGamesAnswerFromSaveInfoAndRender)
{
    ScratchFolder folder;
    const std::vector<std::byte> good = savedGameWithGroups(carriedSpec(), 1920, 1200, {{0, 0, 3, 2, 20, 2000}}, 1.5);
    for (const DamagedSave& s : damagedSaves(good, 1)) {
        SCOPED_TRACE(s.name);
        const std::string path = folder.file("damaged.sav");
        writeFileBytes(path, s.bytes);
        const ToolRun info = tool("save-info " + path);
        EXPECT_EQ(info.status, 0);
        // The verdict is the last line of the output, and for a good save nothing may follow it.
        const bool valid = info.out.ends_with("valid yes\n");
        EXPECT_TRUE(valid || info.out.find("valid no ") != std::string::npos) << info.out;
        // Where the expected outcome is known it must match. Otherwise the test asks only that
        // save-info and render agree with each other.
        if (s.loads) {
            EXPECT_EQ(valid, *s.loads) << info.out;
        }
        // Zooms restored to the largest cell resample the picture to 6.25
        // times its size, which takes the sanitizer build many seconds.
        if (s.name == "infinite zoom" || s.name == "zoom of 1e300")
            continue;
        const ToolRun render = tool("render " + folder.file("damaged.png") + " --view 160,100 --save " + path, true);
        EXPECT_EQ(render.status, valid ? 0 : 1) << render.out;
    }
    // A zoom beyond the commands' reach is brought back into it, not refused.
    writeFileBytes(folder.file("zoom.sav"), savedGameWithGroups(carriedSpec(), 1920, 1200, {}, 7));
    EXPECT_NE(tool("save-info " + folder.file("zoom.sav")).out.find("zoom 7 applied 6.25\n"), std::string::npos);
    // The tool's own grid limit: as many pieces as 16-bit indices reach.
    std::vector<std::byte> tiny(117);
    // The folder length stays 0, so the puzzle's words begin at byte 4. The second word, at 8 to
    // 11, is the grid: all ones mean 65535 by 65535.
    tiny[4] = std::byte{32};
    tiny[8] = tiny[9] = tiny[10] = tiny[11] = std::byte{0xFF};
    writeFileBytes(folder.file("tiny.sav"), tiny);
    const ToolRun huge = tool("save-info " + folder.file("tiny.sav"));
    EXPECT_EQ(huge.status, 0);
    // 65535 * 65535 = 4294836225 still fits 32 unsigned bits but not signed ones; a signed product
    // would overflow. The count is printed before the grid is refused.
    EXPECT_NE(huge.out.find("pieces 4294836225\n"), std::string::npos) << huge.out;
    EXPECT_TRUE(huge.out.ends_with("valid no badGrid\n")) << huge.out;
}
