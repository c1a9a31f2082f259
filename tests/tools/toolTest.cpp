// toolTest.cpp: the developer tool's output formats and usage errors, run as a reviewer would.
#include <gtest/gtest.h>

#include <algorithm>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace {

struct ToolRun {
    int status;
    std::string out;
};

// Runs the tool and keeps its standard output, or its standard error instead.
ToolRun tool(const std::string& arguments, bool keepErrors = false)
{
    const std::string command =
        std::string(TILVERN_BIN_DIR) + "/tilvern-tool " + arguments + (keepErrors ? " 2>&1 >/dev/null" : " 2>/dev/null");
    FILE* pipe = popen(command.c_str(), "r");
    ToolRun r{-1, {}};
    if (!pipe)
        return r;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        r.out.append(buffer, n);
    const int status = pclose(pipe);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

struct ScratchFolder {
    ScratchFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "tilvern-tool-XXXXXX").string();
        if (mkdtemp(pattern.data()))
            path = pattern;
    }
    ~ScratchFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    std::string file(const std::string& name) const { return (path / name).string(); }
    std::filesystem::path path;
};

std::vector<uint8_t> readBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

uint32_t le32(const std::vector<uint8_t>& b, size_t at)
{
    return static_cast<uint32_t>(b.at(at)) | static_cast<uint32_t>(b.at(at + 1)) << 8 |
           static_cast<uint32_t>(b.at(at + 2)) << 16 | static_cast<uint32_t>(b.at(at + 3)) << 24;
}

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
    const ToolRun r = tool("rand --seed 0x4FCF3D22 --count 4");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "21595\n15550\n29484\n19472\n");
}

TEST(Tool, CutOfTheEmbeddedPuzzle)
{
    const ToolRun r = tool("cut");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(firstLines(r.out, 6), "0 26\n1 2e\n2 4e\n3 ae\n4 0e\n5 ee\n");
    EXPECT_NE(r.out.find("\n48 57\n49 bf\n"), std::string::npos);
    EXPECT_NE(r.out.find("\n1439 "), std::string::npos);
}

TEST(Tool, ScatterOfTheEmbeddedPuzzle)
{
    const ToolRun r = tool("scatter");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(firstLines(r.out, 3), "1344 23.241765 23.746733\n1119 83.955372 34.585365\n883 151.833333 32.000000\n");
}

TEST(Tool, OtherGrids)
{
    const ToolRun row = tool("cut --columns 3 --rows 1 --seed 7 --width 90 --height 30");
    EXPECT_EQ(row.status, 0);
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
    EXPECT_NE(r.out.find("\nclose 16.333333 0.000000 0.000000 0.000000 0.000000 0.000000\n"), std::string::npos);
}

TEST(Tool, BadArgumentsExitTwo)
{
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
    };
    for (const char* args : bad) {
        SCOPED_TRACE(args);
        EXPECT_EQ(tool(args).status, 2);
    }
}

TEST(Tool, PictureFiles)
{
    ScratchFolder folder;
    const std::string picture = std::string(TILVERN_SOURCE_DIR) + "/resources/evening-glow-1920x1200.jpg";
    ASSERT_EQ(tool("convert " + picture + " " + folder.file("p.bmp")).status, 0);
    const std::vector<uint8_t> bmp = readBytes(folder.file("p.bmp"));
    EXPECT_EQ(bmp.size(), 6912054u);
    EXPECT_EQ(le32(bmp, 18), 1920u);

    ASSERT_EQ(tool("resample " + folder.file("p.bmp") + " " + folder.file("half.bmp") + " --scale 0.5").status, 0);
    const std::vector<uint8_t> half = readBytes(folder.file("half.bmp"));
    EXPECT_EQ(half.size(), 54u + 2880u * 600u);
    EXPECT_EQ(le32(half, 18), 960u);
    EXPECT_EQ(le32(half, 22), 600u);
    ASSERT_EQ(tool("resample " + folder.file("p.bmp") + " " + folder.file("wide.bmp") + " --scale 1.5,0.25 --mode 2").status, 0);
    const std::vector<uint8_t> wide = readBytes(folder.file("wide.bmp"));
    EXPECT_EQ(le32(wide, 18), 2880u);
    EXPECT_EQ(le32(wide, 22), 300u);
    // Scale 1 in nearest mode gives the picture back, byte for byte.
    ASSERT_EQ(tool("resample " + folder.file("p.bmp") + " " + folder.file("same.bmp") + " --scale 1").status, 0);
    EXPECT_EQ(readBytes(folder.file("same.bmp")), bmp);

    ASSERT_EQ(tool("rings " + folder.file("r.bmp") + " --rect 0,0,41,30 --centre 20.5,15.5 --radii 20,20 --shape 0 --range 10,20").status, 0);
    const std::vector<uint8_t> rings = readBytes(folder.file("r.bmp"));
    ASSERT_EQ(rings.size(), 54u + 1024u + 44u * 30u);
    EXPECT_EQ(rings[28], 8);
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
        std::ofstream out(folder.file("cut.jpg"), std::ios::binary);
        out.write(reinterpret_cast<const char*>(whole.data()), static_cast<std::streamsize>(whole.size() / 2));
    }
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
        EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1) << r.out;
    }
    for (const char* name : {"a.bmp", "b.bmp", "c.bmp"})
        EXPECT_FALSE(std::filesystem::exists(folder.file(name))) << name;
}
